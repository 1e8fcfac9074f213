/*
 * Fills a temporary project with study rows for tests that need more than an empty one. Each
 * builder stamps fixed times, stores its row and returns it, and the returned value feeds the next
 * call: a recording leads to a segment, a segment and a code to an excerpt, a finding and an
 * excerpt to a link. Once the rows are in, openWindow() loads a view state over the same session,
 * and settle() is the point after which results from the job runner can be read.
 */
#pragma once

#include "ProjectFixture.h"

#include <app/JobRunner.h>
#include <app/ProjectSession.h>
#include <shell/ProjectViewState.h>

#include <BrevaneData/SampleProjectSeeder.h>
#include <BrevaneModel/InterviewProfile.h>

#include <QCoreApplication>
#include <QDateTime>

#include <gmock/gmock.h>

namespace QuilletTest {

// A real project package in a temporary folder, with builders that write a study through the session the way
// the screens do: interviews with lines, codes and excerpts, findings with evidence, questions, memos, profiles.
// Rows carry fixed times, so orderings by time are the test's to choose.
class StudyFixture : public testing::Test, public ProjectFixture
{
protected:
    StudyFixture()
        : ProjectFixture(QStringLiteral("Study"))
    { }

    // Minute 0 is 09:00 UTC and at(90) is 10:30. QTime wraps at midnight without moving the date,
    // so order by minute holds for values from -540 to 899.
    static QDateTime at(int minute) { return QDateTime(QDate(2025, 3, 1), QTime(9, 0).addSecs(minute * 60), Qt::UTC); }

    Recording addRecording(const QString &name, RecordingStatus status = RecordingStatus::transcribed,
                           int updatedMinute = 0, double durationSeconds = 600)
    {
        Recording recording = newRecording(name);
        // The path is derived from the new recording's own id, so it has to be set after
        // newRecording() has made one.
        recording.originalRelpath = SampleProjectSeeder::sampleMediaRelpath(recording.id);
        recording.durationSeconds = durationSeconds;
        recording.status = status;
        recording.createdAt = at(updatedMinute);
        recording.updatedAt = at(updatedMinute);
        return add(recording);
    }

    Segment addSegment(const Recording &recording, const QString &text = QStringLiteral("We kept the night list."))
    {
        // The counter also goes into newLines(), so successive segments differ there as well as in
        // orderIndex, which is overwritten below.
        Segment segment = newLines(recording.id, { text }, double(m_nextOrder), 0, 2).first();
        segment.orderIndex = m_nextOrder++;
        segment.createdAt = at(0);
        segment.updatedAt = at(0);
        store().insertSegment(segment);
        QuilletTest::settle(session());
        return segment;
    }

    Code addCode(const QString &name = QStringLiteral("Workarounds"))
    {
        Code code = newCode(name);
        code.createdAt = at(0);
        code.updatedAt = at(0);
        return add(code);
    }

    CodeAssignment addExcerpt(const Segment &segment, const Code &code,
                              CodeAssignmentStatus status = CodeAssignmentStatus::accepted)
    {
        CodeAssignment assignment = newAssignment(segment.id, code.id, 0, 4, status);
        assignment.createdAt = at(0);
        assignment.updatedAt = at(0);
        return add(assignment);
    }

    Finding addFinding(const QString &title, std::optional<QUuid> questionId = std::nullopt,
                       Finding::Status status = Finding::Status::developing, int updatedMinute = 0)
    {
        Finding finding = newFinding(title, at(updatedMinute));
        finding.researchQuestionId = questionId;
        finding.status = status;
        return add(finding);
    }

    FindingEvidence link(const Finding &finding, const CodeAssignment &excerpt,
                         FindingEvidence::Role role = FindingEvidence::Role::supports, int createdMinute = 0)
    {
        const FindingEvidence evidence = newEvidence(finding.id, excerpt.id, role, QString(), at(createdMinute));
        // A refused link fails the test without stopping it, and the evidence is returned either
        // way.
        EXPECT_TRUE(add(evidence));
        return evidence;
    }

    ResearchQuestion addQuestion(const QString &text, int createdMinute = 0)
    {
        return add(ResearchQuestion { QUuid::createUuid(), text, QStringLiteral("Focus of ") + text, at(createdMinute),
                                      at(createdMinute) });
    }

    ResearchMemo addMemo(const QString &title, int updatedMinute = 0)
    {
        return add(newMemo(title, QStringLiteral("Body"), at(updatedMinute)));
    }

    InterviewProfile addProfile(const Recording &recording, const QString &caseLabel,
                                const QList<std::pair<QString, QString>> &fields = {})
    {
        InterviewProfile profile { recording.id, caseLabel, QStringLiteral("Context"), {}, at(0) };
        for (const auto &[key, value] : fields)
            profile.attributes.append(InterviewAttribute { QUuid::createUuid(), key, value });
        session().saveInterviewProfile(profile);
        return profile;
    }

    std::unique_ptr<ProjectViewState> openWindow()
    {
        // The rows must be written before this call if the window is to load them; settling before
        // the return lets a test read the loaded state at once.
        auto window = std::make_unique<ProjectViewState>(*state, session());
        window->loadProject();
        settle();
        return window;
    }

    // Lets work on the job runner finish and its results arrive.
    void settle() const
    {
        // The jobs come first because their results can only arrive after they have run. Ten
        // seconds without reaching idle counts as a failure.
        EXPECT_TRUE(state->jobs().waitForIdle(10000));
        // The qualified name is needed: inside the class a plain settle would find this method and
        // hide the free function.
        EXPECT_TRUE(QuilletTest::settle(session()));
    }

private:
    // Counts segments across all recordings of one test, not per recording. GoogleTest builds a
    // new fixture for each test, so it starts at 0 again.
    qint64 m_nextOrder = 0;
};

} // namespace QuilletTest

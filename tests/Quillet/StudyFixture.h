#pragma once

#include "app/AppTestSupport.h"

#include <app/JobRunner.h>
#include <app/ProjectSession.h>
#include <shell/ProjectViewState.h>

#include <BrevaneData/SampleProjectSeeder.h>

#include <QCoreApplication>
#include <QDateTime>

#include <gmock/gmock.h>

namespace QuilletTest {

// A real project package in a temporary folder, with builders that write a study through the session the way
// the screens do: interviews with lines, codes and excerpts, findings with evidence, questions, memos, profiles.
class StudyFixture : public testing::Test, public AppStateFixture
{
protected:
    StudyFixture()
        : state(launch())
    {
        EXPECT_TRUE(state->createProject(packagePath(QStringLiteral("Study"))));
    }

    ProjectSession &session() const { return *state->currentSession(); }
    const BrevaneDatabase &store() const { return state->currentBundle()->database(); }

    static QDateTime at(int minute) { return QDateTime(QDate(2025, 3, 1), QTime(9, 0).addSecs(minute * 60), Qt::UTC); }

    Recording addRecording(const QString &name, RecordingStatus status = RecordingStatus::transcribed,
                           int updatedMinute = 0, double durationSeconds = 600)
    {
        Recording recording;
        recording.id = QUuid::createUuid();
        recording.displayName = name;
        recording.originalRelpath = SampleProjectSeeder::sampleMediaRelpath(recording.id);
        recording.durationSeconds = durationSeconds;
        recording.status = status;
        recording.createdAt = at(updatedMinute);
        recording.updatedAt = at(updatedMinute);
        session().insertRecording(recording);
        return recording;
    }

    Segment addSegment(const Recording &recording, const QString &text = QStringLiteral("We kept the night list."))
    {
        Segment segment;
        segment.id = QUuid::createUuid();
        segment.recordingId = recording.id;
        segment.start = double(m_nextOrder);
        segment.end = segment.start + 2;
        segment.text = text;
        segment.orderIndex = m_nextOrder++;
        segment.createdAt = at(0);
        segment.updatedAt = at(0);
        store().insertSegment(segment);
        QuilletTest::settle(session());
        return segment;
    }

    Code addCode(const QString &name = QStringLiteral("Workarounds"))
    {
        Code code;
        code.id = QUuid::createUuid();
        code.name = name;
        code.colorHex = QStringLiteral("#336699");
        code.createdAt = at(0);
        code.updatedAt = at(0);
        session().insertCode(code);
        return code;
    }

    CodeAssignment addExcerpt(const Segment &segment, const Code &code,
                              CodeAssignmentStatus status = CodeAssignmentStatus::accepted)
    {
        CodeAssignment assignment;
        assignment.id = QUuid::createUuid();
        assignment.segmentId = segment.id;
        assignment.codeId = code.id;
        assignment.source = CodeAssignmentSource::manual;
        assignment.status = status;
        assignment.rangeStart = 0;
        assignment.rangeEnd = 4;
        assignment.createdAt = at(0);
        assignment.updatedAt = at(0);
        session().insertCodeAssignment(assignment);
        return assignment;
    }

    Finding addFinding(const QString &title, std::optional<QUuid> questionId = std::nullopt,
                       Finding::Status status = Finding::Status::developing, int updatedMinute = 0)
    {
        Finding finding;
        finding.id = QUuid::createUuid();
        finding.title = title;
        finding.claim = QStringLiteral("Claim of ") + title;
        finding.researchQuestionId = questionId;
        finding.status = status;
        finding.createdAt = at(updatedMinute);
        finding.updatedAt = at(updatedMinute);
        session().insertFinding(finding);
        return finding;
    }

    FindingEvidence link(const Finding &finding, const CodeAssignment &excerpt,
                         FindingEvidence::Role role = FindingEvidence::Role::supports, int createdMinute = 0)
    {
        FindingEvidence evidence { QUuid::createUuid(), finding.id, excerpt.id, role, QString(), at(createdMinute) };
        EXPECT_TRUE(session().addFindingEvidence(evidence));
        return evidence;
    }

    ResearchQuestion addQuestion(const QString &text, int createdMinute = 0)
    {
        ResearchQuestion question { QUuid::createUuid(), text, QStringLiteral("Focus of ") + text, at(createdMinute),
                                    at(createdMinute) };
        session().insertResearchQuestion(question);
        return question;
    }

    ResearchMemo addMemo(const QString &title, int updatedMinute = 0)
    {
        ResearchMemo memo;
        memo.id = QUuid::createUuid();
        memo.title = title;
        memo.body = QStringLiteral("Body");
        memo.createdAt = at(updatedMinute);
        memo.updatedAt = at(updatedMinute);
        session().insertResearchMemo(memo);
        return memo;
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

    // Runs one SQL statement on the package outside the store's operations: a damaged row, a refusing trigger.
    void execute(const QByteArray &sql) const
    {
        store().dbQueue()->write([&](SqliteConnection &db) { db.execute(sql); });
    }

    std::unique_ptr<ProjectViewState> openWindow()
    {
        auto window = std::make_unique<ProjectViewState>(*state, session());
        window->loadProject();
        settle();
        return window;
    }

    // Lets work on the job runner finish and its results arrive.
    void settle() const
    {
        EXPECT_TRUE(state->jobs().waitForIdle(10000));
        EXPECT_TRUE(QuilletTest::settle(session()));
    }

    std::unique_ptr<AppState> state;

private:
    qint64 m_nextOrder = 0;
};

} // namespace QuilletTest

#pragma once

#include "../app/AppTestSupport.h"

#include <app/ProjectSession.h>

#include <BrevaneData/DatabaseQueue.h>
#include <BrevaneData/SampleProjectSeeder.h>
#include <BrevaneData/SqliteConnection.h>
#include <BrevaneModel/AutosaveTimer.h>

#include <gtest/gtest.h>

namespace QuilletTest {

// An autosave countdown the test fires by hand.
class ManualTimer : public AutosaveTimer
{
public:
    void start(std::chrono::milliseconds, std::function<void()> timeout) override { m_timeout = std::move(timeout); }
    void cancel() override { m_timeout = nullptr; }
    bool isActive() const override { return bool(m_timeout); }
    void fire()
    {
        ASSERT_TRUE(isActive());
        auto timeout = std::move(m_timeout);
        m_timeout = nullptr;
        timeout();
    }

private:
    std::function<void()> m_timeout;
};

// A real package seeded with the sample interview, plus helpers that add the inquiry material the tests need. Each
// helper returns once the session has announced its write, so the screens a test has open show it.
class InquiryFixture : public AppStateFixture
{
public:
    InquiryFixture()
        : state(launch())
    {
        EXPECT_TRUE(state->createProject(packagePath(QStringLiteral("Study"))));
        sampleRecording = SampleProjectSeeder().seed(session().storeForJobs());
        QuilletTest::settle(session());
    }

    ProjectSession &session() const { return *state->currentSession(); }
    // Runs SQL on the project's own connection: triggers that make a write fail, tables renamed to break a read.
    void execute(const QByteArray &sql) const
    {
        session().storeForJobs().dbQueue()->inDatabase([&](SqliteConnection &db) { db.execute(sql); });
    }
    // Updates of `table` fail as on a full disk, until restored.
    void failUpdatesOf(const char *table) const
    {
        execute(QByteArray("CREATE TRIGGER fail_") + table + " BEFORE UPDATE ON " + table
                + " BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    }
    void restoreUpdatesOf(const char *table) const { execute(QByteArray("DROP TRIGGER fail_") + table); }
    void failMemoWrites() const { failUpdatesOf("research_memo"); }
    void restoreMemoWrites() const { restoreUpdatesOf("research_memo"); }

    static QDateTime at(int minutes) { return QDateTime(QDate(2026, 3, 1), QTime(9, 0)).addSecs(minutes * 60); }

    Recording addRecording(const QString &name)
    {
        Recording recording;
        recording.id = QUuid::createUuid();
        recording.displayName = name;
        recording.originalRelpath = QStringLiteral("media/x/original.wav");
        recording.durationSeconds = 60;
        recording.status = RecordingStatus::transcribed;
        recording.createdAt = QDateTime::currentDateTimeUtc();
        recording.updatedAt = recording.createdAt;
        session().insertRecording(recording);
        settle(session());
        return recording;
    }
    void setCaseLabel(const QUuid &recordingId, const QString &label)
    {
        InterviewProfile profile;
        profile.recordingId = recordingId;
        profile.caseLabel = label;
        profile.updatedAt = QDateTime::currentDateTimeUtc();
        session().saveInterviewProfile(profile);
    }
    ResearchQuestion addQuestion(const QString &text, const QString &focus = {}, int minutes = 0)
    {
        const ResearchQuestion question { QUuid::createUuid(), text, focus, at(minutes), at(minutes) };
        session().insertResearchQuestion(question);
        settle(session());
        return question;
    }
    Finding addFinding(const QString &title, const std::optional<QUuid> &questionId = std::nullopt,
                       Finding::Status status = Finding::Status::developing, int minutes = 0)
    {
        const Finding finding { QUuid::createUuid(), title,  QStringLiteral("Claim of ") + title,
                                questionId,          status, at(minutes),
                                at(minutes) };
        session().insertFinding(finding);
        settle(session());
        return finding;
    }
    ResearchMemo addMemo(const QString &title, int minutes, const QString &body = {})
    {
        ResearchMemo memo;
        memo.id = QUuid::createUuid();
        memo.title = title;
        memo.body = body;
        memo.createdAt = at(minutes);
        memo.updatedAt = at(minutes);
        session().insertResearchMemo(memo);
        settle(session());
        return memo;
    }
    ResearchMemo storedMemo(const QUuid &id) const
    {
        for (const ResearchMemo &memo : session().fetchAllResearchMemos()) {
            if (memo.id == id)
                return memo;
        }
        ADD_FAILURE() << "no memo " << id.toString().toStdString();
        return {};
    }

    // A new interview whose lines are each coded whole with one code; accepted unless said otherwise. The lines
    // start at 5, 10, 15 … seconds.
    QList<CodeAssignment> addCodedInterview(const QString &name, const QStringList &texts,
                                            CodeAssignmentStatus status = CodeAssignmentStatus::accepted)
    {
        const Recording recording = addRecording(name);
        QList<Segment> lines;
        for (const QString &text : texts) {
            Segment line;
            line.id = QUuid::createUuid();
            line.recordingId = recording.id;
            line.start = 5.0 * double(lines.size() + 1);
            line.end = line.start + 2;
            line.text = text;
            line.orderIndex = lines.size();
            line.createdAt = QDateTime::currentDateTimeUtc();
            line.updatedAt = line.createdAt;
            lines.append(line);
        }
        session().commitTranscriptionResult(recording.id, lines, {}, {});
        Code code;
        code.id = QUuid::createUuid();
        code.name = QStringLiteral("Code of ") + name;
        code.colorHex = QStringLiteral("#336699");
        code.createdAt = QDateTime::currentDateTimeUtc();
        code.updatedAt = code.createdAt;
        session().insertCode(code);
        QList<CodeAssignment> assignments;
        for (const Segment &line : lines) {
            CodeAssignment assignment;
            assignment.id = QUuid::createUuid();
            assignment.segmentId = line.id;
            assignment.codeId = code.id;
            assignment.status = status;
            assignment.rangeStart = 0;
            assignment.rangeEnd = line.text.size();
            assignment.createdAt = code.createdAt;
            assignment.updatedAt = code.createdAt;
            session().insertCodeAssignment(assignment);
            assignments.append(assignment);
        }
        lastRecording = recording;
        settle(session());
        return assignments;
    }
    FindingEvidence link(const Finding &finding, const CodeAssignment &assignment,
                         FindingEvidence::Role role = FindingEvidence::Role::supports)
    {
        const FindingEvidence evidence { QUuid::createUuid(), finding.id,
                                         assignment.id,       role,
                                         QString(),           QDateTime::currentDateTimeUtc() };
        session().addFindingEvidence(evidence);
        settle(session());
        return evidence;
    }

    std::unique_ptr<AppState> state;
    QUuid sampleRecording;
    Recording lastRecording;
};

} // namespace QuilletTest

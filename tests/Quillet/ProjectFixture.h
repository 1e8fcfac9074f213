#pragma once

#include "app/AppTestSupport.h"

#include <app/ProjectSession.h>

#include <BrevaneData/SampleProjectSeeder.h>
#include <BrevaneData/SqliteConnection.h>
#include <BrevaneModel/Code.h>
#include <BrevaneModel/CodeAssignment.h>
#include <BrevaneModel/Finding.h>
#include <BrevaneModel/FindingEvidence.h>
#include <BrevaneModel/Recording.h>
#include <BrevaneModel/ResearchMemo.h>
#include <BrevaneModel/ResearchQuestion.h>
#include <BrevaneModel/Segment.h>
#include <BrevaneModel/Speaker.h>

#include <QDateTime>
#include <QProcess>

#include <gtest/gtest.h>

#include <memory>

namespace QuilletTest {

// A project package of the test's own in a temporary folder, created and opened as the window opens one, with
// builders for its rows. The `new…` makers give a row with plausible values for the test to adjust; `add` stores one
// through the session, the way the screens write. A fixture whose tests have screens open while they build asks for
// `settlesEachWrite`: then every `add` returns only once the session has announced the write, so the screens show it.
class ProjectFixture : public AppStateFixture
{
public:
    explicit ProjectFixture(const QString &packageName, bool settlesEachWrite = false)
        : state(launch())
        , m_settlesEachWrite(settlesEachWrite)
    {
        EXPECT_TRUE(QuilletTest::landed(*state, state->createProject(packagePath(packageName))));
    }

    ProjectSession &session() const { return *state->currentSession(); }
    const BrevaneDatabase &store() const { return state->currentBundle()->database(); }

    // The sample interview (one recording with its speakers, lines, codes and coding), written behind the session as
    // a seeded package has it; gives the recording.
    QUuid seedSample() const
    {
        const QUuid recordingId = SampleProjectSeeder().seed(store());
        QuilletTest::settle(session());
        return recordingId;
    }

    static Recording newRecording(const QString &name)
    {
        Recording recording;
        recording.id = QUuid::createUuid();
        recording.displayName = name;
        recording.originalRelpath = QStringLiteral("media/x/original.wav");
        recording.durationSeconds = 600;
        recording.status = RecordingStatus::transcribed;
        recording.createdAt = QDateTime::currentDateTimeUtc();
        recording.updatedAt = recording.createdAt;
        return recording;
    }

    // Lines of the recording with these texts, in order: line n runs from start + n * step for `length` seconds.
    static QList<Segment> newLines(const QUuid &recordingId, const QStringList &texts, double start, double step,
                                   double length)
    {
        QList<Segment> lines;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (const QString &text : texts) {
            Segment line;
            line.id = QUuid::createUuid();
            line.recordingId = recordingId;
            line.start = start + step * double(lines.size());
            line.end = line.start + length;
            line.text = text;
            line.orderIndex = lines.size();
            line.createdAt = now;
            line.updatedAt = now;
            lines.append(line);
        }
        return lines;
    }

    static Code newCode(const QString &name, const QString &colorHex = QStringLiteral("#336699"))
    {
        Code code;
        code.id = QUuid::createUuid();
        code.name = name;
        code.colorHex = colorHex;
        code.createdAt = QDateTime::currentDateTimeUtc();
        code.updatedAt = code.createdAt;
        return code;
    }

    // Codes characters [rangeStart, rangeEnd) of the line.
    static CodeAssignment newAssignment(const QUuid &lineId, const QUuid &codeId, qint64 rangeStart, qint64 rangeEnd,
                                        CodeAssignmentStatus status = CodeAssignmentStatus::accepted)
    {
        CodeAssignment assignment;
        assignment.id = QUuid::createUuid();
        assignment.segmentId = lineId;
        assignment.codeId = codeId;
        assignment.status = status;
        assignment.rangeStart = rangeStart;
        assignment.rangeEnd = rangeEnd;
        assignment.createdAt = QDateTime::currentDateTimeUtc();
        assignment.updatedAt = assignment.createdAt;
        return assignment;
    }

    static Finding newFinding(const QString &title, const QDateTime &when = QDateTime::currentDateTimeUtc())
    {
        return Finding { QUuid::createUuid(),
                         title,
                         QStringLiteral("Claim of ") + title,
                         std::nullopt,
                         Finding::Status::developing,
                         when,
                         when };
    }

    static FindingEvidence newEvidence(const QUuid &findingId, const QUuid &assignmentId,
                                       FindingEvidence::Role role = FindingEvidence::Role::supports,
                                       const QString &note = {},
                                       const QDateTime &when = QDateTime::currentDateTimeUtc())
    {
        return FindingEvidence { QUuid::createUuid(), findingId, assignmentId, role, note, when };
    }

    static ResearchMemo newMemo(const QString &title, const QString &body, const QDateTime &when)
    {
        ResearchMemo memo;
        memo.id = QUuid::createUuid();
        memo.title = title;
        memo.body = body;
        memo.createdAt = when;
        memo.updatedAt = when;
        return memo;
    }

    Recording add(const Recording &recording) const
    {
        session().insertRecording(recording);
        return written(recording);
    }
    // The recording's transcript as a finished transcription stores it, replacing any before.
    QList<Segment> addTranscript(const QUuid &recordingId, const QList<Segment> &lines,
                                 const QList<Speaker> &speakers = {}) const
    {
        session().commitTranscriptionResult(recordingId, lines, speakers, {});
        return written(lines);
    }
    Code add(const Code &code) const
    {
        session().insertCode(code);
        return written(code);
    }
    CodeAssignment add(const CodeAssignment &assignment) const
    {
        session().insertCodeAssignment(assignment);
        return written(assignment);
    }
    Finding add(const Finding &finding) const
    {
        session().insertFinding(finding);
        return written(finding);
    }
    // Whether the session took the link.
    bool add(const FindingEvidence &evidence) const { return written(session().addFindingEvidence(evidence)); }
    ResearchQuestion add(const ResearchQuestion &question) const
    {
        session().insertResearchQuestion(question);
        return written(question);
    }
    ResearchMemo add(const ResearchMemo &memo) const
    {
        session().insertResearchMemo(memo);
        return written(memo);
    }

    // Runs SQL on the project's own connection, behind the session: a trigger that makes a write fail, a damaged row.
    void execute(const QByteArray &sql) const
    {
        store().dbQueue()->write([&](SqliteConnection &db) { db.execute(sql); });
    }
    // Runs SQL on the package with Debian's sqlite3, a second connection beside the session's, as another program
    // touching the file would. Gives what sqlite3 said when it fails.
    std::optional<QString> runSqlite3(const QString &sql) const
    {
        QProcess sqlite;
        sqlite.start(QStringLiteral("sqlite3"), { session().bundle().sqliteURL(), sql });
        if (!sqlite.waitForFinished(30'000))
            return QStringLiteral("sqlite3 did not finish");
        if (sqlite.exitStatus() != QProcess::NormalExit || sqlite.exitCode() != 0)
            return QString::fromUtf8(sqlite.readAllStandardError());
        return std::nullopt;
    }

    std::unique_ptr<AppState> state;

private:
    template<typename Row> const Row &written(const Row &row) const
    {
        if (m_settlesEachWrite)
            QuilletTest::settle(session());
        return row;
    }

    bool m_settlesEachWrite;
};

} // namespace QuilletTest

#include "CodebookFixture.h"

#include <BrevaneModel/TextService.h>

#include <QProcess>

namespace QuilletTest {

CodebookFixture::CodebookFixture()
    : state(launch())
{
    EXPECT_TRUE(state->createProject(packagePath(QStringLiteral("Codebook"))));
}

CodebookFixture::~CodebookFixture()
{
    state->jobs().waitForIdle(5000);
}

Code CodebookFixture::addCode(const QString &name, const std::optional<QUuid> &parentId, const QString &colorHex,
                              const QString &definition)
{
    Code code;
    code.id = QUuid::createUuid();
    code.projectId = QUuid::createUuid();
    code.name = name;
    code.colorHex = colorHex;
    code.definition = definition;
    code.parentId = parentId;
    code.createdAt = QDateTime::currentDateTimeUtc();
    code.updatedAt = code.createdAt;
    session().insertCode(code);
    settle(session());
    return code;
}

Finding CodebookFixture::addFinding(const QString &title)
{
    Finding finding;
    finding.id = QUuid::createUuid();
    finding.title = title;
    finding.claim = title;
    finding.createdAt = QDateTime::currentDateTimeUtc();
    finding.updatedAt = finding.createdAt;
    session().insertFinding(finding);
    settle(session());
    return finding;
}

FindingEvidence CodebookFixture::addEvidence(const Finding &finding, const CodeAssignment &assignment,
                                             const QString &note)
{
    const FindingEvidence link { QUuid::createUuid(),
                                 finding.id,
                                 assignment.id,
                                 FindingEvidence::Role::supports,
                                 note,
                                 QDateTime::currentDateTimeUtc() };
    EXPECT_TRUE(session().addFindingEvidence(link));
    settle(session());
    return link;
}

Recording CodebookFixture::addRecording(const QString &name)
{
    Recording recording;
    recording.id = QUuid::createUuid();
    recording.displayName = name;
    recording.originalRelpath = QStringLiteral("media/x/original.wav");
    recording.durationSeconds = 600;
    recording.status = RecordingStatus::transcribed;
    recording.createdAt = QDateTime::currentDateTimeUtc();
    recording.updatedAt = recording.createdAt;
    session().insertRecording(recording);
    settle(session());
    return recording;
}

Speaker CodebookFixture::addSpeaker(const Recording &recording, const QString &name)
{
    Speaker speaker;
    speaker.id = QUuid::createUuid();
    speaker.recordingId = recording.id;
    speaker.clusterLabel = name;
    speaker.displayName = name;
    speaker.colorHex = QStringLiteral("#112233");
    session().insertSpeaker(speaker);
    settle(session());
    return speaker;
}

QList<Segment> CodebookFixture::addLines(const Recording &recording, const QStringList &texts,
                                         const QList<std::optional<QUuid>> &speakers)
{
    QList<Segment> lines;
    for (const QString &text : texts) {
        Segment line;
        line.id = QUuid::createUuid();
        line.recordingId = recording.id;
        if (!speakers.isEmpty())
            line.speakerId = speakers.at(lines.size() % speakers.size());
        line.start = double(lines.size() * 10);
        line.end = line.start + 9;
        line.text = text;
        line.orderIndex = lines.size();
        line.createdAt = QDateTime::currentDateTimeUtc();
        line.updatedAt = line.createdAt;
        lines.append(line);
    }
    session().commitTranscriptionResult(recording.id, lines, {}, {});
    settle(session());
    return lines;
}

CodeAssignment CodebookFixture::addAssignment(const Segment &line, const Code &code, CodeAssignmentStatus status,
                                              std::optional<std::pair<qint64, qint64>> range,
                                              CodeAssignmentSource source, const std::optional<QString> &rationale)
{
    CodeAssignment assignment;
    assignment.id = QUuid::createUuid();
    assignment.segmentId = line.id;
    assignment.codeId = code.id;
    assignment.source = source;
    assignment.status = status;
    assignment.aiRationale = rationale;
    assignment.rangeStart = range ? range->first : 0;
    assignment.rangeEnd = range ? range->second : TextService::characterCount(line.text);
    assignment.createdAt = QDateTime::currentDateTimeUtc();
    assignment.updatedAt = assignment.createdAt;
    session().insertCodeAssignment(assignment);
    settle(session());
    return assignment;
}

void CodebookFixture::runSql(const QString &sql) const
{
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"), { session().bundle().sqliteURL(), sql });
    ASSERT_TRUE(sqlite.waitForFinished(10000));
    ASSERT_EQ(sqlite.exitCode(), 0) << sqlite.readAllStandardError().toStdString();
}

void CodebookFixture::blockWrites(const QString &table, const QString &operation) const
{
    runSql(QStringLiteral("CREATE TRIGGER blocked_%1_%2 BEFORE %2 ON \"%1\" BEGIN SELECT RAISE(ABORT, 'disk is "
                          "locked for this test'); END;")
               .arg(table, operation));
}

} // namespace QuilletTest

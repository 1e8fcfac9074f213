/*
 * Writes the rows that the codebook tests start from and returns them, so the id of one can feed
 * the next: a recording, its speakers and lines, the assignment of a code to a line, and the
 * evidence that ties a finding to that assignment. Most builders go through the base fixture's
 * add(), which stores the row. The SQL helpers work on the database beside the session and serve
 * the failure tests.
 */
#include "CodebookFixture.h"

#include <BrevaneModel/TextService.h>

namespace QuilletTest {

CodebookFixture::CodebookFixture()
    : ProjectFixture(QStringLiteral("Codebook"), true)
{ }

CodebookFixture::~CodebookFixture()
{
    // Runs before the base fixtures are torn down, so jobs still under way finish while the
    // session they use exists.
    state->jobs().waitForIdle(5000);
}

Code CodebookFixture::addCode(const QString &name, const std::optional<QUuid> &parentId, const QString &colorHex,
                              const QString &definition)
{
    Code code = newCode(name, colorHex);
    // A random project id per code lets tests tell a kept or newly set id from a copied one.
    code.projectId = QUuid::createUuid();
    code.definition = definition;
    code.parentId = parentId;
    return add(code);
}

Finding CodebookFixture::addFinding(const QString &title)
{
    Finding finding = newFinding(title);
    finding.claim = title;
    return add(finding);
}

FindingEvidence CodebookFixture::addEvidence(const Finding &finding, const CodeAssignment &assignment,
                                             const QString &note)
{
    const FindingEvidence link = newEvidence(finding.id, assignment.id, FindingEvidence::Role::supports, note);
    EXPECT_TRUE(add(link));
    return link;
}

Recording CodebookFixture::addRecording(const QString &name)
{
    return add(newRecording(name));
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
    // This insert bypasses add(), so it has to wait for the announcement itself.
    settle(session());
    return speaker;
}

QList<Segment> CodebookFixture::addLines(const Recording &recording, const QStringList &texts,
                                         const QList<std::optional<QUuid>> &speakers)
{
    QList<Segment> lines = newLines(recording.id, texts, 0, 10, 9);
    // Speakers repeat in turn: with A and B, three lines get A, B, A. The check for an empty list
    // also keeps the modulo from dividing by zero.
    for (qsizetype index = 0; index < lines.size() && !speakers.isEmpty(); ++index)
        lines[index].speakerId = speakers.at(index % speakers.size());
    return addTranscript(recording.id, lines);
}

CodeAssignment CodebookFixture::addAssignment(const Segment &line, const Code &code, CodeAssignmentStatus status,
                                              std::optional<std::pair<qint64, qint64>> range,
                                              CodeAssignmentSource source, const std::optional<QString> &rationale)
{
    // Offsets are in characters and the end is exclusive, so 0 to the character count covers the
    // whole line.
    CodeAssignment assignment = newAssignment(line.id, code.id, range ? range->first : 0,
                                              range ? range->second : TextService::characterCount(line.text), status);
    assignment.source = source;
    assignment.aiRationale = rationale;
    return add(assignment);
}

void CodebookFixture::runSql(const QString &sql) const
{
    const std::optional<QString> error = runSqlite3(sql);
    // A fatal assertion leaves this function alone; the calling test carries on.
    ASSERT_FALSE(error) << error->toStdString();
}

void CodebookFixture::blockWrites(const QString &table, const QString &operation) const
{
    // For "code" and "DELETE" this makes the trigger blocked_code_DELETE, a name tests rely on to
    // drop it again. SQLite fires it per affected row, so a statement that matches no row still
    // succeeds.
    runSql(QStringLiteral("CREATE TRIGGER blocked_%1_%2 BEFORE %2 ON \"%1\" BEGIN SELECT RAISE(ABORT, 'disk is "
                          "locked for this test'); END;")
               .arg(table, operation));
}

} // namespace QuilletTest

#pragma once

#include "../ProjectFixture.h"

#include <app/JobRunner.h>

#include <gmock/gmock.h>

#include <optional>

namespace QuilletTest {

// A fresh project in a temporary folder, with builders for the rows the codebook screens read. Each builder returns
// once the session has announced its write, so the screens a test has open show it, as in the window.
class CodebookFixture : public testing::Test, public ProjectFixture
{
protected:
    CodebookFixture();
    ~CodebookFixture() override;

    Code addCode(const QString &name, const std::optional<QUuid> &parentId = std::nullopt,
                 const QString &colorHex = QStringLiteral("#336699"), const QString &definition = {});
    Recording addRecording(const QString &name);
    Speaker addSpeaker(const Recording &recording, const QString &name);
    // Lines with order indexes 0, 1, 2 …, line n from n*10 s to n*10+9 s, spoken by the given speakers in turn.
    QList<Segment> addLines(const Recording &recording, const QStringList &texts,
                            const QList<std::optional<QUuid>> &speakers = {});
    // Codes the whole line unless a range is given.
    CodeAssignment addAssignment(const Segment &line, const Code &code,
                                 CodeAssignmentStatus status = CodeAssignmentStatus::accepted,
                                 std::optional<std::pair<qint64, qint64>> range = std::nullopt,
                                 CodeAssignmentSource source = CodeAssignmentSource::manual,
                                 const std::optional<QString> &rationale = std::nullopt);
    Finding addFinding(const QString &title);
    // Cites the assignment as the finding's evidence, with a note.
    FindingEvidence addEvidence(const Finding &finding, const CodeAssignment &assignment,
                                const QString &note = QStringLiteral("Why it matters"));

    // Runs SQL on the project's database through the sqlite3 tool, a second connection beside the session's:
    // the way tests make the store fail for real.
    void runSql(const QString &sql) const;
    // Every write to a table fails from now on.
    void blockWrites(const QString &table, const QString &operation) const;
};

} // namespace QuilletTest

/*
 * Maps evidence links to and from their rows by position, and moves or looks up links by the
 * assignment they cite. Moving reads the affected links first, then either repoints each one or
 * folds it into the link its finding already has. Both operations use the connection passed in and
 * open no transaction, so the caller's transaction keeps a half-finished move from being
 * committed.
 */
#include "FindingEvidenceRecord.h"

#include "SqlList.h"

#include <BrevaneModel/TextService.h>

void FindingEvidenceRecord::write(RowWriter &row, const FindingEvidence &link)
{
    row.uuid(link.id)
        .uuid(link.findingId)
        .uuid(link.assignmentId)
        .enumeration(link.role)
        .text(link.note)
        .date(link.createdAt);
}

FindingEvidence FindingEvidenceRecord::read(RowReader &row)
{
    FindingEvidence link;
    link.id = row.uuid();
    link.findingId = row.uuid();
    link.assignmentId = row.uuid();
    link.role = row.enumeration<FindingEvidence::Role>();
    link.note = row.text();
    link.createdAt = row.date();
    return link;
}

void FindingEvidenceRecord::repointLinks(const QUuid &from, const QUuid &to, SqliteConnection &db)
{
    // Without this return each link would find a kept link among those being moved, possibly
    // itself, and then be deleted as the duplicate.
    if (from == to)
        return;
    using Table = RecordTable<FindingEvidenceRecord>;
    const QList<FindingEvidence> moved = Table::fetch(db, "WHERE \"assignmentId\" = ?", from);
    for (FindingEvidence link : moved) {
        // Asked anew for each link, so it also sees links moved earlier in this loop: of two links
        // from one finding to `from`, the second merges into the first.
        const QList<FindingEvidence> kept
            = Table::fetch(db, "WHERE \"findingId\" = ? AND \"assignmentId\" = ?", link.findingId, to);
        if (kept.isEmpty()) {
            link.assignmentId = to;
            Table::update(db, link);
            continue;
        }
        // The kept link's role wins; the moved link's stance survives only as a line of the note.
        FindingEvidence survivor = kept.first();
        if (link.role != survivor.role) {
            const QString stance
                = QStringLiteral("Merged duplicate evidence stance: ") + displayName(link.role) + QLatin1Char('.');
            survivor.note = survivor.note.isEmpty() ? stance : survivor.note + QStringLiteral("\n\n") + stance;
        }
        // After a stance line the note is no longer empty, so the moved note goes under its
        // heading. It is taken over bare only when the roles agree and the kept link had no note.
        if (survivor.note.isEmpty())
            survivor.note = link.note;
        else if (!link.note.isEmpty() && !TextService::canonicallyEqual(link.note, survivor.note))
            survivor.note += QStringLiteral("\n\nMerged duplicate note:\n") + link.note;
        Table::update(db, survivor);
        Table::deleteOne(db, link.id);
    }
}

QList<FindingEvidence> FindingEvidenceRecord::links(const QList<QUuid> &assignmentIds, SqliteConnection &db)
{
    QList<FindingEvidence> found;
    if (assignmentIds.isEmpty())
        return found;
    using Table = RecordTable<FindingEvidenceRecord>;
    // SQLite limits the parameters of one statement, so a long list is asked for in several
    // queries whose rows are gathered together.
    SqlList::forEachChunk(assignmentIds, [&](const QList<QUuid> &chunk) {
        SqliteStatement statement = db.prepare(Table::selectSql() + " WHERE \"assignmentId\" IN ("
                                               + SqlList::placeholders(chunk.size()) + ")");
        SqlList::bindIdentifiers(statement, 1, chunk);
        while (statement.step()) {
            RowReader reader(statement, table);
            found.append(read(reader));
        }
    });
    return found;
}

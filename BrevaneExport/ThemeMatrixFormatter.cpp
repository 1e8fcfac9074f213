/*
 * Counts accepted code assignments into a table of codes by recordings or speakers and renders it
 * as CSV. The overloads that take assignments first reduce them to placed counts, so both kinds of
 * input pass through the same grid builders. A builder flattens the codes into a tree, gives out
 * columns, fills a cell table whose rows run parallel to the tree rows, and hands both to
 * matrixRows(), which weaves in the subtotal lines. After that step line indexes no longer match
 * tree rows, and totals have to go by the kind of line.
 */
#include "ThemeMatrixFormatter.h"

#include "CodeTree.h"
#include "CodedSegments.h"
#include "CsvDocument.h"

#include <BrevaneModel/TextService.h>

#include <QHash>
#include <QUuid>

#include <algorithm>
#include <numeric>
#include <optional>

namespace {

const QString noSpeakerHeader = QStringLiteral("(No speaker)");

// Sorts pointers rather than copies, so the result is usable only while the given list lives and
// stays unchanged.
template<typename Item> QList<const Item *> sortedByDisplayName(const QList<Item> &items)
{
    QList<const Item *> sorted;
    sorted.reserve(items.size());
    for (const Item &item : items) {
        sorted.append(&item);
    }
    std::stable_sort(sorted.begin(), sorted.end(), [](const Item *left, const Item *right) {
        return TextService::localizedCaseInsensitiveCompare(left->displayName, right->displayName) < 0;
    });
    return sorted;
}

// The flattened codes with the index of each code's row. The grid builders use the same index for
// their cell table, so rows must not be reordered after buildTree().
struct Tree
{
    QList<CodeTreeRow> rows;
    QHash<QUuid, qsizetype> rowOfCode;
};

Tree buildTree(const QList<Code> &codes)
{
    Tree tree;
    tree.rows = CodeTree::flattened(codes);
    tree.rowOfCode.reserve(tree.rows.size());
    for (qsizetype row = 0; row < tree.rows.size(); ++row) {
        tree.rowOfCode.insert(tree.rows.at(row).code.id, row);
    }
    return tree;
}

// Emits each code's line, and after the whole subtree of a code with sub-codes its subtotal line. Tree rows
// come depth first, so the ancestors still open at any row are exactly a stack.
QList<ThemeMatrixFormatter::MatrixLine> matrixRows(const QList<CodeTreeRow> &tree, const QList<QList<qint64>> &counts)
{
    using MatrixLine = ThemeMatrixFormatter::MatrixLine;
    // A code whose subtree is still being read. The subtree counts start as the code's own and
    // grow as its sub-codes close.
    struct Open
    {
        qsizetype row;
        bool hasSubcodes;
        QList<qint64> subtree;
    };
    QList<MatrixLine> lines;
    // An upper bound: a row yields one code line and at most one subtotal line.
    lines.reserve(tree.size() * 2);
    QList<Open> open;

    // Ends the innermost open code: writes its subtotal if it has sub-codes, then adds its subtree
    // to the parent. Codes without sub-codes must be added too, or their counts would be missing
    // from the subtotals above them.
    const auto close = [&]() {
        Open finished = open.takeLast();
        const CodeTreeRow &row = tree.at(finished.row);
        if (finished.hasSubcodes) {
            lines.append(MatrixLine { MatrixLine::Kind::subtotalRow,
                                      QString(row.depth * 2, u' ') + QStringLiteral("Subtotal: ") + row.code.name,
                                      finished.subtree });
        }
        if (!open.isEmpty()) {
            QList<qint64> &parent = open.last().subtree;
            for (qsizetype column = 0; column < parent.size(); ++column) {
                parent[column] += finished.subtree.at(column);
            }
        }
    };

    for (qsizetype index = 0; index < tree.size(); ++index) {
        const CodeTreeRow &row = tree.at(index);
        // Open codes at this depth or deeper are complete now. Take depths 0, 1, 1 with own counts
        // 2, 3, 4 in one column: the third row closes the second, raising the first to 5; the end
        // closes the third, raising it to 9, and then writes the first code's subtotal of 9.
        while (!open.isEmpty() && tree.at(open.last().row).depth >= row.depth) {
            close();
        }
        lines.append(
            MatrixLine { MatrixLine::Kind::codeRow, QString(row.depth * 2, u' ') + row.code.name, counts.at(index) });
        // In depth-first order the first sub-code directly follows its parent, one level deeper,
        // so looking one row ahead is enough.
        const bool hasSubcodes = index + 1 < tree.size() && tree.at(index + 1).depth == row.depth + 1;
        open.append(Open { index, hasSubcodes, counts.at(index) });
    }
    // No further row closes what is still open. Going innermost first completes each parent before
    // its own subtotal is written.
    while (!open.isEmpty()) {
        close();
    }
    return lines;
}

qint64 sum(const QList<qint64> &values)
{
    // The type of the start value decides the type of the sum; a plain 0 would add up in int.
    return std::accumulate(values.begin(), values.end(), qint64(0));
}

QString renderMatrix(const ThemeMatrixFormatter::Grid &grid)
{
    QStringList header { QStringLiteral("Code") };
    header += grid.columnHeaders;
    header += QStringLiteral("Total");
    CsvDocument document = CsvDocument::withHeaderFields(header);

    QStringList fields;
    for (const ThemeMatrixFormatter::MatrixLine &line : grid.lines) {
        fields.clear();
        fields.reserve(line.counts.size() + 2);
        fields += line.name;
        for (const qint64 count : line.counts) {
            fields += QString::number(count);
        }
        fields += QString::number(sum(line.counts));
        document.addRecord(fields);
    }

    const QList<qint64> totals = ThemeMatrixFormatter::columnTotals(grid);
    fields.clear();
    fields += QStringLiteral("Total");
    for (const qint64 total : totals) {
        fields += QString::number(total);
    }
    // The corner cell sums the column totals, so it equals the row totals of the code lines added
    // together, without the subtotal lines.
    fields += QString::number(sum(totals));
    document.addRecord(fields);
    return document.text();
}

// One column per item in display order; an id met twice keeps its first column (the header still repeats).
template<typename Item> QHash<QUuid, qsizetype> appendColumns(const QList<Item> &items, QStringList &headers)
{
    QHash<QUuid, qsizetype> columnOf;
    for (const Item *item : sortedByDisplayName(items)) {
        // The size is read before the append below, so it is the index of the column about to be
        // added. This matches the cell columns only if the header list is empty on entry, as it is
        // in both builders. The later column of a repeated id stays at zero.
        if (!columnOf.contains(item->id))
            columnOf.insert(item->id, headers.size());
        headers.append(item->displayName);
    }
    return columnOf;
}

// Each accepted assignment whose segment is known, where it lies.
QList<ThemeMatrixFormatter::PlacedCount> placedAccepted(const QList<CodeAssignment> &assignments,
                                                        const QList<Segment> &segments)
{
    const QHash<QUuid, const Segment *> segmentById = CodedSegments::index(segments, assignments);
    QList<ThemeMatrixFormatter::PlacedCount> placed;
    placed.reserve(assignments.size());
    for (const CodeAssignment &assignment : assignments) {
        if (assignment.status != CodeAssignmentStatus::accepted)
            continue;
        const auto segment = segmentById.constFind(assignment.segmentId);
        if (segment == segmentById.constEnd())
            continue;
        // Several assignments for the same cell stay separate entries of 1 here; countPlaced()
        // adds them up.
        placed.append({ assignment.codeId, segment.value()->recordingId, segment.value()->speakerId, 1 });
    }
    return placed;
}

// Adds every count of a code in the tree into the cell of its code's row and the column columnOf gives it (none:
// not counted).
template<typename ColumnOf>
void countPlaced(const Tree &tree, const QList<ThemeMatrixFormatter::PlacedCount> &placed, QList<QList<qint64>> &counts,
                 ColumnOf columnOf)
{
    for (const ThemeMatrixFormatter::PlacedCount &cell : placed) {
        const auto row = tree.rowOfCode.constFind(cell.codeId);
        // Counts of zero or less are dropped before columnOf is asked, so an entry that adds
        // nothing cannot make the "(No speaker)" column appear.
        if (row == tree.rowOfCode.constEnd() || cell.count <= 0)
            continue;
        if (const std::optional<qsizetype> column = columnOf(cell))
            counts[row.value()][*column] += cell.count;
    }
}

} // namespace

QList<qint64> ThemeMatrixFormatter::columnTotals(const Grid &grid)
{
    QList<qint64> totals(grid.columnHeaders.size(), 0);
    for (const MatrixLine &line : grid.lines) {
        if (line.kind != MatrixLine::Kind::codeRow) {
            continue;
        }
        // Bounded by both lengths, so a grid whose line is shorter or longer than its headers is
        // not read or written out of range.
        for (qsizetype column = 0; column < totals.size() && column < line.counts.size(); ++column) {
            totals[column] += line.counts.at(column);
        }
    }
    return totals;
}

ThemeMatrixFormatter::Grid ThemeMatrixFormatter::codeByRecordingGrid(const QList<Code> &codes,
                                                                     const QList<CodeAssignment> &assignments,
                                                                     const QList<Segment> &segments,
                                                                     const QList<Recording> &recordings)
{
    return codeByRecordingGrid(codes, placedAccepted(assignments, segments), recordings);
}

ThemeMatrixFormatter::Grid ThemeMatrixFormatter::codeBySpeakerGrid(const QList<Code> &codes,
                                                                   const QList<CodeAssignment> &assignments,
                                                                   const QList<Segment> &segments,
                                                                   const QList<Speaker> &speakers)
{
    return codeBySpeakerGrid(codes, placedAccepted(assignments, segments), speakers);
}

ThemeMatrixFormatter::Grid ThemeMatrixFormatter::codeByRecordingGrid(const QList<Code> &codes,
                                                                     const QList<PlacedCount> &counts,
                                                                     const QList<Recording> &recordings)
{
    const Tree tree = buildTree(codes);
    Grid grid;
    // Has to run before the cell table is made, since it fills the headers whose number sets the
    // width of the rows.
    const QHash<QUuid, qsizetype> columnOfRecording = appendColumns(recordings, grid.columnHeaders);
    QList<QList<qint64>> cells(tree.rows.size(), QList<qint64>(grid.columnHeaders.size(), 0));
    countPlaced(tree, counts, cells, [&](const PlacedCount &cell) -> std::optional<qsizetype> {
        const auto column = columnOfRecording.constFind(cell.recordingId);
        // A recording without a column is left out, unlike an unknown speaker, which
        // codeBySpeakerGrid() gathers in an extra column.
        if (column == columnOfRecording.constEnd())
            return std::nullopt;
        return column.value();
    });
    grid.lines = matrixRows(tree.rows, cells);
    return grid;
}

ThemeMatrixFormatter::Grid ThemeMatrixFormatter::codeBySpeakerGrid(const QList<Code> &codes,
                                                                   const QList<PlacedCount> &counts,
                                                                   const QList<Speaker> &speakers)
{
    const Tree tree = buildTree(codes);
    Grid grid;
    // Columns stand for speakers, not names: the "Speaker 2" of every interview is a column of its own.
    const QHash<QUuid, qsizetype> columnOfSpeaker = appendColumns(speakers, grid.columnHeaders);

    // Counted with one extra column for segments without a known speaker, kept only if something landed there.
    const qsizetype noSpeakerColumn = grid.columnHeaders.size();
    QList<QList<qint64>> cells(tree.rows.size(), QList<qint64>(noSpeakerColumn + 1, 0));
    bool anyWithoutSpeaker = false;
    countPlaced(tree, counts, cells, [&](const PlacedCount &cell) -> std::optional<qsizetype> {
        const qsizetype column
            = cell.speakerId ? columnOfSpeaker.value(*cell.speakerId, noSpeakerColumn) : noSpeakerColumn;
        // Reached only for counts that countPlaced() really adds, so the flag means the extra
        // column holds something.
        anyWithoutSpeaker = anyWithoutSpeaker || column == noSpeakerColumn;
        return column;
    });
    // Either branch leaves as many headers as counts per row. With two speakers the extra column
    // has index 2: if used, a third header joins; if not, the rows shrink to two counts.
    if (anyWithoutSpeaker) {
        grid.columnHeaders.append(noSpeakerHeader);
    } else {
        for (QList<qint64> &rowCounts : cells) {
            rowCounts.removeLast();
        }
    }
    grid.lines = matrixRows(tree.rows, cells);
    return grid;
}

QString ThemeMatrixFormatter::csv(const Grid &grid)
{
    return renderMatrix(grid);
}

// Gives the same text as passing the matching grid to csv(); a caller that needs the grid as well
// can build it once and render that.
QString ThemeMatrixFormatter::codeByRecordingCSV(const QList<Code> &codes, const QList<CodeAssignment> &assignments,
                                                 const QList<Segment> &segments, const QList<Recording> &recordings)
{
    return renderMatrix(codeByRecordingGrid(codes, assignments, segments, recordings));
}

// The number of columns depends on the data: "(No speaker)" stands before "Total" only when
// something was counted there.
QString ThemeMatrixFormatter::codeBySpeakerCSV(const QList<Code> &codes, const QList<CodeAssignment> &assignments,
                                               const QList<Segment> &segments, const QList<Speaker> &speakers)
{
    return renderMatrix(codeBySpeakerGrid(codes, assignments, segments, speakers));
}

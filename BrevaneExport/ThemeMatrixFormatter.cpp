#include "ThemeMatrixFormatter.h"

#include "CodeTree.h"
#include "CodedSegments.h"
#include "CsvDocument.h"

#include <BrevaneModel/TextService.h>

#include <QHash>
#include <QUuid>

#include <algorithm>
#include <numeric>

namespace {

const QString noSpeakerHeader = QStringLiteral("(No speaker)");

template<typename Item>
QList<const Item *> sortedByDisplayName(const QList<Item> &items)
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
    struct Open
    {
        qsizetype row;
        bool hasSubcodes;
        QList<qint64> subtree;
    };
    QList<MatrixLine> lines;
    lines.reserve(tree.size() * 2);
    QList<Open> open;

    const auto close = [&]() {
        Open finished = open.takeLast();
        const CodeTreeRow &row = tree.at(finished.row);
        if (finished.hasSubcodes) {
            lines.append(MatrixLine{MatrixLine::Kind::subtotalRow,
                                    QString(row.depth * 2, u' ') + QStringLiteral("Subtotal: ") + row.code.name,
                                    finished.subtree});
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
        while (!open.isEmpty() && tree.at(open.last().row).depth >= row.depth) {
            close();
        }
        lines.append(MatrixLine{MatrixLine::Kind::codeRow, QString(row.depth * 2, u' ') + row.code.name,
                                counts.at(index)});
        const bool hasSubcodes = index + 1 < tree.size() && tree.at(index + 1).depth == row.depth + 1;
        open.append(Open{index, hasSubcodes, counts.at(index)});
    }
    while (!open.isEmpty()) {
        close();
    }
    return lines;
}

qint64 sum(const QList<qint64> &values)
{
    return std::accumulate(values.begin(), values.end(), qint64(0));
}

QString renderMatrix(const ThemeMatrixFormatter::Grid &grid)
{
    QStringList header{QStringLiteral("Code")};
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
    fields += QString::number(sum(totals));
    document.addRecord(fields);
    return document.text();
}

} // namespace

QList<qint64> ThemeMatrixFormatter::columnTotals(const Grid &grid)
{
    QList<qint64> totals(grid.columnHeaders.size(), 0);
    for (const MatrixLine &line : grid.lines) {
        if (line.kind != MatrixLine::Kind::codeRow) {
            continue;
        }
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
    const Tree tree = buildTree(codes);
    const QHash<QUuid, const Segment *> segmentById = CodedSegments::index(segments, assignments);

    Grid grid;
    QHash<QUuid, qsizetype> columnOfRecording;
    for (const Recording *recording : sortedByDisplayName(recordings)) {
        if (!columnOfRecording.contains(recording->id)) {
            columnOfRecording.insert(recording->id, grid.columnHeaders.size());
        }
        grid.columnHeaders.append(recording->displayName);
    }

    QList<QList<qint64>> counts(tree.rows.size(), QList<qint64>(grid.columnHeaders.size(), 0));
    for (const CodeAssignment &assignment : assignments) {
        if (assignment.status != CodeAssignmentStatus::accepted) {
            continue;
        }
        const auto row = tree.rowOfCode.constFind(assignment.codeId);
        const auto segment = segmentById.constFind(assignment.segmentId);
        if (row == tree.rowOfCode.constEnd() || segment == segmentById.constEnd()) {
            continue;
        }
        const auto column = columnOfRecording.constFind(segment.value()->recordingId);
        if (column != columnOfRecording.constEnd()) {
            ++counts[row.value()][column.value()];
        }
    }
    grid.lines = matrixRows(tree.rows, counts);
    return grid;
}

ThemeMatrixFormatter::Grid ThemeMatrixFormatter::codeBySpeakerGrid(const QList<Code> &codes,
                                                                   const QList<CodeAssignment> &assignments,
                                                                   const QList<Segment> &segments,
                                                                   const QList<Speaker> &speakers)
{
    const Tree tree = buildTree(codes);
    const QHash<QUuid, const Segment *> segmentById = CodedSegments::index(segments, assignments);

    Grid grid;
    QHash<QUuid, qsizetype> columnOfSpeaker;
    for (const Speaker *speaker : sortedByDisplayName(speakers)) {
        if (!columnOfSpeaker.contains(speaker->id)) {
            columnOfSpeaker.insert(speaker->id, grid.columnHeaders.size());
        }
        grid.columnHeaders.append(speaker->displayName);
    }

    // Counted with one extra column for segments without a known speaker, kept only if something landed there.
    const qsizetype noSpeakerColumn = grid.columnHeaders.size();
    QList<QList<qint64>> counts(tree.rows.size(), QList<qint64>(noSpeakerColumn + 1, 0));
    bool anyWithoutSpeaker = false;
    for (const CodeAssignment &assignment : assignments) {
        if (assignment.status != CodeAssignmentStatus::accepted) {
            continue;
        }
        const auto row = tree.rowOfCode.constFind(assignment.codeId);
        const auto segment = segmentById.constFind(assignment.segmentId);
        if (row == tree.rowOfCode.constEnd() || segment == segmentById.constEnd()) {
            continue;
        }
        qsizetype column = noSpeakerColumn;
        if (const std::optional<QUuid> &speakerId = segment.value()->speakerId) {
            column = columnOfSpeaker.value(*speakerId, noSpeakerColumn);
        }
        anyWithoutSpeaker = anyWithoutSpeaker || column == noSpeakerColumn;
        ++counts[row.value()][column];
    }
    if (anyWithoutSpeaker) {
        grid.columnHeaders.append(noSpeakerHeader);
    } else {
        for (QList<qint64> &rowCounts : counts) {
            rowCounts.removeLast();
        }
    }
    grid.lines = matrixRows(tree.rows, counts);
    return grid;
}

QString ThemeMatrixFormatter::codeByRecordingCSV(const QList<Code> &codes, const QList<CodeAssignment> &assignments,
                                                 const QList<Segment> &segments, const QList<Recording> &recordings)
{
    return renderMatrix(codeByRecordingGrid(codes, assignments, segments, recordings));
}

QString ThemeMatrixFormatter::codeBySpeakerCSV(const QList<Code> &codes, const QList<CodeAssignment> &assignments,
                                               const QList<Segment> &segments, const QList<Speaker> &speakers)
{
    return renderMatrix(codeBySpeakerGrid(codes, assignments, segments, speakers));
}

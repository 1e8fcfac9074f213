#pragma once

#include <BrevaneModel/Code.h>
#include <BrevaneModel/CodeAssignment.h>
#include <BrevaneModel/Recording.h>
#include <BrevaneModel/Segment.h>
#include <BrevaneModel/Speaker.h>

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

// Code-frequency matrices of accepted coding: codes (in code-tree order, with a subtotal line after every code
// that has sub-codes) by recording or by speaker. Every accepted assignment counts once, in the row of its own
// code only. Whatever does not match (a code outside the tree, a missing segment, a recording that is not a
// column) is left out without notice.
class ThemeMatrixFormatter
{
public:
    struct MatrixLine
    {
        enum class Kind { codeRow = 1, subtotalRow };

        Kind kind = Kind::codeRow;
        QString name; // indented two spaces per level
        QList<qint64> counts;

        bool operator==(const MatrixLine &) const = default;
    };

    // The row-total column and the final "Total" line are not part of a grid; its renderers add them.
    struct Grid
    {
        QStringList columnHeaders;
        QList<MatrixLine> lines;

        bool operator==(const Grid &) const = default;
    };

    // Accepted coding already counted where it lies: `count` assignments of one code on lines of one recording by
    // one speaker (none: lines without a speaker). What a caller that counts in its store hands over in place of
    // the assignments and their lines.
    struct PlacedCount
    {
        QUuid codeId;
        QUuid recordingId;
        std::optional<QUuid> speakerId;
        qint64 count = 0;

        bool operator==(const PlacedCount &) const = default;
    };

    ThemeMatrixFormatter() = delete;

    static QString codeByRecordingCSV(const QList<Code> &codes, const QList<CodeAssignment> &assignments,
                                      const QList<Segment> &segments, const QList<Recording> &recordings);
    static QString codeBySpeakerCSV(const QList<Code> &codes, const QList<CodeAssignment> &assignments,
                                    const QList<Segment> &segments, const QList<Speaker> &speakers);

    // Columns are the recordings by name (localized, case-insensitive, stable).
    static Grid codeByRecordingGrid(const QList<Code> &codes, const QList<CodeAssignment> &assignments,
                                    const QList<Segment> &segments, const QList<Recording> &recordings);
    // Columns are the speakers by name (localized, case-insensitive, stable), then "(No speaker)" when a counted
    // assignment lies on a segment with no speaker or one outside the list. Speakers that share a name are columns
    // of their own under the same header.
    static Grid codeBySpeakerGrid(const QList<Code> &codes, const QList<CodeAssignment> &assignments,
                                  const QList<Segment> &segments, const QList<Speaker> &speakers);

    // The same grids from coding counted where it lies; the counts are accepted coding on lines that exist.
    static Grid codeByRecordingGrid(const QList<Code> &codes, const QList<PlacedCount> &counts,
                                    const QList<Recording> &recordings);
    static Grid codeBySpeakerGrid(const QList<Code> &codes, const QList<PlacedCount> &counts,
                                  const QList<Speaker> &speakers);
    // A grid as CSV: "Code", the column headers and "Total", a row total on every line and a final "Total" line.
    static QString csv(const Grid &grid);

    // Per column, the sum of the code rows only: subtotal rows would count each assignment twice.
    static QList<qint64> columnTotals(const Grid &grid);
};

#pragma once

#include <QList>
#include <QString>
#include <QUuid>

// Joins whole-line excerpts of one code on consecutive lines of one recording back into passages, and renders a
// passage of several lines as one text.
class PassageGrouping
{
public:
    PassageGrouping() = delete;

    struct Item
    {
        QUuid codeId;
        QUuid recordingId;
        // The line's place in its recording, counted without gaps: neighbouring lines differ by one.
        qint64 lineNumber = 0;
        bool isWholeSegment = false;

        friend bool operator==(const Item &left, const Item &right) = default;
    };

    // One line of a passage: the speaker's display name (empty without a speaker) and the line's text.
    struct Part
    {
        QString speaker;
        QString text;
    };

    // Groups of positions in `items`, every position in exactly one group. Recordings come in order of first
    // appearance, lines in order within each; a partial excerpt is always a group of its own and neither opens
    // nor bridges a passage.
    static QList<QList<qsizetype>> group(const QList<Item> &items);

    // The parts (in transcript order) as one text: with fewer than two distinct speakers the trimmed texts joined
    // by spaces; otherwise one "Speaker: text" line per turn, neighbouring parts of one speaker merged, blank
    // parts dropped first (their speakers still count).
    static QString joinedText(const QList<Part> &parts);
};

#pragma once

#include <BrevaneModel/Code.h>
#include <BrevaneModel/CodeAssignment.h>
#include <BrevaneModel/Segment.h>

#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// The pure rules behind drawing one transcript line and choosing words in it. Every offset here counts
// user-perceived characters of the line text; the view maps them to text positions through GraphemeText.
namespace TranscriptLineText {

// One piece of a line's text between two neighbouring boundaries of excerpts and search hits.
struct Run
{
    qint64 start = 0;
    qint64 end = 0;
    // The colour of the latest excerpt covering the piece; whole-line coding never tints.
    std::optional<QString> tintHex;
    bool searchHit = false;

    friend bool operator==(const Run &left, const Run &right) = default;
};

// The pieces of the text in order; a text with neither excerpt nor hit is one plain run (none when empty).
QList<Run> runs(const QString &text, const QList<CodeAssignment> &acceptedAssignments, const QHash<QUuid, Code> &codes,
                const std::optional<QString> &searchTerm);

// Non-overlapping occurrences of the term, case-insensitive and otherwise literal (an "e" never matches the
// "e" of an accented letter written with a combining mark), as character ranges of the text. Canonically
// equivalent spellings match: "é" typed as one code point finds "e" followed by a combining acute accent.
QList<std::pair<qint64, qint64>> searchHits(const QString &text, const QString &term);

// A word of a line: a run of characters without white space, where it really lies in the text.
struct Word
{
    QString text;
    qint64 start = 0;
    qint64 end = 0;

    friend bool operator==(const Word &left, const Word &right) = default;
};

QList<Word> words(const QString &text);
// Where the line is cut when word `index` starts the second part; absent for the first word or out of range.
std::optional<qint64> splitOffset(const QList<Word> &words, qsizetype index);
// The characters from the start of word `first` to the end of word `last` (either order), and those words
// joined by single spaces as the phrase the researcher reads.
struct Phrase
{
    qint64 start = 0;
    qint64 end = 0;
    QString text;
};
std::optional<Phrase> phrase(const QList<Word> &words, qsizetype first, qsizetype last);

// Whether the visible line at `index` opens a speaker turn. Under a speaker filter a gap of more than 30
// seconds between two visible lines of one speaker also opens one.
bool opensSpeakerTurn(const QList<Segment> &visibleLines, qsizetype index, bool speakerFilterActive);

// The last line starting at or before the time (lines in transcript order); none before the first line.
std::optional<QUuid> lineAtTime(const QList<Segment> &lines, double seconds);

} // namespace TranscriptLineText

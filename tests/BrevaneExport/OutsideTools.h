#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// Real tools reading what the writers produce: Info-ZIP's unzip, Debian's python3 (zipfile, csv), libxml2's
// xmllint and ffmpeg. A tool that is not installed is reported missing, and the caller skips the check.
namespace OutsideTools {

struct ArchiveReport
{
    bool toolsAvailable = false;
    QStringList problems; // empty when every tool accepted the archive
    QStringList memberNames; // as python3 reads them, in archive order
    QList<int> memberFlags; // general purpose flags as python3 reads them
};

bool available();

// Writes the archive to a temporary file, runs `unzip -t`, reads it with python3's zipfile (testzip, names,
// flags) and, when lintXmlParts is set, runs `xmllint --noout` on every member ending in .xml or .rels.
ArchiveReport checkArchive(const QByteArray &archive, bool lintXmlParts);

// The records of a CSV text as python3's csv module reads them; nothing when python3 is missing or fails.
std::optional<QList<QStringList>> csvRecords(const QString &csv);

// Subtitles (extension "srt" or "vtt") as ffmpeg reads them, re-written by it as SubRip; nothing when ffmpeg is
// missing.
std::optional<QString> subtitlesReadByFfmpeg(const QString &subtitles, const QString &extension);

// One cue as ffprobe reads it: its start and how long it lasts in milliseconds (none when ffprobe finds no
// duration, as for a cue that ends where it starts).
struct SubtitleCue
{
    qint64 startMilliseconds = 0;
    std::optional<qint64> durationMilliseconds;
};
// The cues of subtitles (extension "srt" or "vtt") as ffprobe reads them; nothing when ffprobe is missing or refuses
// the file.
std::optional<QList<SubtitleCue>> subtitleCuesReadByFfprobe(const QString &subtitles, const QString &extension);

// The paths of the files Info-ZIP's unzip makes when it extracts the archive (in a UTF-8 locale), sorted;
// nothing when unzip is missing or fails.
std::optional<QStringList> filesExtractedByUnzip(const QByteArray &archive);
// What `unzip -l` lists for the archive (sizes, dates and names); nothing when unzip is missing or fails.
std::optional<QString> unzipListing(const QByteArray &archive);

// The bytes of one member as python3's zipfile extracts them.
QByteArray extractMember(const QByteArray &archive, const QString &memberName);

// A PDF as poppler-utils read it; nothing when the tool is missing or refuses the file.
struct PdfWord
{
    QString text;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0; // points, y from the top edge
};
struct PdfPage
{
    double width = 0, height = 0;
    QList<PdfWord> words;
};
std::optional<QString> pdfText(const QByteArray &pdf); // pdftotext -layout-less plain text
std::optional<QList<PdfPage>> pdfWords(const QByteArray &pdf); // pdftotext -bbox

} // namespace OutsideTools

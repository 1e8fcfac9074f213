/*
 * Hands test data to external command-line programs and turns what they print into Qt values. The
 * usual path is to find the tool, write the input into a QTemporaryDir, close the file, start the
 * process and parse its output. The directory is deleted when the function returns, so results are
 * copied into memory first. run() and runPdftotext() hold the shared process handling; two unzip
 * functions start their own QProcess because one needs another locale and one needs standard
 * output alone. Calls share no mutable state.
 */
#include "OutsideTools.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>

namespace OutsideTools {

namespace {

// Debian's own interpreter, not whatever a developer has first on PATH.
const QString python = QStringLiteral("/usr/bin/python3");

struct ProcessResult
{
    bool started = false;
    int exitCode = -1;
    QByteArray output;
};

// Both output channels are merged, so a failing tool's complaint sits in output and can go
// straight into a report. A crash maps to -1 because QProcess::exitCode() means something only
// after a normal exit, and a tool that does not start keeps the default -1, so callers can test
// exitCode alone.
ProcessResult run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    ProcessResult result;
    result.started = process.waitForStarted(10'000);
    if (!result.started) {
        return result;
    }
    process.waitForFinished(60'000);
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = process.readAll();
    return result;
}

// The first word of a line tells its kind: BAD for the first member that fails its CRC, MEMBER
// with flags and name, XMLPART with the copied file and the member name. A second argument names
// the directory for the copies and switches them on. Copies are numbered by archive position, so
// members with equal base names in different folders cannot overwrite each other.
const char pythonReader[] = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as archive:
    bad = archive.testzip()
    if bad is not None:
        print("BAD " + bad)
    for index, info in enumerate(archive.infolist()):
        print("MEMBER %d %s" % (info.flag_bits, info.filename))
        if len(sys.argv) > 2 and (info.filename.endswith(".xml") or info.filename.endswith(".rels")):
            target = "%s/part%d.xml" % (sys.argv[2], index)
            with open(target, "wb") as out:
                out.write(archive.read(info))
            print("XMLPART %s %s" % (target, info.filename))
)";

const char pythonExtract[] = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as archive:
    sys.stdout.buffer.write(archive.read(sys.argv[2]))
)";

// Prints the records as JSON so that no quoting question arises on the way back.
const char pythonCsv[] = R"(
import csv, json, sys
with open(sys.argv[1], newline="", encoding="utf-8") as table:
    print(json.dumps(list(csv.reader(table))))
)";

} // namespace

// All three tools must be there, even for a caller that will not lint XML. unzip and xmllint are
// looked up on PATH, while python3 must exist at its fixed path.
bool available()
{
    return !QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty()
        && !QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty() && QFile::exists(python);
}

// A complaint from unzip does not stop the later tools, so one call can show what several of them
// reject. With tools missing it returns toolsAvailable false and an empty problems list, so
// callers must look at toolsAvailable before they read an empty list as success.
ArchiveReport checkArchive(const QByteArray &archive, bool lintXmlParts)
{
    ArchiveReport report;
    report.toolsAvailable = available();
    if (!report.toolsAvailable) {
        return report;
    }
    QTemporaryDir folder;
    const QString archivePath = folder.filePath(QStringLiteral("archive.zip"));
    QFile file(archivePath);
    if (!file.open(QIODevice::WriteOnly) || file.write(archive) != archive.size()) {
        report.problems << QStringLiteral("could not write the archive to a temporary file");
        return report;
    }
    // Closing flushes QFile's buffer; the tools open the path on their own and would miss bytes
    // still held here.
    file.close();

    const ProcessResult unzip = run(QStringLiteral("unzip"), { QStringLiteral("-t"), archivePath });
    if (unzip.exitCode != 0) {
        report.problems << QStringLiteral("unzip -t: ") + QString::fromUtf8(unzip.output);
    }

    QStringList pythonArguments { QStringLiteral("-c"), QString::fromUtf8(pythonReader), archivePath };
    if (lintXmlParts) {
        pythonArguments << folder.path();
    }
    const ProcessResult reader = run(python, pythonArguments);
    if (reader.exitCode != 0) {
        report.problems << QStringLiteral("python3 zipfile: ") + QString::fromUtf8(reader.output);
        return report;
    }
    QStringList xmlParts;
    for (const QString &line : QString::fromUtf8(reader.output).split(u'\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(QStringLiteral("BAD "))) {
            report.problems << QStringLiteral("python3 zipfile: bad CRC in ") + line.mid(4);
        } else if (line.startsWith(QStringLiteral("MEMBER "))) {
            // Only the first space after the flags splits the line, so names with spaces survive:
            // in "MEMBER 0 Methodology Report.pdf" the search from 7 finds the space at 8, giving
            // flags 0 and the name from 9 on.
            const qsizetype space = line.indexOf(u' ', 7);
            report.memberFlags << line.mid(7, space - 7).toInt();
            report.memberNames << line.mid(space + 1);
        } else if (line.startsWith(QStringLiteral("XMLPART "))) {
            xmlParts << line.mid(8).section(u' ', 0, 0);
        }
    }
    if (!xmlParts.isEmpty()) {
        // One xmllint run for all parts; its messages name the failing part's file.
        const ProcessResult lint = run(QStringLiteral("xmllint"), QStringList { QStringLiteral("--noout") } + xmlParts);
        if (lint.exitCode != 0) {
            report.problems << QStringLiteral("xmllint: ") + QString::fromUtf8(lint.output);
        }
    }
    return report;
}

std::optional<QList<QStringList>> csvRecords(const QString &csv)
{
    if (!QFile::exists(python)) {
        return std::nullopt;
    }
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("table.csv"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return std::nullopt;
    }
    file.write(csv.toUtf8());
    file.close();
    const ProcessResult result = run(python, { QStringLiteral("-c"), QString::fromUtf8(pythonCsv), path });
    if (result.exitCode != 0) {
        return std::nullopt;
    }
    // The JSON is an array of arrays of strings. An empty CSV text prints as [] and gives an empty
    // list, which is distinct from nullopt; a blank line gives a record with no fields.
    QList<QStringList> records;
    for (const QJsonValue &record : QJsonDocument::fromJson(result.output).array()) {
        QStringList fields;
        for (const QJsonValue &field : record.toArray()) {
            fields << field.toString();
        }
        records << fields;
    }
    return records;
}

namespace {

// The subtitles as a file in `folder`, named with the form's extension so the reader picks its demuxer by it.
std::optional<QString> subtitleFile(const QTemporaryDir &folder, const QString &subtitles, const QString &extension)
{
    const QString path = folder.filePath(QStringLiteral("subtitles.") + extension);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return std::nullopt;
    file.write(subtitles.toUtf8());
    // QFile closes on leaving this scope, which flushes the text before a tool opens the path. The
    // path is good only as long as the caller keeps folder alive.
    return path;
}

} // namespace

std::optional<QString> subtitlesReadByFfmpeg(const QString &subtitles, const QString &extension)
{
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty()) {
        return std::nullopt;
    }
    QTemporaryDir folder;
    const std::optional<QString> path = subtitleFile(folder, subtitles, extension);
    if (!path)
        return std::nullopt;
    // The "-v error" option keeps the banner and stream details out of the merged output, where
    // they would mix with the cues. The output format is named because "-" has no extension to
    // infer it from.
    const ProcessResult result = run(ffmpeg,
                                     { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), *path,
                                       QStringLiteral("-f"), QStringLiteral("srt"), QStringLiteral("-") });
    return QString::fromUtf8(result.output).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

std::optional<QList<SubtitleCue>> subtitleCuesReadByFfprobe(const QString &subtitles, const QString &extension)
{
    const QString ffprobe = QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
    if (ffprobe.isEmpty()) {
        return std::nullopt;
    }
    QTemporaryDir folder;
    const std::optional<QString> path = subtitleFile(folder, subtitles, extension);
    if (!path)
        return std::nullopt;
    // Subtitle streams count in milliseconds, so the packets' pts and duration are milliseconds.
    const ProcessResult result
        = run(ffprobe,
              { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                QStringLiteral("packet=pts,duration"), QStringLiteral("-of"), QStringLiteral("json"), *path });
    if (!result.started || result.exitCode != 0) {
        return std::nullopt;
    }
    QList<SubtitleCue> cues;
    const QJsonArray packets
        = QJsonDocument::fromJson(result.output).object().value(QStringLiteral("packets")).toArray();
    for (const QJsonValue &packet : packets) {
        SubtitleCue cue;
        cue.startMilliseconds = packet[QStringLiteral("pts")].toInteger();
        // A missing key reads as undefined, not as a number, so durationMilliseconds stays empty
        // instead of becoming a false 0.
        if (packet[QStringLiteral("duration")].isDouble()) {
            cue.durationMilliseconds = packet[QStringLiteral("duration")].toInteger();
        }
        cues.append(cue);
    }
    return cues;
}

std::optional<QStringList> filesExtractedByUnzip(const QByteArray &archive)
{
    if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty()) {
        return std::nullopt;
    }
    QTemporaryDir folder;
    const QString archivePath = folder.filePath(QStringLiteral("archive.zip"));
    QFile file(archivePath);
    if (!file.open(QIODevice::WriteOnly) || file.write(archive) != archive.size()) {
        return std::nullopt;
    }
    file.close();
    // A subdirectory keeps the extracted files apart from archive.zip, which would otherwise turn
    // up in the result.
    const QString target = folder.filePath(QStringLiteral("out"));
    QProcess process;
    // run() offers no way to set the locale, and unzip converts member names by it; under a plain
    // C locale non-ASCII names could come out altered. Starting from the system environment keeps
    // PATH and the rest.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral("unzip"), { QStringLiteral("-q"), archivePath, QStringLiteral("-d"), target });
    if (!process.waitForFinished(60'000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        return std::nullopt;
    }
    QStringList files;
    QDirIterator found(target, QDir::Files, QDirIterator::Subdirectories);
    while (found.hasNext()) {
        files << QDir(target).relativeFilePath(found.next());
    }
    files.sort();
    return files;
}

std::optional<QString> unzipListing(const QByteArray &archive)
{
    if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty()) {
        return std::nullopt;
    }
    QTemporaryDir folder;
    const QString archivePath = folder.filePath(QStringLiteral("archive.zip"));
    QFile file(archivePath);
    if (!file.open(QIODevice::WriteOnly) || file.write(archive) != archive.size()) {
        return std::nullopt;
    }
    file.close();
    QProcess process;
    process.start(QStringLiteral("unzip"), { QStringLiteral("-l"), archivePath });
    if (!process.waitForFinished(60'000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        return std::nullopt;
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The member name travels as its own argument with no shell in between, so "Transcripts/Interview
// (3).docx" needs no quoting. The result carries no sign of a missing tool, so callers check
// toolsAvailable from checkArchive() first.
QByteArray extractMember(const QByteArray &archive, const QString &memberName)
{
    QTemporaryDir folder;
    const QString archivePath = folder.filePath(QStringLiteral("archive.zip"));
    QFile file(archivePath);
    if (!file.open(QIODevice::WriteOnly)) {
        return {};
    }
    file.write(archive);
    file.close();
    return run(python, { QStringLiteral("-c"), QString::fromUtf8(pythonExtract), archivePath, memberName }).output;
}

namespace {

// Shared by pdfText() and pdfWords(), which differ only in their options. Standard output is read
// by itself because poppler can warn on standard error and still succeed, and such text would
// spoil the XML that pdfWords() parses.
std::optional<QByteArray> runPdftotext(const QByteArray &pdf, const QStringList &options)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty()) {
        return std::nullopt;
    }
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("document.pdf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return std::nullopt;
    }
    file.write(pdf);
    file.close();
    QProcess process;
    process.start(tool, options + QStringList { path, QStringLiteral("-") });
    if (!process.waitForStarted(10'000) || !process.waitForFinished(60'000) || process.exitCode() != 0) {
        return std::nullopt;
    }
    return process.readAllStandardOutput();
}

} // namespace

std::optional<QString> pdfText(const QByteArray &pdf)
{
    const std::optional<QByteArray> output = runPdftotext(pdf, { QStringLiteral("-enc"), QStringLiteral("UTF-8") });
    if (!output) {
        return std::nullopt;
    }
    return QString::fromUtf8(*output);
}

std::optional<QList<PdfPage>> pdfWords(const QByteArray &pdf)
{
    const std::optional<QByteArray> output
        = runPdftotext(pdf, { QStringLiteral("-bbox"), QStringLiteral("-enc"), QStringLiteral("UTF-8") });
    if (!output) {
        return std::nullopt;
    }
    QList<PdfPage> pages;
    QXmlStreamReader reader(*output);
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement()) {
            continue;
        }
        const QXmlStreamAttributes attributes = reader.attributes();
        if (reader.name() == u"page") {
            // Words come nested inside their page, so a page is appended at its start tag and
            // later words go to the last one. A page without words keeps an empty list.
            pages.append(PdfPage { attributes.value(QLatin1String("width")).toDouble(),
                                   attributes.value(QLatin1String("height")).toDouble(),
                                   {} });
        } else if (reader.name() == u"word" && !pages.isEmpty()) {
            PdfWord word;
            word.xMin = attributes.value(QLatin1String("xMin")).toDouble();
            word.yMin = attributes.value(QLatin1String("yMin")).toDouble();
            word.xMax = attributes.value(QLatin1String("xMax")).toDouble();
            word.yMax = attributes.value(QLatin1String("yMax")).toDouble();
            // readElementText() moves the reader on to the closing tag, so the attributes are
            // fetched before it.
            word.text = reader.readElementText();
            pages.last().words.append(word);
        }
    }
    return pages;
}

} // namespace OutsideTools

/*
 * Builds every document of the package in memory, then puts them into one ZIP archive. Transcripts
 * come first, followed by the report, codebook, workbook, quotations and audit trail, with a
 * progress and cancellation check before each. The transcript file names are computed once and
 * shared by the README and the archive, so the manifest and the members agree. An exception from
 * any step abandons the whole package, since the bytes are returned only at the end.
 */
#include "ResearchPackageExporter.h"

#include "CodebookFormatter.h"
#include "CodedQuotesFormatter.h"
#include "ExportCancelled.h"
#include "MethodologyReportData.h"
#include "MethodologyReportFormatter.h"
#include "MinimalZipWriter.h"
#include "QuoteTableFormatter.h"
#include "SynthesisAuditFormatter.h"
#include "TranscriptFormatter.h"
#include "WorkbookFormatter.h"

#include <BrevaneModel/GraphemeText.h>

#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QSet>

namespace {

// Limits the cleaned name alone: a number such as " (2)" and the ".docx" ending are added
// afterwards and come on top.
constexpr qsizetype maximumNameBytes = 200;

// Tests one UTF-16 unit at a time. Surrogate halves match nothing here, so replacing units one by
// one can't split a character outside the basic plane.
bool isForbiddenInFileName(QChar character)
{
    const char16_t unit = character.unicode();
    if (unit < 0x20 || unit == 0x7f) {
        return true;
    }
    switch (unit) {
    case u'<':
    case u'>':
    case u':':
    case u'"':
    case u'/':
    case u'\\':
    case u'|':
    case u'?':
    case u'*':
        return true;
    default:
        return false;
    }
}

// Loops because dots and spaces can alternate: "Notes. ." becomes "Notes". A name made only of
// them ends up empty, which the caller has to handle.
void dropTrailingDotsAndSpaces(QString &name)
{
    while (!name.isEmpty() && (name.back() == u'.' || name.back() == u' ')) {
        name.chop(1);
    }
}

// Names as systems that ignore letter case and accent spelling see them.
QString comparisonKey(const QString &name)
{
    // An "é" stored as one code point and one stored as "e" plus a combining accent give the same
    // key. The key serves comparison only; the name written keeps its own spelling.
    return name.normalized(QString::NormalizationForm_C).toCaseFolded();
}

// Holds the caller's Progress by reference, so it must not outlive it. The step total is at least
// 1, which keeps the division in next() defined.
class StepCounter
{
public:
    StepCounter(const ResearchPackageExporter::Progress &progress, qsizetype steps)
        : m_progress(progress)
        , m_steps(std::max<qsizetype>(steps, 1))
    { }

    // Call it before the work it names: the fraction counts the steps already finished. With 3
    // recordings there are 10 steps, so the first call reports 0 and the methodology report 0.3.
    // Cancellation is asked first, so a stopped export reports nothing more. Either callback may
    // be empty, and calling an empty std::function would throw.
    void next(const QString &step)
    {
        if (m_progress.isCancelled && m_progress.isCancelled()) {
            throw ExportCancelled();
        }
        if (m_progress.report) {
            m_progress.report(double(m_done) / double(m_steps), step);
        }
        ++m_done;
    }

private:
    const ResearchPackageExporter::Progress &m_progress;
    qsizetype m_steps;
    qsizetype m_done = 0;
};

// "Quillet 1.2"; just "Quillet" for a build that carries no version.
QString toolName(const QString &version)
{
    return version.isEmpty() ? QStringLiteral("Quillet") : QStringLiteral("Quillet ") + version;
}

// The names passed in must be the ones used for the archive members, because the manifest lists
// them as they stand.
QString readmeText(const ResearchPackageExporter::Contents &contents, const QStringList &transcriptFileNames)
{
    const QLocale locale = QLocale::system();
    const QDateTime now = QDateTime::currentDateTime();
    QStringList lines {
        QStringLiteral("Quillet Research Package"),
        QString(),
        QStringLiteral("Project: ") + contents.project.title,
        QStringLiteral("Generated: ") + locale.toString(now.date(), QLocale::LongFormat) + QStringLiteral(", ")
            + locale.toString(now.time(), QLocale::ShortFormat),
        QStringLiteral("Prepared with: ") + toolName(contents.toolVersion),
        QString(),
        QStringLiteral("This package was generated entirely on-device. No audio, transcripts, or coding data were "
                       "transmitted to any cloud service or third party at any point during recording, "
                       "transcription, coding, or export."),
        QString(),
        QStringLiteral("Files in this package:"),
        QStringLiteral("README.txt — this manifest."),
        QStringLiteral("Methodology Report.pdf — study overview, coding statistics, and AI assistance disclosure."),
        QStringLiteral("Codebook.docx — every code's name, definition, color, and accepted-usage count."),
        QStringLiteral("Matrices.xlsx — Codes x Recordings and Codes x Speakers frequency matrices, plus codebook "
                       "and summary sheets."),
        QStringLiteral("Quotations.docx — accepted coded quotations, grouped by code."),
        QStringLiteral("Coded Quotes (Audit Trail).csv — every coding decision (accepted, rejected, and pending), "
                       "with AI rationale where applicable."),
    };
    // The same condition decides in packageZip whether this CSV is added; change both together or
    // the manifest will list a file that isn't there.
    if (!contents.synthesisCandidates.isEmpty()) {
        lines << QStringLiteral("Synthesis Candidates (Audit Trail).csv — every AI-drafted synthesis candidate "
                                "(pending, accepted, and dismissed), with its decision trail.");
    }
    for (const QString &name : transcriptFileNames) {
        lines << QStringLiteral("Transcripts/") + name + QStringLiteral(".docx — full transcript of this recording.");
    }
    return lines.join(u'\n');
}

} // namespace

QString ResearchPackageExporter::safeFileName(const QString &displayName)
{
    QString name = displayName;
    for (QChar &character : name) {
        if (isForbiddenInFileName(character)) {
            character = u'-';
        }
    }
    // The limit is in UTF-8 bytes, not QString units: 150 precomposed "é" are 150 units but 300
    // bytes, and are cut to 100 characters.
    if (name.toUtf8().size() > maximumNameBytes) {
        const GraphemeText text(name);
        qsizetype bytes = 0;
        qsizetype kept = 0;
        for (; kept < text.length(); ++kept) {
            const qsizetype size = text.character(kept).toUtf8().size();
            // Stops before the character that would cross the limit, so 199 bytes followed by a
            // two-byte character stay at 199. If the very first character is larger than the
            // limit, nothing is kept and the fallback name applies.
            if (bytes + size > maximumNameBytes) {
                break;
            }
            bytes += size;
        }
        name = text.slice(0, kept);
    }
    // Must follow the cut, which can itself leave a dot or space at the end.
    dropTrailingDotsAndSpaces(name);
    return name.isEmpty() ? QStringLiteral("Recording") : name;
}

// The result has one name per recording at the same index, which packageZip relies on. For
// "Interview", "interview", "Interview (2)" it gives "Interview", "interview (2)" and "Interview
// (2) (2)": the third name's own key is already taken by the second, so it is numbered in turn.
QStringList ResearchPackageExporter::transcriptFileNames(const QList<Recording> &recordings)
{
    QSet<QString> taken;
    QHash<QString, int> nextNumber; // by base key: where the search for a free number resumes
    QStringList names;
    names.reserve(recordings.size());
    for (const Recording &recording : recordings) {
        const QString base = safeFileName(recording.displayName);
        const QString baseKey = comparisonKey(base);
        QString name = base;
        if (taken.contains(baseKey)) {
            int number = nextNumber.value(baseKey, 2);
            // A numbered name may already be in use as a recording's own name: after "A" and "A
            // (2)", another "A" skips 2 and becomes "A (3)".
            while (taken.contains(comparisonKey(base + QStringLiteral(" (%1)").arg(number)))) {
                ++number;
            }
            name = base + QStringLiteral(" (%1)").arg(number);
            // Resuming after the number just used keeps many recordings of one name from testing
            // every earlier number again.
            nextNumber.insert(baseKey, number + 1);
        }
        taken.insert(comparisonKey(name));
        names << name;
    }
    return names;
}

QByteArray ResearchPackageExporter::packageZip(const Contents &contents, const Progress &progress)
{
    // The 7 are the next() calls outside the transcript loop: report, codebook, workbook,
    // quotations, audit trail and two for the archive. Adding or removing a call means changing
    // this number, or the fractions drift.
    StepCounter steps(progress, contents.recordings.size() + 7);

    // Segments by recording, keeping their order, so each transcript takes only its own.
    QHash<QUuid, QList<Segment>> segmentsByRecording;
    for (const Segment &segment : contents.segments) {
        segmentsByRecording[segment.recordingId].append(segment);
    }
    const QStringList transcriptNames = transcriptFileNames(contents.recordings);
    QList<QByteArray> transcripts;
    transcripts.reserve(contents.recordings.size());
    for (const Recording &recording : contents.recordings) {
        steps.next(QStringLiteral("Transcript of %1").arg(recording.displayName));
        // A recording without segments gets an empty list here, and still gets its transcript
        // file.
        transcripts << TranscriptFormatter::docx(recording.displayName, segmentsByRecording.value(recording.id),
                                                 contents.speakers);
    }

    steps.next(QStringLiteral("Methodology report"));
    // Initialised by position, so the order of these values must follow the order of the fields in
    // MethodologyReportData.
    const MethodologyReportData report { contents.project,
                                         contents.recordings,
                                         contents.codes,
                                         contents.segments,
                                         contents.assignments,
                                         contents.researchQuestions,
                                         contents.findings,
                                         contents.findingEvidence,
                                         contents.researchMemos,
                                         contents.synthesisCandidates,
                                         toolName(contents.toolVersion) };
    const QByteArray reportPdf = MethodologyReportFormatter::pdf(report);

    steps.next(QStringLiteral("Codebook"));
    const QByteArray codebook = CodebookFormatter::docx(contents.project.title, contents.codes, contents.assignments);
    steps.next(QStringLiteral("Matrices workbook"));
    const QByteArray workbook = WorkbookFormatter::xlsx(contents.project.title, contents.codes, contents.assignments,
                                                        contents.segments, contents.recordings, contents.speakers);
    steps.next(QStringLiteral("Quotations"));
    const QByteArray quotations
        = QuoteTableFormatter::docx(contents.project.title, contents.codes, contents.assignments, contents.segments,
                                    contents.recordings, contents.speakers);
    steps.next(QStringLiteral("Audit trail"));
    const QByteArray codedQuotes = CodedQuotesFormatter::csv(contents.codedQuoteRows).toUtf8();
    const QByteArray readme = readmeText(contents, transcriptNames).toUtf8();

    steps.next(QStringLiteral("Archive"));
    // Members are stored in the order they are added, so the README comes first and the
    // transcripts last.
    MinimalZipWriter zip;
    zip.addFile(QStringLiteral("README.txt"), readme);
    zip.addFile(QStringLiteral("Methodology Report.pdf"), reportPdf);
    zip.addFile(QStringLiteral("Codebook.docx"), codebook);
    zip.addFile(QStringLiteral("Matrices.xlsx"), workbook);
    zip.addFile(QStringLiteral("Quotations.docx"), quotations);
    zip.addFile(QStringLiteral("Coded Quotes (Audit Trail).csv"), codedQuotes);
    if (!contents.synthesisCandidates.isEmpty()) {
        zip.addFile(QStringLiteral("Synthesis Candidates (Audit Trail).csv"),
                    SynthesisAuditFormatter::csv(contents.synthesisCandidates, contents.researchQuestions).toUtf8());
    }
    // Transcripts and names were both built in recording order, so one index pairs them.
    for (qsizetype index = 0; index < transcripts.size(); ++index) {
        zip.addFile(QStringLiteral("Transcripts/") + transcriptNames[index] + QStringLiteral(".docx"),
                    transcripts[index]);
    }
    // The last chance to cancel before the archive is assembled. Its fraction stays below 1, for
    // example 0.9 with 3 recordings; completion shows only in the return.
    steps.next(QStringLiteral("Archive"));
    return zip.finalize();
}

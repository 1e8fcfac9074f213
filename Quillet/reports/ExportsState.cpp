#include "ExportsState.h"

#include "ExportWriter.h"

#include "app/JobRunner.h"
#include "app/ProjectSession.h"
#include "design/CountLabel.h"

#include <BrevaneExport/CodebookFormatter.h>
#include <BrevaneExport/CodedQuoteRows.h>
#include <BrevaneExport/QuoteTableFormatter.h>
#include <BrevaneExport/ResearchPackageExporter.h>
#include <BrevaneExport/ThemeMatrixFormatter.h>
#include <BrevaneExport/Timecode.h>
#include <BrevaneExport/TranscriptFormatter.h>
#include <BrevaneExport/WorkbookFormatter.h>

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSet>

namespace {

template<typename T> QHash<QUuid, const T *> firstById(const QList<T> &items)
{
    QHash<QUuid, const T *> index;
    index.reserve(items.size());
    for (const T &item : items) {
        if (!index.contains(item.id)) {
            index.insert(item.id, &item);
        }
    }
    return index;
}

QString suggestedName(const QString &title, const QString &what)
{
    return title + QStringLiteral(" — ") + what;
}

} // namespace

// What one background read gave: a field is set once its read succeeded; the reads stop at the first failure.
struct ExportsState::Loaded
{
    bool projectRead = false;
    std::optional<Project> project;
    std::optional<QList<Code>> codes;
    std::optional<QList<CodeAssignment>> assignments;
    std::optional<QList<Segment>> segments;
    std::optional<QList<Recording>> recordings;
    std::optional<QList<Speaker>> speakers;
    std::optional<QList<Finding>> findings;
    std::optional<QList<FindingEvidence>> findingEvidence;
    std::optional<QList<ResearchQuestion>> researchQuestions;
    std::optional<QList<ResearchMemo>> researchMemos;
    std::optional<QString> error;
};

ExportsState::ExportsState(ProjectSession &session, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_writer(new ExportWriter(session.jobs(), this))
{
    connect(m_writer, &ExportWriter::failed, this, &ExportsState::failExport);
    // Another screen's write (or a finished transcription) changes what the exports hold.
    connect(&m_session, &ProjectSession::changed, this, [this] { load(); });
}

ExportsState::~ExportsState() = default;

QList<ExportsState::Section> ExportsState::sections()
{
    return { Section::transcripts, Section::codebook,    Section::matrices,
             Section::quotations,  Section::methodology, Section::fullPackage };
}

QString ExportsState::title(Section section)
{
    switch (section) {
    case Section::transcripts:
        return QStringLiteral("Transcripts");
    case Section::codebook:
        return QStringLiteral("Codebook");
    case Section::matrices:
        return QStringLiteral("Matrices");
    case Section::quotations:
        return QStringLiteral("Quotations");
    case Section::methodology:
        return QStringLiteral("Methodology");
    case Section::fullPackage:
        return QStringLiteral("Full Package");
    }
    return {};
}

QString ExportsState::toolVersion()
{
    return QCoreApplication::applicationVersion();
}

void ExportsState::load()
{
    if (m_loadJob) {
        m_loadJob->cancel(); // its result would be older than the one asked for now
    }
    const BrevaneDatabase store = m_session.storeForJobs();
    m_loadJob = m_session.jobs().start(
        this,
        [store](const JobContext &context) {
            Loaded loaded;
            try {
                loaded.project = store.fetchProject();
                loaded.projectRead = true;
                loaded.codes = store.fetchAllCodes();
                loaded.assignments = store.fetchAllCodeAssignments();
                loaded.segments = store.fetchAllSegments();
                loaded.recordings = store.fetchAllRecordings();
                loaded.speakers = store.fetchAllSpeakers();
                loaded.findings = store.fetchAllFindings();
                QList<FindingEvidence> links;
                for (const Finding &finding : *loaded.findings) {
                    if (context.isCancelled()) {
                        return loaded;
                    }
                    links += store.fetchEvidence(finding.id);
                }
                loaded.findingEvidence = std::move(links);
                loaded.researchQuestions = store.fetchAllResearchQuestions();
                loaded.researchMemos = store.fetchAllResearchMemos();
            } catch (const std::exception &error) {
                loaded.error = QString::fromUtf8(error.what());
            }
            return loaded;
        },
        [this](const Loaded &loaded) { apply(loaded); });
}

void ExportsState::apply(const Loaded &loaded)
{
    if (loaded.projectRead) {
        m_project = loaded.project;
    }
    const auto take = [](auto &field, const auto &value) {
        if (value) {
            field = *value;
        }
    };
    take(m_codes, loaded.codes);
    take(m_assignments, loaded.assignments);
    take(m_segments, loaded.segments);
    take(m_recordings, loaded.recordings);
    take(m_speakers, loaded.speakers);
    take(m_findings, loaded.findings);
    take(m_findingEvidence, loaded.findingEvidence);
    take(m_researchQuestions, loaded.researchQuestions);
    take(m_researchMemos, loaded.researchMemos);
    emit changed();
    if (loaded.error) {
        m_loadError = AppAlertError::fromMessage(*loaded.error);
        emit loadErrorChanged();
    }
}

void ExportsState::setSelectedSection(Section section)
{
    if (section == m_selectedSection) {
        return;
    }
    m_selectedSection = section;
    emit sectionChanged();
    emit changed();
}

void ExportsState::setIncludeUnusedCodes(bool include)
{
    if (include != m_includeUnusedCodes) {
        m_includeUnusedCodes = include;
        emit changed();
    }
}

void ExportsState::setIncludeUncodedSources(bool include)
{
    if (include != m_includeUncodedSources) {
        m_includeUncodedSources = include;
        emit changed();
    }
}

QList<CodeAssignment> ExportsState::acceptedAssignments() const
{
    QList<CodeAssignment> accepted;
    for (const CodeAssignment &assignment : m_assignments) {
        if (assignment.status == CodeAssignmentStatus::accepted) {
            accepted.append(assignment);
        }
    }
    return accepted;
}

QList<Code> ExportsState::scopedCodes() const
{
    if (m_includeUnusedCodes) {
        return m_codes;
    }
    QSet<QUuid> used;
    for (const CodeAssignment &assignment : m_assignments) {
        if (assignment.status == CodeAssignmentStatus::accepted) {
            used.insert(assignment.codeId);
        }
    }
    QList<Code> codes;
    for (const Code &code : m_codes) {
        if (used.contains(code.id)) {
            codes.append(code);
        }
    }
    return codes;
}

QList<CodeAssignment> ExportsState::scopedAssignments() const
{
    QSet<QUuid> codeIds;
    for (const Code &code : scopedCodes()) {
        codeIds.insert(code.id);
    }
    QList<CodeAssignment> assignments;
    for (const CodeAssignment &assignment : m_assignments) {
        if (codeIds.contains(assignment.codeId)) {
            assignments.append(assignment);
        }
    }
    return assignments;
}

QList<CodeAssignment> ExportsState::acceptedAssignmentsForScope() const
{
    QList<CodeAssignment> accepted;
    for (const CodeAssignment &assignment : scopedAssignments()) {
        if (assignment.status == CodeAssignmentStatus::accepted) {
            accepted.append(assignment);
        }
    }
    return accepted;
}

QList<Recording> ExportsState::scopedRecordings() const
{
    if (m_includeUncodedSources) {
        return m_recordings;
    }
    const QHash<QUuid, const Segment *> segmentById = firstById(m_segments);
    QSet<QUuid> coded;
    for (const CodeAssignment &assignment : acceptedAssignmentsForScope()) {
        if (const Segment *segment = segmentById.value(assignment.segmentId)) {
            coded.insert(segment->recordingId);
        }
    }
    QList<Recording> recordings;
    for (const Recording &recording : m_recordings) {
        if (coded.contains(recording.id)) {
            recordings.append(recording);
        }
    }
    return recordings;
}

QList<Speaker> ExportsState::scopedSpeakers() const
{
    if (m_includeUncodedSources) {
        return m_speakers;
    }
    const QHash<QUuid, const Segment *> segmentById = firstById(m_segments);
    QSet<QUuid> coded;
    for (const CodeAssignment &assignment : acceptedAssignmentsForScope()) {
        const Segment *segment = segmentById.value(assignment.segmentId);
        if (segment && segment->speakerId) {
            coded.insert(*segment->speakerId);
        }
    }
    QList<Speaker> speakers;
    for (const Speaker &speaker : m_speakers) {
        if (coded.contains(speaker.id)) {
            speakers.append(speaker);
        }
    }
    return speakers;
}

bool ExportsState::canExportCodedWork() const
{
    return !scopedCodes().isEmpty() && !acceptedAssignmentsForScope().isEmpty();
}

bool ExportsState::canExportPackage() const
{
    return !m_recordings.isEmpty();
}

QString ExportsState::codedWorkHint()
{
    return QStringLiteral("Add codes and code some segments before exporting.");
}

QString ExportsState::packageHint()
{
    return QStringLiteral("Import a recording before exporting a package.");
}

QString ExportsState::enabledHint()
{
    return QStringLiteral("Save this export to a file.");
}

QString ExportsState::previewCSV(const QString &text, int maxLines)
{
    static const QRegularExpression newline(QStringLiteral("[\\n\\v\\f\\r\\x{85}\\x{2028}\\x{2029}]"));
    const QStringList lines = text.split(newline, Qt::SkipEmptyParts);
    QString preview = lines.mid(0, maxLines).join(u'\n');
    if (lines.size() > maxLines) {
        preview += QStringLiteral("\n… +") + QString::number(lines.size() - maxLines) + QStringLiteral(" more rows");
    }
    return preview;
}

QString ExportsState::codebookPreview() const
{
    return previewCSV(CodebookFormatter::csv(scopedCodes(), scopedAssignments()), 5);
}

QString ExportsState::matrixByRecordingPreview() const
{
    return previewCSV(
        ThemeMatrixFormatter::codeByRecordingCSV(scopedCodes(), scopedAssignments(), m_segments, scopedRecordings()),
        5);
}

QString ExportsState::matrixBySpeakerPreview() const
{
    return previewCSV(
        ThemeMatrixFormatter::codeBySpeakerCSV(scopedCodes(), scopedAssignments(), m_segments, scopedSpeakers()), 5);
}

QString ExportsState::workbookPreview() const
{
    return QStringLiteral("4 sheets: Codes × Recordings, Codes × Speakers, Codebook, Summary — ")
        + countLabel(int(scopedCodes().size()), QStringLiteral("code")) + QStringLiteral(", ")
        + countLabel(int(scopedRecordings().size()), QStringLiteral("recording")) + QStringLiteral(", ")
        + countLabel(int(scopedSpeakers().size()), QStringLiteral("speaker")) + QStringLiteral(" in current scope.");
}

QString ExportsState::quoteTablePreview() const
{
    const QList<CodeAssignment> accepted = acceptedAssignmentsForScope();
    if (accepted.isEmpty()) {
        return QStringLiteral("No accepted coded quotes in the current scope.");
    }
    QHash<QUuid, QString> codeNames;
    for (const Code &code : scopedCodes()) {
        if (!codeNames.contains(code.id)) {
            codeNames.insert(code.id, code.name);
        }
    }
    const QHash<QUuid, const Segment *> segmentById = firstById(m_segments);
    const QHash<QUuid, const Recording *> recordingById = firstById(m_recordings);
    const QHash<QUuid, const Speaker *> speakerById = firstById(m_speakers);
    QStringList lines;
    for (const CodeAssignment &assignment : accepted) {
        const Segment *segment = segmentById.value(assignment.segmentId);
        if (!segment) {
            continue;
        }
        QStringList citation;
        if (segment->speakerId) {
            if (const Speaker *speaker = speakerById.value(*segment->speakerId);
                speaker && !speaker->displayName.isEmpty()) {
                citation << speaker->displayName;
            }
        }
        const Recording *recording = recordingById.value(segment->recordingId);
        const QString recordingName = recording ? recording->displayName : QStringLiteral("Unknown Recording");
        if (!recordingName.isEmpty()) {
            citation << recordingName;
        }
        citation << Timecode::shortTimecode(segment->start);
        lines << codeNames.value(assignment.codeId, QStringLiteral("Unknown Code")) + QStringLiteral(" — “")
                + assignment.quotedText(segment->text) + QStringLiteral("” (") + citation.join(QStringLiteral(" · "))
                + u')';
    }
    QString preview = lines.mid(0, 4).join(u'\n');
    if (lines.size() >= 5) {
        preview += QStringLiteral("\n… +") + QString::number(lines.size() - 4) + QStringLiteral(" more quotes");
    }
    return preview;
}

QString ExportsState::fullPackagePreview() const
{
    return QStringLiteral("Everything: ") + countLabel(int(m_recordings.size()), QStringLiteral("recording transcript"))
        + QStringLiteral(", ") + countLabel(int(m_codes.size()), QStringLiteral("code")) + QStringLiteral(", ")
        + countLabel(int(acceptedAssignments().size()), QStringLiteral("accepted coded quote"))
        + QStringLiteral(", the full matrices workbook, and the methodology report — one .zip with a README "
                         "manifest.");
}

void ExportsState::exportCodebookWord()
{
    m_writer->write(suggestedName(projectTitle(), QStringLiteral("Codebook")), QStringLiteral("docx"),
                    [title = projectTitle(), codes = scopedCodes(), assignments = scopedAssignments()](
                        const JobContext &) { return CodebookFormatter::docx(title, codes, assignments); });
}

void ExportsState::exportCodebookCSV()
{
    m_writer->write(suggestedName(projectTitle(), QStringLiteral("Codebook")), QStringLiteral("csv"),
                    [codes = scopedCodes(), assignments = scopedAssignments()](const JobContext &) {
                        return CodebookFormatter::csv(codes, assignments).toUtf8();
                    });
}

void ExportsState::exportMatrixByRecording()
{
    m_writer->write(
        suggestedName(projectTitle(), QStringLiteral("Codes by Recording")), QStringLiteral("csv"),
        [codes = scopedCodes(), assignments = scopedAssignments(), segments = m_segments,
         recordings = scopedRecordings()](const JobContext &) {
            return ThemeMatrixFormatter::codeByRecordingCSV(codes, assignments, segments, recordings).toUtf8();
        });
}

void ExportsState::exportMatrixBySpeaker()
{
    m_writer->write(suggestedName(projectTitle(), QStringLiteral("Codes by Speaker")), QStringLiteral("csv"),
                    [codes = scopedCodes(), assignments = scopedAssignments(), segments = m_segments,
                     speakers = scopedSpeakers()](const JobContext &) {
                        return ThemeMatrixFormatter::codeBySpeakerCSV(codes, assignments, segments, speakers).toUtf8();
                    });
}

void ExportsState::exportWorkbook()
{
    m_writer->write(suggestedName(projectTitle(), QStringLiteral("Workbook")), QStringLiteral("xlsx"),
                    [title = projectTitle(), codes = scopedCodes(), assignments = scopedAssignments(),
                     segments = m_segments, recordings = scopedRecordings(),
                     speakers = scopedSpeakers()](const JobContext &) {
                        return WorkbookFormatter::xlsx(title, codes, assignments, segments, recordings, speakers);
                    });
}

void ExportsState::exportQuoteTable()
{
    m_writer->write(suggestedName(projectTitle(), QStringLiteral("Coded Quotations")), QStringLiteral("docx"),
                    [title = projectTitle(), codes = scopedCodes(), assignments = scopedAssignments(),
                     segments = m_segments, recordings = scopedRecordings(),
                     speakers = scopedSpeakers()](const JobContext &) {
                        return QuoteTableFormatter::docx(title, codes, assignments, segments, recordings, speakers);
                    });
}

void ExportsState::exportFullPackage()
{
    if (!m_project) {
        return;
    }
    ResearchPackageExporter::Contents contents;
    contents.project = *m_project;
    contents.toolVersion = toolVersion();
    contents.codes = m_codes;
    contents.assignments = m_assignments;
    contents.segments = m_segments;
    contents.recordings = m_recordings;
    contents.speakers = m_speakers;
    contents.researchQuestions = m_researchQuestions;
    contents.findings = m_findings;
    contents.findingEvidence = m_findingEvidence;
    contents.researchMemos = m_researchMemos;
    m_writer->write(suggestedName(projectTitle(), QStringLiteral("Research Package")), QStringLiteral("zip"),
                    [contents = std::move(contents), store = m_session.storeForJobs()](const JobContext &context) {
                        ResearchPackageExporter::Contents complete = contents;
                        context.reportProgress(0.0, QStringLiteral("Reading the project"));
                        complete.synthesisCandidates = store.fetchAllSynthesisCandidates();
                        complete.codedQuoteRows
                            = CodedQuoteRows::allDecisions(complete.codes, complete.assignments, complete.segments,
                                                           complete.recordings, complete.speakers);
                        return ResearchPackageExporter::packageZip(complete,
                                                                   { [&context](double fraction, const QString &step) {
                                                                        context.reportProgress(fraction, step);
                                                                    },
                                                                     [&context] { return context.isCancelled(); } });
                    });
}

void ExportsState::exportTranscript(const QUuid &recordingId, TranscriptFormat format)
{
    const Recording *recording = firstById(m_recordings).value(recordingId);
    if (!recording) {
        return;
    }
    QList<Segment> segments;
    for (const Segment &segment : m_segments) {
        if (segment.recordingId == recordingId) {
            segments.append(segment);
        }
    }
    const QString name = recording->displayName;
    QString extension;
    switch (format) {
    case TranscriptFormat::docx:
        extension = QStringLiteral("docx");
        break;
    case TranscriptFormat::srt:
        extension = QStringLiteral("srt");
        break;
    case TranscriptFormat::vtt:
        extension = QStringLiteral("vtt");
        break;
    case TranscriptFormat::plainText:
        extension = QStringLiteral("txt");
        break;
    }
    m_writer->write(name, extension,
                    [format, name, segments = std::move(segments), speakers = m_speakers](const JobContext &) {
                        switch (format) {
                        case TranscriptFormat::docx:
                            return TranscriptFormatter::docx(name, segments, speakers);
                        case TranscriptFormat::srt:
                            return TranscriptFormatter::srt(segments, speakers).toUtf8();
                        case TranscriptFormat::vtt:
                            return TranscriptFormatter::vtt(segments, speakers).toUtf8();
                        case TranscriptFormat::plainText:
                            break;
                        }
                        return TranscriptFormatter::plainText(segments, speakers).toUtf8();
                    });
}

void ExportsState::failExport(const QString &message)
{
    m_saveError = AppAlertError::fromMessage(message);
    emit saveErrorChanged();
}

void ExportsState::dismissLoadError()
{
    m_loadError.reset();
    emit loadErrorChanged();
}

void ExportsState::dismissSaveError()
{
    m_saveError.reset();
    emit saveErrorChanged();
}

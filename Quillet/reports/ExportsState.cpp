/*
 * Holds the project rows behind the exports and the scope derived from them, and starts each
 * export on the project's shared writer. load() marks a read as pending, and derive() runs a
 * background job that reads if needed and derives the scope; apply() takes both results over. A
 * changed scope option goes through derive() alone. An export copies the rows it needs into a
 * builder, and the builder reads coding or transcript lines from the store only when the writer
 * runs it. Failures come back through the writer's failed() signal.
 */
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
#include <BrevaneExport/TranscriptFormatter.h>
#include <BrevaneExport/WorkbookFormatter.h>

#include <QCoreApplication>
#include <QSet>

namespace {

// “Housing Study” and “Codebook” give “Housing Study — Codebook”; the extension is passed to the
// writer separately.
QString suggestedName(const QString &title, const QString &what)
{
    return title + QStringLiteral(" — ") + what;
}

} // namespace

// What one piece of background work gave: the rows (new when it read, else those it started from), the scope
// derived from them, and the sentence of a read that failed part way.
struct ExportsState::Derived
{
    // Const and shared: the screen and a running job can hold the same rows, because a read fills
    // a new object instead of changing this one.
    std::shared_ptr<const ExportsData> data;
    ExportScope scope;
    // True for a failed read as well; it says that the pending read was tried, not that it
    // succeeded.
    bool didRead = false;
    // Carried as a value, so that a failed read still delivers its rows and scope.
    std::optional<QString> error;
};

// What a coded export takes along when it is asked for, so that options changed later do not alter
// an export already waiting. The coding itself is not part of this copy: readCoding() fetches it
// when the job runs, and therefore sees assignments made in the meantime.
struct ExportsState::CodedExport
{
    QString title;
    QList<Code> codes;
    QList<Recording> recordings;
    QList<Speaker> speakers;
    BrevaneDatabase store;

    // The coding of the scoped codes, whatever its status, and the lines it lies on, read as the export runs.
    std::pair<QList<CodeAssignment>, QList<Segment>> readCoding() const
    {
        QSet<QUuid> codeIds;
        for (const Code &code : codes)
            codeIds.insert(code.id);
        // All statuses stay in the list; telling accepted coding from the rest is left to the
        // formatters.
        QList<CodeAssignment> assignments = store.fetchAllCodeAssignments();
        assignments.removeIf([&](const CodeAssignment &assignment) { return !codeIds.contains(assignment.codeId); });
        // The lines are not narrowed to the scoped codes, so some may have no assignment left in
        // the first list.
        return { std::move(assignments), store.fetchCodedLines() };
    }
};

// The scope of the empty rows is derived at once, so the getters have something valid before the
// first read. m_scope is made from m_data and the two options, so those must be declared ahead of
// it. Nothing is read here: the rows stay empty until load() is called or the project changes.
ExportsState::ExportsState(ProjectSession &session, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_writer(&ExportWriter::of(session))
    , m_data(std::make_shared<const ExportsData>())
    , m_scope(ExportScope::derive(*m_data, m_includeUnusedCodes, m_includeUncodedSources))
{
    // The writer belongs to the project window: an export goes on when this screen goes, and the window tells of
    // its end. While the screen is here, the failures of the exports it asked for are its own to tell.
    connect(m_writer, &ExportWriter::failed, this, [this](const QString &message, QObject *requester) {
        if (requester == this)
            failExport(message);
    });
    // Another screen's write (or a finished transcription) changes what the exports hold; findings, questions,
    // memos and profiles are read by the package export itself.
    connect(&m_session, &ProjectSession::changed, this, [this](const ProjectChanges &changes) {
        if (changes.touches(StoreTable::project | StoreTable::code | StoreTable::codeAssignment | StoreTable::segment
                            | StoreTable::recording | StoreTable::speaker)) {
            // Changes that follow each other closely do not pile up, since derive() cancels the
            // job under way before it starts another.
            load();
        }
    });
}

ExportsState::~ExportsState() = default;

QList<ExportsState::ReportSection> ExportsState::sections()
{
    return { ReportSection::transcripts, ReportSection::codebook,    ReportSection::matrices,
             ReportSection::quotations,  ReportSection::methodology, ReportSection::fullPackage };
}

QString ExportsState::title(ReportSection section)
{
    switch (section) {
    case ReportSection::transcripts:
        return QStringLiteral("Transcripts");
    case ReportSection::codebook:
        return QStringLiteral("Codebook");
    case ReportSection::matrices:
        return QStringLiteral("Matrices");
    case ReportSection::quotations:
        return QStringLiteral("Quotations");
    case ReportSection::methodology:
        return QStringLiteral("Methodology");
    case ReportSection::fullPackage:
        return QStringLiteral("Full Package");
    }
    // Reached only for a value outside the enumerators. Without a default case the compiler can
    // warn when a new section has no title.
    return {};
}

QString ExportsState::toolVersion()
{
    return QCoreApplication::applicationVersion();
}

void ExportsState::load()
{
    // Stays set until apply() receives a job that read, so a read that is cancelled on the way is
    // not lost.
    m_readPending = true;
    derive();
}

void ExportsState::derive()
{
    if (m_job) {
        m_job->cancel(); // its result would be older than the one asked for now
    }
    // If an option changes while the first read is running, that job is cancelled, but the flag is
    // still set, so the new job reads too and derives with the new option. Had the read already
    // ended, the new job would only derive from the held rows.
    const bool read = m_readPending;
    // The options and the row pointer are captured by value, so the job never touches this
    // object's members off the GUI thread; only the second function, which hands the result to
    // apply(), uses them.
    m_job = m_session.read(
        this,
        [read, previous = m_data, unused = m_includeUnusedCodes,
         uncoded = m_includeUncodedSources](const BrevaneDatabase &store) {
            Derived derived;
            derived.data = previous;
            if (read) {
                // In the screen's order; a read that fails keeps the older rows from there on.
                auto data = std::make_shared<ExportsData>(*previous);
                // If the tallies fail, for example, the project and codes are new while tallies,
                // recordings, speakers and quotes stay as they were.
                try {
                    data->project = store.fetchProject();
                    data->codes = store.fetchAllCodes();
                    data->tallies = store.fetchCodingTallies();
                    data->recordings = store.fetchAllRecordings();
                    data->speakers = store.fetchAllSpeakers();
                    data->firstQuotes = store.fetchFirstAcceptedExcerpts(ExportScope::quotePreviewLines);
                } catch (const std::exception &error) {
                    // Caught here so that the job still ends with a result; apply() then shows the
                    // rows that were read and reports the error.
                    derived.error = QString::fromUtf8(error.what());
                }
                derived.data = std::move(data);
                derived.didRead = true;
            }
            // Derived after a failed read too, so that the scope belongs to the very rows it is
            // delivered with.
            derived.scope = ExportScope::derive(*derived.data, unused, uncoded);
            return derived;
        },
        [this](const Derived &derived) { apply(derived); });
}

void ExportsState::apply(const Derived &derived)
{
    // Rows and scope are replaced together, before any signal, so a listener never sees the counts
    // of one read beside the rows of another.
    m_data = derived.data;
    m_scope = derived.scope;
    if (derived.didRead) {
        // Cleared after a failed read as well: there is no retry until load() is called again.
        m_readPending = false;
        // A read that failed part way leaves rows it never read empty: they are known only from a read that ended.
        m_hasRead = m_hasRead || !derived.error;
    }
    // Sent before the error, so the screen already has the new rows when the alert is told of.
    emit changed();
    if (derived.error) {
        // A later read that succeeds does not clear this; it stays until dismissLoadError() is
        // called or another failure replaces it.
        m_loadError = AppAlertError::fromMessage(*derived.error);
        emit loadErrorChanged();
    }
}

void ExportsState::setSelectedSection(ReportSection section)
{
    if (section == m_selectedSection) {
        return;
    }
    // Stored before either signal, so that listeners to both find the new section.
    m_selectedSection = section;
    emit sectionChanged();
    emit changed();
}

void ExportsState::setIncludeUnusedCodes(bool include)
{
    if (include != m_includeUnusedCodes) {
        m_includeUnusedCodes = include;
        // No read is needed for this: the tallies cover the whole project, and the scope is cut
        // from them anew.
        derive();
    }
}

void ExportsState::setIncludeUncodedSources(bool include)
{
    if (include != m_includeUncodedSources) {
        m_includeUncodedSources = include;
        derive();
    }
}

bool ExportsState::canExportCodedWork() const
{
    // Both conditions are needed: with unused codes included, a project of 12 codes and no
    // accepted coding has codes in scope but nothing to export.
    return !scopedCodes().isEmpty() && acceptedQuoteCountForScope() > 0;
}

bool ExportsState::canExportPackage() const
{
    // Asks for a recording only, not for coding, so a project that has not been coded yet can
    // still be packaged.
    return !recordings().isEmpty();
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

QString ExportsState::readingHint()
{
    return QStringLiteral("The project is still being read.");
}

QString ExportsState::disabledHint(const QString &missing) const
{
    // Only a complete read shows that something is really missing. Before that the hint says the
    // project is being read, and it is empty when no read is pending, as after a first read that
    // failed.
    if (m_hasRead)
        return missing;
    return m_readPending ? readingHint() : QString();
}

QString ExportsState::workbookPreview() const
{
    // Until a read has ended without error the counts would be zeros nobody has checked, so
    // nothing is shown.
    if (!m_hasRead)
        return {};
    return QStringLiteral("4 sheets: Codes × Recordings, Codes × Speakers, Codebook, Summary — ")
        + countLabel(int(scopedCodes().size()), QStringLiteral("code")) + QStringLiteral(", ")
        + countLabel(int(scopedRecordings().size()), QStringLiteral("recording")) + QStringLiteral(", ")
        + countLabel(int(scopedSpeakers().size()), QStringLiteral("speaker")) + QStringLiteral(" in current scope.");
}

QString ExportsState::fullPackagePreview() const
{
    if (!m_hasRead)
        return {};
    // Counts the whole lists and not the scoped ones, because exportFullPackage() packs codes()
    // and recordings() whatever the two options say.
    return QStringLiteral("Everything: ") + countLabel(int(recordings().size()), QStringLiteral("recording transcript"))
        + QStringLiteral(", ") + countLabel(int(codes().size()), QStringLiteral("code")) + QStringLiteral(", ")
        + countLabel(int(acceptedQuoteCount()), QStringLiteral("accepted coded quote"))
        + QStringLiteral(", the full matrices workbook, and the methodology report — one .zip with a README "
                         "manifest.");
}

ExportsState::CodedExport ExportsState::codedExport() const
{
    // The values fill the members by position, so their order must follow the declaration in
    // CodedExport. Recordings and speakers are lists of different types, but the order still
    // decides which member gets which.
    return { projectTitle(), scopedCodes(), scopedRecordings(), scopedSpeakers(), m_session.storeForJobs() };
}

void ExportsState::exportCodebookWord()
{
    // Passing this as the requester is what lets the constructor's failed() handler recognise the
    // export as this screen's. The arguments, and with them codedExport(), are evaluated before
    // the save panel opens, so the scope is the one in force when the export was asked for, not
    // when the panel was answered.
    m_writer->write(this, saveErrorTitle(), suggestedName(projectTitle(), QStringLiteral("Codebook")),
                    QStringLiteral("docx"), [scope = codedExport()](const JobContext &) {
                        // A codebook needs the assignments alone, so the lines in the pair are
                        // dropped.
                        return CodebookFormatter::docx(scope.title, scope.codes, scope.readCoding().first);
                    });
}

void ExportsState::exportCodebookCSV()
{
    m_writer->write(this, saveErrorTitle(), suggestedName(projectTitle(), QStringLiteral("Codebook")),
                    QStringLiteral("csv"), [scope = codedExport()](const JobContext &) {
                        // Made from assignments read now, while the preview on the card came from
                        // the tallies of the last read; the two can differ if coding went on in
                        // between.
                        return CodebookFormatter::csv(scope.codes, scope.readCoding().first).toUtf8();
                    });
}

void ExportsState::exportMatrixByRecording()
{
    m_writer->write(
        this, saveErrorTitle(), suggestedName(projectTitle(), QStringLiteral("Codes by Recording")),
        QStringLiteral("csv"), [scope = codedExport()](const JobContext &) {
            // The lines go along because they hold the recording and speaker of what was coded.
            const auto [assignments, lines] = scope.readCoding();
            return ThemeMatrixFormatter::codeByRecordingCSV(scope.codes, assignments, lines, scope.recordings).toUtf8();
        });
}

void ExportsState::exportMatrixBySpeaker()
{
    m_writer->write(
        this, saveErrorTitle(), suggestedName(projectTitle(), QStringLiteral("Codes by Speaker")),
        QStringLiteral("csv"), [scope = codedExport()](const JobContext &) {
            const auto [assignments, lines] = scope.readCoding();
            return ThemeMatrixFormatter::codeBySpeakerCSV(scope.codes, assignments, lines, scope.speakers).toUtf8();
        });
}

void ExportsState::exportWorkbook()
{
    m_writer->write(this, saveErrorTitle(), suggestedName(projectTitle(), QStringLiteral("Workbook")),
                    QStringLiteral("xlsx"), [scope = codedExport()](const JobContext &) {
                        // One reading serves all the sheets, so they agree with each other even if
                        // coding goes on meanwhile.
                        const auto [assignments, lines] = scope.readCoding();
                        return WorkbookFormatter::xlsx(scope.title, scope.codes, assignments, lines, scope.recordings,
                                                       scope.speakers);
                    });
}

void ExportsState::exportQuoteTable()
{
    m_writer->write(this, saveErrorTitle(), suggestedName(projectTitle(), QStringLiteral("Coded Quotations")),
                    QStringLiteral("docx"), [scope = codedExport()](const JobContext &) {
                        // Reads the full coding again; the held firstQuotes are only enough for
                        // the preview.
                        const auto [assignments, lines] = scope.readCoding();
                        return QuoteTableFormatter::docx(scope.title, scope.codes, assignments, lines, scope.recordings,
                                                         scope.speakers);
                    });
}

void ExportsState::exportFullPackage()
{
    // There is no project until one has been read, and the contents below dereference it. Nothing
    // happens then, not even a save panel.
    if (!project()) {
        return;
    }
    ResearchPackageExporter::Contents contents;
    contents.project = *project();
    contents.toolVersion = toolVersion();
    // These are the whole lists, not the scoped ones. They are the copies held now, while the rest
    // is read from the store when the job runs.
    contents.codes = codes();
    contents.recordings = recordings();
    contents.speakers = speakers();
    m_writer->write(this, saveErrorTitle(), suggestedName(projectTitle(), QStringLiteral("Research Package")),
                    QStringLiteral("zip"),
                    [contents = std::move(contents), store = m_session.storeForJobs()](const JobContext &context) {
                        // Everything the package holds is read here, as it is written, not kept by the screen.
                        ResearchPackageExporter::Contents complete = contents;
                        // Reported before the reads, which tell of no progress themselves, so that
                        // the strip can name this step meanwhile.
                        context.reportProgress(0.0, QStringLiteral("Reading the project"));
                        // Filled into a local copy, because the captured contents are const inside
                        // a lambda that is not mutable.
                        complete.assignments = store.fetchAllCodeAssignments();
                        complete.segments = store.fetchTranscriptLines();
                        complete.findings = store.fetchAllFindings();
                        complete.findingEvidence = store.fetchAllEvidence();
                        complete.researchQuestions = store.fetchAllResearchQuestions();
                        complete.researchMemos = store.fetchAllResearchMemos();
                        complete.synthesisCandidates = store.fetchAllSynthesisCandidates();
                        // Must follow the reads above, since the rows are worked out from the
                        // assignments and segments just fetched.
                        complete.codedQuoteRows
                            = CodedQuoteRows::allDecisions(complete.codes, complete.assignments, complete.segments,
                                                           complete.recordings, complete.speakers);
                        // The exporter gets two callbacks, one to report its steps and one to ask
                        // whether to stop. Whatever it returns after a cancel is dropped by the
                        // writer before it reaches the file. Both refer to context, which lives as
                        // long as this call.
                        return ResearchPackageExporter::packageZip(complete,
                                                                   { [&context](double fraction, const QString &step) {
                                                                        context.reportProgress(fraction, step);
                                                                    },
                                                                     [&context] { return context.isCancelled(); } });
                    });
}

void ExportsState::exportTranscript(const QUuid &recordingId, ExportFormat format)
{
    // Begin and end come from separate calls, so this holds only while recordings() returns a
    // reference to one and the same list.
    const auto recording = std::find_if(recordings().cbegin(), recordings().cend(),
                                        [&](const Recording &candidate) { return candidate.id == recordingId; });
    // The recording may have been removed by a read since the screen offered it; no panel opens
    // then.
    if (recording == recordings().cend()) {
        return;
    }
    // Copied because the iterator leads into held rows that a later read can replace before the
    // save panel is answered. The name is suggested without the project's title, and the writer
    // turns slashes into hyphens: “Group A/B” becomes “Group A-B”.
    const QString name = recording->displayName;
    QString extension;
    // Must agree with the switch in the builder below: a format added to one and not the other
    // would put plain text in a file with no extension.
    switch (format) {
    case ExportFormat::docx:
        extension = QStringLiteral("docx");
        break;
    case ExportFormat::srt:
        extension = QStringLiteral("srt");
        break;
    case ExportFormat::vtt:
        extension = QStringLiteral("vtt");
        break;
    case ExportFormat::plainText:
        extension = QStringLiteral("txt");
        break;
    }
    m_writer->write(
        this, saveErrorTitle(), name, extension,
        [format, name, recordingId, speakers = speakers(), store = m_session.storeForJobs()](const JobContext &) {
            // Read when the job runs, so corrections made while the export waited are in the file.
            // The speakers are those held when it was asked for.
            const QList<Segment> segments = store.fetchTranscriptLines(recordingId);
            // Every return must be a QByteArray, as the lambda's return type is deduced from them;
            // hence toUtf8() on the text formats.
            switch (format) {
            case ExportFormat::docx:
                return TranscriptFormatter::docx(name, segments, speakers);
            case ExportFormat::srt:
                return TranscriptFormatter::srt(segments, speakers).toUtf8();
            case ExportFormat::vtt:
                return TranscriptFormatter::vtt(segments, speakers).toUtf8();
            case ExportFormat::plainText:
                // Leaves the switch for the return below it, which also gives a value outside the
                // enumerators something to return.
                break;
            }
            return TranscriptFormatter::plainText(segments, speakers).toUtf8();
        });
}

void ExportsState::failExport(const QString &message)
{
    // Holds one error: if two exports fail before the alert is dismissed, the second message
    // replaces the first.
    m_saveError = AppAlertError::fromMessage(message);
    emit saveErrorChanged();
}

void ExportsState::dismissLoadError()
{
    m_loadError.reset();
    emit loadErrorChanged();
}

// Handed to the writer with each request, so a failure told elsewhere, after this screen has gone,
// carries the same title.
QString ExportsState::saveErrorTitle()
{
    return tr("Couldn't Export");
}

void ExportsState::dismissSaveError()
{
    // Reset before the signal, so a listener that reads the error on hearing it finds none.
    m_saveError.reset();
    emit saveErrorChanged();
}

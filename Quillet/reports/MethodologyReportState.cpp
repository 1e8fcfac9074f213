/*
 * Generates the methodology report on a background job and hands its saves to the project's
 * writer. A generation takes a store meant for jobs, reads the project through it and renders
 * Markdown and styled text into one bundle, which is then copied into the members together. The
 * phase is not stored but derived from the busy flag and the error. Word and PDF files are
 * rendered from the kept data at the time of saving, the Markdown file from the text already
 * rendered.
 */
#include "MethodologyReportState.h"

#include "ExportWriter.h"

#include "app/JobRunner.h"
#include "app/ProjectSession.h"

#include <BrevaneExport/MethodologyReportFormatter.h>

#include <QCoreApplication>

namespace {

const QString suggestedName = QStringLiteral("Methodology_Report");

class ProjectNotFound : public std::runtime_error
{
public:
    ProjectNotFound()
        : std::runtime_error("Project not found")
    { }
};

} // namespace

struct MethodologyReportState::Generated
{
    MethodologyReportData data;
    QString markdown;
    StyledDocument attributed;
};

MethodologyReportState::MethodologyReportState(ProjectSession &session, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_writer(&ExportWriter::of(session))
{
    // The writer belongs to the project window: a save goes on when the tab goes, and the window tells of its end.
    connect(m_writer, &ExportWriter::failed, this, [this](const QString &message, QObject *requester) {
        // The writer serves the whole project, so failures of other requesters' saves arrive here
        // too; the object passed as the first argument of write() tells them apart.
        if (requester != this)
            return;
        m_saveError = AppAlertError::fromMessage(message);
        emit saveErrorChanged();
    });
}

MethodologyReportState::~MethodologyReportState() = default;

QString MethodologyReportState::toolVersion()
{
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? QStringLiteral("Quillet") : QStringLiteral("Quillet ") + version;
}

MethodologyReportState::Phase MethodologyReportState::phase() const
{
    if (m_isGenerating) {
        return Phase::generating;
    }
    // An error outranks a kept report: when a second generation fails, the phase is failed
    // although the data of the first is still there.
    return m_errorMessage ? Phase::failed : Phase::shown;
}

void MethodologyReportState::generateReport()
{
    // Cancelling does not wait for the old job. It may still end later, and the ended handler
    // below then ignores it.
    if (m_job) {
        m_job->cancel();
    }
    m_isGenerating = true;
    m_errorMessage.reset();
    emit phaseChanged();

    const BrevaneDatabase store = m_session.storeForJobs();
    // The work captures copies, the store and the tool version, and never touches this object;
    // results reach the members only through the second function.
    m_job = m_session.start(
        this,
        [store, tool = toolVersion()](const JobContext &context) {
            const std::optional<Project> project = store.fetchProject();
            if (!project) {
                throw ProjectNotFound();
            }
            Generated generated;
            MethodologyReportData &data = generated.data;
            data.project = *project;
            data.toolVersion = tool;
            data.findings = store.fetchAllFindings();
            data.recordings = store.fetchAllRecordings();
            data.codes = store.fetchAllCodes();
            // Of the transcripts the report needs the length of each coded line, never the others or their words.
            data.segments = store.fetchCodedLines();
            data.assignments = store.fetchAllCodeAssignments();
            data.researchQuestions = store.fetchAllResearchQuestions();
            // A cancelled run stops between the two groups of reads and skips both renderings, the
            // bundle's texts staying empty.
            if (context.isCancelled()) {
                return generated;
            }
            data.findingEvidence = store.fetchAllEvidence();
            data.researchMemos = store.fetchAllResearchMemos();
            data.synthesisCandidates = store.fetchAllSynthesisCandidates();
            // Both forms come from the same data, so the Markdown that is copied or saved agrees
            // with the report on screen.
            generated.markdown = MethodologyReportFormatter::markdown(data);
            generated.attributed = MethodologyReportFormatter::attributedString(data);
            return generated;
        },
        [this](const Generated &generated) {
            m_reportData = generated.data;
            m_reportMarkdown = generated.markdown;
            m_reportAttributed = generated.attributed;
        });
    // Only stores the message. The ended handler announces the phase, so the message has to be set
    // by then for the phase to read as failed.
    connect(m_job, &Job::failed, this, [this](const QString &message) { m_errorMessage = message; });
    connect(m_job, &Job::ended, this, [this, job = m_job.data()] {
        if (job != m_job) {
            return; // a newer generation has taken over
        }
        m_isGenerating = false;
        emit phaseChanged();
    });
}

void MethodologyReportState::saveAsWord()
{
    if (!m_reportData) {
        return;
    }
    // The data is copied into the function, so a generation that finishes during the save cannot
    // change the file being written.
    m_writer->write(this, saveErrorTitle(), suggestedName, QStringLiteral("docx"),
                    [data = *m_reportData](const JobContext &) { return MethodologyReportFormatter::docx(data); });
}

void MethodologyReportState::saveAsPDF()
{
    if (!m_reportData) {
        return;
    }
    m_writer->write(this, saveErrorTitle(), suggestedName, QStringLiteral("pdf"),
                    [data = *m_reportData](const JobContext &) { return MethodologyReportFormatter::pdf(data); });
}

void MethodologyReportState::saveToFile()
{
    m_writer->write(this, saveErrorTitle(), suggestedName, QStringLiteral("md"),
                    [markdown = m_reportMarkdown](const JobContext &) { return markdown.toUtf8(); });
}

QString MethodologyReportState::saveErrorTitle()
{
    return tr("Couldn't Save Report");
}

void MethodologyReportState::dismissSaveError()
{
    m_saveError.reset();
    emit saveErrorChanged();
}

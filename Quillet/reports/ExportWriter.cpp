/*
 * Takes export requests through a location chooser and writes them one at a time on the job
 * runner. write() asks for the place, enqueue() puts the answered request in m_waiting, and
 * startNext() takes the oldest one and makes it m_job. When that job ends, startNext() runs again,
 * so the queue empties itself in the order the places were chosen. m_fraction, m_step and
 * m_fileName describe the current job and stay readable after it has ended.
 */
#include "ExportWriter.h"

#include "app/JobRunner.h"
#include "app/ProjectSession.h"
#include "services/FileExport.h"

#include <QFileInfo>
#include <QTimer>

ExportWriter::ExportWriter(JobRunner &jobs, QObject *parent)
    : QObject(parent)
    , m_jobs(jobs)
{
    // A panel answered after its project has gone would write nothing: it goes with the writer, unanswered.
    m_chooser = [this](const QString &suggestedName, const QString &fileExtension,
                       std::function<void(const QString &filePath)> onChosen) {
        FileExport::chooseLocation(suggestedName, fileExtension, std::move(onChosen), this);
    };
}

ExportWriter::~ExportWriter()
{
    // Emptied before the cancel, so that an ending it brings about finds no next export to start.
    m_waiting.clear();
    cancel();
}

ExportWriter &ExportWriter::of(ProjectSession &session)
{
    if (ExportWriter *writer = find(session))
        return *writer;
    return *new ExportWriter(session.jobs(), &session);
}

ExportWriter *ExportWriter::find(const ProjectSession &session)
{
    // Relies on of() making the writer a direct child of the session.
    return session.findChild<ExportWriter *>(QString(), Qt::FindDirectChildrenOnly);
}

void ExportWriter::setLocationChooser(LocationChooser chooser)
{
    m_chooser = std::move(chooser);
}

bool ExportWriter::isWriting() const
{
    return m_job && m_job->isRunning();
}

void ExportWriter::cancel()
{
    if (m_job) {
        m_job->cancel();
    }
}

void ExportWriter::cancelAll()
{
    m_waiting.clear();
    cancel();
}

void ExportWriter::noteDisplaysChanged()
{
    // Displays come and go while the window rebuilds a screen: decide once it is done.
    QTimer::singleShot(0, this, &ExportWriter::displaysChanged);
}

void ExportWriter::write(QObject *requester, const QString &failureTitle, const QString &suggestedName,
                         const QString &fileExtension, Builder build)
{
    // The chooser may answer much later; an answer that comes after the writer has gone is
    // dropped.
    const QPointer<ExportWriter> self(this);
    // A project or recording name is one file name: a slash in it must not send the panel into a folder.
    QString name = suggestedName;
    name.replace(u'/', u'-');
    m_chooser(name, fileExtension,
              [self, build = std::move(build), requester = QPointer<QObject>(requester),
               failureTitle](const QString &filePath) {
                  if (self)
                      self->enqueue({ filePath, build, requester, failureTitle });
              });
}

void ExportWriter::enqueue(Request request)
{
    m_waiting.append(std::move(request));
    if (!isWriting())
        startNext();
    else
        emit progressed(); // the waiting count changed
}

void ExportWriter::startNext()
{
    // Keeps to one job at a time, whoever calls.
    if (m_waiting.isEmpty() || isWriting())
        return;
    Request request = m_waiting.takeFirst();
    // Reset before started() goes out, or a display would open on the last export's progress.
    m_fraction = 0.0;
    m_step.clear();
    m_fileName = QFileInfo(request.filePath).fileName();
    m_job = m_jobs.start(
        this,
        [filePath = request.filePath, build = std::move(request.build)](const JobContext &context) {
            const QByteArray bytes = build(context);
            // A builder that stopped early may have returned half its content, so its bytes are
            // dropped and the file is not touched.
            if (context.isCancelled()) {
                return QString();
            }
            context.reportProgress(1.0, QStringLiteral("Saving"));
            FileExport::writeData(filePath, bytes);
            return filePath;
        },
        [this](const QString &written) { emit finished(written); });
    connect(m_job, &Job::progressed, this, [this](double fraction, const QString &text) {
        m_fraction = fraction;
        m_step = text;
        emit progressed();
    });
    connect(m_job, &Job::failed, this,
            [this, requester = request.requester, failureTitle = request.failureTitle](const QString &message) {
                emit failed(message, requester.data(), failureTitle);
            });
    connect(m_job, &Job::cancelled, this, &ExportWriter::cancelled);
    // startNext() does nothing while the job still counts as running, so the queue moves on only
    // if isRunning() is already false when ended() arrives. The signal goes first, while
    // fileName() still names the export that ended.
    connect(m_job, &Job::ended, this, [this] {
        emit ended();
        startNext();
    });
    // Sent last: displays read the file name and isWriting() as soon as they hear it.
    emit started();
}

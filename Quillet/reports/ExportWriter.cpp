#include "ExportWriter.h"

#include "app/JobRunner.h"
#include "services/FileExport.h"

#include <QFileInfo>

ExportWriter::ExportWriter(JobRunner &jobs, QObject *parent)
    : QObject(parent)
    , m_jobs(jobs)
    , m_chooser(&FileExport::chooseLocation)
{ }

ExportWriter::~ExportWriter()
{
    cancel();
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

void ExportWriter::write(const QString &suggestedName, const QString &fileExtension, Builder build)
{
    if (isWriting()) {
        return;
    }
    const QPointer<ExportWriter> self(this);
    // A project or recording name is one file name: a slash in it must not send the panel into a folder.
    QString name = suggestedName;
    name.replace(u'/', u'-');
    m_chooser(name, fileExtension, [self, build = std::move(build)](const QString &filePath) {
        if (!self) {
            return;
        }
        self->startJob(filePath, build);
    });
}

void ExportWriter::startJob(const QString &filePath, Builder build)
{
    if (isWriting()) {
        return;
    }
    m_fraction = 0.0;
    m_step.clear();
    m_fileName = QFileInfo(filePath).fileName();
    m_job = m_jobs.start(
        this,
        [filePath, build = std::move(build)](const JobContext &context) {
            const QByteArray bytes = build(context);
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
    connect(m_job, &Job::failed, this, [this](const QString &message) { emit failed(message); });
    connect(m_job, &Job::ended, this, [this] { emit ended(); });
    emit started();
}

#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class Job;
class JobContext;
class JobRunner;

// Writes one export at a time to a file the researcher picks: the save panel first, then the content is built
// and written on the job runner with progress and cancel, atomically (a cancelled or failed export leaves the
// file that was there before untouched). The builder gets copies of what it needs, never the screen's state.
class ExportWriter : public QObject
{
    Q_OBJECT

public:
    // Builds the file's bytes off the GUI thread; may report progress, should return early once cancelled, and
    // throws to fail (its what() is the alert's message).
    using Builder = std::function<QByteArray(const JobContext &context)>;
    // Asks where to save: `onChosen` with the confirmed path, nothing when the researcher cancels.
    using LocationChooser = std::function<void(const QString &suggestedName, const QString &fileExtension,
                                               std::function<void(const QString &filePath)> onChosen)>;

    explicit ExportWriter(JobRunner &jobs, QObject *parent = nullptr);
    ~ExportWriter() override;

    // The save panel by default; tests pass a chooser that answers at once.
    void setLocationChooser(LocationChooser chooser);

    // Does nothing while another export is being written.
    void write(const QString &suggestedName, const QString &fileExtension, Builder build);

    bool isWriting() const;
    double fraction() const { return m_fraction; }
    const QString &step() const { return m_step; }
    const QString &fileName() const { return m_fileName; }
    void cancel();

signals:
    void started();
    void progressed();
    void finished(const QString &filePath);
    void failed(const QString &message);
    // After finished, failed or a cancel: the writer takes a new export again.
    void ended();

private:
    void startJob(const QString &filePath, Builder build);

    JobRunner &m_jobs;
    LocationChooser m_chooser;
    QPointer<Job> m_job;
    double m_fraction = 0.0;
    QString m_step;
    QString m_fileName;
};

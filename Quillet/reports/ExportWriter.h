#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class Job;
class JobContext;
class JobRunner;
class ProjectSession;

// Writes the project's exports to files the researcher picks: the save panel first, then the content is built
// and written on the job runner with progress and cancel, atomically (a cancelled or failed export leaves the
// file that was there before untouched). The builder gets copies of what it needs, never the screen's state.
//
// One writer serves a project window (see of()): an export finishes wherever the researcher goes, and an export
// asked for while another is being written waits for it and is then written, never dropped.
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

    // The writer of the project open in `session`, made on first use; it lives as long as the session.
    static ExportWriter &of(ProjectSession &session);
    // The same, without making one: none when no export was ever asked for.
    static ExportWriter *find(const ProjectSession &session);

    // The save panel by default, closed unanswered when the writer goes; the project window passes one whose panels
    // are its own, tests one that answers at once.
    void setLocationChooser(LocationChooser chooser);

    // Asks where to save, then writes (after the exports already waiting). `requester` is told of a failure by
    // failed(); when it has gone by then, failed() names no requester. `failureTitle` is the title of the alert that
    // tells of a failure, kept with the export so that whoever tells it late (the window) words it as the screen
    // that asked would.
    void write(QObject *requester, const QString &failureTitle, const QString &suggestedName,
               const QString &fileExtension, Builder build);

    bool isWriting() const;
    // Exports whose place was chosen, waiting for the one being written.
    int waitingCount() const { return int(m_waiting.size()); }
    double fraction() const { return m_fraction; }
    const QString &step() const { return m_step; }
    // The file being written, or the last one written once it has ended.
    const QString &fileName() const { return m_fileName; }
    // Stops the export being written; those waiting go on.
    void cancel();
    // Stops the export being written and drops those waiting: the project is closing.
    void cancelAll();

    // The displays of this writer's progress came or went; each decides again which of them shows it.
    void noteDisplaysChanged();

signals:
    void started();
    void progressed();
    void finished(const QString &filePath);
    // `requester` is the object that asked for the export, or none when it has gone; `failureTitle` is what it
    // passed to write().
    void failed(const QString &message, QObject *requester, const QString &failureTitle);
    // The researcher stopped the export (or the project closed under it).
    void cancelled();
    // After finished, failed or cancelled, before the next waiting export starts.
    void ended();
    void displaysChanged();

private:
    struct Request
    {
        QString filePath;
        Builder build;
        QPointer<QObject> requester;
        QString failureTitle;
    };

    void enqueue(Request request);
    void startNext();

    JobRunner &m_jobs;
    LocationChooser m_chooser;
    QPointer<Job> m_job;
    QList<Request> m_waiting;
    double m_fraction = 0.0;
    QString m_step;
    QString m_fileName;
};

#pragma once

#include "ProjectCommand.h"
#include "app/AppAlertError.h"
#include "app/ApplicationAlerts.h"
#include "app/LatestRead.h"

#include <BrevaneData/QProjectBundle.h>
#include <BrevaneModel/Project.h>
#include <BrevaneModel/RecentProjects.h>

#include <QHash>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class Job;
class JobRunner;
class ProjectSession;
class QSettings;
class TranscriptionCoordinator;

// The one state of the running application: the open project, the error waiting for the start window's
// alert, the menu request waiting for the project window, and the recently opened projects with the one to
// reopen at the next launch. Windows observe it; closing a window never closes a project.
//
// A project's database opens (and is brought up to date) on the job runner, never on the GUI thread, which a large
// or busy package would freeze: opening, creating and reopening start the work and return, and currentBundle
// changes when it lands. Until then what was shown stays shown.
class AppState : public QObject
{
    Q_OBJECT

public:
    // Reads the recent-projects list from settings and drops packages that are gone; the pruned list is
    // written with the next change, not here. Packages are opened and created on `fileSystem`.
    explicit AppState(QSettings &settings, const ProjectFileSystem &fileSystem = ProjectFileSystem::standard(),
                      QObject *parent = nullptr);
    ~AppState() override;

    const std::optional<QProjectBundle> &currentBundle() const { return m_currentBundle; }
    // The session of the open project: the one way screens read and write it. Null while no project is open.
    ProjectSession *currentSession() const { return m_session.get(); }
    // Long work of every window runs here; it outlives the windows and their projects.
    JobRunner &jobs() const { return *m_jobs; }
    // The one bridge between project windows and the transcription engine; its runs outlive the windows.
    TranscriptionCoordinator &transcriptionCoordinator() const { return *m_coordinator; }
    const std::optional<AppAlertError> &presentedError() const { return m_presentedError; }
    // The alert for failures that outlive their screen and window; it shows as presentedError under its own title.
    ApplicationAlerts &alerts() { return m_alerts; }
    void clearPresentedError();
    const std::optional<ProjectCommand> &pendingCommand() const { return m_pendingCommand; }
    // Posting the command that is already pending notifies nobody.
    void setPendingCommand(const std::optional<ProjectCommand> &command);
    const RecentProjects &recentProjects() const { return m_recentProjects; }
    // The user's settings, where windows also keep their geometry.
    QSettings &settings() const { return m_settings; }
    // The stored entries whose packages exist right now, most recent first, at most five. Nothing is cached.
    QList<RecentProjects::Entry> visibleRecentProjects() const;
    // The name a recent project is listed under: its title as last seen (so a rename shows at once), else the
    // package's name.
    QString recentProjectName(const QString &packagePath) const;

    // Start-up's project: the one the launch named (the command line, the file manager), else the one that was
    // open when the application last quit. A launch that named something that does not open says why and opens
    // nothing in its place.
    void launch(const QStringList &openRequest);
    // Reopens the project that was open when the application last quit, unless a package handed over during
    // start-up is already open. A package that no longer opens, or is gone, is named in the alert with the reason
    // and dropped from the list.
    void restoreLastProject();
    // Absolute paths handed over by the desktop or a second launch: opens the first package among them (see
    // packageContaining) unless it is the one already open. When none of them is in a package, the alert names
    // the first.
    void handleOpenRequest(const QStringList &paths);
    // The package an absolute path names: the path itself when it ends in .qproj (a trailing "/" as shell
    // completion leaves it is fine), else the package folder that holds it, for the file managers that hand over
    // the package's database or any file inside it rather than the folder; nothing when no folder along the
    // path is a package.
    static std::optional<QString> packageContaining(const QString &path);
    // Ask the window to show the new-project or open panel; the answer comes back as createProject/openProject.
    void presentNewProjectPanel();
    void presentOpenProjectPanel();
    // Both replace an open project directly once the package has opened; a failure leaves everything but
    // presentedError as it was. False when nothing was started: the place is refused (presentedError says why) or
    // edits waiting to be saved could not be. A create or open asked for while another is under way replaces it.
    bool createProject(const QString &packagePath);
    bool openProject(const QString &packagePath);
    // An open, create or reopen has been asked for and has not landed yet.
    bool isOpening() const { return m_opening != nullptr; }
    // Also drops an open under way.
    void closeProject();
    void clearRecentProjects();

    // The open project's window saves the edits its screens still hold (a case file typed a moment ago) when
    // asked; the registration ends with `owner`.
    void setPendingEditsSaver(QObject *owner, std::function<bool()> save);
    // Asked before the project closes, another replaces it, or the application quits. False when a save failed:
    // the project stays open so that its window can show why.
    bool savePendingEdits();

    // The version text written into new packages.
    static QString newProjectAppVersion() { return QStringLiteral("0.1.0"); }
    static QString packageName(const QString &packagePath);
    // Why a new project cannot be made at the path (inside another package, or where something exists already);
    // empty when it can.
    static QString newProjectRefusal(const QString &packagePath);

signals:
    void currentBundleChanged();
    void presentedErrorChanged();
    void pendingCommandChanged();
    void recentProjectsChanged();
    void newProjectPanelRequested();
    void openProjectPanelRequested();
    // An open, create or reopen started or landed (with the project, or with an alert).
    void openingChanged();

private:
    enum class Opening { open = 1, create, reopen };
    // What the job runner hands back: the package, and its title as stored when it could be read.
    struct OpenedPackage
    {
        QProjectBundle bundle;
        std::optional<QString> title;
    };

    // Opens (or, given the header, creates) the package on the job runner, superseding an open under way; the
    // result lands in landOpen or failOpen.
    void startOpening(const QString &packagePath, Opening kind, const std::optional<Project> &newProject = {});
    // False when no open was under way.
    bool cancelOpening();
    void landOpen(const QString &packagePath, Opening kind, OpenedPackage opened);
    void failOpen(const QString &packagePath, Opening kind, const QString &message);
    // Names the project that could not be reopened at launch, and drops it from the list.
    void reportFailedReopen(const QString &packagePath, const QString &reason);
    void setCurrentBundle(std::optional<QProjectBundle> bundle);
    void presentError(const QString &message, const QString &title = {});
    // Records the package as opened, with its title when it could be read.
    void noteOpened(const QString &packagePath, const std::optional<QString> &title);
    void persistRecents();
    // Keeps `title` for the listed package `key`; the settings file is written by the caller.
    void noteTitle(const QString &key, const QString &title);
    void rememberOpenTitle();
    // The project's title as stored, empty when the package has no header; nothing when it cannot be read.
    static std::optional<QString> storedTitle(const BrevaneDatabase &store);

    QSettings &m_settings;
    const ProjectFileSystem &m_fileSystem;
    std::unique_ptr<JobRunner> m_jobs;
    // Goes before the runner: it stops its runs as a quit, so they leave their recordings to be found interrupted.
    std::unique_ptr<TranscriptionCoordinator> m_coordinator;
    std::unique_ptr<ProjectSession> m_session;
    // Package key → project title, kept beside the recent list (whose stored form has no room for it).
    QHash<QString, QString> m_recentTitles;
    std::optional<QProjectBundle> m_currentBundle;
    std::optional<AppAlertError> m_presentedError;
    ApplicationAlerts m_alerts;
    QPointer<Job> m_opening;
    // The package m_opening opens, resolved.
    QString m_openingKey;
    std::optional<ProjectCommand> m_pendingCommand;
    RecentProjects m_recentProjects;
    // The project to reopen when it was pruned at start-up as gone: the reopen still names it.
    std::optional<QString> m_goneReopenPath;
    // The open project's title, read again when the project's header changed.
    LatestRead m_titleRead;
    QPointer<QObject> m_pendingEditsOwner;
    std::function<bool()> m_savePendingEdits;
};

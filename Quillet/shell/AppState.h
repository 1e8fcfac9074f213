#pragma once

#include "ProjectCommand.h"
#include "ProjectLifecycle.h"
#include "app/AppAlertError.h"
#include "app/ApplicationAlerts.h"
#include "app/LatestRead.h"

#include <BrevaneData/QProjectBundle.h>
#include <BrevaneModel/Project.h>
#include <BrevaneModel/RecentProjects.h>

#include <QHash>
#include <QObject>

#include <memory>
#include <optional>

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
class AppState : public QObject, private ProjectLifecycle::Host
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
    JobRunner &jobs() const override { return *m_jobs; }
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
    // A listed project as the researcher last saw it named: its title as last seen (so a rename shows at once), else
    // the package's name. The band names a project on its way by it; the lists name packages.
    QString recentProjectName(const QString &packagePath) const;
    // The open project's name as last seen, for its window to show before its header has been read; empty while
    // no project is open.
    QString currentProjectName() const;

    // Start-up's project: the one the launch named (the command line, the file manager), else the one that was
    // open when the application last quit. A launch whose package does not open says why in the alert, and the
    // last project is then reopened as if nothing had been named.
    void launch(const QStringList &openRequest);
    // Reopens the project that was open when the application last quit, unless a package handed over during
    // start-up has opened: while such an open is under way the reopen waits for it, and goes ahead only when it
    // failed. A package that no longer opens is dropped from the list without a word.
    void restoreLastProject();
    // Absolute paths named at launch: opens the first package among them (see packageContaining) unless it is the
    // one already open or on its way. When none of them is in a package, the alert names the first.
    void handleOpenRequest(const QStringList &paths);
    // Absolute paths a second launch hands over (none: it names nothing): true when this instance takes them and the
    // launch may exit. Taken, they are handled as at launch, once any dialog of the window has been answered; the
    // window comes forward. Refused from the moment a quit is asked for (a launch that names nothing is still taken
    // while the quit's question is up): the launch then opens its package itself.
    bool handOver(const QStringList &paths);
    // The package an absolute path names: the path itself when it ends in .qproj (a trailing "/" as shell
    // completion leaves it is fine), else the package folder that holds it, for the file managers that hand over
    // the package's database or any file inside it rather than the folder; nothing when no folder along the
    // path is a package.
    static std::optional<QString> packageContaining(const QString &path);
    // Ask the window to show the new-project or open panel; the answer comes back as createProject/openProject.
    void presentNewProjectPanel();
    void presentOpenProjectPanel();
    // Both replace an open project directly once the package has opened; a failure leaves everything but
    // presentedError as it was. A project the researcher works in is left first: its waiting writing is stored, and
    // what would be lost is asked ("Stop the Export?", "Discard Unsaved Writing?"); a Cancel there keeps it. From
    // then until the request lands the window shows that a project is opening and the project it is leaving takes
    // no input (projectTakesInput()). False when nothing was asked for: the place is refused (presentedError says
    // why), a question is up, or the application is quitting. A request made while another is under way waits for it
    // to end and then goes ahead; of several waiting, the last one counts.
    bool createProject(const QString &packagePath);
    bool openProject(const QString &packagePath);
    // An open, create or reopen is named in the window's band: asked for and not landed, failed or given up yet.
    bool isOpening() const { return m_lifecycle->shownRequest() != nullptr; }
    // The name of the project being opened or created, as the window shows it while it waits.
    QString openingName() const;
    // Whether the project the band names is being created: a create is brief and is not given up half-way, so that
    // no package is left behind that the researcher never got.
    bool isCreating() const;
    // The project shown takes the researcher's input: the band names no open, no question of a leave is up, and
    // the application is not quitting. Everything that acts on the project shown follows this one rule.
    bool projectTakesInput() const { return m_lifecycle->projectTakesInput(); }
    // Nothing runs, waits or is asked: for tests, which wait for this rather than for a guessed time.
    bool isSettled() const { return m_lifecycle->isSettled(); }
    // Gives up what the band names, and the reopen at launch that waited behind it: the project shown stays as it
    // was. An open that is bringing a large database up to date stops at a safe point within moments. A create goes
    // on to its end.
    void cancelOpening();
    // Leaves the project shown (asking first what must be asked); also gives up an open the band names.
    void closeProject();
    // Asked as the application is about to quit: true when it may quit now; false while the window asks a question
    // of the project shown first (the window's quit() follows when every answer was yes).
    bool requestQuit();
    // The window's answer to a question it was asked (ProjectLifecycle::Window::ask()).
    void answer(ProjectLifecycle::Question question, bool yes) { m_lifecycle->answer(question, yes); }
    // Every dialog of the window has been answered: a package handed over meanwhile goes ahead.
    void dialogsAnswered() { m_lifecycle->dialogsAnswered(); }
    // The window that asks the lifecycle's questions and that the desktop brings forward; nullptr when it goes.
    void setWindow(ProjectLifecycle::Window *window) { m_lifecycle->setWindow(window); }
    void clearRecentProjects();
    // The project's comings and goings: every event above goes through it. Windows reach it through the calls above,
    // never directly.
    const ProjectLifecycle &lifecycle() const { return *m_lifecycle; }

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
    // An open, create or reopen was asked for, landed, failed or was given up, or a question of a leave came or went:
    // isOpening(), openingName() and projectTakesInput() may have changed. Once per event.
    void openingChanged();

private:
    // What the lifecycle's events do to the application's state as they land.
    const ProjectFileSystem &fileSystem() const override { return m_fileSystem; }
    ProjectSession *shownSession() const override { return m_session.get(); }
    QString shownKey() const override;
    void show(const ProjectLifecycle::Request &request, ProjectLifecycle::OpenedPackage opened) override;
    void listUnshown(const QString &packagePath, const std::optional<QString> &title) override;
    void reopenAtNextLaunch(const QString &packagePath) override { noteOpened(packagePath, std::nullopt); }
    void dropFailedReopen(const QString &packagePath) override;
    void presentOpenFailure(const QString &message) override { presentError(message); }
    void closeShown() override;

    void setCurrentBundle(std::optional<QProjectBundle> bundle);
    void presentError(const QString &message, const QString &title = {});
    // Records the package as opened, with its title when it could be read.
    void noteOpened(const QString &packagePath, const std::optional<QString> &title);
    void persistRecents();
    // Keeps `title` for the listed package `key`; the settings file is written by the caller.
    void noteTitle(const QString &key, const QString &title);
    void rememberOpenTitle();
    ProjectLifecycle::Request requestFor(const QString &packagePath, ProjectLifecycle::Kind kind) const;
    // The first package among `paths`; when there is none, `named` is the first path that names anything.
    static std::optional<QString> packageAmong(const QStringList &paths, QString *named);
    void presentNotAProject(const QString &path);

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
    std::optional<ProjectCommand> m_pendingCommand;
    RecentProjects m_recentProjects;
    // The open project's title, read again when the project's header changed.
    LatestRead m_titleRead;
    // Made last, gone first: its quit settles the worker under way while the rest still stands.
    std::unique_ptr<ProjectLifecycle> m_lifecycle;
};

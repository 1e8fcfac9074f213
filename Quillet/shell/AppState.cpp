/*
 * Holds what the main window shows, namely the current package with its session, the recent
 * projects, a pending command and the last error, and announces changes by signals. Requests to
 * open, create, close or quit go to ProjectLifecycle, for which this object is also the host;
 * show() and closeShown() then change the current bundle through setCurrentBundle(). Packages are
 * identified by the key from resolvedPath(), which also indexes the remembered titles. The recent
 * list and the titles live in memory and are copied to the settings after changes. The job runner
 * is created first and outlives the session that uses it.
 */
#include "AppState.h"

#include "app/JobRunner.h"
#include "app/ProjectSession.h"
#include "services/TranscriptionCoordinator.h"

#include <BrevaneData/QProjectBundleError.h>
#include <BrevaneTranscription/TranscriptionEngine.h>

#include <BrevaneModel/Project.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QUrl>

#include <exception>
#include <utility>

namespace {

bool pathExists(const QString &path)
{
    return QFileInfo::exists(path);
}

QString resolvedPath(const QString &path)
{
    // Made absolute first, so a relative path and the full path of the same package give the same
    // key. A relative path is read against the current directory.
    return RecentProjects::key(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

bool isPackagePath(const QString &path)
{
    // Looks at the name alone, in any letter case: "Study.v2.QPROJ" qualifies, and the folder need
    // not exist.
    return QFileInfo(path).suffix().compare(QStringLiteral("qproj"), Qt::CaseInsensitive) == 0;
}

// A map from package path to title, kept apart from the recent list.
const QString recentTitlesKey = QStringLiteral("recentProjectTitles.v1");

} // namespace

AppState::AppState(QSettings &settings, const ProjectFileSystem &fileSystem, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_fileSystem(fileSystem)
    , m_jobs(std::make_unique<JobRunner>())
{
    QString modelHost;
    // Also fills modelHost, so it has to run before the coordinator is given that value.
    std::shared_ptr<TranscriptionEngine> engine = TranscriptionCoordinator::standardEngine(m_settings, &modelHost);
    m_coordinator = std::make_unique<TranscriptionCoordinator>(*m_jobs, std::move(engine), modelHost);
    m_alerts.install();
    // The signal carries the title first, presentError() takes the message first.
    connect(&m_alerts, &ApplicationAlerts::presented, this,
            [this](const QString &title, const QString &message) { presentError(message, title); });
    const QVariantMap titles = m_settings.value(recentTitlesKey).toMap();
    for (auto title = titles.cbegin(); title != titles.cend(); ++title)
        m_recentTitles.insert(title.key(), title.value().toString());
    const QByteArray stored = m_settings.value(RecentProjects::defaultsKey).toByteArray();
    // Nothing is stored before the first write, and that is not treated as an unreadable list.
    if (!stored.isEmpty()) {
        try {
            m_recentProjects = RecentProjects::fromJson(stored);
        } catch (const std::exception &) {
            // An unreadable list starts empty; the next write replaces it.
            m_recentProjects = RecentProjects {};
        }
    }
    // Changes the list in memory only; the stored one follows at the next persistRecents().
    m_recentProjects.prune(pathExists);
    // Created last, because it is handed this object as its host and needs the settings, the
    // recent list and the coordinator in place.
    m_lifecycle = std::make_unique<ProjectLifecycle>(static_cast<ProjectLifecycle::Host &>(*this));
    connect(m_lifecycle.get(), &ProjectLifecycle::changed, this, &AppState::openingChanged);
}

AppState::~AppState()
{
    // The lifecycle settles and goes first, while the session and the bundle it can reach through
    // its host still exist.
    m_lifecycle->settleForQuit();
    m_lifecycle.reset();
    // Screens and their jobs go before the runner that carries the jobs.
    m_session.reset();
    m_currentBundle.reset();
}

void AppState::clearPresentedError()
{
    // Silent when there is nothing to clear, so a slot that clears the error in answer to the
    // signal does not set off an endless round.
    if (!m_presentedError)
        return;
    m_presentedError.reset();
    emit presentedErrorChanged();
}

void AppState::setPendingCommand(const std::optional<ProjectCommand> &command)
{
    // Setting the same command twice is announced once; it has to be cleared in between to be
    // announced again.
    if (command == m_pendingCommand)
        return;
    m_pendingCommand = command;
    emit pendingCommandChanged();
}

QList<RecentProjects::Entry> AppState::visibleRecentProjects() const
{
    // Looks at the disk on every call and leaves the list itself unchanged.
    return m_recentProjects.visible(pathExists);
}

QString AppState::recentProjectName(const QString &packagePath) const
{
    // Titles are stored under the resolved path, so another spelling finds none and falls back to
    // the file name, "Interviews" for "Interviews.qproj".
    const QString title = m_recentTitles.value(packagePath);
    return title.isEmpty() ? packageName(packagePath) : title;
}

QString AppState::shownKey() const
{
    return m_currentBundle ? resolvedPath(m_currentBundle->rootURL()) : QString();
}

QString AppState::currentProjectName() const
{
    return m_currentBundle ? recentProjectName(resolvedPath(m_currentBundle->rootURL())) : QString();
}

void AppState::restoreLastProject()
{
    // A package handed over during start-up is open, or on its way: the reopen waits to see whether it opens.
    if (m_currentBundle || !m_recentProjects.reopenPath)
        return;
    m_lifecycle->reopen(requestFor(*m_recentProjects.reopenPath, ProjectLifecycle::Kind::reopen));
}

ProjectLifecycle::Request AppState::requestFor(const QString &packagePath, ProjectLifecycle::Kind kind) const
{
    ProjectLifecycle::Request request { packagePath, kind, resolvedPath(packagePath), std::nullopt, {}, false };
    // Only a package still to be made needs contents: a project titled after the file, "Pilot" for
    // "Pilot.qproj", and the application version.
    if (kind == ProjectLifecycle::Kind::create) {
        Project project;
        project.title = packageName(packagePath);
        request.newProject = project;
        request.appVersion = newProjectAppVersion();
    }
    return request;
}

void AppState::dropFailedReopen(const QString &packagePath)
{
    m_recentProjects.remove(packagePath);
    emit recentProjectsChanged();
    persistRecents();
}

void AppState::launch(const QStringList &openRequest)
{
    // The request comes before the restore, so that a package named at launch takes precedence
    // over the last one shown.
    if (!openRequest.isEmpty())
        handleOpenRequest(openRequest);
    restoreLastProject();
}

std::optional<QString> AppState::packageContaining(const QString &path)
{
    if (path.isEmpty())
        return std::nullopt;
    // Cleaning removes a trailing slash and any "..", either of which would hide a folder's real
    // name from the suffix test.
    QString candidate = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    for (;;) {
        // Climbs from the path itself, so the innermost package wins: "/w/A.qproj/x/B.qproj/a.wav"
        // gives B.qproj.
        if (isPackagePath(candidate))
            return candidate;
        const QString parent = QFileInfo(candidate).path();
        // The root is its own parent, which ends the climb.
        if (parent == candidate)
            return std::nullopt;
        candidate = parent;
    }
}

std::optional<QString> AppState::packageAmong(const QStringList &paths, QString *named)
{
    for (const QString &path : paths) {
        // The first path inside a package decides; later ones are not looked at.
        if (std::optional<QString> package = packageContaining(path))
            return package;
    }
    // `named` is written only when no package was found, with the first path that is not empty,
    // for the caller's message.
    const auto first = std::find_if(paths.begin(), paths.end(), [](const QString &path) { return !path.isEmpty(); });
    *named = first != paths.end() ? *first : QString();
    return std::nullopt;
}

void AppState::presentNotAProject(const QString &path)
{
    presentError(tr("%1 is not a Quillet project. A project is a folder whose name ends in .qproj; open that folder, "
                    "or a file inside it.")
                     .arg(QDir::toNativeSeparators(path)));
}

void AppState::handleOpenRequest(const QStringList &paths)
{
    QString named;
    const std::optional<QString> package = packageAmong(paths, &named);
    if (!package) {
        // A request with no paths, or only empty ones, is dropped without a message.
        if (!named.isEmpty())
            presentNotAProject(named);
        return;
    }
    // A package already shown or being opened is not requested a second time.
    if (!m_lifecycle->isShownOrOnItsWay(resolvedPath(*package)))
        openProject(*package);
}

bool AppState::handOver(const QStringList &paths)
{
    QString named;
    const std::optional<QString> package = packageAmong(paths, &named);
    // The lifecycle decides whether the hand-over is accepted. It is asked even when there is no
    // package, and if it refuses, no message is shown here.
    if (package)
        return m_lifecycle->handOver(requestFor(*package, ProjectLifecycle::Kind::open));
    // A path that is no project is told here, where the launch handed it.
    if (!m_lifecycle->handOver(std::nullopt))
        return false;
    if (!named.isEmpty())
        presentNotAProject(named);
    return true;
}

void AppState::presentNewProjectPanel()
{
    emit newProjectPanelRequested();
}

void AppState::presentOpenProjectPanel()
{
    emit openProjectPanelRequested();
}

QString AppState::newProjectRefusal(const QString &packagePath)
{
    const QString cleaned = QDir::cleanPath(QFileInfo(packagePath).absoluteFilePath());
    // Starts at the parent, so the new package's own name does not count against it, and stops at
    // the root. For "/w/A.qproj/x/B.qproj" it tests x, then A.qproj, and refuses.
    for (QString folder = QFileInfo(cleaned).path(); folder != QFileInfo(folder).path();
         folder = QFileInfo(folder).path()) {
        if (isPackagePath(folder))
            return tr("A project can't be created inside another project (%1). Choose a folder outside it.")
                .arg(QFileInfo(folder).fileName());
    }
    // Anything at that path blocks the creation, a plain file as well as a project.
    if (QFileInfo::exists(cleaned))
        return tr("A project already exists at %1.").arg(cleaned);
    // An empty text means the path may be used; createProject() relies on that.
    return {};
}

QString AppState::packageName(const QString &packagePath)
{
    QString name = QFileInfo(QDir::cleanPath(packagePath)).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    // Only the last extension goes: "Pilot.v2.qproj" becomes "Pilot.v2". A name whose only dot
    // comes first stays whole instead of becoming empty.
    if (dot > 0)
        name.truncate(dot);
    return name;
}

bool AppState::createProject(const QString &packagePath)
{
    // A package inside a package would be hidden in the outer one and deleted with its media; the panel says so
    // before it gets here, and a path from anywhere else is held to the same rule.
    if (const QString reason = newProjectRefusal(packagePath); !reason.isEmpty()) {
        presentError(reason);
        return false;
    }
    return m_lifecycle->request(requestFor(packagePath, ProjectLifecycle::Kind::create));
}

bool AppState::openProject(const QString &packagePath)
{
    return m_lifecycle->request(requestFor(packagePath, ProjectLifecycle::Kind::open));
}

QString AppState::openingName() const
{
    const ProjectLifecycle::Request *shown = m_lifecycle->shownRequest();
    if (!shown)
        return {};
    // A package being created is named by its file, not by a title remembered from an earlier
    // package at the same path.
    return shown->kind == ProjectLifecycle::Kind::create ? packageName(shown->packagePath)
                                                         : recentProjectName(shown->key);
}

bool AppState::isCreating() const
{
    const ProjectLifecycle::Request *shown = m_lifecycle->shownRequest();
    return shown && shown->kind == ProjectLifecycle::Kind::create;
}

void AppState::cancelOpening()
{
    m_lifecycle->cancel();
}

void AppState::closeProject()
{
    m_lifecycle->close();
}

bool AppState::requestQuit()
{
    return m_lifecycle->quit();
}

void AppState::show(const ProjectLifecycle::Request &request, ProjectLifecycle::OpenedPackage opened)
{
    // The title first: the window that comes names the project at once.
    if (opened.title)
        noteTitle(request.key, *opened.title);
    // Only the bundle is moved out; opened.title is still needed below.
    setCurrentBundle(std::move(opened.bundle));
    // Reopening at launch records nothing: the entry keeps its place and time.
    if (request.kind != ProjectLifecycle::Kind::reopen)
        noteOpened(request.packagePath, opened.title);
}

void AppState::closeShown()
{
    setCurrentBundle(std::nullopt);
    // A command waiting for the closed project must not run in the next one.
    setPendingCommand(std::nullopt);
    m_recentProjects.recordClosed();
    emit recentProjectsChanged();
    persistRecents();
}

void AppState::clearRecentProjects()
{
    m_recentProjects.removeAll();
    emit recentProjectsChanged();
    persistRecents();
}

void AppState::setCurrentBundle(std::optional<QProjectBundle> bundle)
{
    // The same package again keeps its session (and the window its state) on the new handle.
    const bool samePackage = bundle && m_session && m_session->rootURL() == bundle->rootURL();
    // A title read still under way belongs to the old session. For the same package it may finish,
    // as its session stays.
    if (!samePackage)
        m_titleRead.cancel();
    // Stored before the session is touched, because the session is replaced or built from this
    // copy.
    m_currentBundle = std::move(bundle);
    if (!m_currentBundle) {
        m_session.reset();
    } else if (samePackage) {
        m_session->replaceBundle(*m_currentBundle);
    } else {
        // The new session is built before the assignment destroys the old one, so for a moment
        // both exist.
        m_session = std::make_unique<ProjectSession>(*m_currentBundle, *m_jobs);
        // The title can only have changed when the project table did; other changes cause no read.
        connect(m_session.get(), &ProjectSession::changed, this, [this](const ProjectChanges &changes) {
            if (changes.touches(StoreTable::project))
                rememberOpenTitle();
        });
    }
    // Sent last, so that listeners find the bundle and the session in agreement. It is sent for a
    // new handle on the same package too.
    emit currentBundleChanged();
}

void AppState::rememberOpenTitle()
{
    if (!m_session)
        return;
    // Read on the job runner like every screen's data: the window is showing the project.
    const QString key = resolvedPath(m_session->rootURL());
    // The key is captured when the read starts, so the title is filed under the package it was
    // read from.
    m_titleRead.start(
        *m_session, this, [](const BrevaneDatabase &store) { return ProjectLifecycle::storedTitle(store); },
        [this, key](const std::optional<QString> &title) {
            if (!title)
                return;
            // Compared after noteTitle(), not with the title just read, since a blank title
            // removes the entry instead of storing it.
            const QString previous = m_recentTitles.value(key);
            noteTitle(key, *title);
            if (m_recentTitles.value(key) != previous)
                emit recentProjectsChanged();
        });
}

void AppState::noteTitle(const QString &key, const QString &title)
{
    // A blank title is forgotten, which lets recentProjectName() fall back to the file name.
    if (title.trimmed().isEmpty())
        m_recentTitles.remove(key);
    else
        m_recentTitles.insert(key, title);
    // Only titles of listed packages are kept.
    QVariantMap stored;
    // The stored map is rebuilt from the list each time, so titles of packages no longer listed
    // drop out of the settings while staying in memory.
    for (const RecentProjects::Entry &entry : std::as_const(m_recentProjects.entries)) {
        if (const auto found = m_recentTitles.constFind(entry.path); found != m_recentTitles.constEnd())
            stored.insert(entry.path, *found);
    }
    m_settings.setValue(recentTitlesKey, stored);
}

void AppState::presentError(const QString &message, const QString &title)
{
    // Holds one error at a time: a new one replaces an error not yet cleared.
    m_presentedError = AppAlertError::fromMessage(message, title);
    emit presentedErrorChanged();
}

void AppState::noteOpened(const QString &packagePath, const std::optional<QString> &title)
{
    // Stored in UTC, so a change of time zone does not upset the order of openings.
    m_recentProjects.recordOpened(QUrl::fromLocalFile(QFileInfo(packagePath).absoluteFilePath()),
                                  QDateTime::currentDateTimeUtc());
    // Comes after the package is listed, because noteTitle() stores only titles of listed
    // packages. The earlier call in show() cannot store the title of a package that is new to the
    // list.
    if (title)
        noteTitle(resolvedPath(packagePath), *title);
    // One write of the settings file for the list and the title together.
    persistRecents();
    emit recentProjectsChanged();
}

void AppState::listUnshown(const QString &packagePath, const std::optional<QString> &title)
{
    // Listed, not reopened: the project to reopen is still the one that was shown (or none, after a close).
    const std::optional<QString> reopenPath = m_recentProjects.reopenPath;
    // Recording an opening also changes which project is to be reopened, which is why that path
    // was saved above.
    noteOpened(packagePath, title);
    // Adding an entry may have pushed the saved project off the list; its path is put back only if
    // its entry is still there.
    const bool stillListed = reopenPath
        && std::any_of(m_recentProjects.entries.cbegin(), m_recentProjects.entries.cend(),
                       [&reopenPath](const RecentProjects::Entry &entry) { return entry.path == *reopenPath; });
    m_recentProjects.reopenPath = stillListed ? reopenPath : std::nullopt;
    // Written again because noteOpened() stored the list before reopenPath was put back.
    persistRecents();
}

void AppState::persistRecents()
{
    // The settings object writes its file itself on its next turn of the event loop (and when it goes), so the
    // write does not lengthen the turn that opens a project.
    m_settings.setValue(RecentProjects::defaultsKey, m_recentProjects.toJson());
}

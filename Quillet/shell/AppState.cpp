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
#include <QSemaphore>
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
    return RecentProjects::key(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

bool isPackagePath(const QString &path)
{
    return QFileInfo(path).suffix().compare(QStringLiteral("qproj"), Qt::CaseInsensitive) == 0;
}

const QString recentTitlesKey = QStringLiteral("recentProjectTitles.v1");

} // namespace

AppState::AppState(QSettings &settings, const ProjectFileSystem &fileSystem, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_fileSystem(fileSystem)
    , m_jobs(std::make_unique<JobRunner>())
{
    QString modelHost;
    std::shared_ptr<TranscriptionEngine> engine = TranscriptionCoordinator::standardEngine(m_settings, &modelHost);
    m_coordinator = std::make_unique<TranscriptionCoordinator>(*m_jobs, std::move(engine), modelHost);
    m_alerts.install();
    connect(&m_alerts, &ApplicationAlerts::presented, this,
            [this](const QString &title, const QString &message) { presentError(message, title); });
    const QVariantMap titles = m_settings.value(recentTitlesKey).toMap();
    for (auto title = titles.cbegin(); title != titles.cend(); ++title)
        m_recentTitles.insert(title.key(), title.value().toString());
    const QByteArray stored = m_settings.value(RecentProjects::defaultsKey).toByteArray();
    if (!stored.isEmpty()) {
        try {
            m_recentProjects = RecentProjects::fromJson(stored);
        } catch (const std::exception &) {
            // An unreadable list starts empty; the next write replaces it.
            m_recentProjects = RecentProjects {};
        }
    }
    m_recentProjects.prune(pathExists);
}

AppState::~AppState()
{
    settleOpeningForQuit();
    // Screens and their jobs go before the runner that carries the jobs.
    m_session.reset();
    m_currentBundle.reset();
}

void AppState::clearPresentedError()
{
    if (!m_presentedError)
        return;
    m_presentedError.reset();
    emit presentedErrorChanged();
}

void AppState::setPendingCommand(const std::optional<ProjectCommand> &command)
{
    if (command == m_pendingCommand)
        return;
    m_pendingCommand = command;
    emit pendingCommandChanged();
}

QList<RecentProjects::Entry> AppState::visibleRecentProjects() const
{
    return m_recentProjects.visible(pathExists);
}

QString AppState::recentProjectName(const QString &packagePath) const
{
    const QString title = m_recentTitles.value(packagePath);
    return title.isEmpty() ? packageName(packagePath) : title;
}

QString AppState::currentProjectName() const
{
    return m_currentBundle ? recentProjectName(resolvedPath(m_currentBundle->rootURL())) : QString();
}

void AppState::restoreLastProject()
{
    // A package handed over during start-up is open, or on its way: the reopen waits to see whether it opens.
    if (m_currentBundle)
        return;
    if (m_opening || m_nextRequest) {
        m_restoreWhenIdle = true;
        return;
    }
    if (m_recentProjects.reopenPath)
        request({ *m_recentProjects.reopenPath, Opening::reopen, std::nullopt,
                  resolvedPath(*m_recentProjects.reopenPath) });
}

void AppState::dropFailedReopen(const QString &packagePath)
{
    m_recentProjects.remove(packagePath);
    emit recentProjectsChanged();
    persistRecents();
}

void AppState::launch(const QStringList &openRequest)
{
    if (!openRequest.isEmpty())
        handleOpenRequest(openRequest);
    restoreLastProject();
}

std::optional<QString> AppState::packageContaining(const QString &path)
{
    if (path.isEmpty())
        return std::nullopt;
    QString candidate = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    for (;;) {
        if (isPackagePath(candidate))
            return candidate;
        const QString parent = QFileInfo(candidate).path();
        if (parent == candidate)
            return std::nullopt;
        candidate = parent;
    }
}

void AppState::handleOpenRequest(const QStringList &paths)
{
    std::optional<QString> package;
    for (const QString &path : paths) {
        if ((package = packageContaining(path)))
            break;
    }
    if (!package) {
        const auto named
            = std::find_if(paths.begin(), paths.end(), [](const QString &path) { return !path.isEmpty(); });
        if (named != paths.end())
            presentError(tr("%1 is not a Quillet project. A project is a folder whose name ends in .qproj; open "
                            "that folder, or a file inside it.")
                             .arg(QDir::toNativeSeparators(*named)));
        return;
    }
    const QString key = resolvedPath(*package);
    const OpenRequest *onItsWay = shownRequest();
    if (onItsWay ? onItsWay->key == key : m_currentBundle && resolvedPath(m_currentBundle->rootURL()) == key)
        return;
    openProject(*package);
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
    for (QString folder = QFileInfo(cleaned).path(); folder != QFileInfo(folder).path();
         folder = QFileInfo(folder).path()) {
        if (isPackagePath(folder))
            return tr("A project can't be created inside another project (%1). Choose a folder outside it.")
                .arg(QFileInfo(folder).fileName());
    }
    if (QFileInfo::exists(cleaned))
        return tr("A project already exists at %1.").arg(cleaned);
    return {};
}

QString AppState::packageName(const QString &packagePath)
{
    QString name = QFileInfo(QDir::cleanPath(packagePath)).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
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
    // Once an open is under way the window takes no new work: its edits were saved when it was asked for.
    if (!isOpening() && !savePendingEdits())
        return false;
    Project project;
    project.title = packageName(packagePath);
    request({ packagePath, Opening::create, project, resolvedPath(packagePath) });
    return true;
}

bool AppState::openProject(const QString &packagePath)
{
    if (!isOpening() && !savePendingEdits())
        return false;
    request({ packagePath, Opening::open, std::nullopt, resolvedPath(packagePath) });
    return true;
}

bool AppState::isOpening() const
{
    return shownRequest() != nullptr;
}

const AppState::OpenRequest *AppState::shownRequest() const
{
    if (m_nextRequest)
        return &*m_nextRequest;
    if (m_opening && !m_openingGivenUp)
        return &m_openingRequest;
    return nullptr;
}

QString AppState::openingName() const
{
    const OpenRequest *shown = shownRequest();
    if (!shown)
        return {};
    return shown->kind == Opening::create ? packageName(shown->packagePath) : recentProjectName(shown->key);
}

bool AppState::isCreating() const
{
    const OpenRequest *shown = shownRequest();
    return shown && shown->kind == Opening::create;
}

void AppState::request(OpenRequest request)
{
    // One open at a time: two would race for the same package's database, and a create put aside half-way would
    // leave a package nobody asked to keep.
    if (m_opening)
        m_nextRequest = std::move(request);
    else
        startOpening(std::move(request));
    emit openingChanged();
}

void AppState::startOpening(OpenRequest request)
{
    m_openingRequest = request;
    m_openingGivenUp = false;
    m_listCreateOnly = false;
    auto workerDone = std::make_shared<QSemaphore>();
    m_openingWorkerDone = workerDone;
    const ProjectFileSystem &fileSystem = m_fileSystem;
    m_opening = m_jobs->start(
        this,
        [request, &fileSystem, workerDone](const JobContext &context) {
            // Released however the work ends, so that quitting knows the package is left alone.
            const std::shared_ptr<QSemaphore> releasedAtEnd(workerDone.get(),
                                                            [workerDone](QSemaphore *done) { done->release(); });
            std::optional<QProjectBundle> bundle;
            if (request.newProject)
                bundle = QProjectBundle::create(request.packagePath, *request.newProject, newProjectAppVersion(),
                                                fileSystem);
            else
                bundle = QProjectBundle::open(request.packagePath, fileSystem, &context.cancellation());
            // Read before any screen's worker shares the connection.
            const std::optional<QString> title
                = request.newProject ? request.newProject->title : storedTitle(bundle->database());
            return OpenedPackage { std::move(*bundle), title };
        },
        [this, request](OpenedPackage opened) { landOpen(request, std::move(opened)); });
    connect(m_opening, &Job::failed, this, [this, request](const QString &message) { failOpen(request, message); });
    // A job ends after its outcome has landed, or once it was given up and its worker has returned.
    connect(m_opening, &Job::ended, this, [this, job = m_opening.data()] {
        if (m_opening == job)
            openingEnded();
    });
}

void AppState::openingEnded()
{
    m_opening = nullptr;
    m_openingWorkerDone.reset();
    if (std::optional<OpenRequest> next = std::exchange(m_nextRequest, std::nullopt)) {
        startOpening(std::move(*next));
    } else if (std::exchange(m_restoreWhenIdle, false) && !m_currentBundle && m_recentProjects.reopenPath) {
        // What was handed over at launch did not open: the last project is reopened after all.
        const QString path = *m_recentProjects.reopenPath;
        startOpening({ path, Opening::reopen, std::nullopt, resolvedPath(path) });
    }
    emit openingChanged();
}

void AppState::cancelOpening()
{
    const bool wasOpening = isOpening();
    m_nextRequest.reset();
    // A create is brief and goes on: given up half-way it would leave a package nobody asked to keep.
    if (m_opening && m_openingRequest.kind != Opening::create && !m_openingGivenUp) {
        m_openingGivenUp = true;
        // Stops the update of a large database at a safe point; the job ends once its worker has returned, and
        // nothing of it lands.
        m_opening->cancel();
    }
    if (wasOpening && !isOpening())
        emit openingChanged();
}

void AppState::settleOpeningForQuit()
{
    m_nextRequest.reset();
    m_restoreWhenIdle = false;
    if (!m_opening)
        return;
    const bool creating = m_openingRequest.kind == Opening::create;
    if (!creating)
        m_opening->cancel();
    // The worker is waited for, not left to run on as the process ends around it: a given-up open stops within
    // moments, a create is brief. Only a disk that does not answer at all leaves it behind.
    constexpr int quitWaitMilliseconds = 60'000;
    const bool returned = m_openingWorkerDone->tryAcquire(1, quitWaitMilliseconds);
    // The package a create made is the researcher's: listed, though never shown.
    if (creating && returned
        && QFileInfo::exists(QDir(m_openingRequest.packagePath).filePath(QStringLiteral("meta.json"))))
        listUnshown(m_openingRequest.packagePath, m_openingRequest.newProject->title);
    delete m_opening.data();
}

void AppState::landOpen(const OpenRequest &request, OpenedPackage opened)
{
    if (m_listCreateOnly) {
        // Created, then closed before it landed: it is the researcher's all the same, listed but not shown.
        listUnshown(request.packagePath, opened.title);
        return;
    }
    // The title first: the window that comes names the project at once.
    if (opened.title)
        noteTitle(request.key, *opened.title);
    m_restoreWhenIdle = false;
    setCurrentBundle(std::move(opened.bundle));
    // Reopening at launch records nothing: the entry keeps its place and time.
    if (request.kind != Opening::reopen)
        noteOpened(request.packagePath, opened.title);
}

void AppState::failOpen(const OpenRequest &request, const QString &message)
{
    if (m_listCreateOnly)
        return;
    if (request.kind == Opening::reopen)
        dropFailedReopen(request.packagePath);
    else
        presentError(message);
}

void AppState::setPendingEditsSaver(QObject *owner, std::function<bool()> save)
{
    m_pendingEditsOwner = owner;
    m_savePendingEdits = std::move(save);
}

bool AppState::savePendingEdits()
{
    if (!m_session || !m_pendingEditsOwner || !m_savePendingEdits)
        return true;
    return m_savePendingEdits();
}

void AppState::closeProject()
{
    if (!isOpening() && !savePendingEdits())
        return;
    m_restoreWhenIdle = false;
    if (isOpening()) {
        // A create on its way is the researcher's package by now: it goes on, and is listed when it lands rather
        // than shown.
        if (m_opening && !m_openingGivenUp && m_openingRequest.kind == Opening::create) {
            m_listCreateOnly = true;
            m_openingGivenUp = true;
        }
        cancelOpening();
        emit openingChanged();
    }
    setCurrentBundle(std::nullopt);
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
    if (!samePackage)
        m_titleRead.cancel();
    m_currentBundle = std::move(bundle);
    if (!m_currentBundle) {
        m_session.reset();
    } else if (samePackage) {
        m_session->replaceBundle(*m_currentBundle);
    } else {
        m_session = std::make_unique<ProjectSession>(*m_currentBundle, *m_jobs);
        connect(m_session.get(), &ProjectSession::changed, this, [this](const ProjectChanges &changes) {
            if (changes.touches(StoreTable::project))
                rememberOpenTitle();
        });
    }
    emit currentBundleChanged();
}

void AppState::rememberOpenTitle()
{
    if (!m_session)
        return;
    // Read on the job runner like every screen's data: the window is showing the project.
    const QString key = resolvedPath(m_session->rootURL());
    m_titleRead.start(
        *m_session, this, [](const BrevaneDatabase &store) { return storedTitle(store); },
        [this, key](const std::optional<QString> &title) {
            if (!title)
                return;
            const QString previous = m_recentTitles.value(key);
            noteTitle(key, *title);
            if (m_recentTitles.value(key) != previous)
                emit recentProjectsChanged();
        });
}

std::optional<QString> AppState::storedTitle(const BrevaneDatabase &store)
{
    try {
        const std::optional<Project> project = store.fetchProject();
        return project ? project->title : QString();
    } catch (const std::exception &) {
        // An unreadable header keeps the title last seen.
        return std::nullopt;
    }
}

void AppState::noteTitle(const QString &key, const QString &title)
{
    if (title.trimmed().isEmpty())
        m_recentTitles.remove(key);
    else
        m_recentTitles.insert(key, title);
    // Only titles of listed packages are kept.
    QVariantMap stored;
    for (const RecentProjects::Entry &entry : std::as_const(m_recentProjects.entries)) {
        if (const auto found = m_recentTitles.constFind(entry.path); found != m_recentTitles.constEnd())
            stored.insert(entry.path, *found);
    }
    m_settings.setValue(recentTitlesKey, stored);
}

void AppState::presentError(const QString &message, const QString &title)
{
    m_presentedError = AppAlertError::fromMessage(message, title);
    emit presentedErrorChanged();
}

void AppState::noteOpened(const QString &packagePath, const std::optional<QString> &title)
{
    m_recentProjects.recordOpened(QUrl::fromLocalFile(QFileInfo(packagePath).absoluteFilePath()),
                                  QDateTime::currentDateTimeUtc());
    if (title)
        noteTitle(resolvedPath(packagePath), *title);
    // One write of the settings file for the list and the title together.
    persistRecents();
    emit recentProjectsChanged();
}

void AppState::listUnshown(const QString &packagePath, const std::optional<QString> &title)
{
    noteOpened(packagePath, title);
    m_recentProjects.recordClosed();
    persistRecents();
}

void AppState::persistRecents()
{
    // The settings object writes its file itself on its next turn of the event loop (and when it goes), so the
    // write does not lengthen the turn that opens a project.
    m_settings.setValue(RecentProjects::defaultsKey, m_recentProjects.toJson());
}

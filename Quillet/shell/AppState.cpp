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
    const std::optional<QString> reopenPath = m_recentProjects.reopenPath;
    m_recentProjects.prune(pathExists);
    if (reopenPath && !m_recentProjects.reopenPath)
        m_goneReopenPath = reopenPath;
}

AppState::~AppState()
{
    // Screens and their jobs go before the runner that carries the jobs.
    cancelOpening();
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

void AppState::restoreLastProject()
{
    const std::optional<QString> gone = std::exchange(m_goneReopenPath, std::nullopt);
    // A package handed over during start-up is open, or on its way.
    if (m_currentBundle || m_opening)
        return;
    if (m_recentProjects.reopenPath)
        startOpening(*m_recentProjects.reopenPath, Opening::reopen);
    else if (gone)
        reportFailedReopen(*gone, QProjectBundleError::bundleNotFound(*gone).message());
}

void AppState::reportFailedReopen(const QString &packagePath, const QString &reason)
{
    // Without a word the researcher would find the start window and no project, and not know why.
    presentError(tr("\u201C%1\u201D, the project open when Quillet last quit, could not be reopened. %2")
                     .arg(recentProjectName(packagePath), reason));
    m_recentProjects.remove(packagePath);
    emit recentProjectsChanged();
    persistRecents();
}

void AppState::launch(const QStringList &openRequest)
{
    if (openRequest.isEmpty())
        restoreLastProject();
    else
        handleOpenRequest(openRequest);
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
    if (m_opening ? m_openingKey == key : m_currentBundle && resolvedPath(m_currentBundle->rootURL()) == key)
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
    if (!savePendingEdits())
        return false;
    Project project;
    project.title = packageName(packagePath);
    startOpening(packagePath, Opening::create, project);
    return true;
}

bool AppState::openProject(const QString &packagePath)
{
    if (!savePendingEdits())
        return false;
    startOpening(packagePath, Opening::open);
    return true;
}

void AppState::startOpening(const QString &packagePath, Opening kind, const std::optional<Project> &newProject)
{
    cancelOpening();
    m_openingKey = resolvedPath(packagePath);
    const ProjectFileSystem &fileSystem = m_fileSystem;
    m_opening = m_jobs->start(
        this,
        [packagePath, newProject, &fileSystem](const JobContext &) {
            std::optional<QProjectBundle> bundle;
            if (newProject)
                bundle = QProjectBundle::create(packagePath, *newProject, newProjectAppVersion(), fileSystem);
            else
                bundle = QProjectBundle::open(packagePath, fileSystem);
            // Read before any screen's worker shares the connection.
            const std::optional<QString> title = newProject ? newProject->title : storedTitle(bundle->database());
            return OpenedPackage { std::move(*bundle), title };
        },
        [this, packagePath, kind](OpenedPackage opened) { landOpen(packagePath, kind, std::move(opened)); });
    connect(m_opening, &Job::failed, this,
            [this, packagePath, kind](const QString &message) { failOpen(packagePath, kind, message); });
    // A job ends after its outcome has landed; a superseded one has been let go already.
    connect(m_opening, &Job::ended, this, [this, job = m_opening.data()] {
        if (m_opening != job)
            return;
        m_opening = nullptr;
        m_openingKey.clear();
        emit openingChanged();
    });
    emit openingChanged();
}

bool AppState::cancelOpening()
{
    if (!m_opening)
        return false;
    // Its bundle, should the work end regardless, is dropped with the job's result; nothing of it lands.
    Job *superseded = std::exchange(m_opening, nullptr);
    m_openingKey.clear();
    superseded->cancel();
    return true;
}

void AppState::landOpen(const QString &packagePath, Opening kind, OpenedPackage opened)
{
    setCurrentBundle(std::move(opened.bundle));
    // Reopening at launch records nothing: the entry keeps its place and time.
    if (kind != Opening::reopen)
        noteOpened(packagePath, opened.title);
}

void AppState::failOpen(const QString &packagePath, Opening kind, const QString &message)
{
    if (kind == Opening::reopen)
        reportFailedReopen(packagePath, message);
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
    if (!savePendingEdits())
        return;
    if (cancelOpening())
        emit openingChanged();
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

void AppState::persistRecents()
{
    // The settings object writes its file itself on its next turn of the event loop (and when it goes), so the
    // write does not lengthen the turn that opens a project.
    m_settings.setValue(RecentProjects::defaultsKey, m_recentProjects.toJson());
}

/*
 * Holds the application's open project, pending command, current alert and recent-projects list,
 * and announces changes to them by signal. Creating and opening follow one path: the bundle is
 * made first, then becomes current, then is noted as recent; an exception turns into an alert
 * instead. After construction, each change to the recent list is followed by a signal and a write
 * to the settings.
 */
#include "AppState.h"

#include <BrevaneModel/Project.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QUrl>

#include <exception>

namespace {

bool pathExists(const QString &path)
{
    return QFileInfo::exists(path);
}

QString resolvedPath(const QString &path)
{
    // Made absolute first, so a relative and an absolute spelling of one location give the same
    // key.
    return RecentProjects::key(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

} // namespace

AppState::AppState(QSettings &settings, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
{
    const QByteArray stored = m_settings.value(RecentProjects::defaultsKey).toByteArray();
    if (!stored.isEmpty()) {
        try {
            m_recentProjects = RecentProjects::fromJson(stored);
        } catch (const std::exception &) {
            // An unreadable list starts empty; the next write replaces it.
            m_recentProjects = RecentProjects{};
        }
    }
    // Nothing is written here; the pruned list reaches the settings with the next
    // persistRecents().
    m_recentProjects.prune(pathExists);
}

AppState::~AppState() = default;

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

void AppState::restoreLastProject()
{
    // A project that is already open is not replaced by the remembered one.
    if (m_currentBundle || !m_recentProjects.reopenPath)
        return;
    const QString path = *m_recentProjects.reopenPath;
    if (pathExists(path)) {
        try {
            setCurrentBundle(QProjectBundle::open(path));
            return;
        } catch (const std::exception &) {
            // A project that no longer opens is dropped from the list without an alert.
        }
    }
    // Reached both when the path is gone and when opening threw, since success returns above.
    m_recentProjects.remove(path);
    emit recentProjectsChanged();
    persistRecents();
}

void AppState::handleOpenRequest(const QStringList &paths)
{
    // Only the first matching path is opened, whatever the case of its suffix; the rest are
    // ignored.
    const auto package = std::find_if(paths.begin(), paths.end(), [](const QString &path) {
        return QFileInfo(path).suffix().toLower() == QStringLiteral("qproj");
    });
    if (package == paths.end())
        return;
    // Asking for the project that is already open must not load it again over the current bundle.
    if (m_currentBundle && resolvedPath(m_currentBundle->rootURL()) == resolvedPath(*package))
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

QString AppState::packageName(const QString &packagePath)
{
    // cleanPath drops a trailing slash, which would otherwise leave an empty file name.
    QString name = QFileInfo(QDir::cleanPath(packagePath)).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    // Only the last suffix goes, so "v1.2.qproj" gives "v1.2"; a name whose only dot comes first
    // is kept whole.
    if (dot > 0)
        name.truncate(dot);
    return name;
}

bool AppState::createProject(const QString &packagePath)
{
    Project project;
    project.title = packageName(packagePath);
    try {
        // Built before the current bundle is touched, so a failure leaves the previous project
        // open.
        QProjectBundle bundle = QProjectBundle::create(packagePath, project, newProjectAppVersion());
        setCurrentBundle(std::move(bundle));
    } catch (const std::exception &error) {
        presentError(QString::fromUtf8(error.what()));
        return false;
    }
    noteOpened(packagePath);
    return true;
}

bool AppState::openProject(const QString &packagePath)
{
    try {
        QProjectBundle bundle = QProjectBundle::open(packagePath);
        setCurrentBundle(std::move(bundle));
    } catch (const std::exception &error) {
        presentError(QString::fromUtf8(error.what()));
        return false;
    }
    noteOpened(packagePath);
    return true;
}

void AppState::closeProject()
{
    setCurrentBundle(std::nullopt);
    // The command was meant for the project being closed and must not carry over to the next one.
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
    // Emits without comparing, so listeners also hear about closing when nothing was open.
    m_currentBundle = std::move(bundle);
    emit currentBundleChanged();
}

void AppState::presentError(const QString &message)
{
    m_presentedError = AppAlertError::fromMessage(message);
    emit presentedErrorChanged();
}

void AppState::noteOpened(const QString &packagePath)
{
    m_recentProjects.recordOpened(QUrl::fromLocalFile(QFileInfo(packagePath).absoluteFilePath()),
                                  QDateTime::currentDateTimeUtc());
    emit recentProjectsChanged();
    persistRecents();
}

void AppState::persistRecents()
{
    m_settings.setValue(RecentProjects::defaultsKey, m_recentProjects.toJson());
    // Writes at once rather than leaving it to QSettings' own later flush.
    m_settings.sync();
}

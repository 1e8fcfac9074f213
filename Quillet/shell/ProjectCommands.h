#pragma once

#include "app/ProjectSidebarItem.h"

#include <QObject>

class AppState;
class QAction;
class QMenu;
class QMenuBar;

// The menu commands: the project items of the File menu with "Open Recent", the numbered navigation items of
// the View menu, Quit and About. They post requests and follow the state; they never reach into a screen.
class ProjectCommands : public QObject
{
    Q_OBJECT

public:
    struct Section
    {
        QString title;
        ProjectSidebarItem item;
    };

    ProjectCommands(AppState &appState, QMenuBar *menuBar, QObject *parent = nullptr);

    // The nine numbered destinations of the destination table; the row's position is its Ctrl+digit.
    static QList<Section> sections();

    QAction *newProjectAction() const { return m_newProject; }
    QAction *openProjectAction() const { return m_openProject; }
    QAction *importRecordingAction() const { return m_importRecording; }
    QAction *exportReportsAction() const { return m_exportReports; }
    QAction *closeProjectAction() const { return m_closeProject; }
    QAction *quitAction() const { return m_quit; }
    const QList<QAction *> &sectionActions() const { return m_sectionActions; }
    QMenu *openRecentMenu() const { return m_openRecent; }
    // Builds "Open Recent" from the packages that exist now; also done each time the menu opens.
    void rebuildOpenRecent();

signals:
    void quitRequested();

private:
    void updateEnabledStates();

    AppState &m_appState;
    QAction *m_newProject;
    QAction *m_openProject;
    QMenu *m_openRecent;
    QAction *m_importRecording;
    QAction *m_exportReports;
    QAction *m_closeProject;
    QAction *m_quit;
    QList<QAction *> m_sectionActions;
};

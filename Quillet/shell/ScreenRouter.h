#pragma once

#include "DestinationTable.h"
#include "app/ProjectSidebarItem.h"

#include <QWidget>

class ProjectViewState;
class QVBoxLayout;

// The project window's detail column: builds exactly one screen for the current destination and keeps it
// while that destination (and the kind of screen it shows) stays. A recording's screen belongs to that
// recording and to whether it is the transcript editor or the processing pane, so moving between recordings
// always starts fresh. Screens keep themselves up to date while they are shown; the router never rebuilds a
// screen to redraw it.
class ScreenRouter : public QWidget
{
    Q_OBJECT

public:
    ScreenRouter(ProjectViewState &state, QWidget *parent = nullptr);

    QWidget *currentScreen() const { return m_screen; }
    DestinationTable::Screen currentScreenKind() const { return m_identity.screen; }
    const ProjectSidebarItem &currentDestination() const { return m_identity.destination; }

    void route();
    // Gives the keyboard to the screen shown: its focus proxy, else its first control that takes Tab, else the
    // screen itself.
    void focusScreen();

signals:
    // A new screen is in place of the one before (which has already handed the keyboard on, if it had it).
    void screenChanged();

private:
    struct Identity
    {
        ProjectSidebarItem destination = ProjectSidebarItem::researchHome();
        DestinationTable::Screen screen = DestinationTable::Screen::guide;

        bool operator==(const Identity &) const = default;
    };

    ProjectViewState &m_state;
    QVBoxLayout *m_layout;
    QWidget *m_screen = nullptr;
    Identity m_identity;
};

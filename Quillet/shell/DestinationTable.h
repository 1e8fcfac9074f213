#pragma once

#include "app/ProjectSidebarItem.h"
#include "app/ScreenContext.h"

#include <QKeySequence>
#include <QList>
#include <QString>

#include <optional>

class ProjectOverview;
class ProjectViewState;
class QWidget;

// Every destination of the project window in one table: its title, symbol, sidebar section, Ctrl+digit shortcut
// and the factory of its screen. The sidebar, the View menu, the router and the commands all read it, so a
// destination is described once.
class DestinationTable
{
public:
    enum class Section { workspace = 1, recordings, analysis, reportsAndPrivacy };
    // Which screen a destination shows right now. Research Home is the first-run guide until the project has a
    // recording; a recording is its transcript editor once transcribed with no run in flight. Until the window has
    // read the project's recordings, both wait on a blank page rather than guess from an empty list.
    enum class Screen {
        guide = 1,
        dashboard,
        transcriptEditor,
        processing,
        recordingNotFound,
        destination,
        waiting,
        // The recordings could not be read: what decides the screen is not known, and why is shown.
        unreadable,
    };

    struct Destination
    {
        ProjectSidebarItem item;
        // As the sidebar and the View menu show it.
        QString title;
        // The symbol's name in the project's icon set.
        QString symbol;
        Section section;
        // 1 to 9 for the destinations reached with Ctrl+digit, in sidebar order.
        std::optional<int> shortcutDigit;
    };

    DestinationTable() = delete;

    // The fixed destinations (every one but the recordings), in sidebar order.
    static const QList<Destination> &all();
    // The entry of a fixed destination; a recording's kind gives an entry with no title or symbol.
    static const Destination &of(ProjectSidebarItem::Kind kind);
    static QString sectionTitle(Section section);
    static QList<Section> sections();
    // Ctrl+digit, or an empty sequence for a destination without one.
    static QKeySequence shortcut(ProjectSidebarItem::Kind kind);
    // The destinations that have a Ctrl+digit, in digit order.
    static QList<Destination> numbered();

    static Screen screenFor(const ProjectOverview &window, const ProjectSidebarItem &destination);
    // The screen of a destination; recordings get the editor, the processing pane or "Recording Not Found".
    // Building reads nothing from the store: each screen reads its own data when it comes on screen.
    static QWidget *buildScreen(ProjectViewState &window, const ScreenContext &context, QWidget *parent);
};

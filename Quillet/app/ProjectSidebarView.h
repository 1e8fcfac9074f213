#pragma once

#include "ProjectSidebarItem.h"

#include <QWidget>

class ProjectViewState;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

// The project window's left column: every destination in four sections, every recording with its status,
// and the column's three toolbar buttons. It draws the window's state and writes only the selection and
// the requests it forwards.
class ProjectSidebarView : public QWidget
{
    Q_OBJECT

public:
    explicit ProjectSidebarView(ProjectViewState &state, QWidget *parent = nullptr);

    QTreeWidget *list() const { return m_list; }
    QToolButton *closeButton() const { return m_closeButton; }
    QToolButton *importButton() const { return m_importButton; }
    QToolButton *renameProjectButton() const { return m_renameProjectButton; }

    // The list row of a destination, or nullptr when none shows it.
    QTreeWidgetItem *itemFor(const ProjectSidebarItem &destination) const;
    // The context menu of a recording row, built for that row now.
    class QMenu *contextMenuFor(const QUuid &recordingId);
    // The section headers as shown, in order.
    QStringList sectionTitles() const;

    static QString symbolFor(ProjectSidebarItem::Kind kind);
    static QString rowTitle(ProjectSidebarItem::Kind kind);

private:
    void rebuild();
    void showSelection();
    void selectionChangedInList();
    QTreeWidgetItem *addSection(const QString &title);
    void addDestination(QTreeWidgetItem *section, const ProjectSidebarItem &destination);

    ProjectViewState &m_state;
    QTreeWidget *m_list;
    QToolButton *m_closeButton;
    QToolButton *m_importButton;
    QToolButton *m_renameProjectButton;
    QMenu *m_contextMenu = nullptr;
    bool m_isUpdatingSelection = false;
};

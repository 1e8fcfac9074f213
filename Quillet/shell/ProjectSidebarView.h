#pragma once

#include "app/ProjectSidebarItem.h"

#include <QListView>
#include <QWidget>

class ProjectSidebarModel;
class ProjectViewState;
class QMenu;
class QTimer;
class QToolButton;

// The sidebar's list: arrow keys, Home, End and the page keys move between places only (never onto a section
// header), F2 renames the current recording, the menu key and Shift+F10 open its context menu, and a click on
// empty space keeps the highlight the window's selection gives it.
class ProjectSidebarList : public QListView
{
    Q_OBJECT

public:
    explicit ProjectSidebarList(QWidget *parent = nullptr);

signals:
    void renameRequested(const QModelIndex &index);
    void contextMenuRequested(const QModelIndex &index, const QPoint &globalPosition);

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    // The nearest selectable row from `row` in steps of `step`, or an invalid index.
    QModelIndex selectableFrom(int row, int step) const;
};

// The project window's left column: every destination in four sections, every recording with its status,
// and the column's three toolbar buttons. It draws the window's state and writes only the selection and
// the requests it forwards.
class ProjectSidebarView : public QWidget
{
    Q_OBJECT

public:
    explicit ProjectSidebarView(ProjectViewState &state, QWidget *parent = nullptr);

    ProjectSidebarList *list() const { return m_list; }
    ProjectSidebarModel *model() const { return m_model; }
    QToolButton *closeButton() const { return m_closeButton; }
    QToolButton *importButton() const { return m_importButton; }
    QToolButton *renameProjectButton() const { return m_renameProjectButton; }

    // The list row of a destination, or an invalid index when none shows it.
    QModelIndex indexFor(const ProjectSidebarItem &destination) const;
    // The context menu of a recording row, built for that row now; null for any other row.
    QMenu *contextMenuFor(const QUuid &recordingId);
    // The section headers as shown, in order.
    QStringList sectionTitles() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void refreshToolbarSymbols();
    void showSelection();
    void selectionChangedInList();
    void animateRunningRows();

    ProjectViewState &m_state;
    ProjectSidebarModel *m_model;
    ProjectSidebarList *m_list;
    QToolButton *m_closeButton;
    QToolButton *m_importButton;
    QToolButton *m_renameProjectButton;
    QMenu *m_contextMenu = nullptr;
    QTimer *m_spinnerTimer;
    bool m_isUpdatingSelection = false;
};

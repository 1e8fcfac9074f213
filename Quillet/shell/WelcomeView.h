#pragma once

#include "design/PaperSurface.h"

#include <QWidget>

class AppState;
class BrevaneButton;
class QVBoxLayout;

// The start window while no project is open: what Quillet is, new and open, the projects opened lately
// that still exist, and the privacy promise. Every action is one call into the application state.
class WelcomeView : public PaperSurface<QWidget>
{
    Q_OBJECT

public:
    explicit WelcomeView(AppState &appState, QWidget *parent = nullptr);

    BrevaneButton *newProjectButton() const { return m_newProjectButton; }
    BrevaneButton *openProjectButton() const { return m_openProjectButton; }
    // The recent-projects block; absent (nullptr) while no stored project exists on disk.
    QWidget *recentProjectsList() const { return m_recentProjectsList; }

    // Derives the list again: the existence of each package is tested now.
    void rebuildRecentProjects();

protected:
    void showEvent(QShowEvent *event) override;

private:
    AppState &m_appState;
    BrevaneButton *m_newProjectButton;
    BrevaneButton *m_openProjectButton;
    QVBoxLayout *m_recentSlot;
    QWidget *m_recentProjectsList = nullptr;
};

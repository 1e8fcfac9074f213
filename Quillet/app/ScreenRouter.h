#pragma once

#include "ProjectSidebarItem.h"

#include <QWidget>

class ProjectViewState;
class QVBoxLayout;

// The project window's detail column: builds exactly one screen for the current destination and keeps
// it while that destination stays selected. A recording's screen is keyed by its id and by whether it is
// the transcript editor or the processing view, so moving between recordings always starts fresh.
class ScreenRouter : public QWidget
{
    Q_OBJECT

public:
    explicit ScreenRouter(ProjectViewState &state, QWidget *parent = nullptr);

    QWidget *currentScreen() const { return m_screen; }
    // Names the screen shown: "guide", "dashboard", "editor:<id>", "processing:<id>", "notFound:<id>" or the
    // destination's title.
    const QString &screenKey() const { return m_screenKey; }

    void route();

private:
    QString keyFor(const ProjectSidebarItem &destination) const;
    QWidget *build(const ProjectSidebarItem &destination);

    ProjectViewState &m_state;
    QVBoxLayout *m_layout;
    QWidget *m_screen = nullptr;
    QString m_screenKey;
};

#include "ScreenRouter.h"

#include "ProjectViewState.h"

#include <QVBoxLayout>

ScreenRouter::ScreenRouter(ProjectViewState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    connect(&m_state, &ProjectViewState::selectionChanged, this, &ScreenRouter::route);
    connect(&m_state, &ProjectViewState::recordingsChanged, this, &ScreenRouter::route);
    connect(&m_state, &ProjectViewState::statusOverridesChanged, this, &ScreenRouter::route);
    route();
}

void ScreenRouter::route()
{
    const ProjectSidebarItem destination = m_state.selection().value_or(ProjectSidebarItem::researchHome());
    const Identity identity { destination, DestinationTable::screenFor(m_state, destination) };
    if (m_screen && identity == m_identity)
        return;
    if (m_screen) {
        m_layout->removeWidget(m_screen);
        m_screen->hide();
        m_screen->deleteLater();
    }
    m_identity = identity;
    m_screen = DestinationTable::buildScreen(m_state, ScreenContext { m_state.session(), m_state, destination }, this);
    m_layout->addWidget(m_screen);
    // A hand-off serves only the screen's first load; a later visit starts without a preselection.
    if (destination == ProjectSidebarItem::findings())
        m_state.consumeFindingHandOff();
    else if (destination == ProjectSidebarItem::researchMemos())
        m_state.consumeMemoHandOff();
    emit screenChanged();
}

void ScreenRouter::focusScreen()
{
    if (!m_screen)
        return;
    // The screen is shown a moment after it is built, so its controls are not visible yet: a control hidden on
    // purpose is told apart from the rest by its own flag. A screen with no control yet (its rows come once its
    // data is in) takes the keyboard itself as it comes on screen; Tab goes on from there.
    const auto takes = [this](const QWidget *control) {
        return m_screen->isAncestorOf(control) && (control->focusPolicy() & Qt::TabFocus) && control->isEnabled()
            && control->isVisibleTo(m_screen);
    };
    // Where the keyboard last was in this screen, when that control still takes it: the researcher's place.
    QWidget *target = m_screen->focusWidget();
    if (!target || !takes(target)) {
        target = m_screen;
        if (!m_screen->focusProxy()) {
            for (QWidget *candidate = m_screen->nextInFocusChain(); candidate != m_screen;
                 candidate = candidate->nextInFocusChain()) {
                // A toolbar's overflow button ("»") is no place to start: Space there opens its menu.
                if (takes(candidate) && candidate->objectName() != QLatin1String("qt_toolbar_ext_button")) {
                    target = candidate;
                    break;
                }
            }
        }
    }
    // As a shortcut moves it: the focus ring shows where Space and Return now go.
    target->setFocus(Qt::ShortcutFocusReason);
}

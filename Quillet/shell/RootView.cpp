#include "RootView.h"

#include "AppState.h"
#include "ProjectOpeningBanner.h"
#include "ProjectSidebarView.h"
#include "ProjectView.h"
#include "ProjectViewState.h"
#include "ScreenRouter.h"
#include "WelcomeView.h"
#include "design/BrevaneAlert.h"

#include <QApplication>
#include <QMessageBox>
#include <QStackedLayout>
#include <QVBoxLayout>

RootView::RootView(AppState &appState, QWidget *parent)
    : QWidget(parent)
    , m_appState(appState)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_openingBanner = new ProjectOpeningBanner(this);
    column->addWidget(m_openingBanner);
    m_pages = new QWidget(this);
    column->addWidget(m_pages, 1);
    m_stack = new QStackedLayout(m_pages);
    m_welcomeView = new WelcomeView(m_appState, m_pages);
    m_stack->addWidget(m_welcomeView);
    connect(&m_appState, &AppState::currentBundleChanged, this, &RootView::showCurrentBundle);
    connect(&m_appState, &AppState::presentedErrorChanged, this, &RootView::showPresentedError);
    connect(&m_appState, &AppState::openingChanged, this, &RootView::showOpening);
    connect(m_openingBanner, &ProjectOpeningBanner::cancelRequested, &m_appState, &AppState::cancelOpening);
    showCurrentBundle();
    showOpening();
}

void RootView::showOpening()
{
    // The page shown takes input exactly while the project does, by the rule the menus follow too: not while another
    // project is on its way (the band names it), a question of a leave is up, or the application quits. This is the
    // one place that says so for the page and everything it opened (its sheets and save panels are its children).
    const bool opening = m_appState.isOpening();
    if (opening)
        m_openingBanner->showOpening(m_appState.openingName(), m_appState.isCreating(), !m_appState.isCreating());
    else
        m_openingBanner->hide();
    const bool bandCame = opening && !std::exchange(m_bandShown, opening);
    if (!m_appState.projectTakesInput()) {
        if (m_pages->isEnabled()) {
            // What the researcher did before was saved when the project was asked to go, and whatever came now would
            // be lost with it. Where the keyboard was in this window (even while a panel of it was active) is where
            // it goes back if the project stays.
            QWidget *focus = window()->focusWidget();
            m_focusBeforeOpening = focus && m_pages->isAncestorOf(focus) ? focus : nullptr;
            m_viewBeforeOpening = m_projectView;
            m_pages->setEnabled(false);
            keepAlertsAnswerable(*m_pages);
        }
        // The keyboard waits on the band, away from any control a stray key would press.
        if (bandCame)
            m_openingBanner->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (m_pages->isEnabled())
        return;
    m_pages->setEnabled(true);
    const QPointer<QWidget> focusBefore = std::exchange(m_focusBeforeOpening, nullptr);
    const bool stayed = m_projectView == m_viewBeforeOpening;
    m_viewBeforeOpening.clear();
    QWidget *page = m_stack->currentWidget();
    // The keyboard is placed in this window even while an alert about the failed open has it: it comes back here
    // once the alert is answered, and must not come back to the band, which is gone.
    if (QApplication::focusWidget() && page->isAncestorOf(QApplication::focusWidget()))
        return;
    if (stayed && m_projectView && page == m_projectView) {
        // The project stayed (the open failed or was given up, or the question was answered Cancel): the keyboard
        // goes back where it was, or into the screen when that has gone meanwhile.
        m_projectView->keepKeyboardInScreen(ProjectView::Keyboard::toScreen, focusBefore);
    } else if (m_projectView && page == m_projectView) {
        // A project that landed starts in its sidebar's list, as its window always opens.
        m_projectView->sidebar()->list()->setFocus(Qt::OtherFocusReason);
    } else {
        m_welcomeView->setFocus(Qt::OtherFocusReason);
    }
}

void RootView::keepAlertsAnswerable(QWidget &page)
{
    // An alert up in the page as it stops taking input only tells: it is still read and answered, or, being modal, it
    // would hold the window with nothing that answers it.
    const QList<QMessageBox *> alerts = page.findChildren<QMessageBox *>();
    for (QMessageBox *alert : alerts) {
        if (BrevaneAlert::onlyTells(alert))
            alert->setEnabled(true);
    }
}

RootView::~RootView() = default;

QMessageBox *RootView::openErrorAlert() const
{
    return m_alert;
}

void RootView::showCurrentBundle()
{
    const std::optional<QProjectBundle> &bundle = m_appState.currentBundle();
    if (!bundle) {
        if (m_projectView) {
            retireProjectView();
            m_projectView = nullptr;
            m_projectRoot.clear();
        }
        m_stack->setCurrentWidget(m_welcomeView);
        window()->setWindowTitle(tr("Quillet"));
        return;
    }
    // The same package keeps its window and the window's state (its session took the new handle); another
    // package starts afresh.
    if (m_projectView && bundle->rootURL() == m_projectRoot)
        return;
    if (m_projectView)
        retireProjectView();
    m_projectRoot = bundle->rootURL();
    m_projectView = new ProjectView(
        m_appState, std::make_unique<ProjectViewState>(m_appState, *m_appState.currentSession()), m_pages);
    m_stack->addWidget(m_projectView);
    m_stack->setCurrentWidget(m_projectView);
    window()->setWindowTitle(m_projectView->windowTitle());
    // The project window's title is the project's, marked when the project cannot be written.
    connect(m_projectView, &QWidget::windowTitleChanged, this,
            [this](const QString &title) { window()->setWindowTitle(title); });
}

void RootView::retireProjectView()
{
    // A failure told in the project window that goes is not lost with it: its alert stays until it is read.
    const QList<QMessageBox *> alerts = m_projectView->findChildren<QMessageBox *>();
    for (QMessageBox *alert : alerts) {
        if (!alert->isVisible() || !BrevaneAlert::onlyTells(alert))
            continue;
        alert->setParent(this, alert->windowFlags());
        alert->open();
    }
    // Until it is deleted the old window still hears the application state: it must not retitle this one.
    m_projectView->disconnect(this);
    m_stack->removeWidget(m_projectView);
    m_projectView->deleteLater();
}

void RootView::showPresentedError()
{
    if (!m_appState.presentedError())
        return;
    if (m_alert) {
        m_alert->disconnect(this);
        m_alert->close();
        m_alert->deleteLater();
    }
    // Failures that outlived their screen and window come under their own title.
    const AppAlertError &error = *m_appState.presentedError();
    m_alert
        = BrevaneAlert::error(this, error.title.isEmpty() ? tr("Couldn't Open Project") : error.title, error.message);
    connect(m_alert, &QMessageBox::finished, this, [this] { m_appState.clearPresentedError(); });
    m_alert->open();
}

#include "RootView.h"

#include "AppState.h"
#include "ProjectView.h"
#include "ProjectViewState.h"
#include "WelcomeView.h"
#include "design/BrevaneAlert.h"

#include <QMessageBox>
#include <QStackedLayout>

RootView::RootView(AppState &appState, QWidget *parent)
    : QWidget(parent)
    , m_appState(appState)
{
    m_stack = new QStackedLayout(this);
    m_welcomeView = new WelcomeView(m_appState, this);
    m_stack->addWidget(m_welcomeView);
    connect(&m_appState, &AppState::currentBundleChanged, this, &RootView::showCurrentBundle);
    connect(&m_appState, &AppState::presentedErrorChanged, this, &RootView::showPresentedError);
    showCurrentBundle();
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
    m_projectView = new ProjectView(m_appState,
                                    std::make_unique<ProjectViewState>(m_appState, *m_appState.currentSession()), this);
    m_stack->addWidget(m_projectView);
    m_stack->setCurrentWidget(m_projectView);
    window()->setWindowTitle(m_projectView->windowTitle());
    // The project window's title is the project's, marked when the project cannot be written.
    connect(m_projectView, &QWidget::windowTitleChanged, this,
            [this](const QString &title) { window()->setWindowTitle(title); });
}

void RootView::retireProjectView()
{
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

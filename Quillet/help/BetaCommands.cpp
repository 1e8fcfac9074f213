/*
 * Adds the Help menu to a menu bar and wires each entry to its action. The guide, shortcut and
 * feedback entries build their URL when clicked and hand it to the desktop, together with the
 * window that is to show a failure. The update check runs inside its own menu item, and About only
 * leaves as a signal.
 */
#include "BetaCommands.h"

#include "CheckForUpdatesMenuItem.h"
#include "QuilletVersion.h"
#include "services/DesktopHandOff.h"
#include "services/UpdateChecker.h"

#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSysInfo>

BetaCommands::BetaCommands(QMenuBar *menuBar, QObject *parent)
    : QObject(parent)
{
    m_menu = menuBar->addMenu(tr("&Help"));
    m_menu->setObjectName(QStringLiteral("helpMenu"));
    // A desktop with no browser or mail program is told about, with the address to copy.
    const QPointer<QMenuBar> bar(menuBar);
    // The window is looked up at each click, so it is the one the bar sits in by then, or null
    // once the bar is gone.
    const auto window = [bar]() -> QWidget * { return bar ? bar->window() : nullptr; };
    m_menu->addAction(tr("Quillet User Guide"), this, [window] { DesktopHandOff::openUrl(userGuideURL(), window()); });
    m_menu->addAction(tr("Keyboard Shortcuts"), this,
                      [window] { DesktopHandOff::openUrl(keyboardShortcutsURL(), window()); });
    m_menu->addSeparator();
    m_menu->addAction(tr("Send Feedback\u2026"), this, [window] {
        const QUrl mail = feedbackMailURL();
        if (mail.isValid())
            DesktopHandOff::openUrl(mail, window());
    });
    m_menu->addSeparator();
    m_checkForUpdates = new CheckForUpdatesMenuItem(this);
    m_menu->addAction(m_checkForUpdates);
    QAction *about = m_menu->addAction(tr("About Quillet"), this, [this] { emit aboutRequested(); });
    about->setMenuRole(QAction::AboutRole);
}

QUrl BetaCommands::userGuideURL()
{
    return QUrl(UpdateChecker::productSite().toString() + QStringLiteral("/guide"));
}

QUrl BetaCommands::keyboardShortcutsURL()
{
    // The whole string is parsed, so "#shortcuts" becomes the fragment and not part of the path.
    return QUrl(UpdateChecker::productSite().toString() + QStringLiteral("/guide#shortcuts"));
}

QString BetaCommands::feedbackSubject()
{
    return tr("Quillet Beta Feedback (v%1)").arg(UpdateChecker::currentVersion());
}

QString BetaCommands::feedbackBody()
{
    // Two empty lines on top for the researcher's words, then what the reply needs to know.
    return QStringLiteral("\n\n\u2014\nQuillet %1\n%2")
        .arg(UpdateChecker::currentVersion(), QSysInfo::prettyProductName());
}

QUrl BetaCommands::feedbackMailURL()
{
    // Subject and body are encoded separately: an "&" becomes %26 and a line break %0A, so neither
    // can end its field. Strict parsing turns a malformed result into an invalid URL, which the
    // menu entry then ignores.
    const QByteArray encoded = QByteArrayLiteral("mailto:")
        + QUrl::toPercentEncoding(QStringLiteral(QUILLET_FEEDBACK_ADDRESS), "@") + QByteArrayLiteral("?subject=")
        + QUrl::toPercentEncoding(feedbackSubject()) + QByteArrayLiteral("&body=")
        + QUrl::toPercentEncoding(feedbackBody());
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

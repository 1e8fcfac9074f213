/*
 * Hands addresses and files to the desktop and, when that fails, shows an alert that offers the
 * text for copying. Both public hand-offs go through the replaceable set of services held by
 * current(). openUrl knows the result within the call. revealInFileManager carries on in a
 * callback, which may run before it returns or seconds later, and tries the containing folder
 * before it resorts to the alert.
 */
#include "DesktopHandOff.h"

#include "design/BrevaneAlert.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

namespace {

// A file manager that has not replied by then counts as failed, and the fallback starts.
constexpr int fileManagerTimeoutMilliseconds = 3000;

// DesktopHandOff is no QObject and so has no tr(); the context name is given by hand.
QString translated(const char *text)
{
    return QCoreApplication::translate("DesktopHandOff", text);
}

// The file manager answers on the session bus; asked asynchronously, because one that hangs must not freeze the
// window for the call's time-out.
void showItemInFileManager(const QString &path, std::function<void(bool)> answered)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a bus the answer comes before this function returns, so a callback must cope with
    // both timings.
    if (!bus.isConnected()) {
        answered(false);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList { QUrl::fromLocalFile(path).toString() } << QString();
    // The watcher has no parent. It emits finished on a reply, an error or a time-out alike, and
    // its handler deletes it.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, fileManagerTimeoutMilliseconds));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [answered = std::move(answered)](QDBusPendingCallWatcher *finished) {
                         finished->deleteLater();
                         answered(!finished->isError());
                     });
}

// Built on first use and returned by reference, so that replaceServices can swap the contents in
// place.
DesktopHandOff::Services &current()
{
    static DesktopHandOff::Services services = DesktopHandOff::desktopServices();
    return services;
}

void offerToCopy(QWidget *parent, const QString &title, const QString &message, const QString &copyTitle,
                 const QString &text)
{
    QMessageBox *alert = BrevaneAlert::error(parent, title, message);
    alert->setObjectName(QStringLiteral("handOffAlert"));
    QPushButton *copy = alert->addButton(copyTitle, QMessageBox::ActionRole);
    copy->setObjectName(QStringLiteral("copyButton"));
    // Copying is what the alert is for, so Return does it; Escape closes it as it closes every alert (with a second
    // button beside "OK" the box would not pick one for Escape itself).
    alert->setDefaultButton(copy);
    alert->setEscapeButton(alert->button(QMessageBox::Ok));
    // The text is captured by value, because open() returns at once and the alert outlives this
    // call.
    QObject::connect(copy, &QPushButton::clicked, alert, [text] { QGuiApplication::clipboard()->setText(text); });
    alert->open();
}

} // namespace

DesktopHandOff::Services DesktopHandOff::desktopServices()
{
    return Services { [](const QUrl &url) { return QDesktopServices::openUrl(url); }, &showItemInFileManager };
}

DesktopHandOff::Services DesktopHandOff::replaceServices(Services services)
{
    // After the swap the parameter holds the previous services; passing them back in a second call
    // restores them.
    std::swap(current(), services);
    return services;
}

void DesktopHandOff::openUrl(const QUrl &url, QWidget *parent)
{
    if (current().openUrl(url))
        return;
    // A mail is written from wherever the researcher writes mail: its recipient is what they need.
    const bool isMail = url.scheme() == QStringLiteral("mailto");
    // For a mailto address, path() is the recipient without the scheme or a query such as a
    // subject.
    const QString address = isMail ? url.path() : url.toDisplayString();
    const QString message = isMail ? translated("No mail program on this computer opened a new message to %1. Copy "
                                                "the address to write from the mail program or web mail you use.")
                                   : translated("No web browser on this computer opened %1. Copy the address to open "
                                                "it in a browser yourself.");
    offerToCopy(parent, isMail ? translated("Couldn't Start an Email") : translated("Couldn't Open Web Page"),
                message.arg(address), translated("Copy Address"), address);
}

void DesktopHandOff::revealInFileManager(const QString &path, QWidget *parent)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const QPointer<QWidget> guardedParent(parent);
    // A null guarded pointer alone could mean "no parent given" or "parent destroyed"; only the
    // second drops the alert.
    const bool hasParent = parent != nullptr;
    current().showItem(absolute, [absolute, guardedParent, hasParent](bool shown) {
        // For /a/b/c.txt the fallback opens /a/b. It is tried only when showing the item failed.
        if (shown || current().openUrl(QUrl::fromLocalFile(QFileInfo(absolute).absolutePath())))
            return;
        // The screen may have gone while the file manager was asked.
        if (hasParent && !guardedParent)
            return;
        const QString shownPath = QDir::toNativeSeparators(absolute);
        offerToCopy(guardedParent, translated("Couldn't Show in File Manager"),
                    translated("No file manager on this computer could show %1. Copy its location to find it "
                               "yourself.")
                        .arg(shownPath),
                    translated("Copy Location"), shownPath);
    });
}

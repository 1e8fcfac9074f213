#pragma once

#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

// Hands addresses and files to the desktop: web pages to the browser, mail drafts to the mail program, a project to
// the file manager. When nothing on this computer takes one, the researcher is told so and offered the address to
// copy, rather than left with a click that did nothing.
class DesktopHandOff
{
public:
    struct Services
    {
        // Opens the address with the desktop's default application; false when none took it.
        std::function<bool(const QUrl &)> openUrl;
        // Asks the file manager to show the item selected; `answered` runs once, with whether one did.
        std::function<void(const QString &path, std::function<void(bool)> answered)> showItem;
    };

    DesktopHandOff() = delete;

    // What this desktop offers: QDesktopServices, and the file manager's org.freedesktop.FileManager1 interface.
    static Services desktopServices();
    // Puts the services every hand-off goes through in place and gives back those it replaces; tests put their own.
    static Services replaceServices(Services services);

    // Opens a web page or a new mail. When that fails, an alert over `parent` says what could not be opened and
    // offers to copy the web address, or the mail's recipient.
    static void openUrl(const QUrl &url, QWidget *parent);
    // Shows the file or folder selected in the file manager, else opens the folder that holds it. When neither
    // works, an alert over `parent` says so and offers to copy the path.
    static void revealInFileManager(const QString &path, QWidget *parent);
};

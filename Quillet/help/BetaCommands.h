#pragma once

#include <QObject>
#include <QUrl>

class CheckForUpdatesMenuItem;
class QAction;
class QMenu;
class QMenuBar;

// The Help menu: the user guide and its keyboard-shortcut section on the product web site, a pre-filled
// feedback mail, the update check and the About window. Linux applications keep About and the update check in
// Help, as there is no application menu to hold them.
class BetaCommands : public QObject
{
    Q_OBJECT

public:
    BetaCommands(QMenuBar *menuBar, QObject *parent = nullptr);

    QMenu *menu() const { return m_menu; }
    CheckForUpdatesMenuItem *checkForUpdates() const { return m_checkForUpdates; }

    static QUrl userGuideURL();
    static QUrl keyboardShortcutsURL();
    // A new message to the feedback address, its subject naming the running version and its body, below two
    // empty lines for the researcher, naming the version and the operating system.
    static QUrl feedbackMailURL();
    static QString feedbackSubject();
    static QString feedbackBody();

signals:
    void aboutRequested();

private:
    QMenu *m_menu;
    CheckForUpdatesMenuItem *m_checkForUpdates;
};

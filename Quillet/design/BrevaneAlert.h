#pragma once

#include <QString>

class QMessageBox;
class QPushButton;
class QWidget;

// The window's alerts, one way for every screen: window-modal, the fixed title ("Couldn't Save Code") as the
// window title and the heading, the message as plain text (it may carry what a researcher or a model wrote), and
// wide enough that the window manager does not cut the title short. Each deletes itself when closed.
class BrevaneAlert
{
public:
    BrevaneAlert() = delete;

    // An error with a single "OK"; open it with open() and react to finished(). It takes input even when its parent
    // takes none: it only tells, and must never hold the window unanswerable.
    static QMessageBox *error(QWidget *parent, const QString &title, const QString &message);
    // Whether `widget` is an alert made by error(): it asks nothing, so it is answered whatever the page under it.
    static bool onlyTells(const QWidget *widget);

    // A confirmation of something that cannot be undone: Cancel is the default and the Escape button, so Return
    // never destroys anything by accident. `destructiveButton` receives the button that confirms.
    static QMessageBox *confirmDestructive(QWidget *parent, const QString &title, const QString &message,
                                           const QString &destructiveTitle, QPushButton **destructiveButton);

    // Widens a message box so its window title fits the title bar.
    static void fitTitle(QMessageBox *box);
};

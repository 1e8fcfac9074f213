#include "BrevaneAlert.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace {

QMessageBox *makeBox(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &message)
{
    auto *box = new QMessageBox(parent);
    box->setIcon(icon);
    box->setTextFormat(Qt::PlainText);
    box->setWindowTitle(title);
    box->setText(title);
    box->setInformativeText(message);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    return box;
}

const char onlyTellsProperty[] = "brevaneAlertOnlyTells";

} // namespace

QMessageBox *BrevaneAlert::error(QWidget *parent, const QString &title, const QString &message)
{
    QMessageBox *box = makeBox(parent, QMessageBox::Warning, title, message);
    box->setStandardButtons(QMessageBox::Ok);
    box->setDefaultButton(QMessageBox::Ok);
    fitTitle(box);
    // Made in a page that takes no input (another project is on its way), it would hold the window, being modal, with
    // nothing that answers it: a window of its own takes input whatever its parent does.
    box->setProperty(onlyTellsProperty, true);
    box->setEnabled(true);
    return box;
}

bool BrevaneAlert::onlyTells(const QWidget *widget)
{
    return widget && widget->property(onlyTellsProperty).toBool();
}

QMessageBox *BrevaneAlert::confirmDestructive(QWidget *parent, const QString &title, const QString &message,
                                              const QString &destructiveTitle, QPushButton **destructiveButton)
{
    QMessageBox *box = makeBox(parent, QMessageBox::Warning, title, message);
    QPushButton *destroy = box->addButton(destructiveTitle, QMessageBox::DestructiveRole);
    QPushButton *cancel = box->addButton(QMessageBox::Cancel);
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    // The default button takes Return; give it the keyboard too, so the focus ring shows where Return goes.
    cancel->setFocus();
    if (destructiveButton)
        *destructiveButton = destroy;
    fitTitle(box);
    return box;
}

void BrevaneAlert::fitTitle(QMessageBox *box)
{
    // The title bar also shows the application's name after the title, plus its buttons and the icon.
    const QString shown = box->windowTitle() + QStringLiteral(" \u2014 ") + QApplication::applicationDisplayName();
    const int wanted = QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(shown) + 160;
    // On the heading, which the box keeps: the box lays itself out anew when a message or an icon is set later
    // (an alert whose message follows what it asks about), and a width kept in its layout went with the old one.
    const auto *icon = box->findChild<QLabel *>(QStringLiteral("qt_msgboxex_icon_label"));
    if (auto *heading = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label")))
        heading->setMinimumWidth(wanted - (icon ? icon->sizeHint().width() : 0));
}

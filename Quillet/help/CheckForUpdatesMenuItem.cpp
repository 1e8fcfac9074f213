/*
 * Runs the update check behind one menu action and turns its result into an alert. A trigger leads
 * to startCheck, which locks the item and starts UpdateChecker; the callback unlocks it, builds
 * the alert with present and emits presented. The text, the enabled state and the running flag
 * change together in setChecking. The alert is shown without blocking, so its buttons act through
 * connections made beforehand.
 */
#include "CheckForUpdatesMenuItem.h"

#include "design/BrevaneAlert.h"
#include "services/DesktopHandOff.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

CheckForUpdatesMenuItem::CheckForUpdatesMenuItem(QObject *parent)
    : QAction(parent)
    , m_manifestURL(UpdateChecker::versionURL())
{
    setObjectName(QStringLiteral("checkForUpdates"));
    // Also gives the action its first text, as the constructor sets none.
    setChecking(false);
    connect(this, &QAction::triggered, this, &CheckForUpdatesMenuItem::startCheck);
}

void CheckForUpdatesMenuItem::startCheck()
{
    // The flag holds from here until the callback, so a second call cannot start an overlapping
    // check.
    if (m_isChecking)
        return;
    setChecking(true);
    UpdateChecker::check(
        this,
        [this](const UpdateCheckResult &result) {
            // The item is usable again before the alert asks for attention.
            setChecking(false);
            // The active window is read when the result arrives, not when the check began. It may
            // be null, and the alert then has no parent.
            emit presented(present(result, QApplication::activeWindow()));
        },
        m_manifestURL);
}

void CheckForUpdatesMenuItem::setChecking(bool isChecking)
{
    m_isChecking = isChecking;
    setText(isChecking ? tr("Checking for Updates\u2026") : tr("Check for Updates\u2026"));
    setEnabled(!isChecking);
}

QString CheckForUpdatesMenuItem::updateMessage(const UpdateCheckResult &result)
{
    QString message = tr("You have %1.").arg(result.current);
    const QString notes = UpdateChecker::latestReleaseNotes(result.notes);
    // Without notes the message is the single sentence, with no trailing blank line.
    if (!notes.isEmpty())
        message += QStringLiteral("\n\n") + notes;
    return message;
}

QMessageBox *CheckForUpdatesMenuItem::present(const UpdateCheckResult &result, QWidget *parent)
{
    auto *box = new QMessageBox(parent);
    // The box deletes itself on closing, so callers must not keep the returned pointer beyond
    // that.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    box->setTextFormat(Qt::PlainText);
    box->setIcon(QMessageBox::Information);
    QString title;
    switch (result.kind) {
    case UpdateCheckResult::Kind::upToDate:
        title = tr("You're Up to Date");
        box->setInformativeText(tr("Quillet %1 is the latest beta build.").arg(result.current));
        box->setDefaultButton(box->addButton(QMessageBox::Ok));
        break;
    case UpdateCheckResult::Kind::updateAvailable: {
        title = tr("Quillet %1 Is Available").arg(result.latest);
        box->setInformativeText(updateMessage(result));
        QPushButton *download = box->addButton(tr("Download"), QMessageBox::AcceptRole);
        QPushButton *later = box->addButton(tr("Later"), QMessageBox::RejectRole);
        QPushButton *changes = box->addButton(tr("See All Changes"), QMessageBox::ActionRole);
        box->setDefaultButton(download);
        // Escape and closing the window count as Later, which has no handler and so only dismisses
        // the alert.
        box->setEscapeButton(later);
        // Copied for the click handler, which runs after present has returned and the result may
        // be gone.
        const QUrl downloadURL = result.downloadURL;
        // The alert closes as its button is clicked, so a failure is told over the window it was shown over.
        const QPointer<QWidget> owner(parent);
        QObject::connect(download, &QPushButton::clicked, box,
                         [downloadURL, owner] { DesktopHandOff::openUrl(downloadURL, owner); });
        QObject::connect(changes, &QPushButton::clicked, box,
                         [owner] { DesktopHandOff::openUrl(UpdateChecker::changelogURL(), owner); });
        break;
    }
    case UpdateCheckResult::Kind::failed:
        title = tr("Couldn't Check for Updates");
        box->setIcon(QMessageBox::Warning);
        box->setInformativeText(result.message);
        box->setDefaultButton(box->addButton(QMessageBox::Ok));
        break;
    }
    box->setWindowTitle(title);
    box->setText(title);
    BrevaneAlert::fitTitle(box);
    box->show();
    return box;
}

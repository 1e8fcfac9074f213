/*
 * Words the question asked before a recording is deleted and opens it without blocking; the
 * deletion itself is left to the callback. Since open() returns before the answer, whatever the
 * callback captures has to live until the box is finished.
 */
#include "RecordingDeleteConfirmation.h"

#include "design/BrevaneAlert.h"

#include <QMessageBox>
#include <QPushButton>

QString RecordingDeleteConfirmation::title()
{
    return tr("Delete This Recording?");
}

QString RecordingDeleteConfirmation::message(const Recording &recording)
{
    return tr("This permanently deletes %1, its transcript, and any codes applied to it. The source media file is "
              "also removed. This can't be undone.")
        .arg(recording.displayName);
}

QMessageBox *RecordingDeleteConfirmation::open(QWidget *parent, const Recording &recording,
                                               std::function<void()> onDelete)
{
    QPushButton *remove = nullptr;
    QMessageBox *box = BrevaneAlert::confirmDestructive(parent, title(), message(recording), tr("Delete"), &remove);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(box, &QMessageBox::finished, box, [box, remove, onDelete = std::move(onDelete)] {
        // Compares the button rather than a result code, so closing the box with Escape doesn't
        // run the callback.
        if (box->clickedButton() == remove)
            onDelete();
    });
    box->open();
    return box;
}

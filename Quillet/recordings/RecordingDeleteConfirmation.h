#pragma once

#include <BrevaneModel/Recording.h>

#include <QCoreApplication>
#include <QString>

#include <functional>

class QMessageBox;
class QWidget;

// "Delete This Recording?": the question asked before a recording is deleted for good. Cancel is the default
// button, so a stray Return deletes nothing.
class RecordingDeleteConfirmation
{
    Q_DECLARE_TR_FUNCTIONS(RecordingDeleteConfirmation)

public:
    static QString title();
    static QString message(const Recording &recording);
    // Opens the question window-modal over `parent`; `onDelete` runs when Delete is chosen, nothing otherwise. The
    // box deletes itself once answered.
    static QMessageBox *open(QWidget *parent, const Recording &recording, std::function<void()> onDelete);
};

/*
 * Shows the file name and progress that its owner hands to showProgress(), in thousandths.
 */
#include "RecordingImportProgressDialog.h"

#include <QLabel>

RecordingImportProgressDialog::RecordingImportProgressDialog(QWidget *parent)
    : QProgressDialog(parent)
{
    setWindowModality(Qt::WindowModal);
    setWindowTitle(tr("Import Recording"));
    setRange(0, 1000);
    setMinimumDuration(400);
    // Reaching 1000 neither hides nor resets the dialog: its owner does that.
    setAutoClose(false);
    setAutoReset(false);
    // The file's name is the researcher's: never read as markup.
    auto *label = new QLabel(this);
    label->setTextFormat(Qt::PlainText);
    setLabel(label);
}

void RecordingImportProgressDialog::showProgress(const QString &fileName, double fraction)
{
    setLabelText(tr("Copying %1 into the project\u2026").arg(fileName));
    // Drops what is below a thousandth: 0.2567 gives 256.
    setValue(int(fraction * 1000.0));
}

#pragma once

#include <QProgressDialog>

// "Import Recording": how far the copy of a file into the project is, with Cancel to stop it. A short copy comes
// and goes without the dialog flashing up.
class RecordingImportProgressDialog : public QProgressDialog
{
    Q_OBJECT

public:
    explicit RecordingImportProgressDialog(QWidget *parent = nullptr);

    void showProgress(const QString &fileName, double fraction);
};

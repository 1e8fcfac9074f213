#include "ProjectSavePanel.h"

#include "AppState.h"
#include "ProjectOpenPanel.h"
#include "design/BrevaneAlert.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

ProjectSavePanel::ProjectSavePanel(QWidget *parent)
    : QFileDialog(parent, tr("New Quillet Project"))
{
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    // Qt's own panel, so accepting and entering folders can be intercepted the same way on every desktop.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setNameFilter(tr("Quillet projects (*.qproj)"));
    setDefaultSuffix(QStringLiteral("qproj"));
    setDirectory(QDir::homePath());
    selectFile(QStringLiteral("Untitled.qproj"));
    connect(this, &QFileDialog::directoryEntered, this, &ProjectSavePanel::enteredFolder);
}

void ProjectSavePanel::accept()
{
    const QStringList chosen = selectedFiles();
    if (chosen.size() != 1)
        return;
    QString path = QDir::cleanPath(chosen.first());
    if (!ProjectOpenPanel::isPackagePath(path))
        path += QStringLiteral(".qproj");
    if (const QString reason = AppState::newProjectRefusal(path); !reason.isEmpty()) {
        // The panel stays open on the folder it shows, with the name as typed, so the researcher can change it.
        BrevaneAlert::error(this, tr("Couldn't Create Project"), reason)->open();
        return;
    }
    QDialog::accept();
    emit packageChosen(path);
}

void ProjectSavePanel::enteredFolder(const QString &path)
{
    if (ProjectOpenPanel::isPackagePath(path))
        setDirectory(QFileInfo(QDir::cleanPath(path)).path());
}

#include "ProjectOpenPanel.h"

#include <QDir>
#include <QFileInfo>

ProjectOpenPanel::ProjectOpenPanel(QWidget *parent)
    : QFileDialog(parent, tr("Open Quillet Project"))
{
    setFileMode(QFileDialog::Directory);
    setOption(QFileDialog::ShowDirsOnly, true);
    // Qt's own panel, so entering a folder can be intercepted the same way on every desktop.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setDirectory(QDir::homePath());
    setLabelText(QFileDialog::Accept, tr("Open"));
    connect(this, &QFileDialog::directoryEntered, this, &ProjectOpenPanel::enteredFolder);
}

bool ProjectOpenPanel::isPackagePath(const QString &path)
{
    return QFileInfo(path).suffix().compare(QStringLiteral("qproj"), Qt::CaseInsensitive) == 0;
}

void ProjectOpenPanel::accept()
{
    const QStringList chosen = selectedFiles();
    if (chosen.size() == 1 && isPackagePath(chosen.first())) {
        const QString path = QDir::cleanPath(chosen.first());
        QDialog::accept();
        emit packageChosen(path);
        return;
    }
    // Anything else is a folder to look into, never a project.
    if (chosen.size() == 1 && QFileInfo(chosen.first()).isDir())
        setDirectory(chosen.first());
}

void ProjectOpenPanel::enteredFolder(const QString &path)
{
    if (!isPackagePath(path))
        return;
    // Entering a package opens it; the panel steps back to its parent so it never shows the inside.
    setDirectory(QFileInfo(QDir::cleanPath(path)).path());
    QDialog::accept();
    emit packageChosen(QDir::cleanPath(path));
}

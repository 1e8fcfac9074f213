#pragma once

#include <QFileDialog>

// The open panel for projects. A package is a folder ending in ".qproj": choosing or double-clicking one
// picks it instead of entering it, and any other folder can only be entered.
class ProjectOpenPanel : public QFileDialog
{
    Q_OBJECT

public:
    explicit ProjectOpenPanel(QWidget *parent = nullptr);

    static bool isPackagePath(const QString &path);

signals:
    void packageChosen(const QString &path);

public slots:
    void accept() override;

private:
    void enteredFolder(const QString &path);
};

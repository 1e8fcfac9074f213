#pragma once

#include <QFileDialog>

// The new-project panel. A package is a folder, so a name that matches an existing project must not browse into
// it, and no folder inside a package is offered as a place for a new one: the panel steps back out of a package
// it enters, and refuses a name that exists already or lies inside a package, saying why.
class ProjectSavePanel : public QFileDialog
{
    Q_OBJECT

public:
    explicit ProjectSavePanel(QWidget *parent = nullptr);

signals:
    void packageChosen(const QString &path);

public slots:
    void accept() override;

private:
    void enteredFolder(const QString &path);
};

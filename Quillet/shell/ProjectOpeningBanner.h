#pragma once

#include "design/BrevaneBanner.h"

class BrevaneButton;
class QProgressBar;

// The band the main window shows from the moment a project is asked for until it has opened or failed: it names
// the project, shows that work goes on, and offers Cancel for an open (a create is brief and is not given up).
// It takes the keyboard while the window waits, so that a stray key reaches neither the project being left nor
// Cancel: Tab reaches Cancel, Escape gives the open up.
class ProjectOpeningBanner : public BrevaneBanner
{
    Q_OBJECT

public:
    explicit ProjectOpeningBanner(QWidget *parent = nullptr);

    // `name` as the researcher knows the project; `canCancel` shows Cancel.
    void showOpening(const QString &name, bool creating, bool canCancel);
    BrevaneButton *cancelButton() const { return m_cancel; }

signals:
    void cancelRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QProgressBar *m_busy;
    BrevaneButton *m_cancel;
};

#pragma once

#include "design/PaperSurface.h"

#include <BrevaneModel/Code.h>

#include <QDialog>
#include <QPointer>
#include <QUrl>

#include <memory>

class BrevaneButton;
class BrevaneText;
class ProjectSession;
class QMessageBox;
class QStackedWidget;
class QVBoxLayout;
class ThemeDiscoveryState;

// "Discover Themes": the local model proposes recurring themes the codebook lacks, and the researcher adds the
// worthwhile ones as top-level codes one at a time. A run starts as the sheet opens; closing the sheet aborts a
// run still under way. It deletes itself once closed.
class ThemeDiscoverySheet : public PaperSurface<QDialog>
{
    Q_OBJECT

public:
    ThemeDiscoverySheet(ProjectSession &session, const QList<Code> &existingCodes, const QString &model,
                        const QUrl &localModelUrl, QWidget *parent = nullptr);
    ~ThemeDiscoverySheet() override;

    ThemeDiscoveryState &state() const { return *m_state; }
    BrevaneButton *closeButton() const { return m_closeButton; }
    BrevaneButton *tryAgainButton() const { return m_tryAgainButton; }
    // The card's buttons, by candidate name; for tests and accessibility.
    QList<BrevaneButton *> cardButtons(const QString &candidateName) const;

signals:
    // After every code the sheet added.
    void codebookChanged();

protected:
    void done(int result) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showPhase();
    void rebuildCards();
    void showSaveError();

    std::unique_ptr<ThemeDiscoveryState> m_state;
    QStackedWidget *m_phases = nullptr;
    QWidget *m_cardList = nullptr;
    QVBoxLayout *m_cardLayout = nullptr;
    BrevaneText *m_failureText = nullptr;
    BrevaneButton *m_tryAgainButton = nullptr;
    BrevaneText *m_count = nullptr;
    BrevaneButton *m_closeButton = nullptr;
    QPointer<QMessageBox> m_alert;
};

#pragma once

#include "design/PaperSurface.h"

#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <optional>

class BrevaneButton;
class FindingDetailView;
class FindingsWorkspaceState;
class ModelChangeWatch;
class ProjectSession;
class Navigator;
class QListView;
class QStackedWidget;

// The "Findings" screen: the rail of findings, the selected finding's detail, and the sheets that create findings,
// attach and refine evidence and review unlinked excerpts. It draws FindingsWorkspaceState and forwards input; the
// state's pending edits are saved when the screen goes (and, through the session, when the project closes).
class FindingsView : public PaperSurface<QWidget>
{
    Q_OBJECT

public:
    FindingsView(Navigator &window, ProjectSession &session, std::optional<QUuid> initialFindingID,
                 QWidget *parent = nullptr);
    ~FindingsView() override;

    FindingsWorkspaceState &state() const { return *m_state; }
    QListView *findingList() const { return m_list; }
    FindingDetailView *detail() const { return m_detail; }
    BrevaneButton *newFindingButton() const { return m_newFinding; }
    BrevaneButton *reviewButton() const { return m_review; }
    // The rail's list or its empty state, and the detail's editor or one of its two empty states, as shown now.
    QWidget *currentRail() const;
    QWidget *currentDetail() const;
    // The sheet or alert on screen now, if any.
    QDialog *presentedSheet() const;
    QMessageBox *presentedAlert() const { return m_alert; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void refreshRail();
    void refreshSelection();
    void refreshDetail();
    void present();
    void showAlert();

    FindingsWorkspaceState *m_state;
    BrevaneButton *m_newFinding;
    BrevaneButton *m_review;
    QStackedWidget *m_railStack;
    QListView *m_list;
    ModelChangeWatch *m_rowsChanging;
    QStackedWidget *m_detailStack;
    FindingDetailView *m_detail;
    QWidget *m_noFindings;
    QWidget *m_noSelection;
    QWidget *m_loading;
    QPointer<QDialog> m_newFindingSheet;
    QPointer<QDialog> m_pickerSheet;
    QPointer<QDialog> m_queueSheet;
    QPointer<QDialog> m_readingSheet;
    QPointer<QMessageBox> m_deleteConfirmation;
    QPointer<QMessageBox> m_alert;
    bool m_hasLoaded = false;
};

/*
 * Declares the screen widget that pairs a list of memos with an editor and shares one
 * ResearchMemosState between them. The view owns the state through m_ownedState and works through
 * the reference m_state, while the stacked widgets m_railStack and m_detail switch between content
 * and empty states. Dialogs are tracked in two pointers that start out null.
 */
#pragma once

#include "design/PaperSurface.h"

#include <QWidget>

#include <functional>
#include <memory>

class BrevaneButton;
class RailEmptyState;
class MemoEditor;
class QListView;
class QMessageBox;
class QStackedWidget;
class ResearchMemosState;

// The Research Memos screen: a rail of memos beside the memo editor. It draws the state and forwards input; the
// editor's writing is stored before the screen is hidden (leaving it, closing the window).
class ResearchMemosView : public PaperSurface<QWidget>
{
    Q_OBJECT

public:
    explicit ResearchMemosView(std::unique_ptr<ResearchMemosState> state, QWidget *parent = nullptr);
    // Defined out of line because ResearchMemosState is only forward-declared here, and unique_ptr
    // needs the complete type to delete it.
    ~ResearchMemosView() override;

    ResearchMemosState &state() const { return m_state; }
    BrevaneButton *newMemoButton() const { return m_newMemo; }
    QListView *rail() const { return m_rail; }
    MemoEditor *editor() const { return m_editor; }
    QStackedWidget *detail() const { return m_detail; }
    RailEmptyState *railEmptyState() const { return m_railEmpty; }
    QWidget *noMemosState() const { return m_noMemos; }
    QWidget *noSelectionState() const { return m_noSelection; }
    // Null in a new view, as is deleteConfirmation(), so callers check before use.
    QMessageBox *openAlert() const { return m_alert; }
    QMessageBox *deleteConfirmation() const { return m_confirmation; }

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void refreshRail();
    void refreshDetail();
    void showLoadError();
    void showSaveError();
    void showDeleteConfirmation();
    QMessageBox *presentAlert(const QString &title, const QString &message, std::function<void()> onClosed);

    // Must stay declared before m_state: members are initialised in declaration order, so a
    // reference to the owned object can only be bound once this pointer holds it.
    std::unique_ptr<ResearchMemosState> m_ownedState;
    ResearchMemosState &m_state;
    BrevaneButton *m_newMemo;
    QListView *m_rail;
    QStackedWidget *m_railStack;
    QWidget *m_railList;
    RailEmptyState *m_railEmpty;
    QStackedWidget *m_detail;
    MemoEditor *m_editor;
    QWidget *m_noMemos;
    QWidget *m_noSelection;
    QMessageBox *m_alert = nullptr;
    QMessageBox *m_confirmation = nullptr;
    bool m_isSelecting = false;
};

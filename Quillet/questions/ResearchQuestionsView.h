/*
 * Declares a view that owns its state and shows it through widgets that live as long as the view,
 * plus sheets and alerts that come and go. The accessors hand out those parts, and the ones for
 * sheets and alerts return null when none is open. The work runs through the private methods,
 * which the state's signals call.
 */
#pragma once

#include "ResearchQuestionFormSheet.h"
#include "SynthesisCandidateReviewSheet.h"
#include "design/PaperSurface.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class BrevaneButton;
class RailEmptyState;
class QListView;
class QStackedWidget;
class ResearchQuestionDetail;
class ResearchQuestionsState;

// The Research Questions screen: the rail of inquiry threads beside the selected question's detail, with the
// new-question sheet, the delete confirmation and the synthesis review. Draws the state, forwards input.
class ResearchQuestionsView : public PaperSurface<QWidget>
{
    Q_OBJECT

public:
    explicit ResearchQuestionsView(std::unique_ptr<ResearchQuestionsState> state, QWidget *parent = nullptr);
    ~ResearchQuestionsView() override;

    ResearchQuestionsState &state() const { return m_state; }
    BrevaneButton *newQuestionButton() const { return m_newQuestion; }
    QListView *rail() const { return m_rail; }
    RailEmptyState *railEmptyState() const { return m_railEmpty; }
    QStackedWidget *detailStack() const { return m_detailStack; }
    ResearchQuestionDetail *detail() const { return m_detail; }
    QWidget *noSelectionState() const { return m_noSelection; }
    QWidget *emptyWorkspace() const { return m_emptyWorkspace; }
    BrevaneButton *emptyWorkspaceButton() const { return m_writeQuestion; }
    ResearchQuestionFormSheet *newQuestionSheet() const { return m_formSheet; }
    SynthesisCandidateReviewSheet *synthesisSheet() const { return m_synthesisSheet; }
    // Null also while an alert without a parent window runs, since that one is not recorded.
    QMessageBox *openAlert() const { return m_alert; }
    QMessageBox *deleteConfirmation() const { return m_confirmation; }

    void presentNewQuestion();
    void presentSynthesis();

protected:
    void hideEvent(QHideEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void showDeleteConfirmation();
    void presentAlert(const QString &title, const QString &message, std::function<void()> onClosed);

    // Declared before the reference below because members are initialised in this order and
    // m_state is bound to the object held here.
    std::unique_ptr<ResearchQuestionsState> m_ownedState;
    ResearchQuestionsState &m_state;
    // The plain pointers are created in the constructor and owned by their Qt parents.
    BrevaneButton *m_newQuestion;
    QListView *m_rail;
    QStackedWidget *m_railStack;
    QWidget *m_railList;
    RailEmptyState *m_railEmpty;
    QStackedWidget *m_detailStack;
    ResearchQuestionDetail *m_detail;
    QWidget *m_noSelection;
    QWidget *m_emptyWorkspace;
    BrevaneButton *m_writeQuestion;
    // Guarded pointers, because these windows are deleted on their own when closed and would
    // otherwise leave dangling addresses.
    QPointer<ResearchQuestionFormSheet> m_formSheet;
    QPointer<SynthesisCandidateReviewSheet> m_synthesisSheet;
    QPointer<QMessageBox> m_alert;
    QPointer<QMessageBox> m_confirmation;
    // True only while refresh moves the rail's current row; the rail's handler then ignores the
    // change.
    bool m_isSelecting = false;
};

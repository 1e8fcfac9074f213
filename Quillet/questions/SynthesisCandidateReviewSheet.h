#pragma once

#include "design/PaperSurface.h"

#include <QDialog>

#include <memory>

class BrevaneButton;
class BrevaneSymbolView;
class BrevaneText;
class CandidateQueueModel;
class QLineEdit;
class QListView;
class QMessageBox;
class QPlainTextEdit;
class QStackedWidget;
class QVBoxLayout;
class SynthesisCandidateReviewState;

// The review of one question's drafted findings: the run's progress, its explanations, and the queue of drafts
// beside the reading pane in which each is read at its sources and accepted or dismissed. It owns its state:
// closing the sheet cancels a run in flight, which then changes nothing.
class SynthesisCandidateReviewSheet : public PaperSurface<QDialog>
{
    Q_OBJECT

public:
    explicit SynthesisCandidateReviewSheet(std::unique_ptr<SynthesisCandidateReviewState> state,
                                           QWidget *parent = nullptr);
    ~SynthesisCandidateReviewSheet() override;

    SynthesisCandidateReviewState &state() const { return *m_state; }
    BrevaneButton *runAgainButton() const { return m_runAgain; }
    BrevaneButton *doneButton() const { return m_done; }
    // "Try Again" or "Close" under a run that drafted nothing.
    BrevaneButton *unavailableActionButton() const { return m_unavailableAction; }
    QStackedWidget *pages() const { return m_pages; }
    QWidget *runningPage() const { return m_running; }
    QWidget *unavailablePage() const { return m_unavailable; }
    QWidget *reviewPage() const { return m_review; }
    BrevaneButton *unavailableAction() const { return m_unavailableAction; }
    BrevaneText *unavailableTitle() const { return m_unavailableTitle; }
    BrevaneText *unavailableMessage() const { return m_unavailableMessage; }
    QListView *queue() const { return m_queue; }
    BrevaneText *queueCount() const { return m_queueCount; }
    QLineEdit *titleField() const { return m_title; }
    QPlainTextEdit *claimEditor() const { return m_claim; }
    QLineEdit *noteField() const { return m_note; }
    BrevaneButton *acceptButton() const { return m_accept; }
    BrevaneButton *dismissButton() const { return m_dismiss; }
    QMessageBox *openAlert() const { return m_alert; }
    // The cited-evidence cards of the selected draft, in citation order.
    QList<QWidget *> evidenceCards() const { return m_evidenceCards; }

    void confirmRunAgain();

private:
    void showPhase();
    void showQueue();
    void showSelection();
    void showFields();
    void showDecisionError();

    std::unique_ptr<SynthesisCandidateReviewState> m_state;
    bool m_isFilling = false;
    BrevaneButton *m_runAgain;
    BrevaneButton *m_done;
    QStackedWidget *m_pages;
    QWidget *m_running;
    BrevaneText *m_runningText;
    QWidget *m_unavailable;
    BrevaneText *m_unavailableTitle;
    BrevaneText *m_unavailableMessage;
    BrevaneSymbolView *m_unavailableIcon;
    BrevaneButton *m_unavailableAction;
    QWidget *m_review;
    BrevaneText *m_queueCount;
    QStackedWidget *m_queueStack;
    QListView *m_queue;
    CandidateQueueModel *m_queueModel;
    QStackedWidget *m_readingStack;
    QWidget *m_readingPage;
    BrevaneText *m_uncertainty;
    QLineEdit *m_title;
    QPlainTextEdit *m_claim;
    QVBoxLayout *m_evidenceLayout;
    QList<QWidget *> m_evidenceCards;
    QLineEdit *m_note;
    BrevaneButton *m_accept;
    BrevaneButton *m_dismiss;
    QMessageBox *m_alert = nullptr;
};

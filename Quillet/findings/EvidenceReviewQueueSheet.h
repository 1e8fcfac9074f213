#pragma once

#include "EvidenceReviewQueueState.h"
#include "design/PaperSurface.h"

#include <QDialog>

#include <functional>

class BrevaneButton;
class BrevaneText;
class EvidenceDecisionPanel;
class ExcerptCard;
class ModelChangeWatch;
class QListView;
class QStackedWidget;

// "Evidence Review": the accepted coded excerpts no finding uses yet, each read in full and, when it bears on a
// claim, linked to a finding with a role and a note. Opening an excerpt's transcript or writing a new finding
// closes the sheet first.
class EvidenceReviewQueueSheet : public PaperSurface<QDialog>
{
    Q_OBJECT

public:
    using OpenSegment = std::function<void(const QUuid &recordingId, const QUuid &segmentId)>;

    EvidenceReviewQueueSheet(ProjectSession &session, OpenSegment onOpenSegment,
                             std::function<void()> onRequestNewFinding, QWidget *parent = nullptr);

    EvidenceReviewQueueState &state() const { return *m_state; }
    QListView *queueList() const { return m_list; }
    BrevaneText *toReviewMetric() const { return m_toReview; }
    BrevaneText *findingsMetric() const { return m_findingCount; }
    EvidenceDecisionPanel *decisionPanel() const { return m_decision; }
    ExcerptCard *excerptCard() const { return m_excerpt; }
    BrevaneButton *openButton() const { return m_open; }
    // The queue's placeholder or list, and the reading pane's placeholder or reading, as shown now.
    QWidget *currentQueueView() const;
    QWidget *currentReadingView() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QString countText(qsizetype count) const;
    void refreshItems();
    void refreshReading();
    void showAlert(const QString &title, const std::optional<AppAlertError> &alert, bool isLoad);

    EvidenceReviewQueueState *m_state;
    OpenSegment m_onOpenSegment;
    std::function<void()> m_onRequestNewFinding;
    LongRowsModel<EvidenceReviewItem> *m_items;
    ModelChangeWatch *m_rowsChanging;
    QStackedWidget *m_queueStack;
    QListView *m_list;
    BrevaneText *m_toReview;
    BrevaneText *m_findingCount;
    QStackedWidget *m_readingStack;
    ExcerptCard *m_excerpt;
    BrevaneButton *m_open;
    EvidenceDecisionPanel *m_decision;
    bool m_hasLoaded = false;
};

#pragma once

#include <QWidget>

class BrevaneHSplit;
class CaseComparisonState;
class FindingComparisonState;
class FindingRailModel;
class QListView;
class QScrollArea;
class QStackedWidget;
class QTabBar;
class QuestionRailModel;
class QVBoxLayout;

// The case comparison screen: the scope switch and the rail of findings or research questions on the left, the
// selected one read across every interview on the right. Draws its state and forwards the researcher's choices.
class CaseComparisonView : public QWidget
{
    Q_OBJECT

public:
    explicit CaseComparisonView(CaseComparisonState &state, QWidget *parent = nullptr);

    CaseComparisonState &state() const { return m_state; }
    QTabBar *scopeSwitch() const { return m_scopeSwitch; }
    QListView *findingRail() const { return m_findingRail; }
    QListView *questionRail() const { return m_questionRail; }
    // The detail pane now shown: a finding's comparison, a question's coverage or an empty state.
    QWidget *detail() const { return m_detail; }
    // Holds the rail and the detail pane; scrolls down when the window is shorter than they need, and sideways
    // only when it is narrower than the rail and the least the detail pane's page needs.
    QScrollArea *scrollArea() const { return m_scroll; }

private:
    QWidget *buildRail();
    void refreshRails();
    void refreshDetail();
    void syncRailSelection();
    void fitSplitToDetail();

    CaseComparisonState &m_state;
    QScrollArea *m_scroll;
    BrevaneHSplit *m_split;
    int m_railMinimumHeight = 0;
    FindingComparisonState *m_findingPane;
    QTabBar *m_scopeSwitch;
    QStackedWidget *m_railStack;
    QStackedWidget *m_findingStack;
    QStackedWidget *m_questionStack;
    QListView *m_findingRail;
    QListView *m_questionRail;
    FindingRailModel *m_findingModel;
    QuestionRailModel *m_questionModel;
    QVBoxLayout *m_detailLayout;
    QWidget *m_detailHolder;
    QWidget *m_detail = nullptr;
};

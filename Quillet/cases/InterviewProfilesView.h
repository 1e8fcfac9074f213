#pragma once

#include <QWidget>

class InterviewCaseListModel;
class InterviewProfileEditor;
class InterviewProfilesState;
class QListView;
class QStackedWidget;

// The interview profiles screen: every interview as a case on the left, the selected one's case file on the right.
// Its pending edits are saved as it leaves the screen.
class InterviewProfilesView : public QWidget
{
    Q_OBJECT

public:
    explicit InterviewProfilesView(InterviewProfilesState &state, QWidget *parent = nullptr);
    ~InterviewProfilesView() override;

    InterviewProfilesState &state() const { return m_state; }
    QListView *rail() const { return m_rail; }
    InterviewProfileEditor *editor() const { return m_editor; }
    // The detail now shown: the case file or an empty state.
    QWidget *detail() const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void refreshRows();
    void refreshSelection();

    InterviewProfilesState &m_state;
    InterviewCaseListModel *m_model;
    QListView *m_rail;
    QStackedWidget *m_railStack;
    QStackedWidget *m_detailStack;
    InterviewProfileEditor *m_editor;
    QWidget *m_notLoaded;
    QWidget *m_noInterviews;
    QWidget *m_selectInterview;
    bool m_hasSavedOnLeaving = false;
};

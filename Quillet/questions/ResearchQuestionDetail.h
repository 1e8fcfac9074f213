#pragma once

#include <QWidget>

#include <functional>

class AutosaveStatusLabel;
class BrevaneButton;
class BrevaneSpinner;
class BrevaneSymbolView;
class BrevaneText;
class QListView;
class QPlainTextEdit;
class ResearchQuestionsState;
struct ResearchQuestion;
class ThreadCardModel;
class ThreadPanel;

// The selected question as an inquiry thread: its autosaved text and focus, its thread reading, synthesis, and
// the findings and memos that carry it. Draws the questions state and forwards input.
class ResearchQuestionDetail : public QWidget
{
    Q_OBJECT

public:
    ResearchQuestionDetail(ResearchQuestionsState &state, std::function<void()> onSynthesize,
                           QWidget *parent = nullptr);
    ~ResearchQuestionDetail() override;

    QPlainTextEdit *questionEditor() const { return m_question; }
    QPlainTextEdit *focusEditor() const { return m_focus; }
    AutosaveStatusLabel *statusLabel() const { return m_status; }
    BrevaneButton *synthesizeButton() const { return m_synthesize; }
    BrevaneText *synthesisCaption() const { return m_synthesisCaption; }
    BrevaneButton *deleteButton() const { return m_delete; }
    BrevaneText *readingHeadline() const { return m_headline; }
    BrevaneText *readingDetail() const { return m_readingDetail; }
    BrevaneButton *readingButton() const { return m_readingButton; }
    // The reading's paragraph, metrics and button: shown only with the selected question's own reading.
    QWidget *readingBody() const { return m_readingBody; }
    BrevaneSpinner *readingSpinner() const { return m_readingSpinner; }
    QListView *findingList() const { return m_findingList; }
    QListView *memoList() const { return m_memoList; }
    QWidget *noFindingsPlaceholder() const { return m_noFindings; }
    BrevaneText *noMemosText() const { return m_noMemos; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fitQuestionHeight();
    void showQuestion();
    void refresh();
    // Until the selected question's reading is in, the thread card and the finding cards show nothing of another
    // question: a spinner while its thread is read, an empty card after a failed read.
    void showReadingPending(const ResearchQuestion &question);

    ResearchQuestionsState &m_state;
    std::function<void()> m_onSynthesize;
    bool m_isFilling = false;
    AutosaveStatusLabel *m_status;
    QPlainTextEdit *m_question;
    QPlainTextEdit *m_focus;
    BrevaneButton *m_delete;
    ThreadPanel *m_readingCard;
    BrevaneText *m_headline;
    BrevaneSymbolView *m_readingIcon;
    BrevaneSpinner *m_readingSpinner;
    QWidget *m_readingBody;
    BrevaneText *m_readingDetail;
    BrevaneText *m_findingsMetric;
    BrevaneText *m_excerptsMetric;
    BrevaneText *m_casesMetric;
    BrevaneButton *m_readingButton;
    BrevaneButton *m_synthesize;
    BrevaneText *m_synthesisCaption;
    BrevaneText *m_findingCount;
    QWidget *m_noFindings;
    QListView *m_findingList;
    ThreadCardModel *m_findingCards;
    BrevaneText *m_memoCount;
    BrevaneText *m_noMemos;
    QListView *m_memoList;
    ThreadCardModel *m_memoCards;
};

#pragma once

#include "SuggestionState.h"
#include "TranscriptLineText.h"

#include <BrevaneModel/Code.h>
#include <BrevaneModel/Segment.h>

#include <QDialog>

#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;
class QScrollArea;
class QWidget;
class BrevaneSpinner;

// "Code a Selection": the researcher clicks the first and the last word of a phrase and picks a code for just
// that excerpt. The range handed back covers the chosen words where they really stand in the text.
class CodeSelectionSheet : public QDialog
{
    Q_OBJECT

public:
    using Assign = std::function<void(qint64 rangeStart, qint64 rangeEnd, const Code &code)>;

    CodeSelectionSheet(const Segment &line, const QList<Code> &codebook, Assign onAssign, QWidget *parent = nullptr);

    // The local model's side of the sheet: asking about the chosen phrase, and deciding the line's suggestion
    // with the excerpt it was asked for (not the current selection). Without it the sheet offers no Ask AI.
    struct Assistant
    {
        std::function<void(const SuggestionExcerpt &excerpt)> ask;
        std::function<void(CodeAssignmentStatus status)> decide;
    };
    void setAssistant(Assistant assistant);
    // The line's suggestion as the editor has it now; the Ask AI section follows it.
    void setSuggestionState(const std::optional<SuggestionUIState> &state);
    QAbstractButton *askButton() const { return m_askButton; }
    QAbstractButton *acceptSuggestionButton() const { return m_acceptSuggestion; }
    QAbstractButton *rejectSuggestionButton() const { return m_rejectSuggestion; }

    // First click: a one-word phrase; a click on another word completes it; after a complete phrase (or on the
    // same word) a click starts again.
    void clickWord(qsizetype index);
    std::optional<TranscriptLineText::Phrase> phrase() const;
    QList<QAbstractButton *> wordButtons() const { return m_wordButtons; }
    QList<QAbstractButton *> codeButtons() const { return m_codeButtons; }

private:
    void refresh();
    void buildAssistantSection();

    QList<TranscriptLineText::Word> m_words;
    QList<Code> m_codebook;
    Assign m_onAssign;
    std::optional<qsizetype> m_anchor;
    std::optional<qsizetype> m_end;
    QList<QAbstractButton *> m_wordButtons;
    QList<QAbstractButton *> m_codeButtons;
    QScrollArea *m_body;
    QWidget *m_preview;
    QLabel *m_phrase;
    QWidget *m_codeList;

    std::optional<Assistant> m_assistant;
    std::optional<SuggestionUIState> m_suggestion;
    QWidget *m_aiSection = nullptr;
    QWidget *m_aiLoading = nullptr;
    QLabel *m_aiNoFit = nullptr;
    QWidget *m_aiCard = nullptr;
    QLabel *m_aiCodeName = nullptr;
    QLabel *m_aiContext = nullptr;
    QLabel *m_aiRationale = nullptr;
    QAbstractButton *m_askButton = nullptr;
    QAbstractButton *m_acceptSuggestion = nullptr;
    QAbstractButton *m_rejectSuggestion = nullptr;
};

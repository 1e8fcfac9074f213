#pragma once

#include "TranscriptLineText.h"

#include <BrevaneModel/Code.h>
#include <BrevaneModel/Segment.h>

#include <QDialog>

#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;
class QWidget;

// "Code a Selection": the researcher clicks the first and the last word of a phrase and picks a code for just
// that excerpt. The range handed back covers the chosen words where they really stand in the text.
class CodeSelectionSheet : public QDialog
{
    Q_OBJECT

public:
    using Assign = std::function<void(qint64 rangeStart, qint64 rangeEnd, const Code &code)>;

    CodeSelectionSheet(const Segment &line, const QList<Code> &codebook, Assign onAssign, QWidget *parent = nullptr);

    // First click: a one-word phrase; a click on another word completes it; after a complete phrase (or on the
    // same word) a click starts again.
    void clickWord(qsizetype index);
    std::optional<TranscriptLineText::Phrase> phrase() const;
    QList<QAbstractButton *> wordButtons() const { return m_wordButtons; }
    QList<QAbstractButton *> codeButtons() const { return m_codeButtons; }

private:
    void refresh();

    QList<TranscriptLineText::Word> m_words;
    QList<Code> m_codebook;
    Assign m_onAssign;
    std::optional<qsizetype> m_anchor;
    std::optional<qsizetype> m_end;
    QList<QAbstractButton *> m_wordButtons;
    QList<QAbstractButton *> m_codeButtons;
    QWidget *m_preview;
    QLabel *m_phrase;
    QWidget *m_codeList;
};

#pragma once

#include "TranscriptLineText.h"

#include <BrevaneModel/Segment.h>

#include <QDialog>

#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;
class QWidget;

// "Split Segment": the researcher clicks the word that starts the second line; the sheet hands the offset of
// that word in the text to the editor, which makes the split.
class SplitSegmentSheet : public QDialog
{
    Q_OBJECT

public:
    SplitSegmentSheet(const Segment &line, bool hasCodes, std::function<void(qint64 offset)> onSplit,
                      QWidget *parent = nullptr);

    const QList<TranscriptLineText::Word> &words() const { return m_words; }
    std::optional<qint64> splitOffset() const;
    void pickWord(qsizetype index);
    QAbstractButton *splitButton() const { return m_splitButton; }
    QList<QAbstractButton *> wordButtons() const { return m_wordButtons; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void refresh();

    Segment m_line;
    QList<TranscriptLineText::Word> m_words;
    std::optional<qsizetype> m_splitWordIndex;
    std::function<void(qint64)> m_onSplit;
    QList<QAbstractButton *> m_wordButtons;
    QWidget *m_preview;
    QLabel *m_firstPart;
    QLabel *m_secondPart;
    QAbstractButton *m_splitButton;
};

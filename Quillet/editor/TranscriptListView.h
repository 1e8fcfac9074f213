#pragma once

#include "TranscriptLineDelegate.h"

#include <QListView>
#include <QPointer>
#include <QUuid>

#include <optional>

class EditorLineModel;
class SuggestionState;
class TranscriptEditorState;

// The list of transcript lines: it draws through the painting delegate and hands every key, click and hover to
// the editor state, so the rules stay headless.
class TranscriptListView : public QListView
{
    Q_OBJECT

public:
    TranscriptListView(TranscriptEditorState &state, QWidget *parent);

    // The local model's cards are drawn and decided here once the editor has its suggestions.
    void setSuggestions(SuggestionState *suggestions);
    EditorLineModel *lineModel() const { return m_model; }
    TranscriptLineDelegate *lineDelegate() const { return m_delegate; }
    // The rectangle of a line in viewport coordinates; empty when it is not shown.
    QRect lineRect(const QUuid &id) const;
    // A line's card button in viewport coordinates; empty when the line shows no card or is not shown.
    QRect cardButtonRect(const QUuid &id, TranscriptLineDelegate::CardButton button) const;
    void scrollToLine(const QUuid &id, int attempt = 0);
    // Lays out rows whose heights changed now, so floating controls land on their rows.
    void settle() { executeDelayedItemsLayout(); }
    // The help shown over a point of the viewport: a chip's excerpt, the timecode's, the speaker header's.
    QString helpAt(const QPoint &position) const;
    // What the timecodes say: how to play from a line, or why they cannot.
    void setTimecodeHelp(const QString &help) { m_timecodeHelp = help; }
    void doItemsLayout() override;

signals:
    void speakerHeaderClicked(const QUuid &lineId, const QRect &headerRect);
    void timecodeClicked(const QUuid &lineId);
    void contextMenuRequestedForLine(const QUuid &lineId, const QPoint &globalPosition);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void relayout();
    // Tab walks into the focus line's card (Accept, then Reject, then on), Return or Space decides, Escape leaves.
    bool handleCardKey(QKeyEvent *event);
    void setCardFocus(const std::optional<QUuid> &lineId,
                      TranscriptLineDelegate::CardButton button = TranscriptLineDelegate::CardButton::accept);
    bool showsCard(const QUuid &lineId) const;

    TranscriptEditorState &m_state;
    EditorLineModel *m_model;
    TranscriptLineDelegate *m_delegate;
    QPointer<SuggestionState> m_suggestions;
    QString m_timecodeHelp;
};

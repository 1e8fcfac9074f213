#pragma once

#include <BrevaneModel/CodeAssignment.h>

#include <QHash>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QUuid>

#include <optional>

class SuggestionState;
class TranscriptEditorState;

// Paints one transcript line: the coding stripe, the timecode, the speaker header, the text with its coded
// excerpts and search hits, the code chips, the local model's suggestion card or no-fit note, and the line's
// selection, hover, flash and playing looks. Row heights are cached per line and width and dropped only for the
// lines that change. The model's words are drawn as plain text, wrapped to a few lines and elided.
class TranscriptLineDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    // Extra height kept for the text editor while a line is being corrected.
    static constexpr int editorHeight = 200;

    struct Hit
    {
        enum class Kind {
            none,
            timecode,
            speaker,
            chip,
            chipRemove,
            text,
            acceptSuggestion,
            rejectSuggestion,
            suggestionTitle
        };
        Kind kind = Kind::none;
        std::optional<CodeAssignment> assignment;
    };

    enum class CardButton { accept, reject };

    // What a line's suggestion card shows, as laid out at a row's width (the lines after wrapping and eliding).
    struct CardContent
    {
        QString codeName;
        // The code's name whole when codeName is cut to the card (the card's tooltip shows it); else empty.
        QString wholeCodeName;
        QStringList contextLines;
        QStringList rationaleLines;
    };

    // The note under a line the model found nothing for.
    static QString noFitNote();

    TranscriptLineDelegate(TranscriptEditorState &state, QObject *parent = nullptr);

    // The cards and notes come from here; without it no line shows any.
    void setSuggestions(SuggestionState *suggestions);
    // The card button keyboard focus is on, drawn with the focus ring; none clears it.
    void setCardFocus(const std::optional<QUuid> &lineId, CardButton button = CardButton::accept);
    // Playback is off (no media file, or no audio output): the timecodes look disabled.
    void setPlaybackOff(bool off) { m_playbackOff = off; }
    const std::optional<QUuid> &cardFocusLine() const { return m_cardFocusLine; }
    CardButton cardFocusButton() const { return m_cardFocusButton; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    Hit hitTest(const QRect &rowRect, const QModelIndex &index, const QPoint &position) const;
    // Where the text (or the text editor) of a row lies.
    QRect textRect(const QRect &rowRect, const QModelIndex &index) const;
    // Where a row's card button lies (empty when the row shows no card), and the card's drawn content.
    QRect cardButtonRect(const QRect &rowRect, const QModelIndex &index, CardButton button) const;
    std::optional<CardContent> cardContent(const QRect &rowRect, const QModelIndex &index) const;
    // Where a row's no-fit note lies; empty when it shows none.
    QRect noteRect(const QRect &rowRect, const QModelIndex &index) const;
    // Where a row's timecode, speaker header, chip (of the given assignment) or suggested code's name lies; empty
    // when it shows none.
    QRect partRect(const QRect &rowRect, const QModelIndex &index, Hit::Kind part,
                   const QUuid &assignmentId = {}) const;
    void forget(const QUuid &lineId);
    // The width rows are laid out at: the list's viewport.
    void setRowWidth(int width);
    int rowWidth() const { return m_rowWidth; }
    void forgetAll();

private:
    struct CardBox;
    struct Geometry;
    Geometry geometry(const QRect &rowRect, int row) const;
    void paintCard(QPainter &painter, const CardBox &card, qreal ratio, std::optional<CardButton> focused) const;

    TranscriptEditorState &m_state;
    QPointer<SuggestionState> m_suggestions;
    bool m_playbackOff = false;
    std::optional<QUuid> m_cardFocusLine;
    CardButton m_cardFocusButton = CardButton::accept;
    struct CachedHeight
    {
        int width = 0;
        int height = 0;
    };
    mutable QHash<QUuid, CachedHeight> m_heights;
    int m_rowWidth = 600;
};

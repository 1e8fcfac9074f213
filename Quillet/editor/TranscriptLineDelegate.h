#pragma once

#include <BrevaneModel/CodeAssignment.h>

#include <QHash>
#include <QRect>
#include <QStyledItemDelegate>
#include <QUuid>

#include <optional>

class TranscriptEditorState;

// Paints one transcript line: the coding stripe, the timecode, the speaker header, the text with its coded
// excerpts and search hits, the code chips and the line's selection, hover, flash and playing looks. Row heights
// are cached per line and width and dropped only for the lines that change.
class TranscriptLineDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    // Extra height kept for the text editor while a line is being corrected.
    static constexpr int editorHeight = 200;

    struct Hit
    {
        enum class Kind { none, timecode, speaker, chipRemove, text };
        Kind kind = Kind::none;
        std::optional<CodeAssignment> assignment;
    };

    TranscriptLineDelegate(TranscriptEditorState &state, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    Hit hitTest(const QRect &rowRect, const QModelIndex &index, const QPoint &position) const;
    // Where the text (or the text editor) of a row lies.
    QRect textRect(const QRect &rowRect, const QModelIndex &index) const;
    void forget(const QUuid &lineId);
    // The width rows are laid out at: the list's viewport.
    void setRowWidth(int width);
    void forgetAll();

private:
    struct Geometry;
    Geometry geometry(const QRect &rowRect, int row) const;

    TranscriptEditorState &m_state;
    struct CachedHeight
    {
        int width = 0;
        int height = 0;
    };
    mutable QHash<QUuid, CachedHeight> m_heights;
    int m_rowWidth = 600;
};

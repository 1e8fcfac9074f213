/*
 * Lists the recordings in rows of equal height, each with a painted "Save As" button that opens a
 * menu of transcript formats. The delegate paints the button and owns its geometry; the list asks
 * it for the same rectangle to test clicks and to place the menu. A click on the button and a
 * triggered row both end in openSaveMenu, which remembers the recording's id and opens the one
 * menu shared by the rows. The chosen action then passes that id and its format to the state.
 */
#include "TranscriptExportList.h"

#include "design/BrevaneButton.h"
#include "design/BrevaneColor.h"
#include "design/BrevaneFocusRing.h"
#include "design/BrevaneFont.h"
#include "design/BrevaneGhostButtonStyle.h"
#include "design/CutTextToolTip.h"
#include "design/ElidedLines.h"

#include <BrevaneExport/Timecode.h>

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStyledItemDelegate>

namespace {

constexpr int rowPadding = 4;
constexpr int dividerHeight = 3;

// Measuring, painting and the tooltip test share this font; if one of them used another, names
// would be cut at the wrong place.
QFont nameFont()
{
    return BrevaneFont::system(13, QFont::Medium);
}
QFont lengthFont()
{
    return BrevaneFont::system(11);
}

QString saveTitle()
{
    return TranscriptExportList::tr("Save As");
}

QString lengthText(const Recording &recording)
{
    return Timecode::shortTimecode(recording.durationSeconds);
}

// Paints a recording: its name (cut short with an ellipsis, whole in the row's tooltip) over its length, the ghost
// "Save As" button at the right, with the focus ring while the list has focus on the row, and a hairline under
// every row but the last.
class TranscriptExportDelegate : public QStyledItemDelegate
{
public:
    // Measures the button and the row once for all rows. With a name 16 high, a length 14 high and
    // a button 28 high, the texts need 16 + 2 + 14 = 32, which beats the button, and the padding
    // makes the row 40. The divider is not included.
    explicit TranscriptExportDelegate(QObject *parent)
        : QStyledItemDelegate(parent)
    {
        const BrevaneGhostButtonStyle style;
        m_buttonSize = BrevaneButton::faceSize(style, style.font(), saveTitle(), true);
        const int texts = QFontMetrics(nameFont()).height() + 2 + QFontMetrics(lengthFont()).height();
        m_rowHeight = std::max(texts, m_buttonSize.height()) + 2 * rowPadding;
    }

    // Every row is as tall: the list lays them out without asking each one.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        return { option.widget ? option.widget->width() : option.rect.width(), m_rowHeight + dividerHeight };
    }

    // QRect::right() is the last pixel inside, hence the + 1: in a row from 0 to 299 a button 90
    // wide starts at 210 and ends at 299. It is centred in the row height without the divider, so
    // a 28 high button in a 40 high row starts 6 below the top.
    QRect buttonRect(const QRect &rowRect) const
    {
        return { rowRect.right() + 1 - m_buttonSize.width(), rowRect.top() + (m_rowHeight - m_buttonSize.height()) / 2,
                 m_buttonSize.width(), m_buttonSize.height() };
    }

    // The width of the name and the length, left of the button.
    int textWidth(const QRect &rowRect) const { return std::max(0, buttonRect(rowRect).left() - 6 - rowRect.left()); }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The cast relies on the list using its own model directly; a proxy model in between would
        // break it here and in helpEvent.
        const Recording &recording = static_cast<const TranscriptExportModel *>(index.model())->row(index.row());
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRect button = buttonRect(option.rect);
        const int textWidth = this->textWidth(option.rect);
        const QFontMetrics nameMetrics(nameFont());
        const QFontMetrics lengthMetrics(lengthFont());
        // Centres the two lines as one block, with the same gap of 2 the constructor counted: (40
        // - 16 - 2 - 14) / 2 puts the name 4 below the top.
        int top = option.rect.top() + (m_rowHeight - nameMetrics.height() - 2 - lengthMetrics.height()) / 2;
        painter->setFont(nameFont());
        painter->setPen(BrevaneColor::ink().current());
        painter->drawText(QRect(option.rect.left(), top, textWidth, nameMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          ElidedLines::line(recording.displayName, nameFont(), textWidth).first());
        top += nameMetrics.height() + 2;
        painter->setFont(lengthFont());
        painter->setPen(BrevaneColor::inkSoft().current());
        painter->drawText(QRect(option.rect.left(), top, textWidth, lengthMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter, lengthText(recording));
        // Drawn as the ghost buttons of the other tabs draw themselves.
        const BrevaneGhostButtonStyle style;
        painter->setBrush(Qt::NoBrush);
        BrevaneButton::paintFace(*painter, button, style, style.font(), saveTitle(), QStringLiteral("arrow.down.doc"),
                                 option.widget ? option.widget->devicePixelRatioF() : 1.0,
                                 option.state & QStyle::State_HasFocus && option.widget
                                     && BrevaneFocusRing::shows(option.widget));
        // The last row still reserves the divider's height, since all rows must be equally tall,
        // but draws no line in it.
        if (index.row() + 1 < index.model()->rowCount()) {
            // Without this the one-pixel line would be smeared over two pixel rows.
            painter->setRenderHint(QPainter::Antialiasing, false);
            // The house hairline between rows, as the other lists draw it; the toolkit's text colour drew it black.
            painter->setPen(QPen(BrevaneColor::paperLine().current(), 1));
            // The middle of the three divider pixels: for a 40 high row at 0 they are 40 to 42,
            // and the line runs at 41.
            const int y = option.rect.top() + m_rowHeight + dividerHeight / 2;
            painter->drawLine(option.rect.left(), y, option.rect.right(), y);
        }
        painter->restore();
    }

    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override
    {
        if (event->type() == QEvent::ToolTip && index.isValid()) {
            const QString &name
                = static_cast<const TranscriptExportModel *>(index.model())->row(index.row()).displayName;
            // Uses the width the name was painted with, so the tooltip appears just when the
            // ellipsis does. For a name shown whole the base class takes over and finds no tooltip
            // text, as the model returns nothing for that role.
            if (ElidedLines::line(name, nameFont(), textWidth(option.rect)).isCut
                && showCutTextsWhole(event, view, { name }))
                return true;
        }
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }

private:
    QSize m_buttonSize;
    int m_rowHeight;
};

} // namespace

QVariant TranscriptExportModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Recording &recording = row(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return recording.displayName;
    case Qt::AccessibleTextRole:
        return recording.displayName + QStringLiteral(", ") + lengthText(recording);
    case Qt::AccessibleDescriptionRole:
        // The button is only painted and is no widget of its own, so this description is what
        // tells assistive technology of the save action.
        return TranscriptExportList::tr("Save %1 as").arg(recording.displayName);
    case IdRole:
        return idData(index);
    default:
        return {};
    }
}

TranscriptExportList::TranscriptExportList(ExportsState &state, QWidget *parent)
    : FittedListView(parent)
    , m_state(state)
    , m_rows(new TranscriptExportModel(this))
    , m_menu(new QMenu(this))
{
    setAccessibleName(tr("Transcripts"));
    // Holds because the delegate gives every row the same height, and spares the list from
    // measuring them one by one.
    setUniformItemSizes(true);
    setFocusPolicy(Qt::StrongFocus);
    // The delegate first: the list measures its rows as soon as it has a model.
    setItemDelegate(new TranscriptExportDelegate(this));
    setModel(m_rows);
    const std::pair<QString, ExportsState::ExportFormat> formats[] = {
        { tr("Word (.docx)"), ExportsState::ExportFormat::docx },
        { tr("SRT (.srt)"), ExportsState::ExportFormat::srt },
        { tr("WebVTT (.vtt)"), ExportsState::ExportFormat::vtt },
        { tr("Plain Text (.txt)"), ExportsState::ExportFormat::plainText },
    };
    for (const auto &[label, format] : formats) {
        // The recording is read when the action is triggered, not when the menu is built, which
        // lets one menu serve all rows. The format is captured by a named copy because it is a
        // structured binding.
        m_menu->addAction(label, this, [this, format = format] { m_state.exportTranscript(m_menuRecording, format); });
    }
    connect(this, &FittedListView::rowTriggered, this, &TranscriptExportList::openSaveMenu);
}

QRect TranscriptExportList::saveButtonRect(const QModelIndex &index) const
{
    if (!index.isValid())
        return {};
    // The cast holds as long as the constructor's delegate stays set. The result is in viewport
    // coordinates, like visualRect(), and empty for an invalid index.
    return static_cast<const TranscriptExportDelegate *>(itemDelegate())->buttonRect(visualRect(index));
}

// Aims the shared menu at a row and has to run before the menu is opened. The id is kept instead
// of the row number, so the choice still means the same recording if rows move while the menu is
// open; an invalid index stores a null id.
QMenu *TranscriptExportList::saveMenu(const QModelIndex &index)
{
    m_menuRecording = index.isValid() ? m_rows->row(index.row()).id : QUuid();
    return m_menu;
}

void TranscriptExportList::openSaveMenu(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    const QRect button = saveButtonRect(index);
    // bottomLeft() is still inside the button, so one pixel is added to open the menu just under
    // it.
    saveMenu(index)->popup(viewport()->mapToGlobal(button.bottomLeft() + QPoint(0, 1)));
}

void TranscriptExportList::mouseReleaseEvent(QMouseEvent *event)
{
    // A click anywhere on a row makes it current; on its button it opens the menu too.
    const QModelIndex index = indexAt(event->position().toPoint());
    // Settled before the base class handles the release, which could change the view. Below the
    // last row the index is invalid, its button rectangle is empty and contains no point, so
    // nothing opens.
    const bool onButton
        = event->button() == Qt::LeftButton && saveButtonRect(index).contains(event->position().toPoint());
    FittedListView::mouseReleaseEvent(event);
    if (onButton)
        openSaveMenu(index);
}

void TranscriptExportList::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    FittedListView::currentChanged(current, previous);
    // The list is as tall as its rows: the page scrolls to the row the keyboard moved to.
    if (!current.isValid() || !hasFocus())
        return;
    // Reached only with a valid row and keyboard focus, so a row made current while the focus is
    // elsewhere does not move the page. The nearest scroll area around the list does the
    // scrolling.
    for (QWidget *ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        if (auto *page = qobject_cast<QScrollArea *>(ancestor); page && page->widget()) {
            const QRect row = visualRect(current);
            const QPoint centre = viewport()->mapTo(page->widget(), row.center());
            // The margin is counted from the row's centre: a row 43 high gives 21 + 12 = 33, which
            // keeps the whole row and about 12 pixels around it in sight.
            page->ensureVisible(centre.x(), centre.y(), 0, row.height() / 2 + 12);
            return;
        }
    }
}

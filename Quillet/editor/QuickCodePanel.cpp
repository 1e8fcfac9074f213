/*
 * Shows the quick-code palette as a centred panel on a backdrop that fills the parent, and turns
 * typing, keys and clicks into calls on its model. Text typed in the field becomes the model's
 * query, after which rebuildRows() fills the list again and syncHighlight() selects the model's
 * highlighted row. The keyboard stays in the field throughout: an event filter there takes the
 * keys that move, commit or close. The model is the authority on the highlight and the list only
 * mirrors it, which works because list rows keep the order of the model's items.
 */
#include "QuickCodePanel.h"

#include "design/BrevaneColor.h"
#include "design/BrevaneFont.h"
#include "design/BrevaneHexColor.h"
#include "design/CutTextToolTip.h"
#include "design/ElidedLines.h"

#include <QCoreApplication>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

QString translated(const char *text)
{
    return QCoreApplication::translate("QuickCodePanel", text);
}

// Code rows never set CreateRole; the missing value reads as false. TrailingRole is likewise empty
// for a code that is neither applied nor has a digit.
enum Role { ColourRole = Qt::UserRole + 1, TrailingRole, CreateRole };

QFont nameFont()
{
    return BrevaneFont::system(13, QFont::Medium);
}

QFont trailingFont()
{
    return BrevaneFont::system(10);
}

// One palette row: a colour dot (or a plus for Create), the name, and on the right either the applied note or
// the digit key of the code. A name cut with an ellipsis is whole in the row's tooltip.
class PaletteRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The name as a row of `rowRect` shows it, between the dot and the trailing note.
    static QRect nameRect(const QRect &rowRect, const QModelIndex &index)
    {
        // Painting and the tooltip test both measure with this rectangle, so a tooltip appears for
        // exactly the names that are drawn cut.
        const QRect row = rowRect.adjusted(0, 0, 0, -1);
        // The plus sits in a 12-pixel box with 6 pixels after it, the dot is 9 wide with 8 after
        // it: 18 and 17.
        const int x = row.left() + 10 + (index.data(CreateRole).toBool() ? 18 : 17);
        const int trailingWidth
            = QFontMetrics(trailingFont()).horizontalAdvance(index.data(TrailingRole).toString()) + 14;
        // For a code row from 0 to 399 whose note measures 6, the note takes 20 pixels and the
        // name starts at 27 with a width of 342. It ends at 368, just before the note's left edge
        // at 369.
        return { x, row.top(), row.right() - 10 - trailingWidth - x, row.height() };
    }

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return QSize(200, 31); }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The view uses one painter for its rows, so the pen, brush, font and render hint set here
        // must not carry over to the next one.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // The bottom pixel stays unpainted, which leaves a gap between the highlights of
        // neighbouring rows.
        const QRect row = option.rect.adjusted(0, 0, 0, -1);
        if (option.state.testFlag(QStyle::State_Selected)) {
            QPainterPath path;
            path.addRoundedRect(QRectF(row), 6, 6);
            painter->fillPath(path, BrevaneColor::accent().withOpacity(0.14).current());
        }
        const int x = row.left() + 10;
        const bool create = index.data(CreateRole).toBool();
        if (create) {
            painter->setPen(BrevaneColor::accent().current());
            painter->setFont(BrevaneFont::system(13, QFont::Bold));
            painter->drawText(QRect(x, row.top(), 12, row.height()), Qt::AlignCenter, QStringLiteral("+"));
        } else {
            painter->setPen(Qt::NoPen);
            painter->setBrush(index.data(ColourRole).value<QColor>());
            painter->drawEllipse(QRectF(x, row.center().y() - 4, 9, 9));
        }
        const QString trailing = index.data(TrailingRole).toString();
        const int trailingWidth = QFontMetrics(trailingFont()).horizontalAdvance(trailing) + 14;
        painter->setFont(nameFont());
        painter->setPen(BrevaneColor::ink().current());
        const QRect name = nameRect(option.rect, index);
        painter->drawText(name, Qt::AlignLeft | Qt::AlignVCenter,
                          ElidedLines::line(index.data(Qt::DisplayRole).toString(), nameFont(), name.width()).first());
        if (!trailing.isEmpty()) {
            // The kind of note is told from its length: "5" has one character and is drawn as a
            // boxed key, a longer text on a code row counts as the applied note. A translation of
            // that note must therefore be longer than one character, and a key label must stay at
            // one.
            const bool applied = trailing.size() > 1 && !create;
            painter->setFont(trailingFont());
            painter->setPen((applied ? BrevaneColor::success() : BrevaneColor::inkFaint()).current());
            const QRect trailingRect(row.right() - 10 - trailingWidth, row.top(), trailingWidth, row.height());
            if (!applied && !create) {
                painter->setPen(QPen(BrevaneColor::paperLine().current(), 1));
                painter->setBrush(Qt::NoBrush);
                // In a row 30 pixels high the box is 16 high. The digit is centred in a rectangle
                // with the same left and right edges, so it sits in the middle of the box.
                painter->drawRoundedRect(QRectF(trailingRect.adjusted(4, 7, 0, -7)), 4, 4);
                painter->setPen(BrevaneColor::inkFaint().current());
                painter->drawText(trailingRect.adjusted(4, 0, 0, 0), Qt::AlignCenter, trailing);
            } else {
                painter->drawText(trailingRect, Qt::AlignRight | Qt::AlignVCenter, trailing);
            }
        }
        painter->restore();
    }

    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override
    {
        if (event->type() == QEvent::ToolTip && index.isValid()) {
            const QString name = index.data(Qt::DisplayRole).toString();
            // A name that fits, or a tooltip that was not shown, falls through to the standard
            // handling.
            if (ElidedLines::line(name, nameFont(), nameRect(option.rect, index).width()).isCut
                && showCutTextsWhole(event, view, { name }))
                return true;
        }
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }
};

QWidget *hint(const QString &keys, const QString &label, QWidget *parent)
{
    auto *widget = new QWidget(parent);
    auto *layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto *keyLabel = new QLabel(keys, widget);
    keyLabel->setTextFormat(Qt::PlainText);
    QFont mono = BrevaneFont::system(10);
    mono.setFamily(QStringLiteral("DejaVu Sans Mono"));
    keyLabel->setFont(mono);
    auto *text = new QLabel(label, widget);
    text->setTextFormat(Qt::PlainText);
    text->setFont(BrevaneFont::system(10));
    layout->addWidget(keyLabel);
    layout->addWidget(text);
    return widget;
}

} // namespace

// `onClose` must hold a function, since Escape and a press on the backdrop call it without a
// check. The panel keeps its own copy of the model, so later changes to the codes have to reach
// that copy.
QuickCodePanel::QuickCodePanel(QuickCodePaletteModel model, const QString &target, std::function<void()> onClose,
                               QWidget *parent)
    : QWidget(parent)
    , m_model(std::move(model))
    , m_onClose(std::move(onClose))
{
    setObjectName(QStringLiteral("quickCodePalette"));
    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("quickCodePanel"));
    m_panel->setFixedWidth(440);
    // A plain child widget paints no background of its own, so without this the window colour set
    // below would not appear.
    m_panel->setAutoFillBackground(true);
    QPalette colours = m_panel->palette();
    colours.setColor(QPalette::Window, BrevaneColor::paperRaised().current());
    m_panel->setPalette(colours);
    auto *shadow = new QGraphicsDropShadowEffect(m_panel);
    shadow->setBlurRadius(36);
    shadow->setOffset(0, 8);
    shadow->setColor(QColor(0, 0, 0, 56));
    m_panel->setGraphicsEffect(shadow);

    auto *layout = new QVBoxLayout(m_panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(12, 10, 12, 10);
    header->setSpacing(8);
    m_field = new QLineEdit(m_panel);
    m_field->setObjectName(QStringLiteral("quickCodeField"));
    m_field->setPlaceholderText(translated("Find or create a code"));
    m_field->setFrame(false);
    m_field->setFont(BrevaneFont::system(14));
    // The filter sees the field's keys before the field does, so arrows and Return can work the
    // list while the typing goes on.
    m_field->installEventFilter(this);
    header->addWidget(m_field, 1);
    m_target = new QLabel(target, m_panel);
    m_target->setObjectName(QStringLiteral("quickCodeTarget"));
    m_target->setTextFormat(Qt::PlainText);
    m_target->setFont(BrevaneFont::system(10));
    header->addWidget(m_target);
    layout->addLayout(header);

    m_list = new QListWidget(m_panel);
    m_list->setObjectName(QStringLiteral("quickCodeList"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setItemDelegate(new PaletteRowDelegate(m_list));
    // A click on a row must not take the keyboard from the field, where the event filter listens.
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setContentsMargins(6, 6, 6, 6);
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        // The list row serves directly as the model's row. The highlight has to be set first
        // because commit() acts on whatever is highlighted; a click never goes on to the next
        // line.
        m_model.setHighlighted(m_list->row(item));
        m_model.commit(false);
    });
    layout->addWidget(m_list);

    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(12, 7, 12, 7);
    footer->setSpacing(12);
    footer->addWidget(hint(QStringLiteral("\u2191\u2193"), translated("Move"), m_panel));
    footer->addWidget(hint(QStringLiteral("\u21A9"), translated("Apply"), m_panel));
    footer->addWidget(hint(QKeySequence(Qt::CTRL | Qt::Key_Return).toString(QKeySequence::NativeText),
                           translated("Apply and Next Row"), m_panel));
    footer->addWidget(
        hint(QKeySequence(Qt::Key_Escape).toString(QKeySequence::NativeText), translated("Close"), m_panel));
    footer->addStretch(1);
    layout->addLayout(footer);

    connect(m_field, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_model.setQuery(text);
        rebuildRows();
    });
    // No textChanged signal has come yet, so the rows for the empty query are filled in by hand.
    rebuildRows();
}

void QuickCodePanel::present()
{
    if (parentWidget())
        setGeometry(parentWidget()->rect());
    raise();
    show();
    m_field->setFocus(Qt::PopupFocusReason);
}

void QuickCodePanel::rebuildRows()
{
    // Clearing deletes the old items, so no QListWidgetItem pointer may be kept across a rebuild.
    m_list->clear();
    const QList<QuickCode::Item> items = m_model.items();
    for (const QuickCode::Item &row : items) {
        // Giving the list as parent appends the item at once, which keeps the rows in the model's
        // order.
        auto *item = new QListWidgetItem(m_list);
        if (const Code *code = std::get_if<Code>(&row)) {
            item->setText(code->name);
            item->setData(ColourRole, brevaneHexColor(code->colorHex));
            // The applied note wins over the digit: an applied code shows no key even if it has
            // one.
            if (m_model.appliedCodeIds().contains(code->id)) {
                item->setData(TrailingRole, translated("Applied \u00B7 \u21A9 removes"));
            } else if (const std::optional<int> digit = QuickCode::digit(*code, m_model.codes())) {
                item->setData(TrailingRole, QString::number(*digit));
            }
        } else {
            const QString name = std::get<QuickCode::Create>(row).name;
            item->setText(translated("Create \u201C%1\u201D").arg(name));
            item->setData(CreateRole, true);
            item->setData(TrailingRole, translated("Creates and applies"));
        }
    }
    // Three rows give 32 * 3 + 12 = 108 pixels. Eight would need 268, so from there on the height
    // stays at 260 and the list scrolls.
    m_list->setFixedHeight(std::min(32 * int(items.size()) + 12, 260));
    syncHighlight();
    // Follows the new list height, so the panel shrinks and grows with the number of matches.
    m_panel->adjustSize();
}

void QuickCodePanel::syncHighlight()
{
    // The highlight can lie beyond the rows, as 0 does in an empty list; the selection is then
    // left as it is.
    if (m_model.highlighted() < m_list->count()) {
        m_list->setCurrentRow(int(m_model.highlighted()));
        m_list->scrollToItem(m_list->currentItem());
    }
}

bool QuickCodePanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        case Qt::Key_Down:
        case Qt::Key_Up:
            m_model.move(key->key() == Qt::Key_Down ? 1 : -1);
            syncHighlight();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Ctrl asks for the move to the next line after coding. The result is ignored, so
            // Return is swallowed even when there is no row to act on.
            m_model.commit(key->modifiers().testFlag(Qt::ControlModifier));
            return true;
        case Qt::Key_Escape:
            m_onClose();
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void QuickCodePanel::mousePressEvent(QMouseEvent *event)
{
    // A click beside the panel closes it without coding.
    QWidget::mousePressEvent(event);
    // Called after the base handler, so nothing in this method touches the panel once the owner
    // has been told to close it.
    m_onClose();
}

void QuickCodePanel::paintEvent(QPaintEvent *)
{
    // An invisible backdrop: it only catches the clicks outside the panel.
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 1));
}

void QuickCodePanel::resizeEvent(QResizeEvent *)
{
    // The size has to be settled before the centring uses it. In a window 1000 wide the 440-wide
    // panel starts at 280; in one 400 wide it starts at -20 and overhangs both sides equally.
    m_panel->adjustSize();
    m_panel->move((width() - m_panel->width()) / 2, 56);
}

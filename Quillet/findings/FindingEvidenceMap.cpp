/*
 * Shows where a finding's evidence comes from, one painted row per source, and turns a click or
 * key press into a filter on that source. Data flows one way: refresh computes the rows from the
 * editor's evidence and puts them in the model, and the delegate paints from there. A pick goes
 * back to the editor, which alone holds the selected recording, and the editor's signals then
 * bring the card up to date. New evidence rebuilds the rows, while a changed filter only repaints
 * them.
 */
#include "FindingEvidenceMap.h"

#include "FindingEditorState.h"
#include "FindingsPalette.h"

#include "design/BrevaneColor.h"
#include "design/BrevaneEyebrow.h"
#include "design/BrevaneFocusRing.h"
#include "design/BrevaneFont.h"
#include "design/BrevaneSymbol.h"
#include "design/BrevaneText.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// Includes the 6 pixels paint leaves free below each card, so a card is 56 tall. The name (17),
// case line (14) and speakers (14) take 45 of that, starting 6 below its top.
constexpr int rowHeight = 62;

class MapRowDelegate : public QStyledItemDelegate
{
public:
    // Editor and model are kept as references and read on each paint, so both must outlive the
    // delegate, which the list owns as its parent.
    MapRowDelegate(FindingEditorState &editor, const FindingsRowsModel<RecordingEvidenceMapRow> &model,
                   FittedListView *list)
        : QStyledItemDelegate(list)
        , m_editor(editor)
        , m_model(model)
        , m_list(list)
    { }

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return { 200, rowHeight }; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const RecordingEvidenceMapRow &row = m_model.row(index.row());
        // The highlight follows the editor's filter, not the view's own selection state, so
        // option.state is not consulted here.
        const bool selected = row.isSelected(m_editor.selectedRecordingID());
        const QRect box = option.rect.adjusted(0, 0, 0, -6);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // The half pixel inset puts the centre of the 1 pixel pen on pixel centres, which keeps
        // the antialiased outline sharp and inside the box.
        shape.addRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        painter->fillPath(shape,
                          selected ? BrevaneColor::accent().withOpacity(0.10).current()
                                   : BrevaneColor::paperRaised().current());
        painter->setPen(QPen(
            selected ? BrevaneColor::accent().withOpacity(0.5).current() : BrevaneColor::paperLine().current(), 1));
        painter->drawPath(shape);

        const QRect inner = box.adjusted(10, 6, -10, -6);
        QFont position = QFont(QStringLiteral("DejaVu Sans Mono"));
        position.setPixelSize(11);
        position.setBold(true);
        // Rows are numbered from 1 and padded to two digits: row 0 shows "01", row 11 shows "12",
        // and row 99 simply grows to "100".
        FindingsPalette::drawLine(*painter, QRect(inner.left(), inner.top(), 24, 16), position,
                                  (selected ? BrevaneColor::accent() : BrevaneColor::inkFaint()).current(),
                                  QStringLiteral("%1").arg(index.row() + 1, 2, 10, QLatin1Char('0')));

        // Role chips and the filter symbol on the right.
        int right = inner.right();
        // A row without a recording gets no filter symbol, and its chips start at the right edge
        // instead of 24 pixels further in.
        if (row.recordingID) {
            const QString symbol = selected ? QStringLiteral("line.3.horizontal.decrease.circle.fill")
                                            : QStringLiteral("line.3.horizontal.decrease.circle");
            painter->drawPixmap(
                QPoint(right - 15, inner.center().y() - 8),
                BrevaneSymbol::pixmap(symbol, 16,
                                      (selected ? BrevaneColor::accent() : BrevaneColor::inkFaint()).current(),
                                      painter->device()->devicePixelRatioF()));
            right -= 24;
        }
        QFont countFont = position;
        const QList<FindingEvidence::Role> roles { FindingEvidence::Role::supports, FindingEvidence::Role::complicates,
                                                   FindingEvidence::Role::context };
        // Chips are laid out from the right edge inwards, so the list is walked backwards to make
        // them read supports, complicates, context from left to right.
        for (auto role = roles.crbegin(); role != roles.crend(); ++role) {
            const int count = row.count(*role);
            const QString text = QString::number(count);
            // The 10 extra pixels hold the 6 pixel dot, a gap of 3 and 1 to spare: a number 7 wide
            // gives a chip of 17, leaving 8 for the text after the offset of 9, so it is not
            // elided.
            const int width = QFontMetrics(countFont).horizontalAdvance(text) + 10;
            const QRect chip(right - width, inner.center().y() - 8, width, 16);
            painter->setPen(Qt::NoPen);
            // The dot keeps its role colour even for a zero count; only the number fades, so the
            // three columns stay recognisable.
            painter->setBrush(FindingsPalette::roleColour(*role).current());
            painter->drawEllipse(QRectF(chip.left(), chip.center().y() - 2.5, 6, 6));
            FindingsPalette::drawLine(*painter, chip.adjusted(9, 0, 0, 0), countFont,
                                      (count ? FindingsPalette::roleColour(*role) : BrevaneColor::inkFaint()).current(),
                                      text);
            right = chip.left() - 10;
        }

        // Uses what the chips left over: 30 pixels are kept for the row number and 6 before the
        // leftmost chip. With inner.left() 10 and right 300, the text starts at 40, is 254 wide
        // and ends at 294.
        const QRect text(inner.left() + 30, inner.top(), right - inner.left() - 36, inner.height());
        int y = text.top();
        FindingsPalette::drawLine(*painter, QRect(text.left(), y, text.width(), 17),
                                  BrevaneFont::system(13, QFont::DemiBold), BrevaneColor::ink().current(),
                                  row.recordingName);
        y += 17;
        // y moves down only when there is a case line, so without one the speakers sit directly
        // under the name.
        if (const std::optional<QString> caseLine = row.caseLine()) {
            FindingsPalette::drawLine(*painter, QRect(text.left(), y, text.width(), 14),
                                      BrevaneFont::system(10, QFont::DemiBold), BrevaneColor::accent().current(),
                                      *caseLine);
            y += 14;
        }
        FindingsPalette::drawLine(*painter, QRect(text.left(), y, text.width(), 14), BrevaneFont::system(10),
                                  BrevaneColor::inkSoft().current(),
                                  row.speakerNames.isEmpty()
                                      ? QCoreApplication::translate("FindingEvidenceMap", "Speaker unavailable")
                                      : row.speakerNames.join(QStringLiteral(" \u00B7 ")));
        // The keyboard's current row is separate from the filtered one; the ring marks the former
        // and can appear on a row that is not highlighted.
        if (m_list->currentIndex() == index && BrevaneFocusRing::shows(m_list))
            BrevaneFocusRing::paint(*painter, QRectF(box), 6);
        painter->restore();
    }

private:
    FindingEditorState &m_editor;
    const FindingsRowsModel<RecordingEvidenceMapRow> &m_model;
    FittedListView *m_list;
};

// Return or Space picks the current row, as a click does.
class MapRowList : public FittedListView
{
public:
    MapRowList(FindingEvidenceMap *map, QWidget *parent)
        : FittedListView(parent)
        , m_map(map)
    {
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Without a current row these keys go on to the base class, as all others do. A handled
        // key stops here, so the view does not also act on it.
        if (currentIndex().isValid()
            && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
            m_map->pick(currentIndex().row());
            return;
        }
        FittedListView::keyPressEvent(event);
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The base class finishes its own release handling before the pick changes the editor. The
        // row under the pointer at release counts, and empty space gives an invalid index.
        FittedListView::mouseReleaseEvent(event);
        const QModelIndex index = indexAt(event->position().toPoint());
        if (index.isValid() && event->button() == Qt::LeftButton)
            m_map->pick(index.row());
    }

private:
    FindingEvidenceMap *m_map;
};

} // namespace

// The closing refresh needs the model, the count label and the warning panel, so it has to stay
// after all of them are created.
FindingEvidenceMap::FindingEvidenceMap(FindingEditorState &editor, QWidget *parent)
    : QWidget(parent)
    , m_editor(editor)
    , m_model(new FindingsRowsModel<RecordingEvidenceMapRow>(
          [](const RecordingEvidenceMapRow &row) {
              // The counts are filled in before the name is joined on, since the arg calls bind to
              // the second literal alone. A name containing "%1" therefore stays as written.
              // Result: "Interview A: 2 supporting, 0 complicating, 1 context".
              return row.recordingName + QStringLiteral(": ")
                  + QStringLiteral("%1 supporting, %2 complicating, %3 context")
                        .arg(row.supportCount)
                        .arg(row.complicationCount)
                        .arg(row.contextCount);
          },
          this))
{
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(14, 14, 14, 14);
    stack->setSpacing(10);
    auto *header = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(new BrevaneEyebrow(tr("Evidence Map"), this));
    auto *subtitle = new BrevaneText(tr("Where this finding appears across your interview corpus."),
                                     BrevaneFont::system(12), BrevaneColor::inkSoft(), this);
    subtitle->setWordWrap(true);
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);
    m_count = new BrevaneText(QString(), FindingsPalette::captionFont(10, 0.6), BrevaneColor::inkFaint(), this);
    header->addWidget(m_count, 0, Qt::AlignTop);
    stack->addLayout(header);

    m_warning = FindingsPalette::tintedPanel(BrevaneColor::accent(), 0.08, 0.0, 4, this);
    auto *warningLayout = new QVBoxLayout(m_warning);
    warningLayout->setContentsMargins(8, 6, 8, 6);
    auto *warningText = new BrevaneText(tr("All attached evidence currently comes from one interview. A contrasting "
                                           "or confirming source would test the reach of this claim."),
                                        BrevaneFont::system(12), BrevaneColor::accent(), m_warning);
    warningText->setWordWrap(true);
    warningLayout->addWidget(warningText);
    stack->addWidget(m_warning);

    m_rows = new MapRowList(this, this);
    // Delegate and view must share one model, because the delegate uses the view's row number to
    // look up the typed row.
    m_rows->setItemDelegate(new MapRowDelegate(m_editor, *m_model, m_rows));
    m_rows->setModel(m_model);
    m_rows->setAccessibleName(tr("Evidence Map"));
    stack->addWidget(m_rows);

    connect(&m_editor, &FindingEditorState::evidenceChanged, this, &FindingEvidenceMap::refresh);
    // An item view paints its rows on the viewport, so that is the widget to update. The rows
    // themselves do not depend on the filter and need no rebuild.
    connect(&m_editor, &FindingEditorState::evidenceFilterChanged, m_rows->viewport(), qOverload<>(&QWidget::update));
    refresh();
}

bool FindingEvidenceMap::showsWarning() const
{
    // Reads the model, so the answer is only as recent as the last setRows. No rows means no
    // evidence, and then there is no warning either.
    return m_model->rowCount() == 1;
}

void FindingEvidenceMap::pick(int row)
{
    // Public callers may pass any number; one outside the rows is ignored and leaves the filter
    // alone.
    if (row < 0 || row >= m_model->rowCount())
        return;
    // The row works out the new filter from the current one; this card keeps no copy of it.
    m_editor.setSelectedRecordingID(m_model->row(row).toggled(m_editor.selectedRecordingID()));
}

void FindingEvidenceMap::refresh()
{
    // The rows must be set first: both the count text and the warning below are derived from the
    // model's row count.
    m_model->setRows(RecordingEvidenceMapRow::rows(m_editor.evidence()));
    m_count->setText(RecordingEvidenceMapRow::sourceCountText(m_model->rowCount()));
    m_warning->setVisible(showsWarning());
}

void FindingEvidenceMap::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The fill is drawn with a fully transparent outline because the border needs another colour
    // than the fill. The helper restores the painter, so antialiasing has to be switched on again
    // for that border.
    FindingsPalette::paintTintedPanel(painter, rect(), BrevaneColor::paperRaised(), 0.55, 0.0, 10);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    painter.setPen(QPen(BrevaneColor::paperLine().current(), 1));
    painter.drawPath(outline);
}

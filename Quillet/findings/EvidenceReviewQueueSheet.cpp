/*
 * Shows unlinked coded excerpts in a list beside a reading pane, where the selected one can be
 * opened in its transcript or attached to a finding. EvidenceReviewQueueState holds the rows, the
 * selection and the errors; the sheet passes clicks to it and redraws from its signals. Selection
 * runs both ways: a new current row sets the state's selection, and refreshReading() puts the
 * state's selection back on the list, with guards against echoes. Data is first read when the
 * sheet is shown, not when it is constructed. The delegate paints from the same model the list
 * displays, so row numbers agree.
 */
#include "EvidenceReviewQueueSheet.h"

#include "EvidenceDecisionPanel.h"
#include "FindingsPalette.h"
#include "ModelChangeWatch.h"

#include "design/BrevaneAlert.h"
#include "design/BrevaneButton.h"
#include "design/BrevaneColor.h"
#include "design/BrevaneEmptyState.h"
#include "design/BrevaneEyebrow.h"
#include "design/BrevaneFocusRing.h"
#include "design/BrevaneFont.h"
#include "design/BrevaneGhostButtonStyle.h"
#include "design/BrevaneText.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QListView>
#include <QMessageBox>
#include <QPainter>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

QFont excerptFont()
{
    return BrevaneFont::system(12);
}

// A queue row: the code (accent) with the start in seconds, the excerpt in up to three lines, the case or recording.
// Every row takes the height of a three-line excerpt, so the list lays out thousands of rows without wrapping a
// single one; only the rows on screen are wrapped, as they are painted.
class EvidenceReviewRow : public QStyledItemDelegate
{
public:
    // The list owns the delegate as its parent, but the item model is held by reference and has to
    // outlive it.
    EvidenceReviewRow(const LongRowsModel<EvidenceReviewItem> &items, QListView *list)
        : QStyledItemDelegate(list)
        , m_items(items)
        , m_list(list)
    { }

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        // The terms are the top inset, code line, gap, excerpt, gap, case line and bottom inset
        // that paint() uses, so both have to change together. With a line spacing of 15 the
        // excerpt takes 45 and the row 101. The width stays at least 100 even before the viewport
        // has a useful size.
        return { qMax(100, m_list->viewport()->width() - 24), 10 + 16 + 3 + excerptHeight() + 3 + 14 + 10 };
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const EvidenceReviewItem &item = m_items.row(index.row());
        painter->save();
        if (option.state & QStyle::State_Selected)
            FindingsPalette::paintTintedPanel(*painter, option.rect.adjusted(4, 2, -4, -2), BrevaneColor::accent(),
                                              0.12, 0.35, 6);
        const QRect inner = option.rect.adjusted(12, 10, -12, -10);
        const QString seconds = item.secondsLabel();
        const QFont codeFont = BrevaneFont::system(12, QFont::DemiBold);
        // The time is measured first and the code name gets what is left: with an inner width of
        // 300 and a time 30 wide including its 4 of slack, the name has 264.
        const int secondsWidth = QFontMetrics(BrevaneFont::system(11)).horizontalAdvance(seconds) + 4;
        FindingsPalette::drawLine(*painter, QRect(inner.left(), inner.top(), inner.width() - secondsWidth - 6, 16),
                                  codeFont, BrevaneColor::accent().current(), item.code.name);
        FindingsPalette::drawLine(*painter, QRect(inner.right() - secondsWidth, inner.top(), secondsWidth, 16),
                                  BrevaneFont::system(11), BrevaneColor::inkFaint().current(), seconds,
                                  Qt::AlignRight | Qt::AlignVCenter);
        // The case line follows the excerpt's last line; a shorter excerpt leaves the room below it empty.
        const QString excerpt = item.excerpt();
        const int height = FindingsPalette::wrappedHeight(excerptFont(), excerpt, inner.width(), 3);
        FindingsPalette::drawWrapped(*painter, QRect(inner.left(), inner.top() + 19, inner.width(), height),
                                     excerptFont(), BrevaneColor::ink().current(), excerpt, 3);
        FindingsPalette::drawLine(*painter, QRect(inner.left(), inner.top() + 19 + height + 3, inner.width(), 14),
                                  BrevaneFont::system(11), BrevaneColor::inkSoft().current(), item.caseOrRecording());
        // Selection and focus are drawn separately: the tint follows the row's selected state, the
        // ring follows the current index and whether the list shows focus.
        if (m_list->currentIndex() == index && BrevaneFocusRing::shows(m_list))
            BrevaneFocusRing::paint(*painter, QRectF(option.rect.adjusted(4, 2, -4, -2)), 6);
        painter->restore();
    }

private:
    static int excerptHeight() { return 3 * QFontMetrics(excerptFont()).lineSpacing(); }

    const LongRowsModel<EvidenceReviewItem> &m_items;
    QListView *m_list;
};

using PaperBlock = PaperSurface<QWidget>;

// A separator one pixel high. Its colour is looked up at each paint instead of being stored, so a
// repaint uses whichever colour is current.
class Hairline : public QWidget
{
public:
    explicit Hairline(QWidget *parent)
        : QWidget(parent)
    {
        setFixedHeight(1);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), BrevaneColor::paperLine().current());
    }
};

class RaisedBlock : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), BrevaneColor::paperRaised().current());
    }
};

// Builds a number over a caption and hands the number's label back through value for later
// updates. The column owns both labels, so the pointer is good only while the column lives. The
// number starts as a dash because no count is known yet.
QWidget *queueMetric(BrevaneText **value, const QString &label, const BrevaneColorPair &tint, QWidget *parent)
{
    auto *column = new QWidget(parent);
    auto *stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    *value = new BrevaneText(QStringLiteral("\u2013"), BrevaneFont::serif(24, QFont::DemiBold), tint, column);
    stack->addWidget(*value);
    stack->addWidget(new BrevaneText(label, FindingsPalette::captionFont(9, 0.6), BrevaneColor::inkFaint(), column));
    return column;
}

} // namespace

// m_items comes from m_state, so the state has to be initialised first; as the sheet's child it
// lives as long as the sheet.
EvidenceReviewQueueSheet::EvidenceReviewQueueSheet(ProjectSession &session, OpenSegment onOpenSegment,
                                                   std::function<void()> onRequestNewFinding, QWidget *parent)
    : PaperSurface(parent)
    , m_state(new EvidenceReviewQueueState(session, this))
    , m_onOpenSegment(std::move(onOpenSegment))
    , m_onRequestNewFinding(std::move(onRequestNewFinding))
    , m_items(&m_state->itemsModel())
{
    ensureFindingsSymbols();
    setWindowModality(Qt::WindowModal);
    setWindowTitle(tr("Evidence Review"));
    setMinimumSize(840, 620);
    resize(960, 680);
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *split = new QSplitter(Qt::Horizontal, this);
    split->setChildrenCollapsible(false);
    outer->addWidget(split);

    auto *queuePane = new QWidget(split);
    queuePane->setMinimumWidth(295);
    queuePane->setMaximumWidth(410);
    auto *queueLayout = new QVBoxLayout(queuePane);
    queueLayout->setContentsMargins(0, 0, 0, 0);
    queueLayout->setSpacing(0);
    auto *header = new RaisedBlock(queuePane);
    auto *headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(18, 18, 18, 14);
    headerLayout->setSpacing(6);
    headerLayout->addWidget(new BrevaneEyebrow(tr("Evidence Review"), header));
    auto *title = new BrevaneText(tr("Read what coding has surfaced"), BrevaneFont::serif(19, QFont::DemiBold),
                                  BrevaneColor::ink(), header);
    title->setWordWrap(true);
    headerLayout->addWidget(title);
    auto *about = new BrevaneText(tr("Only accepted, exact coded excerpts with no Finding link appear here. A queue "
                                     "item is material to interpret\u2014not a conclusion to accept."),
                                  BrevaneFont::system(11), BrevaneColor::inkSoft(), header);
    about->setWordWrap(true);
    headerLayout->addWidget(about);
    auto *metrics = new QHBoxLayout;
    metrics->setSpacing(24);
    metrics->addWidget(queueMetric(&m_toReview, tr("TO REVIEW"), BrevaneColor::accent(), header));
    metrics->addWidget(queueMetric(&m_findingCount, tr("FINDINGS"), BrevaneColor::success(), header));
    metrics->addStretch(1);
    headerLayout->addLayout(metrics);
    queueLayout->addWidget(header);
    // Page 0 is the empty state and page 1 the list; refreshItems() switches by these numbers, so
    // the order of the addWidget() calls matters.
    m_queueStack = new QStackedWidget(queuePane);
    m_queueStack->addWidget(new BrevaneEmptyState(QStringLiteral("checkmark.circle"), tr("No Unlinked Evidence"),
                                                  tr("Every accepted coded excerpt is either linked to a Finding or "
                                                     "there is no accepted coding yet."),
                                                  std::nullopt, {}, m_queueStack));
    m_list = new QListView(m_queueStack);
    m_list->setItemDelegate(new EvidenceReviewRow(*m_items, m_list));
    // Made before setModel(), because Qt runs slots in connection order and the watch has to know
    // of a row change before the view moves its current index in answer.
    m_rowsChanging = new ModelChangeWatch(m_items, this);
    m_list->setModel(m_items);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Valid because sizeHint() ignores the row: the view measures one item and uses its size for
    // the rest.
    m_list->setUniformItemSizes(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setAccessibleName(tr("Excerpts to review"));
    m_queueStack->addWidget(m_list);
    queueLayout->addWidget(m_queueStack, 1);
    split->addWidget(queuePane);

    // Page 0 is the prompt and page 1 the excerpt with its decision panel, matching the numbers in
    // refreshReading().
    m_readingStack = new QStackedWidget(split);
    m_readingStack->setMinimumWidth(470);
    m_readingStack->addWidget(new BrevaneEmptyState(QStringLiteral("text.magnifyingglass"),
                                                    tr("Choose Evidence to Read"),
                                                    tr("Select an accepted coded excerpt from the queue, then decide "
                                                       "whether and how it bears on a Finding."),
                                                    std::nullopt, {}, m_readingStack));
    auto *readingScroll = new QScrollArea(m_readingStack);
    // The reading block follows the viewport's width, so long text can wrap to the pane.
    readingScroll->setWidgetResizable(true);
    readingScroll->setFrameShape(QFrame::NoFrame);
    readingScroll->viewport()->setAutoFillBackground(false);
    auto *reading = new PaperBlock(readingScroll);
    auto *readingLayout = new QVBoxLayout(reading);
    readingLayout->setContentsMargins(24, 24, 24, 24);
    readingLayout->setSpacing(14);
    m_excerpt = new ExcerptCard(reading);
    readingLayout->addWidget(m_excerpt);
    m_open = new BrevaneButton(tr("Open in Transcript"), BrevaneGhostButtonStyle(), reading);
    m_open->setSymbol(QStringLiteral("text.line.first.and.arrowtriangle.forward"));
    readingLayout->addWidget(m_open, 0, Qt::AlignLeft);
    readingLayout->addWidget(new Hairline(reading));
    m_decision = new EvidenceDecisionPanel(*m_state, reading);
    readingLayout->addWidget(m_decision);
    readingLayout->addStretch(1);
    readingScroll->setWidget(reading);
    m_readingStack->addWidget(readingScroll);
    split->addWidget(m_readingStack);
    // Extra width goes to the reading pane when the window grows.
    split->setStretchFactor(1, 1);
    split->setSizes({ 340, 610 });

    // Connected after setModel(), which gives the view a new selection model. Moves of the current
    // row made while rows are changing are ignored, since they come from the view keeping its
    // place and would otherwise replace the user's choice.
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &index) {
        if (index.isValid() && !m_rowsChanging->isChanging())
            m_state->setSelectedAssignmentID(m_items->row(index.row()).id());
    });
    connect(m_state, &EvidenceReviewQueueState::itemsChanged, this, &EvidenceReviewQueueSheet::refreshItems);
    connect(m_state, &EvidenceReviewQueueState::findingsChanged, this,
            [this] { m_findingCount->setText(countText(m_state->findings().size())); });
    connect(m_state, &EvidenceReviewQueueState::selectedItemChanged, this, &EvidenceReviewQueueSheet::refreshReading);
    connect(m_decision, &EvidenceDecisionPanel::attachRequested, this, [this] {
        if (const std::optional<EvidenceReviewItem> item = m_state->selectedItem())
            m_state->attach(*item);
    });
    connect(m_decision, &EvidenceDecisionPanel::writeFindingRequested, this, [this] {
        // The sheet is accepted before the callback runs, so a window the caller opens doesn't
        // compete with this modal one.
        accept();
        if (m_onRequestNewFinding)
            m_onRequestNewFinding();
    });
    connect(m_open, &BrevaneButton::clicked, this, [this] {
        // Copied out before accept(), so the two ids passed on don't depend on the state's
        // selection after closing.
        const std::optional<EvidenceReviewItem> item = m_state->selectedItem();
        if (!item)
            return;
        accept();
        if (m_onOpenSegment)
            m_onOpenSegment(item->recording.id, item->segment.id);
    });
    connect(m_state, &EvidenceDecisionState::loadErrorChanged, this,
            [this] { showAlert(tr("Couldn't Read Evidence"), m_state->loadError(), true); });
    connect(m_state, &EvidenceDecisionState::saveErrorChanged, this,
            [this] { showAlert(tr("Couldn't Attach Evidence"), m_state->saveError(), false); });
    refreshItems();
    refreshReading();
}

QWidget *EvidenceReviewQueueSheet::currentQueueView() const
{
    return m_queueStack->currentWidget();
}

QWidget *EvidenceReviewQueueSheet::currentReadingView() const
{
    return m_readingStack->currentWidget();
}

void EvidenceReviewQueueSheet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_hasLoaded) {
        // Set before loadData(), so another show event can't start a second read. The refresh
        // afterwards lets the queue pane reflect loading at once, since its page depends on
        // isLoading().
        m_hasLoaded = true;
        m_state->loadData();
        refreshItems();
    }
}

QString EvidenceReviewQueueSheet::countText(qsizetype count) const
{
    // An en dash until the first read is in: a count of 0 would claim an empty queue.
    return m_state->hasLoaded() ? QString::number(count) : QStringLiteral("\u2013");
}

void EvidenceReviewQueueSheet::refreshItems()
{
    m_toReview->setText(countText(m_items->rowCount()));
    m_findingCount->setText(countText(m_state->findings().size()));
    // While the queue is read the list stays (empty): "No Unlinked Evidence" is for a queue known to be empty.
    m_queueStack->setCurrentIndex(m_items->rowCount() == 0 && !m_state->isLoading() ? 0 : 1);
    // The selected item may have left the queue or changed with the new rows, so the reading pane
    // is redrawn as well.
    refreshReading();
}

void EvidenceReviewQueueSheet::refreshReading()
{
    const std::optional<EvidenceReviewItem> item = m_state->selectedItem();
    m_readingStack->setCurrentIndex(item ? 1 : 0);
    if (!item) {
        m_list->selectionModel()->clearSelection();
        return;
    }
    m_excerpt->setExcerpt(item->excerpt(), item->sourceLine());
    const QModelIndex index = m_items->indexOf(item->id());
    // Moving the current row emits currentChanged, which sets the same id on the state again;
    // skipping a row already selected keeps that from going round. An item the model doesn't hold
    // leaves the list as it was.
    if (index.isValid() && !m_list->selectionModel()->isSelected(index))
        m_list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
}

void EvidenceReviewQueueSheet::showAlert(const QString &title, const std::optional<AppAlertError> &alert, bool isLoad)
{
    // An empty error means there is nothing to show, as after a dismissal has cleared it.
    if (!alert)
        return;
    QMessageBox *box = BrevaneAlert::error(this, title, alert->message);
    // open() returns at once, so the error is cleared when the box reports that it has finished,
    // and isLoad picks which of the two errors it stood for.
    connect(box, &QMessageBox::finished, this, [this, isLoad] {
        if (isLoad)
            m_state->dismissLoadError();
        else
            m_state->dismissSaveError();
    });
    box->open();
}

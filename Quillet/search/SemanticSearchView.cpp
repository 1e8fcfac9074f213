/*
 * Shows the semantic search screen: a search bar, a banner for partial coverage and a stack of
 * pages, one for each content state. User actions go to m_state, whose changed() signal leads to
 * refresh(), which rereads the whole state and updates the widgets, the page, the focus and the
 * alert. Results pass through m_model to a delegate that paints each row as a card, and a row's
 * link or its activation goes through openIndex() to the state's callback. Showing the screen
 * starts the probe when one is needed, and hiding it cancels a running search.
 */
#include "SemanticSearchView.h"

#include "design/BrevaneAccentButtonStyle.h"
#include "design/BrevaneAlert.h"
#include "design/BrevaneBanner.h"
#include "design/BrevaneButton.h"
#include "design/BrevaneColor.h"
#include "design/BrevaneEmptyState.h"
#include "design/BrevaneFocusRing.h"
#include "design/BrevaneFont.h"
#include "design/BrevaneGhostButtonStyle.h"
#include "design/BrevaneScreenTitle.h"
#include "design/BrevaneSpinner.h"
#include "design/BrevaneSymbol.h"
#include "design/BrevaneSymbolView.h"
#include "design/BrevaneText.h"
#include "design/PlainToolTip.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QTextLayout>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

// The values are indexes into m_content, so their order must match the addWidget() calls in
// buildContent(): the result list is added fourth and resultsPage is 3. A page added in only one
// of the two places makes refresh() show the wrong one.
enum Page { probingPage, unavailablePage, searchingPage, resultsPage, noResultsPage, idlePage };

// Space between a card's edge and its contents. Painting, the link's position and sizeHint() all
// use it, so the three stay in step.
constexpr int rowPadding = 12;
// Vertical space between the passage and its source line, used both in painting and in sizeHint().
constexpr int lineGap = 6;

// Both measuring and painting take the font from here; a different font in one of them would cut
// passages off or leave gaps.
QFont passageFont()
{
    return BrevaneFont::system(14);
}

QFont labelFont()
{
    QFont font = BrevaneFont::system(11, QFont::DemiBold);
    // Replaces only the family, so size and weight stay as set above; the style hint steers the
    // fallback where no family of that name is installed.
    font.setFamilies({ QStringLiteral("monospace") });
    font.setStyleHint(QFont::Monospace);
    return font;
}

QFont sourceFont()
{
    return BrevaneFont::system(11);
}

// One source for the text that openLinkRect() measures and paint() draws, so the clickable area
// follows the length of the translation.
QString openLinkText()
{
    return QCoreApplication::translate("SemanticSearch", "Open in Transcript");
}

// The cast is unchecked: the index must come straight from a SearchResultListModel, and a proxy
// model put in between would break it. An invalid index gives a shared empty row, and its null
// model pointer is never followed.
const SemanticSearchState::DisplayResult &rowOf(const QModelIndex &index)
{
    static const SemanticSearchState::DisplayResult none;
    const auto *model = static_cast<const SearchResultListModel *>(index.model());
    return index.isValid() ? model->row(index.row()) : none;
}

// The passage's height when wrapped to `width`.
int passageHeight(const QString &text, int width)
{
    const QFontMetrics metrics(passageFont());
    // The box is far taller than a passage needs, so the wrapping alone decides the height. The
    // minimum width of 40 keeps a very narrow row from passing a zero or negative width. The wrap
    // flag must match the one paint() uses.
    return metrics.boundingRect(QRect(0, 0, std::max(width, 40), 100000), Qt::TextWordWrap, text).height();
}

int labelWidth(const QString &label)
{
    return QFontMetrics(labelFont()).horizontalAdvance(label);
}

} // namespace

QVariant SearchResultListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const SemanticSearchState::DisplayResult &result = row(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        // The whole passage with its source, as one line of text for assistive tools; the delegate
        // paints from the row itself and does not use this.
        return result.text + QStringLiteral(" \u2014 ") + result.sourceLine();
    case Qt::ToolTipRole:
        // The recording's and the speaker's names as written: the row cuts them short.
        return plainToolTip(result.sourceLine());
    case IdRole:
        return idData(index);
    default:
        return {};
    }
}

// Expects the card's rectangle, not the cell's, so callers first shrink option.rect by 4 at the
// sides and 3 above and below. For a card at 0,0 sized 400 by 100, a text 100 wide and a font
// height of 14, the link is 118 by 18 at x = 399 - 12 - 118 = 269 and y = 99 - 12 - 18 + 2 = 71.
QRect SearchResultDelegate::openLinkRect(const QRect &rowRect)
{
    const QFontMetrics metrics(BrevaneFont::system(11));
    // The 18 covers the 16 that paint() leaves for the icon and its gap, plus 2 to spare.
    const int width = metrics.horizontalAdvance(openLinkText()) + 18;
    const int height = metrics.height() + 4;
    return QRect(rowRect.right() - rowPadding - width, rowRect.bottom() - rowPadding - height + 2, width, height);
}

// Draws the card, the passage with its relevance label at the right, then the source line and the
// link below. The measurements here and in sizeHint() describe the same layout, so a change to one
// needs the same change in the other.
void SearchResultDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const SemanticSearchState::DisplayResult &result = rowOf(index);
    // The view uses the same painter for its other rows, so the pens, fonts and hints set here
    // must be undone by restore() at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect bounds = option.rect.adjusted(4, 3, -4, -3);
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const bool hovered = option.state.testFlag(QStyle::State_MouseOver);
    painter->setPen(Qt::NoPen);
    QColor background = BrevaneColor::paperRaised().current();
    // Selection wins over hovering, so a selected card keeps its colour under the mouse.
    if (selected)
        background = BrevaneColor::accentSoft().current();
    else if (hovered)
        background = background.darker(103);
    painter->setBrush(background);
    painter->drawRoundedRect(QRectF(bounds), 8, 8);
    if (option.state.testFlag(QStyle::State_HasFocus))
        BrevaneFocusRing::paint(*painter, QRectF(bounds), 8);

    const QRect inner = bounds.adjusted(rowPadding, rowPadding, -rowPadding, -rowPadding);
    const int labelSpace = labelWidth(result.relevanceLabel);
    // The label's column and a gap of 8 are taken off first, so the passage wraps beside the label
    // and never runs under it.
    const int textWidth = inner.width() - labelSpace - 8;
    const int textHeight = passageHeight(result.text, textWidth);
    painter->setFont(passageFont());
    painter->setPen(BrevaneColor::ink().current());
    painter->drawText(QRect(inner.left(), inner.top(), textWidth, textHeight), Qt::TextWordWrap, result.text);
    painter->setFont(labelFont());
    painter->setPen(BrevaneColor::accent().current());
    painter->drawText(QRect(inner.right() - labelSpace, inner.top(), labelSpace, QFontMetrics(labelFont()).height()),
                      Qt::AlignRight | Qt::AlignTop, result.relevanceLabel);

    // Must be the same rectangle that helpEvent() and editorEvent() test, or clicks would miss the
    // drawn link.
    const QRect link = openLinkRect(option.rect.adjusted(4, 3, -4, -3));
    const int sourceTop = inner.top() + textHeight + lineGap;
    painter->setFont(sourceFont());
    painter->setPen(BrevaneColor::inkFaint().current());
    const QFontMetrics sourceMetrics(sourceFont());
    // The source line ends 8 before the link and is cut with an ellipsis there; the row's tooltip
    // has it in full.
    const int sourceWidth = link.left() - inner.left() - 8;
    painter->drawText(QRect(inner.left(), sourceTop, sourceWidth, sourceMetrics.height()), Qt::AlignLeft,
                      sourceMetrics.elidedText(result.sourceLine(), Qt::ElideRight, sourceWidth));
    const QColor accent = BrevaneColor::accent().current();
    // The icon is 12 square and centred in the link's height. The device pixel ratio is passed
    // along so that it is rendered sharp on high-density screens.
    painter->drawPixmap(QRect(link.left(), link.top() + (link.height() - 12) / 2, 12, 12),
                        BrevaneSymbol::pixmap(QStringLiteral("arrow.right.circle"), 12, accent,
                                              painter->device()->devicePixelRatioF()));
    // The text starts 16 in: 12 for the icon and 4 of gap.
    painter->setPen(accent);
    painter->drawText(link.adjusted(16, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, openLinkText());
    painter->restore();
}

QSize SearchResultDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const SemanticSearchState::DisplayResult &result = rowOf(index);
    // Rows take the viewport's width, so the passage wraps instead of widening the list.
    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    // The 2 * 2 is the list's spacing of 2 on both sides, so a viewport of 604 gives rows 600
    // wide. Without a view the option's own width is used, and neither goes below 320.
    const int width = std::max(view ? view->viewport()->width() - 2 * 2 : option.rect.width(), 320);
    // Has to equal the text width in paint(). For a row 600 wide with a label of 70, this is 600 -
    // 8 - 24 - 70 - 8 = 490; painting reaches the same 490 through a card of 592 and an inner
    // width of 568.
    const int textWidth = width - 8 - 2 * rowPadding - labelWidth(result.relevanceLabel) - 8;
    // The bottom line takes the taller of source text and link, and the last 6 is the card's inset
    // of 3 above and below. A passage of 40, a source line of 14 and a link of 18 give 40 + 6 + 18
    // + 24 + 6 = 94.
    const int height = passageHeight(result.text, textWidth) + lineGap
        + std::max(QFontMetrics(sourceFont()).height(), QFontMetrics(BrevaneFont::system(11)).height() + 4)
        + 2 * rowPadding + 6;
    return QSize(width, height);
}

QString SearchResultDelegate::openLinkToolTip()
{
    return QCoreApplication::translate("SemanticSearch",
                                       "Jump to this passage in its transcript \u2014 hear it in context, edit it, or "
                                       "code it");
}

bool SearchResultDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                     const QModelIndex &index)
{
    // Only the link has its own tooltip; elsewhere on the row the base class shows the model's
    // Qt::ToolTipRole text.
    if (event->type() == QEvent::ToolTip && index.isValid()
        && openLinkRect(option.rect.adjusted(4, 3, -4, -3)).contains(event->pos())) {
        QToolTip::showText(event->globalPos(), openLinkToolTip(), view->viewport());
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

bool SearchResultDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                       const QModelIndex &index)
{
    // Opening waits for the left button's release inside the link, so a release elsewhere on the
    // row goes to the base class and opens nothing from here. Returning true tells the view that
    // the event is used up.
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton
            && openLinkRect(option.rect.adjusted(4, 3, -4, -3)).contains(mouse->position().toPoint())) {
            emit openRequested(index);
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

// The widgets must all exist before refresh() runs, since it touches the field, the buttons, the
// banner and the pages. That first call puts the screen in its probing state before it is shown.
SemanticSearchView::SemanticSearchView(ProjectSession &session, SemanticSearchState::OpenSegment onOpenSegment,
                                       QWidget *parent)
    : PaperSurface(parent)
    , m_state(session, std::move(onOpenSegment))
{
    setObjectName(QStringLiteral("semanticSearch"));
    setWindowTitle(tr("Semantic Search"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(24, 20, 24, 12);
    header->addWidget(new BrevaneScreenTitle(windowTitle(), this), 1);
    layout->addLayout(header);
    layout->addWidget(buildSearchBar());
    layout->addWidget(buildBanner());
    buildContent();
    layout->addWidget(m_content, 1);
    connect(&m_state, &SemanticSearchState::changed, this, &SemanticSearchView::refresh);
    refresh();
}

QWidget *SemanticSearchView::buildSearchBar()
{
    // The bar paints its raised paper and the hairline under it.
    class Bar : public QWidget
    {
    public:
        using QWidget::QWidget;

    protected:
        void paintEvent(QPaintEvent *) override
        {
            QPainter painter(this);
            painter.fillRect(rect(), BrevaneColor::paperRaised().current());
            // The hairline takes the bar's own bottom pixel row, which is why the layout's bottom
            // margin is 11 against 10 at the top.
            painter.fillRect(QRect(0, height() - 1, width(), 1), BrevaneColor::paperLine().current());
        }
    };
    auto *bar = new Bar(this);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 10, 16, 11);
    row->setSpacing(10);
    row->addWidget(new BrevaneSymbolView(QStringLiteral("sparkle.magnifyingglass"), 16, BrevaneColor::accent(), bar));
    m_field = new QLineEdit(bar);
    m_field->setObjectName(QStringLiteral("searchField"));
    m_field->setPlaceholderText(tr("Search by meaning \u2014 e.g. \u201Ceconomic pressure\u201D"));
    m_field->setFrame(false);
    m_field->setFont(BrevaneFont::system(14));
    m_field->setClearButtonEnabled(true);
    // textEdited reports the user's typing but not setText(), so the text refresh() writes into
    // the field does not come back as a new query.
    connect(m_field, &QLineEdit::textEdited, &m_state, &SemanticSearchState::setQuery);
    connect(m_field, &QLineEdit::returnPressed, &m_state, &SemanticSearchState::runSearch);
    row->addWidget(m_field, 1);
    m_searchButton = new BrevaneButton(tr("Search"), BrevaneAccentButtonStyle(), bar);
    m_searchButton->setObjectName(QStringLiteral("searchButton"));
    connect(m_searchButton, &BrevaneButton::clicked, &m_state, &SemanticSearchState::runSearch);
    row->addWidget(m_searchButton);
    m_barCancelButton = new BrevaneButton(tr("Cancel"), BrevaneGhostButtonStyle(), bar);
    m_barCancelButton->setObjectName(QStringLiteral("barCancelButton"));
    // This button and Search take turns in the same place: refresh() shows one or the other,
    // depending on whether a search is running.
    connect(m_barCancelButton, &BrevaneButton::clicked, &m_state, &SemanticSearchState::cancelSearch);
    row->addWidget(m_barCancelButton);
    return bar;
}

QWidget *SemanticSearchView::buildBanner()
{
    // Built once and kept in the layout; refresh() sets its text and shows it only while there is
    // a coverage note.
    m_banner = new BrevaneBanner(QStringLiteral("exclamationmark.circle"), BrevaneColor::inkSoft(), this);
    m_banner->setObjectName(QStringLiteral("coverageBanner"));
    return m_banner;
}

// Adds the pages in the order of the Page enum. All but the "no results" content are built once;
// that page is a lasting empty container, so its index holds while refresh() replaces what is
// inside it.
void SemanticSearchView::buildContent()
{
    m_content = new QStackedWidget(this);

    auto *probing = new QWidget;
    auto *probingLayout = new QVBoxLayout(probing);
    probingLayout->addStretch(1);
    probingLayout->addWidget(new BrevaneSpinner(24, probing), 0, Qt::AlignHCenter);
    probingLayout->addWidget(
        new BrevaneText(tr("Checking local AI\u2026"), BrevaneFont::system(13), BrevaneColor::inkSoft(), probing), 0,
        Qt::AlignHCenter);
    probingLayout->addStretch(1);
    m_content->addWidget(probing);

    auto *unavailable = new BrevaneEmptyState(
        QStringLiteral("bolt.horizontal.circle"), tr("Local AI Not Available"),
        tr("Semantic search runs entirely on your computer through Ollama. Start it with `ollama serve`, then try "
           "again."),
        tr("Check Again"), [this] { m_state.probeAgain(); });
    unavailable->setObjectName(QStringLiteral("unavailableState"));
    // Kept so that placeFocus() can hand the keyboard to it while the field is disabled.
    m_checkAgain = unavailable->actionButton();
    m_content->addWidget(unavailable);

    auto *searching = new QWidget;
    auto *searchingLayout = new QVBoxLayout(searching);
    searchingLayout->setSpacing(12);
    searchingLayout->addStretch(1);
    searchingLayout->addWidget(new BrevaneSpinner(36, searching), 0, Qt::AlignHCenter);
    m_progressLine
        = new BrevaneText(QString(), BrevaneFont::serif(17, QFont::DemiBold), BrevaneColor::ink(), searching);
    m_progressLine->setObjectName(QStringLiteral("progressLine"));
    searchingLayout->addWidget(m_progressLine, 0, Qt::AlignHCenter);
    auto *note = new BrevaneText(tr("The first search of a project builds a semantic index \u2014 this can take a "
                                    "minute. Later searches reuse it."),
                                 BrevaneFont::system(11), BrevaneColor::inkSoft(), searching);
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignHCenter);
    note->setMaximumWidth(340);
    searchingLayout->addWidget(note, 0, Qt::AlignHCenter);
    auto *cancel = new BrevaneButton(tr("Cancel"), BrevaneGhostButtonStyle(), searching);
    cancel->setObjectName(QStringLiteral("contentCancelButton"));
    connect(cancel, &BrevaneButton::clicked, &m_state, &SemanticSearchState::cancelSearch);
    searchingLayout->addWidget(cancel, 0, Qt::AlignHCenter);
    searchingLayout->addStretch(1);
    m_content->addWidget(searching);

    m_list = new QListView;
    m_list->setObjectName(QStringLiteral("resultList"));
    // The view does not take ownership of a model set this way; m_model stays a member of this
    // screen.
    m_list->setModel(&m_model);
    auto *delegate = new SearchResultDelegate(m_list);
    // Setting a delegate does not pass on ownership either, so the list is given as its parent
    // above.
    m_list->setItemDelegate(delegate);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lays the rows out again when the list is resized: a new width wraps the passages differently
    // and changes the row heights.
    m_list->setResizeMode(QListView::Adjust);
    // Passages differ in length, so one row's height cannot stand for the others.
    m_list->setUniformItemSizes(false);
    // Delivers mouse moves without a pressed button, which the hover colour depends on.
    m_list->setMouseTracking(true);
    // sizeHint() subtracts this spacing on both sides; change the two together.
    m_list->setSpacing(2);
    m_list->viewport()->setAutoFillBackground(false);
    connect(delegate, &SearchResultDelegate::openRequested, this, &SemanticSearchView::openIndex);
    // Opens a row by the platform's usual activation, such as Return or a double click, so the
    // link is not the only way in.
    connect(m_list, &QListView::activated, this, &SemanticSearchView::openIndex);
    m_content->addWidget(m_list);

    m_noResultsPage = new QWidget;
    auto *noResultsLayout = new QVBoxLayout(m_noResultsPage);
    noResultsLayout->setContentsMargins(0, 0, 0, 0);
    m_content->addWidget(m_noResultsPage);

    auto *idle = new BrevaneEmptyState(
        QStringLiteral("sparkle.magnifyingglass"), tr("Search Across Every Recording"),
        tr("Type a topic and Quillet finds passages that mean the same thing \u2014 even when they use different "
           "words. Try \u201Ceconomic pressure\u201D or \u201Cfeeling isolated\u201D."));
    idle->setObjectName(QStringLiteral("idleState"));
    m_content->addWidget(idle);
}

// Runs on every changed(), whatever caused it, so each step must be harmless when repeated with
// the same state.
void SemanticSearchView::refresh()
{
    const bool available = m_state.environment().has_value();
    m_field->setEnabled(available && !m_state.isSearching());
    // Written only when it differs, because setText() moves the cursor to the end: someone typing
    // in the middle of the query would lose their place with each key.
    if (m_field->text() != m_state.query())
        m_field->setText(m_state.query());
    m_searchButton->setVisible(!m_state.isSearching());
    m_searchButton->setEnabled(m_state.canSearch());
    m_searchButton->setToolTip(m_state.searchButtonToolTip());
    m_barCancelButton->setVisible(m_state.isSearching());
    m_banner->setVisible(m_state.coverageNote().has_value());
    m_banner->setText(m_state.coverageNote().value_or(QString()));
    // The fallback covers a state without progress text, including the times when the progress
    // page is not showing.
    m_progressLine->setText(m_state.progressText().value_or(tr("Searching\u2026")));
    m_model.setRows(m_state.results());

    switch (m_state.content()) {
    case SemanticSearchState::Content::probing:
        m_content->setCurrentIndex(probingPage);
        break;
    case SemanticSearchState::Content::unavailable:
        m_content->setCurrentIndex(unavailablePage);
        break;
    case SemanticSearchState::Content::searching:
        m_content->setCurrentIndex(searchingPage);
        break;
    case SemanticSearchState::Content::results:
        m_content->setCurrentIndex(resultsPage);
        break;
    case SemanticSearchState::Content::noResults: {
        // The message quotes the field as it reads now, so it is rebuilt with it.
        delete m_noResults;
        m_noResults = new BrevaneEmptyState(QStringLiteral("text.magnifyingglass"), tr("No Related Passages"),
                                            m_state.noResultsMessage(), std::nullopt, {}, m_noResultsPage);
        m_noResults->setObjectName(QStringLiteral("noResultsState"));
        m_noResultsPage->layout()->addWidget(m_noResults);
        m_content->setCurrentIndex(noResultsPage);
        break;
    }
    case SemanticSearchState::Content::idle:
        m_content->setCurrentIndex(idlePage);
        break;
    }
    // Comes after the page switch and the enabling above, since it decides by the field's enabled
    // state and the current page.
    placeFocus();
    showAlertIfNeeded();
}

void SemanticSearchView::placeFocus()
{
    // Keyboard focus stays on this screen's next useful control: the field when a search can be typed, else
    // "Check Again". Without this a disabled field hands focus back to the window, and Return lands elsewhere. A page
    // of the content that took the keyboard as the search's page gave way to it (after a Cancel) takes no key: what
    // is typed next would be lost there.
    QWidget *focused = QApplication::focusWidget();
    // Focus counts as well placed only on a control inside this screen that is enabled, visible
    // and accepts focus.
    const bool focusHere = focused && isAncestorOf(focused) && focused->isEnabled() && focused->isVisible()
        && focused->focusPolicy() != Qt::NoFocus;
    // A hidden screen takes no focus, which also covers the refresh() in the constructor. A usable
    // control other than the field, such as a button just tabbed to, keeps the keyboard.
    if (!isVisible() || (focusHere && focused != m_field))
        return;
    // While a search runs the field is disabled and the unavailable page is not showing, so
    // neither branch applies and the focus is left alone.
    if (m_field->isEnabled())
        m_field->setFocus();
    else if (m_content->currentIndex() == unavailablePage && m_checkAgain)
        m_checkAgain->setFocus();
}

void SemanticSearchView::showAlertIfNeeded()
{
    const std::optional<AppAlertError> &error = m_state.searchError();
    // The error stays in the state until the alert is closed, and refresh() may run many times
    // before that; comparing ids gives one alert for each error.
    if (!error || error->id == m_shownAlert)
        return;
    // Recorded before the alert opens, so a refresh() that happens while it is up does not open a
    // second one.
    m_shownAlert = error->id;
    QMessageBox *alert = BrevaneAlert::error(this, tr("Couldn't Search"), error->message);
    alert->setObjectName(QStringLiteral("searchAlert"));
    connect(alert, &QMessageBox::finished, &m_state, &SemanticSearchState::dismissError);
    // open() returns at once instead of blocking, so the state is cleared through the finished
    // signal connected above.
    alert->open();
}

void SemanticSearchView::openIndex(const QModelIndex &index)
{
    // The list shows m_model directly, with no sorting or filtering between, so the index's row
    // number is also the model's.
    if (index.isValid())
        m_state.openResult(m_model.row(index.row()));
}

void SemanticSearchView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_state.appear();
    // Needed here as well as in refresh(): when a probe has already answered, appear() emits
    // nothing and no refresh() would place the focus.
    placeFocus();
}

void SemanticSearchView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Cancelling resets the state to idle, so a search interrupted by leaving has to be started
    // again on return; finished results are kept.
    m_state.disappear();
}

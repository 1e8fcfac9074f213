/*
 * Builds the Browse by Code screen once, in the constructor, and from then on only redraws it from
 * signals. Input on the tree, the checkbox, the quotations and the menu goes to the state object,
 * whose change signals lead back to the show functions here; these read the state afresh instead
 * of taking values from the signal. Codes and quotations arrive separately, so showData and
 * showQuotes each end in showPage, which picks the detail page and refreshes the export actions.
 * The m_isShowing flag keeps a redraw of the tree from being taken for a choice by the researcher.
 */
#include "CodeBrowserView.h"

#include "CodeQuoteDelegate.h"
#include "CodeQuoteListModel.h"
#include "CodeQuoteListView.h"
#include "CodeRowDelegate.h"
#include "CodebookSymbols.h"

#include "design/BrevaneAlert.h"
#include "design/BrevaneButton.h"
#include "design/BrevaneColor.h"
#include "design/BrevaneEmptyState.h"
#include "design/BrevaneFont.h"
#include "design/BrevaneGhostButtonStyle.h"
#include "design/BrevaneHSplit.h"
#include "design/BrevaneText.h"
#include "design/MenuText.h"
#include "models/CodeTreeModel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QScopedValueRollback>
#include <QStackedWidget>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// A hairline between the sub-code bar and the quotations.
class Divider : public QWidget
{
public:
    explicit Divider(QWidget *parent)
        : QWidget(parent)
    {
        // Only the height is fixed; the width comes from the layout the line is put in.
        setFixedHeight(1);
    }

protected:
    // The colour is asked for at each paint, so a repaint picks up whatever is current by then.
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), BrevaneColor::paperLine().current()); }
};

// Takes away the frame and both fills, the viewport's own and the style sheet's, so that what the
// parent paints shows behind the rows. Called for the code tree and the quotation list alike.
void makeTransparent(QAbstractItemView *view)
{
    view->setFrameShape(QFrame::NoFrame);
    view->viewport()->setAutoFillBackground(false);
    view->setStyleSheet(QStringLiteral("QAbstractItemView { background: transparent; }"));
}

} // namespace

// The state is made before any widget because the connections and the quotation delegate below
// need it. Reading starts only at the end, when all its signals are connected.
CodeBrowserView::CodeBrowserView(ProjectSession &session, CodeBrowserState::OpenSegment onOpenSegment,
                                 Navigator *window, QWidget *parent)
    : PaperSurface(parent)
    , m_state(std::make_unique<CodeBrowserState>(session, std::move(onOpenSegment), window))
{
    CodebookSymbols::ensureLoaded();
    setMinimumWidth(580);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 16, 0, 0);
    stack->setSpacing(10);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(24, 0, 24, 0);
    header->addWidget(
        new BrevaneText(tr("Browse by Code"), BrevaneFont::serif(26, QFont::Medium), BrevaneColor::ink(), this));
    header->addStretch(1);
    m_exportButton = new BrevaneButton(tr("Export"), BrevaneGhostButtonStyle(), this);
    m_exportButton->setSymbol(QStringLiteral("square.and.arrow.up"));
    m_exportButton->setToolTip(tr("Export the selected code's quotes as shown, or the whole project's coding audit "
                                  "trail \u2014 including rejected AI suggestions."));
    m_exportMenu = new QMenu(this);
    // The text stays empty here because it depends on the selected code; showExportActions fills
    // it in.
    m_exportSelected = m_exportMenu->addAction(QString(), m_state.get(), &CodeBrowserState::exportSelectedCodeQuotes);
    m_exportAll = m_exportMenu->addAction(tr("Full Audit Trail, All Codes (CSV)\u2026"), m_state.get(),
                                          &CodeBrowserState::exportAllCodedQuotes);
    connect(m_exportButton, &BrevaneButton::clicked, this, [this] {
        // The titles must be current before sizeHint is taken below, since the menu's width
        // depends on them.
        showExportActions();
        // Opened under the button, right edges aligned, so it stays inside the window.
        const int left = m_exportButton->width() - m_exportMenu->sizeHint().width();
        // With a button 90 wide and a menu 250 wide, left is -160: the menu starts 160 to the left
        // of the button and both end at the same right edge.
        m_exportMenu->popup(m_exportButton->mapToGlobal(QPoint(left, m_exportButton->height())));
    });
    header->addWidget(m_exportButton);
    stack->addLayout(header);

    // The code list.
    m_codeModel = new CodeTreeModel(this);
    m_codeList = new QTreeView(this);
    m_codeList->setModel(m_codeModel);
    m_codeList->setHeaderHidden(true);
    m_codeList->setIndentation(16);
    m_codeList->setRootIsDecorated(false);
    // The researcher can't fold a branch, and no root handles are drawn, so expandAll alone
    // decides what is visible. It has to run after each model reset, which forgets the expanded
    // rows.
    m_codeList->setItemsExpandable(false);
    // Lets the view measure one row and use that height for all of them; a delegate with rows of
    // differing heights would need this off.
    m_codeList->setUniformRowHeights(true);
    m_codeList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_codeList->setAccessibleName(tr("Codes"));
    makeTransparent(m_codeList);
    m_codeList->setItemDelegate(new CodeRowDelegate(CodeRowDelegate::Style::picker, m_codeList));
    // Must come after setModel, which gives the view a new selection model; a connection to the
    // earlier one would hear nothing.
    connect(m_codeList->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
                // showData moves the current row itself; passing that on would hand the state its
                // own selection back as if it were a new choice.
                if (m_isShowing)
                    return;
                const Code *code = m_codeModel->code(current);
                // A row without a code, or no current row, clears the selection.
                m_state->setSelectedCodeId(code ? std::optional<QUuid>(code->id) : std::nullopt);
            });
    // Connected after setModel, so the view's own reset runs first and the expansion is applied to
    // the new rows.
    connect(m_codeModel, &QAbstractItemModel::modelReset, m_codeList, &QTreeView::expandAll);

    // The detail pane.
    m_detail = new QStackedWidget(this);
    m_noCodes
        = new BrevaneEmptyState(QStringLiteral("tag"), tr("No Codes Yet"),
                                tr("Create codes in the Codebook before browsing quotes."), std::nullopt, {}, m_detail);
    m_noSelection = new BrevaneEmptyState(QStringLiteral("sidebar.left"), tr("Select a Code"),
                                          tr("Choose a code on the left to see the quotes assigned to it."),
                                          std::nullopt, {}, m_detail);
    m_quotesPage = new QWidget(m_detail);
    auto *quotesLayout = new QVBoxLayout(m_quotesPage);
    quotesLayout->setContentsMargins(0, 0, 0, 0);
    quotesLayout->setSpacing(0);
    m_subcodeBar = new QWidget(m_quotesPage);
    auto *barLayout = new QVBoxLayout(m_subcodeBar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    barLayout->setSpacing(0);
    m_includeSubcodes = new QCheckBox(tr("Include sub-codes"), m_subcodeBar);
    QPalette soft = m_includeSubcodes->palette();
    soft.setColor(QPalette::WindowText, BrevaneColor::inkSoft().current());
    m_includeSubcodes->setPalette(soft);
    auto *boxRow = new QHBoxLayout;
    boxRow->setContentsMargins(12, 8, 12, 8);
    boxRow->addWidget(m_includeSubcodes);
    boxRow->addStretch(1);
    barLayout->addLayout(boxRow);
    barLayout->addWidget(new Divider(m_subcodeBar));
    connect(m_includeSubcodes, &QCheckBox::toggled, m_state.get(), &CodeBrowserState::setIncludeSubcodes);
    quotesLayout->addWidget(m_subcodeBar);

    m_quoteStack = new QStackedWidget(m_quotesPage);
    m_quoteModel = new CodeQuoteListModel(this);
    // Kept under its own type as well, because setQuoteDelegate is called through it below while
    // m_quoteList is a plain QListView.
    auto *quoteList = new CodeQuoteListView(m_quoteStack);
    m_quoteList = quoteList;
    m_quoteList->setModel(m_quoteModel);
    m_quoteList->setResizeMode(QListView::Adjust);
    m_quoteList->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Rows can't be selected, but the current index still moves with the keyboard, and eventFilter
    // relies on it.
    m_quoteList->setSelectionMode(QAbstractItemView::NoSelection);
    // Without tracking, the list would get mouse moves only while a button is held down.
    m_quoteList->setMouseTracking(true);
    m_quoteList->setAccessibleName(tr("Quotes"));
    // Key presses go to the list, not to its viewport, so the filter sits on the list and sees
    // them before its own key handling.
    m_quoteList->installEventFilter(this);
    makeTransparent(m_quoteList);
    m_quoteDelegate = new CodeQuoteDelegate(*m_state, *m_quoteModel, m_quoteList);
    quoteList->setQuoteDelegate(m_quoteDelegate);
    connect(m_quoteDelegate, &CodeQuoteDelegate::contextToggled, this, [this](const QModelIndex &index) {
        if (const CodeQuote *quote = m_quoteModel->quote(index))
            m_state->toggleExpanded(quote->id);
    });
    connect(m_quoteDelegate, &CodeQuoteDelegate::openRequested, this, [this](const QModelIndex &index) {
        if (const CodeQuote *quote = m_quoteModel->quote(index))
            m_state->openInTranscript(*quote);
    });
    m_quoteStack->addWidget(m_quoteList);
    quotesLayout->addWidget(m_quoteStack, 1);

    // Blank until the codes are read: no empty state is shown before it is known to be true.
    m_detail->addWidget(new QWidget(m_detail));
    // The page added first, the blank one above, becomes the current one and stays so until
    // showPage chooses another; detailPage calls it "loading".
    m_detail->addWidget(m_noCodes);
    m_detail->addWidget(m_noSelection);
    m_detail->addWidget(m_quotesPage);

    auto *rail = new QWidget(this);
    auto *railLayout = new QVBoxLayout(rail);
    railLayout->setContentsMargins(12, 4, 4, 8);
    railLayout->addWidget(m_codeList);
    auto *split = new BrevaneHSplit(220, 420, 360, 240, rail, m_detail, this);
    split->rememberRailWidth(QStringLiteral("browseByCode/railWidth"));
    stack->addWidget(split, 1);

    connect(m_state.get(), &CodeBrowserState::dataChanged, this, &CodeBrowserView::showData);
    connect(m_state.get(), &CodeBrowserState::quotesChanged, this, &CodeBrowserView::showQuotes);
    connect(m_state.get(), &CodeBrowserState::contextsChanged, this, [this] {
        // Done before the model takes the contexts, so that open rows are not laid out with
        // heights from before the surrounding lines arrived.
        m_quoteDelegate->forgetOpenHeights();
        m_quoteModel->setContexts(m_state->shownQuotes(),
                                  [this](const QUuid &quoteId) { return m_state->isExpanded(quoteId); });
    });
    connect(m_state.get(), &CodeBrowserState::expansionChanged, m_quoteModel, &CodeQuoteListModel::refreshRow);
    connect(m_state.get(), &CodeBrowserState::loadErrorChanged, this, &CodeBrowserView::showLoadError);
    connect(m_state.get(), &CodeBrowserState::exportErrorChanged, this, &CodeBrowserView::showExportError);
    connect(m_state.get(), &CodeBrowserState::exportingChanged, this, &CodeBrowserView::showExportActions);

    // Kept last: the first answer is drawn through the connections made above.
    m_state->loadData();
}

// m_state is destroyed before the child widgets, which the QWidget base deletes afterwards. The
// quotation delegate is given a reference to the state, so its destructor must not use it.
CodeBrowserView::~CodeBrowserView() = default;

QString CodeBrowserView::detailPage() const
{
    QWidget *page = m_detail->currentWidget();
    if (page == m_noCodes)
        return QStringLiteral("noCodes");
    if (page == m_noSelection)
        return QStringLiteral("noSelection");
    if (page != m_quotesPage)
        return QStringLiteral("loading");
    return m_quoteStack->currentWidget() == m_quoteList ? QStringLiteral("quotes") : QStringLiteral("noQuotes");
}

void CodeBrowserView::showData()
{
    {
        // Covers only the tree and checkbox updates; the flag returns to its earlier value at the
        // end of this block, before the page is chosen.
        const QScopedValueRollback showing(m_isShowing, true);
        m_codeModel->setCodes(m_state->codes());
        m_codeList->expandAll();
        // Needs the new codes in the model, since it looks up the selected code's row there.
        selectShownCode();
        // This emits toggled when the box differs, and m_isShowing doesn't hold that back. The
        // state then receives the value it already has: at first the box is unchecked and the
        // state says true, so setIncludeSubcodes(true) is called.
        m_includeSubcodes->setChecked(m_state->includeSubcodes());
    }
    m_subcodeBar->setVisible(m_state->selectedHasSubcodes());
    showPage();
}

// With no code selected the index is invalid, which clears the current row. A row that is already
// current is left alone.
void CodeBrowserView::selectShownCode()
{
    const QModelIndex index
        = m_state->selectedCodeId() ? m_codeModel->indexOf(*m_state->selectedCodeId()) : QModelIndex();
    if (index != m_codeList->currentIndex())
        m_codeList->setCurrentIndex(index);
}

void CodeBrowserView::showQuotes()
{
    // The model is filled before scrolling, so that scrollToTop acts on the new list.
    m_quoteModel->setQuotes(m_state->shownQuotes());
    // Another code's list starts at its first quotation, not where the one before it was scrolled to.
    if (m_state->quotesStartAnew())
        m_quoteList->scrollToTop();
    showPage();
}

void CodeBrowserView::showPage()
{
    switch (m_state->detail()) {
    case CodeBrowserState::Detail::noCodes:
        m_detail->setCurrentWidget(m_noCodes);
        break;
    case CodeBrowserState::Detail::noSelection:
        m_detail->setCurrentWidget(m_noSelection);
        break;
    case CodeBrowserState::Detail::noQuotes:
        // The message is given to the empty state when it is built, so another message needs
        // another widget. The first call builds one, a repeat with the same message reuses it, and
        // a changed message replaces it. Deleting the old widget also takes it out of the stack.
        if (!m_noQuotes || m_noQuotesMessage != m_state->noQuotesMessage()) {
            delete m_noQuotes;
            m_noQuotesMessage = m_state->noQuotesMessage();
            m_noQuotes = new BrevaneEmptyState(QStringLiteral("quote.bubble"), tr("No Quotes Yet"), m_noQuotesMessage,
                                               std::nullopt, {}, m_quoteStack);
            m_quoteStack->addWidget(m_noQuotes);
        }
        m_quoteStack->setCurrentWidget(m_noQuotes);
        m_detail->setCurrentWidget(m_quotesPage);
        break;
    case CodeBrowserState::Detail::quotes:
        m_quoteStack->setCurrentWidget(m_quoteList);
        m_detail->setCurrentWidget(m_quotesPage);
        break;
    }
    // Every change of page may come with another selection or coding count, on which the menu's
    // title and enabled actions depend.
    showExportActions();
}

// The button needs only some coding in the project, while the actions also need that no export is
// running. With 12 assignments and an export under way, the menu still opens but both actions are
// disabled.
void CodeBrowserView::showExportActions()
{
    m_exportSelected->setText(menuText(m_state->selectedExportTitle()));
    m_exportSelected->setEnabled(m_state->canExportSelected() && !m_state->isExporting());
    m_exportAll->setEnabled(m_state->canExport() && !m_state->isExporting());
    m_exportButton->setEnabled(m_state->canExport());
}

void CodeBrowserView::showLoadError()
{
    showPage();
    // Nothing is opened when the error has been cleared, or while m_loadAlert still points to a
    // box, so load alerts don't pile up.
    if (!m_state->loadError() || m_loadAlert)
        return;
    m_loadAlert = BrevaneAlert::error(this, tr("Couldn't Read Codes"), m_state->loadError()->message);
    connect(m_loadAlert, &QMessageBox::finished, m_state.get(), &CodeBrowserState::dismissLoadError);
    // Returns at once instead of waiting for an answer; closing the box reaches the state through
    // finished, connected just before.
    m_loadAlert->open();
}

// Works like showLoadError but leaves the page alone, as a failed export changes nothing the
// detail pane shows.
void CodeBrowserView::showExportError()
{
    if (!m_state->exportError() || m_exportAlert)
        return;
    m_exportAlert = BrevaneAlert::error(this, tr("Couldn't Export Quotes"), m_state->exportError()->message);
    connect(m_exportAlert, &QMessageBox::finished, m_state.get(), &CodeBrowserState::dismissExportError);
    m_exportAlert->open();
}

bool CodeBrowserView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_quoteList && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Null when no row is current; both keys below have to allow for that.
        const CodeQuote *quote = m_quoteModel->quote(m_quoteList->currentIndex());
        if (key->key() == Qt::Key_Space) {
            // Space opens the current quotation; with none it does nothing, rather than a keyboard search jumping
            // to a quotation that starts with a space.
            if (quote)
                m_state->toggleExpanded(quote->id);
            return true;
        }
        // With no current quotation, Return and Enter fall through to the list's usual handling,
        // unlike Space.
        if (quote && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            m_state->openInTranscript(*quote);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

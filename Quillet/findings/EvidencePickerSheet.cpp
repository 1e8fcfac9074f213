/*
 * Shows a sheet for picking one coded excerpt, its role and a note, and attaching it. Search,
 * lens, role and note go into EvidencePickerState, and its signals drive the view: filterChanged
 * replaces the rows of EvidenceOptionRows and then restores the selection, while selectionChanged
 * updates only the highlight and the attach button. The selection is kept as an assignment id
 * rather than a row, because the same excerpt moves to another row when the filter changes. The
 * sheet is accepted only when the state's attach returns true.
 */
#include "EvidencePickerSheet.h"

#include "FindingsPalette.h"
#include "ModelChangeWatch.h"
#include "SegmentedControl.h"

#include "design/BrevaneAccentButtonStyle.h"
#include "design/BrevaneButton.h"
#include "design/BrevaneColor.h"
#include "design/BrevaneEmptyState.h"
#include "design/BrevaneEyebrow.h"
#include "design/BrevaneFocusRing.h"
#include "design/BrevaneFont.h"
#include "design/BrevaneGhostButtonStyle.h"
#include "design/BrevaneSymbolView.h"
#include "design/BrevaneText.h"
#include "design/PlainToolTip.h"

#include <QAbstractListModel>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// Ties segment indexes to roles in both directions: clicks look up a role by position, and
// roleChanged looks up the position of a role.
const QList<FindingEvidence::Role> roles { FindingEvidence::Role::supports, FindingEvidence::Role::complicates,
                                           FindingEvidence::Role::context };

QString quoted(const QString &text)
{
    return QStringLiteral("\u201C") + text + QStringLiteral("\u201D");
}

} // namespace

// The options the picker shows: the state's options and the positions of those shown, both shared with the state
// rather than copied, replaced whole as the lens or search changes.
class EvidenceOptionRows : public QAbstractListModel
{
public:
    static constexpr int IdRole = Qt::UserRole + 1;

    using QAbstractListModel::QAbstractListModel;

    // The positions are indexes into this very options list, so the two must come from the same
    // moment. Both are swapped inside one reset, so a view never combines new positions with old
    // options.
    void setRows(QList<EvidenceOption> options, QList<int> shown)
    {
        // With no rows before and none after, the view has nothing to update, so the reset is
        // skipped and the stored lists stay as they are.
        if (shown.isEmpty() && m_shown.isEmpty())
            return;
        beginResetModel();
        m_options = std::move(options);
        m_shown = std::move(shown);
        endResetModel();
    }
    // Goes from a visible row to its option through the positions: with positions 4 and 9 shown,
    // row 1 is option 9. The row must be within rowCount.
    const EvidenceOption &row(int position) const { return m_options.at(m_shown.at(position)); }

    // A list has no children, so a valid parent gets zero rows.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_shown.size()); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        const EvidenceOption &option = row(index.row());
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return shownText(option);
        // The interviewee's words as said, even where they look like markup.
        if (role == Qt::ToolTipRole)
            return plainToolTip(shownText(option));
        // Identifies the row by its assignment id, in upper case and without braces.
        if (role == IdRole)
            return option.assignmentId.toString(QUuid::WithoutBraces).toUpper();
        return {};
    }

private:
    // The whole excerpt and its source, for accessibility and the tooltip; the delegate paints
    // three lines of the excerpt at most.
    static QString shownText(const EvidenceOption &option)
    {
        return quoted(option.text) + QStringLiteral(" \u2014 ") + option.sourceLine();
    }

    QList<EvidenceOption> m_options;
    QList<int> m_shown;
};

namespace {

// An option: the excerpt in curly quotes (at most three lines) over its one-line source. Every row takes the height
// of a three-line excerpt, so thousands of options lay out without wrapping any but those painted.
class OptionDelegate : public QStyledItemDelegate
{
public:
    // Rows are read straight from this model by row number, so the list must show this same model
    // with no proxy between them.
    OptionDelegate(const EvidenceOptionRows &options, QListView *list)
        : QStyledItemDelegate(list)
        , m_options(options)
        , m_list(list)
    { }

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        // The height is 8 above, three text lines, a gap of 4, 15 for the source and 9 below: with
        // a line spacing of 20, that is 60 + 36 = 96. The width follows the viewport but never
        // drops below 100.
        return { qMax(100, m_list->viewport()->width() - 24), 8 + textHeight() + 4 + 15 + 9 };
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const EvidenceOption &row = m_options.row(index.row());
        // The painter is shared by all the rows, so whatever is changed here has to be undone by
        // the restore at the end.
        painter->save();
        if (option.state & QStyle::State_Selected)
            FindingsPalette::paintTintedPanel(*painter, option.rect.adjusted(2, 1, -2, -1), BrevaneColor::accent(),
                                              0.12, 0.35, 6);
        const QRect inner = option.rect.adjusted(12, 8, -12, -8);
        // The source follows the excerpt's last line; a shorter excerpt leaves the room below it empty.
        const QString text = quoted(row.text);
        // Measures this excerpt with the same font, width and three-line limit used to draw it; a
        // mismatch would put the source line over the text or away from it.
        const int height = FindingsPalette::wrappedHeight(textFont(), text, inner.width(), 3);
        FindingsPalette::drawWrapped(*painter, QRect(inner.left(), inner.top(), inner.width(), height), textFont(),
                                     BrevaneColor::ink().current(), text, 3);
        FindingsPalette::drawLine(*painter, QRect(inner.left(), inner.top() + height + 4, inner.width(), 15),
                                  BrevaneFont::system(11), BrevaneColor::inkSoft().current(), row.sourceLine());
        // The current row and the selected row can differ, because clearing the selection leaves
        // the current row in place. The ring therefore has its own test.
        if (m_list->currentIndex() == index && BrevaneFocusRing::shows(m_list))
            BrevaneFocusRing::paint(*painter, QRectF(option.rect.adjusted(2, 1, -2, -1)), 6);
        painter->restore();
    }

private:
    static QFont textFont() { return BrevaneFont::serif(14); }
    static int textHeight() { return 3 * QFontMetrics(textFont()).lineSpacing(); }

    const EvidenceOptionRows &m_options;
    QListView *m_list;
};

} // namespace

// Headline, tint, symbol and note are read from the context once, here, and are not refreshed
// later. The brief keeps a reference to the state, which must outlive it.
EvidenceSelectionBrief::EvidenceSelectionBrief(EvidencePickerState &picker, QWidget *parent)
    : QWidget(parent)
    , m_picker(picker)
{
    const EvidenceSelectionContext &context = picker.context();
    const BrevaneColorPair tint = context.isOneSided() ? BrevaneColor::danger() : BrevaneColor::accent();
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(12, 12, 12, 12);
    stack->setSpacing(8);
    auto *row = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(new BrevaneEyebrow(tr("Deliberate Search"), this));
    m_headline = new BrevaneText(context.headline(), BrevaneFont::serif(15, QFont::Medium), BrevaneColor::ink(), this);
    m_headline->setWordWrap(true);
    m_headline->setTextFormat(Qt::PlainText);
    titles->addWidget(m_headline);
    row->addLayout(titles, 1);
    row->addWidget(
        new BrevaneSymbolView(context.isOneSided() ? QStringLiteral("arrow.triangle.branch") : QStringLiteral("scope"),
                              18, tint, this),
        0, Qt::AlignTop);
    stack->addLayout(row);
    QStringList lenses;
    for (const EvidenceCaseLens lens : allEvidenceCaseLenses())
        lenses << displayName(lens);
    m_lens = new SegmentedControl(lenses, tr("Case lens"), this);
    // Starts on the lens the state already has. The index comes from the same list that supplied
    // the labels, so the two agree.
    m_lens->setCurrentIndex(int(allEvidenceCaseLenses().indexOf(picker.caseLens())));
    m_lens->setVisible(picker.showsCaseLens());
    stack->addWidget(m_lens, 0, Qt::AlignLeft);
    m_note = new BrevaneText(tr("\u201CComplicates\u201D is selected as a starting point because this finding has "
                                "support but no recorded qualification. Change it only after reading the excerpt "
                                "yourself."),
                             BrevaneFont::system(11), BrevaneColor::inkSoft(), this);
    m_note->setWordWrap(true);
    m_note->setVisible(context.isOneSided());
    stack->addWidget(m_note);
    // The lens travels one way, from the control to the state; the sheet hears of the result
    // through filterChanged.
    connect(m_lens, &SegmentedControl::activated, this,
            [this](int index) { m_picker.setCaseLens(allEvidenceCaseLenses().value(index)); });
}

void EvidenceSelectionBrief::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    FindingsPalette::paintTintedPanel(painter, rect(),
                                      m_picker.context().isOneSided() ? BrevaneColor::danger() : BrevaneColor::accent(),
                                      0.07, 0.22, 6);
}

// The state and the row model are created before any widget, because the brief, the delegate and
// the connections below use them. Both are children of the sheet and go with it.
EvidencePickerSheet::EvidencePickerSheet(std::optional<QList<EvidenceOption>> options, EvidenceSelectionContext context,
                                         EvidencePickerState::AddFunction onAdd, JobRunner *jobs, QWidget *parent)
    : PaperSurface(parent)
    , m_state(new EvidencePickerState(std::move(options), std::move(context), std::move(onAdd), this))
    , m_options(new EvidenceOptionRows(this))
{
    m_state->setJobRunner(jobs);
    ensureFindingsSymbols();
    // Qt applies the modality when a window is shown, so it is set before that. It blocks the
    // parent window rather than the whole application.
    setWindowModality(Qt::WindowModal);
    setWindowTitle(tr("Attach Coded Evidence"));
    setFixedWidth(680);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(24, 24, 24, 24);
    stack->setSpacing(12);
    stack->addWidget(new BrevaneText(tr("Attach Coded Evidence"), BrevaneFont::serif(24, QFont::DemiBold),
                                     BrevaneColor::ink(), this));
    auto *intro = new BrevaneText(tr("Choose an accepted coding decision. Quillet will preserve its precise selected "
                                     "range and a link back to the transcript."),
                                  BrevaneFont::system(12), BrevaneColor::inkSoft(), this);
    intro->setWordWrap(true);
    stack->addWidget(intro);
    m_brief = new EvidenceSelectionBrief(*m_state, this);
    stack->addWidget(m_brief);
    m_search = new QLineEdit(this);
    m_search->setPlaceholderText(tr("Search excerpts, codes, or recordings"));
    m_search->setClearButtonEnabled(true);
    m_search->setAccessibleName(tr("Search"));
    stack->addWidget(m_search);

    auto *listHolder = new QWidget(this);
    listHolder->setFixedHeight(270);
    auto *listStack = new QStackedLayout(listHolder);
    m_list = new QListView(listHolder);
    m_list->setItemDelegate(new OptionDelegate(*m_options, m_list));
    // Created before the list receives the model: Qt calls slots in the order they were connected,
    // so a watch that connects in its constructor learns of a reset before the list reacts to it.
    m_rowsChanging = new ModelChangeWatch(m_options, this);
    m_list->setModel(m_options);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Allows the list to take one row's size for all of them, which holds because sizeHint ignores
    // the item. A height that varied by excerpt would break the layout.
    m_list->setUniformItemSizes(true);
    m_list->setAccessibleName(tr("Accepted coded excerpts"));
    listStack->addWidget(m_list);
    // One empty state per case lens: each explains the empty list in its own words.
    for (const EvidenceCaseLens lens : allEvidenceCaseLenses()) {
        auto *empty = new BrevaneEmptyState(QStringLiteral("magnifyingglass"), tr("No Matching Material"),
                                            EvidencePickerState::emptyDescription(lens), std::nullopt, {}, listHolder);
        listStack->addWidget(empty);
        m_empties.insert(int(lens), empty);
    }
    stack->addWidget(listHolder);

    auto *roleBlock = new QVBoxLayout;
    roleBlock->setSpacing(6);
    roleBlock->addWidget(new BrevaneText(tr("How does this excerpt bear on the claim?"),
                                         BrevaneFont::system(13, QFont::DemiBold), BrevaneColor::ink(), this));
    QStringList roleNames;
    for (const FindingEvidence::Role role : roles)
        roleNames << displayName(role);
    m_role = new SegmentedControl(roleNames, tr("Evidence role"), this);
    // The starting role is taken from the state, not assumed to be the first segment.
    m_role->setCurrentIndex(int(roles.indexOf(m_state->role())));
    roleBlock->addWidget(m_role, 0, Qt::AlignLeft);
    m_guidance = new BrevaneText(guidance(m_state->role()), BrevaneFont::system(11), BrevaneColor::inkSoft(), this);
    roleBlock->addWidget(m_guidance);
    stack->addLayout(roleBlock);
    m_note = new QLineEdit(this);
    m_note->setPlaceholderText(tr("Optional research note"));
    m_note->setAccessibleName(tr("Research note"));
    stack->addWidget(m_note);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new BrevaneButton(tr("Cancel"), BrevaneGhostButtonStyle(), this);
    buttons->addWidget(m_cancel);
    m_attach = new BrevaneButton(tr("Attach Evidence"), BrevaneAccentButtonStyle(), this);
    buttons->addWidget(m_attach);
    stack->addLayout(buttons);

    connect(m_search, &QLineEdit::textChanged, m_state, &EvidencePickerState::setSearchText);
    connect(m_note, &QLineEdit::textChanged, m_state, &EvidencePickerState::setNote);
    // Return in the note field takes the same path as the attach button.
    connect(m_note, &QLineEdit::returnPressed, this, &EvidencePickerSheet::attach);
    connect(m_role, &SegmentedControl::activated, this, [this](int index) { m_state->setRole(roles.value(index)); });
    // A click only sets the role on the state; the segment and its guidance follow from this
    // signal, so a role set by other means shows as well.
    connect(m_state, &EvidencePickerState::roleChanged, this, [this] {
        m_role->setCurrentIndex(int(roles.indexOf(m_state->role())));
        m_guidance->setText(guidance(m_state->role()));
    });
    connect(m_state, &EvidencePickerState::filterChanged, this, &EvidencePickerSheet::refreshList);
    connect(m_state, &EvidencePickerState::selectionChanged, this, &EvidencePickerSheet::refreshSelection);
    // Has to come after setModel, which gives the list a new selection model. A move of the
    // current row while the rows are being replaced is not a choice, so it must not overwrite the
    // selected id.
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &index) {
        if (index.isValid() && !m_rowsChanging->isChanging())
            m_state->setSelectedID(m_options->row(index.row()).assignmentId);
    });
    // Activating a row (a double-click, or one click where the desktop activates on it) only selects it: the
    // researcher has not seen the role and note yet, and only "Attach Evidence" attaches.
    connect(m_list, &QListView::activated, this, [this](const QModelIndex &index) {
        // Needed beside currentChanged, which stays silent when the activated row is already the
        // current one, as can happen after its selection was cleared.
        if (index.isValid())
            m_state->setSelectedID(m_options->row(index.row()).assignmentId);
    });
    connect(m_cancel, &BrevaneButton::clicked, this, &QDialog::reject);
    connect(m_attach, &BrevaneButton::clicked, this, &EvidencePickerSheet::attach);
    // The first fill, since the signals connected above report only later changes.
    refreshList();
    // The sheet is opened to look for an excerpt: the keyboard starts in the search field, where the first letters
    // typed narrow the list, rather than on the first control in the tab order (the case lens).
    m_search->setFocus();
    // Wrapped texts make the height depend on the fixed width; the window must never be shorter than that.
    setMinimumHeight(layout()->totalHeightForWidth(width()));
}

void EvidencePickerSheet::refreshList()
{
    m_options->setRows(m_state->options(), m_state->shownPositions());
    // The cast relies on the list's holder having been given a QStackedLayout in the constructor;
    // moving the list into another layout would break it.
    auto *listStack = static_cast<QStackedLayout *>(m_list->parentWidget()->layout());
    // Options still being read leave the list empty, not "no matching material".
    const bool isEmpty = m_options->rowCount() == 0 && !m_state->isWaitingForOptions();
    listStack->setCurrentWidget(isEmpty ? static_cast<QWidget *>(emptyState()) : m_list);
    // A model reset drops the list's selection, so it is set again from the state each time.
    refreshSelection();
}

void EvidencePickerSheet::refreshSelection()
{
    // The selected row shows again as soon as the filter shows it; a hidden one selects nothing.
    const int row = m_state->selectedRow();
    const QModelIndex index = row < 0 ? QModelIndex() : m_options->index(row);
    // A row that is already selected is left alone, so the exchange between the list and the state
    // settles instead of repeating.
    if (index.isValid() && !m_list->selectionModel()->isSelected(index))
        m_list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    else if (!index.isValid())
        m_list->selectionModel()->clearSelection();
    m_attach->setEnabled(m_state->canAttach());
}

// On failure the sheet stays open with the search, role and note as they were.
void EvidencePickerSheet::attach()
{
    if (m_state->attach())
        accept();
}

// QDialog leads both accept and reject through here, so attaching and cancelling share this
// release of the options. The base call comes last and does the actual closing.
void EvidencePickerSheet::done(int result)
{
    m_options->setRows({}, {});
    m_state->releaseOptions();
    PaperSurface::done(result);
}

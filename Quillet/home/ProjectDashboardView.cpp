/*
 * Builds the research home as one scrolling column of cards, with its texts, counts and button
 * states read from ResearchHomeState. Nothing on the page is updated in place: when the state
 * emits changed, or the application palette changes, rebuild() makes a complete new page and swaps
 * it in at the same scroll position. Control runs the other way through the buttons and lists,
 * whose callbacks call methods of the state. Each build function returns one finished section for
 * rebuild() to stack, and the helpers in the unnamed namespace give the sections their common
 * labels, buttons and columns. Without statistics rebuild() does nothing.
 */
#include "ProjectDashboardView.h"

#include "QuestionPulseDelegate.h"
#include "QuestionPulseListModel.h"
#include "RecentRecordingDelegate.h"
#include "RecentRecordingListModel.h"
#include "ResearchHomeState.h"
#include "design/BrevaneAccentButtonStyle.h"
#include "design/BrevaneButton.h"
#include "design/BrevaneCard.h"
#include "design/BrevaneColor.h"
#include "design/BrevaneEyebrow.h"
#include "design/BrevaneFont.h"
#include "design/BrevaneGhostButtonStyle.h"
#include "design/BrevaneInlineButtonStyle.h"
#include "design/BrevaneSurface.h"
#include "design/BrevaneSymbolView.h"
#include "design/BrevaneText.h"
#include "design/FittedListView.h"
#include "design/PaperSurface.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// Maps the state's tint to a design colour, so that the state itself need not know the palette.
// The accent case leaves the switch and shares the last return with a value that matches no
// enumerator. There is no default label, which lets a compiler warn when a new tint is added and
// not handled here.
BrevaneColorPair colourOf(ResearchHomeState::Tint tint)
{
    switch (tint) {
    case ResearchHomeState::Tint::success:
        return BrevaneColor::success();
    case ResearchHomeState::Tint::danger:
        return BrevaneColor::danger();
    case ResearchHomeState::Tint::inkSoft:
        return BrevaneColor::inkSoft();
    case ResearchHomeState::Tint::accent:
        break;
    }
    return BrevaneColor::accent();
}

// Makes a text in one of two forms: wrapped over several lines, or a single line that ends in an
// ellipsis when it is too narrow. The wrapped form gets no elide mode here; a caller that wants to
// limit it sets a maximum line count itself. The name becomes the object name by which the text
// can be found in the page.
BrevaneText *label(const QString &text, const QFont &font, const BrevaneColorPair &colour, QWidget *parent,
                   bool wraps = false, const QString &name = {})
{
    auto *shown = new BrevaneText(text, font, colour, parent);
    shown->setWordWrap(wraps);
    if (!wraps)
        shown->setElideMode(Qt::ElideRight);
    if (!name.isEmpty())
        shown->setObjectName(name);
    return shown;
}

// Works on its own copy of the font, so the caller's font keeps its spacing. The spacing is
// absolute, in pixels: 0.9 adds 0.9 px between letters whatever the font size, where a percentage
// would grow with it.
QFont tracked(QFont font, qreal spacing)
{
    font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    return font;
}

// The object name is what ProjectDashboardView::button() searches for, so renaming a button here
// breaks lookups by the old name. An empty symbol leaves the button without one.
BrevaneButton *makeButton(const QString &title, const BrevaneButtonStyle &style, const QString &symbol,
                          const QString &name, QWidget *parent, std::function<void()> action)
{
    auto *made = new BrevaneButton(title, style, parent);
    if (!symbol.isEmpty())
        made->setSymbol(symbol);
    made->setObjectName(name);
    // The button is both sender and context, so the connection and the stored action go away with
    // the button when its page is deleted. The wrapper takes no arguments, which lets callers pass
    // a plain void callback.
    QObject::connect(made, &BrevaneButton::clicked, made, [action = std::move(action)] { action(); });
    return made;
}

// A heading block: the eyebrow and a title under it.
QVBoxLayout *heading(const QString &eyebrow, QWidget *title, QWidget *parent)
{
    auto *block = new QVBoxLayout;
    block->setSpacing(3);
    block->addWidget(new BrevaneEyebrow(eyebrow, parent));
    // The title is optional: with a null pointer the block holds the eyebrow alone. Each caller
    // creates the title with its own parent, since the layout made here has none until it is added
    // to another.
    if (title)
        block->addWidget(title);
    return block;
}

// Callers fill the column through layout(), which Qt returns as a plain QLayout. Several of them
// cast it back to QVBoxLayout to add spacing, stretches or nested layouts, so the layout made here
// has to remain a QVBoxLayout.
QWidget *column(QWidget *parent, int spacing)
{
    auto *holder = new QWidget(parent);
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return holder;
}

// A 1 px line in the hairline colour: dividers and the study flow's connectors.
class HairLine : public QWidget
{
public:
    explicit HairLine(QWidget *parent)
        : QWidget(parent)
    {
        // Just the height is fixed. The width follows the surrounding layout, as for the divider
        // in the pulse card, unless the caller fixes it too, as the study flow does for its 10 px
        // connectors.
        setFixedHeight(1);
        setObjectName(QStringLiteral("divider"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The colour is asked for at each paint and not stored, so a repaint picks up the colour
        // that is current then.
        painter.fillRect(rect(), BrevaneColor::paperLine().current());
    }
};

// The page's own background.
using HomePage = PaperSurface<QWidget>;

} // namespace

// Keeps a reference to the state and does not take ownership, so the state must stay alive as long
// as the page can call it; the router arranges that by making the state a child of this view. If
// the statistics are already there the cards are built at once, otherwise by the first changed
// signal that finds them loaded.
ProjectDashboardView::ProjectDashboardView(ResearchHomeState &state, QWidget *parent)
    : QScrollArea(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("researchHome"));
    // Lets the page follow the width of the viewport. With the horizontal scroll bar switched off,
    // this is what makes long texts wrap in a narrow window; at a fixed page width they would be
    // cut off with no way to reach them.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(&m_state, &ResearchHomeState::changed, this, &ProjectDashboardView::rebuild);
    // Until the statistics are in, the bare page: the cards are built once, with them.
    if (m_state.hasStats())
        rebuild();
    else
        setWidget(new HomePage);
}

// Looks through the whole current page by object name. The result is null on the bare page and for
// a button the present state does not show: addQuestionsButton, for example, exists just while
// there are no questions. Do not keep the pointer, because the next rebuild() replaces the page
// and its buttons.
BrevaneButton *ProjectDashboardView::button(const QString &objectName) const
{
    return widget() ? widget()->findChild<BrevaneButton *>(objectName) : nullptr;
}

void ProjectDashboardView::changeEvent(QEvent *event)
{
    QScrollArea::changeEvent(event);
    // The sections pick their colours while they are built, so a new application palette is
    // answered with a new page. Before the statistics are in, the call returns at once and the
    // bare page stays.
    if (event->type() == QEvent::ApplicationPaletteChange)
        rebuild();
}

// Builds the new page completely before touching the old one, then swaps them. Widget pointers and
// view state inside the old page, such as keyboard focus, do not carry over; the scroll position
// is the one thing saved by hand.
void ProjectDashboardView::rebuild()
{
    // Leaves the page on show as it is, whether that is the bare one or an earlier set of cards.
    // It also protects the build functions below, which read stats() without asking whether there
    // are any.
    if (!m_state.hasStats())
        return;
    // Has to be read while the old page is still in place, because taking the page out changes the
    // scroll range and with it the value.
    const int scrolled = verticalScrollBar()->value();
    auto *page = new HomePage;
    auto *outer = new QHBoxLayout(page);
    outer->setContentsMargins(32, 32, 32, 32);
    auto *content = new QWidget(page);
    content->setMaximumWidth(960);
    auto *sections = new QVBoxLayout(content);
    sections->setContentsMargins(0, 0, 0, 0);
    sections->setSpacing(24);
    sections->addWidget(buildHero(content));
    sections->addWidget(buildStudyFrameCard(content));
    sections->addWidget(buildQuestionsCard(content));
    sections->addWidget(buildPulseCard(content));
    sections->addWidget(buildStudyFlow(content));
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(12);
    grid->addWidget(buildEvidenceCard(content), 0, 0);
    grid->addWidget(buildCorpusCard(content), 0, 1);
    // Equal stretch factors share the spare width evenly, so the evidence and corpus cards do not
    // grow at different rates when one has the longer text.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    sections->addLayout(grid);
    sections->addWidget(buildRecentCard(content));
    sections->addStretch(1);
    outer->addWidget(content, 1, Qt::AlignTop);
    // Takes the width that the content cannot use. On a page 1200 px wide the margins leave 1136;
    // the content stops at its maximum of 960 and the other 176 go to this stretch, so the column
    // stays beside the leading margin and is not centred. Below 1024 px the content simply fills
    // the space between the margins.
    outer->addStretch(0);
    // The old page may hold the button whose press led here: it goes once that press is over.
    if (QWidget *old = takeWidget())
        old->deleteLater();
    // setWidget() deletes at once whatever widget the scroll area still holds, so the old page
    // must have been taken out before this call. From here on the scroll area owns the new page.
    setWidget(page);
    // The scroll bar clamps the value to its range, so a new page that is shorter than the old one
    // ends up at its bottom and not beyond it.
    verticalScrollBar()->setValue(scrolled);
}

// Lays out two parts side by side: the project title, the next step and its button take the spare
// width, while the stage count keeps to the bottom of the other side.
QWidget *ProjectDashboardView::buildHero(QWidget *parent)
{
    auto *hero
        = new BrevaneSurface(BrevaneColor::paperRaised(), BrevaneColor::accent().withOpacity(0.28), 16, 28, parent);
    hero->setObjectName(QStringLiteral("researchHero"));
    auto *row = new QHBoxLayout;
    row->setSpacing(32);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(8);
    lines->addWidget(new BrevaneEyebrow(tr("Research Home"), hero));
    auto *title = label(m_state.title(), BrevaneFont::serif(32, QFont::DemiBold), BrevaneColor::ink(), hero, true,
                        QStringLiteral("projectTitle"));
    // Two lines at most, read from the top; a longer title ends in an ellipsis, whole in its tooltip.
    title->setMaximumLineCount(2);
    title->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lines->addWidget(title);
    lines->addWidget(label(m_state.nextStepDetail(), BrevaneFont::system(14), BrevaneColor::inkSoft(), hero, true,
                           QStringLiteral("nextStepDetail")));
    lines->addSpacing(4);
    // Title and icon are fixed when the page is built, but the action asks the state to advance at
    // the moment of the press. The two agree as long as the state emits changed whenever its next
    // step changes.
    lines->addWidget(makeButton(m_state.nextStepTitle(), BrevaneAccentButtonStyle(), m_state.nextStepIcon(),
                                QStringLiteral("nextStepButton"), hero, [this] { m_state.advanceResearch(); }),
                     0, Qt::AlignLeft);
    row->addLayout(lines, 1);
    row->addSpacing(12);
    auto *stages = new QVBoxLayout;
    stages->setSpacing(2);
    stages->addStretch(1);
    // With two stages begun this reads 2/4. The total is written into the text and not taken from
    // stageCards(), so a change in the number of stages has to be made here as well.
    auto *count = label(QStringLiteral("%1/4").arg(m_state.startedStageCount()), BrevaneFont::serif(42, QFont::Medium),
                        BrevaneColor::accent(), hero, false, QStringLiteral("stageCount"));
    count->setAlignment(Qt::AlignRight);
    stages->addWidget(count, 0, Qt::AlignRight);
    stages->addWidget(label(tr("RESEARCH STAGES BEGUN"), tracked(BrevaneFont::system(10, QFont::Bold), 0.9),
                            BrevaneColor::inkFaint(), hero),
                      0, Qt::AlignRight);
    // A layout cannot be given a minimum width of its own, hence the extra widget around it. The
    // labels were created as children of the hero; setLayout() moves them to this holder.
    auto *stageHolder = new QWidget(hero);
    stageHolder->setMinimumWidth(132);
    stageHolder->setLayout(stages);
    row->addWidget(stageHolder, 0, Qt::AlignBottom);
    hero->column()->addLayout(row);
    return hero;
}

// Has two forms. An empty frame gets an explanation and, if the state offers it, a button to
// define one, and the function returns early. A frame with content shows the parts that are filled
// in and an inline edit button. Both buttons open the same editor through editStudyFrame().
QWidget *ProjectDashboardView::buildStudyFrameCard(QWidget *parent)
{
    auto *card = new BrevaneSurface(BrevaneColor::accent().withOpacity(0.055), BrevaneColor::accent().withOpacity(0.22),
                                    10, 18, parent);
    card->setObjectName(QStringLiteral("studyFrameCard"));
    const StudyFrame &frame = m_state.studyFrame();
    auto *header = new QHBoxLayout;
    header->addLayout(heading(tr("Study Frame"),
                              label(m_state.studyFrameTitle(), BrevaneFont::serif(19, QFont::Medium),
                                    BrevaneColor::ink(), card, true, QStringLiteral("studyFrameTitle")),
                              card),
                      1);
    header->addWidget(new BrevaneSymbolView(QStringLiteral("scope"), 19, BrevaneColor::accent(), card), 0,
                      Qt::AlignTop);
    card->column()->addLayout(header);
    if (frame.isEmpty()) {
        card->column()->addWidget(label(tr("Name the question, the material boundary, and the working lens you want "
                                           "the evidence to complicate. These stay editable and travel with the "
                                           "methodology report."),
                                        BrevaneFont::system(12), BrevaneColor::inkSoft(), card, true));
        if (m_state.offersDefineStudyFrame())
            card->column()->addWidget(makeButton(tr("Define Study Frame"), BrevaneGhostButtonStyle(),
                                                 QStringLiteral("pencil"), QStringLiteral("defineStudyFrameButton"),
                                                 card, [this] { m_state.editStudyFrame(); }),
                                      0, Qt::AlignLeft);
        return card;
    }
    // A frame that is not empty may still lack single parts, so the question is checked on its own
    // here and each detail in the helper below.
    if (!frame.researchQuestion.isEmpty())
        card->column()->addWidget(label(frame.researchQuestion, BrevaneFont::serif(22, QFont::Medium),
                                        BrevaneColor::ink(), card, true, QStringLiteral("studyQuestion")));
    auto *details = new QHBoxLayout;
    details->setSpacing(20);
    // Adds one captioned block, or nothing when the text is blank, so no caption stands without
    // content. The blocks have equal stretch: with both texts present each gets half the row, with
    // the scope alone its block takes the full width.
    const auto detail = [card, details](const QString &caption, const QString &text) {
        if (text.isEmpty())
            return;
        auto *block = column(card, 4);
        block->layout()->addWidget(
            label(caption, tracked(BrevaneFont::system(9, QFont::Bold), 0.65), BrevaneColor::inkFaint(), block));
        block->layout()->addWidget(label(text, BrevaneFont::system(12), BrevaneColor::inkSoft(), block, true));
        details->addWidget(block, 1, Qt::AlignTop);
    };
    detail(tr("MATERIAL BOUNDARY"), frame.scope);
    detail(tr("WORKING LENS"), frame.workingLens);
    card->column()->addLayout(details);
    card->column()->addWidget(makeButton(tr("Edit Study Frame"), BrevaneInlineButtonStyle(BrevaneColor::accent()),
                                         QStringLiteral("pencil"), QStringLiteral("editStudyFrameButton"), card,
                                         [this] { m_state.editStudyFrame(); }),
                              0, Qt::AlignLeft);
    return card;
}

// Shows the questions as a list, or an explanation and an add button when there are none. The
// count in the header is drawn in both cases, so it reads 0 in the second. The add and manage
// buttons lead to the same place in the state and differ in wording, style and object name.
QWidget *ProjectDashboardView::buildQuestionsCard(QWidget *parent)
{
    auto *card = new BrevaneSurface(BrevaneColor::paperRaised(), BrevaneColor::paperLine(), 10, 18, parent);
    card->setObjectName(QStringLiteral("inquiryCard"));
    const QList<ResearchQuestionPulse> &pulses = m_state.stats().researchQuestionPulses;
    auto *header = new QHBoxLayout;
    header->addLayout(
        heading(tr("Inquiry Threads"),
                label(m_state.inquiryTitle(), BrevaneFont::serif(19, QFont::Medium), BrevaneColor::ink(), card, true),
                card),
        1);
    header->addWidget(label(QString::number(pulses.size()), BrevaneFont::serif(28, QFont::Medium),
                            BrevaneColor::accent(), card, false, QStringLiteral("questionCount")),
                      0, Qt::AlignTop);
    card->column()->addLayout(header);
    if (pulses.isEmpty()) {
        card->column()->addWidget(label(tr("A Study Frame can hold the overall direction. Add an inquiry thread when "
                                           "you need findings to answer more than one question without becoming a "
                                           "flat list."),
                                        BrevaneFont::system(12), BrevaneColor::inkSoft(), card, true));
        card->column()->addWidget(
            makeButton(tr("Add Research Questions"), BrevaneGhostButtonStyle(), QStringLiteral("questionmark.circle"),
                       QStringLiteral("addQuestionsButton"), card, [this] { m_state.openResearchQuestions(); }),
            0, Qt::AlignLeft);
        return card;
    }
    auto *list = new FittedListView(card);
    list->setObjectName(QStringLiteral("questionList"));
    // An item view does not take ownership of its model or delegate, so both are made children of
    // the list. They are then deleted with it when the page is replaced.
    auto *model = new QuestionPulseListModel(list);
    model->setRows(pulses);
    auto *delegate = new QuestionPulseDelegate([this](const QUuid &id) { m_state.openFinding(id); }, list);
    list->setModel(model);
    list->setItemDelegate(delegate);
    // Passes a triggered row on to the delegate, which holds the callback that opens a finding by
    // its id. The card itself therefore needs no knowledge of which finding belongs to a row.
    connect(list, &FittedListView::rowTriggered, delegate, &QuestionPulseDelegate::trigger);
    card->column()->addWidget(list);
    if (const QString crossCutting = m_state.crossCuttingText(); !crossCutting.isEmpty())
        card->column()->addWidget(label(crossCutting, BrevaneFont::system(11), BrevaneColor::inkSoft(), card, true,
                                        QStringLiteral("crossCutting")));
    card->column()->addWidget(makeButton(tr("Manage Research Questions"),
                                         BrevaneInlineButtonStyle(BrevaneColor::accent()),
                                         QStringLiteral("arrow.right"), QStringLiteral("manageQuestionsButton"), card,
                                         [this] { m_state.openResearchQuestions(); }),
                              0, Qt::AlignLeft);
    return card;
}

// Stacks three parts: the headline with its detail, a middle part chosen by pulseActions(), and
// below a divider the case context and the research trail. One tint from the state colours the
// fill, the border and the icon, so the three cannot drift apart.
QWidget *ProjectDashboardView::buildPulseCard(QWidget *parent)
{
    const BrevaneColorPair tint = colourOf(m_state.pulseTint());
    auto *card = new BrevaneSurface(tint.withOpacity(0.07), tint.withOpacity(0.28), 10, 18, parent);
    card->setObjectName(QStringLiteral("researchPulse"));
    auto *header = new QHBoxLayout;
    header->addLayout(heading(tr("Research Pulse"),
                              label(m_state.pulseHeadline(), BrevaneFont::serif(20, QFont::Medium), BrevaneColor::ink(),
                                    card, true, QStringLiteral("pulseHeadline")),
                              card),
                      1);
    auto *icon = new BrevaneSymbolView(m_state.pulseIcon(), 21, tint, card);
    icon->setObjectName(QStringLiteral("pulseIcon"));
    header->addWidget(icon, 0, Qt::AlignTop);
    card->column()->addLayout(header);
    card->column()->addWidget(label(m_state.pulseDetail(), BrevaneFont::system(12), BrevaneColor::inkSoft(), card, true,
                                    QStringLiteral("pulseDetail")));

    switch (m_state.pulseActions()) {
    case ResearchHomeState::PulseActions::openOrCompare: {
        // This action presupposes a top pulse: the value is dereferenced without a check, so the
        // state may choose openOrCompare just when topPulse() has one to give. The copy keeps the
        // figures of this card together while it is built.
        const FindingPulse top = *m_state.topPulse();
        auto *metrics = new QHBoxLayout;
        metrics->setSpacing(8);
        const auto metric = [card, metrics](int value, const QString &caption, const BrevaneColorPair &colour) {
            auto *block = column(card, 2);
            block->layout()->addWidget(
                label(QString::number(value), BrevaneFont::serif(19, QFont::DemiBold), colour, block));
            block->layout()->addWidget(
                label(caption, tracked(BrevaneFont::system(8, QFont::Bold), 0.55), BrevaneColor::inkFaint(), block));
            metrics->addWidget(block, 1);
        };
        metric(top.supportCount, tr("SUPPORTS"), BrevaneColor::success());
        metric(top.complicationCount, tr("COMPLICATES"), BrevaneColor::danger());
        metric(top.recordingCount, tr("CASES HEARD"), BrevaneColor::accent());
        card->column()->addLayout(metrics);
        auto *actions = new QHBoxLayout;
        actions->setSpacing(8);
        // The id is captured by value because the local copy of the pulse is gone long before the
        // button can be pressed.
        actions->addWidget(makeButton(tr("Open Finding"), BrevaneGhostButtonStyle(), QStringLiteral("text.quote"),
                                      QStringLiteral("openFindingButton"), card,
                                      [this, id = top.id] { m_state.openFinding(id); }));
        auto *compare = makeButton(tr("Compare Cases"), BrevaneGhostButtonStyle(), QStringLiteral("square.grid.2x2"),
                                   QStringLiteral("compareCasesButton"), card, [this] { m_state.openComparison(); });
        // The enabled state is read once, while the card is built. It follows later changes
        // through the next rebuild, so the state has to emit changed when the answer becomes
        // different. The same holds for the write button below and for the exports button in the
        // corpus card.
        compare->setEnabled(m_state.comparisonEnabled());
        actions->addWidget(compare);
        actions->addStretch(1);
        card->column()->addLayout(actions);
        break;
    }
    case ResearchHomeState::PulseActions::writeFinding: {
        auto *write = makeButton(tr("Write a Finding"), BrevaneGhostButtonStyle(), QStringLiteral("text.quote"),
                                 QStringLiteral("pulseWriteFindingButton"), card, [this] { m_state.openFindings(); });
        write->setEnabled(m_state.writeFindingEnabled());
        card->column()->addWidget(write, 0, Qt::AlignLeft);
        break;
    }
    case ResearchHomeState::PulseActions::none:
        break;
    }
    card->column()->addWidget(new HairLine(card));

    auto *context = new QHBoxLayout;
    context->setSpacing(20);
    // Builds one column of the lower row. The name is a stem from which the object names are made:
    // caseContext gives caseContextValue, caseContextDetail and, if there is an action title,
    // caseContextButton. Without a title no button is made and the action is dropped unused.
    const auto contextColumn
        = [card, context](const QString &eyebrow, const QString &value, const QString &detail,
                          const QString &actionTitle, const QString &name, std::function<void()> action) {
              auto *block = column(card, 4);
              block->layout()->addWidget(new BrevaneEyebrow(eyebrow, block));
              block->layout()->addWidget(label(value, BrevaneFont::serif(21, QFont::DemiBold), BrevaneColor::ink(),
                                               block, false, name + QStringLiteral("Value")));
              auto *detailText = label(detail, BrevaneFont::system(10), BrevaneColor::inkSoft(), block, true,
                                       name + QStringLiteral("Detail"));
              detailText->setMaximumLineCount(2);
              block->layout()->addWidget(detailText);
              if (!actionTitle.isEmpty()) {
                  static_cast<QVBoxLayout *>(block->layout())->addSpacing(2);
                  block->layout()->addWidget(makeButton(actionTitle, BrevaneInlineButtonStyle(BrevaneColor::accent()),
                                                        {}, name + QStringLiteral("Button"), block, std::move(action)));
                  // The plain QLayout interface has no addWidget() that takes an alignment, so it
                  // is set afterwards on the last item, which is the button just added. Without it
                  // the button would be stretched over the width of the column.
                  block->layout()->setAlignment(block->layout()->itemAt(block->layout()->count() - 1)->widget(),
                                                Qt::AlignLeft);
              }
              context->addWidget(block, 1, Qt::AlignTop);
          };
    // An empty title is how the helper is told to leave the button out when there are no profiles
    // to offer for review. The research trail below passes a fixed title and so has its button in
    // every case.
    contextColumn(tr("Case Context"), m_state.caseContextValue(), m_state.caseContextDetail(),
                  m_state.offersReviewProfiles() ? tr("Review Profiles") : QString(), QStringLiteral("caseContext"),
                  [this] { m_state.openProfiles(); });
    contextColumn(tr("Research Trail"), QString::number(m_state.stats().memoCount), m_state.memoDetail(),
                  tr("Open Memos"), QStringLiteral("researchTrail"), [this] { m_state.openMemos(); });
    card->column()->addLayout(context);
    return card;
}

QWidget *ProjectDashboardView::buildStudyFlow(QWidget *parent)
{
    auto *flow = column(parent, 12);
    flow->setObjectName(QStringLiteral("studyFlow"));
    auto *header = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(new BrevaneEyebrow(tr("Study Flow"), flow));
    titles->addWidget(label(tr("From interview material to an evidence-backed argument."), BrevaneFont::system(13),
                            BrevaneColor::inkSoft(), flow));
    header->addLayout(titles, 1);
    QFont local = BrevaneFont::system(10, QFont::Bold);
    local.setFamily(QStringLiteral("monospace"));
    // Tells Qt which kind of font to substitute if the system has no family of the requested name,
    // so the text stays monospaced.
    local.setStyleHint(QFont::Monospace);
    header->addWidget(label(tr("LOCAL-ONLY WORKSPACE"), local, BrevaneColor::success(), flow), 0, Qt::AlignVCenter);
    static_cast<QVBoxLayout *>(flow->layout())->addLayout(header);

    auto *cards = new QHBoxLayout;
    cards->setSpacing(8);
    const QList<ResearchHomeState::StageCard> stages = m_state.stageCards();
    // Puts a connector before each card but the first, so four stages give three connectors. The
    // cards share the remaining width evenly through their stretch of 1, while the connectors keep
    // their 10 px.
    for (qsizetype index = 0; index < stages.size(); ++index) {
        const ResearchHomeState::StageCard &stage = stages[index];
        if (index > 0) {
            auto *connector = new HairLine(flow);
            connector->setFixedWidth(10);
            cards->addWidget(connector, 0, Qt::AlignVCenter);
        }
        // Readiness is shown by colour alone: a ready stage has the accent on its number, icon,
        // fill and border, the others a faint number and icon on a plain raised surface. Title and
        // value look the same in both.
        const BrevaneColorPair accent = stage.isReady ? BrevaneColor::accent() : BrevaneColor::inkFaint();
        auto *card = new BrevaneSurface(
            stage.isReady ? BrevaneColor::accent().withOpacity(0.075) : BrevaneColor::paperRaised(),
            stage.isReady ? BrevaneColor::accent().withOpacity(0.34) : BrevaneColor::paperLine(), 10, 12, flow);
        card->setObjectName(QStringLiteral("stageCard%1").arg(stage.number));
        card->column()->setSpacing(8);
        auto *top = new QHBoxLayout;
        QFont numberFont = BrevaneFont::system(10, QFont::Bold);
        numberFont.setStyleHint(QFont::Monospace);
        numberFont.setFamily(QStringLiteral("monospace"));
        top->addWidget(label(stage.number, numberFont, accent, card));
        top->addStretch(1);
        top->addWidget(new BrevaneSymbolView(stage.icon, 13, accent, card));
        card->column()->addLayout(top);
        card->column()->addWidget(
            label(stage.title, BrevaneFont::serif(16, QFont::DemiBold), BrevaneColor::ink(), card));
        // Each stage card uses this same object name for its value, so a search has to start from
        // the particular stage card and not from the page.
        card->column()->addWidget(label(stage.value, BrevaneFont::system(11, QFont::Medium), BrevaneColor::inkSoft(),
                                        card, false, QStringLiteral("stageValue")));
        cards->addWidget(card, 1);
    }
    static_cast<QVBoxLayout *>(flow->layout())->addLayout(cards);
    return flow;
}

// Fills a bare column first and then has brevaneCard() wrap it. What goes into the grid is the
// returned card, so the object name is set on that and not on the content.
QWidget *ProjectDashboardView::buildEvidenceCard(QWidget *parent)
{
    auto *content = column(parent, 12);
    auto *layout = static_cast<QVBoxLayout *>(content->layout());
    auto *header = new QHBoxLayout;
    header->addWidget(new BrevaneEyebrow(tr("Evidence Position"), content));
    header->addStretch(1);
    header->addWidget(new BrevaneSymbolView(QStringLiteral("text.quote"), 16, BrevaneColor::accent(), content));
    layout->addLayout(header);
    layout->addWidget(label(m_state.evidencePositionText(), BrevaneFont::serif(19, QFont::Medium), BrevaneColor::ink(),
                            content, true, QStringLiteral("evidencePosition")));
    auto *metrics = new QHBoxLayout;
    metrics->setSpacing(20);
    const auto metric = [content, metrics](int value, const QString &caption) {
        auto *block = column(content, 1);
        block->layout()->addWidget(
            label(QString::number(value), BrevaneFont::serif(24, QFont::DemiBold), BrevaneColor::accent(), block));
        block->layout()->addWidget(
            label(caption, tracked(BrevaneFont::system(9, QFont::Bold), 0.7), BrevaneColor::inkFaint(), block));
        metrics->addWidget(block);
    };
    metric(m_state.stats().findingCount, tr("FINDINGS"));
    metric(m_state.stats().evidenceCount, tr("LINKED EXCERPTS"));
    // The metric blocks are added without stretch, so this one takes the rest of the row and keeps
    // the two figures together at its start, unlike the evenly spread metrics of the pulse card.
    metrics->addStretch(1);
    layout->addLayout(metrics);
    // Spare height given to this column gathers here, above the button, and not between the texts.
    // That matters because the card shares a grid row with the corpus card, and the taller of the
    // two sets the height.
    layout->addStretch(1);
    layout->addWidget(makeButton(m_state.evidenceButtonTitle(), BrevaneGhostButtonStyle(),
                                 QStringLiteral("arrow.right"), QStringLiteral("evidenceFindingsButton"), content,
                                 [this] { m_state.openFindings(); }),
                      0, Qt::AlignLeft);
    auto *card = brevaneCard(content, parent);
    card->setObjectName(QStringLiteral("evidencePositionCard"));
    return card;
}

// Follows the pattern of the evidence card beside it, including the stretch above the buttons, so
// that the two keep their actions at the bottom. Keep both in step when changing one.
QWidget *ProjectDashboardView::buildCorpusCard(QWidget *parent)
{
    auto *content = column(parent, 12);
    auto *layout = static_cast<QVBoxLayout *>(content->layout());
    auto *header = new QHBoxLayout;
    header->addWidget(new BrevaneEyebrow(tr("Interview Corpus"), content));
    header->addStretch(1);
    header->addWidget(
        new BrevaneSymbolView(QStringLiteral("chart.bar.doc.horizontal"), 16, BrevaneColor::success(), content));
    layout->addLayout(header);
    layout->addWidget(label(m_state.corpusSentence(), BrevaneFont::serif(19, QFont::Medium), BrevaneColor::ink(),
                            content, true, QStringLiteral("corpusSentence")));
    layout->addWidget(label(m_state.corpusCounts(), BrevaneFont::system(12), BrevaneColor::inkSoft(), content, false,
                            QStringLiteral("corpusCounts")));
    layout->addStretch(1);
    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addWidget(makeButton(tr("Open Codebook"), BrevaneGhostButtonStyle(), QStringLiteral("tag"),
                                  QStringLiteral("openCodebookButton"), content, [this] { m_state.openCodebook(); }));
    auto *exports
        = makeButton(tr("Prepare Exports"), BrevaneGhostButtonStyle(), QStringLiteral("square.and.arrow.up.on.square"),
                     QStringLiteral("prepareExportsButton"), content, [this] { m_state.openExports(); });
    exports->setEnabled(m_state.exportsEnabled());
    actions->addWidget(exports);
    actions->addStretch(1);
    layout->addLayout(actions);
    auto *card = brevaneCard(content, parent);
    card->setObjectName(QStringLiteral("corpusCard"));
    return card;
}

// Shows the state's recent recordings as a list whose rows are filled once per build; a new
// recording appears with the next rebuild. As in the questions card, model and delegate belong to
// the list.
QWidget *ProjectDashboardView::buildRecentCard(QWidget *parent)
{
    auto *content = column(parent, 8);
    content->layout()->addWidget(new BrevaneEyebrow(tr("Recent Recordings"), content));
    auto *list = new FittedListView(content);
    list->setObjectName(QStringLiteral("recentRecordings"));
    auto *model = new RecentRecordingListModel(list);
    model->setRows(m_state.recentRecordings());
    list->setModel(model);
    list->setItemDelegate(new RecentRecordingDelegate(list));
    // Turns a row into the recording's id through the model and hands that to the state, so the
    // selection does not depend on row numbers. An invalid index, which stands for no row, is
    // ignored. The captured model is a child of the list that sends both signals.
    const auto open = [this, model](const QModelIndex &index) {
        if (index.isValid())
            m_state.selectRecording(model->row(index.row()).id);
    };
    // A click and a triggered row are separate signals with the same meaning here, so both run the
    // one handler.
    connect(list, &QListView::clicked, this, open);
    connect(list, &FittedListView::rowTriggered, this, open);
    content->layout()->addWidget(list);
    auto *card = brevaneCard(content, parent);
    card->setObjectName(QStringLiteral("recentRecordingsCard"));
    return card;
}

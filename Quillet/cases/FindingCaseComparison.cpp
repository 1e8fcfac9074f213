/*
 * Builds the scrolling page that sets one finding against the project's interviews. The
 * constructor ties the state's change signal to the rebuild and then runs it once, so the first
 * display and later changes take the same path. A rebuild composes hero, reading and ledger from
 * the state's current answers, then swaps the finished page in for the old one. Presses leave in
 * two directions: the gap toggle goes to the state, whose signal leads back to a rebuild, while a
 * ledger row goes to the callback handed in at construction. No widget is updated in place, so no
 * pointers into the page are kept between rebuilds.
 */
#include "FindingCaseComparison.h"

#include "CaseViewParts.h"
#include "FindingComparisonState.h"
#include "design/BrevaneButton.h"
#include "design/BrevaneColor.h"
#include "design/BrevaneEmptyState.h"
#include "design/BrevaneEyebrow.h"
#include "design/BrevaneFont.h"
#include "design/BrevaneGhostButtonStyle.h"
#include "design/BrevaneSurface.h"
#include "design/BrevaneSymbolView.h"
#include "design/BrevaneText.h"
#include "design/FittedListView.h"
#include "design/PaperSurface.h"

#include <QHBoxLayout>
#include <QScrollBar>
#include <QUuid>
#include <QVBoxLayout>

using namespace CaseViewParts;

namespace {

using Page = PaperSurface<QWidget>;

// The accent case breaks out to the last return, which also gives a colour to a value outside the
// enumerators. With no default label, a compiler that checks enum switches can point here when a
// tint is added.
BrevaneColorPair iconColour(ComparisonCoverage::IconTint tint)
{
    switch (tint) {
    case ComparisonCoverage::IconTint::danger:
        return BrevaneColor::danger();
    case ComparisonCoverage::IconTint::success:
        return BrevaneColor::success();
    case ComparisonCoverage::IconTint::accent:
        break;
    }
    return BrevaneColor::accent();
}

} // namespace

// The state is kept by reference and has to outlive this widget. The callback is invoked without a
// test for emptiness when a row is opened, so it must hold a target.
FindingCaseComparison::FindingCaseComparison(
    FindingComparisonState &state, std::function<void(const QUuid &, const std::optional<QUuid> &)> onOpenMaterial,
    QWidget *parent)
    : QScrollArea(parent)
    , m_state(state)
    , m_onOpenMaterial(std::move(onOpenMaterial))
{
    setObjectName(QStringLiteral("findingComparison"));
    // The page takes the viewport's width instead of its own, which lets wrapped text reflow as
    // the pane narrows; that is what makes it workable to switch the horizontal bar off.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(&m_state, &FindingComparisonState::changed, this, &FindingCaseComparison::rebuild);
    rebuild();
}

void FindingCaseComparison::rebuild()
{
    // Taken before the swap at the end, because the bar's range and value follow whichever page is
    // installed. Without it, toggling the filter far down the ledger could lose the reader's
    // place.
    const int scrolled = verticalScrollBar()->value();
    // The state computes a new coverage from its cases at each call, so one value is held here and
    // the hero, the sentence, the icon and the four counts agree with each other.
    const ComparisonCoverage coverage = m_state.coverage();
    auto *page = new Page;
    auto *outer = new QHBoxLayout(page);
    outer->setContentsMargins(28, 28, 28, 28);
    auto *content = new QWidget(page);
    // The limit of 980 includes the outer margins of 28 on either side, so the content itself gets
    // at most 924. A change to those margins has to be carried into the 56.
    content->setMaximumWidth(980 - 56);
    auto *parts = new QVBoxLayout(content);
    parts->setContentsMargins(0, 0, 0, 0);
    parts->setSpacing(22);

    auto *hero
        = new BrevaneSurface(BrevaneColor::paperRaised(), BrevaneColor::accent().withOpacity(0.28), 16, 22, content);
    auto *heroRow = new QHBoxLayout;
    heroRow->setSpacing(20);
    auto *heroText = new QVBoxLayout;
    heroText->setSpacing(5);
    heroText->addWidget(new BrevaneEyebrow(tr("Case Comparison"), hero));
    auto *title = text(m_state.finding().title, BrevaneFont::serif(30, QFont::DemiBold), BrevaneColor::ink(), hero,
                       true, QStringLiteral("findingTitle"));
    // Two lines at most, read from the top; a longer title ends in an ellipsis, whole in its tooltip.
    title->setMaximumLineCount(2);
    title->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    heroText->addWidget(title);
    auto *claim = text(m_state.finding().claim, BrevaneFont::system(13), BrevaneColor::inkSoft(), hero, true);
    claim->setMaximumLineCount(3);
    claim->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    heroText->addWidget(claim);
    // The text column has the stretch and takes the spare width; the count column keeps to the
    // width it needs.
    heroRow->addLayout(heroText, 1);
    heroRow->addSpacing(12);
    auto *countColumn = new QVBoxLayout;
    countColumn->setSpacing(4);
    // With 3 of 5 cases represented this reads "3 / 5".
    countColumn->addWidget(wholeText(QStringLiteral("%1 / %2").arg(coverage.representedCount).arg(coverage.caseCount),
                                     BrevaneFont::serif(28, QFont::Medium), BrevaneColor::accent(), hero,
                                     QStringLiteral("representedCount")),
                           0, Qt::AlignRight);
    // Never cut: on a pane too narrow for it beside the title's column, the caption wraps.
    auto *caption = text(tr("CASES REPRESENTED"), tracked(BrevaneFont::system(9, QFont::Bold), 0.7),
                         BrevaneColor::inkFaint(), hero, true, QStringLiteral("representedCaption"));
    caption->setAlignment(Qt::AlignRight | Qt::AlignTop);
    countColumn->addWidget(caption, 0, Qt::AlignRight);
    countColumn->addStretch(1);
    heroRow->addLayout(countColumn);
    hero->column()->addLayout(heroRow);
    hero->column()->addWidget(text(tr("Read the claim against the cases you have, including the cases that have not "
                                      "yet contributed evidence. This is a map of your current material\u2014not a "
                                      "prevalence score."),
                                   BrevaneFont::system(12), BrevaneColor::inkSoft(), hero, true));
    parts->addWidget(hero);

    auto *reading = new BrevaneSurface(BrevaneColor::accent().withOpacity(0.075),
                                       BrevaneColor::accent().withOpacity(0.25), 10, 16, content);
    auto *readingRow = new QHBoxLayout;
    auto *readingText = new QVBoxLayout;
    readingText->setSpacing(4);
    readingText->addWidget(new BrevaneEyebrow(tr("Reading the Terrain"), reading));
    readingText->addWidget(text(coverage.reading(), BrevaneFont::serif(17, QFont::Medium), BrevaneColor::ink(), reading,
                                true, QStringLiteral("readingSentence")));
    readingRow->addLayout(readingText, 1);
    auto *icon = new BrevaneSymbolView(coverage.icon(), 22, iconColour(coverage.iconTint()), reading);
    icon->setObjectName(QStringLiteral("readingIcon"));
    readingRow->addWidget(icon, 0, Qt::AlignTop);
    reading->column()->addLayout(readingRow);
    // These figures come from the coverage of the full case list, so switching the ledger to open
    // cases leaves them unchanged. Equal stretch factors share the row's width among the four.
    auto *stats = new QHBoxLayout;
    stats->setSpacing(8);
    stats->addWidget(
        CaseViewParts::stat(QString::number(coverage.supportCount), tr("Supports"), BrevaneColor::success(), reading),
        1);
    stats->addWidget(CaseViewParts::stat(QString::number(coverage.complicationCount), tr("Complicates"),
                                         BrevaneColor::danger(), reading),
                     1);
    stats->addWidget(
        CaseViewParts::stat(QString::number(coverage.contextCount), tr("Context"), BrevaneColor::inkSoft(), reading),
        1);
    stats->addWidget(
        CaseViewParts::stat(QString::number(coverage.openCount()), tr("Open cases"), BrevaneColor::accent(), reading),
        1);
    reading->column()->addLayout(stats);
    parts->addWidget(reading);

    auto *ledger = new QWidget(content);
    auto *ledgerColumn = new QVBoxLayout(ledger);
    ledgerColumn->setContentsMargins(0, 0, 0, 0);
    ledgerColumn->setSpacing(12);
    auto *ledgerHeader = new QHBoxLayout;
    auto *ledgerTitles = new QVBoxLayout;
    ledgerTitles->setSpacing(3);
    ledgerTitles->addWidget(
        text(tr("Case Ledger"), BrevaneFont::serif(21, QFont::DemiBold), BrevaneColor::ink(), ledger));
    ledgerTitles->addWidget(text(m_state.ledgerSubtitle(), BrevaneFont::system(12), BrevaneColor::inkSoft(), ledger,
                                 true, QStringLiteral("ledgerSubtitle")));
    ledgerHeader->addLayout(ledgerTitles, 1);
    if (m_state.offersGapToggle()) {
        auto *toggle = new BrevaneButton(m_state.gapToggleTitle(), BrevaneGhostButtonStyle(), ledger);
        toggle->setObjectName(QStringLiteral("gapToggle"));
        // The state emits its change signal from inside toggleGaps, so the rebuild runs while this
        // button is still handling its click.
        connect(toggle, &BrevaneButton::clicked, &m_state, &FindingComparisonState::toggleGaps);
        ledgerHeader->addWidget(toggle, 0, Qt::AlignBottom);
    }
    ledgerColumn->addLayout(ledgerHeader);
    // Tests the full case list, not the displayed rows: an empty ledger caused by the filter must
    // not be reported as a project without interviews.
    if (m_state.cases().isEmpty()) {
        auto *empty = new BrevaneEmptyState(QStringLiteral("waveform"), tr("No Interview Cases Yet"),
                                            tr("Import interviews to begin comparing a finding across cases."),
                                            std::nullopt, {}, ledger);
        empty->setMinimumHeight(260);
        ledgerColumn->addWidget(empty);
    } else if (const QList<CaseComparisonRow> rows = m_state.displayedRows(); rows.isEmpty()) {
        // Reached only with the filter on, since without it the displayed rows match the cases one
        // for one. Four cases, each represented, give no rows under the filter and this sentence
        // in their place.
        auto *all
            = text(tr("Every current case has at least one attached excerpt for this finding."),
                   BrevaneFont::system(13), BrevaneColor::inkSoft(), ledger, true, QStringLiteral("allRepresented"));
        all->setContentsMargins(0, 20, 0, 20);
        ledgerColumn->addWidget(all);
    } else {
        // The callback receives the interview together with the segment to open at; what a press
        // means beyond that is left to the owner of this pane.
        ledgerColumn->addWidget(caseList(
            rows, [this](const CaseComparisonRow &row) { m_onOpenMaterial(row.recordingId, row.segmentId); }, ledger,
            QStringLiteral("caseLedger")));
    }
    parts->addWidget(ledger);
    parts->addStretch(1);
    // Top alignment keeps the content at its own height when the pane is taller than the page,
    // instead of spreading the sections.
    outer->addWidget(content, 1, Qt::AlignTop);
    // The old page may hold the button whose press led here: it goes once that press is over.
    if (QWidget *old = takeWidget())
        old->deleteLater();
    // setWidget deletes a widget that is still installed at once, so the old page has to be taken
    // out beforehand. On the first build there is none to take. From here the scroll area owns the
    // new page, which was created without a parent.
    setWidget(page);
    // The bar clamps the value to its current range, so a position that lies beyond the end of a
    // shorter page becomes that page's end.
    verticalScrollBar()->setValue(scrolled);
}

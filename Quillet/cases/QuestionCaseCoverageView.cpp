/*
 * Lays out one research question's coverage as a single scrolling page. The constructor does the
 * building, once, from the reading it takes over; nothing here refreshes the page later, so a
 * changed coverage needs a new view. The hero comes first, then either an empty state, when the
 * coverage has no findings, or the summary, the sections that have rows, and the ledger. Clicks in
 * the case lists end in the one callback the view was given, with the recording's id and the
 * segment that row carries.
 */
#include "QuestionCaseCoverageView.h"

#include "CaseViewParts.h"
#include "design/BrevaneColor.h"
#include "design/BrevaneEmptyState.h"
#include "design/BrevaneEyebrow.h"
#include "design/BrevaneFont.h"
#include "design/BrevaneSurface.h"
#include "design/BrevaneSymbolView.h"
#include "design/BrevaneText.h"
#include "design/FittedListView.h"
#include "design/PaperSurface.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace CaseViewParts;

namespace {

using Page = PaperSurface<QWidget>;

// The danger and success tints return at once. The accent tint leaves the switch for the last
// line, which also answers a value outside the enum, such as 0, since IconTint starts at 1.
BrevaneColorPair iconColour(QuestionCoverageReading::IconTint tint)
{
    switch (tint) {
    case QuestionCoverageReading::IconTint::danger:
        return BrevaneColor::danger();
    case QuestionCoverageReading::IconTint::success:
        return BrevaneColor::success();
    case QuestionCoverageReading::IconTint::accent:
        break;
    }
    return BrevaneColor::accent();
}

} // namespace

// The parameter is moved into m_reading before the body runs, so the body must read the member and
// not the emptied parameter.
QuestionCaseCoverageView::QuestionCaseCoverageView(
    QuestionCoverageReading reading, std::function<void(const QUuid &, const std::optional<QUuid> &)> onOpenMaterial,
    QWidget *parent)
    : QScrollArea(parent)
    , m_reading(std::move(reading))
    , m_onOpenMaterial(std::move(onOpenMaterial))
{
    setObjectName(QStringLiteral("questionCoverage"));
    // The page takes the width of the viewport, which is what makes its long texts wrap. With the
    // horizontal bar switched off below, whatever stayed wider than the pane would be cut with no
    // way to scroll to it.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    // A reference into the member, so the counts used below are those of the reading the view
    // keeps.
    const ResearchQuestionCaseCoverage &coverage = m_reading.coverage();
    auto *page = new Page;
    auto *outer = new QHBoxLayout(page);
    outer->setContentsMargins(28, 28, 28, 28);
    auto *content = new QWidget(page);
    // The 56 is the left and right margin of the outer layout, 28 each: the column stops growing
    // at 924, which makes the page 980 wide with its margins.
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
    auto *eyebrow = new BrevaneEyebrow(tr("Research Question Coverage"), hero);
    // The longest eyebrow of the case screens: on a small screen's pane it wraps rather than widen the page.
    eyebrow->setWordWrap(true);
    heroText->addWidget(eyebrow);
    heroText->addWidget(text(m_reading.question().question, BrevaneFont::serif(28, QFont::DemiBold),
                             BrevaneColor::ink(), hero, true, QStringLiteral("questionText")));
    // An empty focus adds no label at all, as a blank one would still take its line and the
    // column's spacing.
    if (!m_reading.question().focus.isEmpty())
        heroText->addWidget(
            text(m_reading.question().focus, BrevaneFont::system(12), BrevaneColor::inkSoft(), hero, true));
    // The stretch of 1 hands the spare width to the question, so the count column beside it takes
    // no more than it needs.
    heroRow->addLayout(heroText, 1);
    heroRow->addSpacing(12);
    auto *countColumn = new QVBoxLayout;
    countColumn->setSpacing(4);
    countColumn->addWidget(wholeText(m_reading.heroCount(), BrevaneFont::serif(28, QFont::Medium),
                                     BrevaneColor::accent(), hero, QStringLiteral("representedCount")),
                           0, Qt::AlignRight);
    // Never cut: on a pane too narrow for it beside the title's column, the caption wraps.
    auto *caption = text(tr("CASES REPRESENTED"), tracked(BrevaneFont::system(9, QFont::Bold), 0.7),
                         BrevaneColor::inkFaint(), hero, true, QStringLiteral("representedCaption"));
    // Two alignments work together here: this one sets the wrapped lines flush right inside the
    // label, and the one given to the layout below puts the label itself at the column's right
    // edge.
    caption->setAlignment(Qt::AlignRight | Qt::AlignTop);
    countColumn->addWidget(caption, 0, Qt::AlignRight);
    // Takes up the height left when a long question wraps, so that the count stays level with the
    // top of the title.
    countColumn->addStretch(1);
    heroRow->addLayout(countColumn);
    hero->column()->addLayout(heroRow);
    hero->column()->addWidget(text(tr("This is an evidence map for the findings you assigned to this question. It is "
                                      "not a prevalence score and it does not decide what the material means."),
                                   BrevaneFont::system(12), BrevaneColor::inkSoft(), hero, true));
    parts->addWidget(hero);

    // Without findings the empty state stands in for the summary, both sections and the ledger,
    // even if the project has interviews. The hero above is shown in either case.
    if (coverage.findingCount == 0) {
        auto *empty = new BrevaneEmptyState(QStringLiteral("text.badge.questionmark"),
                                            tr("No Findings Are Answering This Question Yet"),
                                            tr("Create a researcher-authored finding for this question, then attach "
                                               "exact excerpts. A blank coverage map is not an answer."),
                                            std::nullopt, {}, content);
        empty->setObjectName(QStringLiteral("noFindings"));
        empty->setMinimumHeight(280);
        parts->addWidget(empty);
    } else {
        // The surface is filled with a faint wash of the accent and bordered with a stronger one,
        // 0.075 against 0.25, which sets the summary apart from the raised paper of the hero and
        // the ledger.
        auto *summary = new BrevaneSurface(BrevaneColor::accent().withOpacity(0.075),
                                           BrevaneColor::accent().withOpacity(0.25), 10, 16, content);
        auto *summaryRow = new QHBoxLayout;
        auto *summaryText = new QVBoxLayout;
        summaryText->setSpacing(4);
        summaryText->addWidget(new BrevaneEyebrow(tr("Coverage Reading"), summary));
        summaryText->addWidget(text(m_reading.summaryText(), BrevaneFont::serif(17, QFont::Medium), BrevaneColor::ink(),
                                    summary, true, QStringLiteral("summaryText")));
        summaryRow->addLayout(summaryText, 1);
        // Icon and tint are asked of the reading separately. Both follow the same order of cases
        // as the summary sentence beside them, so the three agree.
        summaryRow->addWidget(new BrevaneSymbolView(m_reading.icon(), 22, iconColour(m_reading.iconTint()), summary), 0,
                              Qt::AlignTop);
        summary->column()->addLayout(summaryRow);
        auto *metrics = new QHBoxLayout;
        metrics->setSpacing(8);
        // The four tiles share the row evenly through equal stretches. Their numbers come from the
        // coverage and not from the joined cases, so a coverage row whose recording was not found
        // can count here without appearing in the lists below.
        metrics->addWidget(CaseViewParts::stat(QString::number(coverage.findingCount), tr("Findings"),
                                               BrevaneColor::accent(), summary),
                           1);
        metrics->addWidget(CaseViewParts::stat(QString::number(coverage.counterEvidenceCaseCount()),
                                               tr("Counter cases"), BrevaneColor::danger(), summary),
                           1);
        metrics->addWidget(CaseViewParts::stat(QString::number(coverage.oneSidedCaseCount()), tr("One-sided"),
                                               BrevaneColor::success(), summary),
                           1);
        metrics->addWidget(CaseViewParts::stat(QString::number(coverage.openCaseCount()), tr("Open cases"),
                                               BrevaneColor::accent(), summary),
                           1);
        summary->column()->addLayout(metrics);
        parts->addWidget(summary);

        // The rows are made once, in the condition, and handed on. A question without
        // counter-evidence gets no section, rather than a heading over an empty list.
        if (const QList<CaseComparisonRow> counter = m_reading.counterRows(); !counter.isEmpty())
            parts->addWidget(section(tr("Counter-evidence & Limits"), m_reading.counterTitle(),
                                     tr("Keep these cases adjacent to supporting material while you revise or qualify "
                                        "a claim. The label records a researcher decision; it does not settle the "
                                        "finding."),
                                     QStringLiteral("arrow.triangle.branch"), BrevaneColor::danger(), counter, false,
                                     QStringLiteral("counterSection"), content));
        // Drawn dashed and in the accent colour, to read as unfinished rather than as a warning.
        // An interview listed here is listed again in the ledger.
        if (const QList<CaseComparisonRow> open = m_reading.openRows(); !open.isEmpty())
            parts->addWidget(section(tr("Open Cases"), m_reading.openTitle(),
                                     tr("Open cases are invitations to re-read material. They do not mean the question "
                                        "has a negative answer in those cases."),
                                     QStringLiteral("circle.dashed"), BrevaneColor::accent(), open, true,
                                     QStringLiteral("openSection"), content));

        auto *ledger = new BrevaneSurface(BrevaneColor::paperRaised(), BrevaneColor::paperLine(), 10, 16, content);
        auto *ledgerHeader = new QHBoxLayout;
        auto *ledgerTitles = new QVBoxLayout;
        ledgerTitles->setSpacing(3);
        ledgerTitles->addWidget(new BrevaneEyebrow(tr("Case Ledger"), ledger));
        ledgerTitles->addWidget(text(tr("Every case in the current project"), BrevaneFont::serif(17, QFont::Medium),
                                     BrevaneColor::ink(), ledger, true));
        ledgerHeader->addLayout(ledgerTitles, 1);
        ledgerHeader->addWidget(text(QStringLiteral("+ SUPPORTS  \u00b7  \u2212 COMPLICATES  \u00b7  CONTEXT"),
                                     BrevaneFont::monospace(9, QFont::Bold), BrevaneColor::inkFaint(), ledger),
                                0, Qt::AlignVCenter);
        ledger->column()->addLayout(ledgerHeader);
        // Findings can exist while no case could be joined: either the coverage has no rows, or
        // none of their recordings was among those given to the reading.
        if (m_reading.cases().isEmpty()) {
            auto *none
                = text(tr("Import interviews to create a material base for comparison."), BrevaneFont::system(12),
                       BrevaneColor::inkSoft(), ledger, true, QStringLiteral("noCases"));
            none->setContentsMargins(0, 20, 0, 20);
            ledger->column()->addWidget(none);
        } else {
            // The callback is called without a test for an empty function, so whoever creates the
            // view must pass one that can be called. The lambda reaches it through this view,
            // which therefore has to outlive the list.
            ledger->column()->addWidget(caseList(
                m_reading.ledgerRows(),
                [this](const CaseComparisonRow &row) { m_onOpenMaterial(row.recordingId, row.segmentId); }, ledger,
                QStringLiteral("caseLedger")));
        }
        parts->addWidget(ledger);
    }
    // The spare height of a tall pane gathers under the last surface instead of being spread
    // between them.
    parts->addStretch(1);
    outer->addWidget(content, 1, Qt::AlignTop);
    // Done last, once the page has its layout: QScrollArea expects that, and a layout added
    // afterwards would leave the page unseen. The scroll area now owns the page, and with it the
    // widgets built above.
    setWidget(page);
}

// Builds the counter-evidence and open-cases sections alike. The dashed flag changes the border
// and also thins the fill from 0.055 to 0.035, and the name becomes the object name of the
// surface.
QWidget *QuestionCaseCoverageView::section(const QString &eyebrow, const QString &title, const QString &detail,
                                           const QString &icon, const BrevaneColorPair &tint,
                                           const QList<CaseComparisonRow> &rows, bool dashed, const QString &name,
                                           QWidget *parent)
{
    auto *surface
        = new BrevaneSurface(tint.withOpacity(dashed ? 0.035 : 0.055), tint.withOpacity(0.26), 10, 16, parent);
    surface->setObjectName(name);
    surface->setDashed(dashed);
    auto *header = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(3);
    titles->addWidget(new BrevaneEyebrow(eyebrow, surface));
    titles->addWidget(text(title, BrevaneFont::serif(17, QFont::Medium), BrevaneColor::ink(), surface, true));
    header->addLayout(titles, 1);
    header->addWidget(new BrevaneSymbolView(icon, 16, tint, surface), 0, Qt::AlignTop);
    surface->column()->addLayout(header);
    surface->column()->addWidget(text(detail, BrevaneFont::system(11), BrevaneColor::inkSoft(), surface, true));
    // The list is named after its section, so "openSection" holds "openSectionRows". Rows from
    // openRows are given no segment there, so their click asks for the interview without pointing
    // at a line in it.
    surface->column()->addWidget(caseList(
        rows, [this](const CaseComparisonRow &row) { m_onOpenMaterial(row.recordingId, row.segmentId); }, surface,
        name + QStringLiteral("Rows")));
    return surface;
}

/*
 * Shows a finding's evidence summary as a sentence, a symbol, a count for each listed role and a
 * coverage line on a tinted panel. The wording and the counting come from the summary given to
 * setSummary; the widget keeps no copy of it, and the getters read the values back from the child
 * widgets.
 */
#include "FindingEvidenceLens.h"

#include "FindingsPalette.h"

#include "design/BrevaneColor.h"
#include "design/BrevaneEyebrow.h"
#include "design/BrevaneFont.h"
#include "design/BrevaneSymbolView.h"
#include "design/BrevaneText.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// Sets the order of the chips from left to right and the index into m_counts, so m_counts[1] is
// the complicates count. A role missing here would get no chip.
const QList<FindingEvidence::Role> roles { FindingEvidence::Role::supports, FindingEvidence::Role::complicates,
                                           FindingEvidence::Role::context };

} // namespace

FindingEvidenceLens::FindingEvidenceLens(QWidget *parent)
    : QWidget(parent)
{
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(12);

    auto *header = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(3);
    titles->addWidget(new BrevaneEyebrow(tr("Evidence Lens"), this));
    m_sentence = new BrevaneText(QString(), BrevaneFont::serif(17, QFont::Medium), BrevaneColor::ink(), this);
    m_sentence->setWordWrap(true);
    m_sentence->setTextFormat(Qt::PlainText);
    titles->addWidget(m_sentence);
    header->addLayout(titles, 1);
    header->addSpacing(8);
    m_symbol = new BrevaneSymbolView(QStringLiteral("scope"), 22, BrevaneColor::accent(), this);
    header->addWidget(m_symbol, 0, Qt::AlignTop);
    stack->addLayout(header);

    auto *chips = new QHBoxLayout;
    chips->setSpacing(8);
    for (const FindingEvidence::Role role : roles) {
        auto *chip = new QHBoxLayout;
        chip->setSpacing(6);
        auto *count = new BrevaneText(QStringLiteral("0"), BrevaneFont::serif(20, QFont::DemiBold),
                                      FindingsPalette::roleColour(role), this);
        chip->addWidget(count, 0, Qt::AlignBaseline);
        chip->addWidget(new BrevaneText(displayName(role).toUpper(), FindingsPalette::captionFont(9, 0.6),
                                        BrevaneColor::inkFaint(), this),
                        0, Qt::AlignBaseline);
        chip->addStretch(1);
        chips->addLayout(chip, 1);
        // Appended in the order of roles, which setSummary relies on when it pairs the two lists
        // by index.
        m_counts.append(count);
    }
    stack->addLayout(chips);
    m_coverage = new BrevaneText(QString(), BrevaneFont::system(11), BrevaneColor::inkSoft(), this);
    m_coverage->setWordWrap(true);
    stack->addWidget(m_coverage);
    // Has to come last, since setSummary writes to the sentence, symbol, counts and coverage
    // created above.
    setSummary({});
}

void FindingEvidenceLens::setSummary(const FindingEvidenceSummary &summary)
{
    m_sentence->setText(summary.lensSentence());
    m_symbol->setSymbol(summary.lensSymbol(), BrevaneColor::accent());
    for (int index = 0; index < roles.size(); ++index)
        m_counts[index]->setText(QString::number(summary.count(roles[index])));
    m_coverage->setText(summary.coverage());
}

QString FindingEvidenceLens::sentence() const
{
    return m_sentence->text();
}

QString FindingEvidenceLens::coverage() const
{
    return m_coverage->text();
}

QString FindingEvidenceLens::symbol() const
{
    return m_symbol->symbolName();
}

// Parses the numbers back from the labels in chip order: "3", "0" and "1" give 3, 0, 1. This works
// because setSummary writes plain digits without group separators.
QList<int> FindingEvidenceLens::counts() const
{
    QList<int> values;
    for (const BrevaneText *count : m_counts)
        values.append(count->text().toInt());
    return values;
}

// The panel is painted first and the child widgets draw over it; the layout's 16-pixel margins
// keep them off its edge.
void FindingEvidenceLens::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    FindingsPalette::paintTintedPanel(painter, rect(), BrevaneColor::accent(), 0.075, 0.28, 10);
}

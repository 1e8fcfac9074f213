/*
 * Draws the two halves of deciding on an excerpt: the form with finding, role and note, and the
 * card that shows the excerpt itself. The form keeps no decision of its own. User input goes
 * straight to the setters of EvidenceDecisionState, and that object's signals lead back to
 * refreshFindings and refreshDecision, which rewrite the controls from it. Attaching and writing a
 * finding are only passed on as signals for the owner to handle. The card is passive and shows
 * what setExcerpt last gave it.
 */
#include "EvidenceDecisionPanel.h"

#include "EvidenceDecisionState.h"
#include "FindingsPalette.h"
#include "SegmentedControl.h"

#include "design/BrevaneAccentButtonStyle.h"
#include "design/BrevaneButton.h"
#include "design/BrevaneColor.h"
#include "design/BrevaneEyebrow.h"
#include "design/BrevaneFont.h"
#include "design/BrevaneText.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// The order of the role segments. A segment's index is a position in this list, so index 1 means
// "complicates"; labels, clicks and refreshDecision all go through it.
const QList<FindingEvidence::Role> roles { FindingEvidence::Role::supports, FindingEvidence::Role::complicates,
                                           FindingEvidence::Role::context };

} // namespace

EvidenceDecisionPanel::EvidenceDecisionPanel(EvidenceDecisionState &decision, QWidget *parent)
    : QWidget(parent)
    , m_decision(decision)
{
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(10);
    stack->addWidget(new BrevaneEyebrow(tr("Researcher Decision"), this));
    auto *intro = new BrevaneText(tr("Place this excerpt in a claim only after reading its context. A link never "
                                     "changes the original coding."),
                                  BrevaneFont::system(12), BrevaneColor::inkSoft(), this);
    intro->setWordWrap(true);
    stack->addWidget(intro);

    // This box and m_controls fill the same place in turn: refreshFindings shows one and hides the
    // other.
    m_noFinding = FindingsPalette::tintedPanel(BrevaneColor::accent(), 0.06, 0.0, 6, this);
    auto *empty = new QVBoxLayout(m_noFinding);
    empty->setContentsMargins(12, 12, 12, 12);
    empty->setSpacing(6);
    empty->addWidget(new BrevaneText(tr("There is no claim to attach this excerpt to yet."),
                                     BrevaneFont::system(13, QFont::DemiBold), BrevaneColor::ink(), m_noFinding));
    auto *emptyHint = new BrevaneText(tr("Write a researcher-authored Finding first. The excerpt will remain in this "
                                         "queue until you decide what it means."),
                                      BrevaneFont::system(12), BrevaneColor::inkSoft(), m_noFinding);
    emptyHint->setWordWrap(true);
    empty->addWidget(emptyHint);
    m_writeFinding = new BrevaneButton(tr("Write a Finding"), BrevaneAccentButtonStyle(), m_noFinding);
    m_writeFinding->setSymbol(QStringLiteral("plus"));
    empty->addWidget(m_writeFinding, 0, Qt::AlignLeft);
    stack->addWidget(m_noFinding);

    m_controls = new QWidget(this);
    auto *controls = new QVBoxLayout(m_controls);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(8);
    m_findingMenu = new QComboBox(m_controls);
    m_findingMenu->setAccessibleName(tr("Finding"));
    controls->addWidget(m_findingMenu);
    QStringList roleNames;
    for (const FindingEvidence::Role role : roles)
        roleNames << displayName(role);
    m_role = new SegmentedControl(roleNames, tr("How this excerpt bears on the claim"), m_controls);
    controls->addWidget(m_role, 0, Qt::AlignLeft);
    m_guidance = new BrevaneText(QString(), BrevaneFont::system(11), BrevaneColor::inkSoft(), m_controls);
    m_guidance->setWordWrap(true);
    controls->addWidget(m_guidance);
    m_note = new QPlainTextEdit(m_controls);
    m_note->setPlaceholderText(tr("Optional analytic note"));
    m_note->setAccessibleName(tr("Analytic note"));
    // Tab moves on to the next control instead of entering a tab character, so the attach button
    // stays reachable from the keyboard.
    m_note->setTabChangesFocus(true);
    const int lineHeight = m_note->fontMetrics().lineSpacing();
    // The editor grows from three to six lines, plus 12 pixels for its edges. With a line spacing
    // of 16 that is 60 to 108 pixels.
    m_note->setMinimumHeight(3 * lineHeight + 12);
    m_note->setMaximumHeight(6 * lineHeight + 12);
    controls->addWidget(m_note);
    auto *attachRow = new QHBoxLayout;
    attachRow->addStretch(1);
    m_attach = new BrevaneButton(tr("Attach Exact Evidence"), BrevaneAccentButtonStyle(), m_controls);
    m_attach->setSymbol(QStringLiteral("link.badge.plus"));
    attachRow->addWidget(m_attach);
    controls->addLayout(attachRow);
    stack->addWidget(m_controls);

    // The activated signal comes only from a choice by the user, not from setCurrentIndex, so
    // refreshDecision cannot trigger this. The first entry carries an empty string, which is
    // stored as no finding.
    connect(m_findingMenu, &QComboBox::activated, this, [this](int index) {
        const QString id = m_findingMenu->itemData(index).toString();
        m_decision.setSelectedFindingID(id.isEmpty() ? std::nullopt : std::optional<QUuid>(QUuid::fromString(id)));
    });
    connect(m_role, &SegmentedControl::activated, this, [this](int index) { m_decision.setRole(roles.value(index)); });
    // Typing does not loop back: setNote stores the text without emitting decisionChanged.
    connect(m_note, &QPlainTextEdit::textChanged, this, [this] { m_decision.setNote(m_note->toPlainText()); });
    connect(m_attach, &BrevaneButton::clicked, this, &EvidenceDecisionPanel::attachRequested);
    connect(m_writeFinding, &BrevaneButton::clicked, this, &EvidenceDecisionPanel::writeFindingRequested);
    connect(&m_decision, &EvidenceDecisionState::findingsChanged, this, &EvidenceDecisionPanel::refreshFindings);
    connect(&m_decision, &EvidenceDecisionState::decisionChanged, this, &EvidenceDecisionPanel::refreshDecision);
    // The signals report later changes only, so the controls are filled once by hand.
    // refreshFindings also calls refreshDecision.
    refreshFindings();
}

void EvidenceDecisionPanel::refreshFindings()
{
    // Clearing and refilling move the current index; listeners to the menu should not see these
    // passing positions.
    const QSignalBlocker blocker(m_findingMenu);
    m_findingMenu->clear();
    // Index 0 is the "nothing chosen" entry that refreshDecision falls back to, so it has to stay
    // first.
    m_findingMenu->addItem(tr("Choose a finding"), QString());
    for (const Finding &finding : m_decision.findings())
        m_findingMenu->addItem(finding.title, finding.id.toString());
    const bool hasFindings = !m_decision.findings().isEmpty();
    m_noFinding->setVisible(!hasFindings);
    m_controls->setVisible(hasFindings);
    // Refilling has lost the menu's position; this restores it from the state.
    refreshDecision();
}

void EvidenceDecisionPanel::refreshDecision()
{
    {
        const QSignalBlocker blocker(m_findingMenu);
        const std::optional<QUuid> chosen = m_decision.selectedFindingID();
        // findData returns -1 for an id that is not in the menu, which qMax turns into the
        // placeholder at 0. The second finding's id gives index 2, because the placeholder comes
        // first.
        m_findingMenu->setCurrentIndex(chosen ? qMax(0, m_findingMenu->findData(chosen->toString())) : 0);
    }
    m_role->setCurrentIndex(int(roles.indexOf(m_decision.role())));
    m_guidance->setText(guidance(m_decision.role()));
    // The text is replaced only when it differs, because setPlainText sends the cursor to the
    // start and drops the undo history. The blocker keeps the replacement from being reported to
    // the state as typing.
    if (m_note->toPlainText() != m_decision.note()) {
        const QSignalBlocker blocker(m_note);
        m_note->setPlainText(m_decision.note());
    }
    m_attach->setEnabled(m_decision.canAttach());
}

void EvidenceDecisionPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    FindingsPalette::paintTintedPanel(painter, rect(), BrevaneColor::paperRaised(), 1.0, 0.0, 10);
}

ExcerptCard::ExcerptCard(QWidget *parent)
    : QWidget(parent)
{
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(18, 16, 18, 16);
    stack->setSpacing(8);
    stack->addWidget(new BrevaneEyebrow(tr("Exact Coded Excerpt"), this));
    m_text = new BrevaneText(QString(), BrevaneFont::serif(20), BrevaneColor::ink(), this);
    m_text->setWordWrap(true);
    // The excerpt is shown literally; with automatic format detection, words that look like markup
    // could be rendered as rich text.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    stack->addWidget(m_text);
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    mono.setPixelSize(11);
    m_source = new BrevaneText(QString(), mono, BrevaneColor::inkSoft(), this);
    m_source->setWordWrap(true);
    m_source->setTextFormat(Qt::PlainText);
    stack->addWidget(m_source);
}

void ExcerptCard::setExcerpt(const QString &text, const QString &sourceLine)
{
    // The quotes are added here, so callers pass the bare excerpt. An empty text still shows the
    // pair of quotes.
    m_text->setText(QStringLiteral("\u201C") + text + QStringLiteral("\u201D"));
    m_source->setText(sourceLine);
}

void ExcerptCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    FindingsPalette::paintTintedPanel(painter, rect(), BrevaneColor::accent(), 0.065, 0.22, 16);
}

/*
 * Puts an excerpt card, a decision panel and Cancel over one AttachEvidenceState and closes by
 * what that state reports. The constructor connects the state's signals, starts the load and draws
 * the present condition; itemChanged later runs refreshItem() again. A link that was stored
 * accepts the dialog, and a failed one leaves it open. Save and load errors get a message box
 * each, and finishing the box dismisses the error in the state.
 */
#include "AttachEvidenceSheet.h"

#include "EvidenceDecisionPanel.h"
#include "FindingsPalette.h"

#include "design/BrevaneAlert.h"
#include "design/BrevaneButton.h"
#include "design/BrevaneColor.h"
#include "design/BrevaneFont.h"
#include "design/BrevaneGhostButtonStyle.h"
#include "design/BrevaneText.h"

#include <QHBoxLayout>
#include <QMessageBox>
#include <QVBoxLayout>

AttachEvidenceSheet::AttachEvidenceSheet(ProjectSession &session, const QUuid &assignmentId, QWidget *parent,
                                         std::function<void()> onRequestNewFinding)
    : PaperSurface(parent)
    , m_state(new AttachEvidenceState(session, assignmentId, this))
    , m_onRequestNewFinding(std::move(onRequestNewFinding))
{
    ensureFindingsSymbols();
    setWindowModality(Qt::WindowModal);
    setWindowTitle(tr("Attach to a Finding"));
    setFixedWidth(560);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(24, 24, 24, 24);
    stack->setSpacing(14);
    stack->addWidget(
        new BrevaneText(tr("Attach to a Finding"), BrevaneFont::serif(24, QFont::DemiBold), BrevaneColor::ink(), this));
    m_excerpt = new ExcerptCard(this);
    stack->addWidget(m_excerpt);
    m_decision = new EvidenceDecisionPanel(*m_state, this);
    // Without a callback the button would close the sheet and lead nowhere, so it is hidden.
    m_decision->writeFindingButton()->setVisible(bool(m_onRequestNewFinding));
    stack->addWidget(m_decision);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new BrevaneButton(tr("Cancel"), BrevaneGhostButtonStyle(), this);
    buttons->addWidget(m_cancel);
    stack->addLayout(buttons);

    connect(m_cancel, &BrevaneButton::clicked, this, &QDialog::reject);
    // attach() returns false when nothing could be stored; the sheet then stays, with the user's
    // choices still in it.
    connect(m_decision, &EvidenceDecisionPanel::attachRequested, this, [this] {
        if (m_state->attach())
            accept();
    });
    connect(m_decision, &EvidenceDecisionPanel::writeFindingRequested, this, [this] {
        // The sheet closes first, so that whatever the callback opens isn't blocked by this modal
        // window. Delete-on-close takes effect later, from the event loop, so the callback member
        // can still be used after accept().
        accept();
        if (m_onRequestNewFinding)
            m_onRequestNewFinding();
    });
    connect(m_state, &AttachEvidenceState::itemChanged, this, &AttachEvidenceSheet::refreshItem);
    connect(m_state, &EvidenceDecisionState::saveErrorChanged, this, [this] {
        // A change to "no error" has nothing to show, so it ends here.
        if (!m_state->saveError())
            return;
        QMessageBox *box = BrevaneAlert::error(this, tr("Couldn't Attach Evidence"), m_state->saveError()->message);
        connect(box, &QMessageBox::finished, m_state, &EvidenceDecisionState::dismissSaveError);
        // open() returns at once; the dismissal therefore hangs on the box's finished signal and
        // not on the next line.
        box->open();
    });
    connect(m_state, &EvidenceDecisionState::loadErrorChanged, this, [this] {
        if (!m_state->loadError())
            return;
        QMessageBox *box = BrevaneAlert::error(this, tr("Couldn't Read Evidence"), m_state->loadError()->message);
        connect(box, &QMessageBox::finished, m_state, &EvidenceDecisionState::dismissLoadError);
        box->open();
    });
    // Starts after the connections are made, so no result or error can be missed. The direct
    // refresh then fills the card before the first itemChanged.
    m_state->loadData();
    refreshItem();
}

void AttachEvidenceSheet::refreshItem()
{
    const std::optional<EvidenceReviewItem> &item = m_state->item();
    // No item means either that the read is still running or that it found no excerpt. Both block
    // the decision panel; only the second shows a message.
    if (!item) {
        // While the excerpt is read nothing is said about it.
        m_excerpt->setExcerpt(QString(), m_state->isLoading() ? QString() : tr("This coded excerpt no longer exists."));
        m_decision->setEnabled(false);
        fitHeight();
        return;
    }
    m_decision->setEnabled(true);
    m_excerpt->setExcerpt(item->excerpt(), item->sourceLine());
    fitHeight();
}

// Has to follow each change of text, as the layout answers for the texts it holds now. Only the
// minimum is set, so shorter texts don't shrink the window.
void AttachEvidenceSheet::fitHeight()
{
    // Wrapped texts make the height depend on the fixed width; the window must never be shorter than that.
    setMinimumHeight(layout()->totalHeightForWidth(width()));
}

/*
 * Builds one scrolling column of widgets for the selected finding and keeps it in step with the
 * editor and workspace states. An edit runs from a widget signal into an editor setter; the way
 * back is a state signal tied to a refresh method, which rereads the state instead of relying on
 * data carried by the signal. The constructor makes the widgets, connects them and then runs the
 * refreshes once, because the states may already hold a finding, questions and evidence. Text
 * written by the program must not come back as an edit, so loadFields blocks the title and claim
 * signals.
 */
#include "FindingDetailView.h"

#include "EvidenceCardList.h"
#include "FindingEvidenceLens.h"
#include "FindingEvidenceMap.h"
#include "FindingsPalette.h"
#include "FindingsWorkspaceState.h"
#include "SegmentedControl.h"
#include "StudyFrameContextCard.h"

#include "design/AutosaveStatusLabel.h"
#include "design/BrevaneButton.h"
#include "design/BrevaneColor.h"
#include "design/BrevaneEmptyState.h"
#include "design/BrevaneFont.h"
#include "design/BrevaneGhostButtonStyle.h"
#include "design/BrevaneInlineButtonStyle.h"
#include "design/BrevaneText.h"
#include "design/PaperSurface.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// The position in this list is the segment index: the control's names are built from it, a click
// is turned into a status through it, and loadFields looks the index up again. With this order
// needsMoreEvidence is segment 2. A status left out of the list would have no segment, and indexOf
// would give -1 for it.
const QList<Finding::Status> statuses { Finding::Status::developing, Finding::Status::supported,
                                        Finding::Status::needsMoreEvidence };

using PaperPane = PaperSurface<QWidget>;

} // namespace

// Both states are held by reference and used by the connected lambdas, so they have to outlive the
// view.
FindingDetailView::FindingDetailView(FindingsWorkspaceState &workspace, QWidget *parent)
    : QScrollArea(parent)
    , m_workspace(workspace)
    , m_editor(workspace.editor())
{
    // Lets the content follow the viewport's width. Without it the page would keep its own
    // preferred size and the wrapped texts would not reflow when the window changes.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    // The page wraps to the width it is given; only a window narrower than its widest control scrolls sideways,
    // rather than cutting the page off at the right.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto *content = new PaperPane(this);
    auto *stack = new QVBoxLayout(content);
    stack->setContentsMargins(28, 24, 28, 28);
    stack->setSpacing(14);

    auto *header = new QHBoxLayout;
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    mono.setPixelSize(10);
    mono.setBold(true);
    header->addWidget(new BrevaneText(tr("RESEARCHER-AUTHORED FINDING"), mono, BrevaneColor::accent(), content));
    header->addStretch(1);
    m_saveStatus = new AutosaveStatusLabel(m_editor.saveStatus(), content);
    header->addWidget(m_saveStatus);
    stack->addLayout(header);

    m_title = new QLineEdit(content);
    m_title->setPlaceholderText(tr("Short finding title"));
    m_title->setFont(BrevaneFont::system(20, QFont::DemiBold));
    m_title->setAccessibleName(tr("Finding title"));
    stack->addWidget(m_title);

    auto *questionBlock = new QVBoxLayout;
    questionBlock->setSpacing(4);
    auto *caption = new QHBoxLayout;
    caption->addWidget(new BrevaneText(tr("RESEARCH QUESTION"), FindingsPalette::captionFont(10, 0.6),
                                       BrevaneColor::inkFaint(), content));
    caption->addStretch(1);
    // Shown only while the study has no questions, when the menu offers nothing but its
    // cross-cutting entry; rebuildQuestionMenu switches it.
    m_noQuestionsNote = new BrevaneText(tr("Add questions from the workspace"), BrevaneFont::system(11),
                                        BrevaneColor::inkFaint(), content);
    caption->addWidget(m_noQuestionsNote);
    questionBlock->addLayout(caption);
    m_questionMenu = new QComboBox(content);
    m_questionMenu->setAccessibleName(tr("Research Question"));
    // The width hint comes from the 24-character minimum set below, not from the longest entry, so
    // a long research question cannot widen the whole page.
    m_questionMenu->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_questionMenu->setMinimumContentsLength(24);
    questionBlock->addWidget(m_questionMenu);
    m_questionNote = new BrevaneText(QString(), BrevaneFont::system(12), BrevaneColor::inkSoft(), content);
    m_questionNote->setWordWrap(true);
    // The note can be a question's own focus text, so anything in it that looks like markup is
    // shown as typed.
    m_questionNote->setTextFormat(Qt::PlainText);
    questionBlock->addWidget(m_questionNote);
    stack->addLayout(questionBlock);

    QStringList statusNames;
    for (const Finding::Status status : statuses)
        statusNames << displayName(status);
    m_status = new SegmentedControl(statusNames, tr("Status"), content);
    stack->addWidget(m_status, 0, Qt::AlignLeft);

    auto *hint = new BrevaneText(tr("State the interpretation in your own words. Evidence below should support, "
                                    "complicate, or challenge this claim."),
                                 BrevaneFont::system(12), BrevaneColor::inkSoft(), content);
    hint->setWordWrap(true);
    stack->addWidget(hint);
    m_claim = new QPlainTextEdit(content);
    m_claim->setMinimumHeight(120);
    // Tab moves on to the next control instead of putting a tab character into the claim, so the
    // page can be walked by keyboard.
    m_claim->setTabChangesFocus(true);
    m_claim->setFont(BrevaneFont::system(14));
    m_claim->setAccessibleName(tr("Claim"));
    stack->addWidget(m_claim);

    auto *deleteRow = new QHBoxLayout;
    deleteRow->addStretch(1);
    m_delete = new BrevaneButton(tr("Delete Finding"), BrevaneGhostButtonStyle(), content);
    deleteRow->addWidget(m_delete);
    stack->addLayout(deleteRow);

    m_frameCard = new StudyFrameContextCard(StudyFrameContextPurpose::finding, content);
    stack->addWidget(m_frameCard);
    m_lens = new FindingEvidenceLens(content);
    stack->addWidget(m_lens);
    // The map is given the editor state itself, whereas the lens and the frame card are handed
    // their content through setSummary and setFrame.
    m_map = new FindingEvidenceMap(m_editor, content);
    stack->addWidget(m_map);

    auto *evidenceHeader = new QHBoxLayout;
    auto *evidenceTitles = new QVBoxLayout;
    evidenceTitles->setSpacing(2);
    evidenceTitles->addWidget(
        new BrevaneText(tr("Evidence"), BrevaneFont::serif(19, QFont::DemiBold), BrevaneColor::ink(), content));
    m_subtitle = new BrevaneText(QString(), BrevaneFont::system(12), BrevaneColor::inkSoft(), content);
    m_subtitle->setWordWrap(true);
    m_subtitle->setTextFormat(Qt::PlainText);
    evidenceTitles->addWidget(m_subtitle);
    evidenceHeader->addLayout(evidenceTitles, 1);
    m_showAll = new BrevaneButton(tr("Show All"), BrevaneInlineButtonStyle(BrevaneColor::accent()), content);
    evidenceHeader->addWidget(m_showAll, 0, Qt::AlignBottom);
    m_addEvidence = new BrevaneButton(tr("Add Evidence"), BrevaneGhostButtonStyle(), content);
    m_addEvidence->setSymbol(QStringLiteral("plus"));
    evidenceHeader->addWidget(m_addEvidence, 0, Qt::AlignBottom);
    stack->addLayout(evidenceHeader);

    m_cards = new EvidenceCardList(content);
    m_cards->setAccessibleName(tr("Evidence"));
    stack->addWidget(m_cards);
    // Takes turns with the card list just above: refreshEvidence shows one and hides the other.
    m_noEvidence = new BrevaneEmptyState(QStringLiteral("quote.opening"), tr("No Evidence Attached"),
                                         tr("Attach coded excerpts before treating this finding as supported."),
                                         std::nullopt, {}, content);
    stack->addWidget(m_noEvidence);
    // Takes up the spare height when the page is shorter than the viewport, so the sections stay
    // together at the top.
    stack->addStretch(1);
    // Comes after the layout is installed, as QScrollArea requires. The scroll area then owns the
    // content and, through it, the child widgets.
    setWidget(content);

    // textEdited reports typing only, not setText.
    connect(m_title, &QLineEdit::textEdited, &m_editor, &FindingEditorState::setTitle);
    // textChanged also fires for setPlainText, which is why loadFields has to block it. A stored
    // claim with "\r\n" line ends reads back from the editor with "\n", so an unblocked load could
    // count as an edit.
    connect(m_claim, &QPlainTextEdit::textChanged, this, [this] { m_editor.setClaim(m_claim->toPlainText()); });
    // value() answers an index outside the list with a default status instead of reading out of
    // bounds.
    connect(m_status, &SegmentedControl::activated, this,
            [this](int index) { m_editor.setStatus(statuses.value(index)); });
    // activated comes only from the user's choice, so refilling the menu does not reassign the
    // finding. The cross-cutting entry carries an empty string, which becomes no question; other
    // entries carry the question's identifier as text.
    connect(m_questionMenu, &QComboBox::activated, this, [this](int index) {
        const QString id = m_questionMenu->itemData(index).toString();
        m_editor.setResearchQuestionID(id.isEmpty() ? std::nullopt : std::optional<QUuid>(QUuid::fromString(id)));
        // Called by hand because setResearchQuestionID announces no change of question; it only
        // passes the edit on to the autosave.
        refreshQuestionNote();
    });
    connect(m_delete, &BrevaneButton::clicked, this, [this] {
        // The editor holds no finding after show() was given none, and the click then does
        // nothing.
        if (m_editor.finding())
            m_workspace.requestDelete(*m_editor.finding());
    });
    // Clearing the filter makes the editor emit evidenceFilterChanged, and refreshFilter then
    // restores all the cards and hides this button.
    connect(m_showAll, &BrevaneButton::clicked, this, [this] { m_editor.setSelectedRecordingID(std::nullopt); });
    connect(m_addEvidence, &BrevaneButton::clicked, this, [this] { m_workspace.setPresentingEvidencePicker(true); });
    connect(m_cards, &EvidenceCardList::actionRequested, this,
            [this](const AttachedEvidence &item, EvidenceCardList::Action action) {
                // Opening needs the whole resolved item, while editing and removing work on the
                // link alone.
                switch (action) {
                case EvidenceCardList::Action::open:
                    m_workspace.openEvidence(item);
                    break;
                case EvidenceCardList::Action::edit:
                    m_workspace.setEditingEvidence(item.link);
                    break;
                case EvidenceCardList::Action::remove:
                    m_workspace.removeEvidence(item.link);
                    break;
                }
            });

    connect(&m_editor, &FindingEditorState::fieldsReset, this, &FindingDetailView::loadFields);
    connect(&m_editor, &FindingEditorState::saveStatusChanged, m_saveStatus, &AutosaveStatusLabel::setStatus);
    connect(&m_editor, &FindingEditorState::researchQuestionsChanged, this, &FindingDetailView::rebuildQuestionMenu);
    connect(&m_editor, &FindingEditorState::evidenceChanged, this, &FindingDetailView::refreshEvidence);
    connect(&m_editor, &FindingEditorState::evidenceFilterChanged, this, &FindingDetailView::refreshFilter);
    // Shares the slot of evidenceChanged because the summary and the permission to add evidence
    // are both asked of the workspace, and can change while the editor's evidence stays equal.
    connect(&m_workspace, &FindingsWorkspaceState::materialChanged, this, &FindingDetailView::refreshEvidence);
    connect(&m_workspace, &FindingsWorkspaceState::studyFrameChanged, this,
            [this] { m_frameCard->setFrame(m_workspace.studyFrame()); });

    m_frameCard->setFrame(m_workspace.studyFrame());
    rebuildQuestionMenu();
    loadFields();
    refreshEvidence();
}

// Copies the editor's fields into the widgets, at start, when another finding is shown and when a
// draft is restored. Nothing here calls an editor setter, so loading does not schedule a save.
void FindingDetailView::loadFields()
{
    const QSignalBlocker titleBlocker(m_title);
    const QSignalBlocker claimBlocker(m_claim);
    m_title->setText(m_editor.title());
    // A long title opens at its first words, not scrolled to where a typing cursor would be.
    if (!m_title->hasFocus())
        m_title->setCursorPosition(0);
    m_claim->setPlainText(m_editor.claim());
    m_status->setCurrentIndex(int(statuses.indexOf(m_editor.status())));
    // Another finding usually has another question, and switching findings does not emit
    // researchQuestionsChanged, so the selection has to be renewed here.
    rebuildQuestionMenu();
    m_saveStatus->setStatus(m_editor.saveStatus());
}

// Refills the menu and selects the finding's question by identifier, since positions shift when
// the list changes.
void FindingDetailView::rebuildQuestionMenu()
{
    const QSignalBlocker blocker(m_questionMenu);
    m_questionMenu->clear();
    m_questionMenu->addItem(tr("Cross-cutting / not assigned"), QString());
    // Without a question entry 0 is selected. Otherwise -1 means not found yet: with the second
    // listed question assigned, count() is 3 after it is added, so current becomes 2. An assigned
    // question that is not listed leaves -1, an empty selection, rather than claiming the finding
    // is cross-cutting.
    int current = m_editor.researchQuestionID() ? -1 : 0;
    for (const ResearchQuestion &question : m_editor.researchQuestions()) {
        m_questionMenu->addItem(question.question, question.id.toString());
        if (m_editor.researchQuestionID() == question.id && current < 0)
            current = m_questionMenu->count() - 1;
    }
    m_questionMenu->setCurrentIndex(current);
    m_noQuestionsNote->setVisible(m_editor.researchQuestions().isEmpty());
    refreshQuestionNote();
}

// Hides the label when there is no note, so it leaves no gap under the menu.
void FindingDetailView::refreshQuestionNote()
{
    const std::optional<QString> note = m_editor.questionNote();
    m_questionNote->setText(note.value_or(QString()));
    m_questionNote->setVisible(note.has_value());
}

// Renews everything that depends on the evidence as a whole, then the filtered part. Visibility
// goes by all the attached evidence, not by the filtered rows, so a filter that matches nothing
// does not bring up the empty state.
void FindingDetailView::refreshEvidence()
{
    const bool hasEvidence = !m_editor.evidence().isEmpty();
    m_lens->setSummary(m_workspace.evidenceSummary());
    m_map->setVisible(hasEvidence);
    m_noEvidence->setVisible(!hasEvidence);
    m_cards->setVisible(hasEvidence);
    const bool canAdd = m_workspace.canAddEvidence();
    m_addEvidence->setEnabled(canAdd);
    // The tooltip of the disabled button tells the user what is needed first.
    m_addEvidence->setToolTip(canAdd ? tr("Attach an accepted coded excerpt")
                                     : tr("Create accepted codes before adding evidence"));
    refreshFilter();
}

// The part that depends on the interview filter. It runs alone when only the filter changes, and
// at the end of refreshEvidence because new evidence changes the visible rows too.
void FindingDetailView::refreshFilter()
{
    m_cards->cards().setRows(m_editor.visibleEvidence());
    m_subtitle->setText(m_editor.evidenceSectionDescription());
    m_showAll->setVisible(m_editor.selectedRecordingID().has_value());
}

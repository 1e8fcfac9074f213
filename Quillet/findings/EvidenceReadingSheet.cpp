/*
 * Lets the user change the role and note of one evidence link and passes both to a callback. The
 * controls start from the link given to the constructor, which is read there and not kept. Picking
 * a role updates m_chosenRole and the guidance text together, while the note stays in the editor
 * until save() reads it. Saving runs the callback and then accepts the dialog; Cancel rejects it
 * without calling back.
 */
#include "EvidenceReadingSheet.h"

#include "SegmentedControl.h"

#include "design/BrevaneAccentButtonStyle.h"
#include "design/BrevaneButton.h"
#include "design/BrevaneColor.h"
#include "design/BrevaneFont.h"
#include "design/BrevaneGhostButtonStyle.h"
#include "design/BrevaneText.h"

#include <BrevaneModel/TextService.h>

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

// The order here is the order of the segments, and a segment's index is turned back into a role
// through this list, so index 1 means complicates. Reordering it moves the labels and the mapping
// together.
const QList<FindingEvidence::Role> roles { FindingEvidence::Role::supports, FindingEvidence::Role::complicates,
                                           FindingEvidence::Role::context };

} // namespace

EvidenceReadingSheet::EvidenceReadingSheet(const FindingEvidence &link, SaveFunction onSave, QWidget *parent)
    : PaperSurface(parent)
    , m_onSave(std::move(onSave))
    , m_chosenRole(link.role)
{
    setWindowModality(Qt::WindowModal);
    setWindowTitle(tr("Refine Evidence Reading"));
    setFixedWidth(520);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(24, 24, 24, 24);
    stack->setSpacing(20);
    stack->addWidget(new BrevaneText(tr("Refine Evidence Reading"), BrevaneFont::serif(24, QFont::DemiBold),
                                     BrevaneColor::ink(), this));
    auto *intro = new BrevaneText(tr("Change how this excerpt bears on the finding without changing the underlying "
                                     "transcript or code."),
                                  BrevaneFont::system(13), BrevaneColor::inkSoft(), this);
    intro->setWordWrap(true);
    stack->addWidget(intro);
    QStringList names;
    for (const FindingEvidence::Role role : roles)
        names << displayName(role);
    m_role = new SegmentedControl(names, tr("Evidence role"), this);
    m_role->setCurrentIndex(int(roles.indexOf(link.role)));
    stack->addWidget(m_role, 0, Qt::AlignLeft);
    m_guidance = new BrevaneText(guidance(link.role), BrevaneFont::system(12), BrevaneColor::inkSoft(), this);
    m_guidance->setWordWrap(true);
    stack->addWidget(m_guidance);
    auto *noteBlock = new QVBoxLayout;
    noteBlock->setSpacing(6);
    noteBlock->addWidget(
        new BrevaneText(tr("Research note"), BrevaneFont::system(12, QFont::DemiBold), BrevaneColor::ink(), this));
    m_note = new QPlainTextEdit(this);
    m_note->setPlainText(link.note);
    m_note->setFont(BrevaneFont::system(13));
    m_note->setFixedHeight(120);
    // Tab leaves the editor instead of inserting a tab character, so the buttons can be reached
    // from the keyboard.
    m_note->setTabChangesFocus(true);
    m_note->setAccessibleName(tr("Research note"));
    noteBlock->addWidget(m_note);
    stack->addLayout(noteBlock);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new BrevaneButton(tr("Cancel"), BrevaneGhostButtonStyle(), this);
    buttons->addWidget(m_cancel);
    m_save = new BrevaneButton(tr("Save Reading"), BrevaneAccentButtonStyle(), this);
    m_save->setToolTip(QKeySequence(Qt::CTRL | Qt::Key_Return).toString(QKeySequence::NativeText));
    buttons->addWidget(m_save);
    stack->addLayout(buttons);

    connect(m_role, &SegmentedControl::activated, this, [this](int index) {
        // value() returns a default Role for an index outside the list, where at() would assert.
        m_chosenRole = roles.value(index);
        m_guidance->setText(guidance(m_chosenRole));
    });
    connect(m_cancel, &BrevaneButton::clicked, this, &QDialog::reject);
    connect(m_save, &BrevaneButton::clicked, this, &EvidenceReadingSheet::save);
    // Return belongs to the note, so saving from the keyboard is Ctrl+Return.
    for (const QKeySequence &keys : { QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter) })
        connect(new QShortcut(keys, this), &QShortcut::activated, this, &EvidenceReadingSheet::save);
}

// The callback runs even when neither role nor note has changed, and a note of nothing but spaces
// reaches it as an empty string. It is called while the sheet is still open, before accept() emits
// its signals.
void EvidenceReadingSheet::save()
{
    if (m_onSave)
        m_onSave(m_chosenRole, TextService::trimmed(m_note->toPlainText()));
    accept();
}

/*
 * Builds a popup that renames the speaker EditorSpeakers holds for its popover, or merges that
 * speaker into another one. The constructor seeds the name field from that shared state, and the
 * handlers write the typed name and the chosen target back to it before the rename or merge runs.
 * Saving and merging both raise m_done before closing, so hideEvent() can tell them from a
 * dismissal and calls closePopover() only for the latter.
 */
#include "SpeakerPopover.h"

#include "EditorSpeakers.h"
#include "TranscriptEditorState.h"

#include "design/BrevaneButton.h"
#include "design/BrevaneColor.h"
#include "design/BrevaneFont.h"
#include "design/BrevaneGhostButtonStyle.h"
#include "design/BrevanePrimaryButtonStyle.h"
#include "design/BrevaneText.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QKeySequence>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

QString translated(const char *text)
{
    return QCoreApplication::translate("SpeakerPopover", text);
}

} // namespace

SpeakerPopover::SpeakerPopover(TranscriptEditorState &state, QWidget *parent)
    : QFrame(parent, Qt::Popup)
    , m_state(state)
{
    setObjectName(QStringLiteral("speakerPopover"));
    // Closing deletes the widget, so a pointer to it must not be kept past close().
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::StyledPanel);
    EditorSpeakers &speakers = m_state.speakers();
    // Without a speaker the rename part is still built, but the merge part is left out, and
    // mergeTarget() and mergeButton() return null.
    const std::optional<Speaker> speaker = speakers.popoverSpeaker();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);
    layout->addWidget(new BrevaneText(translated("Rename Speaker"), BrevaneFont::system(12, QFont::DemiBold),
                                      BrevaneColor::ink(), this));
    m_name = new QLineEdit(speakers.renameText(), this);
    m_name->setObjectName(QStringLiteral("speakerName"));
    m_name->setPlaceholderText(translated("Speaker name"));
    m_name->setFixedWidth(200);
    layout->addWidget(m_name);
    auto *save = new BrevaneButton(translated("Save"), BrevanePrimaryButtonStyle(), this);
    layout->addWidget(save, 0, Qt::AlignLeft);
    auto saveName = [this] {
        // Set before close(), because closing hides the widget and hideEvent() reads the flag at
        // that moment.
        m_done = true;
        // saveRename() takes no argument, so the typed text has to be in the shared state first.
        m_state.speakers().setRenameText(m_name->text());
        m_state.speakers().saveRename();
        close();
    };
    connect(save, &QAbstractButton::clicked, this, saveName);
    connect(m_name, &QLineEdit::returnPressed, this, saveName);

    const QList<Speaker> candidates = speaker ? speakers.mergeCandidates(speaker->id) : QList<Speaker>();
    if (speaker && !candidates.isEmpty()) {
        auto *line = new QFrame(this);
        line->setFrameShape(QFrame::HLine);
        layout->addWidget(line);
        layout->addWidget(new BrevaneText(translated("Merge Into\u2026"), BrevaneFont::system(12, QFont::DemiBold),
                                          BrevaneColor::ink(), this));
        auto *explanation = new BrevaneText(
            translated("Reassign every segment from \"%1\" to another speaker, then remove it. Can't be undone.")
                .arg(speaker->displayName),
            BrevaneFont::system(11), BrevaneColor::inkSoft(), this);
        explanation->setWordWrap(true);
        explanation->setFixedWidth(200);
        layout->addWidget(explanation);
        m_target = new QComboBox(this);
        m_target->setObjectName(QStringLiteral("mergeTarget"));
        m_target->setFixedWidth(200);
        // This prompt carries no item data, so reading its id gives a null QUuid, which stands for
        // "nothing chosen".
        m_target->addItem(translated("Choose speaker\u2026"));
        for (const Speaker &candidate : candidates)
            m_target->addItem(candidate.displayName, QVariant::fromValue(candidate.id));
        layout->addWidget(m_target);
        auto *merge
            = new BrevaneButton(translated("Merge \"%1\"").arg(speaker->displayName), BrevaneGhostButtonStyle(), this);
        merge->setObjectName(QStringLiteral("mergeButton"));
        // The title holds the speaker's name as typed: an "&" in it must not become an Alt shortcut that merges.
        merge->setShortcut(QKeySequence());
        merge->setEnabled(false);
        m_merge = merge;
        layout->addWidget(merge, 0, Qt::AlignLeft);
        // Connected only after the list is filled and m_merge is set: the first addItem() moves
        // the index from -1 to 0, and the handler would then use a null m_merge. Going back to the
        // prompt clears the target and disables the button again.
        connect(m_target, &QComboBox::currentIndexChanged, this, [this](int index) {
            const QUuid target = m_target->itemData(index).value<QUuid>();
            m_state.speakers().setMergeTargetId(target.isNull() ? std::nullopt : std::optional<QUuid>(target));
            m_merge->setEnabled(!target.isNull());
        });
        // The id is copied for the handler, since the local speaker is gone once the constructor
        // returns.
        const QUuid source = speaker->id;
        connect(merge, &QAbstractButton::clicked, this, [this, source] {
            const std::optional<QUuid> target = m_state.speakers().mergeTargetId();
            if (!target)
                return;
            m_done = true;
            m_state.speakers().mergeSpeaker(source, *target);
            close();
        });
    }
}

void SpeakerPopover::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    // Dismissed without saving (a click outside, Escape): nothing is stored.
    if (!m_done)
        m_state.speakers().closePopover();
}

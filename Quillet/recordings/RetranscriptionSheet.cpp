/*
 * Asks whether a transcript should be replaced and lets the user pick a speaker count. The sheet
 * starts nothing itself: a changed count goes out at once with speakerCountChosen(), and the
 * answer is the dialog's accept or reject.
 */
#include "RetranscriptionSheet.h"

#include "TranscriptionSheetLayout.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

RetranscriptionSheet::RetranscriptionSheet(const Recording &recording, std::optional<int> speakerCount, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Re-transcribe This Recording?"));
    QVBoxLayout *column = TranscriptionSheetLayout::column(this);
    column->addWidget(TranscriptionSheetLayout::headline(tr("Re-transcribe This Recording?"), this));
    column->addWidget(TranscriptionSheetLayout::paragraph(
        tr("This replaces %1's transcript with a fresh one \u2014 useful if the language was misdetected, the "
           "source audio changed, or speakers weren't separated well. Codes applied to the current transcript will "
           "be replaced along with it. If the new transcription fails, your existing transcript and codes are "
           "preserved.")
            .arg(recording.displayName),
        13, this));
    m_speakerPicker = TranscriptionSheetLayout::speakerPicker(speakerChoices(), speakerCount, column, this);
    // Emitted only when the selection changes, after the picker is built. The count passed to the
    // constructor is not reported back, so the caller must already hold it.
    connect(m_speakerPicker, &QComboBox::currentIndexChanged, this,
            [this] { emit speakerCountChosen(TranscriptionSheetLayout::chosenCount(m_speakerPicker)); });
    column->addWidget(TranscriptionSheetLayout::paragraph(
        tr("If everyone ended up as one speaker, re-run with the exact count \u2014 or one more than the headcount "
           "(the extra cluster absorbs noise; merge it afterwards from a speaker's popover)."),
        11, this));

    auto *buttons = new QDialogButtonBox(this);
    m_cancelButton = buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    m_retranscribeButton = buttons->addButton(tr("Re-transcribe"), QDialogButtonBox::DestructiveRole);
    // No default: Return must not replace a coded transcript.
    m_cancelButton->setAutoDefault(false);
    m_retranscribeButton->setAutoDefault(false);
    // Connected before reject(), so cancelClicked() arrives while the sheet is still open. Escape
    // goes to reject() directly and does not emit it.
    connect(m_cancelButton, &QPushButton::clicked, this, &RetranscriptionSheet::cancelClicked);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // The button box does not emit accepted() for a DestructiveRole button, so the click itself is
    // connected.
    connect(m_retranscribeButton, &QPushButton::clicked, this, &QDialog::accept);
    column->addWidget(buttons);
}

QList<std::pair<QString, std::optional<int>>> RetranscriptionSheet::speakerChoices()
{
    // No value means automatic detection; the other entries pair the label with its number, as
    // "Exactly 3" with 3.
    QList<std::pair<QString, std::optional<int>>> choices { { tr("Detect automatically"), std::nullopt } };
    for (const int count : { 2, 3, 4, 5, 6 })
        choices.append({ tr("Exactly %1").arg(count), count });
    return choices;
}

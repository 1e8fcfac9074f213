/*
 * Builds a dialog that asks for the number of speakers before a transcription and reports the
 * answer through signals; it starts no transcription itself. The choice is announced whenever the
 * picker changes, while accepting or rejecting the dialog says only whether to go ahead. A caller
 * therefore has to connect to speakerCountChosen() before showing the sheet and keep the value it
 * started with, since an untouched picker announces nothing.
 */
#include "FirstTranscriptionSheet.h"

#include "TranscriptionSheetLayout.h"
#include "design/BrevaneColor.h"
#include "design/BrevaneSymbolView.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

FirstTranscriptionSheet::FirstTranscriptionSheet(const Recording &recording, std::optional<int> speakerCount,
                                                 const QString &modelNote, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Transcribe This Recording?"));
    QVBoxLayout *column = TranscriptionSheetLayout::column(this);
    column->addWidget(TranscriptionSheetLayout::headline(tr("Transcribe This Recording?"), this));
    column->addWidget(TranscriptionSheetLayout::paragraph(
        tr("How many people speak in %1? A good estimate makes speaker separation much more accurate. Choose "
           "\"Not sure\" to detect automatically.")
            .arg(recording.displayName),
        13, this));
    // Without a note the label is never created, so downloadNoteLabel() returns null and callers
    // have to check it.
    if (!modelNote.isEmpty()) {
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(new BrevaneSymbolView(QStringLiteral("arrow.down.circle"), 16, BrevaneColor::inkSoft(), this), 0,
                       Qt::AlignTop);
        m_downloadNote = TranscriptionSheetLayout::paragraph(modelNote, 13, this);
        m_downloadNote->setObjectName(QStringLiteral("downloadNote"));
        row->addWidget(m_downloadNote, 1);
        column->addLayout(row);
    }
    m_speakerPicker = TranscriptionSheetLayout::speakerPicker(speakerChoices(), speakerCount, column, this);
    // Connected after the picker has been built with its starting count, so that preselection is
    // not reported as a choice of the user's.
    connect(m_speakerPicker, &QComboBox::currentIndexChanged, this,
            [this] { emit speakerCountChosen(TranscriptionSheetLayout::chosenCount(m_speakerPicker)); });

    auto *buttons = new QDialogButtonBox(this);
    // The roles let the platform decide the order of the buttons. The box's own accepted and
    // rejected signals stay unconnected; the buttons' clicks close the dialog.
    m_cancelButton = buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    m_startButton = buttons->addButton(tr("Start Transcription"), QDialogButtonBox::AcceptRole);
    m_startButton->setDefault(true);
    // Cancel is told apart from the other ways of closing the sheet, and told first.
    connect(m_cancelButton, &QPushButton::clicked, this, [this] {
        emit cancelClicked();
        reject();
    });
    connect(m_startButton, &QPushButton::clicked, this, &QDialog::accept);
    column->addWidget(buttons);
}

// The position in the list equals the count, with 0 for automatic detection. "5 or more" carries a
// plain 5, so the upper end is open in the label but not in the value.
QList<std::pair<QString, std::optional<int>>> FirstTranscriptionSheet::speakerChoices()
{
    QList<std::pair<QString, std::optional<int>>> choices {
        { tr("Not sure \u2014 detect automatically"), std::nullopt },
        { tr("1 person"), 1 },
    };
    for (const int count : { 2, 3, 4 })
        choices.append({ tr("%1 people").arg(count), count });
    choices.append({ tr("5 or more"), 5 });
    return choices;
}

// An empty host is replaced by a general phrase so that the sentence still reads whole. The
// constructor doesn't call this: the caller passes the text in as the model note when it applies.
QString FirstTranscriptionSheet::downloadNote(const QString &modelHost)
{
    return tr("First time only: Quillet downloads its speech model (about 1.6 GB, downloaded once) from %1. That "
              "needs an internet connection; after it, transcription runs fully offline on this computer.")
        .arg(modelHost.isEmpty() ? tr("the model host") : modelHost);
}

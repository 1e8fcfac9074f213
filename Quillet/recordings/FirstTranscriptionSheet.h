#pragma once

#include <BrevaneModel/Recording.h>

#include <QDialog>

#include <optional>

class QComboBox;
class QLabel;
class QPushButton;

// "Transcribe This Recording?": asks how many people speak in a newly imported (or failed, or cancelled)
// recording before its first transcription, and says what the first run downloads.
class FirstTranscriptionSheet : public QDialog
{
    Q_OBJECT

public:
    // `modelNote` is shown while the speech model still has to be downloaded; empty hides it.
    FirstTranscriptionSheet(const Recording &recording, std::optional<int> speakerCount, const QString &modelNote,
                            QWidget *parent = nullptr);

    // The picker's choices in order, as (label, speaker count); none means detect automatically.
    static QList<std::pair<QString, std::optional<int>>> speakerChoices();
    // What the sheet says about the download, naming the host the model comes from.
    static QString downloadNote(const QString &modelHost);

    QComboBox *speakerPicker() const { return m_speakerPicker; }
    QLabel *downloadNoteLabel() const { return m_downloadNote; }
    QPushButton *startButton() const { return m_startButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }

signals:
    void speakerCountChosen(std::optional<int> speakerCount);
    // The Cancel button, as against closing the sheet by other means.
    void cancelClicked();

private:
    QComboBox *m_speakerPicker;
    QLabel *m_downloadNote = nullptr;
    QPushButton *m_startButton;
    QPushButton *m_cancelButton;
};

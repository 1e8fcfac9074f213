#pragma once

#include <BrevaneModel/Recording.h>

#include <QDialog>

#include <optional>

class QComboBox;
class QPushButton;

// "Re-transcribe This Recording?": replaces a transcript (and the codes on it) with a fresh one, with an exact
// speaker count to try. It has no default button: Return must not throw away a coded transcript.
class RetranscriptionSheet : public QDialog
{
    Q_OBJECT

public:
    RetranscriptionSheet(const Recording &recording, std::optional<int> speakerCount, QWidget *parent = nullptr);

    static QList<std::pair<QString, std::optional<int>>> speakerChoices();

    QComboBox *speakerPicker() const { return m_speakerPicker; }
    QPushButton *retranscribeButton() const { return m_retranscribeButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }

signals:
    void speakerCountChosen(std::optional<int> speakerCount);
    void cancelClicked();

private:
    QComboBox *m_speakerPicker;
    QPushButton *m_retranscribeButton;
    QPushButton *m_cancelButton;
};

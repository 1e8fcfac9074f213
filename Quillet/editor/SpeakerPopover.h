#pragma once

#include <QFrame>

class QComboBox;
class QLineEdit;
class QAbstractButton;
class TranscriptEditorState;

// The popover of a speaker header: rename the speaker, or fold it into another speaker of the recording.
class SpeakerPopover : public QFrame
{
    Q_OBJECT

public:
    SpeakerPopover(TranscriptEditorState &state, QWidget *parent);

    QLineEdit *nameField() const { return m_name; }
    QComboBox *mergeTarget() const { return m_target; }
    QAbstractButton *mergeButton() const { return m_merge; }

protected:
    void hideEvent(QHideEvent *event) override;

private:
    TranscriptEditorState &m_state;
    QLineEdit *m_name;
    QComboBox *m_target = nullptr;
    QAbstractButton *m_merge = nullptr;
    bool m_done = false;
};

#pragma once

#include <QScrollArea>
#include <QUuid>

#include <functional>

class AutosaveStatusLabel;
class BrevaneButton;
class BrevaneText;
class InterviewProfileEditorState;
class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;

// The case file of one interview on screen: its header with the save status, the label and context, the
// analytical fields and the way to the transcript. Every keystroke goes to the state, which saves by itself.
class InterviewProfileEditor : public QScrollArea
{
    Q_OBJECT

public:
    InterviewProfileEditor(InterviewProfileEditorState &state, std::function<void()> onOpenTranscript,
                           QWidget *parent = nullptr);

    QLineEdit *caseLabelField() const { return m_caseLabel; }
    QPlainTextEdit *contextField() const { return m_context; }
    BrevaneButton *addFieldButton() const { return m_addField; }
    AutosaveStatusLabel *statusLabel() const { return m_status; }
    // The key and value fields of the field rows, in order.
    QList<QLineEdit *> keyFields() const;
    QList<QLineEdit *> valueFields() const;
    QList<BrevaneButton *> removeButtons() const;

private:
    void loadFromState();
    void rebuildFields(const QUuid &focusFieldId = {});
    void refreshHeader();

    InterviewProfileEditorState &m_state;
    std::function<void()> m_onOpenTranscript;
    AutosaveStatusLabel *m_status;
    BrevaneText *m_title;
    BrevaneText *m_recordingName;
    BrevaneText *m_duration;
    BrevaneText *m_readiness;
    QLineEdit *m_caseLabel;
    QPlainTextEdit *m_context;
    BrevaneButton *m_addField;
    QWidget *m_fieldsHolder;
    QVBoxLayout *m_fieldsLayout;
};

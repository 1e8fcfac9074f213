#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// A small window-modal prompt for one line of text: a title, a field with a placeholder, Save and Cancel.
class TextPromptSheet : public QDialog
{
    Q_OBJECT

public:
    TextPromptSheet(const QString &title, const QString &placeholder, const QString &text, QWidget *parent = nullptr);

    // "Rename Recording", starting from the recording's name.
    static TextPromptSheet *recordingRename(const QString &name, QWidget *parent);
    // "Rename Project", starting from the project's title.
    static TextPromptSheet *projectRename(const QString &title, QWidget *parent);

    QLineEdit *field() const { return m_field; }
    QPushButton *saveButton() const { return m_saveButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }

private:
    QLineEdit *m_field;
    QPushButton *m_saveButton;
    QPushButton *m_cancelButton;
};

/*
 * Shows a one-line rename prompt and leaves the outcome to the caller. The two factories pass
 * fixed wording and the current name to the constructor. Save and Cancel only end the dialog as
 * accepted or rejected; the typed text stays in the field, neither trimmed nor checked for being
 * empty.
 */
#include "TextPromptSheet.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TextPromptSheet::TextPromptSheet(const QString &title, const QString &placeholder, const QString &text, QWidget *parent)
    : QDialog(parent)
{
    setWindowModality(Qt::WindowModal);
    setWindowTitle(title);
    auto *layout = new QVBoxLayout(this);
    auto *heading = new QLabel(title, this);
    QFont headingFont = heading->font();
    headingFont.setBold(true);
    heading->setFont(headingFont);
    layout->addWidget(heading);
    m_field = new QLineEdit(text, this);
    m_field->setPlaceholderText(placeholder);
    m_field->setMinimumWidth(280);
    // With the old name selected, the first key typed replaces it.
    m_field->selectAll();
    layout->addWidget(m_field);
    auto *buttons = new QDialogButtonBox(this);
    m_cancelButton = buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    m_saveButton = buttons->addButton(tr("Save"), QDialogButtonBox::AcceptRole);
    // As the default button, Save also answers Return pressed in the field.
    m_saveButton->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

TextPromptSheet *TextPromptSheet::recordingRename(const QString &name, QWidget *parent)
{
    return new TextPromptSheet(tr("Rename Recording"), tr("Recording name"), name, parent);
}

TextPromptSheet *TextPromptSheet::projectRename(const QString &title, QWidget *parent)
{
    return new TextPromptSheet(tr("Rename Project"), tr("Project name"), title, parent);
}

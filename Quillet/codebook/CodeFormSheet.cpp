/*
 * Builds the code editing dialog and keeps its widgets in step with a CodeFormState, which holds
 * the values. User input goes from a widget to a state setter; the state then signals, and the
 * matching show method copies the values back into the widgets. The codebook arrives separately
 * through readCodes(), at opening in one constructor and again after a change to the code table.
 * Saving closes the dialog only on success, and closing cancels the pending model requests.
 */
#include "CodeFormSheet.h"

#include "CodeColorText.h"
#include "CodeFormState.h"
#include "CodeHierarchy.h"
#include "CodebookSymbols.h"

#include "app/ProjectSession.h"
#include "design/BrevaneAccentButtonStyle.h"
#include "design/BrevaneAlert.h"
#include "design/BrevaneButton.h"
#include "design/BrevaneColor.h"
#include "design/BrevaneFont.h"
#include "design/BrevaneGhostButtonStyle.h"
#include "design/BrevaneInlineButtonStyle.h"
#include "design/BrevaneSpinner.h"
#include "design/BrevaneText.h"

#include <BrevaneAI/OllamaServer.h>

#include <QColorDialog>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QShortcut>
#include <QVBoxLayout>

// Starts with an empty list, so a preselected parent shows as the placeholder until readCodes()
// delivers. The read can start here because the delegated constructor has already created and
// connected the state.
CodeFormSheet::CodeFormSheet(ProjectSession &session, const std::optional<Code> &existing,
                             const std::optional<QUuid> &parentCodeId, QWidget *parent)
    : CodeFormSheet(session, existing, {}, parentCodeId, OllamaServer::defaultBaseUrl(), parent)
{
    readCodes();
}

CodeFormSheet::CodeFormSheet(ProjectSession &session, const std::optional<Code> &existing, const QList<Code> &allCodes,
                             const std::optional<QUuid> &parentCodeId, const QUrl &localModelUrl, QWidget *parent)
    : PaperSurface(parent)
    , m_session(session)
    , m_state(std::make_unique<CodeFormState>(session, existing, allCodes, localModelUrl, parentCodeId))
{
    CodebookSymbols::ensureLoaded();
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    setWindowTitle(m_state->title());
    setMinimumSize(420, 380);
    build();

    connect(m_state.get(), &CodeFormState::fieldsChanged, this, &CodeFormSheet::showFields);
    connect(m_state.get(), &CodeFormState::parentsChanged, this, &CodeFormSheet::showParents);
    connect(m_state.get(), &CodeFormState::aiChanged, this, &CodeFormSheet::showAi);
    connect(m_state.get(), &CodeFormState::saveErrorChanged, this, &CodeFormSheet::showSaveError);
    connect(m_state.get(), &CodeFormState::saved, this, &CodeFormSheet::codeSaved);
    // The latest codebook, whenever the session announces a change to it.
    connect(&m_session, &ProjectSession::changed, this, [this](const ProjectChanges &changes) {
        if (changes.touches(StoreTable::code))
            readCodes();
    });

    // The state filled its fields in its own constructor, before these connections existed, so no
    // signal announces the initial values and they are shown by hand.
    showFields();
    showParents();
    showAi();
    m_state->probe();
}

// Covers a sheet destroyed without passing through done(), for example along with its parent
// window.
CodeFormSheet::~CodeFormSheet()
{
    m_state->abandonRequests();
}

void CodeFormSheet::build()
{
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(24, 20, 24, 20);
    stack->setSpacing(14);
    stack->addWidget(
        new BrevaneText(m_state->title(), BrevaneFont::serif(22, QFont::Medium), BrevaneColor::ink(), this));

    auto *form = new QFormLayout;
    form->setSpacing(10);
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_name = new QLineEdit(this);
    m_name->setAccessibleName(tr("Name"));
    // textEdited fires for typing but not for setText(), so showFields() can fill the field
    // without feeding the value back.
    connect(m_name, &QLineEdit::textEdited, m_state.get(), &CodeFormState::setName);
    form->addRow(tr("Name"), m_name);

    m_colorButton = new QPushButton(this);
    m_colorButton->setAccessibleName(tr("Color"));
    m_colorButton->setFixedSize(56, 26);
    connect(m_colorButton, &QPushButton::clicked, this, &CodeFormSheet::pickColor);
    form->addRow(tr("Color"), m_colorButton);

    m_parent = new QComboBox(this);
    m_parent->setAccessibleName(tr("Parent Code"));
    // A stored parent that is not listed shows as this, not as "None": unknown stays unknown until a pick.
    m_parent->setPlaceholderText(tr("Parent not in the codebook"));
    // Only the researcher's own pick reaches the state; rebuilding the list never does.
    connect(m_parent, &QComboBox::activated, this, [this](int index) {
        // The "None" row carries no data, so its null variant becomes an empty parent.
        const QVariant id = m_parent->itemData(index);
        m_state->setParentId(id.isNull() ? std::nullopt : std::optional<QUuid>(id.toUuid()));
    });
    form->addRow(tr("Parent Code"), m_parent);
    stack->addLayout(form);

    auto *definitionHeader = new QHBoxLayout;
    definitionHeader->addWidget(
        new BrevaneText(tr("Definition"), BrevaneFont::system(12), BrevaneColor::inkSoft(), this));
    definitionHeader->addStretch(1);
    m_spinner = new BrevaneSpinner(14, this);
    definitionHeader->addWidget(m_spinner);
    m_draftButton = new BrevaneButton(tr("Draft with AI"), BrevaneInlineButtonStyle(BrevaneColor::accent()), this);
    m_draftButton->setSymbol(QStringLiteral("sparkles"));
    connect(m_draftButton, &BrevaneButton::clicked, m_state.get(), &CodeFormState::draftDefinition);
    definitionHeader->addWidget(m_draftButton);
    stack->addLayout(definitionHeader);

    m_definition = new QPlainTextEdit(this);
    m_definition->setAccessibleName(tr("Definition"));
    m_definition->setPlaceholderText(tr("What this code means and when to apply it"));
    m_definition->setTabChangesFocus(true);
    // The editor may take between three and six lines: at a line spacing of 16 pixels, from 60 to
    // 108.
    const int lineHeight = m_definition->fontMetrics().lineSpacing();
    m_definition->setMinimumHeight(lineHeight * 3 + 12);
    m_definition->setMaximumHeight(lineHeight * 6 + 12);
    // Unlike textEdited, textChanged also fires when the program sets the text, hence the
    // m_isShowing check.
    connect(m_definition, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_isShowing)
            m_state->setDefinition(m_definition->toPlainText());
    });
    stack->addWidget(m_definition);

    m_draftNote = new BrevaneText(QString(), BrevaneFont::system(11), BrevaneColor::inkFaint(), this);
    m_draftNote->setWordWrap(true);
    stack->addWidget(m_draftNote);
    stack->addStretch(1);

    auto *footer = new QHBoxLayout;
    footer->addStretch(1);
    m_cancelButton = new BrevaneButton(tr("Cancel"), BrevaneGhostButtonStyle(), this);
    connect(m_cancelButton, &BrevaneButton::clicked, this, &QDialog::reject);
    footer->addWidget(m_cancelButton);
    m_saveButton = new BrevaneButton(tr("Save"), BrevaneAccentButtonStyle(), this);
    connect(m_saveButton, &BrevaneButton::clicked, this, &CodeFormSheet::save);
    footer->addWidget(m_saveButton);
    stack->addLayout(footer);

    // Return saves from the single-line fields; the definition keeps Return for new lines, Ctrl+Return saves.
    connect(m_name, &QLineEdit::returnPressed, this, &CodeFormSheet::save);
    // Qt reports the main Return key and the keypad Enter as different keys, so each gets its own
    // shortcut.
    for (const QKeySequence &keys :
         { QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter) }) {
        auto *shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, &CodeFormSheet::save);
    }
}

// The list is replaced whole, and setAllCodes() then triggers showParents(), which selects the
// current parent again by id.
void CodeFormSheet::readCodes()
{
    // Without the list the form still works; only the parent choice is short until it arrives.
    m_codesRead.start(
        m_session, this,
        [](const BrevaneDatabase &store) { return CodeHierarchy::sortedByName(store.fetchAllCodes()); },
        [this](const QList<Code> &codes) { m_state->setAllCodes(codes); });
}

void CodeFormSheet::showFields()
{
    const QScopedValueRollback showing(m_isShowing, true);
    // Text is set only when it differs: the edit behind this call often came from the same field,
    // and setting it again would move the cursor to the end.
    if (m_name->text() != m_state->name())
        m_name->setText(m_state->name());
    // setPlainText() also drops the undo history, so it runs only for text that came from
    // elsewhere, such as a draft.
    if (m_definition->toPlainText() != m_state->definition())
        m_definition->setPlainText(m_state->definition());
    const QColor colour = m_state->color();
    m_colorButton->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px solid palette(mid); "
                                                "border-radius: 4px; }")
                                     .arg(colour.name()));
    m_colorButton->setToolTip(CodeColorText::hex(colour));
    m_saveButton->setEnabled(m_state->canSave());
    // "None" and no selection both read as an empty parent here. A stored parent missing from the
    // list leaves the index at -1, so it differs from the state and the list is built again.
    const QVariant shownParent = m_parent->currentData();
    const std::optional<QUuid> shown = shownParent.isNull() || m_parent->currentIndex() < 0
        ? std::nullopt
        : std::optional<QUuid>(shownParent.toUuid());
    if (shown != m_state->parentId() || (m_state->parentId() && m_parent->currentIndex() < 0))
        showParents();
}

void CodeFormSheet::showParents()
{
    m_parent->clear();
    m_parent->addItem(tr("None (top level)"));
    for (const Code &code : m_state->eligibleParents())
        m_parent->addItem(code.name, code.id);
    if (!m_state->parentId()) {
        m_parent->setCurrentIndex(0);
    } else {
        // Two codes may share a name, so the id finds the entry.
        m_parent->setCurrentIndex(m_parent->findData(*m_state->parentId()));
    }
}

void CodeFormSheet::showAi()
{
    m_spinner->setVisible(m_state->isDrafting());
    m_draftButton->setEnabled(m_state->canDraft());
    m_draftButton->setToolTip(m_state->draftHelp());
    m_draftNote->setText(m_state->draftNote().value_or(QString()));
    m_draftNote->setVisible(m_state->draftNote().has_value());
    m_saveButton->setEnabled(m_state->canSave());
}

void CodeFormSheet::showSaveError()
{
    // One alert at a time: m_alert turns null once the box is destroyed. Dismissing the error
    // signals saveErrorChanged again, and that call ends here because no error is left.
    if (!m_state->saveError() || m_alert)
        return;
    m_alert = BrevaneAlert::error(this, tr("Couldn't Save Code"), m_state->saveError()->message);
    connect(m_alert, &QMessageBox::finished, m_state.get(), &CodeFormState::dismissSaveError);
    m_alert->open();
}

// open() returns at once, and the choice arrives later through colorSelected, which fires only
// when the dialog is accepted; cancelling leaves the colour as it was.
void CodeFormSheet::pickColor()
{
    auto *dialog = new QColorDialog(m_state->color(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(tr("Color"));
    dialog->setOption(QColorDialog::ShowAlphaChannel, false);
    connect(dialog, &QColorDialog::colorSelected, m_state.get(), &CodeFormState::setColor);
    dialog->open();
}

// On success codeSaved has already gone out, from inside the state's save(), before the sheet
// closes. On failure the alert is raised during that same call and the sheet stays open with its
// entries.
void CodeFormSheet::save()
{
    if (m_state->save())
        accept();
}

// accept(), reject() and the window's close button all end here, so requests are cancelled on each
// of these ways out.
void CodeFormSheet::done(int result)
{
    m_state->abandonRequests();
    QDialog::done(result);
}

#include "LineTextEditor.h"

#include "EditorLineModel.h"
#include "EditorStructure.h"
#include "EditorViewSupport.h"
#include "TranscriptEditorState.h"
#include "TranscriptLineDelegate.h"
#include "TranscriptListView.h"

#include "design/BrevaneButton.h"
#include "design/BrevaneFont.h"
#include "design/BrevaneGhostButtonStyle.h"
#include "design/BrevanePrimaryButtonStyle.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QVBoxLayout>

using EditorViewSupport::translated;

LineTextEditor::LineTextEditor(TranscriptEditorState &state, TranscriptListView &list)
    : QWidget(list.viewport())
    , m_state(state)
    , m_list(list)
{
    setObjectName(QStringLiteral("lineTextEditor"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    m_textEditor = new QPlainTextEdit(this);
    m_textEditor->setObjectName(QStringLiteral("lineTextField"));
    m_textEditor->setFont(BrevaneFont::system(13));
    m_textEditor->setFixedHeight(TranscriptLineDelegate::editorHeight - 40);
    connect(m_textEditor, &QPlainTextEdit::textChanged, this, [this] {
        if (m_textEditorLine && m_textEditorLine == m_state.editingSegmentId())
            m_state.setEditDraftText(m_textEditor->toPlainText());
    });
    layout->addWidget(m_textEditor);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    auto *save = new BrevaneButton(translated("Save"), BrevanePrimaryButtonStyle(), this);
    save->setObjectName(QStringLiteral("saveText"));
    connect(save, &QAbstractButton::clicked, this, [this] {
        m_state.setEditDraftText(m_textEditor->toPlainText());
        m_state.structure().saveEditedText();
        if (!m_state.editingSegmentId())
            m_list.setFocus(Qt::OtherFocusReason);
    });
    buttons->addWidget(save);
    auto *cancel = new BrevaneButton(translated("Cancel"), BrevaneGhostButtonStyle(), this);
    cancel->setObjectName(QStringLiteral("cancelText"));
    connect(cancel, &QAbstractButton::clicked, this, [this] {
        m_state.cancelTextEdit();
        m_list.setFocus(Qt::OtherFocusReason);
    });
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    hide();
}

void LineTextEditor::refresh()
{
    m_list.settle();
    const std::optional<QUuid> editing = m_state.editingSegmentId();
    if (!editing) {
        m_textEditorLine.reset();
        hideKeepingTheKeyboard();
        return;
    }
    // The editor shows the draft of the line being edited: another line's editor starts from that line's text,
    // and the same line scrolled out of view and back keeps what was typed.
    const bool newLine = m_textEditorLine != editing;
    if (newLine) {
        m_textEditorLine.reset();
        m_textEditor->setPlainText(m_state.editDraftText());
        m_textEditorLine = editing;
    }
    const QModelIndex index = m_list.lineModel()->indexOf(*editing);
    const QRect textRect = index.isValid() ? m_list.lineDelegate()->textRect(m_list.visualRect(index), index) : QRect();
    if (textRect.isEmpty()) {
        hideKeepingTheKeyboard();
        return;
    }
    const bool appearing = isHidden();
    setGeometry(textRect.left(), textRect.top(), textRect.width(), TranscriptLineDelegate::editorHeight);
    if (appearing)
        show();
    if (appearing || newLine)
        m_textEditor->setFocus(Qt::OtherFocusReason);
}

void LineTextEditor::hideKeepingTheKeyboard()
{
    // However the field closes (Save, another line, the window saving it as it leaves the project, the line scrolled
    // away), the keyboard stays in the transcript: hiding the focused field would hand it to the next control of the
    // window, the sidebar's "Close Project", where a stray Space closes the project.
    if (isAncestorOf(QApplication::focusWidget()))
        m_list.setFocus(Qt::OtherFocusReason);
    hide();
}

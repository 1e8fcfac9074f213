/*
 * Edits the three texts of a study frame in a window-modal dialog. The constructor copies the
 * given frame into three plain-text editors, and nothing flows back until save() gathers them into
 * a new frame and hands it to the callback. The callback's result decides whether the dialog
 * closes. Cancelling closes it without calling the callback, so the caller's frame is untouched.
 */
#include "StudyFrameEditorSheet.h"

#include "design/BrevaneAccentButtonStyle.h"
#include "design/BrevaneButton.h"
#include "design/BrevaneCard.h"
#include "design/BrevaneColor.h"
#include "design/BrevaneEyebrow.h"
#include "design/BrevaneFont.h"
#include "design/BrevaneGhostButtonStyle.h"
#include "design/BrevaneText.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

// The editor's box: raised paper, rounded, with a hairline; the editor itself is transparent on it.
class FieldBox : public QWidget
{
public:
    explicit FieldBox(QWidget *parent)
        : QWidget(parent)
    { }

protected:
    void paintEvent(QPaintEvent *) override { BrevaneCard::paintSurface(this, 6); }
};

// A borderless text editor that lets the box behind it show through and takes its text colours
// from the design palette. Those colours are fixed values once set, so they are applied again
// whenever the palette changes.
class FrameEditor : public QPlainTextEdit
{
public:
    explicit FrameEditor(QWidget *parent)
        : QPlainTextEdit(parent)
    {
        setFont(BrevaneFont::system(13));
        setFrameShape(QFrame::NoFrame);
        // Tab moves to the next field instead of typing a tab character, which keeps the form
        // usable from the keyboard.
        setTabChangesFocus(true);
        // The viewport and the style sheet each have to give up their background, or the box's
        // painted surface would be covered.
        viewport()->setAutoFillBackground(false);
        setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
        applyColours();
    }

protected:
    void changeEvent(QEvent *event) override
    {
        // Setting our own palette raises PaletteChange again: the flag keeps that from looping.
        if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
            && !m_isApplyingColours)
            applyColours();
        QPlainTextEdit::changeEvent(event);
    }

private:
    void applyColours()
    {
        // setPalette() delivers its change event before it returns, so the flag must be up during
        // the call. The guard restores the old value on every way out.
        const QScopedValueRollback guard(m_isApplyingColours, true);
        // Starting from the current palette changes only the two text roles and keeps the others,
        // such as the selection colours.
        QPalette colours = palette();
        colours.setColor(QPalette::Text, BrevaneColor::ink().current());
        colours.setColor(QPalette::PlaceholderText, BrevaneColor::inkFaint().current());
        setPalette(colours);
    }

    bool m_isApplyingColours = false;
};

} // namespace

// onSave must hold a callable, because save() invokes it without a check. The frame is only read
// here, so the reference need not outlive the constructor.
StudyFrameEditorSheet::StudyFrameEditorSheet(const StudyFrame &frame, std::function<bool(const StudyFrame &)> onSave,
                                             QWidget *parent)
    : PaperSurface(parent)
    , m_onSave(std::move(onSave))
{
    setWindowModality(Qt::WindowModal);
    setWindowTitle(tr("Study Frame"));
    // Only the width is fixed. With margins of 28 on both sides the content gets 640 - 56 = 584,
    // and the height follows from the fields and texts.
    setFixedWidth(640);

    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(28, 28, 28, 28);
    stack->setSpacing(20);

    auto *header = new QVBoxLayout;
    header->setSpacing(4);
    header->addWidget(new BrevaneEyebrow(tr("Study Frame"), this));
    header->addWidget(new BrevaneText(tr("Give the material a question to answer."),
                                      BrevaneFont::serif(24, QFont::Medium), BrevaneColor::ink(), this));
    auto *note
        = new BrevaneText(tr("This is an editable orientation for your reading \u2014 not a conclusion. It appears "
                             "on Research Home and in the methodology report."),
                          BrevaneFont::system(12), BrevaneColor::inkSoft(), this);
    // Without wrapping, this long sentence would ask for more than the fixed width offers.
    note->setWordWrap(true);
    header->addWidget(note);
    stack->addLayout(header);

    m_researchQuestion = addField(tr("RESEARCH QUESTION"), tr("What are you trying to understand in these interviews?"),
                                  frame.researchQuestion, 78, stack);
    m_scope = addField(tr("MATERIAL BOUNDARY"), tr("Which people, setting, time period, or cases are in scope?"),
                       frame.scope, 62, stack);
    m_workingLens = addField(tr("WORKING LENS"),
                             tr("What assumption, tension, or contrast should the material be allowed to challenge?"),
                             frame.workingLens, 62, stack);

    auto *footer = new QHBoxLayout;
    footer->addWidget(new BrevaneText(tr("Stored locally in this project."), BrevaneFont::system(11),
                                      BrevaneColor::inkFaint(), this));
    // The stretch takes the spare width, leaving the storage note at the left and both buttons at
    // the right.
    footer->addStretch(1);
    m_cancelButton = new BrevaneButton(tr("Cancel"), BrevaneGhostButtonStyle(), this);
    connect(m_cancelButton, &BrevaneButton::clicked, this, &QDialog::reject);
    footer->addWidget(m_cancelButton);
    m_saveButton = new BrevaneButton(tr("Save Study Frame"), BrevaneAccentButtonStyle(), this);
    m_saveButton->setSymbol(QStringLiteral("checkmark"));
    // Built from the same key combination as the first shortcut below and shown in the platform's
    // own notation; change the two together.
    m_saveButton->setToolTip(QKeySequence(Qt::CTRL | Qt::Key_Return).toString(QKeySequence::NativeText));
    connect(m_saveButton, &BrevaneButton::clicked, this, &StudyFrameEditorSheet::save);
    footer->addWidget(m_saveButton);
    stack->addLayout(footer);

    // Return belongs to the multi-line editors, so the default action is Ctrl+Return.
    for (const QKeySequence &keys :
         { QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter) }) {
        // Return and the keypad's Enter are different key codes in Qt, so each one needs its own
        // shortcut.
        auto *shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, &StudyFrameEditorSheet::save);
    }
}

// Takes the text exactly as typed, without trimming. The values are matched by position, so their
// order must follow the members of StudyFrame.
StudyFrame StudyFrameEditorSheet::typedFrame() const
{
    return StudyFrame { m_researchQuestion->toPlainText(), m_scope->toPlainText(), m_workingLens->toPlainText() };
}

// When the callback returns false the dialog stays open with the typed text still in the editors,
// ready for another try.
void StudyFrameEditorSheet::save()
{
    if (m_onSave(typedFrame()))
        accept();
}

// Adds one captioned editor to the layout and returns it so the constructor can keep it for
// typedFrame(). The box belongs to the dialog and the editor to the box, so the returned pointer
// is not the caller's to delete. Despite its name, minimumHeight is used as the exact height.
QPlainTextEdit *StudyFrameEditorSheet::addField(const QString &label, const QString &prompt, const QString &text,
                                                int minimumHeight, QVBoxLayout *layout)
{
    auto *field = new QVBoxLayout;
    field->setSpacing(6);
    QFont labelFont = BrevaneFont::system(9, QFont::Bold);
    labelFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.7);
    field->addWidget(new BrevaneText(label, labelFont, BrevaneColor::inkFaint(), this));

    auto *box = new FieldBox(this);
    // The box keeps its height and the editor scrolls inside it, so long text never resizes the sheet.
    box->setFixedHeight(minimumHeight);
    auto *boxLayout = new QVBoxLayout(box);
    // The margins come out of the box's height: a box of 78 leaves 72 for the editor, one of 62
    // leaves 56.
    boxLayout->setContentsMargins(3, 3, 3, 3);
    auto *editor = new FrameEditor(box);
    // The placeholder shows exactly while the text is empty; a single space hides it.
    editor->setPlaceholderText(prompt);
    // Setting the whole text also clears the undo history, so undo cannot go back past the loaded
    // frame.
    editor->setPlainText(text);
    boxLayout->addWidget(editor);
    field->addWidget(box);
    layout->addLayout(field);
    return editor;
}

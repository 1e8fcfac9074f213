/*
 * Builds a window-modal form with a question field, a focus field and two buttons, and reports the
 * result through a callback instead of a dialog return value. Each edit of the question
 * re-evaluates canCreate() to enable the button, while both the button and a plain Return in the
 * question field end in create(). That method checks the text again, calls the callback and
 * accepts the dialog; Cancel rejects it, and the callback is not run.
 */
#include "ResearchQuestionFormSheet.h"

#include "design/BrevaneAccentButtonStyle.h"
#include "design/BrevaneButton.h"
#include "design/BrevaneColor.h"
#include "design/BrevaneFont.h"
#include "design/BrevaneGhostButtonStyle.h"
#include "design/BrevaneText.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QVBoxLayout>

ResearchQuestionFormSheet::ResearchQuestionFormSheet(std::function<void(const QString &, const QString &)> onSave,
                                                     QWidget *parent)
    : PaperSurface(parent)
    , m_onSave(std::move(onSave))
{
    setWindowTitle(tr("New Research Question"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(520);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 22, 24, 20);
    layout->setSpacing(10);
    layout->addWidget(new BrevaneText(tr("New Research Question"), BrevaneFont::serif(22, QFont::DemiBold),
                                      BrevaneColor::ink(), this));
    auto *intro = new BrevaneText(tr("Add a line of inquiry only when it helps you keep multiple interpretations "
                                     "distinct. A question remains editable as the material changes what matters."),
                                  BrevaneFont::system(13), BrevaneColor::inkSoft(), this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    m_question = new QPlainTextEdit(this);
    m_question->setObjectName(QStringLiteral("newQuestion"));
    m_question->setAccessibleName(tr("Research question"));
    m_question->setPlaceholderText(tr("What are you trying to understand?"));
    m_question->setFont(BrevaneFont::system(14));
    m_question->setTabChangesFocus(true);
    // The height limits are derived from the field's own font, so the font has to be set before
    // this. With a line spacing of 17 the field may be between 2 * 17 + 14 = 48 and 4 * 17 + 14 =
    // 82 pixels high.
    const int line = QFontMetrics(m_question->font()).lineSpacing();
    m_question->setMinimumHeight(2 * line + 14);
    m_question->setMaximumHeight(4 * line + 14);
    // Sends the field's key presses through eventFilter() before the editor turns them into text.
    m_question->installEventFilter(this);
    layout->addWidget(m_question);
    QFont labelFont = BrevaneFont::system(10, QFont::Bold);
    labelFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.0);
    layout->addWidget(new BrevaneText(tr("FOCUS FOR THE READING"), labelFont, BrevaneColor::inkFaint(), this));
    m_focus = new QPlainTextEdit(this);
    m_focus->setObjectName(QStringLiteral("newQuestionFocus"));
    m_focus->setAccessibleName(tr("Focus for the reading"));
    m_focus->setFixedHeight(90);
    m_focus->setTabChangesFocus(true);
    layout->addWidget(m_focus);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new BrevaneButton(tr("Cancel"), BrevaneGhostButtonStyle(), this);
    m_create = new BrevaneButton(tr("Create Question"), BrevaneAccentButtonStyle(), this);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_create);
    layout->addLayout(buttons);

    connect(m_cancel, &BrevaneButton::clicked, this, &QDialog::reject);
    connect(m_create, &BrevaneButton::clicked, this, &ResearchQuestionFormSheet::create);
    connect(m_question, &QPlainTextEdit::textChanged, this, [this] { m_create->setEnabled(canCreate()); });
    // An untouched field emits no textChanged, so the initial disabled state has to be set by
    // hand.
    m_create->setEnabled(false);
    m_question->setFocus();
}

bool ResearchQuestionFormSheet::canCreate() const
{
    return !m_question->toPlainText().trimmed().isEmpty();
}

void ResearchQuestionFormSheet::create()
{
    // Return reaches this without passing the button, so a disabled button is not enough and the
    // blank check is repeated here.
    const QString question = m_question->toPlainText().trimmed();
    if (question.isEmpty() || m_isCreated)
        return;
    // Set before the callback runs, so that a second trigger arriving during it cannot hand over
    // the question twice.
    m_isCreated = true;
    if (m_onSave)
        m_onSave(question, m_focus->toPlainText().trimmed());
    accept();
}

bool ResearchQuestionFormSheet::eventFilter(QObject *watched, QEvent *event)
{
    // Return in the question field is the sheet's default action; Shift+Return still breaks the line.
    if (watched == m_question && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Key_Return is the main key and Key_Enter the one on the keypad. Only Shift is tested, so
        // Ctrl+Return also creates.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && !key->modifiers().testFlag(Qt::ShiftModifier)) {
            create();
            // Consumed even when create() refused a blank question; otherwise the editor would
            // insert a line break.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

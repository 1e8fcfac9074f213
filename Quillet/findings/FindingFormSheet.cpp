/*
 * Builds the form for a new finding and passes its values to the callback given at construction.
 * The button, Return in the title and the Ctrl+Return shortcuts all lead to create, which checks
 * the title itself, calls back and accepts the dialog. Cancel rejects it without calling back.
 */
#include "FindingFormSheet.h"

#include "FindingsPalette.h"
#include "SegmentedControl.h"
#include "StudyFrameContextCard.h"

#include "design/BrevaneAccentButtonStyle.h"
#include "design/BrevaneButton.h"
#include "design/BrevaneColor.h"
#include "design/BrevaneFont.h"
#include "design/BrevaneGhostButtonStyle.h"
#include "design/BrevaneText.h"

#include <BrevaneModel/TextService.h>

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

// The order is shared: the segments are built from this list, and create turns the chosen index
// back into a status through it. Reordering it also changes the preselected status, which is index
// 0.
const QList<Finding::Status> statuses { Finding::Status::developing, Finding::Status::supported,
                                        Finding::Status::needsMoreEvidence };

} // namespace

FindingFormSheet::FindingFormSheet(const StudyFrame &studyFrame, const QList<ResearchQuestion> &researchQuestions,
                                   SaveFunction onSave, QWidget *parent)
    : PaperSurface(parent)
    , m_onSave(std::move(onSave))
{
    setWindowModality(Qt::WindowModal);
    setWindowTitle(tr("New Finding"));
    setFixedWidth(560);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(28, 28, 28, 24);
    stack->setSpacing(14);
    stack->addWidget(
        new BrevaneText(tr("New Finding"), BrevaneFont::serif(24, QFont::DemiBold), BrevaneColor::ink(), this));
    auto *intro = new BrevaneText(tr("A finding is a claim you make about the material. You will attach exact coded "
                                     "excerpts next."),
                                  BrevaneFont::system(13), BrevaneColor::inkSoft(), this);
    intro->setWordWrap(true);
    stack->addWidget(intro);
    auto *frameCard = new StudyFrameContextCard(StudyFrameContextPurpose::finding, this);
    frameCard->setFrame(studyFrame);
    stack->addWidget(frameCard);

    auto *questionBlock = new QVBoxLayout;
    questionBlock->setSpacing(4);
    questionBlock->addWidget(new BrevaneText(tr("RESEARCH QUESTION"), FindingsPalette::captionFont(10, 0.6),
                                             BrevaneColor::inkFaint(), this));
    m_questionMenu = new QComboBox(this);
    m_questionMenu->setAccessibleName(tr("Research Question"));
    // The empty string as item data stands for no question and is what create tests for. As the
    // first item added it is also the initial choice. The others carry their id as text, so two
    // questions with the same wording stay distinct.
    m_questionMenu->addItem(tr("Cross-cutting / not assigned"), QString());
    for (const ResearchQuestion &question : researchQuestions)
        m_questionMenu->addItem(question.question, question.id.toString());
    questionBlock->addWidget(m_questionMenu);
    auto *questionHint = new BrevaneText(
        researchQuestions.isEmpty() ? tr("You can add inquiry threads from Research Questions whenever the study needs "
                                         "more than one line of inquiry.")
                                    : tr("Choose the inquiry this claim is helping answer, or leave it cross-cutting."),
        BrevaneFont::system(11), BrevaneColor::inkSoft(), this);
    questionHint->setWordWrap(true);
    questionBlock->addWidget(questionHint);
    stack->addLayout(questionBlock);

    m_title = new QLineEdit(this);
    m_title->setPlaceholderText(tr("Short title"));
    m_title->setAccessibleName(tr("Title"));
    stack->addWidget(m_title);
    m_claim = new QPlainTextEdit(this);
    m_claim->setAccessibleName(tr("Claim"));
    // Tab moves on to the next control instead of putting a tab character into the claim, so the
    // form can be walked by keyboard.
    m_claim->setTabChangesFocus(true);
    m_claim->setFixedHeight(110);
    stack->addWidget(m_claim);

    QStringList statusNames;
    for (const Finding::Status status : statuses)
        statusNames << displayName(status);
    m_status = new SegmentedControl(statusNames, tr("Status"), this);
    m_status->setCurrentIndex(0);
    stack->addWidget(m_status, 0, Qt::AlignLeft);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new BrevaneButton(tr("Cancel"), BrevaneGhostButtonStyle(), this);
    buttons->addWidget(m_cancel);
    m_create = new BrevaneButton(tr("Create Finding"), BrevaneAccentButtonStyle(), this);
    // The title starts empty and textChanged fires only on a change, so the button must be
    // disabled here to match.
    m_create->setEnabled(false);
    buttons->addWidget(m_create);
    stack->addLayout(buttons);

    m_title->setFocus();
    connect(m_cancel, &BrevaneButton::clicked, this, &QDialog::reject);
    connect(m_create, &BrevaneButton::clicked, this, &FindingFormSheet::create);
    // This guards the button only; Return and the shortcuts bypass it.
    connect(m_title, &QLineEdit::textChanged, this,
            [this](const QString &text) { m_create->setEnabled(!TextService::isBlank(text)); });
    // Return in the title creates; in the claim it starts a new line, so Ctrl+Return creates from anywhere.
    connect(m_title, &QLineEdit::returnPressed, this, &FindingFormSheet::create);
    // Qt tells the main Return key from the keypad's Enter, so each needs its own shortcut.
    for (const QKeySequence &keys : { QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter) })
        connect(new QShortcut(keys, this), &QShortcut::activated, this, &FindingFormSheet::create);
    // Wrapped texts make the height depend on the fixed width; shorter, the study frame card is squeezed until its
    // lines overlap.
    setMinimumHeight(layout()->totalHeightForWidth(width()));
}

void FindingFormSheet::create()
{
    // Return and the shortcuts get here even while the button is disabled. A title of spaces trims
    // to nothing, and the sheet then stays open with its contents untouched.
    const QString title = TextService::trimmed(m_title->text());
    if (title.isEmpty())
        return;
    const QString question = m_questionMenu->currentData().toString();
    // The claim may be empty; only the title is required. An empty item data becomes nullopt, and
    // anything else is parsed back into the id it was made from. qMax turns an index of -1, no
    // segment chosen, into 0, the developing status.
    if (m_onSave)
        m_onSave(title, TextService::trimmed(m_claim->toPlainText()),
                 question.isEmpty() ? std::nullopt : std::optional<QUuid>(QUuid::fromString(question)),
                 statuses.value(qMax(0, m_status->currentIndex())));
    accept();
}

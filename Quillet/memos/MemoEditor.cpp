/*
 * Builds the memo page once, then keeps its widgets and a MemoEditorState in step in both
 * directions. Edits travel from widget signals to the state's setters; the state's signals lead
 * back to showMemo, rebuildContext or refreshDerived, which read the state afresh. While the first
 * two write into widgets, m_isFilling keeps the widgets' own signals from being taken for edits.
 * The menus must be filled by rebuildContext before showMemo can select in them.
 */
#include "MemoEditor.h"

#include "MemoCaseChip.h"
#include "MemoEditorState.h"
#include "MemoKindColour.h"
#include "MemoTitleField.h"
#include "design/AutosaveStatusLabel.h"
#include "design/BrevaneButton.h"
#include "design/BrevaneCard.h"
#include "design/BrevaneColor.h"
#include "design/BrevaneEyebrow.h"
#include "design/BrevaneFont.h"
#include "design/BrevaneGhostButtonStyle.h"
#include "design/BrevaneInlineButtonStyle.h"
#include "design/BrevaneText.h"
#include "findings/StudyFrameContextCard.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

// The writing hero: a raised card outlined in the colour of the memo's kind.
class MemoHeroCard : public QWidget
{
public:
    explicit MemoHeroCard(QWidget *parent)
        : QWidget(parent)
    { }

    void setKind(ResearchMemo::Kind kind)
    {
        m_kind = kind;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // The inset of 1 leaves room for the outer half of the 1.5 wide outline, which would
        // otherwise be clipped at the widget's edge.
        shape.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
        painter.fillPath(shape, BrevaneColor::paperRaised().current());
        painter.setPen(QPen(memoKindColour(m_kind).withOpacity(0.55).current(), 1.5));
        painter.drawPath(shape);
    }

private:
    ResearchMemo::Kind m_kind = ResearchMemo::Kind::analytic;
};

namespace {

constexpr int caseColumns = 3;

BrevaneText *caption(const QString &text, QWidget *parent)
{
    QFont font = BrevaneFont::system(10, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    return new BrevaneText(text.toUpper(), font, BrevaneColor::inkFaint(), parent);
}

BrevaneText *paragraph(const QString &text, int pixelSize, BrevaneColorPair colour, QWidget *parent)
{
    auto *label = new BrevaneText(text, BrevaneFont::system(pixelSize), std::move(colour), parent);
    label->setWordWrap(true);
    // Plain text keeps characters such as angle brackets as written instead of letting them be
    // read as markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QVariant idData(const std::optional<QUuid> &id)
{
    // Ids are stored in menus as strings, so this must give the same form that rebuildContext
    // passes to addItem, or findData would not match. No id becomes an invalid QVariant.
    return id ? QVariant(id->toString()) : QVariant();
}

std::optional<QUuid> idOf(const QComboBox *menu)
{
    const QVariant data = menu->currentData();
    // The first entry of the question and finding menus is added without data, which is how
    // choosing it comes back as no id.
    if (!data.isValid())
        return std::nullopt;
    return QUuid::fromString(data.toString());
}

} // namespace

// The state is used by reference for as long as the editor lives, so it must outlive the editor.
// The actions are callbacks that may be left empty; each is tested before it is called.
MemoEditor::MemoEditor(MemoEditorState &state, Actions actions, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_actions(std::move(actions))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    // The page follows the width of the scroll area, so its paragraphs wrap to the pane and the
    // page mainly scrolls downwards.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto *page = new QWidget(scroll);
    page->setAutoFillBackground(true);
    QPalette pagePalette = page->palette();
    pagePalette.setColor(QPalette::Window, BrevaneColor::paper().current());
    page->setPalette(pagePalette);
    scroll->setWidget(page);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(28, 24, 28, 24);
    column->setSpacing(16);

    // The writing hero.
    m_hero = new MemoHeroCard(page);
    auto *hero = new QVBoxLayout(m_hero);
    hero->setContentsMargins(20, 16, 20, 16);
    hero->setSpacing(8);
    auto *heroTop = new QHBoxLayout;
    auto *heroLeft = new QVBoxLayout;
    auto *eyebrowRow = new QHBoxLayout;
    eyebrowRow->addWidget(new BrevaneEyebrow(tr("Research Memo"), m_hero));
    eyebrowRow->addStretch(1);
    m_status = new AutosaveStatusLabel(m_state.status(), m_hero);
    eyebrowRow->addWidget(m_status);
    heroLeft->addLayout(eyebrowRow);
    m_title = new MemoTitleField(m_hero);
    m_title->setObjectName(QStringLiteral("memoTitle"));
    m_title->setFrameShape(QFrame::NoFrame);
    m_title->setFont(BrevaneFont::serif(22, QFont::DemiBold));
    m_title->setPlaceholderText(tr("Give this memo a working title"));
    m_title->setAccessibleName(tr("Memo title"));
    QPalette titlePalette = m_title->palette();
    // A transparent base lets the fill painted by the hero card show behind the title.
    titlePalette.setColor(QPalette::Base, Qt::transparent);
    m_title->setPalette(titlePalette);
    heroLeft->addWidget(m_title);
    heroTop->addLayout(heroLeft, 1);
    m_kind = new QComboBox(m_hero);
    m_kind->setAccessibleName(tr("Memo kind"));
    // Each entry carries its kind as an int. The change handler casts that back and showMemo
    // searches for it, so neither depends on the order of this list.
    for (const ResearchMemo::Kind kind :
         { ResearchMemo::Kind::analytic, ResearchMemo::Kind::reflexive, ResearchMemo::Kind::methodological })
        m_kind->addItem(displayName(kind), int(kind));
    heroTop->addWidget(m_kind, 0, Qt::AlignTop);
    hero->addLayout(heroTop);
    // Created empty; refreshDerived writes the guidance for the current kind, and again whenever
    // the kind changes.
    m_guidance = paragraph(QString(), 13, BrevaneColor::inkSoft(), m_hero);
    hero->addWidget(m_guidance);
    column->addWidget(m_hero);

    m_frameCard = new StudyFrameContextCard(StudyFrameContextPurpose::memo, page);
    column->addWidget(m_frameCard);

    // Material in view.
    auto *focus = new QWidget(page);
    auto *focusLayout = new QVBoxLayout(focus);
    focusLayout->setContentsMargins(4, 4, 4, 4);
    focusLayout->setSpacing(8);
    focusLayout->addWidget(new BrevaneEyebrow(tr("Material in View"), focus));
    focusLayout->addWidget(paragraph(tr("Link only the Finding and cases that shape this note. Links are prompts for "
                                        "disciplined rereading, not tags for their own sake."),
                                     12, BrevaneColor::inkSoft(), focus));
    focusLayout->addWidget(caption(tr("Research Question"), focus));
    m_question = new QComboBox(focus);
    m_question->setAccessibleName(tr("Research Question"));
    focusLayout->addWidget(m_question);
    m_focusLine = paragraph(QString(), 12, BrevaneColor::inkSoft(), focus);
    focusLayout->addWidget(m_focusLine);
    focusLayout->addWidget(caption(tr("Focused Finding"), focus));
    auto *findingRow = new QHBoxLayout;
    m_finding = new QComboBox(focus);
    m_finding->setAccessibleName(tr("Focused Finding"));
    findingRow->addWidget(m_finding, 1);
    m_openFinding = new BrevaneButton(tr("Open Finding"), BrevaneInlineButtonStyle(BrevaneColor::accent()), focus);
    m_openFinding->setSymbol(QStringLiteral("text.quote"));
    findingRow->addWidget(m_openFinding);
    focusLayout->addLayout(findingRow);
    m_casesCaption = caption(tr("Cases in View"), focus);
    focusLayout->addWidget(m_casesCaption);
    // This line and the chip grid exclude each other: rebuildContext shows one or the other
    // depending on whether there are cases.
    m_noCases = paragraph(tr("No interview cases yet. Import interviews to connect this memo to material."), 12,
                          BrevaneColor::inkSoft(), focus);
    focusLayout->addWidget(m_noCases);
    m_caseGrid = new QWidget(focus);
    m_caseLayout = new QGridLayout(m_caseGrid);
    m_caseLayout->setContentsMargins(0, 0, 0, 0);
    m_caseLayout->setSpacing(8);
    // Columns of one width: on a narrow pane one long case name would otherwise squeeze the others to a letter.
    for (int gridColumn = 0; gridColumn < caseColumns; ++gridColumn)
        m_caseLayout->setColumnStretch(gridColumn, 1);
    focusLayout->addWidget(m_caseGrid);
    column->addWidget(brevaneCard(focus, page));

    // Your reading.
    auto *writing = new QWidget(page);
    auto *writingLayout = new QVBoxLayout(writing);
    writingLayout->setContentsMargins(4, 4, 4, 4);
    auto *writingHeader = new QHBoxLayout;
    writingHeader->addWidget(new BrevaneEyebrow(tr("Your Reading"), writing));
    writingHeader->addStretch(1);
    writingHeader->addWidget(new BrevaneText(tr("Local, researcher-authored"), BrevaneFont::system(10, QFont::Bold),
                                             BrevaneColor::inkFaint(), writing));
    writingLayout->addLayout(writingHeader);
    m_body = new QPlainTextEdit(writing);
    m_body->setObjectName(QStringLiteral("memoBody"));
    m_body->setAccessibleName(tr("Memo writing"));
    m_body->setFont(BrevaneFont::serif(15));
    m_body->setMinimumHeight(220);
    QPalette bodyPalette = m_body->palette();
    bodyPalette.setColor(QPalette::Base, BrevaneColor::paper().current());
    m_body->setPalette(bodyPalette);
    // Tab moves on to the next control instead of typing a tab character, so the keyboard can
    // leave the writing field.
    m_body->setTabChangesFocus(true);
    writingLayout->addWidget(m_body);
    column->addWidget(brevaneCard(writing, page));

    // Footer: the note on the left; on the right the meta line above the delete button, so that on a narrow pane
    // the note keeps a readable width instead of the three squeezing the page wider than the pane.
    auto *footer = new QHBoxLayout;
    footer->setSpacing(16);
    footer->addWidget(paragraph(tr("Saved automatically a second after you stop typing. Switching to another memo "
                                   "never discards your writing."),
                                11, BrevaneColor::inkFaint(), page),
                      1, Qt::AlignTop);
    auto *metaAndDelete = new QVBoxLayout;
    metaAndDelete->setSpacing(6);
    m_meta = new BrevaneText(QString(), BrevaneFont::system(11), BrevaneColor::inkFaint(), page);
    metaAndDelete->addWidget(m_meta, 0, Qt::AlignRight);
    m_delete = new BrevaneButton(tr("Delete Memo"), BrevaneGhostButtonStyle(), page);
    metaAndDelete->addWidget(m_delete, 0, Qt::AlignRight);
    footer->addLayout(metaAndDelete);
    column->addLayout(footer);
    column->addStretch(1);

    connect(m_title, &MemoTitleField::textEdited, this, [this](const QString &text) {
        if (!m_isFilling)
            m_state.setTitle(text);
    });
    // textChanged also fires when setPlainText is called from showMemo, so without the guard
    // loading a memo would count as typing.
    connect(m_body, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_isFilling)
            m_state.setBodyText(m_body->toPlainText());
    });
    // The three menus report changes made by code as well as by the user, which is why their
    // handlers test m_isFilling too.
    connect(m_kind, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_isFilling)
            m_state.setKind(ResearchMemo::Kind(m_kind->currentData().toInt()));
    });
    connect(m_question, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_isFilling)
            m_state.setResearchQuestionID(idOf(m_question));
    });
    connect(m_finding, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_isFilling)
            m_state.setFocusedFindingID(idOf(m_finding));
    });
    // The finding is looked up at the time of the click, so the button follows the current choice.
    // The test also protects the dereference of the optional below.
    connect(m_openFinding, &BrevaneButton::clicked, this, [this] {
        if (m_state.focusedFindingID() && m_actions.onOpenFinding)
            m_actions.onOpenFinding(*m_state.focusedFindingID());
    });
    // Nothing is deleted here; the request is passed to the owner of the callback, and the fields
    // stay as they are until the state reports a change.
    connect(m_delete, &BrevaneButton::clicked, this, [this] {
        if (m_actions.onDelete)
            m_actions.onDelete();
    });
    // A replaced or newly stored memo reloads the fields, a changed context rebuilds the menus and
    // chips, and a changed field refreshes just what is derived from it, so ordinary typing never
    // writes back into the text being typed.
    connect(&m_state, &MemoEditorState::memoReplaced, this, &MemoEditor::showMemo);
    connect(&m_state, &MemoEditorState::contextChanged, this, &MemoEditor::rebuildContext);
    connect(&m_state, &MemoEditorState::fieldsChanged, this, &MemoEditor::refreshDerived);
    connect(&m_state, &MemoEditorState::storedMemoChanged, this, &MemoEditor::showMemo);
    connect(&m_state, &MemoEditorState::statusChanged, m_status, &AutosaveStatusLabel::setStatus);
    // The signals connected above report later changes only, so the first filling has to be done
    // by hand.
    rebuildContext();
    showMemo();
}

// Copies the memo held by the state into the fields, then refreshes what depends on them.
void MemoEditor::showMemo()
{
    m_isFilling = true;
    // Setting a text again would reset the cursor, and in the body the undo history as well, so
    // title and body are written only when they differ from the state. A stored memo that matches
    // the screen thus leaves the writer's place alone.
    if (m_title->text() != m_state.title())
        m_title->setText(m_state.title());
    if (m_body->toPlainText() != m_state.bodyText())
        m_body->setPlainText(m_state.bodyText());
    // There is no fallback here as there is for the two menus below: a kind not added in the
    // constructor would give -1 and leave the menu blank.
    m_kind->setCurrentIndex(m_kind->findData(int(m_state.kind())));
    // findData returns -1 for an id that is not listed, and max turns that into 0, the entry for
    // no question. Only the menu moves; the guard keeps the state's id from being overwritten.
    m_question->setCurrentIndex(std::max(0, m_question->findData(idData(m_state.researchQuestionID()))));
    m_finding->setCurrentIndex(std::max(0, m_finding->findData(idData(m_state.focusedFindingID()))));
    m_isFilling = false;
    // Read directly so that the label fits the memo now shown without waiting for the next
    // statusChanged.
    m_status->setStatus(m_state.status());
    refreshDerived();
}

// Refills the menus, the chips and the study frame from the state. Title, body and kind are not
// touched, so a change in the surrounding study does not disturb writing in progress.
void MemoEditor::rebuildContext()
{
    // Needed before clear(): emptying the menu and adding its first entry both change the current
    // index. Unguarded, that would set the state's question to none before the selection below is
    // restored from it.
    m_isFilling = true;
    m_question->clear();
    m_question->addItem(tr("Cross-cutting / not assigned"));
    for (const ResearchQuestion &question : m_state.researchQuestions())
        m_question->addItem(question.question, question.id.toString());
    m_question->setCurrentIndex(std::max(0, m_question->findData(idData(m_state.researchQuestionID()))));
    m_finding->clear();
    m_finding->addItem(tr("No focused finding"));
    for (const Finding &finding : m_state.findings())
        m_finding->addItem(finding.title, finding.id.toString());
    m_finding->setCurrentIndex(std::max(0, m_finding->findData(idData(m_state.focusedFindingID()))));
    m_isFilling = false;

    // A study's cases are many and rarely change: the chips are made again only when the cases did.
    const QList<MemoCase> &cases = m_state.cases();
    // Given both ends, std::equal also compares the lengths, so three cases against two chips is
    // simply unequal. Id, name, subtitle and order all count: a renamed recording or a new sort
    // order rebuilds the chips.
    if (!std::equal(cases.cbegin(), cases.cend(), m_chips.cbegin(), m_chips.cend(),
                    [](const MemoCase &memoCase, const MemoCaseChip *chip) { return chip->memoCase() == memoCase; }))
        rebuildCaseChips(cases);
    const bool hasCases = !cases.isEmpty();
    m_noCases->setVisible(!hasCases);
    m_casesCaption->setVisible(hasCases);
    m_caseGrid->setVisible(hasCases);
    m_frameCard->setFrame(m_state.studyFrame());
    // Must come after the chips are rebuilt, because new chips start unlinked and get their check
    // marks here.
    refreshDerived();
}

void MemoEditor::rebuildCaseChips(const QList<MemoCase> &cases)
{
    // Deletion waits for the event loop, so a chip is not destroyed while its own click is still
    // being handled. The grid drops each old chip when it is destroyed.
    for (MemoCaseChip *chip : std::as_const(m_chips))
        chip->deleteLater();
    m_chips.clear();
    for (int position = 0; position < cases.size(); ++position) {
        // Copied for the two lambdas, which outlive this call and the list passed to it.
        const QUuid recordingID = cases[position].recordingID;
        auto *chip = new MemoCaseChip(
            cases[position],
            [this, recordingID] {
                if (m_actions.onOpenCase)
                    m_actions.onOpenCase(recordingID);
            },
            m_caseGrid);
        // A click changes the state, not the chip; the check mark follows when refreshDerived
        // reads the linked cases.
        connect(chip, &MemoCaseChip::clicked, this, [this, recordingID] { m_state.toggleCase(recordingID); });
        // Fills row by row: with three columns, position 4 lands in row 1, column 1, counting from
        // zero.
        m_caseLayout->addWidget(chip, position / caseColumns, position % caseColumns);
        m_chips.append(chip);
    }
}

// Updates everything computed from the fields without writing to the fields themselves, so it
// needs no m_isFilling guard and can run while the user types.
void MemoEditor::refreshDerived()
{
    m_hero->setKind(m_state.kind());
    m_guidance->setText(guidance(m_state.kind()));
    const QString focusLine = m_state.researchQuestionFocusLine();
    m_focusLine->setText(focusLine);
    // Without a selected question the line is hidden rather than left as an empty gap.
    m_focusLine->setVisible(m_state.selectedResearchQuestion().has_value());
    m_openFinding->setVisible(m_state.focusedFindingID().has_value());
    // Visits every chip on each refresh, but setLinked ignores unchanged values, so a keystroke in
    // the body repaints none of them.
    for (MemoCaseChip *chip : std::as_const(m_chips))
        chip->setLinked(m_state.linkedCaseIDs().contains(chip->memoCase().recordingID));
    m_meta->setText(m_state.metaLine());
}

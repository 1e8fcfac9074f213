/*
 * Lets the user mark a run of words in a transcript line and give it a code, by hand or through a
 * suggestion. Clicks on the word buttons set an anchor and an end index, phrase() turns these into
 * a start, an end and a text, and refresh() brings the widgets into line with them, the assistant
 * and the suggestion state. Picking a code closes the sheet and reports through the callback.
 * Asking, accepting and rejecting go to the assistant's functions, and the sheet shows an outcome
 * once setSuggestionState() is called.
 */
#include "CodeSelectionSheet.h"

#include "FlowLayout.h"
#include "SheetGeometry.h"

#include "design/BrevaneAccentButtonStyle.h"
#include "design/BrevaneButton.h"
#include "design/BrevaneColor.h"
#include "design/BrevaneFont.h"
#include "design/BrevaneGhostButtonStyle.h"
#include "design/BrevaneHexColor.h"
#include "design/BrevaneInlineButtonStyle.h"
#include "design/BrevaneSpinner.h"
#include "design/BrevaneSymbolView.h"
#include "design/BrevaneText.h"
#include "design/MenuText.h"

#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Gives the free functions and the members one translation context, so all of the sheet's strings
// are looked up under the same name.
QString translated(const char *text)
{
    return QCoreApplication::translate("CodeSelectionSheet", text);
}

QPixmap dot(const QColor &colour)
{
    QPixmap pixmap(8, 8);
    // A new QPixmap has undefined contents; without the fill the corners around the circle could
    // show anything.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(0, 0, 8, 8);
    return pixmap;
}

// A word as plain text on a small rounded plate; the chosen words take the accent.
QString wordStyle()
{
    // The accent, %2, serves both the plate of a chosen word and the focus outline. The colours
    // are read when this runs and stay fixed in the style sheet it returns.
    return QStringLiteral("QPushButton { border: none; border-radius: 4px; padding: 2px 4px; min-width: 0; color: %1; }"
                          "QPushButton:checked { background: %2; color: %3; }"
                          "QPushButton:disabled { color: %4; }"
                          "QPushButton:focus { outline: 1px solid %2; }")
        .arg(BrevaneColor::ink().current().name(), BrevaneColor::accent().current().name(),
             BrevaneColor::paper().current().name(), BrevaneColor::inkFaint().current().name());
}

// A label for the model's words: plain text only, wrapped, and no longer than a card can sensibly show.
QLabel *modelTextLabel(int pixelSize, const BrevaneColorPair &colour, QWidget *parent)
{
    // The label sets no length limit itself; refresh() cuts names, quotes and rationales with
    // bounded() before they get here.
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(BrevaneFont::system(pixelSize));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour.current());
    label->setPalette(palette);
    return label;
}

// Counts UTF-16 units and adds the ellipsis on top: with a limit of 200, a text of 250 becomes 200
// units and the ellipsis. The limit has to be at least 1, because back() needs a character to look
// at.
QString bounded(const QString &text, qsizetype limit)
{
    if (text.size() <= limit)
        return text;
    QString cut = text.left(limit);
    // A cut between the two halves of a surrogate pair would leave half a character, so the lone
    // first half goes too.
    if (cut.back().isHighSurrogate())
        cut.chop(1);
    return cut + QStringLiteral("\u2026");
}

} // namespace

CodeSelectionSheet::CodeSelectionSheet(const Segment &line, const QList<Code> &codebook, Assign onAssign,
                                       QWidget *parent)
    : QDialog(parent)
    , m_words(TranscriptLineText::words(line.text))
    , m_codebook(codebook)
    , m_onAssign(std::move(onAssign))
{
    setObjectName(QStringLiteral("codeSelectionSheet"));
    setWindowTitle(translated("Code a Selection"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(420);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);
    layout->addWidget(new BrevaneText(translated("Code a Selection"), BrevaneFont::system(15, QFont::DemiBold),
                                      BrevaneColor::ink(), this));
    // Everything between the title and Cancel scrolls when the screen is too short for it: a long line, a
    // suggestion card and a long codebook together can be taller than a small screen.
    m_body = new QScrollArea(this);
    m_body->setObjectName(QStringLiteral("codeSelectionBody"));
    m_body->setFrameShape(QFrame::NoFrame);
    m_body->setWidgetResizable(true);
    m_body->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *bodyContent = new QWidget(m_body);
    auto *sheetLayout = layout;
    // From here `layout` means the scrolling body's column, so the widgets added below land in it;
    // it is set back to the sheet's own column before the footer is built.
    layout = new QVBoxLayout(bodyContent);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto *instructions = new BrevaneText(translated("Click the first word of the phrase, then the last word. Clicking "
                                                    "again starts a new selection."),
                                         BrevaneFont::system(12), BrevaneColor::inkSoft(), this);
    instructions->setWordWrap(true);
    // Adding a widget to the body's layout also makes it a child of bodyContent, whatever parent
    // it was created with, so it scrolls with the rest.
    layout->addWidget(instructions);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    auto *wordsHost = new QWidget(scroll);
    auto *flow = new FlowLayout(4, wordsHost);
    flow->setContentsMargins(8, 8, 8, 8);
    // Buttons are appended in word order, so an index means the same word in m_words and
    // m_wordButtons; clickWord() and refresh() rely on that.
    for (qsizetype index = 0; index < m_words.size(); ++index) {
        auto *button = new QPushButton(menuText(m_words[index].text), wordsHost);
        button->setFlat(true);
        button->setCheckable(true);
        button->setFont(BrevaneFont::system(12));
        button->setStyleSheet(wordStyle());
        connect(button, &QPushButton::clicked, this, [this, index] { clickWord(index); });
        flow->addWidget(button);
        m_wordButtons.append(button);
    }
    scroll->setWidget(wordsHost);
    // The words take the height they need (a long line scrolls past 220 px), so the code list below keeps room.
    for (QAbstractButton *button : std::as_const(m_wordButtons))
        button->ensurePolished(); // the style sheet's padding is part of each word's size
    // Measured as if the scroll bar were there, so words that just fit never bring it in.
    const int wordsWidth
        = 420 - 2 * 20 - 2 * scroll->frameWidth() - scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // With a 1 px frame and a 15 px scroll bar the words wrap at 420 - 40 - 2 - 15 = 363 px. A
    // single short row is raised to 48, and anything above 220 scrolls inside the area.
    scroll->setFixedHeight(std::clamp(flow->heightForWidth(wordsWidth) + 2 * scroll->frameWidth(), 48, 220));
    layout->addWidget(scroll);

    // Holds the caption and the phrase together, so refresh() can hide both at once while nothing
    // is selected.
    m_preview = new QWidget(this);
    auto *previewLayout = new QVBoxLayout(m_preview);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    previewLayout->setSpacing(4);
    previewLayout->addWidget(new BrevaneText(translated("Selected phrase"), BrevaneFont::system(10, QFont::DemiBold),
                                             BrevaneColor::inkFaint(), m_preview));
    m_phrase = new QLabel(m_preview);
    m_phrase->setObjectName(QStringLiteral("selectedPhrase"));
    m_phrase->setTextFormat(Qt::PlainText);
    m_phrase->setWordWrap(true);
    m_phrase->setFont(BrevaneFont::system(12));
    previewLayout->addWidget(m_phrase);
    layout->addWidget(m_preview);

    m_aiSection = new QWidget(this);
    m_aiSection->setObjectName(QStringLiteral("askAiSection"));
    layout->addWidget(m_aiSection);
    // Creates the labels, the card and the button that refresh() dereferences, so it has to run
    // before the constructor's last line.
    buildAssistantSection();
    auto *divider = new QWidget(this);
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    QPalette rule = divider->palette();
    rule.setColor(QPalette::Window, BrevaneColor::paperLine().current());
    divider->setPalette(rule);
    layout->addWidget(divider);

    layout->addWidget(new BrevaneText(translated("Choose a code to apply"), BrevaneFont::system(12, QFont::DemiBold),
                                      BrevaneColor::ink(), this));
    auto *codeScroll = new QScrollArea(this);
    codeScroll->setWidgetResizable(true);
    codeScroll->setMaximumHeight(160);
    codeScroll->setFrameShape(QFrame::NoFrame);
    m_codeList = new QWidget(codeScroll);
    auto *codes = new QVBoxLayout(m_codeList);
    codes->setContentsMargins(0, 0, 0, 0);
    codes->setSpacing(2);
    for (const Code &code : m_codebook) {
        auto *button = new QPushButton(QIcon(dot(brevaneHexColor(code.colorHex))), menuText(code.name), m_codeList);
        button->setFlat(true);
        button->setFont(BrevaneFont::system(12));
        button->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 3px 0; }"));
        // The lambda keeps its own copy of the code but asks for the phrase at the moment of the
        // click, so it applies the selection as it then stands.
        connect(button, &QPushButton::clicked, this, [this, code] {
            const std::optional<TranscriptLineText::Phrase> chosen = phrase();
            if (!chosen)
                return;
            // The sheet is closed before the callback runs, so whatever the callback opens does
            // not come up behind a window-modal sheet. The phrase was copied beforehand and does
            // not depend on the sheet's state.
            accept();
            m_onAssign(chosen->start, chosen->end, code);
        });
        codes->addWidget(button);
        m_codeButtons.append(button);
    }
    codes->addStretch(1);
    codeScroll->setWidget(m_codeList);
    // Up to six codes show without scrolling; each row is measured with the style sheet's padding it is drawn with.
    int listHeight = 0;
    for (QAbstractButton *button : std::as_const(m_codeButtons)) {
        button->ensurePolished();
        listHeight += button->sizeHint().height() + codes->spacing();
    }
    // Rows of 24 px with 2 px spacing add up to 156 for six codes, which fits, and to 182 for
    // seven, which is held at 160 and scrolls. An empty codebook gives a height of 0.
    codeScroll->setFixedHeight(std::min(listHeight, 160));
    layout->addWidget(codeScroll);

    m_body->setWidget(bodyContent);
    sheetLayout->addWidget(m_body);
    // The footer goes into the sheet's own column, below the scrolling body, so Cancel stays in
    // view.
    layout = sheetLayout;

    auto *footer = new QHBoxLayout;
    footer->addStretch(1);
    auto *cancel = new BrevaneButton(translated("Cancel"), BrevaneGhostButtonStyle(), this);
    connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    footer->addWidget(cancel);
    layout->addLayout(footer);
    refresh();
}

// Builds the loading row, the no-fit note, the suggestion card and the ask button side by side in
// one section. Nothing is chosen here: refresh() decides which of them show.
void CodeSelectionSheet::buildAssistantSection()
{
    auto *section = new QVBoxLayout(m_aiSection);
    section->setContentsMargins(0, 0, 0, 0);
    section->setSpacing(6);

    m_aiLoading = new QWidget(m_aiSection);
    auto *loading = new QHBoxLayout(m_aiLoading);
    loading->setContentsMargins(0, 0, 0, 0);
    loading->setSpacing(6);
    loading->addWidget(new BrevaneSpinner(12, m_aiLoading));
    loading->addWidget(new BrevaneText(translated("Asking the local AI about this phrase\u2026"),
                                       BrevaneFont::system(11), BrevaneColor::inkSoft(), m_aiLoading));
    loading->addStretch(1);
    section->addWidget(m_aiLoading);

    m_aiNoFit = modelTextLabel(11, BrevaneColor::inkFaint(), m_aiSection);
    m_aiNoFit->setText(translated("The model found no fitting code for this phrase."));
    section->addWidget(m_aiNoFit);

    m_aiCard = new QFrame(m_aiSection);
    m_aiCard->setObjectName(QStringLiteral("phraseSuggestionCard"));
    QColor tint = BrevaneColor::accent().current();
    // A faint wash of the accent. The ARGB form of the name is needed below, since the default
    // form drops the alpha and would give a solid accent card.
    tint.setAlphaF(0.08f);
    // The object name in the selector keeps the background on the card itself, so the labels
    // inside it are not given plates of their own.
    m_aiCard->setStyleSheet(QStringLiteral("#phraseSuggestionCard { background: %1; border-radius: 6px; }")
                                .arg(tint.name(QColor::HexArgb)));
    auto *card = new QVBoxLayout(m_aiCard);
    card->setContentsMargins(8, 8, 8, 8);
    card->setSpacing(4);
    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(new BrevaneSymbolView(QStringLiteral("sparkles"), 12, BrevaneColor::accent(), m_aiCard));
    m_aiCodeName = modelTextLabel(12, BrevaneColor::ink(), m_aiCard);
    m_aiCodeName->setFont(BrevaneFont::system(12, QFont::DemiBold));
    header->addWidget(m_aiCodeName, 1);
    card->addLayout(header);
    m_aiContext = modelTextLabel(11, BrevaneColor::inkSoft(), m_aiCard);
    card->addWidget(m_aiContext);
    QFont labelFont = BrevaneFont::system(9, QFont::Bold);
    labelFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    card->addWidget(new BrevaneText(translated("MODEL'S RATIONALE"), labelFont, BrevaneColor::inkFaint(), m_aiCard));
    m_aiRationale = modelTextLabel(11, BrevaneColor::inkSoft(), m_aiCard);
    card->addWidget(m_aiRationale);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    auto *accept = new BrevaneButton(translated("Accept"), BrevaneAccentButtonStyle(), m_aiCard);
    accept->setObjectName(QStringLiteral("acceptPhraseSuggestion"));
    // The assistant is looked up on each click rather than captured, so one set or replaced later
    // is the one that is called. Either the assistant or its function may be absent, and then the
    // click does nothing. The sheet stays open after a decision.
    connect(accept, &QAbstractButton::clicked, this, [this] {
        if (m_assistant && m_assistant->decide)
            m_assistant->decide(CodeAssignmentStatus::accepted);
    });
    auto *reject = new BrevaneButton(translated("Reject"), BrevaneGhostButtonStyle(), m_aiCard);
    reject->setObjectName(QStringLiteral("rejectPhraseSuggestion"));
    connect(reject, &QAbstractButton::clicked, this, [this] {
        if (m_assistant && m_assistant->decide)
            m_assistant->decide(CodeAssignmentStatus::rejected);
    });
    buttons->addWidget(accept);
    buttons->addWidget(reject);
    buttons->addStretch(1);
    card->addLayout(buttons);
    section->addWidget(m_aiCard);
    m_acceptSuggestion = accept;
    m_rejectSuggestion = reject;

    auto *ask = new BrevaneButton(translated("Ask AI"), BrevaneInlineButtonStyle(BrevaneColor::accent()), m_aiSection);
    ask->setObjectName(QStringLiteral("askAi"));
    ask->setSymbol(QStringLiteral("sparkles"));
    ask->setToolTip(translated("Ask the local AI model to suggest a code for just the selected phrase."));
    // Sends the selection as it is at the click. The button does not switch to the loading row by
    // itself; that waits for a loading state through setSuggestionState().
    connect(ask, &QAbstractButton::clicked, this, [this] {
        const std::optional<TranscriptLineText::Phrase> chosen = phrase();
        if (!chosen || chosen->text.isEmpty() || !m_assistant || !m_assistant->ask)
            return;
        m_assistant->ask({ chosen->start, chosen->end, chosen->text });
    });
    auto *askRow = new QHBoxLayout;
    askRow->addWidget(ask);
    askRow->addStretch(1);
    section->addLayout(askRow);
    m_askButton = ask;
}

// Until this is called there is no assistant, and refresh() keeps the whole section hidden.
void CodeSelectionSheet::setAssistant(Assistant assistant)
{
    m_assistant = std::move(assistant);
    refresh();
}

// Passing an empty optional clears the loading row, the note and the card, leaving only the ask
// button in the section.
void CodeSelectionSheet::setSuggestionState(const std::optional<SuggestionUIState> &state)
{
    m_suggestion = state;
    refresh();
}

void CodeSelectionSheet::clickWord(qsizetype index)
{
    if (index < 0 || index >= m_words.size())
        return;
    // A finished range, a first click or a second click on the same word starts anew with that one
    // word. Clicking 2 and then 5 selects words 2 to 5, and a further click on 3 selects 3 alone.
    if (!m_anchor || m_anchor != m_end || index == *m_anchor) {
        m_anchor = index;
        m_end = index;
    } else {
        // Only the end moves, and it may lie before the anchor: clicking 5 and then 2 selects the
        // same words as 2 and then 5.
        m_end = index;
    }
    refresh();
}

std::optional<TranscriptLineText::Phrase> CodeSelectionSheet::phrase() const
{
    if (!m_anchor || !m_end)
        return std::nullopt;
    // The indices are handed over in click order, not sorted.
    return TranscriptLineText::phrase(m_words, *m_anchor, *m_end);
}

// The one place that maps the state to the widgets. Every change of selection, assistant or
// suggestion ends here, and it recomputes everything, so the order in which those changes arrive
// does not matter.
void CodeSelectionSheet::refresh()
{
    const std::optional<TranscriptLineText::Phrase> chosen = phrase();
    for (qsizetype index = 0; index < m_wordButtons.size(); ++index) {
        // A phrase exists only when both indices are set, so testing it first makes the
        // dereferences valid. The smaller and larger index are taken because the range may run
        // backwards.
        const bool inside = chosen && index >= std::min(*m_anchor, *m_end) && index <= std::max(*m_anchor, *m_end);
        // A click has already toggled its checkable button by itself; setting each one again makes
        // the checked words match the range.
        m_wordButtons[index]->setChecked(inside);
    }
    m_preview->setVisible(chosen.has_value());
    if (chosen)
        m_phrase->setText(QStringLiteral("\u201C") + chosen->text + QStringLiteral("\u201D"));
    // Disabling the container disables every code button in it, so no code can be picked without a
    // phrase.
    m_codeList->setEnabled(chosen.has_value());
    m_codeList->setToolTip(chosen ? QString() : translated("Pick a phrase above first"));
    auto *opacity = new QGraphicsOpacityEffect(m_codeList);
    opacity->setOpacity(chosen ? 1.0 : 0.4);
    // The widget takes ownership of the new effect and deletes the one set by the previous
    // refresh().
    m_codeList->setGraphicsEffect(opacity);

    using Kind = SuggestionUIState::Kind;
    // Asking makes sense only with a phrase to ask about, codes to choose from and someone to ask.
    // Hiding the section hides its parts too, whatever their own settings below.
    m_aiSection->setVisible(chosen && !m_codebook.isEmpty() && m_assistant);
    const bool loading = m_suggestion && m_suggestion->kind == Kind::loading;
    const bool suggested = m_suggestion && m_suggestion->kind == Kind::suggested;
    m_aiLoading->setVisible(loading);
    m_aiNoFit->setVisible(m_suggestion && m_suggestion->kind == Kind::noSuggestion);
    m_aiCard->setVisible(suggested);
    // The button goes away only while an answer is pending, which prevents a second request
    // meanwhile; with a suggestion or a no-fit note on show it can be used to ask again.
    m_askButton->setVisible(!loading);
    if (suggested) {
        // Stays in place when the suggested id matches no code in the codebook this sheet was
        // opened with.
        QString name = translated("Unknown code");
        for (const Code &code : m_codebook) {
            if (code.id == m_suggestion->suggestion.codeId) {
                name = code.name;
                break;
            }
        }
        m_aiCodeName->setText(bounded(name, 200));
        const std::optional<SuggestionExcerpt> &excerpt = m_suggestion->excerpt;
        // A new selection does not clear an earlier suggestion, so the card quotes the excerpt the
        // suggestion carries rather than the words now marked.
        m_aiContext->setVisible(excerpt.has_value());
        if (excerpt)
            m_aiContext->setText(
                translated("For the selection: \u201C%1\u201D").arg(bounded(excerpt->quotedText, 160)));
        // The first cut limits how much text simplified() has to go through, and the second how
        // much is shown. A rationale of 5000 units is cut to 2000 and an ellipsis, its white space
        // is collapsed, and at most 600 units and an ellipsis remain.
        m_aiRationale->setText(bounded(bounded(m_suggestion->suggestion.rationale, 2000).simplified(), 600));
        // A blank rationale hides its label rather than leaving an empty line in the card.
        m_aiRationale->setVisible(!m_suggestion->suggestion.rationale.trimmed().isEmpty());
    }
    // Comes last because the preview, the section and the card shown or hidden above change how
    // tall the body wants to be.
    SheetGeometry::fitToScreen(this, m_body);
}

/*
 * Keeps two button strips floating over the line list, one for a single line and one for a
 * selection of two or more. The constructor builds both once, hidden, and the buttons pass their
 * clicks to the editor state or the suggestion state. refresh() hides both, works out which strip
 * applies and to which row, and shows at most one. The single-line buttons act on m_editorLine,
 * which refresh() sets last of all, so a click reaches the line the strip was placed on.
 */
#include "TranscriptLineActions.h"

#include "EditorViewSupport.h"
#include "SuggestionState.h"
#include "TranscriptEditorState.h"
#include "TranscriptListView.h"

#include "design/BrevaneButton.h"
#include "design/BrevaneColor.h"
#include "design/BrevaneFont.h"
#include "design/BrevaneSpinner.h"

#include <QHBoxLayout>
#include <QLabel>

using EditorViewSupport::ActionStrip;
using EditorViewSupport::inlineButton;
using EditorViewSupport::keyText;
using EditorViewSupport::translated;

TranscriptLineActions::TranscriptLineActions(TranscriptEditorState &state, TranscriptListView &list)
    : QObject(&list)
    , m_state(state)
    , m_list(list)
{
    // Parented to the viewport, so refresh() can move the strip with the row rectangle's
    // coordinates as they are.
    auto *strip = new ActionStrip(m_list.viewport());
    strip->setObjectName(QStringLiteral("lineActions"));
    auto *layout = new QHBoxLayout(strip);
    layout->setContentsMargins(6, 2, 6, 2);
    layout->setSpacing(8);
    BrevaneButton *edit = inlineButton(translated("Edit"), QStringLiteral("pencil"), BrevaneColor::inkSoft(), strip);
    edit->setObjectName(QStringLiteral("editLine"));
    edit->setToolTip(translated("Correct the transcribed text of this segment"));
    // The target is read at the time of the click, not captured here: the same button serves
    // whichever line refresh() chose last.
    connect(edit, &QAbstractButton::clicked, this, [this] {
        if (m_editorLine)
            m_state.beginTextEdit(*m_editorLine);
    });
    layout->addWidget(edit);
    BrevaneButton *code = inlineButton(translated("Code"), QStringLiteral("tag"), BrevaneColor::inkSoft(), strip);
    code->setObjectName(QStringLiteral("codeLine"));
    code->setToolTip(translated("Find a code and apply it to this segment (C or %1)")
                         .arg(keyText(QKeySequence(Qt::CTRL | Qt::Key_K))));
    // The strip may stand on a hovered line outside the selection, so the click selects that line
    // first and only then opens the palette.
    connect(code, &QAbstractButton::clicked, this, [this] {
        if (!m_editorLine)
            return;
        m_state.setSelectedSegmentId(*m_editorLine);
        m_state.setShowingQuickCode(true);
    });
    layout->addWidget(code);
    BrevaneButton *phrase = inlineButton(translated("Code Selection\u2026"), QStringLiteral("highlighter"),
                                         BrevaneColor::inkSoft(), strip);
    phrase->setObjectName(QStringLiteral("codeSelection"));
    phrase->setToolTip(translated("Pick a phrase within this segment and apply a code to just that excerpt."));
    connect(phrase, &QAbstractButton::clicked, this, [this] {
        if (!m_editorLine)
            return;
        // The lookup gives null for an id it doesn't find; the click is then dropped.
        if (const Segment *line = m_state.segment(*m_editorLine))
            m_state.setCodingSelectionSegment(*line);
    });
    layout->addWidget(phrase);
    BrevaneButton *suggest
        = inlineButton(translated("Suggest"), QStringLiteral("sparkles"), BrevaneColor::accent(), strip);
    suggest->setObjectName(QStringLiteral("suggestLine"));
    connect(suggest, &QAbstractButton::clicked, this, [this] {
        if (m_editorLine && m_suggestions)
            m_suggestions->requestSuggestion(*m_editorLine);
    });
    layout->addWidget(suggest);
    m_suggestLine = suggest;
    auto *lineSpinner = new BrevaneSpinner(12, strip);
    lineSpinner->setObjectName(QStringLiteral("suggestLineSpinner"));
    lineSpinner->setColour(BrevaneColor::accent());
    layout->addWidget(lineSpinner);
    m_suggestLineSpinner = lineSpinner;
    // The order matters, since refresh() picks entries by position: 0 is Code, 1 is Code
    // Selection, and 2 is the passage's Code, appended further down.
    m_codeControls = { code, phrase };
    m_lineActions = strip;
    strip->hide();

    auto *bar = new ActionStrip(m_list.viewport());
    bar->setObjectName(QStringLiteral("multiLineActions"));
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(6, 2, 6, 2);
    barLayout->setSpacing(8);
    m_passageCount = new QLabel(bar);
    m_passageCount->setTextFormat(Qt::PlainText);
    m_passageCount->setFont(BrevaneFont::system(11, QFont::DemiBold));
    barLayout->addWidget(m_passageCount);
    BrevaneButton *codeAll = inlineButton(translated("Code"), QStringLiteral("tag"), BrevaneColor::inkSoft(), bar);
    codeAll->setObjectName(QStringLiteral("codeLines"));
    // Unlike the single-line Code button, this leaves the selection alone, as the passage is
    // already what is selected.
    connect(codeAll, &QAbstractButton::clicked, this, [this] { m_state.setShowingQuickCode(true); });
    barLayout->addWidget(codeAll);
    m_codeControls.append(codeAll);
    BrevaneButton *suggestPassage
        = inlineButton(translated("Suggest"), QStringLiteral("sparkles"), BrevaneColor::accent(), bar);
    suggestPassage->setObjectName(QStringLiteral("suggestPassage"));
    suggestPassage->setToolTip(translated("Ask the local AI to suggest one code for the whole selected passage."));
    connect(suggestPassage, &QAbstractButton::clicked, this, [this] {
        if (m_suggestions)
            m_suggestions->requestPassageSuggestion();
    });
    barLayout->addWidget(suggestPassage);
    m_suggestPassage = suggestPassage;
    auto *passageSpinner = new BrevaneSpinner(12, bar);
    passageSpinner->setObjectName(QStringLiteral("suggestPassageSpinner"));
    passageSpinner->setColour(BrevaneColor::accent());
    barLayout->addWidget(passageSpinner);
    m_suggestPassageSpinner = passageSpinner;
    m_passageActions = bar;
    bar->hide();
}

// Starts by hiding both strips and forgetting the target, so each early return below leaves
// nothing on screen and no line for a late click to act on.
void TranscriptLineActions::refresh()
{
    // Has to come before the row rectangles are read below, because the strips are placed from
    // them.
    m_list.settle();
    const TranscriptSelection &selection = m_state.selection();
    m_lineActions->hide();
    m_passageActions->hide();
    m_editorLine.reset();
    const bool hasCodes = !m_state.codebook().isEmpty();
    for (QWidget *control : std::as_const(m_codeControls))
        control->setVisible(hasCodes);
    const bool batchRunning = m_suggestions && m_suggestions->batchState().running;
    // False without a suggestion state, without an id, or when the line has no entry, so callers
    // needn't check these first.
    const auto loading = [this](const std::optional<QUuid> &id) {
        if (!m_suggestions || !id)
            return false;
        const std::optional<SuggestionUIState> state = m_suggestions->stateFor(*id);
        return state && state->kind == SuggestionUIState::Kind::loading;
    };
    if (selection.ids.size() >= 2) {
        // The passage strip hangs on the focus row. Without a focus there is no place for it, and
        // over a line being edited it would cover the text editor.
        if (!selection.focus || m_state.editingSegmentId() == selection.focus)
            return;
        const QRect row = m_list.lineRect(*selection.focus);
        if (row.isEmpty())
            return;
        // The passage goes to the model only when a model is there to take it.
        const bool focusLoading = loading(selection.focus);
        const bool modelReady = m_suggestions && m_suggestions->aiEnvironment()
            && m_suggestions->aiEnvironment()->preferredSuggestionModel();
        // The button and its spinner use opposite tests on focusLoading, so at most one of them
        // takes room in the strip.
        m_suggestPassage->setVisible(m_suggestions && hasCodes && !focusLoading);
        m_suggestPassage->setEnabled(!batchRunning && modelReady);
        m_suggestPassageSpinner->setVisible(m_suggestions && hasCodes && focusLoading);
        const qsizetype count = m_state.selectedRowsInOrder().size();
        m_passageCount->setText(translated("%1 lines").arg(count));
        m_codeControls.at(2)->setToolTip(
            translated("Find a code and apply it to all %1 selected lines (C or %2), or press 1\u20139")
                .arg(count)
                .arg(keyText(QKeySequence(Qt::CTRL | Qt::Key_K))));
        // The count and the visible buttons may just have changed, so the strip is resized before
        // its width is used to align it to the right.
        m_passageActions->adjustSize();
        // For a row whose right() is 599 and a strip 200 wide, the left edge falls at 599 - 12 -
        // 200 = 387.
        m_passageActions->move(row.right() - 12 - m_passageActions->width(), row.top() + 2);
        m_passageActions->show();
        m_passageActions->raise();
        return;
    }
    // The hovered line wins over the focus line, so the strip follows the pointer and returns to
    // the focus when nothing is hovered.
    const std::optional<QUuid> target = m_state.hoveredSegmentId() ? m_state.hoveredSegmentId() : selection.focus;
    if (!target || m_state.editingSegmentId() == target)
        return;
    const QRect row = m_list.lineRect(*target);
    const Segment *line = m_state.segment(*target);
    if (row.isEmpty() || !line)
        return;
    // Set only once the row is known to have a place and a segment.
    m_editorLine = *target;
    // A line of nothing but whitespace has no phrase to pick.
    m_codeControls.at(1)->setEnabled(!line->text.trimmed().isEmpty());
    // Suggest is offered on the focus line while it has no code of its own.
    const bool offersSuggest
        = m_suggestions && hasCodes && target == selection.focus && m_state.acceptedCodes(*target).isEmpty();
    const bool lineLoading = loading(target);
    m_suggestLine->setVisible(offersSuggest && !lineLoading);
    // While a batch runs the button stays visible but disabled, and the tooltip explains the wait.
    m_suggestLine->setEnabled(!batchRunning);
    m_suggestLine->setToolTip(batchRunning
                                  ? translated("Suggest All is running \u2014 this segment will get its suggestion in "
                                               "turn.")
                                  : translated("Ask the local AI model to suggest a code for this segment."));
    m_suggestLineSpinner->setVisible(offersSuggest && lineLoading);
    m_lineActions->adjustSize();
    m_lineActions->move(row.right() - 12 - m_lineActions->width(), row.top() + 2);
    m_lineActions->show();
    m_lineActions->raise();
}

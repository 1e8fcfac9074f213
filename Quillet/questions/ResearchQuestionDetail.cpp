/*
 * Builds the page for the selected research question and keeps it in step with the screen's state.
 * Typing goes from the two editors into the state's question detail, which drafts and saves it; in
 * return questionReplaced fills the editors through showQuestion, and the other state signals lead
 * to refresh. refresh first updates what is known at once, the synthesis offer and the memos, and
 * then either shows the thread reading with its finding cards or, while no reading for this
 * question is there, calls showReadingPending. m_isFilling separates text set by the program from
 * text typed by the user.
 */
#include "ResearchQuestionDetail.h"

#include "QuestionRailDelegate.h"
#include "ResearchQuestionsState.h"
#include "ThreadCard.h"
#include "ThreadCardDelegate.h"

#include "design/AutosaveStatusLabel.h"
#include "design/BrevaneAccentButtonStyle.h"
#include "design/BrevaneButton.h"
#include "design/BrevaneColor.h"
#include "design/BrevaneEmptyState.h"
#include "design/BrevaneEyebrow.h"
#include "design/BrevaneFont.h"
#include "design/BrevaneGhostButtonStyle.h"
#include "design/BrevaneSpinner.h"
#include "design/BrevaneSymbolView.h"
#include "design/BrevaneText.h"
#include "models/MemoText.h"

#include <QHBoxLayout>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTextLayout>
#include <QVBoxLayout>

// A card tinted with one colour and framed by a stronger line of it.
class ThreadPanel : public QWidget
{
public:
    explicit ThreadPanel(QWidget *parent)
        : QWidget(parent)
    { }

    // The painting derives both fill and frame from this one colour, so a repaint is all a change
    // needs.
    void setTint(BrevaneColorPair tint)
    {
        m_tint = std::move(tint);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // A one pixel line is centred on its path, so the path is moved in by half a pixel; on the
        // bare edge, half of the line would fall outside the widget.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        painter.fillPath(shape, m_tint.withOpacity(0.06).current());
        painter.setPen(QPen(m_tint.withOpacity(0.35).current(), 1));
        painter.drawPath(shape);
    }

private:
    // The question card keeps this colour; the reading card is given another with each reading.
    BrevaneColorPair m_tint = BrevaneColor::accent();
};

namespace {

// The "Q" disc of the question card.
class QuestionBadge : public QWidget
{
public:
    explicit QuestionBadge(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(26, 26);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QuestionRailDelegate::paintBadge(painter, QRectF(rect()));
    }
};

// Plain text is forced because titles written by the user pass through here, and a label left to
// guess the format could take "<b>" in a title for markup.
BrevaneText *text(const QString &value, const QFont &font, BrevaneColorPair colour, QWidget *parent, bool wraps = true)
{
    auto *label = new BrevaneText(value, font, std::move(colour), parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wraps);
    return label;
}

// Sets weight and spacing only; the capitals have to be in the text itself, as in "FINDINGS".
QFont trackedCapitals(int pixelSize)
{
    QFont font = BrevaneFont::system(pixelSize, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.0);
    return font;
}

const BrevaneColorPair &tintColour(QuestionReadingPulse::Tint tint)
{
    switch (tint) {
    case QuestionReadingPulse::Tint::danger:
        return BrevaneColor::danger();
    case QuestionReadingPulse::Tint::success:
        return BrevaneColor::success();
    // The accent leaves the switch by break so that it shares the return below, which also gives
    // the function a result for a value outside the enum.
    case QuestionReadingPulse::Tint::accent:
        break;
    }
    return BrevaneColor::accent();
}

// A list of cards that is as tall as its rows: the page scrolls, not the list.
QListView *cardList(ThreadCardModel *model, QWidget *parent)
{
    auto *list = new QListView(parent);
    list->setModel(model);
    list->setItemDelegate(new ThreadCardDelegate(list));
    list->setFrameShape(QFrame::NoFrame);
    // With fitHeight making the list as tall as its rows there is nothing to scroll inside it, and
    // a bar would take width from the cards.
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without tracking the view hears of mouse moves only while a button is held, and hover would
    // lag behind.
    list->setMouseTracking(true);
    // A card is opened, not selected, so no row stays marked after a click.
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->viewport()->setAutoFillBackground(false);
    list->setUniformItemSizes(false);
    return list;
}

// Adds up the delegate's height for each row, so it has to run again after each change of rows.
// Heights of 80 and 96 give 178; an empty list comes to 2.
void fitHeight(QListView *list)
{
    int height = 0;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        height += list->sizeHintForRow(row);
    list->setFixedHeight(height + 2);
}

// The number's label is handed back through the pointer so that refresh can set its text and
// colour later; the caption under it stays fixed.
QWidget *threadMetric(BrevaneText **number, const QString &label, QWidget *parent)
{
    auto *column = new QWidget(parent);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    *number = text(QStringLiteral("0"), BrevaneFont::serif(26, QFont::Medium), BrevaneColor::accent(), column, false);
    layout->addWidget(*number);
    layout->addWidget(text(label, trackedCapitals(9), BrevaneColor::inkFaint(), column, false));
    return column;
}

// Hands back the count label the same way. The row has no parent when it is returned; the
// addLayout of the caller takes ownership.
QHBoxLayout *sectionHeading(const QString &title, const QString &subtitle, BrevaneText **count, QWidget *parent)
{
    auto *row = new QHBoxLayout;
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(text(title, BrevaneFont::serif(18, QFont::Medium), BrevaneColor::ink(), parent));
    texts->addWidget(text(subtitle, BrevaneFont::system(12), BrevaneColor::inkSoft(), parent));
    row->addLayout(texts, 1);
    *count = text(QStringLiteral("0"), BrevaneFont::serif(28, QFont::Medium), BrevaneColor::accent(), parent, false);
    row->addWidget(*count, 0, Qt::AlignTop);
    return row;
}

} // namespace

// The state is kept as a reference and used by the connections below, so it has to outlive this
// widget.
ResearchQuestionDetail::ResearchQuestionDetail(ResearchQuestionsState &state, std::function<void()> onSynthesize,
                                               QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_onSynthesize(std::move(onSynthesize))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    // The page takes the viewport's width, so its contents wrap instead of scrolling sideways.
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
    column->setSpacing(18);

    // The question card.
    auto *questionCard = new ThreadPanel(page);
    auto *card = new QVBoxLayout(questionCard);
    card->setContentsMargins(20, 16, 20, 16);
    card->setSpacing(8);
    auto *top = new QHBoxLayout;
    top->addWidget(new BrevaneEyebrow(tr("Inquiry Thread"), questionCard));
    top->addStretch(1);
    m_status = new AutosaveStatusLabel(AutosaveStatus::saved, questionCard);
    top->addWidget(m_status);
    top->addWidget(new QuestionBadge(questionCard));
    card->addLayout(top);
    m_question = new QPlainTextEdit(questionCard);
    m_question->setObjectName(QStringLiteral("questionText"));
    m_question->setAccessibleName(tr("Research question"));
    m_question->setPlaceholderText(tr("What are you trying to understand?"));
    m_question->setFont(BrevaneFont::serif(22, QFont::Medium));
    m_question->setFrameShape(QFrame::NoFrame);
    // Tab moves on to the next field instead of writing a tab character into the question.
    m_question->setTabChangesFocus(true);
    m_question->viewport()->setAutoFillBackground(false);
    card->addWidget(m_question);
    auto *rule = new QWidget(questionCard);
    rule->setFixedHeight(1);
    rule->setAutoFillBackground(true);
    QPalette rulePalette = rule->palette();
    rulePalette.setColor(QPalette::Window, BrevaneColor::paperLine().current());
    rule->setPalette(rulePalette);
    card->addWidget(rule);
    card->addWidget(text(tr("FOCUS FOR THE READING"), trackedCapitals(10), BrevaneColor::inkFaint(), questionCard));
    m_focus = new QPlainTextEdit(questionCard);
    m_focus->setObjectName(QStringLiteral("questionFocus"));
    m_focus->setAccessibleName(tr("Focus for the reading"));
    m_focus->setFont(BrevaneFont::system(13));
    m_focus->setFixedHeight(84);
    m_focus->setTabChangesFocus(true);
    card->addWidget(m_focus);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(text(tr("Use this as a reminder of what to compare, hold open, or look for — not as a "
                              "conclusion the interview has to confirm."),
                           BrevaneFont::system(11), BrevaneColor::inkSoft(), questionCard),
                      1);
    m_delete = new BrevaneButton(tr("Delete Question"), BrevaneGhostButtonStyle(), questionCard);
    bottom->addWidget(m_delete, 0, Qt::AlignBottom);
    card->addLayout(bottom);
    column->addWidget(questionCard);

    // The thread reading.
    m_readingCard = new ThreadPanel(page);
    auto *reading = new QVBoxLayout(m_readingCard);
    reading->setContentsMargins(20, 16, 20, 16);
    reading->setSpacing(10);
    auto *readingTop = new QHBoxLayout;
    auto *readingTitles = new QVBoxLayout;
    readingTitles->addWidget(new BrevaneEyebrow(tr("Thread Reading"), m_readingCard));
    m_headline = text(QString(), BrevaneFont::serif(20, QFont::Medium), BrevaneColor::ink(), m_readingCard);
    readingTitles->addWidget(m_headline);
    readingTop->addLayout(readingTitles, 1);
    m_readingIcon = new BrevaneSymbolView(QStringLiteral("circle.dashed"), 22, BrevaneColor::accent(), m_readingCard);
    readingTop->addWidget(m_readingIcon, 0, Qt::AlignTop);
    m_readingSpinner = new BrevaneSpinner(18, m_readingCard);
    // Shown by showReadingPending while the thread is being read, in the place where the icon
    // otherwise stands.
    m_readingSpinner->hide();
    readingTop->addWidget(m_readingSpinner, 0, Qt::AlignTop);
    reading->addLayout(readingTop);
    // What depends on a finished reading sits in one widget, so that the pending state hides it
    // with a single call. The headline and the icon are outside it and are handled one by one.
    m_readingBody = new QWidget(m_readingCard);
    auto *body = new QVBoxLayout(m_readingBody);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(10);
    m_readingDetail = text(QString(), BrevaneFont::system(13), BrevaneColor::inkSoft(), m_readingBody);
    body->addWidget(m_readingDetail);
    auto *metrics = new QHBoxLayout;
    metrics->setSpacing(28);
    metrics->addWidget(threadMetric(&m_findingsMetric, tr("FINDINGS"), m_readingBody));
    metrics->addWidget(threadMetric(&m_excerptsMetric, tr("EXACT EXCERPTS"), m_readingBody));
    metrics->addWidget(threadMetric(&m_casesMetric, tr("CASES HEARD"), m_readingBody));
    metrics->addStretch(1);
    body->addLayout(metrics);
    // The label is set by refresh, since it depends on whether there is a finding to review.
    m_readingButton = new BrevaneButton(QString(), BrevaneGhostButtonStyle(), m_readingBody);
    m_readingButton->setSymbol(QStringLiteral("text.quote"));
    body->addWidget(m_readingButton, 0, Qt::AlignLeft);
    reading->addWidget(m_readingBody);
    column->addWidget(m_readingCard);

    // Synthesis.
    auto *synthesis = new QVBoxLayout;
    synthesis->setSpacing(6);
    m_synthesize = new BrevaneButton(tr("Synthesize Findings"), BrevaneAccentButtonStyle(), page);
    m_synthesize->setSymbol(QStringLiteral("sparkles"));
    synthesis->addWidget(m_synthesize, 0, Qt::AlignLeft);
    m_synthesisCaption = text(QString(), BrevaneFont::system(12), BrevaneColor::inkSoft(), page);
    synthesis->addWidget(m_synthesisCaption);
    column->addLayout(synthesis);

    // Findings taking this thread.
    column->addLayout(sectionHeading(
        tr("Findings Taking This Thread"),
        tr("A finding can be reassigned or kept cross-cutting from the Findings workspace."), &m_findingCount, page));
    m_noFindings = new BrevaneEmptyState(QStringLiteral("text.quote"), tr("No Findings Assigned"),
                                         tr("Create or edit a finding, then choose this research question as its "
                                            "inquiry thread."),
                                         std::nullopt, {}, page);
    m_noFindings->setMinimumHeight(200);
    column->addWidget(m_noFindings);
    // A view does not take ownership of its model, so the card models belong to this widget.
    m_findingCards = new ThreadCardModel(this);
    m_findingList = cardList(m_findingCards, page);
    m_findingList->setObjectName(QStringLiteral("findingCards"));
    column->addWidget(m_findingList);
    auto *openFindings = new BrevaneButton(tr("Open Findings"), BrevaneGhostButtonStyle(), page);
    openFindings->setSymbol(QStringLiteral("text.quote"));
    column->addWidget(openFindings, 0, Qt::AlignLeft);

    // Memos continuing this thread.
    column->addLayout(sectionHeading(tr("Memos Continuing This Thread"),
                                     tr("These are the researcher’s reasoning trail for this question — not automated "
                                        "summaries."),
                                     &m_memoCount, page));
    m_noMemos = text(tr("No memo is assigned to this question yet. In Research Memos, connect a note to this thread "
                        "when it records how the material changed your reading."),
                     BrevaneFont::system(13), BrevaneColor::inkSoft(), page);
    column->addWidget(m_noMemos);
    m_memoCards = new ThreadCardModel(this);
    m_memoList = cardList(m_memoCards, page);
    m_memoList->setObjectName(QStringLiteral("memoCards"));
    column->addWidget(m_memoList);
    column->addStretch(1);

    // The page, and with it the field, narrows when its scroll bar appears, without this widget being resized.
    m_question->installEventFilter(this);
    // The height follows any change of text, also one made by showQuestion. Only typed text goes
    // on to the detail; passing on the filled text would report an edit nobody made.
    connect(m_question, &QPlainTextEdit::textChanged, this, [this] {
        fitQuestionHeight();
        if (!m_isFilling)
            m_state.detail().setQuestionText(m_question->toPlainText());
    });
    connect(m_focus, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_isFilling)
            m_state.detail().setFocus(m_focus->toPlainText());
    });
    connect(m_delete, &BrevaneButton::clicked, this, [this] { m_state.requestDeleteSelected(); });
    // The callback may be empty, in which case the click does nothing.
    connect(m_synthesize, &BrevaneButton::clicked, this, [this] {
        if (m_onSynthesize)
            m_onSynthesize();
    });
    // The callbacks are asked of the state at each click, so the connections hold no copy from the
    // time this widget was built.
    const auto navigation = [this] { return m_state.navigation(); };
    connect(m_readingButton, &BrevaneButton::clicked, this, [this, navigation] {
        const std::optional<ResearchQuestion> question = m_state.selectedQuestion();
        // The reading may still be that of the question selected before, whose finding must not be
        // opened from this page.
        const std::optional<QuestionReadingPulse> &pulse = m_state.selectedReading();
        if (!question || !pulse || pulse->questionID() != question->id)
            return;
        // A finding opens itself and a question without one leads to the Findings workspace. The
        // second test repeats !next so that a missing onOpenFinding does not send the user to the
        // workspace instead.
        const std::optional<QUuid> next = pulse->nextFindingID();
        if (next && navigation().onOpenFinding)
            navigation().onOpenFinding(*next);
        else if (!next && navigation().onOpenFindings)
            navigation().onOpenFindings();
    });
    connect(openFindings, &BrevaneButton::clicked, this, [navigation] {
        if (navigation().onOpenFindings)
            navigation().onOpenFindings();
    });
    connect(m_findingList, &QListView::activated, this, [this, navigation](const QModelIndex &index) {
        if (navigation().onOpenFinding)
            navigation().onOpenFinding(m_findingCards->row(index.row()).id);
    });
    // A click is passed on as an activation, so mouse and keyboard reach the one handler above.
    connect(m_findingList, &QListView::clicked, m_findingList, &QListView::activated);
    connect(m_memoList, &QListView::activated, this, [this, navigation](const QModelIndex &index) {
        if (navigation().onOpenMemo)
            navigation().onOpenMemo(m_memoCards->row(index.row()).id);
    });
    connect(m_memoList, &QListView::clicked, m_memoList, &QListView::activated);
    connect(&m_state.detail(), &QuestionDetailState::questionReplaced, this, &ResearchQuestionDetail::showQuestion);
    connect(&m_state.detail(), &QuestionDetailState::statusChanged, m_status, &AutosaveStatusLabel::setStatus);
    // Data, selection, reading and AI availability all lead to the same full refresh, which can
    // run in any order and any number of times because it reads everything anew from the state.
    connect(&m_state, &ResearchQuestionsState::dataChanged, this, &ResearchQuestionDetail::refresh);
    connect(&m_state, &ResearchQuestionsState::selectionChanged, this, &ResearchQuestionDetail::refresh);
    connect(&m_state, &ResearchQuestionsState::readingChanged, this, &ResearchQuestionDetail::refresh);
    connect(&m_state, &ResearchQuestionsState::aiEnvironmentChanged, this, &ResearchQuestionDetail::refresh);
    // The signals report only later changes, so what the state already holds is fetched once here.
    showQuestion();
}

ResearchQuestionDetail::~ResearchQuestionDetail() = default;

void ResearchQuestionDetail::fitQuestionHeight()
{
    // The question grows with its text from two lines to five, then scrolls. Its lines are counted here, at the
    // width the text has beside no scroll bar: the editor lays out only what it paints, so its own count lags a
    // change of width.
    const QFont font = m_question->font();
    const qreal margin = m_question->document()->documentMargin();
    // The document margin lies on both sides of the text, so it is taken off twice. Before the
    // first layout the result can be zero or less, which is why each line below is given a width
    // of at least 1.
    const qreal width = m_question->contentsRect().width() - 2 * margin;
    QTextOption wrapping;
    // The wrap mode has to be the editor's own, or the lines counted here would differ from those
    // it shows.
    wrapping.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    int lines = 0;
    // QTextLayout lays out one paragraph at a time, so the text is split at its line breaks.
    for (const QString &paragraph : m_question->toPlainText().split(u'\n')) {
        QTextLayout layout(paragraph, font);
        layout.setTextOption(wrapping);
        layout.beginLayout();
        int paragraphLines = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(std::max(1.0, width));
            ++paragraphLines;
        }
        layout.endLayout();
        // An empty paragraph still takes up a line: "a", a blank line and "b" make three.
        lines += std::max(1, paragraphLines);
        // Beyond five the exact number no longer matters, so the rest of a long text is not laid
        // out.
        if (lines > 5)
            break;
    }
    const int lineSpacing = QFontMetrics(font).lineSpacing();
    // With a line spacing of 27 and a margin of 4, a single line still gets two: 54 + 8 + 6 = 68,
    // and seven lines get five: 135 + 8 + 6 = 149. Setting the height resizes the field, which
    // comes back here through eventFilter; at an unchanged width the same height results and the
    // round ends.
    m_question->setFixedHeight(std::clamp(lines, 2, 5) * lineSpacing + int(2 * margin) + 6);
    // A scroll bar only for a question beyond five lines: one shown on the way (the page still settling) would
    // narrow the text by a line's worth and then keep itself needed.
    m_question->setVerticalScrollBarPolicy(lines > 5 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

bool ResearchQuestionDetail::eventFilter(QObject *watched, QEvent *event)
{
    // The resize is only observed: the call below passes the event on, so the editor still handles
    // it itself.
    if (watched == m_question && event->type() == QEvent::Resize)
        fitQuestionHeight();
    return QWidget::eventFilter(watched, event);
}

void ResearchQuestionDetail::showQuestion()
{
    // setPlainText emits textChanged before it returns, so the flag has to be up around both
    // fields and down again before the user can type.
    m_isFilling = true;
    const QuestionDetailState &detail = m_state.detail();
    // Equal text is left alone, because setPlainText would move the cursor to the start and drop
    // the undo history.
    if (m_question->toPlainText() != detail.questionText())
        m_question->setPlainText(detail.questionText());
    if (m_focus->toPlainText() != detail.focus())
        m_focus->setPlainText(detail.focus());
    m_isFilling = false;
    m_status->setStatus(detail.status());
    refresh();
}

void ResearchQuestionDetail::refresh()
{
    // With no question selected the page keeps its last contents.
    const std::optional<ResearchQuestion> question = m_state.selectedQuestion();
    if (!question)
        return;
    const ResearchQuestionsState::SynthesisOffer offer = m_state.synthesisOffer();
    m_synthesize->setEnabled(offer.isEnabled);
    m_synthesize->setToolTip(offer.help);
    m_synthesisCaption->setText(offer.caption);

    // Memos do not depend on the thread reading, so they are filled in before the check that may
    // end this method early.
    const QList<ResearchMemo> memos = m_state.memos(*question);
    QList<ThreadCard> memoCards;
    for (const ResearchMemo &memo : memos) {
        const ThreadCard::Tint kindTint = memo.kind == ResearchMemo::Kind::reflexive ? ThreadCard::Tint::success
            : memo.kind == ResearchMemo::Kind::methodological                        ? ThreadCard::Tint::inkSoft
                                                                                     : ThreadCard::Tint::accent;
        // The three zeros are the support, complication and case counts, which the finding cards
        // below fill from their reading.
        memoCards.append({ memo.id, ThreadCard::Kind::memo, MemoText::displayTitle(memo.title),
                           MemoText::bodyPreview(memo.body), displayName(memo.kind).toUpper(), kindTint, 0, 0, 0 });
    }
    m_memoCards->setRows(memoCards);
    m_memoCount->setText(QString::number(memos.size()));
    m_noMemos->setVisible(memos.isEmpty());
    m_memoList->setVisible(!memos.isEmpty());
    // Comes after setRows, since the height is summed from the new rows.
    fitHeight(m_memoList);

    // The reading and the findings it reads show together once the question's thread has been read.
    const std::optional<QuestionReadingPulse> &reading = m_state.selectedReading();
    if (!reading || reading->questionID() != question->id) {
        showReadingPending(*question);
        return;
    }
    const QuestionReadingPulse &pulse = *reading;
    // Undoes what showReadingPending hid; the two methods have to name the same widgets, or one of
    // them would stay hidden after a switch.
    m_readingSpinner->hide();
    m_readingIcon->show();
    m_readingBody->show();
    const BrevaneColorPair &tint = tintColour(pulse.tint());
    m_readingCard->setTint(tint);
    // The headline names the finding that detail(), icon() and tint() also speak about, as all of
    // them go through nextFinding().
    const std::optional<Finding> next = pulse.nextFinding();
    m_headline->setText(next ? next->title : tr("No finding is carrying this question yet."));
    m_readingIcon->setSymbol(pulse.icon(), tint);
    m_readingDetail->setText(pulse.detail());
    for (BrevaneText *metric : { m_findingsMetric, m_excerptsMetric, m_casesMetric })
        metric->setColour(tint);
    m_findingsMetric->setText(QString::number(pulse.findings().size()));
    m_excerptsMetric->setText(QString::number(pulse.evidenceCount()));
    m_casesMetric->setText(QString::number(pulse.caseCount()));
    m_readingButton->setText(next ? tr("Review Next Finding") : tr("Open Findings"));

    // The cards list the findings held by the reading, not those of the state, so their counts and
    // the cards belong to the same read.
    const QList<Finding> &findings = pulse.findings();
    QList<ThreadCard> findingCards;
    for (const Finding &finding : findings) {
        const FindingReading read = pulse.reading(finding.id);
        // The colour follows the status the researcher gave the finding, not its rank in the
        // reading; a supported finding is green-lit here even without links.
        const ThreadCard::Tint cardTint = finding.status == Finding::Status::supported ? ThreadCard::Tint::success
            : finding.status == Finding::Status::needsMoreEvidence                     ? ThreadCard::Tint::danger
                                                                                       : ThreadCard::Tint::accent;
        findingCards.append({ finding.id, ThreadCard::Kind::finding, finding.title, finding.claim,
                              displayName(finding.status).toUpper(), cardTint, read.supportCount,
                              read.complicationCount, int(read.caseIDs.size()) });
    }
    m_findingCards->setRows(findingCards);
    m_findingCount->setText(QString::number(findings.size()));
    m_noFindings->setVisible(findings.isEmpty());
    m_findingList->setVisible(!findings.isEmpty());
    fitHeight(m_findingList);
}

void ResearchQuestionDetail::showReadingPending(const ResearchQuestion &question)
{
    m_readingCard->setTint(BrevaneColor::accent());
    m_headline->clear();
    m_readingIcon->hide();
    m_readingBody->hide();
    // The spinner turns only while the state is reading; with no reading and none under way its
    // place stays empty.
    m_readingSpinner->setVisible(m_state.isReadingThread());
    // Cards of the question left behind would open its findings: none is listed until this question's arrive.
    m_findingCards->setRows({});
    // The number comes from the findings the state already holds, so it can stand before the cards
    // arrive.
    m_findingCount->setText(QString::number(m_state.findings(question).size()));
    // Whether the thread is empty is not settled until its reading is there, so neither the empty
    // notice nor the list is shown.
    m_noFindings->hide();
    m_findingList->hide();
    fitHeight(m_findingList);
}

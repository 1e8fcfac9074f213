/*
 * Shows the export screen on top of ExportsState, which holds the data, the chosen tab and the
 * options. Picking a tab sets the state's section; its sectionChanged signal then makes
 * buildSection replace the body with the cards of that section. Each card that shows live data
 * appends a closure to m_refreshers, and refresh runs them all whenever the state changes or the
 * writer starts or ends a file. Clicks and check boxes go the other way, straight to the state,
 * and their effect comes back through those signals. Closures hold plain pointers to their card's
 * widgets, so the list must be emptied before the cards go. The preview boxes lay out only the
 * part of a text that their eight lines can show.
 */
#include "ExportsView.h"

#include "ExportProgressBar.h"
#include "ExportWriter.h"
#include "MethodologyReportView.h"
#include "ReportSymbols.h"
#include "TranscriptExportList.h"

#include "design/BrevaneAccentButtonStyle.h"
#include "design/BrevaneAlert.h"
#include "design/BrevaneButton.h"
#include "design/BrevaneCard.h"
#include "design/BrevaneColor.h"
#include "design/BrevaneEyebrow.h"
#include "design/BrevaneFont.h"
#include "design/BrevaneSymbolView.h"
#include "design/BrevaneText.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QShowEvent>
#include <QTabBar>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The text of a preview box. It holds only the start of the text that the box's lines can show: a matrix with a
// column per interview has a first line of many thousands of characters, and laying all of it out would freeze
// the window for what is never seen. A copy that reaches the end of what it holds takes the rest of the text too.
class PreviewText : public QTextEdit
{
public:
    using QTextEdit::QTextEdit;

    const QString &fullText() const { return m_full; }
    // Shows the start of `text` that `lines` lines of `width` pixels can hold, at most.
    void showStartOf(const QString &text, int width, int lines)
    {
        // Stored before the length is worked out, because shownLength reads m_full and not an
        // argument.
        m_full = text;
        const QString shown = text.left(shownLength(width, lines));
        // The same start is left in place, since setPlainText would drop the selection and lay the
        // text out again. Lengths are compared first, so the document is turned back into a string
        // only when they match.
        if (shown.size() == m_shownLength && toPlainText().size() == shown.size() && toPlainText() == shown)
            return;
        m_shownLength = shown.size();
        setPlainText(shown);
    }

protected:
    QMimeData *createMimeDataFromSelection() const override
    {
        const QTextCursor cursor = textCursor();
        // The default copy is right when the whole text is in the document, or when the selection
        // stops short of the cut.
        if (m_shownLength >= m_full.size() || cursor.selectionEnd() < m_shownLength)
            return QTextEdit::createMimeDataFromSelection();
        auto *data = new QMimeData;
        // Document positions count one for each character and each line break, so they serve as
        // indices into the full text. With 5,000 characters of which 1,920 are shown, selecting
        // 1,900 to 1,920 copies the last 3,100.
        data->setText(m_full.mid(cursor.selectionStart()));
        return data;
    }

private:
    // An upper bound on the characters the lines can show: each block takes at least one line, and a line holds no
    // more than twice the characters of fixed pitch that fit its width (narrower fallback glyphs and marks).
    qsizetype shownLength(int width, int lines) const
    {
        // At least one pixel, so that a font reporting no width cannot cause a division by zero
        // below.
        const qreal pitch = std::max(1.0, QFontMetricsF(font()).horizontalAdvance(u'0'));
        // The added one rounds a partly fitting character up. A width of 300 at a pitch of 6 gives
        // 2 * (50 + 1) = 102 characters a line.
        const qsizetype perLine = 2 * (qsizetype(width / pitch) + 1);
        qsizetype position = 0;
        // Walks block by block and spends the lines as it goes. With 8 lines of 102 characters, a
        // first block of 250 counts as (250 + 101) / 102 = 3 lines, which leaves 5 lines, at most
        // 510 characters, for the next block.
        for (int line = 0; line < lines && position < m_full.size();) {
            const qsizetype blockEnd = m_full.indexOf(u'\n', position);
            const qsizetype length = (blockEnd < 0 ? m_full.size() : blockEnd) - position;
            const qsizetype taken = std::min(length, qsizetype(lines - line) * perLine);
            // Rounds up to whole lines, and an empty block still costs one; without that minimum,
            // a run of blank lines would not use up the lines. The sum cannot pass `lines`,
            // because `taken` is limited to what the remaining lines hold.
            line += int(std::max<qsizetype>(1, (taken + perLine - 1) / perLine));
            position += taken;
            // Either the remaining lines ended inside this block or it was the last one. In the
            // second case position equals the size of the text, so the check for a surrogate does
            // not look past the end.
            if (taken < length || blockEnd < 0) {
                // Never between the halves of a surrogate pair.
                return position > 0 && position < m_full.size() && m_full.at(position - 1).isHighSurrogate()
                    ? position - 1
                    : position;
            }
            ++position; // the line break
        }
        return std::min(position, m_full.size());
    }

    // The whole text as given, kept for copying and for taking a longer start when the box grows
    // wider.
    QString m_full;
    // How many UTF-16 units of m_full were put in the document; a value below m_full.size() means
    // the text was cut.
    qsizetype m_shownLength = 0;
};

// A preview of the start of a file: monospaced, selectable, wrapped to the card's width and cut after eight
// lines, on paper in a rounded hairline.
class PreviewBox : public QWidget
{
public:
    // Limits both the characters laid out and the height of the box, so the two stay in step.
    static constexpr int shownLines = 8;

    explicit PreviewBox(QWidget *parent)
        : QWidget(parent)
        , m_text(new PreviewText(this))
    {
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPixelSize(10);
        // PreviewText estimates its characters per line from this font, so it has to be the one
        // the text is laid out in.
        m_text->setFont(font);
        m_text->document()->setDefaultFont(font);
        m_text->setReadOnly(true);
        m_text->setAcceptRichText(false);
        // Comes after setReadOnly, which sets these flags itself and would take away selecting
        // with the keyboard.
        m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        // CSV lines can be long without a space; breaking anywhere keeps them inside the box,
        // which has no horizontal scroll bar to reach the rest.
        m_text->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        m_text->setFrameShape(QFrame::NoFrame);
        m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Without a margin the document is as tall as its lines, which is what fitHeight compares
        // with multiples of the line height.
        m_text->document()->setDocumentMargin(0);
        m_text->setAccessibleName(QStringLiteral("Preview"));
        m_text->viewport()->setAutoFillBackground(false);
        // The transparent background lets the rounded paper drawn in paintEvent show behind the
        // text.
        m_text->setStyleSheet(QStringLiteral("QTextEdit { background: transparent; color: %1; }")
                                  .arg(BrevaneColor::inkSoft().current().name()));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(8, 8, 8, 8);
        layout->addWidget(m_text);
    }

    void setText(const QString &text)
    {
        // Every refresh calls this for every card on the tab, mostly with the text already held,
        // so equal text must cost no layout. An empty text in a new box returns here too, and its
        // height is then fitted by the first resize event.
        if (m_text->fullText() == text) {
            return;
        }
        m_text->showStartOf(text, textWidth(), shownLines);
        fitHeight();
    }

    QString text() const { return m_text->fullText(); }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // Only the width decides how the text wraps. Fitting the height resizes this box again,
        // and returning on an unchanged width keeps that from going round in circles.
        if (event->size().width() == event->oldSize().width()) {
            return;
        }
        // A wider box can hold more characters on its eight lines, so the start is measured again
        // from the full text.
        m_text->showStartOf(m_text->fullText(), textWidth(), shownLines);
        fitHeight();
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(BrevaneColor::paperLine().current(), 1));
        painter.setBrush(BrevaneColor::paper().current());
        // The half pixel inset puts the centre of the one pixel pen in the middle of a pixel row,
        // which keeps the hairline sharp and inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }

private:
    // Takes off the layout's margins of 8 on each side, so a box of 300 gives 284. The floor of 40
    // covers a box that has not been given a real width yet; change it together with the margins.
    int textWidth() const { return std::max(40, width() - 16); }

    void fitHeight()
    {
        // The wrap width must be set before the size is read, or the height would belong to
        // another wrapping.
        m_text->document()->setTextWidth(textWidth());
        const int lineHeight = QFontMetrics(m_text->font()).lineSpacing();
        const int height = int(std::ceil(m_text->document()->size().height()));
        // With a line height of 12, three lines give 36, while a text that wraps to twenty is cut
        // from 240 to 96. An empty text keeps one line of 12. The cut matters because the
        // characters laid out are an upper bound and may fill more than eight lines.
        m_text->setFixedHeight(std::clamp(height, lineHeight, shownLines * lineHeight));
    }

    PreviewText *m_text;
};

using Paper = PaperSurface<QWidget>;

// Zero takes the plural, as in "0 codes".
QString plural(qsizetype count, const QString &singular, const QString &pluralForm)
{
    return count == 1 ? singular : pluralForm;
}

} // namespace

// The progress bar is given the state's writer while the members are initialised, so m_state has
// to stay declared before m_progress in the class.
ExportsView::ExportsView(ProjectSession &session, QWidget *parent)
    : PaperSurface(parent)
    , m_state(new ExportsState(session, this))
    , m_sections(new QTabBar(this))
    , m_progress(new ExportProgressBar(m_state->writer(), this))
{
    ReportSymbols::ensureRegistered();
    setWindowTitle(tr("Reports & Exports"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *header = new QWidget(this);
    auto *headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(20, 20, 20, 8);
    headerLayout->setSpacing(4);
    auto *intro = new BrevaneText(tr("Export your coding for write-up and analysis. Everything is generated on this "
                                     "computer from the current project."),
                                  BrevaneFont::system(13), BrevaneColor::inkSoft(), header);
    intro->setWordWrap(true);
    headerLayout->addWidget(intro);
    // A tab's index is its place in sections(), not the value of the enumerator, which starts at
    // 1. Both directions below convert through that list.
    for (ExportsState::ReportSection section : ExportsState::sections()) {
        m_sections->addTab(ExportsState::title(section));
    }
    m_sections->setAccessibleName(tr("Section"));
    m_sections->setDrawBase(false);
    m_sections->setExpanding(false);
    m_sections->setCurrentIndex(int(ExportsState::sections().indexOf(m_state->selectedSection())));
    headerLayout->addWidget(m_sections, 0, Qt::AlignLeft);
    layout->addWidget(header);

    // The body takes all the height left over, and the progress bar sits beneath it outside the
    // sections, so it survives a change of tab while a file is being written.
    m_body = new QVBoxLayout;
    m_body->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(m_body, 1);
    layout->addWidget(m_progress);

    // Connected only after the tabs are in and the current one is set: adding the first tab makes
    // it current, and that signal would have overwritten the state's section.
    connect(m_sections, &QTabBar::currentChanged, this, [this](int index) {
        // An index outside the list, such as the -1 of a bar without a current tab, falls back to
        // the matrices.
        m_state->setSelectedSection(ExportsState::sections().value(index, ExportsState::ReportSection::matrices));
    });
    connect(m_state, &ExportsState::sectionChanged, this, [this] {
        // Needed when the section was changed from elsewhere. After a click the bar already has
        // this index, and setting it again emits nothing.
        m_sections->setCurrentIndex(int(ExportsState::sections().indexOf(m_state->selectedSection())));
        buildSection();
    });
    connect(m_state, &ExportsState::changed, this, &ExportsView::refresh);
    // Whether a button is enabled depends on the writer being idle, so both ends of a write have
    // to refresh the cards.
    connect(&m_state->writer(), &ExportWriter::started, this, &ExportsView::refresh);
    connect(&m_state->writer(), &ExportWriter::ended, this, &ExportsView::refresh);
    connect(m_state, &ExportsState::loadErrorChanged, this, &ExportsView::showLoadError);
    connect(m_state, &ExportsState::saveErrorChanged, this, &ExportsView::showSaveError);
    buildSection();
}

void ExportsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A spontaneous event comes from the window system, for example when a minimised window is
    // restored. Only a show by the application itself, such as coming back to this screen, reads
    // the project again.
    if (!event->spontaneous()) {
        m_state->load();
    }
}

void ExportsView::buildSection()
{
    // The closures point at widgets of the section being left, so they go first; a refresh after
    // the widgets were deleted would reach freed memory.
    m_refreshers.clear();
    if (m_content) {
        // deleteLater waits for the event loop, so hiding is what takes the old section off the
        // screen at once.
        m_content->hide();
        // The report stays for the next visit: tearing down a long report froze the window for as long as the
        // study was large.
        if (m_content != m_methodologyColumn) {
            m_content->deleteLater();
        }
        m_content = nullptr;
    }
    const ExportsState::ReportSection section = m_state->selectedSection();
    // The methodology column is made on the first visit and afterwards only hidden and shown. It
    // adds no refreshers, so this branch returns without a refresh.
    if (section == ExportsState::ReportSection::methodology) {
        if (!m_methodologyColumn) {
            m_methodologyColumn = new QWidget(this);
            auto *columnLayout = new QVBoxLayout(m_methodologyColumn);
            columnLayout->setContentsMargins(20, 0, 20, 20);
            m_methodology = new MethodologyReportView(m_state->session(), m_methodologyColumn);
            columnLayout->addWidget(m_methodology);
            m_body->addWidget(m_methodologyColumn);
        } else {
            // Shown again, it generates the report again.
            m_methodologyColumn->show();
        }
        // Recorded as the current content so that the next change of tab hides it like any other
        // section.
        m_content = m_methodologyColumn;
        return;
    }

    auto *scroll = new QScrollArea(this);
    // The column follows the width of the viewport, which makes descriptions wrap and sends the
    // preview boxes the resize events they measure by.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *column = new Paper(scroll);
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(20, 12, 20, 20);
    columnLayout->setSpacing(12);
    // The scope options shape only these exports. The transcript list shows every recording and
    // the full package ignores the options, so neither gets the scope cards.
    if (section == ExportsState::ReportSection::codebook || section == ExportsState::ReportSection::matrices
        || section == ExportsState::ReportSection::quotations) {
        columnLayout->addWidget(scopeSummaryCard());
        columnLayout->addWidget(scopeOptionsCard());
    }

    ExportsState *state = m_state;
    // Captures by reference because it is used only inside this function. The closures it passes
    // on outlive the call, so they copy the state pointer and the member pointer instead. Cards
    // made here share one rule: a scoped code with an accepted quotation.
    const auto codedCard = [&](const QString &icon, const QString &title, const QString &subtitle,
                               const QString &action, std::function<QString()> preview, void (ExportsState::*run)()) {
        columnLayout->addWidget(exportCard(
            icon, title, subtitle, action, std::move(preview), [state] { return state->canExportCodedWork(); },
            ExportsState::codedWorkHint(), [state, run] { (state->*run)(); }));
    };
    switch (section) {
    case ExportsState::ReportSection::transcripts:
        columnLayout->addWidget(transcriptList());
        break;
    case ExportsState::ReportSection::codebook:
        codedCard(
            QStringLiteral("tag"), tr("Codebook — Word Document"),
            tr("Every code with its definition, hierarchy, and accepted usage count — a standalone artifact for "
               "a collaborator or reviewer, independent of any transcript or matrix."),
            tr("Export Word"), [state] { return state->codebookPreview(); }, &ExportsState::exportCodebookWord);
        // Previews the same text as the Word card above; the two differ only in the file they
        // write.
        codedCard(
            QStringLiteral("tag"), tr("Codebook — CSV"),
            tr("The same codebook as a flat CSV — for spreadsheet tools or scripts."), tr("Export CSV"),
            [state] { return state->codebookPreview(); }, &ExportsState::exportCodebookCSV);
        break;
    case ExportsState::ReportSection::matrices:
        codedCard(
            QStringLiteral("tablecells"), tr("Code Matrix — Codes × Recordings"),
            tr("A CSV grid of how many accepted quotes each code has in each recording, with row and column "
               "totals. Pivot-ready for Excel."),
            tr("Export CSV"), [state] { return state->matrixByRecordingPreview(); },
            &ExportsState::exportMatrixByRecording);
        codedCard(
            QStringLiteral("person.2"), tr("Code Matrix — Codes × Speakers"),
            tr("The same frequency grid broken down by speaker instead of recording — see which codes each "
               "participant drives."),
            tr("Export CSV"), [state] { return state->matrixBySpeakerPreview(); },
            &ExportsState::exportMatrixBySpeaker);
        codedCard(
            QStringLiteral("tablecells.badge.ellipsis"), tr("Excel Workbook — All Matrices, Codebook & Summary"),
            tr("A single .xlsx with every matrix, the full codebook, and a project summary — one file for "
               "spreadsheet analysis instead of juggling separate CSVs."),
            tr("Export Excel"), [state] { return state->workbookPreview(); }, &ExportsState::exportWorkbook);
        break;
    case ExportsState::ReportSection::quotations:
        codedCard(
            QStringLiteral("doc.richtext"), tr("Quote Table — Word Document"),
            tr("Every accepted quote grouped under its code with definition and citation (speaker · recording "
               "· timecode) — the quotations appendix for a write-up."),
            tr("Export Word"), [state] { return state->quoteTablePreview(); }, &ExportsState::exportQuoteTable);
        break;
    case ExportsState::ReportSection::fullPackage:
        // Built without codedCard because its rule is another one: the package can be exported as
        // soon as there is a recording, even when nothing is coded.
        columnLayout->addWidget(exportCard(
            QStringLiteral("archivebox"), tr("Full Research Package"),
            tr("Everything this project can produce, bundled into one self-describing .zip — transcripts, codebook, "
               "matrices, quotations, methodology report, and the full audit trail — ready to hand to an IRB or a "
               "collaborator."),
            tr("Export Full Package"), [state] { return state->fullPackagePreview(); },
            [state] { return state->canExportPackage(); }, ExportsState::packageHint(),
            [state] { state->exportFullPackage(); }));
        break;
    // Has already returned above; it is named here so that the switch lists every section and the
    // compiler can point out a new one.
    case ExportsState::ReportSection::methodology:
        break;
    }
    columnLayout->addStretch(1);
    // QScrollArea needs the widget's layout to be in place before it is handed over, so this
    // follows the building of the column.
    scroll->setWidget(column);
    m_content = scroll;
    m_body->addWidget(m_content);
    // The cards are built without figures, previews or button states; this first run fills them in
    // from what the state holds now.
    refresh();
}

void ExportsView::refresh()
{
    // Refreshers run often and must give the same result when nothing changed. None may switch the
    // tab, since buildSection clears the list being walked here.
    for (const std::function<void()> &refresher : std::as_const(m_refreshers)) {
        refresher();
    }
}

// `preview` and `isEnabled` are asked again at every refresh, so they must read the state and not
// a copy made when the card was built. `disabledHint` is fixed and is used only while `isEnabled`
// says no.
QWidget *ExportsView::exportCard(const QString &icon, const QString &title, const QString &subtitle,
                                 const QString &actionTitle, std::function<QString()> preview,
                                 std::function<bool()> isEnabled, const QString &disabledHint,
                                 std::function<void()> action)
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto *top = new QHBoxLayout;
    top->setSpacing(12);
    auto *symbol = new BrevaneSymbolView(icon, 22, BrevaneColor::accent(), content);
    symbol->setFixedWidth(32);
    top->addWidget(symbol, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(new BrevaneText(title, BrevaneFont::serif(15, QFont::DemiBold), BrevaneColor::ink(), content));
    auto *description = new BrevaneText(subtitle, BrevaneFont::system(12), BrevaneColor::inkSoft(), content);
    description->setWordWrap(true);
    texts->addWidget(description);
    top->addLayout(texts, 1);
    auto *button = new BrevaneButton(actionTitle, BrevaneAccentButtonStyle(), content);
    // Several cards carry the same button text, so the title is added to tell them apart for a
    // screen reader, as in "Export CSV: Codebook — CSV".
    button->setAccessibleName(actionTitle + QStringLiteral(": ") + title);
    top->addWidget(button, 0, Qt::AlignTop);
    column->addLayout(top);

    auto *previewColumn = new QVBoxLayout;
    previewColumn->setSpacing(4);
    previewColumn->addWidget(
        new BrevaneText(tr("Preview"), BrevaneFont::system(11, QFont::DemiBold), BrevaneColor::inkFaint(), content));
    auto *box = new PreviewBox(content);
    previewColumn->addWidget(box);
    column->addLayout(previewColumn);

    connect(button, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
    ExportWriter *writer = &m_state->writer();
    ExportsState *state = m_state;
    m_refreshers.append(
        [button, box, state, writer, preview = std::move(preview), isEnabled = std::move(isEnabled), disabledHint] {
            // One export at a time: while a file is being written the other buttons wait for it.
            const bool possible = isEnabled();
            const bool enabled = possible && !writer->isWriting();
            button->setEnabled(enabled);
            // The card's own rule outranks the wait. With nothing to export while another file is
            // being written, the tooltip tells what is missing, because waiting would not enable
            // the button.
            button->setToolTip(enabled        ? ExportsState::enabledHint()
                                   : possible ? ExportsView::tr("Another export is being written.")
                                              : state->disabledHint(disabledHint));
            box->setText(preview());
        });
    return brevaneCard(content);
}

QWidget *ExportsView::scopeSummaryCard()
{
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // The value and label of each figure, in the order of the `figures` array in the refresher.
    // Both loops count to 4, so a fifth figure needs all three places changed.
    QList<std::pair<BrevaneText *, BrevaneText *>> metrics;
    for (int index = 0; index < 4; ++index) {
        auto *metric = new QVBoxLayout;
        metric->setSpacing(2);
        auto *value = new BrevaneText(QString(), BrevaneFont::serif(22, QFont::DemiBold), BrevaneColor::ink(), content);
        QFont labelFont = BrevaneFont::system(10, QFont::Bold);
        labelFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
        auto *label = new BrevaneText(QString(), labelFont, BrevaneColor::inkFaint(), content);
        metric->addWidget(value);
        metric->addWidget(label);
        row->addLayout(metric, 1);
        metrics.append(std::make_pair(value, label));
    }
    ExportsState *state = m_state;
    m_refreshers.append([state, metrics] {
        const qsizetype codes = state->scopedCodes().size();
        const qint64 quotes = state->acceptedQuoteCountForScope();
        const qsizetype recordings = state->scopedRecordings().size();
        const qsizetype speakers = state->scopedSpeakers().size();
        const std::pair<qsizetype, QString> figures[] = {
            { codes, plural(codes, QStringLiteral("code"), QStringLiteral("codes")) },
            { quotes, QStringLiteral("accepted quotes") },
            { recordings, plural(recordings, QStringLiteral("recording"), QStringLiteral("recordings")) },
            { speakers, plural(speakers, QStringLiteral("speaker"), QStringLiteral("speakers")) },
        };
        for (int index = 0; index < 4; ++index) {
            // An en dash until the project has been read: 0 would claim an empty project.
            metrics[index].first->setText(state->hasRead() ? QString::number(figures[index].first)
                                                           : QStringLiteral("\u2013"));
            metrics[index].second->setText(figures[index].second.toUpper());
        }
    });
    return brevaneCard(content);
}

QWidget *ExportsView::scopeOptionsCard()
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new BrevaneEyebrow(tr("Export Scope"), content));
    auto *unused = new QCheckBox(tr("Include unused codes as empty rows/sections"), content);
    unused->setToolTip(tr("Leave coverage gaps visible in the exported artifact."));
    auto *uncoded = new QCheckBox(tr("Include uncoded recordings and speakers"), content);
    uncoded->setToolTip(tr("Keep columns for sources with zero accepted quotes in scope."));
    column->addWidget(unused);
    column->addWidget(uncoded);
    column->addWidget(new BrevaneText(tr("Previews below update with this scope before you save a file."),
                                      BrevaneFont::system(11), BrevaneColor::inkSoft(), content));
    ExportsState *state = m_state;
    // The setters also run when a refresh ticks a box. A new box starts unticked while the option
    // may be on, so the first refresh emits toggled with the value the state already holds.
    connect(unused, &QCheckBox::toggled, state, &ExportsState::setIncludeUnusedCodes);
    connect(uncoded, &QCheckBox::toggled, state, &ExportsState::setIncludeUncodedSources);
    // The options live in the state and outlast the card, so a card built after a change of tab
    // takes its ticks from there.
    m_refreshers.append([state, unused, uncoded] {
        unused->setChecked(state->includeUnusedCodes());
        uncoded->setChecked(state->includeUncodedSources());
    });
    return brevaneCard(content);
}

// Holds a message and a list, of which at most one is visible: neither before the first read, the
// message for a project read without recordings, and the list as soon as there are any.
QWidget *ExportsView::transcriptList()
{
    auto *holder = new QWidget;
    auto *holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    auto *empty = new BrevaneText(tr("No recordings in this project yet."), BrevaneFont::system(13),
                                  BrevaneColor::inkSoft(), holder);
    auto *list = new TranscriptExportList(*m_state, holder);
    QWidget *card = brevaneCard(list, holder);
    holderLayout->addWidget(empty);
    holderLayout->addWidget(card);
    ExportsState *state = m_state;
    // The model tells the list only what changed, so the current row and the focus stay where they are.
    m_refreshers.append([state, list, empty, card] {
        list->rows()->setRows(state->recordings());
        // Until a read has brought the recordings the tab stays bare: none held yet is not none in the project.
        empty->setVisible(state->hasRead() && state->recordings().isEmpty());
        card->setVisible(!state->recordings().isEmpty());
    });
    return holder;
}

void ExportsView::showLoadError()
{
    const std::optional<AppAlertError> &error = m_state->loadError();
    // The signal only says that the error changed, which includes its being cleared, so there may
    // be nothing to show.
    if (!error) {
        return;
    }
    QMessageBox *alert = BrevaneAlert::error(this, tr("Couldn't Read Project Data"), error->message);
    // finished is emitted however the alert is closed, so the state lets go of the error with
    // Escape as well as with the button.
    connect(alert, &QDialog::finished, m_state, &ExportsState::dismissLoadError);
    // open returns at once and blocks only this window, so background work keeps delivering its
    // results while the alert is up.
    alert->open();
}

void ExportsView::showSaveError()
{
    const std::optional<AppAlertError> &error = m_state->saveError();
    // A screen the researcher has left leaves the alert to the project window.
    if (!error || !isVisible()) {
        return;
    }
    QMessageBox *alert = BrevaneAlert::error(this, ExportsState::saveErrorTitle(), error->message);
    connect(alert, &QDialog::finished, m_state, &ExportsState::dismissSaveError);
    alert->open();
}

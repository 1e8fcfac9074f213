/*
 * Shows the methodology report and its actions on top of a state object that does the work. Three
 * stacked pages follow the state's phase, and the action bar is visible only beside a finished
 * report. Showing the view starts a generation; the state signals each phase, and on success the
 * view builds a new text document from the styled result. Failed saves come by a separate signal
 * and open an alert, whose closing clears the error in the state.
 */
#include "MethodologyReportView.h"

#include "ExportProgressBar.h"
#include "MethodologyReportState.h"
#include "ReportSymbols.h"

#include "design/BrevaneAccentButtonStyle.h"
#include "design/BrevaneAlert.h"
#include "design/BrevaneButton.h"
#include "design/BrevaneColor.h"
#include "design/BrevaneEmptyState.h"
#include "design/BrevaneFont.h"
#include "design/BrevaneGhostButtonStyle.h"
#include "design/BrevaneSpinner.h"
#include "design/BrevaneText.h"

#include <BrevaneExport/StyledTextLayout.h>

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QTextDocument>

namespace {

// On screen the report follows the window's appearance: default text in ink, the greys of dates and notes in the
// two softer inks.
QColor screenColour(std::optional<double> greyLevel)
{
    if (!greyLevel) {
        return BrevaneColor::ink().current();
    }
    // The limit itself belongs to the fainter ink: a level of 0.41 gives inkSoft, 0.42 gives
    // inkFaint.
    return *greyLevel < 0.42 ? BrevaneColor::inkSoft().current() : BrevaneColor::inkFaint().current();
}

// The strip under the report that holds the buttons, on raised paper with a one-pixel line along
// its top edge. The line is painted after the fill, which would otherwise cover it.
class ActionBar : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), BrevaneColor::paperRaised().current());
        painter.fillRect(QRect(0, 0, width(), 1), BrevaneColor::paperLine().current());
    }
};

} // namespace

// Members are built in the order the header declares them: the stack and the action bar have to
// exist before the widgets parented to them, and the state before the progress bar, which takes
// its writer.
MethodologyReportView::MethodologyReportView(ProjectSession &session, QWidget *parent)
    : PaperSurface(parent)
    , m_state(new MethodologyReportState(session, this))
    , m_pages(new QStackedWidget(this))
    , m_generatingPage(new QWidget(m_pages))
    , m_failedPage(new QWidget(m_pages))
    , m_failedLayout(new QVBoxLayout(m_failedPage))
    , m_report(new QTextBrowser(m_pages))
    , m_actionBar(new ActionBar(this))
    , m_copy(new BrevaneButton(tr("Copy to Clipboard"), BrevaneGhostButtonStyle(), m_actionBar))
    , m_save(new BrevaneButton(tr("Save As"), BrevaneAccentButtonStyle(), m_actionBar))
    , m_saveMenu(new QMenu(this))
    , m_progress(new ExportProgressBar(m_state->writer(), this))
{
    // Comes before the buttons below are given their symbols, so that the resource file is in
    // place when they are looked up.
    ReportSymbols::ensureRegistered();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *header
        = new BrevaneText(tr("Methodology Report"), BrevaneFont::serif(15, QFont::DemiBold), BrevaneColor::ink(), this);
    header->setContentsMargins(12, 12, 12, 12);
    header->setAlignment(Qt::AlignHCenter);
    layout->addWidget(header);

    auto *generating = new QVBoxLayout(m_generatingPage);
    generating->setSpacing(12);
    generating->addStretch(1);
    generating->addWidget(new BrevaneSpinner(24, m_generatingPage), 0, Qt::AlignHCenter);
    generating->addWidget(
        new BrevaneText(tr("Generating report..."), BrevaneFont::system(13), BrevaneColor::inkSoft(), m_generatingPage),
        0, Qt::AlignHCenter);
    generating->addStretch(1);
    m_failedLayout->setContentsMargins(0, 0, 0, 0);

    m_report->setReadOnly(true);
    // A link in the report must not make the browser navigate away, which would replace the report
    // with the link's target.
    m_report->setOpenLinks(false);
    m_report->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_report->setFrameShape(QFrame::NoFrame);
    m_report->setMinimumHeight(240);
    m_report->setAccessibleName(tr("Methodology report"));
    // Both the viewport's own fill and the style sheet's background are switched off so that the
    // paper surface shows behind the text.
    m_report->viewport()->setAutoFillBackground(false);
    m_report->setStyleSheet(QStringLiteral("QTextBrowser { background: transparent; }"));

    m_pages->addWidget(m_generatingPage);
    m_pages->addWidget(m_failedPage);
    m_pages->addWidget(m_report);
    layout->addWidget(m_pages, 1);

    m_copy->setSymbol(QStringLiteral("doc.on.doc"));
    m_save->setSymbol(QStringLiteral("arrow.down.doc"));
    m_saveMenu->addAction(tr("Word (.docx)"), m_state, &MethodologyReportState::saveAsWord);
    m_saveMenu->addAction(tr("PDF"), m_state, &MethodologyReportState::saveAsPDF);
    m_saveMenu->addAction(tr("Markdown (.md)"), m_state, &MethodologyReportState::saveToFile);
    // The point (0, height) is the button's lower left corner, so the menu opens directly below
    // it. popup() returns at once and does not block as exec() would.
    connect(m_save, &QAbstractButton::clicked, this,
            [this] { m_saveMenu->popup(m_save->mapToGlobal(QPoint(0, m_save->height()))); });
    connect(m_copy, &QAbstractButton::clicked, this, [this] {
        QClipboard *clipboard = QApplication::clipboard();
        clipboard->clear();
        clipboard->setText(m_state->reportMarkdown());
    });
    auto *bar = new QHBoxLayout(m_actionBar);
    bar->setContentsMargins(12, 12, 12, 12);
    bar->setSpacing(12);
    bar->addWidget(m_copy);
    bar->addStretch(1);
    bar->addWidget(m_save);
    layout->addWidget(m_actionBar);
    layout->addWidget(m_progress);

    connect(m_state, &MethodologyReportState::phaseChanged, this, &MethodologyReportView::showPhase);
    connect(m_state, &MethodologyReportState::saveErrorChanged, this, &MethodologyReportView::showSaveError);
    // The state was built before the signals were connected, so its starting phase is shown by
    // hand; until the first generation ends that is the spinner page.
    showPhase();
}

void MethodologyReportView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. The report is then still on screen and is not generated again.
    if (!event->spontaneous()) {
        m_state->generateReport();
    }
}

void MethodologyReportView::showPhase()
{
    switch (m_state->phase()) {
    case MethodologyReportState::Phase::generating:
        m_pages->setCurrentWidget(m_generatingPage);
        m_actionBar->setVisible(false);
        break;
    case MethodologyReportState::Phase::failed: {
        // takeAt() hands over the layout item but not its widget, so both are deleted. This waits
        // until the next failure and is not done on Retry, because Retry is called from that very
        // widget; the generating phase merely switches pages.
        while (QLayoutItem *item = m_failedLayout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        m_failedLayout->addWidget(new BrevaneEmptyState(
            QStringLiteral("exclamationmark.triangle"), tr("Generation Failed"),
            m_state->errorMessage().value_or(QString()), tr("Retry"), [this] { m_state->generateReport(); },
            m_failedPage));
        m_pages->setCurrentWidget(m_failedPage);
        m_actionBar->setVisible(false);
        break;
    }
    case MethodologyReportState::Phase::shown: {
        std::unique_ptr<QTextDocument> document
            = StyledTextLayout::textDocument(m_state->reportAttributed(), QApplication::font(), &screenColour);
        document->setDocumentMargin(12);
        QTextDocument *shown = document.release();
        // Ownership passes from the unique_ptr to the browser. The parent also serves as the mark
        // by which the next run recognises a document made here.
        shown->setParent(m_report);
        // The browser drops its own first document itself; the reports shown before are this view's to delete.
        QTextDocument *previous = m_report->document();
        // Has to be asked before setDocument(), which may delete the old document and leave the
        // pointer unusable.
        const bool previousIsOurs = previous && previous->parent() == m_report;
        m_report->setDocument(shown);
        if (previousIsOurs) {
            previous->deleteLater();
        }
        m_pages->setCurrentWidget(m_report);
        m_actionBar->setVisible(true);
        break;
    }
    }
}

void MethodologyReportView::showSaveError()
{
    const std::optional<AppAlertError> &error = m_state->saveError();
    // A screen the researcher has left leaves the alert to the project window.
    if (!error || !isVisible()) {
        return;
    }
    QMessageBox *alert = BrevaneAlert::error(this, MethodologyReportState::saveErrorTitle(), error->message);
    // finished() covers every way of closing the alert. Dismissing emits saveErrorChanged, which
    // calls this method once more; it then finds no error and returns, so no second alert opens.
    connect(alert, &QDialog::finished, m_state, &MethodologyReportState::dismissSaveError);
    alert->open();
}

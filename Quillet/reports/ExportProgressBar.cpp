/*
 * Shows one ExportWriter's progress and outcome in a strip that decides for itself whether to be
 * visible. The writer's signals lead to showProgress() or showEnd(), which fill the widgets, set
 * m_hasNews and call updateVisibility(). Whether a strip with news shows also depends on the other
 * strips of the same writer, so a strip tells the writer when it appears or goes, and the writer's
 * displaysChanged() makes each strip decide again.
 */
#include "ExportProgressBar.h"

#include "ExportWriter.h"

#include "design/BrevaneButton.h"
#include "design/BrevaneColor.h"
#include "design/BrevaneFont.h"
#include "design/BrevaneGhostButtonStyle.h"
#include "design/BrevaneText.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QProgressBar>
#include <QTimer>

ExportProgressBar::ExportProgressBar(ExportWriter &writer, QWidget *parent)
    : QWidget(parent)
    , m_writer(&writer)
    , m_status(new BrevaneText(QString(), BrevaneFont::system(12), BrevaneColor::inkSoft(), this))
    , m_progress(new QProgressBar(this))
    , m_cancel(new BrevaneButton(tr("Cancel"), BrevaneGhostButtonStyle(), this))
    , m_hideTimer(new QTimer(this))
{
    m_status->setTextFormat(Qt::PlainText);
    m_status->setElideMode(Qt::ElideMiddle);
    m_progress->setRange(0, 1000);
    m_progress->setTextVisible(false);
    m_progress->setMaximumWidth(220);
    m_progress->setAccessibleName(tr("Export progress"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(20, 8, 20, 8);
    row->setSpacing(12);
    row->addWidget(m_status, 1);
    row->addWidget(m_progress);
    row->addWidget(m_cancel);
    setVisible(false);

    m_hideTimer->setSingleShot(true);
    m_hideTimer->setInterval(5000);
    // Hiding alone would not do: an outer strip's innerStripShows() goes by m_hasNews.
    connect(m_hideTimer, &QTimer::timeout, this, [this] {
        m_hasNews = false;
        updateVisibility();
    });
    connect(m_cancel, &QAbstractButton::clicked, &writer, &ExportWriter::cancel);
    connect(&writer, &ExportWriter::started, this, &ExportProgressBar::showProgress);
    connect(&writer, &ExportWriter::progressed, this, [this] {
        // A report that arrives once the job has stopped running must not replace the ending's
        // text and stop the hide timer.
        if (m_writer->isWriting())
            showProgress();
    });
    connect(&writer, &ExportWriter::finished, this,
            [this] { showEnd(tr("Saved \u201c%1\u201d.").arg(m_writer->fileName())); });
    connect(&writer, &ExportWriter::failed, this,
            [this] { showEnd(tr("Couldn\u2019t save \u201c%1\u201d.").arg(m_writer->fileName())); });
    connect(&writer, &ExportWriter::cancelled, this,
            [this] { showEnd(tr("Cancelled \u201c%1\u201d.").arg(m_writer->fileName())); });
    connect(&writer, &ExportWriter::displaysChanged, this, &ExportProgressBar::updateVisibility);
    // Made while an export is being written (the researcher came back to an export screen): show it at once.
    if (writer.isWriting())
        showProgress();
    // The writer sends displaysChanged() from the event loop, so the strips decide again after
    // this constructor has finished.
    writer.noteDisplaysChanged();
}

ExportProgressBar::~ExportProgressBar()
{
    // The writer may have been destroyed first; the QPointer is null then.
    if (m_writer)
        m_writer->noteDisplaysChanged();
}

QString ExportProgressBar::statusText() const
{
    return m_status->text();
}

void ExportProgressBar::showProgress()
{
    // A timer left running from the previous export's ending would clear m_hasNews while this
    // export is being written.
    m_hideTimer->stop();
    const QString file = m_writer->fileName();
    const QString step = m_writer->step();
    QString text = step.isEmpty() ? tr("Writing \u201c%1\u201d\u2026").arg(file)
                                  : tr("Writing \u201c%1\u201d \u2014 %2\u2026").arg(file, step);
    if (const int waiting = m_writer->waitingCount(); waiting > 0)
        text += waiting == 1 ? tr(" 1 more export waits.") : tr(" %1 more exports wait.").arg(waiting);
    m_status->setText(text);
    // A fraction of 0.375 becomes 375 of the bar's 1000 steps.
    m_progress->setValue(int(m_writer->fraction() * 1000));
    m_progress->setVisible(true);
    m_cancel->setVisible(true);
    m_hasNews = true;
    updateVisibility();
}

void ExportProgressBar::showEnd(const QString &text)
{
    m_status->setText(text);
    m_progress->setVisible(false);
    m_cancel->setVisible(false);
    m_hasNews = true;
    m_hideTimer->start();
    updateVisibility();
}

bool ExportProgressBar::innerStripShows() const
{
    if (!parentWidget())
        return false;
    // findChildren() searches the whole tree below the parent, so a strip in a nested screen is
    // found and one further out is not.
    for (const ExportProgressBar *other : parentWidget()->findChildren<ExportProgressBar *>()) {
        // The other strip's parent is asked for its visibility, not the strip itself, so the
        // answer does not depend on which strip decided first.
        if (other != this && other->m_writer == m_writer && other->m_hasNews && other->parentWidget()
            && other->parentWidget()->isVisible())
            return true;
    }
    return false;
}

void ExportProgressBar::updateVisibility()
{
    const bool show = m_hasNews && !innerStripShows();
    // isHidden() is this strip's own flag, whatever its ancestors do. Acting only on a difference
    // also ends the round that showEvent() starts: shown, displaysChanged(), decided again,
    // nothing to change.
    if (show == isHidden())
        setVisible(show);
}

void ExportProgressBar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // An outer strip showing the same news steps back.
    if (m_writer)
        m_writer->noteDisplaysChanged();
}

void ExportProgressBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), BrevaneColor::paperRaised().current());
    painter.fillRect(QRect(0, 0, width(), 1), BrevaneColor::paperLine().current());
}

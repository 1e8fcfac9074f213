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
    , m_writer(writer)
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
    connect(m_hideTimer, &QTimer::timeout, this, [this] { setVisible(false); });
    connect(m_cancel, &QAbstractButton::clicked, &m_writer, &ExportWriter::cancel);
    connect(&m_writer, &ExportWriter::started, this, &ExportProgressBar::showProgress);
    connect(&m_writer, &ExportWriter::progressed, this, &ExportProgressBar::showProgress);
    connect(&m_writer, &ExportWriter::finished, this, [this] {
        m_status->setText(tr("Saved \u201c%1\u201d.").arg(m_writer.fileName()));
        m_progress->setVisible(false);
        m_cancel->setVisible(false);
        m_hideTimer->start();
    });
    connect(&m_writer, &ExportWriter::ended, this, [this] {
        if (!m_hideTimer->isActive()) {
            setVisible(false); // failed (its alert says why) or cancelled
        }
    });
}

QString ExportProgressBar::statusText() const
{
    return m_status->text();
}

void ExportProgressBar::showProgress()
{
    m_hideTimer->stop();
    const QString step = m_writer.step();
    m_status->setText(step.isEmpty() ? tr("Writing \u201c%1\u201d\u2026").arg(m_writer.fileName())
                                     : tr("Writing \u201c%1\u201d \u2014 %2\u2026").arg(m_writer.fileName(), step));
    m_progress->setValue(int(m_writer.fraction() * 1000));
    m_progress->setVisible(true);
    m_cancel->setVisible(true);
    setVisible(true);
}

void ExportProgressBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), BrevaneColor::paperRaised().current());
    painter.fillRect(QRect(0, 0, width(), 1), BrevaneColor::paperLine().current());
}

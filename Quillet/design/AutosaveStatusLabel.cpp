/*
 * Shows the autosave state as a small mark followed by a short text. The dot and the symbol share
 * one row and refresh shows exactly one of them, so every change of m_status has to be followed by
 * a refresh, as setStatus does.
 */
#include "AutosaveStatusLabel.h"

#include "BrevaneColor.h"
#include "BrevaneFont.h"
#include "BrevaneSymbolView.h"
#include "BrevaneText.h"

#include <QHBoxLayout>
#include <QPainter>

namespace {

// The saving mark: a filled dot, deliberately not a spinner.
class SavingDot : public QWidget
{
public:
    explicit SavingDot(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(6, 6);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(BrevaneColor::accent().current());
        // Fills the whole fixed 6 × 6 area, which makes the ellipse a circle.
        painter.drawEllipse(QRectF(rect()));
    }
};

} // namespace

AutosaveStatusLabel::AutosaveStatusLabel(AutosaveStatus status, QWidget *parent)
    : QWidget(parent)
    , m_status(status)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    m_dot = new SavingDot(this);
    row->addWidget(m_dot, 0, Qt::AlignVCenter);
    m_symbol = new BrevaneSymbolView(QStringLiteral("checkmark.circle.fill"), 10, BrevaneColor::success(), this);
    row->addWidget(m_symbol, 0, Qt::AlignVCenter);
    m_text = new BrevaneText(QString(), BrevaneFont::system(10, QFont::Medium), BrevaneColor::inkSoft(), this);
    row->addWidget(m_text, 0, Qt::AlignVCenter);
    row->addStretch(1);
    // Called directly because setStatus ignores a status equal to the current one, which would
    // leave the text empty and both marks in place.
    refresh();
}

void AutosaveStatusLabel::setStatus(AutosaveStatus status)
{
    if (status == m_status)
        return;
    m_status = status;
    refresh();
}

QString AutosaveStatusLabel::text() const
{
    return m_text->text();
}

QString AutosaveStatusLabel::markSymbol() const
{
    // While saving, the symbol is hidden but still holds the checkmark that refresh gave it, so
    // its name must not be reported.
    return m_status == AutosaveStatus::saving ? QString() : m_symbol->symbolName();
}

QString AutosaveStatusLabel::textFor(AutosaveStatus status)
{
    switch (status) {
    case AutosaveStatus::saved:
        return tr("Saved");
    case AutosaveStatus::saving:
        return tr("Saving\u2026");
    case AutosaveStatus::failed:
        return tr("Not saved");
    }
    // Reached only by a value outside the three enumerators; the switch has no default case.
    return {};
}

void AutosaveStatusLabel::refresh()
{
    const bool saving = m_status == AutosaveStatus::saving;
    // A hidden widget takes no room in the row, so the text moves up to whichever mark is visible.
    m_dot->setVisible(saving);
    m_symbol->setVisible(!saving);
    if (m_status == AutosaveStatus::failed)
        m_symbol->setSymbol(QStringLiteral("exclamationmark.triangle.fill"), BrevaneColor::danger());
    else
        m_symbol->setSymbol(QStringLiteral("checkmark.circle.fill"), BrevaneColor::success());
    m_text->setText(textFor(m_status));
    // Read as one element: the mark alone means nothing to a screen reader.
    setAccessibleName(m_text->text());
}

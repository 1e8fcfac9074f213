/*
 * Presents a recording's status as a tinted capsule with a mark and a label, either as a widget or
 * painted straight into a delegate's row. Both forms take their words, colour and choice of mark
 * from the same static functions of status and override, so they agree. In the widget, setState()
 * stores the two values and refresh() passes the results on to the child dot, spinner and label,
 * while paintEvent() draws just the capsule behind them.
 */
#include "RecordingStatusPill.h"

#include "BrevaneColor.h"
#include "BrevaneFont.h"
#include "BrevaneSpinner.h"
#include "BrevaneText.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

// Asks the pill for its colour at each paint, so refresh() has no colour to hand it. The pill is
// its parent and therefore outlives it.
class StatusDot : public QWidget
{
public:
    explicit StatusDot(RecordingStatusPill *pill)
        : QWidget(pill)
        , m_pill(pill)
    {
        setFixedSize(6, 6);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_pill->colour().current());
        painter.drawEllipse(QRectF(rect()));
    }

private:
    RecordingStatusPill *m_pill;
};

} // namespace

RecordingStatusPill::RecordingStatusPill(RecordingStatus status, std::optional<Override> override, QWidget *parent)
    : QWidget(parent)
    , m_status(status)
    , m_override(std::move(override))
{
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 3, 8, 3);
    row->setSpacing(5);
    m_dot = new StatusDot(this);
    row->addWidget(m_dot, 0, Qt::AlignVCenter);
    m_spinner = new BrevaneSpinner(10, this);
    row->addWidget(m_spinner, 0, Qt::AlignVCenter);
    m_label = new BrevaneText(QString(), BrevaneFont::system(11, QFont::Medium), BrevaneColor::inkFaint(), this);
    // Together with the small width in minimumSizeHint(), this lets a tight layout shorten the
    // label with an ellipsis.
    m_label->setElideMode(Qt::ElideRight);
    row->addWidget(m_label, 1, Qt::AlignVCenter);
    // refresh() dereferences the dot, the spinner and the label, so it has to come after all three
    // are made.
    refresh();
}

void RecordingStatusPill::setState(RecordingStatus status, std::optional<Override> override)
{
    // An unchanged state returns early, which spares a new layout and repaint when the same
    // progress is reported again.
    if (status == m_status && override == m_override)
        return;
    m_status = status;
    m_override = std::move(override);
    refresh();
}

QString RecordingStatusPill::label() const
{
    return labelFor(m_status, m_override);
}

bool RecordingStatusPill::showsSpinner() const
{
    return showsSpinnerFor(m_status, m_override);
}

BrevaneColorPair RecordingStatusPill::colour() const
{
    return colourFor(m_status, m_override);
}

// An override hides the stored status altogether: progress shows its own text, and an interrupted
// one a fixed word, since it is created with an empty text.
QString RecordingStatusPill::labelFor(RecordingStatus status, const std::optional<Override> &override)
{
    if (override)
        return override->kind() == Override::Kind::interrupted ? QStringLiteral("Interrupted") : override->text();
    switch (status) {
    case RecordingStatus::imported:
        return QStringLiteral("Imported");
    case RecordingStatus::transcribing:
        return QStringLiteral("Transcribing\u2026");
    case RecordingStatus::transcribed:
        return QStringLiteral("Transcribed");
    case RecordingStatus::failed:
        return QStringLiteral("Failed");
    case RecordingStatus::cancelled:
        return QStringLiteral("Cancelled");
    }
    // The switch has no default, so a compiler can warn when an enumerator is added without a
    // label; this return serves values outside the enumeration.
    return {};
}

bool RecordingStatusPill::showsSpinnerFor(RecordingStatus status, const std::optional<Override> &override)
{
    if (override)
        return override->kind() == Override::Kind::progress;
    return status == RecordingStatus::transcribing;
}

// Transcribed with a progress override therefore gives a spinner in the success colour, and with
// an interrupted override a dot in the danger colour.
BrevaneColorPair RecordingStatusPill::colourFor(RecordingStatus status, const std::optional<Override> &override)
{
    if (override && override->kind() == Override::Kind::interrupted)
        return BrevaneColor::danger();
    // A run's progress keeps the colour of the stored status it started from.
    switch (status) {
    case RecordingStatus::transcribing:
        return BrevaneColor::accent();
    case RecordingStatus::transcribed:
        return BrevaneColor::success();
    case RecordingStatus::failed:
        return BrevaneColor::danger();
    case RecordingStatus::imported:
    case RecordingStatus::cancelled:
        return BrevaneColor::inkFaint();
    }
    return BrevaneColor::inkFaint();
}

namespace {

// These sizes and pillFont() repeat the numbers the constructor gives its layout, dot, spinner and
// label. Change both places together, or painted pills will differ from the widget.
constexpr int pillHorizontalPadding = 8;
constexpr int pillVerticalPadding = 3;
constexpr int pillSpacing = 5;
constexpr int dotSize = 6;
constexpr int spinnerSize = 10;

QFont pillFont()
{
    return BrevaneFont::system(11, QFont::Medium);
}

} // namespace

QSize RecordingStatusPill::sizeFor(RecordingStatus status, const std::optional<Override> &override)
{
    const QFontMetrics metrics(pillFont());
    const int markSize = showsSpinnerFor(status, override) ? spinnerSize : dotSize;
    // Text widths are fractional; rounding down would cut the last letter.
    const int textWidth = int(std::ceil(metrics.horizontalAdvance(labelFor(status, override)))) + 1;
    // With a spinner and a text width of 61 the pill is 2 * 8 + 10 + 5 + 61 = 92 wide. The height
    // follows the taller of the text and the mark.
    return { 2 * pillHorizontalPadding + markSize + pillSpacing + textWidth,
             2 * pillVerticalPadding + std::max(metrics.height(), markSize) };
}

void RecordingStatusPill::paint(QPainter &painter, const QRect &rect, RecordingStatus status,
                                const std::optional<Override> &override, int spinnerAngle)
{
    // The painter belongs to the caller, so its pen, brush, font and hints are put back at the
    // end.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const BrevaneColorPair colour = colourFor(status, override);
    QPainterPath capsule;
    const qreal radius = rect.height() / 2.0;
    capsule.addRoundedRect(QRectF(rect), radius, radius);
    painter.fillPath(capsule, colour.withOpacity(0.16).current());

    const bool spinning = showsSpinnerFor(status, override);
    const int markSize = spinning ? spinnerSize : dotSize;
    // QRect::center() names a whole pixel, and the half moves to that pixel's middle. In a
    // rectangle 21 high at top 0 the centre is 10, so a 10 px spinner starts at 10 - 5 + 0.5 =
    // 5.5, with 5.5 left below.
    const QRectF mark(rect.left() + pillHorizontalPadding, rect.center().y() - markSize / 2.0 + 0.5, markSize,
                      markSize);
    if (spinning) {
        const qreal penWidth = 1.5;
        // A pen is drawn half to each side of its path; the inset keeps the whole stroke inside
        // the mark.
        const QRectF arc = mark.adjusted(penWidth, penWidth, -penWidth, -penWidth);
        painter.setPen(QPen(colour.withOpacity(0.25).current(), penWidth));
        painter.drawEllipse(arc);
        painter.setPen(QPen(colour.current(), penWidth, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arc angles in sixteenths of a degree, anticlockwise. The minus sign makes a
        // growing angle turn the 100 degree arc clockwise.
        painter.drawArc(arc, -spinnerAngle * 16, 100 * 16);
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour.current());
        painter.drawEllipse(mark);
    }
    painter.setFont(pillFont());
    painter.setPen(colour.current());
    // Starts the text where sizeFor() reserved room for it; a narrower rectangle than that gets an
    // elided label.
    const QRect textRect = rect.adjusted(pillHorizontalPadding + markSize + pillSpacing, 0, -pillHorizontalPadding, 0);
    const QString text = painter.fontMetrics().elidedText(labelFor(status, override), Qt::ElideRight, textRect.width());
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, text);
    painter.restore();
}

QSize RecordingStatusPill::minimumSizeHint() const
{
    QSize size = QWidget::minimumSizeHint();
    // Caps the minimum at 40 px, as the layout's own minimum could otherwise be wider.
    size.setWidth(qMin(size.width(), 40));
    return size;
}

void RecordingStatusPill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath capsule;
    const qreal radius = height() / 2.0;
    capsule.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(capsule, colour().withOpacity(0.16).current());
}

void RecordingStatusPill::refresh()
{
    const bool spinning = showsSpinner();
    // Exactly one of the dot and the spinner is visible, and the layout gives no room to the
    // hidden one.
    m_dot->setVisible(!spinning);
    m_spinner->setVisible(spinning);
    m_spinner->setColour(colour());
    m_label->setColour(colour());
    m_label->setText(label());
    // The tooltip is the full label whether or not it is cut, and it takes the place of the one
    // BrevaneText would show for cut text.
    m_label->setToolTip(label());
    updateGeometry();
    update();
}

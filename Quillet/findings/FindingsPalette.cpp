/*
 * Keeps the shared look of the findings screens in one place: colours for roles and statuses,
 * tinted panels and elided text. The painting helpers save and restore the painter, so callers
 * find their pen, font and render hints unchanged. Measuring and drawing wrapped text rest on the
 * same line breaking and must be given the same font, width and line limit.
 */
#include "FindingsPalette.h"

#include "design/BrevaneColor.h"
#include "design/BrevaneFont.h"
#include "design/ElidedLines.h"

#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace {

// Keeps the colour pair rather than a finished colour, so the current one is asked for again at
// each paint. Child widgets are painted on top of the panel.
class TintedPanel : public QWidget
{
public:
    TintedPanel(BrevaneColorPair tint, qreal fillOpacity, qreal outlineOpacity, qreal cornerRadius, QWidget *parent)
        : QWidget(parent)
        , m_tint(std::move(tint))
        , m_fillOpacity(fillOpacity)
        , m_outlineOpacity(outlineOpacity)
        , m_cornerRadius(cornerRadius)
    { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        FindingsPalette::paintTintedPanel(painter, rect(), m_tint, m_fillOpacity, m_outlineOpacity, m_cornerRadius);
    }

private:
    BrevaneColorPair m_tint;
    qreal m_fillOpacity;
    qreal m_outlineOpacity;
    qreal m_cornerRadius;
};

} // namespace

namespace FindingsPalette {

BrevaneColorPair roleColour(FindingEvidence::Role role)
{
    switch (role) {
    case FindingEvidence::Role::supports:
        return BrevaneColor::success();
    case FindingEvidence::Role::complicates:
        return BrevaneColor::danger();
    case FindingEvidence::Role::context:
        return BrevaneColor::inkSoft();
    }
    // For values outside the enumeration; they look like context.
    return BrevaneColor::inkSoft();
}

BrevaneColorPair statusColour(Finding::Status status)
{
    switch (status) {
    case Finding::Status::developing:
        return BrevaneColor::accent();
    case Finding::Status::supported:
        return BrevaneColor::success();
    case Finding::Status::needsMoreEvidence:
        return BrevaneColor::danger();
    }
    return BrevaneColor::accent();
}

QFont captionFont(int pixelSize, qreal tracking)
{
    QFont font = BrevaneFont::system(pixelSize, QFont::Bold);
    // Absolute spacing is added in pixels, so the tracking does not grow with the font size.
    font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return font;
}

void paintTintedPanel(QPainter &painter, const QRectF &bounds, const BrevaneColorPair &tint, qreal fillOpacity,
                      qreal outlineOpacity, qreal cornerRadius)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side, so the 1 pixel outline is not cut off at the widget's edge. An
    // outline opacity of 0 leaves just the fill visible.
    const QRectF inset = bounds.adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(inset, cornerRadius, cornerRadius);
    painter.fillPath(path, tint.withOpacity(fillOpacity).current());
    painter.setPen(QPen(tint.withOpacity(outlineOpacity).current(), 1.0));
    painter.drawPath(path);
    painter.restore();
}

QWidget *tintedPanel(const BrevaneColorPair &tint, qreal fillOpacity, qreal outlineOpacity, qreal cornerRadius,
                     QWidget *parent)
{
    return new TintedPanel(tint, fillOpacity, outlineOpacity, cornerRadius, parent);
}

int wrappedHeight(const QFont &font, const QString &text, int width, int maxLines)
{
    // Empty text takes no room at all, not even one blank line.
    if (text.isEmpty())
        return 0;
    // Three lines at a spacing of 15 give 45. drawWrapped steps by the same spacing, so a row
    // sized with this height fits what is drawn.
    return int(ElidedLines::wrap(text, font, width, maxLines).lines.size()) * QFontMetrics(font).lineSpacing();
}

void drawWrapped(QPainter &painter, const QRect &bounds, const QFont &font, const QColor &colour, const QString &text,
                 int maxLines)
{
    painter.save();
    painter.setFont(font);
    painter.setPen(colour);
    const QFontMetrics metrics(font);
    int y = bounds.top();
    // Only the width of the bounds limits the text; their height is not checked, so maxLines has
    // to keep it within the space.
    for (const QString &line : ElidedLines::wrap(text, font, bounds.width(), maxLines).lines) {
        painter.drawText(QRect(bounds.left(), y, bounds.width(), metrics.lineSpacing()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line);
        y += metrics.lineSpacing();
    }
    painter.restore();
}

void drawLine(QPainter &painter, const QRect &bounds, const QFont &font, const QColor &colour, const QString &text,
              Qt::Alignment alignment)
{
    painter.save();
    painter.setFont(font);
    painter.setPen(colour);
    // The text is shortened to the width before drawing, and the single line flag keeps a line
    // break in it from starting a second line.
    painter.drawText(bounds, int(alignment) | Qt::TextSingleLine,
                     QFontMetrics(font).elidedText(text, Qt::ElideRight, bounds.width()));
    painter.restore();
}

} // namespace FindingsPalette

void ensureFindingsSymbols()
{
    // The static makes the registration run once, however many screens call this. The function
    // stands outside the namespace because Q_INIT_RESOURCE declares a global function and cannot
    // be used inside one.
    static const bool registered = [] {
        Q_INIT_RESOURCE(findings);
        return true;
    }();
    Q_UNUSED(registered);
}

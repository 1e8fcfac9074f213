/*
 * Renders a named SVG resource into a square pixmap and recolours it, keeping only the drawing's
 * alpha; exists() and pixmap() both register the resources before looking anything up.
 */
#include "BrevaneSymbol.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

// The resources live in a static library: register them before the first lookup.
static void ensureQuilletResources()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(quillet);
        return true;
    }();
    Q_UNUSED(registered);
}

QString BrevaneSymbol::resourcePath(const QString &name)
{
    return QStringLiteral(":/symbols/%1.svg").arg(name);
}

bool BrevaneSymbol::exists(const QString &name)
{
    ensureQuilletResources();
    return QFile::exists(resourcePath(name));
}

QPixmap BrevaneSymbol::pixmap(const QString &name, int pixelSize, const QColor &colour, qreal devicePixelRatio)
{
    ensureQuilletResources();
    // The side is in device pixels: 16 at a ratio of 1.5 gives 24. The minimum of 1 avoids a null
    // pixmap, which cannot be painted on.
    const int side = qMax(1, qRound(pixelSize * devicePixelRatio));
    QPixmap image(side, side);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(resourcePath(name));
    if (!renderer.isValid())
        return image;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, side, side));
    // SourceIn keeps the alpha already drawn and replaces the colour, so the SVG's own colours do
    // not matter.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRect(0, 0, side, side), colour);
    painter.end();
    // Set only after painting: earlier, it would scale the painter's coordinates, which are device
    // pixels here.
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

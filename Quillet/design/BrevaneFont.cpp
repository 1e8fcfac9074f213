#include "BrevaneFont.h"

#include <QGuiApplication>

QFont BrevaneFont::system(int pixelSize, QFont::Weight weight)
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

namespace {

// The system's font of a generic family ("serif", "monospace"), the hint covering systems without that alias.
QFont generic(const QString &family, QFont::StyleHint hint, int pixelSize, QFont::Weight weight)
{
    QFont font(family);
    font.setStyleHint(hint);
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

} // namespace

QFont BrevaneFont::serif(int pixelSize, QFont::Weight weight)
{
    return generic(QStringLiteral("serif"), QFont::Serif, pixelSize, weight);
}

QFont BrevaneFont::monospace(int pixelSize, QFont::Weight weight)
{
    return generic(QStringLiteral("monospace"), QFont::Monospace, pixelSize, weight);
}

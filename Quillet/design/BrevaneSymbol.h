#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>

// The project's own symbol images (resources/symbols/<name>.svg), drawn as single-colour shapes and tinted
// when rendered, so one file serves every colour and appearance.
class BrevaneSymbol
{
public:
    BrevaneSymbol() = delete;

    static bool exists(const QString &name);
    // A square image of the symbol, pixelSize device-independent pixels wide, filled with colour.
    static QPixmap pixmap(const QString &name, int pixelSize, const QColor &colour, qreal devicePixelRatio = 1.0);
    static QString resourcePath(const QString &name);
};

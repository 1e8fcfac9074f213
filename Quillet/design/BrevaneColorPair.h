#pragma once

#include <QColor>
#include <QString>

// One named colour of the palette: a light and a dark text, resolved each time it is drawn so windows
// follow the desktop's appearance while they are open. The texts are kept as given and read on every
// resolution; opacity multiplies the alpha of whichever of the two is chosen.
class BrevaneColorPair
{
public:
    BrevaneColorPair(QString light, QString dark, qreal opacity = 1.0);

    QColor resolved(bool dark) const;
    // The colour for the application's current appearance.
    QColor current() const;
    BrevaneColorPair withOpacity(qreal opacity) const;

    const QString &light() const { return m_light; }
    const QString &dark() const { return m_dark; }
    qreal opacity() const { return m_opacity; }

    bool operator==(const BrevaneColorPair &) const = default;

private:
    QString m_light;
    QString m_dark;
    qreal m_opacity = 1.0;
};

#pragma once

#include "BrevaneColorPair.h"

#include <QWidget>

class QVBoxLayout;

// A tinted panel of its own: a fill and a 1 px outline (solid, or dashed 4 on 4 off) on a rounded rectangle,
// holding a column of content. The hero and reading cards of the analysis screens; the shared card look stays
// BrevaneCard's.
class BrevaneSurface : public QWidget
{
    Q_OBJECT

public:
    BrevaneSurface(BrevaneColorPair fill, BrevaneColorPair outline, qreal cornerRadius, int padding,
                   QWidget *parent = nullptr);

    // The column the content goes into.
    QVBoxLayout *column() const { return m_column; }
    void setDashed(bool isDashed);
    bool isDashed() const { return m_isDashed; }
    const BrevaneColorPair &fill() const { return m_fill; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    BrevaneColorPair m_fill;
    BrevaneColorPair m_outline;
    qreal m_cornerRadius;
    bool m_isDashed = false;
    QVBoxLayout *m_column;
};

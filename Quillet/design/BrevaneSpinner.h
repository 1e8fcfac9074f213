#pragma once

#include "BrevaneColorPair.h"

#include <QWidget>

class QTimer;

// A small indeterminate progress indicator: an arc that turns while the widget is visible.
class BrevaneSpinner : public QWidget
{
    Q_OBJECT

public:
    explicit BrevaneSpinner(int pixelSize, QWidget *parent = nullptr);

    void setColour(BrevaneColorPair colour);
    bool isSpinning() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    BrevaneColorPair m_colour;
    QTimer *m_timer;
    int m_angle = 0;
};

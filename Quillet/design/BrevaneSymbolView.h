#pragma once

#include "BrevaneColorPair.h"

#include <QWidget>

// A symbol drawn in a palette colour, resolved at paint time so it follows the appearance.
class BrevaneSymbolView : public QWidget
{
    Q_OBJECT

public:
    BrevaneSymbolView(const QString &name, int pixelSize, BrevaneColorPair colour, QWidget *parent = nullptr);

    const QString &symbolName() const { return m_name; }
    const BrevaneColorPair &colour() const { return m_colour; }
    void setSymbol(const QString &name, BrevaneColorPair colour);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_name;
    int m_pixelSize;
    BrevaneColorPair m_colour;
};

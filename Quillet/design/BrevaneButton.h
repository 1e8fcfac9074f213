#pragma once

#include "BrevaneButtonStyle.h"

#include <QAbstractButton>

// A push button drawn in one of the shared button styles, optionally with a leading symbol.
class BrevaneButton : public QAbstractButton
{
    Q_OBJECT

public:
    BrevaneButton(const QString &text, BrevaneButtonStyle style, QWidget *parent = nullptr);

    const BrevaneButtonStyle &buttonStyle() const { return m_style; }
    void setButtonStyle(BrevaneButtonStyle style);
    void setSymbol(const QString &symbolName);
    const QString &symbol() const { return m_symbol; }
    // The opacity the button is drawn with right now (enabled and pressed state).
    qreal currentOpacity() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    BrevaneButtonStyle m_style;
    QString m_symbol;
};

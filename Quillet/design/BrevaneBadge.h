#pragma once

#include <QWidget>

// A round accent badge with a symbol centred on it (empty states, the first-run guide's steps).
class BrevaneBadge : public QWidget
{
    Q_OBJECT

public:
    BrevaneBadge(const QString &symbolName, int diameter, int symbolPixelSize, QWidget *parent = nullptr);

    const QString &symbolName() const { return m_symbolName; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbolName;
    int m_symbolPixelSize;
};

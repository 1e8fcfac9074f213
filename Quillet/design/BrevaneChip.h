#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

class QToolButton;
struct ElidedLines;

// A capsule label in a code's or speaker's colour; with onRemove it carries a small remove button. A name cut to
// the chip ends in an ellipsis and is whole in its tooltip.
class BrevaneChip : public QWidget
{
    Q_OBJECT

public:
    BrevaneChip(const QString &text, const QColor &colour, std::function<void()> onRemove = {},
                QWidget *parent = nullptr);

    const QString &text() const { return m_text; }
    const QColor &colour() const { return m_colour; }
    // The remove button, present only when the chip was given onRemove.
    QToolButton *removeButton() const { return m_removeButton; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QRect textRect() const;
    ElidedLines shownText() const;

    QString m_text;
    QColor m_colour;
    std::function<void()> m_onRemove;
    QToolButton *m_removeButton = nullptr;
};

#pragma once

#include <QWidget>

// A raised surface with a hairline border around a piece of content. Screens reach it through
// brevaneCard(), which moves the content into a new card.
class BrevaneCard : public QWidget
{
    Q_OBJECT

public:
    explicit BrevaneCard(QWidget *content, QWidget *parent = nullptr);

    QWidget *content() const { return m_content; }

    // Paints the card's surface (raised paper inside a rounded hairline) over a widget's whole rectangle;
    // panels that lay out their own content draw the same surface with their own corner radius.
    static void paintSurface(QWidget *widget, qreal cornerRadius = 10.0);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_content;
};

// Wraps content in a card: 12 of padding, the raised paper behind it, a rounded hairline around it.
BrevaneCard *brevaneCard(QWidget *content, QWidget *parent = nullptr);

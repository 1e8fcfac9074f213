#pragma once

#include <QLayout>
#include <QList>

// Lays items left to right at their ideal sizes, inside the contents margins, and starts a new row only before an
// item that would cross the right edge, never before the first item of a row: an item wider than the row
// overflows on a row of its own.
class FlowLayout : public QLayout
{
public:
    explicit FlowLayout(int spacing, QWidget *parent = nullptr);
    ~FlowLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

    // The top-left corner of each item and the height used, for items of the given sizes in a row of `width`.
    static QList<QPoint> positions(const QList<QSize> &sizes, int width, int spacing, int *height);

private:
    QList<QLayoutItem *> m_items;
    int m_spacing;
};

#pragma once

#include <QStyledItemDelegate>

// Paints the sidebar's rows: eyebrow section headers, a destination's symbol and title, a recording's name with
// its status pill under it, and the empty line. A row the keyboard rests on shows a focus ring, and a selected
// row takes the palette's selection colours in both appearances.
class ProjectSidebarDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit ProjectSidebarDelegate(QObject *parent = nullptr);

    // The angle of running rows' spinners; the view advances it while a run is in flight.
    void setSpinnerAngle(int angle) { m_spinnerAngle = angle; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    int m_spinnerAngle = 0;
};

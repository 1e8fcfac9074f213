#pragma once

#include <QListView>

// A list that is as tall as its rows, for lists that sit inside a scrolling pane (evidence cards, map rows): the
// pane scrolls, never the list. Row heights may depend on the width, so the height follows resizes too.
class FittedListView : public QListView
{
    Q_OBJECT

public:
    explicit FittedListView(QWidget *parent = nullptr);

    void setModel(QAbstractItemModel *model) override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int contentHeight() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refit();
};

#pragma once

#include <QListView>

// A list that is as tall as its rows, for lists inside a scrolling page (evidence cards, map rows, cases): the page
// scrolls, never the list. Row heights may follow the width (wrapped text), so the height follows resizes and
// every change of the model.
class FittedListView : public QListView
{
    Q_OBJECT

public:
    explicit FittedListView(QWidget *parent = nullptr);

    void setModel(QAbstractItemModel *model) override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int contentHeight() const;

signals:
    // Return or Space on the current row.
    void rowTriggered(const QModelIndex &index);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void refit();
};

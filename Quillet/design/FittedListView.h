#pragma once

#include <QListView>

// A list that is as tall as its rows, for lists inside a scrolling page: it never scrolls itself, and rows whose
// height follows the width (wrapped text) are measured again when it is resized.
class FittedListView : public QListView
{
    Q_OBJECT

public:
    explicit FittedListView(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

signals:
    // Return or Space on the current row.
    void rowTriggered(const QModelIndex &index);

private:
    int contentHeight() const;
};

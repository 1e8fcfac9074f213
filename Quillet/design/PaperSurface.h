#pragma once

#include <QWidget>

class QPaintEvent;

// Fills a widget's whole rectangle with the palette's paper. The colour is resolved on every paint, never cached,
// so an open window follows the desktop's switch between light and dark.
void paintPaper(QWidget *widget);

// A widget of any kind (QWidget, QDialog, ...) that stands on the paper instead of the toolkit's grey. Screens and
// sheets derive from PaperSurface<QWidget> or PaperSurface<QDialog> in place of their Qt base; one that draws more
// on top overrides paintEvent and calls PaperSurface::paintEvent first. No Q_OBJECT here: moc cannot read a
// template, and classes deriving from it keep their own.
template<typename Base> class PaperSurface : public Base
{
public:
    using Base::Base;

protected:
    void paintEvent(QPaintEvent *) override { paintPaper(this); }
};

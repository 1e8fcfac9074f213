/*
 * Fills a widget with paper, looking the colour up at each call.
 */
#include "PaperSurface.h"

#include "BrevaneColor.h"

#include <QPainter>

void paintPaper(QWidget *widget)
{
    QPainter painter(widget);
    painter.fillRect(widget->rect(), BrevaneColor::paper().current());
}

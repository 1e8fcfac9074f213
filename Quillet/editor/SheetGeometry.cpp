#include "SheetGeometry.h"

#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

#include <algorithm>

namespace SheetGeometry {

void fitToScreen(QWidget *sheet, QScrollArea *body)
{
    QLayout *layout = sheet->layout();
    QWidget *content = body->widget();
    if (!layout || !content)
        return;
    const QScreen *screen = sheet->screen() ? sheet->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen->availableGeometry();
    // The window manager's frame and title bar come on top of the sheet's own height.
    constexpr int frameAllowance = 48;
    constexpr int smallestBody = 120;

    // Texts and visibility inside the body may have changed a moment ago, while the layouts still hold the sizes
    // measured before: every part is measured afresh, innermost first.
    const QList<QWidget *> parts = content->findChildren<QWidget *>();
    for (auto part = parts.crbegin(); part != parts.crend(); ++part)
        (*part)->updateGeometry();
    content->updateGeometry();

    const int sheetWidth = sheet->width();
    const QMargins margins = layout->contentsMargins();
    const int bodyWidth = sheetWidth - margins.left() - margins.right() - 2 * body->frameWidth();
    const int wanted
        = content->heightForWidth(bodyWidth) > 0 ? content->heightForWidth(bodyWidth) : content->sizeHint().height();
    body->setFixedHeight(0);
    const int others
        = layout->hasHeightForWidth() ? layout->totalHeightForWidth(sheetWidth) : layout->totalSizeHint().height();
    const int room = area.height() - frameAllowance - others;
    const int bodyHeight = std::min(wanted, std::max(room, smallestBody)) + 2 * body->frameWidth();
    body->setFixedHeight(bodyHeight);
    // Scrolling takes the scroll bar's width from the content, which then needs a little more height: the body
    // scrolls a few pixels further rather than cutting a line.
    body->setVerticalScrollBarPolicy(wanted + 2 * body->frameWidth() > bodyHeight ? Qt::ScrollBarAsNeeded
                                                                                  : Qt::ScrollBarAlwaysOff);
    sheet->resize(sheetWidth, others + bodyHeight);
    if (sheet->isVisible()) {
        const QRect frame = sheet->frameGeometry();
        if (frame.bottom() > area.bottom())
            sheet->move(frame.left(), std::max(area.top(), area.bottom() + 1 - frame.height()));
    }
}

} // namespace SheetGeometry

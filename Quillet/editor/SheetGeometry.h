#pragma once

class QScrollArea;
class QWidget;

// The height of an editor sheet whose content can outgrow the screen. Qt sizes a window to at most two thirds of
// the screen and then squeezes its content, which cut texts and flattened buttons; instead the sheet takes the
// height its content needs, and when that does not fit on the screen its body scrolls.
namespace SheetGeometry {

// `body` is the sheet's scrolling part, laid out in the sheet's own layout beside parts that never scroll (a title,
// the buttons). Call it once the content is built, and again whenever the body's content changes its height.
void fitToScreen(QWidget *sheet, QScrollArea *body);

} // namespace SheetGeometry

#pragma once

#include "PaperSurface.h"

#include <QPointer>
#include <QWidget>

class QScrollArea;

// The page inside a scroll area: as wide as the viewport and as tall as its content needs at that width (wrapped
// paragraphs included) or as the viewport, whichever is more. A short window scrolls the page instead of squeezing
// its rows or cutting its text.
class BrevaneScrollPage : public PaperSurface<QWidget>
{
public:
    explicit BrevaneScrollPage(QScrollArea *scroll);

    // Paints the paper background behind the page (off by default: the page shows what is behind it).
    void setPaintsPaper(bool paintsPaper);
    void fit();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<QWidget> m_viewport;
    bool m_paintsPaper = false;
};

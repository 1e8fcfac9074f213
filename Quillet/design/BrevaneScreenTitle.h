#pragma once

#include "BrevaneText.h"

// The name a screen of the project window shows at its top left, in the serif of every screen's heading (the
// window's own title bar names the project). A long name is cut with an ellipsis rather than widening the screen,
// and is whole, as written, in the title's tooltip.
class BrevaneScreenTitle : public BrevaneText
{
    Q_OBJECT

public:
    explicit BrevaneScreenTitle(const QString &text, QWidget *parent = nullptr);

    void setTitle(const QString &text);
};

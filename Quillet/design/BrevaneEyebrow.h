#pragma once

#include "BrevaneText.h"

// The small heading above a section: a diamond, a space and the text in capitals, in the accent colour.
class BrevaneEyebrow : public BrevaneText
{
    Q_OBJECT

public:
    explicit BrevaneEyebrow(const QString &text, QWidget *parent = nullptr);

    // The text as shown: "◆ " and the Unicode upper-case form of the given text.
    static QString displayText(const QString &text);
};

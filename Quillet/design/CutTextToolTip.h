#pragma once

#include "PlainToolTip.h"

#include <QHelpEvent>
#include <QStringList>
#include <QToolTip>
#include <QWidget>

// The tooltip of a painted row (or a part of one) that cut texts to fit: each of them whole, one to a line and as
// written. With nothing cut it shows nothing and answers false, so that the row's other help can show instead.
inline bool showCutTextsWhole(const QHelpEvent *event, QWidget *widget, const QStringList &wholeTexts)
{
    if (wholeTexts.isEmpty())
        return false;
    QToolTip::showText(event->globalPos(), plainToolTip(wholeTexts.join(u'\n')), widget);
    return true;
}

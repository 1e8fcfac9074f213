// This family's screens as the router builds them.
#include "app/ProjectViewState.h"
#include "app/ScreenFamilies.h"

#include <QCoreApplication>

QWidget *ScreenFamilies::recordingProcessing(const ScreenContext &context, QWidget *parent)
{
    return recordingPlaceholder(context.window, context.destination.recordingId(),
                                QCoreApplication::translate("ScreenFamilies", "Recording processing"), parent);
}

// This family's screens as the router builds them.
#include "RecordingProcessingDetailView.h"
#include "app/ScreenFamilies.h"

QWidget *ScreenFamilies::recordingProcessing(const ScreenContext &context, QWidget *parent)
{
    return new RecordingProcessingDetailView(context.navigator, context.destination.recordingId(), parent);
}

#pragma once

#include "design/RecordingStatusOverride.h"

#include <BrevaneModel/Recording.h>

#include <optional>

class QColor;
class QPainter;
class QRect;

// One recording as the sidebar lists it: its name on one line and, under it, its status pill while a run's live
// status stands in for the stored one or the recording is not transcribed. The sidebar's delegate paints it inside
// the row it lays out; selection, hover and the focus ring are the list's.
struct RecordingSidebarRow
{
    Recording recording;
    std::optional<RecordingStatusOverride> override;

    bool showsPill() const;
    // A run is in flight: the pill turns a spinner.
    bool isRunning() const;
    // The row's height, given the height of its title line.
    int height(int titleHeight) const;
    // The name, elided, in `titleRect` and the pill under it. On the selection colour the pill's own tint would
    // vanish, so it gets a paper backing there.
    void paint(QPainter &painter, const QRect &titleRect, const QColor &textColour, bool selected,
               int spinnerAngle) const;

    bool operator==(const RecordingSidebarRow &) const = default;
};

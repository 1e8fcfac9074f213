#pragma once

#include <optional>

// The rules of the two-pane split, apart from any widget: the stored (wanted) rail width, the width the
// rail is actually given for a total width, and how a drag and the pointer's hover change them.
// Widths are in device-independent pixels.
class BrevaneHSplitGeometry
{
public:
    BrevaneHSplitGeometry(double railMin, double railMax, double detailMin, double initialRailWidth);

    double railMin() const { return m_railMin; }
    double railMax() const { return m_railMax; }
    double detailMin() const { return m_detailMin; }
    double railWidth() const { return m_railWidth; }
    std::optional<double> dragStartWidth() const { return m_dragStartWidth; }
    bool isOverDivider() const { return m_isOverDivider; }

    // The limits apply here, at layout, never to the stored width: the rail stays within railMin..railMax
    // and leaves detailMin for the detail pane while the total width allows it.
    double visibleRailWidth(double totalWidth) const;
    double detailWidth(double totalWidth) const;
    double minimumTotalWidth() const;

    // One change of a drag: translation is the horizontal distance from where the drag began. The first
    // change fixes the start at the visible width, so a drag never jumps to a stored width beyond a limit.
    void dragChanged(double translation, double totalWidth);
    void dragEnded();

    enum class CursorChange { none, push, pop };
    // Hover on the divider's strip; says whether the resize cursor is to be pushed or popped so that the
    // cursor stack stays balanced however often the pointer crosses.
    CursorChange setOverDivider(bool isOver);

private:
    double m_railMin;
    double m_railMax;
    double m_detailMin;
    double m_railWidth;
    std::optional<double> m_dragStartWidth;
    bool m_isOverDivider = false;
};

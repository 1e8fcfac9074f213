/*
 * Checks a two-pane split, first the arithmetic of its geometry object alone, then the widget that
 * places a rail, a divider and a detail pane by it. A drag is a run of dragChanged calls closed by
 * dragEnded; it stores an unlimited rail width, and the limits apply only when a visible width is
 * asked for at a given total. The widget tests share a fixture with a shown split of 1000 by 500.
 * Override cursors are application-wide, so each push must be matched by one pop.
 */
#include <design/BrevaneHSplit.h>

#include <QEnterEvent>
#include <QGuiApplication>
#include <QTest>

#include <gmock/gmock.h>

namespace {

// The findings screen's limits.
BrevaneHSplitGeometry findingsGeometry()
{
    // In order: the rail's minimum and maximum, the detail pane's minimum and the rail's initial
    // width. The divider line adds one pixel, so the smallest total is 230 + 1 + 460 = 691.
    return BrevaneHSplitGeometry(230, 340, 460, 270);
}

TEST(BrevaneHSplitGeometryTest, VisibleWidthIsLimitedAtLayoutNotWhenStored)
{
    // At 700 the detail pane's 460 and the line's 1 leave 239 for the rail. At 600 they would
    // leave 139, so the rail holds its minimum of 230 and the detail pane drops to 369. At 200 the
    // detail width stops at 0 instead of reaching -31.
    const struct
    {
        double total;
        double dragTranslation; // applied to the initial 270 in a 1000 wide window
        double stored;
        double rail;
        double detail;
    } cases[] = {
        { 1000, 0, 270, 270, 729 },   { 700, 0, 270, 239, 460 },     { 600, 0, 270, 230, 369 },
        { 1000, 200, 470, 340, 659 }, { 1000, -170, 100, 230, 769 }, { 200, 0, 270, 230, 0 },
    };
    for (const auto &row : cases) {
        BrevaneHSplitGeometry geometry = findingsGeometry();
        if (row.dragTranslation != 0) {
            geometry.dragChanged(row.dragTranslation, 1000);
            geometry.dragEnded();
        }
        EXPECT_EQ(geometry.railWidth(), row.stored) << row.total;
        EXPECT_EQ(geometry.visibleRailWidth(row.total), row.rail) << row.total;
        EXPECT_EQ(geometry.detailWidth(row.total), row.detail) << row.total;
    }
    EXPECT_EQ(findingsGeometry().minimumTotalWidth(), 691);
}

TEST(BrevaneHSplitGeometryTest, DragIsMeasuredFromWhereItBeganAndStartsFromTheVisibleWidth)
{
    BrevaneHSplitGeometry geometry = findingsGeometry();
    geometry.dragChanged(200, 1000);
    geometry.dragChanged(50, 1000); // back 150 of the 200
    // The translation is the total since the drag began: 270 + 50, not 270 + 200 + 50.
    EXPECT_EQ(geometry.railWidth(), 320);
    EXPECT_EQ(geometry.dragStartWidth(), 270);
    geometry.dragEnded();
    EXPECT_FALSE(geometry.dragStartWidth());

    // A drag past the limit stores the unlimited value; the next drag starts at the visible 340, not at 820.
    geometry.dragChanged(500, 1000);
    geometry.dragEnded();
    EXPECT_EQ(geometry.railWidth(), 820);
    geometry.dragChanged(-10, 1000);
    // 340 - 10. Starting from the stored 820, the first 480 pixels of dragging back would have
    // moved nothing on screen.
    EXPECT_EQ(geometry.railWidth(), 330);
    geometry.dragEnded();

    // In a narrow window the drag starts from the narrowed width.
    BrevaneHSplitGeometry narrow = findingsGeometry();
    narrow.dragChanged(5, 700);
    // 239 + 5, as 239 is all the rail gets in a total of 700.
    EXPECT_EQ(narrow.railWidth(), 244);
}

TEST(BrevaneHSplitGeometryTest, HoverPushesOnEntryAndPopsOnExitOnly)
{
    using Change = BrevaneHSplitGeometry::CursorChange;
    BrevaneHSplitGeometry geometry = findingsGeometry();
    EXPECT_EQ(geometry.setOverDivider(false), Change::none);
    EXPECT_EQ(geometry.setOverDivider(true), Change::push);
    // A repeated entry must not push again, or the single pop on leaving would keep the resize
    // cursor on screen.
    EXPECT_EQ(geometry.setOverDivider(true), Change::none);
    EXPECT_EQ(geometry.setOverDivider(false), Change::pop);
}

class BrevaneHSplitWidgetTest : public testing::Test
{
protected:
    BrevaneHSplitWidgetTest()
        : split(230, 340, 460, 270, new QWidget, new QWidget)
    {
        split.resize(1000, 500);
        split.show();
    }

    static void hover(QWidget *widget, bool entering)
    {
        // Sent straight to the widget, so the result does not depend on where the system's pointer
        // is.
        if (entering) {
            QEnterEvent event(QPointF(4, 10), QPointF(4, 10), QPointF(4, 10));
            QCoreApplication::sendEvent(widget, &event);
        } else {
            QEvent event(QEvent::Leave);
            QCoreApplication::sendEvent(widget, &event);
        }
    }

    BrevaneHSplit split;
};

TEST_F(BrevaneHSplitWidgetTest, PanesGetTheVisibleWidthsAndFollowTheWindow)
{
    EXPECT_EQ(split.rail()->geometry(), QRect(0, 0, 270, 500));
    // The rail covers x 0 to 269 and the line x 270, so the detail pane starts at 271 and 271 +
    // 729 fills the 1000.
    EXPECT_EQ(split.detail()->geometry(), QRect(271, 0, 729, 500));
    EXPECT_EQ(split.divider()->geometry().center().x(), 270);
    split.resize(700, 500);
    EXPECT_EQ(split.rail()->width(), 239);
    split.resize(1000, 500);
    // Narrowing changed only the visible width; the stored 270 is back as soon as there is room.
    EXPECT_EQ(split.rail()->width(), 270);

    // Laid out narrower than the width it asks for (a small screen): the rail keeps its minimum and the detail pane
    // takes what is left, inside the split rather than past its edge.
    EXPECT_EQ(split.minimumSizeHint().width(), 691);
    split.resize(600, 500);
    // The widths below hold only if the window really took a size under its minimum hint.
    ASSERT_EQ(split.width(), 600);
    EXPECT_EQ(split.rail()->width(), 230);
    EXPECT_EQ(split.detail()->geometry(), QRect(231, 0, 369, 500));
}

TEST_F(BrevaneHSplitWidgetTest, DraggingTheStripMovesTheDividerWithinTheLimits)
{
    QWidget *strip = split.divider();
    const QPoint grip(4, 100);
    // Less than a pixel of movement is no drag.
    QTest::mousePress(strip, Qt::LeftButton, {}, grip);
    QTest::mouseMove(strip, grip);
    QTest::mouseRelease(strip, Qt::LeftButton, {}, grip);
    EXPECT_EQ(split.rail()->width(), 270);
    EXPECT_EQ(split.geometryRules().railWidth(), 270);

    QTest::mousePress(strip, Qt::LeftButton, {}, grip);
    QTest::mouseMove(strip, grip + QPoint(40, 0));
    EXPECT_EQ(split.rail()->width(), 310);
    QTest::mouseRelease(split.divider(), Qt::LeftButton, {}, split.divider()->mapFromGlobal(strip->mapToGlobal(grip)));
    EXPECT_FALSE(split.geometryRules().dragStartWidth());

    const QPoint start = split.divider()->rect().center();
    QTest::mousePress(split.divider(), Qt::LeftButton, {}, start);
    QTest::mouseMove(split.divider(), start + QPoint(300, 0));
    // 310 + 300 asks for 610, and the rail stops at its maximum.
    EXPECT_EQ(split.rail()->width(), 340);
    QTest::mouseRelease(split.divider(), Qt::LeftButton);
}

TEST_F(BrevaneHSplitWidgetTest, CursorStackStaysBalancedAcrossHoverAndRemoval)
{
    // A cursor left over from elsewhere would make the null checks below meaningless.
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    for (int crossing = 0; crossing < 3; ++crossing) {
        hover(split.divider(), true);
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::SplitHCursor);
        hover(split.divider(), false);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }

    // Leaving the screen while the pointer rests on the divider pops once.
    {
        BrevaneHSplit transient(230, 340, 460, 270, new QWidget, new QWidget);
        transient.resize(1000, 400);
        transient.show();
        hover(transient.divider(), true);
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    hover(split.divider(), true);
    split.hide();
    // Hiding must pop too, though the test sends no leave event.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

} // namespace

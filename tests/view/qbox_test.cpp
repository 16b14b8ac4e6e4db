// The quality box: mapping from the window to the server's image, and the drawing states.
#include <gtest/gtest.h>

#include <ostream>

#include "view/common/qbox_mapping.h"
#include "view/common/qbox_tracker.h"

// RECT lives in the global namespace; its comparison for the tests stands beside it.
bool operator==(const RECT& a, const RECT& b) {
    // Field-by-field equality and printing let EXPECT_EQ compare RECTs and show them when a check
    // fails.
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
std::ostream& operator<<(std::ostream& os, const RECT& r) {
    return os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

namespace {

TEST(QboxMappingTest, BoxesDrawnOnTheDisplayReachTheServerInImageCoordinates) {
    struct Case {
        const char* name;
        QboxMapping m;  // resolution, expand, fixed, rotation, W, H, PAL
        POINT anchor, corner, click;
        RECT sent;
    };
    // Without a turn, x scales by the factor s, y scales by s / 2 and gains 1, and PAL adds 22
    // more rows. Code 4 sends the anchor (100, 100) as (100, 51), and code 2 PAL sends (10, 20) as
    // (20, 43).
    const Case cases[] = {
        {"code 2 NTSC", {2, 0, FALSE, 0, 720, 486, FALSE}, {10, 20}, {110, 70}, {110, 70}, {20, 21, 220, 71}},
        {"code 2 PAL", {2, 0, FALSE, 0, 720, 486, TRUE}, {10, 20}, {110, 70}, {110, 70}, {20, 43, 220, 93}},
        {"code 4", {4, 0, FALSE, 0, 720, 486, FALSE}, {100, 100}, {300, 200}, {300, 200}, {100, 51, 300, 101}},
        {"code 4 turned 90", {4, 0, FALSE, 1, 486, 720, FALSE}, {50, 100}, {150, 300}, {150, 300},
         {100, 169, 300, 219}},
        // The quarter turns use the tracked corner, not the click.
        {"turned 90, clicked elsewhere", {4, 0, FALSE, 1, 486, 720, FALSE}, {50, 100}, {150, 300}, {400, 400},
         {100, 169, 300, 219}},
        {"turned 180", {4, 0, FALSE, 2, 720, 486, FALSE}, {100, 100}, {300, 200}, {300, 200},
         {420, 144, 620, 194}},
        {"turned 180, clicked elsewhere", {4, 0, FALSE, 2, 720, 486, FALSE}, {100, 100}, {300, 200}, {500, 400},
         {420, 144, 620, 194}},
        {"turned 270", {4, 0, FALSE, 3, 486, 720, FALSE}, {50, 100}, {150, 300}, {150, 300},
         {420, 26, 620, 76}},
        {"turned 270, clicked elsewhere", {4, 0, FALSE, 3, 486, 720, FALSE}, {50, 100}, {150, 300}, {400, 400},
         {420, 26, 620, 76}},
        {"fixed 360 x 243, code 0", {0, 0, TRUE, 0, 360, 243, FALSE}, {40, 20}, {80, 60}, {80, 60},
         {80, 21, 160, 61}},
        // With a fixed size the click counts, not the tracked corner.
        {"fixed, corner tracked elsewhere", {0, 0, TRUE, 0, 360, 243, FALSE}, {40, 20}, {70, 50}, {80, 60},
         {80, 21, 160, 61}},
        {"fixed, code 1, half turn undone", {1, 0, TRUE, 2, 360, 243, FALSE}, {40, 20}, {80, 60}, {80, 60},
         {560, 183, 640, 223}},
        {"fixed, quarter turn kept", {4, 0, TRUE, 1, 486, 720, FALSE}, {50, 100}, {150, 300}, {150, 300},
         {50, 51, 150, 151}},
        {"code 0 expand 1: s 4", {0, 1, FALSE, 0, 720, 486, FALSE}, {10, 20}, {30, 40}, {30, 40},
         {40, 41, 120, 81}},
        {"code 2 expand 1: s 1", {2, 1, FALSE, 0, 720, 486, FALSE}, {10, 20}, {30, 40}, {30, 40},
         {10, 11, 30, 21}},
        {"code 7: s 0", {7, 0, FALSE, 0, 720, 486, FALSE}, {10, 20}, {30, 40}, {30, 40}, {0, 1, 0, 1}},
        {"code -1 PAL: s 0", {-1, 0, FALSE, 0, 720, 486, TRUE}, {10, 20}, {30, 40}, {30, 40}, {0, 23, 0, 23}},
        // A click above and left of the anchor still gives an ordered box.
        {"normalised", {4, 0, FALSE, 0, 720, 486, FALSE}, {300, 200}, {300, 200}, {100, 100},
         {100, 51, 300, 101}},
        // An expand of -1 makes the scale infinite: clamped, no overflow.
        {"expand -1", {0, -1, FALSE, 0, 720, 486, FALSE}, {0, 0}, {10, 10}, {10, 10},
         {0, 1, 1000000000, 1000000001}},
    };
    // Half turns mirror x on the display width, so 720 − 300 = 420 for code 4, and quarter turns
    // take image x from display y. Codes with scale 0, such as 7 or −1, send x 0 and y 1, or y 23
    // with PAL.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MapQboxToImage(c.m, c.anchor, c.corner, c.click), c.sent);
    }
}

// Code 0 expand 2 gives 8 / 3, a third of the unexpanded 8, while code 2 expand 3 still gives 1.
// Code 5 gives 0.
TEST(QboxMappingTest, ScaleByResolutionAndExpand) {
    EXPECT_FLOAT_EQ(QboxScale(0, 0), 8.0f);
    EXPECT_FLOAT_EQ(QboxScale(0, 2), 8.0f / 3.0f);
    EXPECT_FLOAT_EQ(QboxScale(1, 1), 2.0f);
    EXPECT_FLOAT_EQ(QboxScale(2, 0), 2.0f);
    EXPECT_FLOAT_EQ(QboxScale(2, 3), 1.0f);
    EXPECT_FLOAT_EQ(QboxScale(3, 1), 1.0f);
    EXPECT_FLOAT_EQ(QboxScale(4, 0), 1.0f);
    EXPECT_FLOAT_EQ(QboxScale(5, 0), 0.0f);
}

TEST(QboxTrackerTest, ArmAnchorDragAndFinish) {
    CQboxTracker t;
    // Before New, clicks and moves return Default. New arms the tracker and sets both rectangles
    // to −1. A second New, like one made during a drag, returns false and leaves the state as it
    // was.
    EXPECT_EQ(t.LButtonDown({5, 5}), CQboxTracker::Click::Default);  // idle
    EXPECT_EQ(t.MouseMove({9, 9}), CQboxTracker::Move::Default);
    ASSERT_TRUE(t.New());
    EXPECT_EQ(t.m_rcQbox, (RECT{-1, -1, -1, -1}));
    EXPECT_EQ(t.m_rcBand, (RECT{-1, -1, -1, -1}));
    EXPECT_FALSE(t.New());  // chosen twice: the first state stays

    EXPECT_EQ(t.LButtonDown({10, 20}), CQboxTracker::Click::Anchored);
    EXPECT_TRUE(t.IsDragging());
    EXPECT_FALSE(t.New());
    EXPECT_TRUE(t.IsDragging());
    // A move that leaves the box with no width, with x still at 10, returns Default.
    EXPECT_EQ(t.MouseMove({10, 30}), CQboxTracker::Move::Default);  // still empty
    EXPECT_EQ(t.MouseMove({110, 70}), CQboxTracker::Move::Moved);
    EXPECT_EQ(t.m_rcQbox, (RECT{10, 20, 110, 70}));

    // The finishing click, not the last move, becomes the corner: (112, 72) rather than (110, 70).
    EXPECT_EQ(t.LButtonDown({112, 72}), CQboxTracker::Click::Finished);
    EXPECT_FALSE(t.m_bDrawing);
    EXPECT_FALSE(t.m_bDragging);
    EXPECT_EQ(t.m_rcQbox, (RECT{10, 20, 112, 72}));
    // MapToImage writes the image rectangle back into m_rcQbox. With code 2, x doubles and y gains
    // 1, so (10, 20, 112, 72) becomes (20, 21, 224, 73).
    EXPECT_EQ(t.MapToImage({2, 0, FALSE, 0, 720, 486, FALSE}), (RECT{20, 21, 224, 73}));
    EXPECT_EQ(t.m_rcQbox, (RECT{20, 21, 224, 73}));
    EXPECT_TRUE(t.New());  // idle again
}

TEST(QboxTrackerTest, ADragBackAboveTheAnchorEndsTheDragAndTheNextClickAnchorsAnew) {
    CQboxTracker t;
    t.New();
    t.LButtonDown({100, 100});
    EXPECT_EQ(t.MouseMove({150, 150}), CQboxTracker::Move::Moved);
    // Moving above the anchor ends the drag, but drawing stays on. Later moves do nothing until a
    // click anchors again at its own point.
    EXPECT_EQ(t.MouseMove({150, 99}), CQboxTracker::Move::DragEnded);
    EXPECT_TRUE(t.m_bDrawing);
    EXPECT_FALSE(t.m_bDragging);
    EXPECT_EQ(t.MouseMove({200, 200}), CQboxTracker::Move::Default);
    EXPECT_EQ(t.LButtonDown({30, 40}), CQboxTracker::Click::Anchored);
    EXPECT_EQ(t.m_rcQbox, (RECT{30, 40, 30, 40}));
    // A move to the left of the new anchor ends the drag as well.
    EXPECT_EQ(t.MouseMove({29, 50}), CQboxTracker::Move::DragEnded);  // left of it too
}

}  // namespace

/*
 * Table test of popupGeometry, which places a popup of a given size at an anchor rectangle within
 * the screen's usable area. Each case gives the anchor, the popup size, the area and the rectangle
 * expected, and every result must also lie wholly inside the area.
 */
#include <gtest/gtest.h>

#include "Application/Shell/PopupPlacement.h"

namespace {

struct PlacementCase {
    const char* name;
    QRect anchor;
    QSize size;
    QRect available;
    QRect expected;
};

const QRect kLaptop(0, 0, 1280, 800);

TEST(PopupGeometry, OpensBelowTheControlAndTurnsBackAtTheScreensEdges) {
    // Worked case: an anchor at 1005 with width 30 ends at 1035, and a popup starting there would
    // end at 1325, past 1280. It is placed as 1035 − 320 = 715, ending at the anchor's right edge.
    // Near the bottom, 730 + 360 passes 800, so the popup is placed above the anchor at 700 − 360
    // = 340.
    const PlacementCase cases[] = {
        {"room below and to the right", {100, 40, 30, 30}, {320, 360}, kLaptop, {100, 70, 320, 360}},
        {"the window's default place: would end at 1325",
         {1005, 40, 30, 30},
         {320, 360},
         kLaptop,
         {715, 70, 320, 360}},
        {"maximised window, button at the right edge",
         {1240, 30, 30, 30},
         {320, 360},
         kLaptop,
         {950, 60, 320, 360}},
        {"button near the bottom", {100, 700, 30, 30}, {320, 360}, kLaptop, {100, 340, 320, 360}},
        {"larger than the screen", {100, 40, 30, 30}, {2000, 1000}, kLaptop, {0, 0, 1280, 800}},
        {"a panel above the usable area",
         {100, 0, 30, 30},
         {320, 360},
         {0, 40, 1280, 760},
         {100, 40, 320, 360}},
        {"a second screen to the right",
         {3150, 40, 30, 30},
         {320, 360},
         {1280, 0, 1920, 1080},
         {2860, 70, 320, 360}},
        {"flipped yet too wide for the room on the left",
         {10, 40, 30, 30},
         {320, 360},
         {0, 0, 300, 800},
         {0, 70, 300, 360}},
    };
    for (const PlacementCase& c : cases) {
        const QRect placed = scrivloom::popupGeometry(c.anchor, c.size, c.available);
        EXPECT_EQ(placed, c.expected) << c.name;
        EXPECT_TRUE(c.available.contains(placed)) << c.name;
    }
}

}  // namespace

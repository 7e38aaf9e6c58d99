/*
 * Checks three placement functions that take an anchor frame, a wanted size and the screen's
 * usable area, and return a frame kept inside that area. Each test walks a table of named cases
 * and asserts both the exact frame and that it lies within the area. QRect values are x, y, width,
 * height.
 */
#include <gtest/gtest.h>

#include "Platform/AppKit/WindowPlacement.h"

namespace {

// A usable area of 1280 by 800 at the origin, used by most cases.
const QRect kLaptop(0, 0, 1280, 800);

struct Case {
    const char* name;
    QRect anchor;
    QSize size;
    QRect available;
    QRect expected;
};

// frameBeside puts the window against the anchor's right edge if it fits there, else against its
// left. For example, anchor x 700..1200 leaves 80 on the right, so the 600-wide window goes to 700
// - 600 = 100. With room on neither side the wider side wins and the frame is pushed back on
// screen, here 300 - 740 clamped to 0. Heights over the area are cut, 827 to 800.
TEST(WindowPlacement, BesideTheAnchorOnTheSideWithRoomAndNeverOffTheScreen) {
    const Case cases[] = {
        {"room on the right", {0, 0, 500, 600}, {740, 800}, kLaptop, {500, 0, 740, 800}},
        {"room on the left only", {700, 50, 500, 600}, {600, 700}, kLaptop, {100, 50, 600, 700}},
        {"no room on either side: the wider side, covering the anchor",
         {300, 100, 960, 640},
         {740, 827},
         kLaptop,
         {0, 0, 740, 800}},
        {"taller than the screen: cut to it", {0, 0, 300, 300}, {740, 827}, kLaptop, {300, 0, 740, 800}},
        {"a panel above the usable area",
         {0, 10, 300, 300},
         {740, 900},
         {0, 30, 1280, 770},
         {300, 30, 740, 770}},
        {"a second screen to the right",
         {1300, 0, 400, 400},
         {700, 700},
         {1280, 0, 1920, 1080},
         {1700, 0, 700, 700}},
        {"wider than the screen", {0, 0, 300, 300}, {2000, 500}, kLaptop, {0, 0, 1280, 500}},
    };
    for (const Case& c : cases) {
        const QRect placed = platform::frameBeside(c.anchor, c.size, c.available);
        EXPECT_EQ(placed, c.expected) << c.name;
        EXPECT_TRUE(c.available.contains(placed)) << c.name;
    }
}

TEST(WindowPlacement, CentredOverTheAnchorAsFarAsTheScreenAllows) {
    const Case cases[] = {
        {"in the middle", {100, 100, 800, 600}, {400, 300}, kLaptop, {300, 250, 400, 300}},
        {"an anchor near the bottom right", {900, 600, 300, 190}, {500, 400}, kLaptop, {780, 400, 500, 400}},
        {"an anchor partly off the left edge",
         {-200, 100, 300, 300},
         {400, 300},
         kLaptop,
         {0, 100, 400, 300}},
        {"larger than the screen: its top left stays on it",
         {100, 100, 400, 400},
         {1400, 900},
         kLaptop,
         {0, 0, 1280, 800}},
    };
    for (const Case& c : cases) {
        const QRect placed = platform::frameCentredOver(c.anchor, c.size, c.available);
        EXPECT_EQ(placed, c.expected) << c.name;
        EXPECT_TRUE(c.available.contains(placed)) << c.name;
    }
}

// frameHungFrom keeps the anchor's top and horizontal centre; anchor 300..700 centres a 600-wide
// window at 200. A bottom past the area moves it up by the overflow: 400 + 500 = 900 against 800
// gives y 300, or 260 against a 760-high area.
TEST(WindowPlacement, HungFromTheTopEdgeCentredAcrossAndMovedUpOnlyAsFarAsTheScreenNeeds) {
    const Case cases[] = {
        {"taller: grows downwards", {300, 100, 400, 300}, {400, 500}, kLaptop, {300, 100, 400, 500}},
        {"shorter: shrinks upwards", {300, 100, 400, 500}, {400, 200}, kLaptop, {300, 100, 400, 200}},
        {"wider: grows on both sides", {300, 100, 400, 300}, {600, 300}, kLaptop, {200, 100, 600, 300}},
        {"narrower: shrinks on both sides", {300, 100, 600, 300}, {400, 300}, kLaptop, {400, 100, 400, 300}},
        {"past the bottom: up by what does not fit",
         {300, 400, 400, 300},
         {400, 500},
         kLaptop,
         {300, 300, 400, 500}},
        {"against the right edge", {900, 100, 380, 300}, {500, 300}, kLaptop, {780, 100, 500, 300}},
        {"taller than the screen: cut to it", {300, 100, 400, 300}, {400, 900}, kLaptop, {300, 0, 400, 800}},
        {"a panel below the usable area",
         {300, 300, 400, 300},
         {400, 500},
         {0, 0, 1280, 760},
         {300, 260, 400, 500}},
    };
    for (const Case& c : cases) {
        const QRect placed = platform::frameHungFrom(c.anchor, c.size, c.available);
        EXPECT_EQ(placed, c.expected) << c.name;
        EXPECT_TRUE(c.available.contains(placed)) << c.name;
    }
}

}  // namespace

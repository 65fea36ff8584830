// Geometry of the ink meter's pictures: the flat tank and cartridge, the
// stripes of the cartridge sets, the placement of mark and percentage text,
// and the isometric tank.
#include "InkMeter.h"
#include "InkMeterLayout.h"
#include "InkMeterPaint.h"
#include <gtest/gtest.h>
#include <string>

namespace {

// One row of the tank-layout table: the client size and the style, height percent, anchor flag and
// level passed to InkMeterTankLayout, then the expected unit, available height, body height,
// shift, body rectangle, front-face right edge and ink line.
struct GeometryCase
{
    const char* name;
    int width, height;
    int style, heightPercent;
    bool anchored;
    int level;
    int unit, available, body, shift;
    RECT bodyRect;
    int frontRight, inkLine;
};

class InkMeterGeometryTest : public ::testing::TestWithParam<GeometryCase>
{
};

// Prints a rectangle as "{left, top, right, bottom}", so a failed comparison shows all four sides
// at once rather than a single differing field.
std::string Describe(const RECT& rect)
{
    return "{" + std::to_string(rect.left) + ", " + std::to_string(rect.top) + ", " + std::to_string(rect.right) +
           ", " + std::to_string(rect.bottom) + "}";
}

TEST_P(InkMeterGeometryTest, LaysOutTheTank)
{
    const GeometryCase& row = GetParam();
    // The client starts at the origin, so every coordinate the layout returns is compared directly
    // against client coordinates.
    const RECT client = {0, 0, row.width, row.height};
    // For TankHalfFull (45 x 130, level 50): u = min(14, 7) = 7, 3u/2 = 10, e = 130 - 10 - 2 =
    // 118, and the ink line is 50 x 118 / 100 + 10 = 69. The scaled rows take 50 % of 118, which
    // is 59. Anchoring moves the body down by the remaining 59, so its top becomes 69. A height
    // percent of 250 yields the full 118 again.
    const InkTankLayout tank = InkMeterTankLayout(client, row.style, row.heightPercent, row.anchored, row.level);
    EXPECT_EQ(row.unit, tank.nUnit);
    EXPECT_EQ(row.available, tank.nAvailable);
    EXPECT_EQ(row.body, tank.nBody);
    // The table has no field for the height left over, because it is always available minus body:
    // 0 in the unscaled rows and 118 - 59 = 59 in the scaled ones.
    EXPECT_EQ(row.available - row.body, tank.nHeightLeft);
    EXPECT_EQ(row.shift, tank.nShift);
    EXPECT_EQ(Describe(row.bodyRect), Describe(tank.rcBody));
    EXPECT_EQ(row.frontRight, tank.nFrontRight);
    EXPECT_EQ(row.inkLine, tank.nInkLineY);
    // There are five scale ticks, both ends included, at quarters of the body by integer division.
    // For a body of 118 starting at top 10 they fall at 10, 39, 69, 98 and 128.
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(tank.rcBody.top + k * row.body / 4, tank.anScaleY[k]) << "tick " << k;
}

// u = min(h / 10 + 1, w / 7 + 1); e = h - 3u/2 - 2; ink line = (100 - level) x f / 100 + 3u/2 + top.
INSTANTIATE_TEST_SUITE_P(
    Tanks, InkMeterGeometryTest,
    ::testing::Values(
        GeometryCase{"TankHalfFull", 45, 130, 10, 0, false, 50, 7, 118, 118, 0, {5, 10, 43, 128}, 36, 69},
        GeometryCase{"TankFull", 45, 130, 10, 0, false, 100, 7, 118, 118, 0, {5, 10, 43, 128}, 36, 10},
        GeometryCase{"TankEmpty", 45, 130, 10, 0, false, 0, 7, 118, 118, 0, {5, 10, 43, 128}, 36, 128},
        GeometryCase{"UnitByHeight", 200, 60, 10, 0, false, 25, 7, 48, 48, 0, {5, 10, 198, 58}, 191, 46},
        GeometryCase{"SingleUsesTheMiddleHalf", 45, 130, 1, 0, false, 50, 7, 118, 118, 0, {16, 10, 32, 128}, 25, 69},
        GeometryCase{"CartridgeLikeTank", 60, 100, 6, 0, false, 10, 9, 85, 85, 0, {5, 13, 58, 98}, 49, 89},
        GeometryCase{"ScaledFree", 45, 130, 14, 50, false, 100, 7, 118, 59, 0, {5, 10, 43, 69}, 36, 10},
        GeometryCase{"ScaledAnchored", 45, 130, 14, 50, true, 100, 7, 118, 59, 59, {5, 69, 43, 128}, 36, 69},
        GeometryCase{"ScaledAnchoredEmpty", 45, 130, 18, 50, true, 0, 7, 118, 59, 59, {5, 69, 43, 128}, 36, 128},
        GeometryCase{"ScaledPercentClamped", 45, 130, 15, 250, false, 0, 7, 118, 118, 0, {5, 10, 43, 128}, 36, 128},
        GeometryCase{"TinyClient", 5, 5, 10, 0, false, 50, 1, 2, 2, 0, {5, 1, 3, 3}, 2, 2}),
    [](const ::testing::TestParamInfo<GeometryCase>& info) { return std::string(info.param.name); });

// One cartridge set: its number, whether it draws stripes, how many, their ink kinds from left to
// right, the tick count (one less than the stripes in each drawn row), and each stripe's left edge
// on a face running from 0 to 100.
struct StripeCase
{
    const char* name;
    int set;
    bool drawn;
    int count;
    int kinds[6];
    int ticks;
    int edges[7]; // on a front face from 0 to 100
};

class CartridgeStripesTest : public ::testing::TestWithParam<StripeCase>
{
};

TEST_P(CartridgeStripesTest, SplitsTheFrontFace)
{
    const StripeCase& row = GetParam();
    CartridgeStripes stripes;
    // The count and tick checks below also run when the set draws nothing, and those rows expect
    // both to be 0.
    EXPECT_EQ(row.drawn, CartridgeSetStripes(row.set, stripes));
    EXPECT_EQ(row.count, stripes.nCount);
    EXPECT_EQ(row.ticks, stripes.nTicks);
    for (int i = 0; i < row.count; ++i) {
        EXPECT_EQ(row.kinds[i], stripes.anKind[i]) << "stripe " << i;
        // The expected edges step by 100 / n rounded up. Three stripes are 34 wide (0, 34, 68) and
        // six are 17 wide (0 to 85), so the last stripe takes whatever is left up to 100.
        EXPECT_EQ(row.edges[i], CartridgeStripeEdge(stripes, i, 0, 100)) << "edge " << i;
    }
    // Asking for the edge one past the last stripe gives the right end of the face. A set with no
    // stripes has no such edge to check.
    if (row.count) {
        EXPECT_EQ(100, CartridgeStripeEdge(stripes, row.count, 0, 100)) << "the last stripe reaches the edge";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sets, CartridgeStripesTest,
    ::testing::Values(
        StripeCase{"Set2", 2, true, 2, {kInkCyan, kInkLightCyan}, 1, {0, 50}},
        StripeCase{"Set3", 3, true, 2, {kInkMagenta, kInkLightMagenta}, 1, {0, 50}},
        StripeCase{"Set4", 4, true, 3, {kInkCyan, kInkMagenta, kInkYellow}, 2, {0, 34, 68}},
        StripeCase{"Set5", 5, true, 4, {kInkCyan, kInkYellow, kInkBlack, kInkMagenta}, 3, {0, 25, 50, 75}},
        StripeCase{"Set6",
                   6,
                   true,
                   5,
                   {kInkCyan, kInkLightCyan, kInkMagenta, kInkLightMagenta, kInkYellow},
                   4,
                   {0, 20, 40, 60, 80}},
        StripeCase{"Set7",
                   7,
                   true,
                   6,
                   {kInkCyan, kInkLightCyan, kInkMagenta, kInkLightMagenta, kInkDarkYellow, kInkYellow},
                   5,
                   {0, 17, 34, 51, 68, 85}},
        StripeCase{"Set8", 8, true, 4, {kInkBlack, kInkMagenta, kInkCyan, kInkYellow}, 3, {0, 25, 50, 75}},
        StripeCase{"Set1DrawsNothing", 1, false, 0, {}, 0, {}}, StripeCase{"Set9DrawsNothing", 9, false, 0, {}, 0, {}},
        StripeCase{"SetBeyondAnyTableDrawsNothing", 500, false, 0, {}, 0, {}},
        StripeCase{"NegativeSetDrawsNothing", -3, false, 0, {}, 0, {}}),
    [](const ::testing::TestParamInfo<StripeCase>& info) { return std::string(info.param.name); });

// One mark-placement row: the tank's layout inputs, whether percentage text is on, the four
// candidate mark sizes, then the expected chosen size, mark corner, text placement and text top.
struct PlacementCase
{
    const char* name;
    int width, height;
    int style, heightPercent;
    bool anchored;
    int level;
    bool text;
    int sizes[4];
    int size, markX, markY;
    int textPlacement, textY;
};

class InkMeterPlacementTest : public ::testing::TestWithParam<PlacementCase>
{
};

TEST_P(InkMeterPlacementTest, PlacesMarkAndText)
{
    const PlacementCase& row = GetParam();
    const RECT client = {0, 0, row.width, row.height};
    const InkTankLayout tank = InkMeterTankLayout(client, row.style, row.heightPercent, row.anchored, row.level);
    // The state starts from InkMeterInitState's defaults, and only the fields that the mark input
    // reads are overwritten afterwards.
    InkMeterState state = {};
    InkMeterInitState(state);
    state.rcClient = client;
    state.nStyle = row.style;
    state.nKind = 2;
    state.bText = row.text;
    state.bAnchor = row.anchored;
    // The rows expect the largest nonzero candidate that fits. FixedNarrowBody (24 wide: u = 4,
    // body right 22) skips 32 and 24 and takes 16 at x = 22 - 16 = 6. FixedMissingSize skips the 0
    // and takes 24 at x = 43 - 24 = 19.
    const InkMarkInput input = InkMeterMarkInput(state, tank, row.sizes);
    const InkMarkPlacement placement = InkMeterPlaceMark(input);
    EXPECT_EQ(row.size, placement.nSize);
    // A size of 0 means no mark is drawn, so its position is left unchecked.
    if (row.size) {
        EXPECT_EQ(row.markX, placement.nMarkX);
        EXPECT_EQ(row.markY, placement.nMarkY);
        EXPECT_LE(placement.nMarkY + placement.nSize, row.height) << "the mark stays inside";
    }
    EXPECT_EQ(row.textPlacement, placement.nText);
    // The text top only matters when there is text. With text under the cap at 12, the fixed mark
    // moves down from 12 to 27, below the text strip.
    if (row.textPlacement != kTextNone) {
        EXPECT_EQ(row.textY, placement.nTextY);
    }
}

// A 45 x 130 tank: u 7, body {5, 10, 43, 128}; scaled to 50 %: body 59 high.
INSTANTIATE_TEST_SUITE_P(
    Marks, InkMeterPlacementTest,
    ::testing::Values(
        PlacementCase{"FixedUnderTheCap", 45, 130, 12, 0, false, 0, true, {32, 24, 16, 12}, 32, 11, 12, kTextNone, 0},
        PlacementCase{
            "FixedBelowTheText", 45, 130, 11, 0, false, 8, true, {32, 24, 16, 12}, 32, 11, 27, kTextUnderCap, 12},
        PlacementCase{
            "FixedWithoutTextFlag", 45, 130, 11, 0, false, 8, false, {32, 24, 16, 12}, 32, 11, 12, kTextNone, 0},
        PlacementCase{"FixedNarrowBody", 24, 130, 12, 0, false, 0, true, {32, 24, 16, 12}, 16, 6, 8, kTextNone, 0},
        PlacementCase{"FixedMissingSize", 45, 130, 12, 0, false, 0, true, {0, 24, 16, 12}, 24, 19, 12, kTextNone, 0},
        PlacementCase{"NoBitmapsStillText", 45, 130, 11, 0, false, 8, true, {0, 0, 0, 0}, 0, 0, 0, kTextUnderCap, 12},
        PlacementCase{
            "ScaledAloneAtTheTop", 45, 130, 16, 50, false, 0, false, {32, 24, 16, 12}, 32, 11, 12, kTextNone, 0},
        PlacementCase{"ScaledAloneTooLow", 45, 20, 16, 50, false, 0, false, {32, 24, 16, 12}, 0, 0, 0, kTextNone, 0},
        PlacementCase{"ScaledTextUnderCapMarkBelow",
                      45,
                      130,
                      15,
                      100,
                      false,
                      20,
                      true,
                      {32, 24, 16, 12},
                      32,
                      11,
                      27,
                      kTextUnderCap,
                      12},
        PlacementCase{"ScaledTextBelowTheTank",
                      45,
                      130,
                      15,
                      50,
                      false,
                      100,
                      true,
                      {32, 24, 16, 12},
                      32,
                      11,
                      12,
                      kTextFullWidth,
                      44},
        PlacementCase{"ScaledAnchoredRoomAbove",
                      45,
                      130,
                      15,
                      50,
                      true,
                      100,
                      true,
                      {32, 24, 16, 12},
                      32,
                      11,
                      96,
                      kTextFullWidth,
                      12},
        PlacementCase{
            "ScaledAnchoredDeepInk", 45, 130, 16, 50, true, 10, true, {32, 24, 16, 12}, 32, 11, 96, kTextUnderCap, 71}),
    [](const ::testing::TestParamInfo<PlacementCase>& info) { return std::string(info.param.name); });

// The isometric mark sits in the client's bottom-right corner. On 60 x 100, size 32 gives x = 60 -
// 32 = 28 and y = 100 - 32 = 68. On a client 20 wide only 16 fits, giving x = 4 and y = 84.
TEST(InkMeterLogicTest, IsometricMarkSitsInTheBottomRightCorner)
{
    const int sizes[4] = {32, 24, 16, 12};
    InkMarkPlacement placement = InkMeterPlaceMark3D(sizes, RECT{0, 0, 60, 100});
    EXPECT_EQ(32, placement.nSize);
    EXPECT_EQ(28, placement.nMarkX);
    EXPECT_EQ(68, placement.nMarkY);
    placement = InkMeterPlaceMark3D(sizes, RECT{0, 0, 20, 100});
    EXPECT_EQ(16, placement.nSize);
    EXPECT_EQ(4, placement.nMarkX);
    EXPECT_EQ(84, placement.nMarkY);
    placement = InkMeterPlaceMark3D(sizes, RECT{0, 0, 10, 100});
    EXPECT_EQ(0, placement.nSize) << "no size is narrow enough";
}

// Half-open test, like a RECT: the right and bottom edges count as outside.
bool Inside(const POINT& point, const RECT& client)
{
    return point.x >= client.left && point.x < client.right && point.y >= client.top && point.y < client.bottom;
}

TEST(InkMeterLogicTest, IsometricTankFitsAndFillsToTheLevel)
{
    const RECT clients[] = {{0, 0, 40, 100}, {0, 0, 100, 60}, {0, 0, 60, 60}, {0, 0, 24, 200}};
    for (const RECT& client : clients) {
        for (int level : {0, 30, 100}) {
            SCOPED_TRACE(Describe(client) + " level " + std::to_string(level));
            const InkTank3DLayout tank = InkMeterTank3DLayout(client, level);
            // Every client in the list is large enough to draw a box, so the face checks that
            // follow are not vacuous.
            ASSERT_GT(tank.nBoxHeight, 0);
            for (const POINT* face : {tank.front, tank.side, tank.top, tank.inkFront, tank.inkSide, tank.inkTop})
                for (int i = 0; i < 4; ++i)
                    EXPECT_TRUE(Inside(face[i], client)) << face[i].x << ", " << face[i].y;
            // The ink height is the box height scaled by the level, allowing one pixel for
            // rounding.
            EXPECT_NEAR(tank.nBoxHeight * level / 100, tank.nInkHeight, 1);
            EXPECT_EQ(tank.front[0].y, tank.inkFront[0].y) << "the ink stands on the bottom";
            // The ink's top face begins where the front bottom minus the ink height puts it, again
            // within one pixel.
            EXPECT_NEAR(tank.front[0].y - tank.nInkHeight, tank.inkTop[0].y, 1);
            EXPECT_LT(tank.top[2].y, tank.top[0].y) << "the lid recedes upwards";
            // The lid takes at most a fifth of the height.
            EXPECT_LE(tank.top[0].y - tank.top[2].y, (client.bottom - client.top) / 5 + 1);
            // The filler's inner rectangle must lie strictly inside the outer one on both sides.
            EXPECT_TRUE(tank.rcFillerInner.left > tank.rcFiller.left && tank.rcFillerInner.right < tank.rcFiller.right);
        }
    }
    // A 4 x 4 client yields a box height of 0, which means nothing is drawn.
    const InkTank3DLayout tiny = InkMeterTank3DLayout(RECT{0, 0, 4, 4}, 50);
    EXPECT_EQ(0, tiny.nBoxHeight) << "too small to draw";
}

} // namespace

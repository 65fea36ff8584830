/*
 * Computes the ink meter's geometry from rectangles and numbers alone, with no device context: the
 * flat tank and cartridge frame, the stripes of a cartridge set, where a mark and the percentage
 * text go, and the corners of the isometric tank. The painter first builds an InkTankLayout from
 * client, style, height percent, anchoring and display level. It then passes that layout's body,
 * unit, ink line and left-over height to InkMeterPlaceMark through an InkMarkInput. The isometric
 * styles use InkMeterTank3DLayout and InkMeterPlaceMark3D instead. Each function returns by value
 * and depends only on its arguments.
 */
#include "InkMeterLayout.h"
#include "InkMeterParam.h"
#include <cmath>

namespace {

// Styles whose tank is narrowed to the middle half of the client in InkMeterTankLayout.
bool IsSingleStyle(int style)
{
    return (style >= kInkStyleSingleSetup && style <= kInkStyleSingleError) || style == kInkStyleSingleMark;
}

// Styles whose body is scaled by the height percent and whose mark InkMeterPlaceMark places by
// PlaceAlone or PlaceWithText.
bool IsScaledStyle(int style)
{
    return (style >= kInkStyleScaledSetup && style <= kInkStyleScaledError) || style == kInkStyleScaledMark;
}

int Clamp(int value, int low, int high)
{
    return value < low ? low : (value > high ? high : value);
}

// The first available size not above limit; 0 when none is.
int FirstSizeWithin(const int sizes[4], int limit)
{
    // Sizes come largest first, so the first hit is the largest that fits, and a 0 entry (missing
    // bitmap) is skipped. Example: sizes {48, 32, 0, 16} give 32 for limit 40 and 0 for limit 10.
    for (int i = 0; i < 4; ++i)
        if (sizes[i] > 0 && sizes[i] <= limit)
            return sizes[i];
    return 0;
}

bool AnySize(const int sizes[4])
{
    for (int i = 0; i < 4; ++i)
        if (sizes[i] > 0)
            return true;
    return false;
}

// The client less 2 pixels at the bottom.
RECT MarkArea(const InkMarkInput& input)
{
    RECT area = input.rcClient;
    area.bottom -= 2;
    return area;
}

// The mark without text; false when it does not fit.
bool PlaceAlone(const InkMarkInput& input, int size, InkMarkPlacement& out)
{
    const RECT area = MarkArea(input);
    const RECT& body = input.rcBody;
    // A zero size (nothing fits the width) or a client shorter than the mark places nothing.
    if (size <= 0 || area.bottom - area.top < size)
        return false;
    int y = 0;
    // Three tries in order: under the cap if the mark ends above the area's bottom; for a free
    // tank, one cap depth plus a text strip below the client top; for an anchored tank, flush with
    // the area's bottom. Example: body.top 57, size 16, area.bottom 98 gives y = 59.
    if (body.top + 2 + size <= area.bottom)
        y = body.top + 2;
    else if (!input.bAnchored && size < area.bottom - input.nUnit - kInkTextStrip)
        y = area.top + 3 * input.nUnit / 2 + kInkTextStrip;
    else if (input.bAnchored)
        y = area.bottom - size;
    else
        return false;
    out = InkMarkPlacement{size, body.right - size, y, kTextNone, 0};
    return true;
}

// Mark and text strip together; size 0 places the text alone (no mark
// bitmaps). False when they do not fit.
bool PlaceWithText(const InkMarkInput& input, int size, InkMarkPlacement& out)
{
    const RECT area = MarkArea(input);
    const RECT& body = input.rcBody;
    // With size 0 this test never fails, so text alone always goes on to the three placements.
    if (area.bottom - area.top < size)
        return false;
    const int x = body.right - size;

    // a. Room above the ink line: the text under the cap, the mark beside
    // or under it.
    if (input.nInkLineY > body.top + 2 + 14) {
        // Anchored tanks keep the mark at the bottom; a warning mark goes under the text strip
        // (body.top + 2 + 15), any other shares the text's row.
        const int markY = input.bAnchored ? area.bottom - size : (input.bWarning ? body.top + 17 : body.top + 2);
        if (markY + size <= area.bottom) {
            out = InkMarkPlacement{size, x, markY, kTextUnderCap, body.top + 2};
            return true;
        }
    }
    // b. A free tank with a strip of room below it.
    if (!input.bAnchored && area.bottom - body.bottom >= kInkTextStrip) {
        const int bodyHeight = body.bottom - body.top;
        int markY = 0;
        int textY = 0;
        // Body too short for mark, strip and a 2-pixel gap: the text takes the area's last strip
        // and the mark sits right above it. Example: body 30 high, size 16, area.bottom 98 gives
        // textY 83 and markY 67.
        if (bodyHeight < size + kInkTextStrip + 2) {
            textY = area.bottom - kInkTextStrip;
            markY = textY - size;
        } else if (input.bWarning && bodyHeight - size - 2 >= 30) {
            markY = body.top + 17;
            textY = markY + size > body.bottom + 3 ? markY + size : body.bottom + 3;
            if (textY > area.bottom - kInkTextStrip)
                textY = area.bottom - kInkTextStrip;
        } else {
            markY = body.top + 2;
            textY = markY + size;
        }
        out = InkMarkPlacement{size, x, markY, kTextFullWidth, textY};
        return true;
    }
    // c. A tank at the bottom with room left over above it.
    if (input.bAnchored && input.nHeightLeft >= kInkTextStrip) {
        const int markY = area.bottom - size;
        int textY = area.top + 3 * input.nUnit / 2 + 2;
        if (textY + 17 > markY) {
            const int aboveTank = input.nTankTop - kInkTextStrip;
            const int aboveMark = markY - kInkTextStrip;
            textY = aboveTank < aboveMark ? aboveTank : aboveMark;
            if (textY < area.top)
                textY = area.top;
        }
        out = InkMarkPlacement{size, x, markY, kTextFullWidth, textY};
        return true;
    }
    // Anchored with less than a strip left over, or free with no strip below: the text has no
    // place.
    return false;
}

POINT Point(double x, double y)
{
    return POINT{static_cast<LONG>(std::lround(x)), static_cast<LONG>(std::lround(y))};
}

} // namespace

InkTankLayout InkMeterTankLayout(const RECT& client, int style, int heightPercent, bool anchored, int displayLevel)
{
    InkTankLayout layout = {};
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    // The unit is the smaller of a tenth of the height and a seventh of the width, plus one.
    // Example: client 70 x 100 gives u = 11, cap depth 16 and 100 - 16 - 2 = 82 available.
    const int byHeight = height / 10 + 1;
    const int byWidth = width / 7 + 1;
    layout.nUnit = byHeight < byWidth ? byHeight : byWidth;
    if (layout.nUnit < 1)
        layout.nUnit = 1;
    const int u = layout.nUnit;
    const int capDepth = 3 * u / 2;

    layout.rcArea = client;
    if (IsSingleStyle(style)) {
        layout.rcArea.left += width / 4;
        layout.rcArea.right -= width / 4;
    }
    // Very short clients would go negative; at 0 the body and ink line collapse onto the cap's
    // bottom.
    layout.nAvailable = height - capDepth - 2;
    if (layout.nAvailable < 0)
        layout.nAvailable = 0;
    // Scaled styles keep heightPercent (clamped to 0..100) of the available height; anchored ones
    // move everything down by the rest so the tank stands on the bottom. Example: 82 at 50% gives
    // a 41-pixel body and, anchored, a cap top at 41.
    if (IsScaledStyle(style)) {
        layout.nBody = layout.nAvailable * Clamp(heightPercent, 0, 100) / 100;
        layout.nHeightLeft = layout.nAvailable - layout.nBody;
        layout.nShift = anchored ? layout.nHeightLeft : 0;
    } else {
        layout.nBody = layout.nAvailable;
    }
    const int f = layout.nBody;
    const int top = client.top + layout.nShift;

    layout.nLeft = layout.rcArea.left + 5;
    layout.nRight = layout.rcArea.right - 2;
    layout.nTop = top;
    layout.rcBody = RECT{layout.nLeft, top + capDepth, layout.nRight, top + capDepth + f};
    layout.nFrontRight = layout.nRight - u;
    // The clamped level keeps the line in the body: 100 at its top, 0 at its bottom. Example:
    // level 25, body 41, cap depth 16, top 41 gives 75 x 41 / 100 = 30, so y = 87.
    layout.nInkLineY = (100 - Clamp(displayLevel, 0, 100)) * f / 100 + capDepth + top;
    // Ticks at quarters of the body, the first on its top edge and the last on its bottom edge.
    for (int k = 0; k < 5; ++k)
        layout.anScaleY[k] = top + capDepth + k * f / 4;
    return layout;
}

bool CartridgeSetStripes(int set, CartridgeStripes& stripes)
{
    struct Row
    {
        int count;
        int kinds[6];
        int percent;
    };
    // Unused kind slots are zero; since the last edge is the face's right end, three stripes of 34
    // percent end up 34, 34 and 32 percent wide.
    static const Row kRows[] = {
        {2, {kInkCyan, kInkLightCyan}, 50},
        {2, {kInkMagenta, kInkLightMagenta}, 50},
        {3, {kInkCyan, kInkMagenta, kInkYellow}, 34},
        {4, {kInkCyan, kInkYellow, kInkBlack, kInkMagenta}, 25},
        {5, {kInkCyan, kInkLightCyan, kInkMagenta, kInkLightMagenta, kInkYellow}, 20},
        {6, {kInkCyan, kInkLightCyan, kInkMagenta, kInkLightMagenta, kInkDarkYellow, kInkYellow}, 17},
        {4, {kInkBlack, kInkMagenta, kInkCyan, kInkYellow}, 25},
    };
    // Cleared first, so a rejected set leaves zero stripes and zero ticks for the caller.
    stripes = CartridgeStripes{};
    // Sets 2 to 8 are rows 0 to 6; any other set is no index.
    if (set < 2 || set > 8)
        return false;
    const Row& row = kRows[set - 2];
    stripes.nCount = row.count;
    for (int i = 0; i < row.count; ++i)
        stripes.anKind[i] = row.kinds[i];
    stripes.nPercent = row.percent;
    stripes.nTicks = row.count - 1;
    return true;
}

int CartridgeStripeEdge(const CartridgeStripes& stripes, int i, int left, int right)
{
    if (i >= stripes.nCount)
        return right;
    // Multiplying before dividing keeps rounding from adding up. Example: three 34% stripes on a
    // face from 5 to 65 have edges 5, 25, 45 and 65 (i = 3).
    const int edge = left + i * stripes.nPercent * (right - left) / 100;
    return edge < right ? edge : right;
}

InkMarkPlacement InkMeterPlaceMark(const InkMarkInput& input)
{
    InkMarkPlacement out = {};
    const RECT& body = input.rcBody;
    if (!input.bScaled) {
        // Just under the cap; 15 lower when the text goes there first.
        const int size = FirstSizeWithin(input.anSize, body.right);
        const bool text = input.bTextStyle && input.bText;
        out.nSize = size;
        out.nMarkX = body.right - size;
        out.nMarkY = body.top + 2 + (text ? kInkTextStrip : 0);
        out.nText = text ? kTextUnderCap : kTextNone;
        out.nTextY = body.top + 2;
        return out;
    }
    // Scaled styles try, in turn, the widest fitting mark with text, a mark short enough to go
    // under the text strip, then the widest mark alone; an empty placement means neither mark nor
    // text.
    const int byWidth = FirstSizeWithin(input.anSize, body.right);
    // With the text flag off the text gets no room, whatever the style.
    if (!input.bText) {
        if (!PlaceAlone(input, byWidth, out))
            out = InkMarkPlacement{};
        return out;
    }
    if (!AnySize(input.anSize)) {
        // No mark bitmaps: the text still gets its place.
        if (!PlaceWithText(input, 0, out))
            out = InkMarkPlacement{};
        return out;
    }
    // Height limit for a mark below the text: from the body top to the area's bottom, less the
    // 2-pixel gap and the 15-pixel strip.
    const int byHeight = FirstSizeWithin(input.anSize, MarkArea(input).bottom - body.top - 17);
    if (byWidth && PlaceWithText(input, byWidth, out))
        return out;
    if (byHeight && byHeight != byWidth && PlaceWithText(input, byHeight, out))
        return out;
    // Last resort, the mark without text; PlaceAlone also fails on size 0.
    if (!PlaceAlone(input, byWidth, out))
        out = InkMarkPlacement{};
    return out;
}

InkMarkPlacement InkMeterPlaceMark3D(const int sizes[4], const RECT& client)
{
    InkMarkPlacement out = {};
    // No fitting size gives nSize 0 with the position at the corner; the text stays kTextNone.
    out.nSize = FirstSizeWithin(sizes, client.right);
    out.nMarkX = client.right - out.nSize;
    out.nMarkY = client.bottom - out.nSize;
    return out;
}

InkTank3DLayout InkMeterTank3DLayout(const RECT& client, int level)
{
    // Seen from above a front corner: the wide front face rises to the right
    // at 22.5 degrees, the side face (a quarter as deep) to the left at 60;
    // the lid takes at most a fifth of the height.
    const double pi = 3.14159265358979323846;
    const double frontCos = std::cos(pi / 8), frontSin = std::sin(pi / 8);
    const double sideCos = std::cos(pi / 3), sideSin = std::sin(pi / 3);
    const double depthFactor = 4.0;
    const double lidRatio = 0.2;

    InkTank3DLayout layout = {};
    const double width = client.right - client.left - 2;
    const double height = client.bottom - client.top - 2;
    // A client under 6 pixels in either direction leaves every corner and both heights at 0.
    if (width < 4 || height < 4)
        return layout;
    // The front face is sized so its horizontal run plus the side face's fill the width; if the
    // lid would rise above a fifth of the height, the front shrinks to rise exactly that. Example:
    // client 102 x 102 gives front 95.3 and rise 57.1 > 20, so front 33.4, rise 20, box edge 80.
    double front = width / (frontCos + sideCos / depthFactor);
    double slant = front * (frontSin + sideSin / depthFactor);
    if (slant > lidRatio * height) {
        front = lidRatio * height / (frontSin + sideSin / depthFactor);
        slant = lidRatio * height;
    }
    const double depth = front / depthFactor;
    const double box = height - slant;
    const double ax = front * frontCos, ay = -front * frontSin;
    const double bx = -depth * sideCos, by = -depth * sideSin;
    // Width left after a shrink; x0, the front-bottom corner, is placed to centre the box, adding
    // the side face's leftward run.
    const double spare = width - (ax - bx);
    const double x0 = client.left + 1 + spare / 2 - bx;
    const double y0 = client.bottom - 2;
    const double ink = box * (level < 0 ? 0 : (level > 100 ? 100 : level)) / 100.0;

    // A vertical face from the shared base corner along (dx, dy), raised by lift; the ink faces
    // use the same base, so the ink stands inside the box.
    auto face = [&](POINT* out, double dx, double dy, double lift) {
        out[0] = Point(x0, y0);
        out[1] = Point(x0 + dx, y0 + dy);
        out[2] = Point(x0 + dx, y0 + dy - lift);
        out[3] = Point(x0, y0 - lift);
    };
    face(layout.front, ax, ay, box);
    face(layout.side, bx, by, box);
    face(layout.inkFront, ax, ay, ink);
    face(layout.inkSide, bx, by, ink);
    // A horizontal parallelogram spanned by both edge vectors at height lift: the lid at the box
    // top, the ink's surface at the ink height.
    auto plane = [&](POINT* out, double lift) {
        out[0] = Point(x0, y0 - lift);
        out[1] = Point(x0 + ax, y0 + ay - lift);
        out[2] = Point(x0 + ax + bx, y0 + ay + by - lift);
        out[3] = Point(x0 + bx, y0 + by - lift);
    };
    plane(layout.top, box);
    plane(layout.inkTop, ink);
    layout.nBoxHeight = static_cast<int>(std::lround(box));
    layout.nInkHeight = static_cast<int>(std::lround(ink));
    // The side-face level lines depend on the box height only, not on the ink.
    for (int k = 1; k <= 3; ++k) {
        const double lift = box * k / 4;
        layout.sideLines[k - 1][0] = Point(x0, y0 - lift);
        layout.sideLines[k - 1][1] = Point(x0 + bx, y0 + by - lift);
    }
    // The filler opening in the middle of the lid, flattened like the lid.
    const double cx = x0 + (ax + bx) / 2;
    const double cy = y0 + (ay + by) / 2 - box;
    // Half-width a seventh of the front, at least 2; half-height 0.45 of that, at least 1; the
    // inner ellipse is 0.6 of the outer.
    double rx = front / 7;
    if (rx < 2)
        rx = 2;
    const double ry = rx * 0.45 < 1 ? 1 : rx * 0.45;
    layout.rcFiller = RECT{static_cast<LONG>(std::lround(cx - rx)), static_cast<LONG>(std::lround(cy - ry)),
                           static_cast<LONG>(std::lround(cx + rx)), static_cast<LONG>(std::lround(cy + ry))};
    const double inner = 0.6;
    layout.rcFillerInner =
        RECT{static_cast<LONG>(std::lround(cx - rx * inner)), static_cast<LONG>(std::lround(cy - ry * inner)),
             static_cast<LONG>(std::lround(cx + rx * inner)), static_cast<LONG>(std::lround(cy + ry * inner))};
    return layout;
}

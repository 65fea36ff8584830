#pragma once
// Geometry of the ink meter's pictures, computed without a window: the flat
// tank and cartridge (cap, body, ink line, scale), the cartridge stripes, the
// placement of mark and percentage text, and the isometric tank.
#include <windows.h>

// The flat tank and the cartridge, from the client rectangle.
struct InkTankLayout
{
    int nUnit;       // u = min(height / 10 + 1, width / 7 + 1)
    RECT rcArea;     // the client, or its middle half (styles 0 to 3, 19)
    int nAvailable;  // e = height - 3u/2 - 2
    int nBody;       // f: e, or e x height percent / 100 in the scaled styles
    int nHeightLeft; // e - f
    int nShift;      // the drawing moved down by e - f when anchored
    int nLeft;       // L: the area narrowed by 5 at the left
    int nRight;      // Rt: the area narrowed by 2 at the right
    int nTop;        // T: top of the cap
    RECT rcBody;     // body: L to Rt (side face included), 3u/2 below T, f high
    int nFrontRight; // right edge of the body's front face: Rt - u
    int nInkLineY;   // (100 - level) x f / 100 + 3u/2 + top
    int anScaleY[5]; // the five ticks of the scale
};

// style decides the middle half (0 to 3, 19) and the scaling (13 to 16, 18).
InkTankLayout InkMeterTankLayout(const RECT& client, int style, int heightPercent, bool anchored, int displayLevel);

// Stripes of a cartridge set, from the left.
struct CartridgeStripes
{
    int nCount;
    int anKind[6]; // ink kind of each stripe (its colour)
    int nPercent;  // width of a stripe in percent of the front face
    int nTicks;    // separator ticks under the body
};
// False, with no stripes, for sets outside 2 to 8 (nothing is drawn then).
bool CartridgeSetStripes(int set, CartridgeStripes& stripes);
// Left edge of stripe i (0 to count; count gives the right end) on a front
// face from left to right: i x percent of the width, the last stripe reaching
// the edge.
int CartridgeStripeEdge(const CartridgeStripes& stripes, int i, int left, int right);

// Where the mark and the percentage text go.
enum InkTextPlacement
{
    kTextNone = 0,
    kTextUnderCap = 1,  // white strip from x = 7 over the front face
    kTextFullWidth = 2, // strip over the whole client width on the button face
};

struct InkMarkInput
{
    int anSize[4]; // mark sizes available, largest first; 0 = missing
    RECT rcBody;   // B
    RECT rcClient; // the client rectangle
    int nUnit;
    int nInkLineY;
    int nHeightLeft; // left over above a scaled tank
    int nTankTop;    // top of the cap
    bool bScaled;    // styles 13 to 16, 18: placed; others fixed under the cap
    bool bText;      // text flag
    bool bTextStyle; // the style draws the text (11, 15, 7 with sets 2 and 3)
    bool bWarning;   // the style's text comes first: its mark goes 15 lower
    bool bAnchored;
};

struct InkMarkPlacement
{
    int nSize; // 0: no mark
    int nMarkX;
    int nMarkY;
    int nText;  // an InkTextPlacement
    int nTextY; // top of the 15-pixel text strip
};

constexpr int kInkTextStrip = 15;

// The mark (of the first fitting size) and the text of the flat styles.
InkMarkPlacement InkMeterPlaceMark(const InkMarkInput& input);
// The isometric styles: the first size not wider than the client, at the
// client's bottom right corner.
InkMarkPlacement InkMeterPlaceMark3D(const int sizes[4], const RECT& client);

// The isometric tank: box corners of the tank and of the ink in it.
struct InkTank3DLayout
{
    POINT front[4]; // bottom left, bottom right, top right, top left
    POINT side[4];  // bottom front, bottom back, top back, top front
    POINT top[4];   // lid: front left, front right, back right, back left
    POINT inkFront[4];
    POINT inkSide[4];
    POINT inkTop[4];       // the ink's surface
    int nBoxHeight;        // vertical edge of the box
    int nInkHeight;        // ink part of it
    POINT sideLines[3][2]; // level lines on the side face at 1/4, 1/2, 3/4
    RECT rcFiller;         // outer ellipse of the filler opening on the lid
    RECT rcFillerInner;    // inner ellipse
};
InkTank3DLayout InkMeterTank3DLayout(const RECT& client, int level);

#pragma once
// The ink-meter control ("TVInkMeterLIB"): one ink cartridge or tank with its
// remaining ink, as a flat tank with a scale, a multi-colour cartridge in
// stripes or an isometric tank, with an optional warning or error mark and a
// percentage text. Owners configure it with WM_USER (wParam a style of
// InkMeterParam.h, lParam the block); a left click sends WM_COMMAND with the
// click id (when not -1) to the parent. Registered by RegisterControlClasses
// (ControlLibrary.h).
//
// Kinds index tables here and come from the owner: the levels are kept per
// kind in slots 0 to 11 (slot = kind - 1, InkLevelSlot); a kind or selection
// outside 1 to 12 is ignored wherever it would be an index, and reads as
// level 0.
#include "InkMeterParam.h"
#include "ResourceIds.h"
#include <windows.h>

// Mark bitmaps of the mark module (the image library): the warning and the
// error mark, each in four square sizes, largest first, at id, id + 4,
// id + 8 and id + 12; the mask of each picture is its id + 2. Pictures are
// white outside the mark, masks black on the mark and white elsewhere.
constexpr int kInkMarkWarningId = IDB_INKMETER_WARNING;
constexpr int kInkMarkErrorId = IDB_INKMETER_ERROR;
constexpr int kInkMarkSizes = 4;

struct InkMeterState
{
    int nKind;                  // ink kind, or the cartridge set
    int anLevel[kInkKindCount]; // percent per kind (slot = kind - 1), 0 to 100
    int nStyle;                 // wParam of the last WM_USER
    int bEnabled;
    RECT rcClient;      // taken at WM_CREATE
    ULONGLONG hModule;  // module of the mark bitmaps (64-bit handle), not owned
    int nSelected;      // selected kind (styles 13 to 25)
    int nHeightPercent; // styles 13 to 16, 18
    // Computed while painting.
    int nMarkBitmapId; // 0: no mark drawn
    int nMarkWidth;
    int nMarkY;
    int nPlacement; // an InkTextPlacement
    int nHeightLeft;
    int nInkLineY;
    int bText;           // percentage text allowed
    int nClickId;        // -1: a click sends nothing
    int bAnchor;         // 1: scaled tank at the bottom of its rectangle
    int nMarkKind;       // 0 warning, else error (styles 18, 19, 20, 25)
    int bMark;           // mark drawn in styles 18, 19, 20, 25
    HPALETTE hPalette;   // 64-step grey palette, made at WM_CREATE, deleted at WM_DESTROY
    COLORREF crBack;     // background and, unless opaque, the key
    int bOpaque;         // 1: background painted; 0: transparent over the parent
    int bAlternateBlack; // style 27
};

// Initial values (after the zero fill of WM_CREATE): enabled, text allowed,
// no click id, the key colour as back colour, transparent.
void InkMeterInitState(InkMeterState& state);

// Whether two states draw the same picture: every field that WM_USER,
// WM_ENABLE or WM_CREATE sets is equal (the fields computed while painting,
// the client rectangle and the palette aside).
bool InkMeterSameLook(const InkMeterState& a, const InkMeterState& b);

// Slot of kind in the levels, -1 when kind is not 1 to 12.
int InkLevelSlot(int kind);
// Level of kind, 0 for a kind outside the table.
int InkMeterLevel(const InkMeterState& state, int kind);

// The WM_USER update: remembers the style, enables drawing and takes the
// fields that style reads from param (none when param is null).
void InkMeterSetData(InkMeterState& state, int style, const InkMeterParam* param);
// The level that decides the ink line of the current style, 0 to 100.
int InkMeterDisplayLevel(const InkMeterState& state);

// What the current style draws.
enum InkMeterPicture
{
    kPictureNone = 0,
    kPictureTank = 1,      // styles 0 to 3, 9 to 16, 18, 19
    kPictureCartridge = 2, // styles 5 to 8, 20
    kPictureTank3D = 3,    // styles 21 to 25
};
InkMeterPicture InkMeterPictureOf(int style);

// The base colour of an ink kind (black for kinds outside the table); with
// alternateBlack, kind 1 is silver.
COLORREF InkKindColor(int kind, bool alternateBlack);
// The colour the current style fills the ink of kind with (before the
// disabled state, which draws every ink in COLOR_BTNFACE): black in styles 0
// to 3 and 19; the complement of kinds 1, 7, 8 and 11 in styles 18 and 19.
COLORREF InkMeterInkColor(const InkMeterState& state, int kind);
// Kind 11 is drawn as a grey ramp, except in style 18.
bool InkMeterDrawsRamp(const InkMeterState& state);

// Mark bitmap id of the current style (kInkMarkWarningId or
// kInkMarkErrorId), 0 when it draws none (also when disabled).
int InkMeterMarkId(const InkMeterState& state);
// Styles that may draw the percentage text (before placement): 11 and 15,
// and 7 with cartridge sets 2 and 3, while the text flag is set.
bool InkMeterWantsText(const InkMeterState& state);

// Ink faces of the isometric tank get colour gradients on displays of more
// than 8 bits per pixel; 4- and 8-bit displays fill them plainly.
bool InkMeterUsesGradients(int bitsPerPixel);

// The window's state (null before WM_CREATE or after WM_DESTROY).
InkMeterState* InkMeterStateOf(HWND window);

LRESULT CALLBACK InkMeterWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

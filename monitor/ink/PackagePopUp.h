#pragma once
// The ink-package pop-up: when a cartridge runs low or out, the ink-monitor
// program has the monitor library show a picture of the cartridge's package
// that the user can print (to take it to a shop), open the ordering
// service's address for (variant 2) or silence for that ink. This file holds
// the call that decides and shows it, the site number of the ordering
// service, and the pure tables the dialogs choose by.
#include "WideString.h"
#include <windows.h>
#include <vector>

// Shows the pop-up for the printer's ink (its "PopupInk" key number) in the
// state the ink monitor reports ("L" low, "LH" low again, anything else
// end), unless the user switched package pop-ups off (IC_JP "Disable" 1) or
// the pop-up of that printer and ink is already up in any process. Every
// name must be given. The model data file is the driver value "Profile",
// else the model ID's value under "Software\Torva\IKW3\Profile\<model ID>"
// (a full path either way). Runs the dialog on the caller's thread until it
// ends; 0 always (failures are traced only).
int CallPackagePopUp(LPCWSTR printer, LPCWSTR driver, LPCWSTR port, LPCWSTR modelId, LPCWSTR inkNumber,
                     LPCWSTR inkState);

// Name of the mutex that keeps one pop-up per printer and ink: the printer
// name followed by the ink number, every backslash written as "/".
CWideString PackagePopUpMutexName(LPCWSTR printer, LPCWSTR inkNumber);

// The site number of the ordering service: "SiteNo" of section "ShopInfo"
// in "<common application data>\Torva\SORVINJP.DAT", else the value "SiteNo"
// of HKLM "software\Torva\SORVIN_JP" (else of the same key in the 32-bit
// registry view), else "SorvinJpSiteNum" of the model data file's section.
// Each is taken only when it is all digits (it goes into an address). Empty
// when none gives one. printer takes no part.
CWideString GetSiteNo(LPCWSTR printer, LPCWSTR section, LPCWSTR modelFile);

// True when text is one or more decimal digits only.
bool IsSiteNumber(LPCWSTR text);

// The pop-up's state for the ink monitor's state text: "Low" for "L",
// "Low2" for "LH" in variant 2, else "End" (compared exactly).
CWideString PackageInkState(LPCWSTR inkState, bool variant2);

// A colour code of the per-ink value "Color" (compared exactly): the
// package picture of variant 1 and the ink number of variant 2's table.
// Unknown codes give black's row and false.
struct PackageColor
{
    WORD bitmapId;
    int inkNumber;
};
bool LookupPackageColor(LPCWSTR color, PackageColor& result);

// One record of variant 2's ink table (RCDATA 31190): 16-bit words, ended by
// an ink number of 0xFFFF (or the resource's end).
struct PackageInkRecord
{
    WORD wInkNo;
    WORD wBmpId;
    WORD wStrId;
};
std::vector<PackageInkRecord> ParsePackageInkTable(const void* data, DWORD size);
// Index of the first record of that ink number, else 0 (the first record);
// -1 for an empty table. *found tells whether it matched.
int SelectPackageInkRecord(const std::vector<PackageInkRecord>& records, int inkNumber, bool* found);

// Where the printed picture goes: the bitmap at the same physical size as
// on the screen, centred in an area of 80 mm x 100 mm at the top left of
// the printable area (printer pixels; fractions cut toward zero, negative
// offsets made 0).
struct PackagePrintPlacement
{
    int x;
    int y;
    int width;
    int height;
};
// False (nothing computed) for a resolution or bitmap size of 0 or less.
bool ComputePackagePrintPlacement(int printerDpiX, int printerDpiY, int screenDpiX, int screenDpiY, int bitmapWidth,
                                  int bitmapHeight, PackagePrintPlacement& placement);

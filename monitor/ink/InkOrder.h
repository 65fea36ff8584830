#pragma once
// The launcher of the ink-order program: the outside program of the driver
// (driver value "DepExe") that offers the user to order ink. It knows the
// driver's ink-tank type, the four level borders at which ordering is
// offered and the per-printer bookkeeping in the printer's per-user entry:
//
//   IoEnablePopup          the user's pop-up switch (missing: the machine's
//                          "EnablePopup" of the ordering key)
//   InkOrderLevel_1 .. _4  the border under which the next offer comes
//   InkOrderLast_1 .. _4   the levels of inks 1 to 4 at the previous status
//   InkOrderDisable        1: no offer until the status window clears it
//   InkOrderOffer          the offer last made (kind, border and levels), so
//                          that the same offer is not made again while the
//                          levels stay as they were; forgotten whenever
//                          InkOrderDisable is cleared
//
// Every instance reads its settings afresh; all state lives in the registry.
// The ink-order program shows its dialog through the monitor library, which
// holds the ordering mutex (InkOrderMutexName) while the dialog is open; no
// second program is started while that mutex exists.
#include "ObjectBase.h"
#include "PrinterStatus.h"
#include "WideString.h"
#include <windows.h>

constexpr int kInkOrderBorderCount = 4;
// The borders when the ordering key gives none: 20, 10, 5 and 0 percent.
extern const int kDefaultInkOrderBorders[kInkOrderBorderCount];

// Values of the printer's per-user entry.
extern const wchar_t kIoEnablePopupValue[];   // "IoEnablePopup"
extern const wchar_t kInkOrderDisableValue[]; // "InkOrderDisable"
extern const wchar_t kInkOrderOfferValue[];   // "InkOrderOffer"
// "InkOrderLevel_<n>" and "InkOrderLast_<n>" for ink n = 1 to 4.
CWideString InkOrderLevelValue(int ink);
CWideString InkOrderLastValue(int ink);

// The "BorderLine" text: for borders 1 to 4 the text before the next comma
// (all that is left when there is none, so the last field repeats) read as a
// signed decimal number (leading blanks skipped, no digits: 0). "20,10" gives
// 20, 10, 10, 10. An empty or null text leaves the borders as they are.
void ParseBorderLine(LPCWSTR text, int borders[kInkOrderBorderCount]);

// The offer's kind for a border value: "AUTO20", "AUTO10", "AUTO05" or
// "AUTO00" when it equals border 1, 2, 3 or 4 (the last equal one counts),
// else empty.
CWideString InkOrderKind(int border, const int borders[kInkOrderBorderCount]);

// Name of the mutex that the ink-order program's dialog holds for a printer:
// "/P " + the printer's entry name ("P" + 16 digits) + "/M " + the program's
// file name (the text after the last backslash of its path) in upper case, so
// the path as the driver names it and as the running program reads it meet
// on one name. Empty when either part is empty.
CWideString InkOrderMutexName(LPCWSTR entryName, LPCWSTR programPath);

// The text after the last backslash of a key path (all of it without one).
CWideString LastPathPart(LPCWSTR path);

// The user's pop-up switch for the printer's entry (below HKEY_CURRENT_USER):
// "IoEnablePopup", else the "EnablePopup" of the driver's ordering key. 1 on;
// 0 off; -1 when the entry does not open.
int InkOrderPopupSwitch(LPCWSTR entryPath, LPCWSTR driver);

// The argument file's text for the ink-order program (without the
// terminating zero that the file carries):
//   " /A\n /T "<kind>"\n /P "<printer>"\n /D "<driver>"\n /M "<model ID>"\n
//   /O "<port>"\n/L "<levels>"\n/N "<colour numbers>"\n/IC "<ink codes>"\n"
// with two upper-case hexadecimal digits per level, two decimal digits per
// colour number and ink code, for the first four inks the status reports.
// A name that holds a quote or a line end is written in the length form.
CWideString BuildInkOrderArguments(const StatusBuffer& status, int border, const int borders[kInkOrderBorderCount],
                                   LPCWSTR printer, LPCWSTR driver, LPCWSTR modelId, LPCWSTR port);

class CInkOrder : public CObjectBase
{
public:
    // Reads the driver values "DepExe" and "InkTankType" and the borders of
    // the printer of the thread's printer information (CurrentBaseInfo).
    CInkOrder();

    // The driver value "InkTankType" (valueName) of the driver's key
    // "...\Driver\<driver>\InkOrder"; true when it is not empty.
    static bool ReadInkTankType(LPCWSTR valueName, LPCWSTR driver, CWideString& out);
    // Borders from the driver's ordering key ("BorderLine"); they stay as
    // they are when the value is missing or empty.
    void ReadBorderLine(LPCWSTR driver);
    // Re-reads the borders and writes border 1 into each "InkOrderLevel_<n>"
    // that is missing. 1 done; 0 when the entry does not open.
    int InitOrderLevel(LPCWSTR entryPath);
    // "InkOrderDisable" := 0 when the driver has an ink-tank type, and the
    // remembered offer ("InkOrderOffer") forgotten with it, so that the user
    // is offered ordering again.
    void SetDisableState(LPCWSTR entryPath);
    // 1 while the ink-order program's dialog for the printer of the entry is
    // open (its mutex exists); 0 otherwise and without a program.
    int CheckPopupState(LPCWSTR entryPath) const;
    // Writes the argument file and starts the program with /FU "<file>".
    // 0 without an ink-tank type, when the file cannot be written or the
    // program cannot be started (the file is then deleted); 1 started, and 1
    // with nothing done when the driver names no program.
    int CallInkOrder(const StatusBuffer& status, int border);
    // "Custom_BtnWhereToBuy" of the driver's ordering key; empty when none.
    static CWideString GetCustomBtnWhereToBuy(LPCWSTR driver);

    const CWideString& DepExe() const { return m_strDepExe; }
    const CWideString& InkTankType() const { return m_strInkTankType; }
    bool HasInkTankType() const { return m_bHasInkTankType != 0; }
    int Border(int index) const { return m_nBorders[index & 3]; }
    const int* Borders() const { return m_nBorders; }

private:
    CWideString m_strInkTankType;
    CWideString m_strDepExe;
    int m_bHasInkTankType = 0;
    int m_nBorders[kInkOrderBorderCount];
};

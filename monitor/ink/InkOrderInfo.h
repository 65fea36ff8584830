#pragma once
// The model behind the ink-order dialog: the order record that the launch
// hands over, the ordering service's settings of the driver's ordering key
// (borders, button texts, message texts, cartridge names), the cartridge
// names of the four inks and the parsed levels, notification codes and ink
// codes; and the dialog's main message composed from them. Texts of the
// ordering key and of the resource library are outside text: they are
// filled by the safe formatter only, and a custom text whose conversions do
// not fit the arguments gives way to the resource library's template.
#include "InkOrder.h"
#include "ObjectBase.h"
#include "WideString.h"
#include <windows.h>

// Order types (the modes of the ink-order program).
enum EInkOrderType
{
    kInkOrderMenu = 3,   // "MENU": the user asked for it
    kInkOrderAuto20 = 4, // "AUTO20": a level fell under border 1
    kInkOrderAuto10 = 5,
    kInkOrderAuto05 = 6,
    kInkOrderAuto00 = 7, // "AUTO00": a cartridge is empty
};

// Special levels of the remaining-level text.
constexpr int kInkLevelNotAvailable = 255; // "NA"
constexpr int kInkLevelReplace = 254;      // "RE", "WE"
constexpr int kInkLevelCheck = 253;        // "CI"

// The order record (all texts owned by the caller for the call).
struct InkOrderDlgInfo
{
    LPCWSTR printer;
    LPCWSTR driver;
    LPCWSTR port;
    LPCWSTR modelID;
    int orderType;     // EInkOrderType
    LPCWSTR inkRemain; // two characters per ink
    LPCWSTR orderURL;
    LPCWSTR inkTankType;
    LPCWSTR notifyCode; // two decimal digits per ink
    LPCWSTR inkCode;    // two decimal digits per ink
};

constexpr int kInkOrderInks = 4;

// The text read two characters at a time into at most four numbers (leading
// blanks and a sign allowed, no digits: 0); the places not read become 0. A
// lone last character is not read. Null: false (values untouched).
bool ParseCodePairs(LPCWSTR text, int values[kInkOrderInks]);
// The remaining levels, two characters per ink for at most four inks: "NA"
// 255, "RE" and "WE" 254, "CI" 253 (case ignored), else two hexadecimal
// digits (a first character that is none gives 0, a second one that is none
// the first digit times 16). The count of pairs read; the levels not read
// become 0.
int ParseInkRemain(LPCWSTR text, int levels[kInkOrderInks]);

struct InkOrderCartridge
{
    CWideString name;
    CWideString detail;
    int notifyCode = 0;
};

class CInkOrderInfo : public CObjectBase
{
public:
    CInkOrderInfo();

    // Fills the model from the record and the ordering key (module: the
    // printer's resource library, for the cartridge names). False, filling
    // nothing, when either is null.
    bool ReBuildOrderInfo(HMODULE module, const InkOrderDlgInfo* info);
    // The ink codes from their text; a null text leaves them.
    void SetInkCode(LPCWSTR text);
    // Notification codes and levels from their texts (the dialog refills
    // them from the printer's status).
    void SetNotifyCode(LPCWSTR text);
    void SetInkRemain(LPCWSTR text);
    // The cartridges' names and details, from ink 1 up to the first that has
    // no name.
    void ReadCartridgeTexts(HMODULE module);

    // The dialog's main message (flags: per ink whether its detail is shown;
    // null: none). 1 for order types 3 to 7 (also when the message stays
    // empty), 0 otherwise and when the resource library's layout number
    // (string 31101) is neither 1 nor 3; out is empty then.
    int GetMainMessage(HMODULE module, const int* flags, CWideString& out) const;
    // The name and detail of the ink (0 to 3) from the resource library and
    // the driver's data file, replaced by the ordering key's values "011" ..
    // "014" (and "111" .. "114") when those are set. 1 with the texts; 0 when
    // the ink has no name, for a bad index or without a module.
    int GetCartridgeNumber(int index, HMODULE module, CWideString& name, CWideString& detail) const;
    // kind 1: the name, 2: the detail of cartridge index. 1 when it is not
    // empty; 0 for a bad index or kind.
    int GetCartridgeText(int index, int kind, CWideString& out) const;
    // The level of ink index (0 to 3); 0xFFFFFFFF for any other index.
    DWORD GetInkLevel(int index) const;
    // 1 when the user's ink-order pop-up switch is on for the printer of
    // the thread's printer information (CurrentBaseInfo); 0 otherwise and when its entry does not open.
    int IsPopupEnabled() const;

    // The current border of the order type: border 1 to 4 for types 4 to 7,
    // else 100.
    int CurrentBorder() const;

    const CWideString& GetPrinterName() const { return m_strPrinterName; }
    const CWideString& GetDriverName() const { return m_strDriverName; }
    const CWideString& GetModelID() const { return m_strModelID; }
    const CWideString& GetPortName() const { return m_strPortName; }
    const CWideString& GetBtnWhereToBuy() const { return m_strBtnWhereToBuy; }
    const CWideString& GetBtnRemindMeLater() const { return m_strBtnRemindMeLater; }
    const CWideString& GetBtnCancel() const { return m_strBtnCancel; }
    const CWideString& GetInkRemain() const { return m_strInkRemain; }
    const CWideString& GetNotifyCodeText() const { return m_strNotifyCode; }
    int GetOrderType() const { return m_nOrderType; }
    const int* GetBorders() const { return m_nBorders; }
    int IsLevelsParsed() const { return m_bLevelsParsed; }
    int GetLevelCount() const { return m_nLevelCount; }
    const InkOrderCartridge& GetCartridge(int index) const { return m_cartridges[index & 3]; }
    WORD GetInkCode(int index) const { return m_wInkCodes[index & 3]; }
    void SetInkCodes(const WORD codes[kInkOrderInks]);
    int GetShutOff() const { return m_nShutOff; }
    void SetShutOff(int shutOff) { m_nShutOff = shutOff; }
    // Re-reads the borders of the ordering key.
    void ReadBorders();

private:
    CWideString m_strPrinterName;
    CWideString m_strDriverName;
    CWideString m_strModelID;
    CWideString m_strPortName;
    int m_nOrderType = 0;
    CWideString m_strInkRemain;
    CWideString m_strInkTankType;
    CWideString m_strOrderURL;
    CWideString m_strNotifyCode;
    int m_nBorders[kInkOrderBorderCount];
    CWideString m_strBtnWhereToBuy;
    CWideString m_strBtnRemindMeLater;
    CWideString m_strBtnCancel;
    CWideString m_strMsgMenu;
    CWideString m_strMsg20;
    CWideString m_strMsg10;
    CWideString m_strMsg05;
    CWideString m_strMsg00;
    int m_bLevelsParsed = 0;
    InkOrderCartridge m_cartridges[kInkOrderInks];
    WORD m_wInkCodes[kInkOrderInks] = {};
    int m_nLevels[kInkOrderInks] = {};
    int m_nLevelCount = 0;
    int m_nShutOff = 2; // 2 not yet known, else 1 or 0 (the model data's "ShutOffDefON")
};

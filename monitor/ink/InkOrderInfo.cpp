/*
 * Builds the ink-order dialog's model from an order record and from the driver's ordering key, and
 * composes the dialog's main message. ReBuildOrderInfo copies the record, reads borders and custom
 * texts, then fills ink codes, cartridge names, levels and notification codes in that order,
 * because the cartridge lookup is keyed by the ink codes. The text parsers read fixed
 * two-character pairs, one pair per ink, for at most four inks. GetMainMessage lists the
 * cartridges under the current border and fills a custom or resource template through the safe
 * formatter.
 */
#include "InkOrderInfo.h"
#include "PrinterContext.h"
#include "InkNameInfo.h"
#include "IoUrlKey.h"
#include "MonitorGlobals.h"
#include "ResourceIds.h"
#include "SafeFormat.h"
#include "TraceScope.h"
#include "Utilities.h"
#include <cwchar>
#include <vector>

namespace {

// "BorderLine" is read up to this many characters here.
constexpr DWORD kBorderTextChars = 256;
// The layout number of the resource library is read up to this many characters.
constexpr int kLayoutChars = 8;

CWideString TextOf(LPCWSTR text)
{
    // A null text becomes an empty string, so members never hold null.
    return text ? text : L"";
}

bool PairIs(LPCWSTR pair, LPCWSTR letters)
{
    // Only the pair is upper-cased; letters must already be upper case, as every caller passes
    // them.
    auto upper = [](WCHAR ch) { return (ch >= L'a' && ch <= L'z') ? static_cast<WCHAR>(ch - L'a' + L'A') : ch; };
    return upper(pair[0]) == letters[0] && upper(pair[1]) == letters[1];
}

int PairLevel(LPCWSTR pair)
{
    // The named codes are tested before the hex digits because "CI" begins with a hex digit and
    // would otherwise read as 0xC0, which is 192.
    if (PairIs(pair, L"NA"))
        return kInkLevelNotAvailable;
    if (PairIs(pair, L"RE") || PairIs(pair, L"WE"))
        return kInkLevelReplace;
    if (PairIs(pair, L"CI"))
        return kInkLevelCheck;
    // Worked examples: "1F" gives 1*16+15 = 31; "5Z" keeps only the first digit, 5*16 = 80; "ZZ"
    // gives 0.
    const int high = HexDigitValue(pair[0]);
    if (high < 0)
        return 0;
    const int low = HexDigitValue(pair[1]);
    return low < 0 ? high * 16 : high * 16 + low;
}

// The formatted message; false when the format's conversions did not take
// the arguments.
bool FormatMessageText(CWideString& out, LPCWSTR format, const std::vector<CWideString>& args)
{
    // Callers pass one to four arguments; the switch maps the vector onto the formatter's
    // fixed-size lists.
    switch (args.size()) {
    case 1:
        return SafeFormat(out, format, {args[0]});
    case 2:
        return SafeFormat(out, format, {args[0], args[1]});
    case 3:
        return SafeFormat(out, format, {args[0], args[1], args[2]});
    default:
        return SafeFormat(out, format, {args[0], args[1], args[2], args[3]});
    }
}

} // namespace

bool ParseCodePairs(LPCWSTR text, int values[kInkOrderInks])
{
    // A null text returns before the values are cleared, so the caller's array stays as it was.
    if (!text)
        return false;
    for (int i = 0; i < kInkOrderInks; ++i)
        values[i] = 0;
    const int length = lstrlenW(text);
    // The bound (i+1)*2 <= length drops a lone last character. For "051" the result is {5, 0, 0,
    // 0}; for "0512" it is {5, 12, 0, 0}.
    for (int i = 0; i < kInkOrderInks && (i + 1) * 2 <= length; ++i) {
        const WCHAR pair[3] = {text[i * 2], text[i * 2 + 1], L'\0'};
        // The pair is parsed as decimal, so "0A" stops at 'A' and gives 0.
        values[i] = static_cast<int>(wcstol(pair, nullptr, 10));
    }
    return true;
}

int ParseInkRemain(LPCWSTR text, int levels[kInkOrderInks])
{
    for (int i = 0; i < kInkOrderInks; ++i)
        levels[i] = 0;
    const int length = text ? lstrlenW(text) : 0;
    int count = 0;
    // Example: "NA3C" gives levels {255, 60, 0, 0} and a count of 2.
    for (; count < kInkOrderInks && (count + 1) * 2 <= length; ++count)
        levels[count] = PairLevel(text + count * 2);
    return count;
}

CInkOrderInfo::CInkOrderInfo()
{
    // The defaults stay in place until ReadBorders replaces them from the ordering key.
    for (int i = 0; i < kInkOrderBorderCount; ++i)
        m_nBorders[i] = kDefaultInkOrderBorders[i];
}

void CInkOrderInfo::ReadBorders()
{
    const CIoUrlKey key(m_strDriverName);
    // The size argument is in bytes: room for kBorderTextChars characters plus the terminator.
    ParseBorderLine(key.QueryString(L"BorderLine", L"", (kBorderTextChars + 1) * sizeof(WCHAR)), m_nBorders);
}

bool CInkOrderInfo::ReBuildOrderInfo(HMODULE module, const InkOrderDlgInfo* info)
{
    CTraceScope trace(L"CInkOrderInfo::ReBuildOrderInfo");
    // Neither member is touched on failure, so the model keeps its previous contents.
    if (!module || !info)
        return false;
    m_nOrderType = info->orderType;
    m_strPrinterName = TextOf(info->printer);
    m_strDriverName = TextOf(info->driver);
    m_strPortName = TextOf(info->port);
    m_strModelID = TextOf(info->modelID);
    m_strInkTankType = TextOf(info->inkTankType);
    m_strOrderURL = TextOf(info->orderURL);
    m_strNotifyCode = TextOf(info->notifyCode);
    m_strInkRemain = TextOf(info->inkRemain);
    trace.Write(L"OderFlag = %d\n", m_nOrderType);
    trace.Write(L"PrinterName = %s\n", static_cast<LPCWSTR>(m_strPrinterName));
    trace.Write(L"DriverName = %s\n", static_cast<LPCWSTR>(m_strDriverName));
    trace.Write(L"PortName = %s\n", static_cast<LPCWSTR>(m_strPortName));
    trace.Write(L"ModelID = %s\n", static_cast<LPCWSTR>(m_strModelID));
    trace.Write(L"InkTankType = %s\n", static_cast<LPCWSTR>(m_strInkTankType));
    trace.Write(L"OrderURL = %s\n", static_cast<LPCWSTR>(m_strOrderURL));
    trace.Write(L"NotifyCode = %s\n", static_cast<LPCWSTR>(m_strNotifyCode));
    trace.Write(L"InkRemain = %s\n", static_cast<LPCWSTR>(m_strInkRemain));

    // The driver name must already be set here, because the ordering key is opened by driver name.
    ReadBorders();
    trace.Write(L"BorderLine[0] = %d, BorderLine[1] = %d, BorderLine[2] = %d, BorderLine[3] = %d\n", m_nBorders[0],
                m_nBorders[1], m_nBorders[2], m_nBorders[3]);
    {
        const CIoUrlKey key(m_strDriverName);
        m_strBtnWhereToBuy = key.QueryString(L"Custom_BtnWhereToBuy", L"");
        m_strBtnRemindMeLater = key.QueryString(L"Custom_BtnRemindMeLater", L"");
        m_strBtnCancel = key.QueryString(L"Custom_BtnCancel", L"");
        m_strMsgMenu = key.QueryString(L"Custom_MsgMenu", L"");
        m_strMsg20 = key.QueryString(L"Custom_Msg20", L"");
        m_strMsg10 = key.QueryString(L"Custom_Msg10", L"");
        m_strMsg05 = key.QueryString(L"Custom_Msg05", L"");
        m_strMsg00 = key.QueryString(L"Custom_Msg00", L"");
    }
    trace.Write(L"BtnWhereToBuy = %s, BtnRemindMeLater = %s, BtnCancel = %s\n",
                static_cast<LPCWSTR>(m_strBtnWhereToBuy), static_cast<LPCWSTR>(m_strBtnRemindMeLater),
                static_cast<LPCWSTR>(m_strBtnCancel));

    // The ink codes come first because ReadCartridgeTexts looks up each cartridge by its ink code.
    // Levels and notification codes are re-parsed from the member copies just stored.
    SetInkCode(info->inkCode);
    ReadCartridgeTexts(module);
    SetInkRemain(m_strInkRemain);
    SetNotifyCode(m_strNotifyCode);
    return true;
}

void CInkOrderInfo::SetInkCode(LPCWSTR text)
{
    CTraceScope trace(L"CInkOrderInfo::SetInkCode");
    int values[kInkOrderInks];
    if (!ParseCodePairs(text, values))
        return;
    for (int i = 0; i < kInkOrderInks; ++i) {
        // Codes parsed as two decimal digits always fit a WORD; the trace prints them in hex.
        m_wInkCodes[i] = static_cast<WORD>(values[i]);
        trace.Write(L"InkCode = %#x\n", m_wInkCodes[i]);
    }
}

void CInkOrderInfo::SetInkCodes(const WORD codes[kInkOrderInks])
{
    for (int i = 0; i < kInkOrderInks; ++i)
        m_wInkCodes[i] = codes[i];
}

void CInkOrderInfo::SetNotifyCode(LPCWSTR text)
{
    CTraceScope trace(L"CInkOrderInfo::SetNotifyCode");
    m_strNotifyCode = TextOf(text);
    int values[kInkOrderInks];
    // An empty text leaves every cartridge's code at 0; the return value is ignored because the
    // text is never null here.
    ParseCodePairs(m_strNotifyCode, values);
    for (int i = 0; i < kInkOrderInks; ++i) {
        m_cartridges[i].notifyCode = values[i];
        trace.Write(L"NotifyCode = %d\n", values[i]);
    }
}

void CInkOrderInfo::SetInkRemain(LPCWSTR text)
{
    m_strInkRemain = TextOf(text);
    m_nLevelCount = ParseInkRemain(m_strInkRemain, m_nLevels);
    // Set to 1 for any non-empty text, even one too short to yield a pair, such as "5".
    m_bLevelsParsed = m_strInkRemain.IsEmpty() ? 0 : 1;
}

void CInkOrderInfo::ReadCartridgeTexts(HMODULE module)
{
    CTraceScope trace(L"CInkOrderInfo::ReadCartridgeTexts");
    // Names of other ink codes read before do not stay behind.
    for (InkOrderCartridge& cartridge : m_cartridges) {
        // The texts are cleared first because the loop below stops at the first ink without a
        // name, and later slots would otherwise keep old names.
        cartridge.name.Empty();
        cartridge.detail.Empty();
    }
    for (int i = 0; i < kInkOrderInks; ++i) {
        CWideString name, detail;
        if (!GetCartridgeNumber(i, module, name, detail))
            break;
        m_cartridges[i].name = name;
        m_cartridges[i].detail = detail;
        trace.Write(L"Buff1 = %s, Buff2 = %s\n", static_cast<LPCWSTR>(name), static_cast<LPCWSTR>(detail));
    }
}

int CInkOrderInfo::GetCartridgeNumber(int index, HMODULE module, CWideString& name, CWideString& detail) const
{
    CTraceScope trace(L"GetCartridgeNumber");
    trace.Write(L"LeftIdx = %d\n", index);
    name.Empty();
    detail.Empty();
    // Both outputs are already emptied, so every 0 return leaves them empty.
    if (index < 0 || index >= kInkOrderInks || !module)
        return 0;
    // The row is chosen by ink position and that ink's code; when no row is found the name stays
    // empty and the method returns 0.
    const CartridgeNameEntry* row = FindCartridgeName(CartridgeVerticalNameTable, index, m_wInkCodes[index]);
    if (row) {
        const CInkNameInfo names(m_strPrinterName, module);
        WCHAR buffer[kInkInfoChars] = L"";
        if (names.GetCardridgeTypeName(row->uStringId, buffer))
            name = buffer;
        WCHAR vertical[kInkInfoChars] = L"";
        if (CPrnInkInfo::GetVifInkInfoVertical(m_strPrinterName, static_cast<int>(row->uColorIndex), vertical))
            detail = vertical;
    }
    trace.Write(L"csBuff1 = %s, csBuff2 = %s\n", static_cast<LPCWSTR>(name), static_cast<LPCWSTR>(detail));
    if (name.IsEmpty())
        return 0;
    const CIoUrlKey key(m_strDriverName);
    WCHAR valueName[8];
    // For index 0 the value names are "011" and, below, "111". The detail override applies only
    // when a custom name is set, and it replaces the detail even when its own value is empty.
    wsprintfW(valueName, L"01%d", index + 1);
    const CWideString customName = key.QueryString(valueName, L"");
    if (!customName.IsEmpty()) {
        name = customName;
        wsprintfW(valueName, L"11%d", index + 1);
        detail = key.QueryString(valueName, L"");
    }
    return 1;
}

int CInkOrderInfo::GetCartridgeText(int index, int kind, CWideString& out) const
{
    if (index < 0 || index >= kInkOrderInks || (kind != 1 && kind != 2))
        return 0;
    // These are the texts stored by ReadCartridgeTexts; the resources are not read again.
    out = kind == 1 ? m_cartridges[index].name : m_cartridges[index].detail;
    return out.IsEmpty() ? 0 : 1;
}

DWORD CInkOrderInfo::GetInkLevel(int index) const
{
    CTraceScope trace(L"CInkOrderInfo::GetInkLevel");
    if (index < 0 || index >= kInkOrderInks)
        return 0xFFFFFFFF;
    trace.Write(L"iInkQnt = %d\n", m_nLevels[index]);
    return static_cast<DWORD>(m_nLevels[index]);
}

int CInkOrderInfo::IsPopupEnabled() const
{
    // The switch is read from the thread's current user key, with this model's driver name.
    return InkOrderPopupSwitch(CurrentBaseInfo().CurrentUserKey, m_strDriverName) == 1 ? 1 : 0;
}

int CInkOrderInfo::CurrentBorder() const
{
    // Auto20 maps to border 1 (m_nBorders[0]) and Auto00 to border 4 (m_nBorders[3]). The menu
    // type gets 100, so levels 1 to 99 qualify.
    if (m_nOrderType >= kInkOrderAuto20 && m_nOrderType <= kInkOrderAuto00)
        return m_nBorders[m_nOrderType - kInkOrderAuto20];
    return 100;
}

int CInkOrderInfo::GetMainMessage(HMODULE module, const int* flags, CWideString& out) const
{
    CTraceScope trace(L"CInkOrderInfo::GetMainMessage");
    out.Empty();
    trace.Write(L"iOrderType : %d\n", m_nOrderType);
    if (m_nOrderType < kInkOrderMenu || m_nOrderType > kInkOrderAuto00)
        return 0;
    const int border = CurrentBorder();
    trace.Write(L"dwCurBorder : %d\n", border);

    CWideString list(L"\r\n");
    for (int i = 0; i < kInkOrderInks; ++i) {
        const InkOrderCartridge& cartridge = m_cartridges[i];
        const DWORD level = static_cast<DWORD>(m_nLevels[i]);
        // An ink is listed when it has a name and its level is 0 or under the border. With border
        // 20 and levels {15, 40, 0, 255}, inks 1 and 3 are listed; special levels from 253 up pass
        // only when the border is larger than they are.
        if (cartridge.name.IsEmpty() || (level >= static_cast<DWORD>(border) && level != 0))
            continue;
        list += cartridge.name;
        if (flags && flags[i] == 1 && !cartridge.detail.IsEmpty())
            list += CWideString(L" ") + cartridge.detail;
        list += L"\r\n";
    }
    trace.Write(L"Cartridge Code:%s\n", static_cast<LPCWSTR>(list));
    trace.Write(L"Printer Name:%s\n", static_cast<LPCWSTR>(m_strPrinterName));

    CWideString layoutText;
    layoutText.LoadString(IDS_INKORDER_LAYOUT, module);
    // The layout number is the decimal value of the first kLayoutChars characters of the resource
    // string; non-digits give 0, which is rejected.
    const int layout = static_cast<int>(wcstol(layoutText.Left(kLayoutChars), nullptr, 10));
    if (layout != 1 && layout != 3)
        return 0;
    // While the shut-off setting is still unknown (the default 2), the result is 1 with out left
    // empty.
    if (m_nShutOff != 0 && m_nShutOff != 1)
        return 1;

    CWideString buy = m_strBtnWhereToBuy;
    // Empty ordering-key button texts fall back to the resource library's texts.
    if (buy.IsEmpty())
        buy.LoadString(IDS_INKORDER_BUY_TEXT, module);
    CWideString remind = m_strBtnRemindMeLater;
    if (remind.IsEmpty())
        remind.LoadString(IDS_INKORDER_REMIND_TEXT, module);

    const CWideString* custom = nullptr;
    switch (m_nOrderType) {
    case kInkOrderMenu:
        custom = &m_strMsgMenu;
        break;
    case kInkOrderAuto20:
        custom = &m_strMsg20;
        break;
    case kInkOrderAuto10:
        custom = &m_strMsg10;
        break;
    case kInkOrderAuto05:
        custom = &m_strMsg05;
        break;
    default:
        // The default also covers Auto00, since the type range was checked above.
        custom = &m_strMsg00;
        break;
    }
    const int offset = m_nOrderType - kInkOrderMenu;
    // The template follows the order-type order: Auto10 (5) has offset 2 from the menu type, so it
    // uses the base id + 2.
    const UINT templateId =
        static_cast<UINT>((m_nShutOff == 1 ? IDS_INKORDER_MSG_MENU : IDS_INKORDER_MSG_MENU_PLAIN) + offset);
    const bool layout1 = layout == 1;
    std::vector<CWideString> args;
    // The argument order must match the template's conversions. Layout 1 puts the button first
    // when shut off, and adds the printer name when not; layout 3 leads with the list for the
    // automatic types.
    if (m_nOrderType == kInkOrderMenu) {
        if (m_nShutOff == 1)
            args = {buy, list};
        else if (layout1)
            args = {buy, m_strPrinterName};
        else
            args = {buy};
    } else if (m_nOrderType == kInkOrderAuto00) {
        if (m_nShutOff == 1)
            args = layout1 ? std::vector<CWideString>{buy, list} : std::vector<CWideString>{list, buy};
        else
            args =
                layout1 ? std::vector<CWideString>{list, buy, m_strPrinterName} : std::vector<CWideString>{list, buy};
    } else if (m_nShutOff == 1) {
        args = layout1 ? std::vector<CWideString>{buy, list, remind} : std::vector<CWideString>{list, buy, remind};
    } else {
        args = layout1 ? std::vector<CWideString>{list, buy, m_strPrinterName, remind}
                       : std::vector<CWideString>{list, buy, remind};
    }

    CWideString format = *custom;
    // If a custom text's conversions do not take these arguments, it is dropped and the resource
    // template is used instead.
    if (!format.IsEmpty() && !FormatMessageText(out, format, args)) {
        trace.Write(L"the custom text does not fit its arguments: %s\n", static_cast<LPCWSTR>(format));
        format.Empty();
    }
    if (format.IsEmpty()) {
        format.LoadString(templateId, module);
        // The template's result is not checked, so the method returns 1 even when out stays empty.
        FormatMessageText(out, format, args);
    }
    trace.Write(L"MainTemp = %s, ButtonName = %s\n", static_cast<LPCWSTR>(format), static_cast<LPCWSTR>(buy));
    return 1;
}

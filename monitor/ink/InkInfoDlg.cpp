/*
 * Shows the chip data of four cartridge slots in a modal dialog. DoModal resets the state and runs
 * the dialog. OnInitDialog clears the rows, sets icons from the caller's ink codes and opens a
 * command channel whose replies arrive as WM_RESULT_QBSENDREV. Each reply is parsed into m_chips
 * and shown through CheckLOGOflagErr, then the next slot is asked, until slot 3 is done.
 * m_nCurrentSlot and m_nRequestState are shared by these steps: state 1 means a request is
 * outstanding, 2 that its reply was handled or the run is over. Cartridge and colour names come
 * from the driver data file's "ZUNA" section.
 */
#include "InkInfoDlg.h"
#include "DefaultModules.h"
#include "MonitorGlobals.h"
#include "QbCmdChnl.h"
#include "ResourceIds.h"
#include "SafeFormat.h"
#include "TraceScope.h"
#include "Utilities.h"
#include <new>

namespace {

const wchar_t kZunaSection[] = L"ZUNA";
// Values of the "ZUNA" section: at most this many characters are read, and
// at most one fewer remain after decoding.
constexpr int kZunaValueChars = 260;

// The control ids of each slot's row. The same index picks both the control in m_rows and the text
// in CheckLOGOflagErr's fields, so the column order must follow the kField constants.
const int kRowIds[kZunaSlotCount][CInkInfoDlg::kFieldCount] = {
    {IDC_ZUNAINFO_DATE_0, IDC_ZUNAINFO_CARTRIDGE_0, IDC_ZUNAINFO_COLOR_0, IDC_ZUNAINFO_GENUINE_0},
    {IDC_ZUNAINFO_DATE_1, IDC_ZUNAINFO_CARTRIDGE_1, IDC_ZUNAINFO_COLOR_1, IDC_ZUNAINFO_GENUINE_1},
    {IDC_ZUNAINFO_DATE_2, IDC_ZUNAINFO_CARTRIDGE_2, IDC_ZUNAINFO_COLOR_2, IDC_ZUNAINFO_GENUINE_2},
    {IDC_ZUNAINFO_DATE_3, IDC_ZUNAINFO_CARTRIDGE_3, IDC_ZUNAINFO_COLOR_3, IDC_ZUNAINFO_GENUINE_3},
};
const int kIconIds[kZunaSlotCount] = {IDC_ZUNAINFO_ICON_0, IDC_ZUNAINFO_ICON_1, IDC_ZUNAINFO_ICON_2,
                                      IDC_ZUNAINFO_ICON_3};

struct InkIconEntry
{
    WORD wInkCode;
    int nIconId;
};
// Searched in order by InkIconId. Several codes share one icon, and a code not listed leaves its
// slot without an icon.
const InkIconEntry kInkIcons[] = {
    {1, IDI_ZUNA_BLACK},
    {11, IDI_ZUNA_BLACK},
    {0x1101, IDI_ZUNA_BLACK},
    {0x1140, IDI_ZUNA_BLACK},
    {0xB101, IDI_ZUNA_BLACK},
    {10, IDI_ZUNA_PHOTO_BLACK},
    {0xA140, IDI_ZUNA_PHOTO_BLACK},
    {3, IDI_ZUNA_CYAN},
    {0x3202, IDI_ZUNA_CYAN},
    {4, IDI_ZUNA_MAGENTA},
    {0x4304, IDI_ZUNA_MAGENTA},
    {6, IDI_ZUNA_LIGHT_CYAN},
    {0x6210, IDI_ZUNA_LIGHT_CYAN},
    {7, IDI_ZUNA_LIGHT_MAGENTA},
    {0x7320, IDI_ZUNA_LIGHT_MAGENTA},
    {5, IDI_ZUNA_YELLOW},
    {0x5408, IDI_ZUNA_YELLOW},
    {9, IDI_ZUNA_RED},
    {12, IDI_ZUNA_ORANGE},
    {13, IDI_ZUNA_GREEN},
    {14, IDI_ZUNA_BLUE},
    {15, IDI_ZUNA_GREY},
    {16, IDI_ZUNA_LIGHT_GREY},
};

// Leading decimal digits, truncated to 16 bits.
WORD DecimalWord(LPCWSTR text, int count)
{
    // The unsigned sum may wrap on long digit runs, but its low 16 bits still equal the number
    // modulo 65536: "70000" gives 70000 & 0xFFFF = 4464. Scanning stops at the first non-digit, so
    // "12a" gives 12.
    unsigned value = 0;
    for (int i = 0; i < count && text[i] >= L'0' && text[i] <= L'9'; ++i)
        value = value * 10 + static_cast<unsigned>(text[i] - L'0');
    return static_cast<WORD>(value & 0xFFFF);
}

// The text of a "ZUNA" value: every two hexadecimal digits give the code of
// one character; the code 0x40 stands for the text of a resource string.
// An odd count of characters, or a pair that is not hexadecimal, gives an
// empty text; at most kZunaValueChars - 1 characters remain.
CWideString DecodeZunaValue(LPCWSTR value)
{
    CWideString text;
    const int count = lstrlenW(value);
    // An odd count cannot split into pairs, so it gives the empty text, which GetInfoFileZUNAData
    // turns into IC values of 0 and an empty name.
    if (count % 2 != 0)
        return text;
    CWideString atSign;
    // Loaded once, before the loop, and appended whole for each 0x40. This lets the result outgrow
    // the pair count, hence the cut at the end.
    atSign.LoadString(IDS_ZUNAINFO_AT_SIGN);
    for (int i = 0; i < count; i += 2) {
        const int high = HexDigitValue(value[i]);
        // i + 1 stays below count because count is even.
        const int low = HexDigitValue(value[i + 1]);
        if (high < 0 || low < 0)
            return CWideString();
        // Two digits give a code from 0 to 255; for example "4142" decodes to "AB".
        const WCHAR code = static_cast<WCHAR>(high * 16 + low);
        if (code == 0x40)
            text += atSign;
        else
            text.AppendChars(&code, 1);
    }
    if (text.GetLength() > kZunaValueChars - 1)
        text = text.Left(kZunaValueChars - 1);
    return text;
}

} // namespace

CInkInfoDlg::CInkInfoDlg() : CDialogBase(IDD_INK_INFO) {}

CInkInfoDlg::~CInkInfoDlg() = default;

INT_PTR CInkInfoDlg::DoModal(LPCWSTR dataFile, LPCWSTR printer, const WORD* inkCodes, int logoValue)
{
    m_nLogoValue = logoValue;
    return DoModal(dataFile, printer, inkCodes);
}

INT_PTR CInkInfoDlg::DoModal(LPCWSTR dataFile, LPCWSTR printer, const WORD* inkCodes)
{
    CTraceScope trace(L"CInkInfoDlg::DoModal");
    // Null arguments are kept as empty texts.
    m_strDataFile = dataFile ? dataFile : L"";
    m_strPrinter = printer ? printer : L"";
    m_pInkCodes = inkCodes;
    // Drops a channel left from an earlier run of this object before the new run starts.
    CloseCommandChannel();
    m_nRequestState = 0;
    m_nCurrentSlot = 0;
    m_nIconsSet = 0;
    // Every chip starts unanswered, so a slot whose reply never parses keeps the reset values.
    for (ZunaChipInfo& chip : m_chips)
        ResetZunaChipInfo(chip);
    m_nRunning = 1;
    const INT_PTR result = CDialogBase::DoModal();
    m_nRunning = 0;
    // However the dialog ended, its channel does not outlive it.
    CloseCommandChannel();
    m_pInkCodes = nullptr;
    return result;
}

void CInkInfoDlg::OnAttach(HWND window)
{
    // Binds the row controls by slot and field, so m_rows[slot][field] matches kRowIds.
    for (int slot = 0; slot < kZunaSlotCount; ++slot) {
        for (int field = 0; field < kFieldCount; ++field)
            m_rows[slot][field].Attach(GetDlgItem(window, kRowIds[slot][field]));
    }
}

INT_PTR CInkInfoDlg::OnCommand(WORD id, WORD, HWND)
{
    // Only IDCANCEL (the close box or Escape) is handled; every other command goes to the default
    // processing.
    if (id != IDCANCEL)
        return FALSE;
    return OnClose();
}

INT_PTR CInkInfoDlg::OnClose()
{
    // With the channel gone, OnQbSendRev ignores any reply still delivered after the close.
    CloseCommandChannel();
    m_nRequestState = 0;
    EndDialog(m_hWnd, IDCANCEL);
    return TRUE;
}

INT_PTR CInkInfoDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_RESULT_QBSENDREV)
        return FALSE;
    OnQbSendRev(wParam, lParam);
    return TRUE;
}

BOOL CInkInfoDlg::OnInitDialog()
{
    CTraceScope trace(L"CInkInfoDlg::OnInitDialog");
    // The rows are emptied and shown before any reply arrives.
    for (auto& row : m_rows) {
        for (CCtrlWnd& control : row) {
            if (control.GetHwnd()) {
                SetWindowTextW(control.GetHwnd(), L"");
                ShowWindow(control.GetHwnd(), SW_SHOW);
            }
        }
    }
    ShowWindow(m_hWnd, SW_SHOWNORMAL);
    // Icons depend only on the caller's codes, not on the replies.
    SetInkIcon(m_pInkCodes);
    // When the channel cannot be started, all four rows show the "none" text.
    if (!StartRequests(trace))
        CheckLOGOflagErr(-1);
    return TRUE;
}

bool CInkInfoDlg::StartRequests(CTraceScope& trace)
{
    m_pChannel.reset(new (std::nothrow) CQbCmdChnl(kQbNameKindPrinter, m_strPrinter, kQbNetworkChannel));
    if (!m_pChannel || !m_pChannel->IsEnabled())
        return false;
    trace.Write(L"Ok : 1\n");
    // The order differs by channel kind: a network channel is opened and then its print server is
    // checked, while a local one first selects the local command channel and is then opened.
    if (m_pChannel->IsNetworkChannel()) {
        const int opened = m_pChannel->OpenChannel();
        trace.Write(L"Net Ok : 1\n");
        if (opened <= 0) {
            trace.Write(L"Error : Channel Open : iRet=%d\n", opened);
            return false;
        }
        trace.Write(L"Net Ok : 2\n");
        if (m_pChannel->CheckPrintServer() != 1)
            return false;
        trace.Write(L"Net Ok : 3\n");
    } else {
        if (m_pChannel->SelectChannel(kQbLocalCommandChannel, 0x0003) != 1)
            return false;
        trace.Write(L"Local Ok : 1\n");
        const int opened = m_pChannel->OpenChannel();
        if (opened <= 0) {
            trace.Write(L"Error : Channel Open : iRet=%d\n", opened);
            return false;
        }
        trace.Write(L"Local Ok : 2\n");
    }
    trace.Write(L"Channel Open : iRet=%d\n", m_pChannel->ChannelHandle());
    if (!m_pChannel->StartBlockingThread(m_hWnd, 500, nullptr, 0))
        return false;
    trace.Write(L"Ok : 2\n");
    // Asks for slot 0; state 1 marks the outstanding request that the next reply answers.
    m_nCurrentSlot = 0;
    m_pChannel->RequestInkInfo(0, m_nCurrentSlot);
    m_nRequestState = 1;
    return true;
}

void CInkInfoDlg::CloseCommandChannel()
{
    m_pChannel.reset();
}

void CInkInfoDlg::OnQbSendRev(WPARAM wParam, LPARAM lParam)
{
    CTraceScope trace(L"CInkInfoDlg::OnQbSendRev");
    // Replies arriving with no channel, or carrying another channel's handle, are ignored.
    if (!m_pChannel || wParam != m_pChannel->HandleParam())
        return;
    // After the last slot, a further reply only marks the run as over.
    if (m_nCurrentSlot >= kZunaSlotCount) {
        m_nRequestState = 2;
        return;
    }
    if (m_nRequestState != 1)
        return;
    CCmdRecordHolder received;
    const CmdSendRevData& record = received.record;
    m_pChannel->GetReceiveData(&received.record);
    m_pChannel->RemoveReceiveData();
    const int result = static_cast<int>(lParam);
    trace.Write(L"reply : %hs, result : %d\n", record.pReply ? reinterpret_cast<const char*>(record.pReply) : "NULL",
                result);
    // A failed reply shows "none" in the current slot's row.
    if (result <= 0) {
        CheckLOGOflagErr(0);
    } else {
        // State 2 must be set before CheckLOGOflagErr, whose mode 1 fills the row only in that
        // state.
        m_nRequestState = 2;
        // The reply's own length bounds the parser, whatever the result says.
        const int analyzed = AnalyzeInfomationData(record.pReply, record.nReplyLength, m_chips, m_nCurrentSlot);
        trace.Write(L"Analyze ZUNA reply result : %d\n", analyzed);
        // A rejected reply (0 or less) shows "none", just like a failed one.
        CheckLOGOflagErr(analyzed <= 0 ? 0 : 1);
    }
    // A failed slot is shown as such and the next one is asked all the same.
    ++m_nCurrentSlot;
    // Slot 3 ends the run with state 2; otherwise the next slot is asked and state 1 waits for its
    // reply.
    if (m_nCurrentSlot >= kZunaSlotCount) {
        m_nRequestState = 2;
    } else {
        m_pChannel->RequestInkInfo(0, m_nCurrentSlot);
        m_nRequestState = 1;
    }
}

void CInkInfoDlg::SetRowText(int slot, int field, LPCWSTR text)
{
    // Names and logo texts come from outside: one that is too long for its
    // column ends in "..." rather than being cut off.
    if (m_rows[slot][field].GetHwnd())
        m_rows[slot][field].SetFittedText(text);
}

void CInkInfoDlg::FillRowWithNone(int slot)
{
    CWideString none;
    none.LoadString(IDS_ZUNAINFO_NONE);
    for (int field = 0; field < kFieldCount; ++field)
        SetRowText(slot, field, none);
}

void CInkInfoDlg::FindNames(LPCWSTR dataFile, WORD ic1, WORD ic2, CWideString& cartridge, CWideString& color)
{
    struct Family
    {
        const wchar_t* keyFormat;
        int colorNameBase;
    };
    // Keys run BLACK00, BLACK01, … and then COLOR00, COLOR01, …. The colour name's string id is
    // the family base plus the key number, so COLOR02 loads IDS_ZUNAINFO_COLOR_NAME + 2. Both
    // families are always searched, and a match in COLOR overrides one in BLACK. With no match,
    // cartridge and color keep what the caller passed.
    static const Family kFamilies[] = {{L"BLACK%02d", IDS_ZUNAINFO_BLACK_NAME},
                                       {L"COLOR%02d", IDS_ZUNAINFO_COLOR_NAME}};
    for (const Family& family : kFamilies) {
        // Keys are numbered from 00 without gaps: the first missing one ends
        // the family.
        for (int n = 0;; ++n) {
            WCHAR key[16];
            wsprintfW(key, family.keyFormat, n);
            ZunaInfoEntry entry;
            if (!GetInfoFileZUNAData(dataFile, key, &entry))
                break;
            if (entry.wIC1 == ic1 && entry.wIC2 == ic2) {
                cartridge = entry.strName;
                color.LoadString(family.colorNameBase + n);
                break;
            }
        }
    }
}

void CInkInfoDlg::CheckLOGOflagErr(int mode)
{
    // Mode -1 fills all rows with "none", mode 0 the current slot only, and mode 1 fills the
    // current slot from its parsed chip.
    if (mode == -1) {
        for (int slot = 0; slot < kZunaSlotCount; ++slot)
            FillRowWithNone(slot);
        return;
    }
    // Guards the row index; after the last slot, m_nCurrentSlot equals kZunaSlotCount and nothing
    // is written.
    if (m_nCurrentSlot < 0 || m_nCurrentSlot >= kZunaSlotCount)
        return;
    if (mode == 0) {
        FillRowWithNone(m_nCurrentSlot);
        return;
    }
    if (mode != 1 || m_nRequestState != 2)
        return;

    const ZunaChipInfo& chip = m_chips[m_nCurrentSlot];
    CWideString fields[kFieldCount];
    FindNames(m_strDataFile, chip.wIC1, chip.wIC2, fields[kFieldCartridge], fields[kFieldColor]);
    // A year of 0xFF is the reset value of a chip that gave none, so the date stays empty and
    // shows "none". Otherwise % 100 keeps two digits: 123 becomes 23.
    if (chip.bProductionYear != 0xFF) {
        CWideString format;
        format.LoadString(IDS_ZUNAINFO_DATE);
        SafeFormat(fields[kFieldDate], format, {chip.bProductionYear % 100, chip.bProductionMonth % 100});
    }
    // With m_nLogoValue -1 the verdict comes from the chip's own logo text. Otherwise it comes
    // from the caller's value, one bit per slot: an outcome of 4 (binary 0100) flags slot 2 only.
    if (m_nLogoValue == -1) {
        // A logo that does not pass is shown as its raw text; an empty one then shows "none".
        if (IsGenuineZunaLogo(chip.strLogo))
            fields[kFieldGenuine].LoadString(IDS_ZUNAINFO_GENUINE);
        else
            fields[kFieldGenuine] = chip.strLogo;
    } else {
        const bool flagged = (ZunaLogoOutcome(m_nLogoValue, kZunaAllSlots) >> m_nCurrentSlot) & 1;
        fields[kFieldGenuine].LoadString(flagged ? IDS_ZUNAINFO_NOT_GENUINE : IDS_ZUNAINFO_GENUINE);
    }
    CWideString none;
    none.LoadString(IDS_ZUNAINFO_NONE);
    // Each empty field, such as a name not found, shows the "none" text.
    for (int field = 0; field < kFieldCount; ++field)
        SetRowText(m_nCurrentSlot, field,
                   fields[field].IsEmpty() ? static_cast<LPCWSTR>(none) : static_cast<LPCWSTR>(fields[field]));
}

int CInkInfoDlg::InkIconId(WORD inkCode)
{
    for (const InkIconEntry& entry : kInkIcons) {
        if (entry.wInkCode == inkCode)
            return entry.nIconId;
    }
    // 0 tells SetInkIcon to leave that slot's icon alone.
    return 0;
}

int CInkInfoDlg::SetInkIcon(const WORD* inkCodes)
{
    CTraceScope trace(L"CInkInfoDlg::SetInkIcon");
    // Once the icons are set, later calls do nothing and return 1.
    if (m_nIconsSet == 1)
        return 1;
    if (!inkCodes) {
        m_nIconsSet = 0;
        return 0;
    }
    // Without the resource module the icons count as set, so they are not tried again, but 0 is
    // returned.
    if (!ResourceModule()) {
        m_nIconsSet = 1;
        return 0;
    }
    // Without a window, nothing is marked, so a later call can still set the icons.
    if (!m_hWnd)
        return 0;
    const HMODULE module = PictureModule(nullptr);
    for (int slot = 0; slot < kZunaSlotCount; ++slot) {
        const int iconId = InkIconId(inkCodes[slot]);
        if (iconId == 0)
            continue;
        const HICON icon = LoadIconW(module, MAKEINTRESOURCEW(iconId));
        const HWND control = GetDlgItem(m_hWnd, kIconIds[slot]);
        if (icon && control)
            PostMessageW(control, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
    }
    m_nIconsSet = 1;
    return 1;
}

int CInkInfoDlg::AnalyzeInfomationData(const BYTE* reply, int length, ZunaChipInfo* records, int slot)
{
    CTraceScope trace(L"CInkInfoDlg::AnalyzeInfomationData");
    int step = 0;
    const int result = ParseChipDataReply(reply, length, records, slot, &step);
    // A non-zero step names the check that rejected a recognised reply, and only such steps are
    // traced.
    if (step)
        trace.Write(L"error %d\n", step);
    return result;
}

int CInkInfoDlg::AnalyzeIRData(const BYTE* reply, int length, int* value1, int* value2)
{
    return ParseIRReply(reply, length, value1, value2);
}

int CInkInfoDlg::GetInfoFileZUNAData(LPCWSTR dataFile, LPCWSTR key, ZunaInfoEntry* entry)
{
    CTraceScope trace(L"CInkInfoDlg::GetInfoFileZUNAData");
    // A missing data file, key or entry gives 0, which FindNames takes as the end of the family.
    if (!dataFile || !*dataFile || !key || !entry)
        return 0;
    trace.Write(L"KeyName : %s\n", key);
    WCHAR value[kZunaValueChars] = {};
    // A missing or empty value also gives 0.
    if (GetPrivateProfileStringW(kZunaSection, key, L"", value, kZunaValueChars, dataFile) == 0 || value[0] == 0)
        return 0;
    const CWideString text = DecodeZunaValue(value);
    LPCWSTR chars = text;
    const int count = text.GetLength();
    // IC1, IC2 and the name, separated by commas.
    int firstComma = 0;
    while (firstComma < count && chars[firstComma] != L',')
        ++firstComma;
    // For "12,34,Name", ic1 is "12", ic2 "34" and name "Name". With "12,34" the second scan
    // reaches count, so the name is empty; with no comma at all, ic1 takes the whole text and ic2
    // and name are empty.
    int secondComma = firstComma + 1;
    while (secondComma < count && chars[secondComma] != L',')
        ++secondComma;
    const CWideString ic1 = text.Left(firstComma);
    const CWideString ic2 = firstComma < count ? text.Mid(firstComma + 1, secondComma - firstComma - 1) : CWideString();
    const CWideString name = secondComma < count ? text.Mid(secondComma + 1) : CWideString();
    // Texts that do not start with a digit give 0.
    entry->wIC1 = DecimalWord(ic1, ic1.GetLength());
    entry->wIC2 = DecimalWord(ic2, ic2.GetLength());
    entry->strName = name;
    trace.Write(L"IC1 : %s\n", static_cast<LPCWSTR>(ic1));
    trace.Write(L"IC2 : %s\n", static_cast<LPCWSTR>(ic2));
    trace.Write(L"cartridge : %s\n", static_cast<LPCWSTR>(name));
    return 1;
}

/*
 * Runs the ink-order dialog and fills it. ExpInkOrderDoModal registers the meter control classes
 * in the resource library, makes the record's printer current in the thread's printer information,
 * installs the resource and bitmap libraries as default modules, rebuilds the dialog's model from
 * the record and runs the dialog. OnInitDialog uses the levels and notification codes from the
 * record when they are there, else reads and decodes the printer's status over a status channel.
 * It then lays out either the level bar (shut-off on) or the gauge and meters, and sets the meter
 * levels, heading, message and buttons. The buttons write to the printer's per-user registry
 * entry: buy now opens the ordering address and leaves the dialog open, remind me later moves
 * every "InkOrderLevel_<n>" to the next border, and cancel and close set "InkOrderDisable".
 */
#include "InkOrderDialog.h"
#include "PrinterContext.h"
#include "ControlLibrary.h"
#include "DefaultModules.h"
#include "DriverFiles.h"
#include "InkMeterParam.h"
#include "InkOrderLaunch.h"
#include "MonitorChecks.h"
#include "MonitorGlobals.h"
#include "QbApiChannel.h"
#include "QbTwoCallRead.h"
#include "RegistryKey.h"
#include "ResourceIds.h"
#include "ResourceLibrary.h"
#include "SettingsReaders.h"
#include "StatusInfo.h"
#include "TargetEntry.h"
#include "TraceScope.h"
#include <memory>

namespace {

// The per-ink meters and the level places of their parameter block.
constexpr int kMaxInkMeters = 12;
// Cartridge name and detail labels exist for this many inks.
constexpr int kInkLabels = 8;
constexpr COLORREF kHeadingColor = RGB(255, 0, 0);
constexpr COLORREF kBuyFaceColor = RGB(255, 204, 0);
constexpr int kPictureWidth = 120;
constexpr int kPictureHeight = 42;
// The dialog's result for remind me later, cancel and close.
constexpr int kInkOrderEndCode = IDCANCEL;
// A level that the ordering address writes as not available.
constexpr int kLevelNotAvailable = 252;

// The control classes registered in a module for as long as the object lives.
class CControlClassesHold
{
public:
    // The module is held only when registration succeeded, so the destructor unregisters only what
    // was registered. Copies are deleted so the classes are removed once.
    explicit CControlClassesHold(HINSTANCE module) : m_hModule(RegisterControlClasses(module) ? module : nullptr) {}
    bool IsHeld() const { return m_hModule != nullptr; }
    ~CControlClassesHold()
    {
        if (m_hModule)
            UnregisterControlClasses(m_hModule);
    }
    CControlClassesHold(const CControlClassesHold&) = delete;
    CControlClassesHold& operator=(const CControlClassesHold&) = delete;

private:
    HINSTANCE m_hModule; // not owned
};

// Hands an ink meter a style (setup, level, mark, warning or error) in wParam and the parameter
// block, or null, in lParam.
void SendMeter(HWND meter, int style, InkMeterParam* param)
{
    SendMessageW(meter, WM_USER, static_cast<WPARAM>(style), reinterpret_cast<LPARAM>(param));
}

// Turns each '/' of a cartridge detail text into a line break, so "A/B" becomes "A", CR LF, "B".
// An empty text gives an empty result.
CWideString Lines(const CWideString& text)
{
    CWideString result;
    for (LPCWSTR p = text; *p; ++p) {
        if (*p == L'/')
            result += L"\r\n";
        else
            result.AppendChars(p, 1);
    }
    return result;
}

// Picks the statics that OnCtlColorStatic paints on white: the named ones plus the cartridge and
// detail label ranges, with eight labels each (kInkLabels).
bool IsWhiteStatic(int id)
{
    switch (id) {
    case IDC_INKORDER_TEXT:
    case IDC_INKORDER_MESSAGE:
    case IDC_INKORDER_GAUGE_LEFT:
    case IDC_INKORDER_GAUGE_RIGHT:
    case IDC_INKORDER_POPUP:
    case IDC_INKORDER_NAME_BLACK:
    case IDC_INKORDER_NAME_COLOR:
    case IDC_INKORDER_HEADING:
        return true;
    default:
        return (id >= IDC_INKORDER_CARTRIDGE_FIRST && id < IDC_INKORDER_CARTRIDGE_FIRST + kInkLabels) ||
               (id >= IDC_INKORDER_DETAIL_FIRST && id < IDC_INKORDER_DETAIL_FIRST + kInkLabels);
    }
}

// The library's two-call status read: the reply's bytes into *reply (size + 1
// zeroed bytes); its length, or 0 when there is none.
int ReadStatusReply(CQbApiChannel& channel, std::unique_ptr<BYTE[]>& reply)
{
    // Both calls go to QBGetStatus on the channel's handle. The first call learns the size and the
    // second fills the block.
    const auto call = [&channel](BYTE* block, int* size) {
        return channel.QBGetStatus(channel.ChannelHandle(), block, size);
    };
    CQbTwoCallRead read;
    // Only the library's size answer is followed here, not a reply length at once.
    if (read.Ask(call) != QbReadResult::SizeGiven || read.FirstResult() != kQbBufferNeeded)
        return 0;
    // A fetch that gives no data, or a code larger than the size asked for, counts as no reply.
    // This way the returned length never exceeds the buffer that was asked for.
    if (read.Fetch(call) != QbReadResult::Data || read.Code() > read.Asked())
        return 0;
    reply = read.TakeBytes();
    // The fetch's code is the reply's length in bytes.
    return read.Code();
}

} // namespace

// Every early return gives kInkOrderEndCode, the same code as remind me later, cancel and close.
// Only a dialog that was never made gives -1.
int ExpInkOrderDoModal(HMODULE resource, const InkOrderDlgInfo* info)
{
    CTraceScope trace(L"ExpInkOrderDoModal");
    trace.Write(L"Resource = %#x, lpExpInfo = %#x\n", static_cast<unsigned>(reinterpret_cast<UINT_PTR>(resource)),
                static_cast<unsigned>(reinterpret_cast<UINT_PTR>(info)));
    if (!resource || !info)
        return kInkOrderEndCode;
    // The template places ink meters: without their classes no dialog.
    const CControlClassesHold classes(resource);
    if (!classes.IsHeld()) {
        trace.Write(L"control classes not registered\n");
        return kInkOrderEndCode;
    }
    // Later steps read BmpResName, DatFileName and CurrentUserKey from the thread's printer
    // information, so the record's printer is made current first.
    CurrentBaseInfo().SetPrinterInformation(info->printer, info->driver, info->port, info->modelID, nullptr, nullptr);
    CResourceLibrary bitmaps;
    if (!CurrentBaseInfo().BmpResName.IsEmpty()) {
        trace.Write(L"BmpResName : %s\n", static_cast<LPCWSTR>(CurrentBaseInfo().BmpResName));
        bitmaps.Load(CurrentBaseInfo().BmpResName);
    }
    // Declared after the libraries: the previous modules are back before
    // the bitmap library is freed.
    const CDefaultModulesScope modules(resource, resource, bitmaps.Get());
    CInkOrderDialog dialog;
    // If the model cannot be rebuilt from the record, the run ends here, before any window exists.
    if (!dialog.Info().ReBuildOrderInfo(resource, info))
        return kInkOrderEndCode;
    // Runs the dialog's own loop on this thread until EndModeless. The button handlers end it with
    // kInkOrderEndCode.
    const INT_PTR result = dialog.DoModal();
    if (!dialog.WasMade()) {
        trace.Write(L"the dialog was not made\n");
        return -1;
    }
    return static_cast<int>(result);
}

CInkOrderDialog::CInkOrderDialog(int templateId) : CModelessDlgBase(templateId)
{
    // Sets the level bar's two presets before any window exists. DoLayout changes only their x, to
    // 140, and only when shut-off is on.
    m_levelBar.m_preset[0] = {IDI_INKORDER_BAR_SECOND, 155, 1, 32, 32, 0};
    m_levelBar.m_preset[1] = {IDI_INKORDER_BAR_FIRST, 155, 0, 32, 32, 0};
}

CInkOrderDialog::~CInkOrderDialog() = default;

HMODULE CInkOrderDialog::ResourceModule() const
{
    // A dialog made from a template module uses that module for its strings, meters and gauge;
    // otherwise it uses the global resource module.
    return GetTemplateModule() ? GetTemplateModule() : ::ResourceModule();
}

void CInkOrderDialog::ButtonStates(int orderType, bool states[3])
{
    // Every type from kInkOrderMenu to kInkOrderAuto00 enables buy now and cancel. Remind me later
    // is enabled only from kInkOrderAuto20 to kInkOrderAuto05, the types for which OnRemindLater
    // writes a next border.
    const bool known = orderType >= kInkOrderMenu && orderType <= kInkOrderAuto00;
    states[0] = known;
    states[1] = orderType >= kInkOrderAuto20 && orderType <= kInkOrderAuto05;
    states[2] = known;
}

void CInkOrderDialog::SetItemText(int id, LPCWSTR text) const
{
    if (HWND control = GetDlgItem(m_hWnd, id))
        SetWindowTextW(control, text);
}

INT_PTR CInkOrderDialog::OnCommand(WORD id, WORD, HWND)
{
    // Handled commands return 1; any other id returns 0.
    switch (id) {
    case IDC_INKORDER_BUY:
        OnBuyNowBtn();
        return 1;
    case IDC_INKORDER_REMIND:
        OnRemindLater();
        return 1;
    case IDC_INKORDER_CANCEL:
        OnCancel();
        return 1;
    default:
        return 0;
    }
}

INT_PTR CInkOrderDialog::OnClose()
{
    // Closing the window counts as cancel, so it also sets "InkOrderDisable" and stores the check
    // box.
    OnCancel();
    return 0;
}

INT_PTR CInkOrderDialog::OnDrawItem(UINT id, DRAWITEMSTRUCT* item)
{
    // Only the buy button is owner-drawn; its face brush and text live in m_buyButton.
    if (id != IDC_INKORDER_BUY)
        return 0;
    m_buyButton.DrawItem(item);
    return 1;
}

INT_PTR CInkOrderDialog::OnCtlColorDlg(HDC, HWND dialog)
{
    // Only the dialog itself gets the white background. The stock brush needs no deleting.
    if (dialog != m_hWnd)
        return 0;
    return reinterpret_cast<INT_PTR>(GetStockObject(WHITE_BRUSH));
}

INT_PTR CInkOrderDialog::OnCtlColorStatic(HDC dc, HWND control)
{
    const int id = GetDlgCtrlID(control);
    if (!IsWhiteStatic(id))
        return 0;
    SetBkColor(dc, RGB(255, 255, 255));
    // The heading keeps the colour set in OnInitDialog; the other white statics keep their text
    // colour.
    if (id == IDC_INKORDER_HEADING)
        SetTextColor(dc, m_heading.GetTextColor());
    return reinterpret_cast<INT_PTR>(GetStockObject(WHITE_BRUSH));
}

BOOL CInkOrderDialog::OnInitDialog()
{
    CTraceScope trace(L"CInkOrderDialog::OnInitDialog");
    const HMODULE module = ResourceModule();
    // Controls the template lacks are skipped here and below, so a template without them still
    // opens.
    if (HWND picture = GetDlgItem(m_hWnd, IDC_INKORDER_PICTURE)) {
        m_picture.Attach(picture, FALSE);
        m_picture.m_hModule = BitmapModule();
        m_picture.m_nWidth = kPictureWidth;
        m_picture.m_nHeight = kPictureHeight;
        m_picture.SetBitmap(IDB_STATUS_LOGO);
    }
    if (HWND heading = GetDlgItem(m_hWnd, IDC_INKORDER_HEADING)) {
        m_heading.Attach(heading);
        m_heading.SetPointSize(12);
        m_heading.SetWeight(FW_BOLD);
        m_heading.SetTextColor(kHeadingColor);
        m_heading.ApplyFont();
    }
    if (HWND buy = GetDlgItem(m_hWnd, IDC_INKORDER_BUY)) {
        m_buyButton.Attach(buy);
        m_buyButton.SetFaceBrush(CreateSolidBrush(kBuyFaceColor));
        m_buyButton.m_strText.LoadString(IDS_BUYNOW, module);
        m_buyButton.m_nWeight = FW_BOLD;
        m_buyButton.SetFont();
    }

    // The data were handed over, else they are read from the printer.
    m_bDataPresent = m_info.IsLevelsParsed() == 1 && m_info.GetCartridge(0).notifyCode > 0;
    // If the data were not handed over, the usual cartridges' codes and texts are loaded first. A
    // status that cannot be read or taken then still leaves names to display.
    if (!m_bDataPresent) {
        WORD codes[kInkOrderInks];
        for (int i = 0; i < kInkOrderInks; ++i)
            codes[i] = InkColorTable[i].wInkCode;
        m_info.SetInkCodes(codes);
        m_info.ReadCartridgeTexts(module);
        m_bDataPresent = ReadStatus();
    }
    trace.Write(L"data present : %d\n", m_bDataPresent ? 1 : 0);

    const int shutOff = m_info.GetShutOff();
    trace.Write(L"InkOrder ShutOFF value = %s\n", shutOff == 1 ? L"ENABLE" : (shutOff == 0 ? L"DISABLE" : L"UNKNOWN"));
    // A shut-off of 2 (neither enable nor disable) is settled by the model's "ShutOffDefON" in its
    // profile. A value of 1 turns it on; any other value, or no profile path, turns it off.
    if (shutOff == 2) {
        WCHAR profile[kPathChars] = L"";
        const bool on =
            GetProfilePath(profile, kPathChars, m_info.GetDriverName(), m_info.GetModelID(), m_info.GetPrinterName()) &&
            GetPrivateProfileIntW(m_info.GetModelID(), L"ShutOffDefON", 0, profile) == 1;
        m_info.SetShutOff(on ? 1 : 0);
    }
    // Records which detail labels the template has. DoLayout fills details only for those, and the
    // flags also go to the main message.
    for (int i = 0; i < kInkOrderInks; ++i)
        m_nDetailFlags[i] = GetDlgItem(m_hWnd, IDC_INKORDER_DETAIL_FIRST + i) ? 1 : 0;

    // DoLayout sends each meter its setup message; SetMeterLevels then sends the levels to the
    // same meters.
    DoLayout();
    SetMeterLevels();

    CWideString heading;
    const int type = m_info.GetOrderType();
    // Low-ink types get the low heading and kInkOrderAuto00 gets the empty one, each falling back
    // to an older string when the newer one is missing. Any other type leaves the heading blank.
    if (type >= kInkOrderAuto20 && type <= kInkOrderAuto05) {
        if (!heading.LoadString(IDS_INKORDER_HEADING_LOW, module))
            heading.LoadString(IDS_INKORDER_HEADING_LOW_OLD, module);
    } else if (type == kInkOrderAuto00) {
        if (!heading.LoadString(IDS_INKORDER_HEADING_EMPTY, module))
            heading.LoadString(IDS_INKORDER_HEADING_EMPTY_OLD, module);
    }
    SetItemText(IDC_INKORDER_HEADING, heading);

    if (GetDlgItem(m_hWnd, IDC_INKORDER_MESSAGE)) {
        CWideString message;
        m_info.GetMainMessage(module, m_nDetailFlags, message);
        if (!message.IsEmpty())
            SetItemText(IDC_INKORDER_MESSAGE, message);
    }

    CheckDlgButton(m_hWnd, IDC_INKORDER_POPUP, m_info.IsPopupEnabled() == 1 ? BST_CHECKED : BST_UNCHECKED);
    // The buttons stay hidden while their texts change. They are shown again afterwards, enabled
    // or not by ButtonStates; a missing button is skipped.
    const int buttons[3] = {IDC_INKORDER_BUY, IDC_INKORDER_REMIND, IDC_INKORDER_CANCEL};
    for (int id : buttons) {
        if (HWND button = GetDlgItem(m_hWnd, id))
            ShowWindow(button, SW_HIDE);
    }
    if (!m_info.GetBtnWhereToBuy().IsEmpty()) {
        // The owner-drawn buy button paints m_strText itself, so the custom text is stored there
        // as well as in the window.
        m_buyButton.m_strText = m_info.GetBtnWhereToBuy();
        SetItemText(IDC_INKORDER_BUY, m_info.GetBtnWhereToBuy());
    }
    if (!m_info.GetBtnRemindMeLater().IsEmpty())
        SetItemText(IDC_INKORDER_REMIND, m_info.GetBtnRemindMeLater());
    if (!m_info.GetBtnCancel().IsEmpty())
        SetItemText(IDC_INKORDER_CANCEL, m_info.GetBtnCancel());
    bool states[3];
    ButtonStates(type, states);
    for (int i = 0; i < 3; ++i) {
        if (HWND button = GetDlgItem(m_hWnd, buttons[i])) {
            ShowWindow(button, SW_SHOW);
            EnableWindow(button, states[i] ? TRUE : FALSE);
        }
    }
    // Cancel has the focus; FALSE keeps the dialog manager from moving it.
    if (HWND cancel = GetDlgItem(m_hWnd, IDC_INKORDER_CANCEL))
        SetFocus(cancel);
    return FALSE;
}

void CInkOrderDialog::DoLayout()
{
    const HMODULE module = ResourceModule();
    CWideString firstName, secondName;
    m_info.GetCartridgeText(0, 1, firstName);
    m_info.GetCartridgeText(1, 1, secondName);
    HWND bar = GetDlgItem(m_hWnd, IDC_INKORDER_LEVEL_BAR);
    if (bar)
        m_levelBar.Attach(bar);
    // With shut-off on and a level bar present, the bar replaces the gauge: green on white, range
    // 0 to 100, value 0, plus the first cartridge's name and the shut-off text. The gauge and its
    // labels are hidden, and the early return sets up no meter.
    if (m_info.GetShutOff() == 1 && bar) {
        m_levelBar.m_preset[0].x = 140;
        m_levelBar.m_preset[1].x = 140;
        m_levelBar.m_crBar = RGB(0, 255, 0);
        m_levelBar.Layout(FALSE);
        m_levelBar.m_crBack = RGB(255, 255, 255);
        m_levelBar.Layout(FALSE);
        m_levelBar.m_nMaximum = 100;
        m_levelBar.Layout(FALSE);
        m_levelBar.m_nMinimum = 0;
        m_levelBar.Layout(FALSE);
        m_levelBar.m_nValue = 0;
        m_levelBar.Layout(TRUE);
        if (!firstName.IsEmpty())
            SetItemText(IDC_INKORDER_NAME_COLOR, firstName);
        CWideString text;
        if (text.LoadString(IDS_INKORDER_SHUTOFF_TEXT, module))
            SetItemText(IDC_INKORDER_TEXT, text);
        for (int id : {IDC_INKORDER_GAUGE, IDC_INKORDER_GAUGE_LEFT, IDC_INKORDER_GAUGE_RIGHT}) {
            if (HWND control = GetDlgItem(m_hWnd, id))
                ShowWindow(control, SW_HIDE);
        }
        return;
    }
    // Otherwise the bar is hidden, and the gauge, when present, gets its two bold labels and the
    // first cartridge's name.
    if (bar)
        ShowWindow(bar, SW_HIDE);
    if (GetDlgItem(m_hWnd, IDC_INKORDER_GAUGE)) {
        m_gauge.Attach(m_hWnd, IDC_INKORDER_GAUGE, module);
        const struct
        {
            CSimpleLabel* label;
            int id;
            UINT text;
        } labels[] = {{&m_label31003, IDC_INKORDER_GAUGE_LEFT, IDS_INKORDER_GAUGE_LEFT},
                      {&m_label31004, IDC_INKORDER_GAUGE_RIGHT, IDS_INKORDER_GAUGE_RIGHT}};
        for (const auto& entry : labels) {
            entry.label->Attach(GetDlgItem(m_hWnd, entry.id));
            entry.label->SetBold(true);
            entry.label->SetFont();
            CWideString text;
            if (text.LoadString(entry.text, module))
                SetItemText(entry.id, text);
        }
        if (!firstName.IsEmpty())
            SetItemText(IDC_INKORDER_NAME_COLOR, firstName);
    }
    if (HWND meter = GetDlgItem(m_hWnd, IDC_INKORDER_METER_BLACK)) {
        InkMeterParam param = {};
        param.anValue[kParamKind] = kInkBlack;
        SetInkMeterParamModule(param, kParamMarkModule, module);
        SendMeter(meter, kInkStyleSingleSetup, &param);
        // The first cartridge's name goes under the black meter and the second cartridge's name
        // under the colour meter.
        SetItemText(IDC_INKORDER_NAME_BLACK, firstName);
    }
    if (HWND meter = GetDlgItem(m_hWnd, IDC_INKORDER_METER_COLOR)) {
        InkMeterParam param = {};
        param.anValue[kParamKind] = 4;
        SetInkMeterParamModule(param, kParamMarkModule, module);
        SendMeter(meter, kInkStyleCartridgeSetup, &param);
        SetItemText(IDC_INKORDER_NAME_COLOR, secondName);
    }
    // One meter per ink, no further than the twelve level places of the block.
    for (int k = 0; k < kMaxInkMeters; ++k) {
        HWND meter = GetDlgItem(m_hWnd, IDC_INKORDER_METER_FIRST + k);
        if (!meter)
            break;
        InkMeterParam param = {};
        SetInkMeterParamModule(param, kParamTankMarkModule, module);
        // With data, each meter's kind is its cartridge's notification code; without data, it is
        // the usual ink's colour number. Meters past the four inks get -1 or 0. The selected slot
        // k + 1 is the level slot that SetMeterLevels fills for meter k.
        if (m_bDataPresent)
            param.anValue[kParamKind] = k < kInkOrderInks ? m_info.GetCartridge(k).notifyCode : -1;
        else
            param.anValue[kParamKind] = k < kInkOrderInks ? static_cast<int>(InkColorTable[k].dwColorNumber) : 0;
        param.anValue[kParamSelected] = k + 1;
        param.anValue[kParamHeightPercent] = 100;
        param.anValue[kParamFlag] = 0;
        param.anValue[kParamExtra] = -1;
        SendMeter(meter, kInkStyle3DSetup, &param);
        // Every meter gets a first level message with kind 0 right after its setup.
        param.anValue[kParamKind] = 0;
        SendMeter(meter, kInkStyle3DLevel, &param);
        // Meters past the eighth have no name or detail labels. Names past the fourth ink are set
        // empty.
        if (k >= kInkLabels)
            continue;
        CWideString name, detail;
        if (k < kInkOrderInks) {
            m_info.GetCartridgeText(k, 1, name);
            m_info.GetCartridgeText(k, 2, detail);
        }
        SetItemText(IDC_INKORDER_CARTRIDGE_FIRST + k, name);
        // A detail is written only where its label exists and its text is not empty, with '/'
        // shown as line breaks.
        if (k < kInkOrderInks && m_nDetailFlags[k] == 1 && !detail.IsEmpty())
            SetItemText(IDC_INKORDER_DETAIL_FIRST + k, Lines(detail));
    }
}

void CInkOrderDialog::SetMeterLevels()
{
    InkMeterParam param = {};
    param.anValue[kParamKind] = 4;
    SetInkMeterParamModule(param, kParamTankMarkModule, ResourceModule());
    // Stops at the first meter the template lacks, and never goes past twelve.
    for (int k = 0; k < kMaxInkMeters; ++k) {
        HWND meter = GetDlgItem(m_hWnd, IDC_INKORDER_METER_FIRST + k);
        if (!meter)
            break;
        // Without data, every meter gets only a mark.
        if (!m_bDataPresent) {
            SendMeter(meter, kInkStyle3DMark, &param);
            continue;
        }
        // One block serves all meters, so Flag and Extra are reset for each.
        param.anValue[kParamFlag] = 0;
        param.anValue[kParamExtra] = 0;
        const int level = static_cast<int>(m_info.GetInkLevel(k));
        param.anValue[k + 1] = level;
        // The check, replace and not-available markers are drawn at 100 with Extra 1, Flag 0 for
        // check and 1 otherwise. A level of 0 adds an error, and 1 to 19 add a warning with Flag
        // 1: 15 shows a warning, while 20 shows a plain level.
        if (level == kInkLevelCheck || level == kInkLevelReplace || level == kInkLevelNotAvailable) {
            param.anValue[k + 1] = 100;
            param.anValue[kParamExtra] = 1;
            param.anValue[kParamFlag] = level == kInkLevelCheck ? 0 : 1;
            SendMeter(meter, kInkStyle3DMark, &param);
        } else if (level == 0) {
            SendMeter(meter, kInkStyle3DLevel, &param);
            SendMeter(meter, kInkStyle3DError, nullptr);
        } else if (level >= 1 && level <= 19) {
            SendMeter(meter, kInkStyle3DLevel, &param);
            param.anValue[kParamFlag] = 1;
            param.anValue[kParamExtra] = 0;
            SendMeter(meter, kInkStyle3DWarning, &param);
        } else {
            SendMeter(meter, kInkStyle3DLevel, &param);
        }
    }
}

bool CInkOrderDialog::CheckModelID(LPCWSTR printer) const
{
    CTraceScope trace(L"CInkOrderDialog::CheckModelID");
    // Without a model ID there is no match, and the device ID is not asked.
    if (m_info.GetModelID().IsEmpty())
        return false;
    trace.Write(L"ModelID : %s\n", static_cast<LPCWSTR>(m_info.GetModelID()));
    return ::CheckModelID(printer, m_info.GetModelID()) == 1;
}

bool CInkOrderDialog::ReadStatus()
{
    CTraceScope trace(L"CInkOrderDialog::ReadStatus");
    const CWideString printer = m_info.GetPrinterName();
    if (!CheckModelID(printer))
        return false;
    DWORD id = 0;
    // Channel IDs are enumerated until one of them is 0.
    for (int i = 0; (id = CQbApiChannel::EnumStatusChannel(i)) != 0; ++i) {
        CQbApiChannel channel(kQbNameKindPrinter, printer, id, kQbModeStatus);
        // A kind the library does not serve, or the printer does not have,
        // is passed over; the first one it has is the one read.
        if (!channel.IsEnabled() || !channel.IsSelected())
            continue;
        // The first usable channel decides the result: if it does not open, no later channel is
        // tried.
        if (channel.OpenChannel() <= 0)
            return false;
        std::unique_ptr<BYTE[]> reply;
        const int length = ReadStatusReply(channel, reply);
        // The selected entry's network bit is read before the channel closes, then passed to the
        // decoder.
        const bool network = (channel.SelectedEntry().wMode & kQbModeNetwork) != 0;
        channel.CloseChannel();
        if (length <= 0)
            return false;
        CStatusInfo decoder;
        // The decoder reads the data file named in the thread's printer information.
        decoder.Initialize(CurrentBaseInfo().DatFileName);
        std::unique_ptr<CPrinterStatus> status(
            decoder.CreateStatusObject(id, reply.get(), length, 0, network ? TRUE : FALSE, 0));
        // A decoder that gives no status object counts as failure; the object is freed on return.
        return status && TakeStatus(*status);
    }
    return false;
}

bool CInkOrderDialog::TakeStatus(const CPrinterStatus& status)
{
    // Every check comes before any setter, so a rejected status changes nothing in the model.
    StatusBuffer buffer;
    if (!status.GetStatusBuffer(&buffer))
        return false;
    // A status that cannot be shown leaves the model as it was (the names
    // of the usual cartridges, no levels).
    WORD codes[kInkOrderInks];
    CWideString notify;
    for (int i = 0; i < kInkOrderInks; ++i) {
        codes[i] = buffer.wCartridgeInkCode[i];
        // Each ink code must convert to a non-zero colour number. The numbers form the
        // notification code at two decimal digits each, so 1, 2, 3 and 4 give "01020304".
        const DWORD number = ConvertInkColorCode(codes[i]);
        if (number == 0)
            return false;
        CWideString part;
        part.Format(L"%02d", static_cast<int>(number));
        notify += part;
    }
    // Exactly four inks are required.
    if (buffer.bInkCount != kInkOrderInks)
        return false;
    m_info.SetInkCodes(codes);
    m_info.ReadCartridgeTexts(ResourceModule());
    m_info.SetNotifyCode(notify);
    CWideString remain;
    for (int i = 0; i < kInkOrderInks; ++i) {
        CWideString part;
        // Each level is written as two upper-case hexadecimal digits: 100 and 5 give "64" and
        // "05".
        part.Format(L"%02X", buffer.bInkLevel[i]);
        remain += part;
    }
    m_info.SetInkRemain(remain);
    return true;
}

void CInkOrderDialog::OnBuyNowBtn()
{
    CTraceScope trace(L"CInkOrderDialog::OnBuyNowBtn");
    int levels[kInkOrderInks];
    // At most four levels are taken. With two levels read, inks 3 and 4 are sent as 252; a read
    // level of 50 stays 50.
    const int count = m_info.GetLevelCount() < kInkOrderInks ? m_info.GetLevelCount() : kInkOrderInks;
    for (int i = 0; i < kInkOrderInks; ++i) {
        const int level = i < count ? static_cast<int>(m_info.GetInkLevel(i)) : kLevelNotAvailable;
        // Only a percentage is a level; the markers are written as not available.
        levels[i] = level >= 0 && level <= 100 ? level : kLevelNotAvailable;
    }
    OpenBuyNowURL(m_buyButton.GetHwnd(), CPrinterStatus::GetInkStatusURL(levels, kInkOrderInks, TRUE));
}

void CInkOrderDialog::OnRemindLater()
{
    CTraceScope trace(L"CInkOrderDialog::OnRemindLater");
    // The borders are re-read first, so the border written is the current one.
    m_info.ReadBorders();
    const int type = m_info.GetOrderType();
    if (type >= kInkOrderAuto20 && type <= kInkOrderAuto05) {
        // The next offer comes at the next border.
        const DWORD border = static_cast<DWORD>(m_info.GetBorders()[type - kInkOrderAuto20 + 1]);
        // For the type one past kInkOrderAuto20 the index is 2, the third border, which is 5 with
        // the default borders. The same value goes to all four "InkOrderLevel_<n>".
        WCHAR entryPath[kPathChars] = L"";
        // If the printer's per-user entry is not found, no border is written, but the check box is
        // still saved and the dialog still ends.
        if (FindTargetEntry(m_info.GetPrinterName(), false, entryPath, kPathChars) == 0) {
            CRegistryKey entry(HKEY_CURRENT_USER, entryPath, false, KEY_ALL_ACCESS);
            for (int ink = 1; entry.IsOpen() && ink <= kInkOrderBorderCount; ++ink)
                entry.SetDword(InkOrderLevelValue(ink), border);
        }
    }
    // Other types write no border but still store the check box.
    SaveCheckBox();
    EndModeless(kInkOrderEndCode);
}

void CInkOrderDialog::OnCancel()
{
    CTraceScope trace(L"CInkOrderDialog::OnCancel");
    // Per the launcher's bookkeeping, no offer comes again until the status window clears
    // "InkOrderDisable".
    SaveCheckBox();
    WCHAR entryPath[kPathChars] = L"";
    if (FindTargetEntry(m_info.GetPrinterName(), false, entryPath, kPathChars) == 0) {
        CRegistryKey entry(HKEY_CURRENT_USER, entryPath, false, KEY_ALL_ACCESS);
        if (entry.IsOpen())
            entry.SetDword(kInkOrderDisableValue, 1);
    }
    EndModeless(kInkOrderEndCode);
}

void CInkOrderDialog::SaveCheckBox()
{
    // Writes to the thread's current-user key, not to the entry that FindTargetEntry finds. With
    // no check box or an empty key, nothing is written.
    if (!GetDlgItem(m_hWnd, IDC_INKORDER_POPUP) || CurrentBaseInfo().CurrentUserKey.IsEmpty())
        return;
    CRegistryKey entry(HKEY_CURRENT_USER, CurrentBaseInfo().CurrentUserKey, false, KEY_ALL_ACCESS);
    if (entry.IsOpen())
        entry.SetDword(kIoEnablePopupValue, IsDlgButtonChecked(m_hWnd, IDC_INKORDER_POPUP) == BST_CHECKED ? 1 : 0);
}

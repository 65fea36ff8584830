/*
 * Shows the non-genuine-cartridge warning in one of four variants taken from a table of templates
 * and string blocks. The constructor clamps the variant, and DoModal runs the dialog. OnInitDialog
 * makes the dialog the progress meter's notice window, loads texts and cartridge names, builds the
 * help path, and calls ShowControls. ShowControls applies icon, colour and font numbers read from
 * the variant's strings. Buttons, closing and meter notices all end through End, which gives the
 * meter its previous notice window back before EndDialog. ShowZunaWarning tries the requested
 * variant and falls back to the default variant 0.
 */
#include "ZunaWarnDlg.h"
#include "DefaultModules.h"
#include "DriverFiles.h"
#include "GdiScope.h"
#include "IconPlacement.h"
#include "InkNameInfo.h"
#include "InstallScript.h"
#include "MonitorGlobals.h"
#include "ProgressMeter.h"
#include "ResourceIds.h"
#include "SystemCalls.h"
#include "TraceScope.h"
#include "Utilities.h"
#include <htmlhelp.h>

// Each row lists the trace class name, template, string block, help file string, icon position
// string, fourth text label and buy button; only rows 2 and 3 add the fourth label, and only row 3
// has the button.
const ZunaWarnVariant ZunaWarnVariants[kZunaWarnVariantCount] = {
    // The default variant's twelfth string is the last variant's purchase
    // link: its help file name and icon position come one string later.
    {L"CZunaFY06WrDlg", IDD_ZUNA_WARN, IDS_ZUNAWARN_BLOCK1, IDS_ZUNAWARN_BLOCK1 + 13, IDS_ZUNAWARN_BLOCK1 + 14, false,
     false},
    {L"CZunaFY06WrDlg2", IDD_ZUNA_WARN2, IDS_ZUNAWARN_BLOCK2, IDS_ZUNAWARN_BLOCK2 + 12, IDS_ZUNAWARN_BLOCK2 + 13, false,
     false},
    {L"CZunaFY06WrDlg3", IDD_ZUNA_WARN3, IDS_ZUNAWARN_BLOCK3, IDS_ZUNAWARN_BLOCK3 + 12, IDS_ZUNAWARN_BLOCK3 + 13, true,
     false},
    {L"CZunaFY06WrDlg4", IDD_ZUNA_WARN4, IDS_ZUNAWARN_BLOCK4, IDS_ZUNAWARN_BLOCK4 + 12, IDS_ZUNAWARN_BLOCK4 + 13, true,
     true},
};

namespace {

// Offsets in a variant's string block.
constexpr UINT kTitleText = 0;
// Text labels start at B+2, so B+1 is never loaded by this dialog.
constexpr UINT kFirstLabelText = 2;
constexpr UINT kIconSize = 10;
constexpr UINT kBackColor = 11;
// Group n uses strings B+100+10n to B+103+10n; for example, group 2 (the first text label) reads
// B+120 to B+123.
constexpr UINT kFirstAttributeGroup = 100; // + 10 per group: size, weight, face, colour

// Indexed by display line, not by slot: MakeMsgString packs the flagged names onto the first
// lines.
const int kLineIds[kZunaSlotCount] = {IDC_ZUNAWARN_LINE0, IDC_ZUNAWARN_LINE1, IDC_ZUNAWARN_LINE2, IDC_ZUNAWARN_LINE3};
// The fourth entry is attached and used only for variants with bExtraLabel.
const int kTextIds[] = {IDC_ZUNAWARN_TEXT1, IDC_ZUNAWARN_TEXT2, IDC_ZUNAWARN_TEXT3, IDC_ZUNAWARN_TEXT4};

// Unsigned number of text in base 16 or 10: leading blanks, in base 16 an
// optional 0x; reading stops at the first character that is no digit.
DWORD ReadNumber(LPCWSTR text, int base)
{
    LPCWSTR p = text;
    while (*p == L' ' || *p == L'\t')
        ++p;
    // The 0x prefix is skipped only in base 16; in base 10, "0x5" reads as 0.
    if (base == 16 && p[0] == L'0' && (p[1] == L'x' || p[1] == L'X'))
        p += 2;
    DWORD value = 0;
    for (;; ++p) {
        int digit;
        if (*p >= L'0' && *p <= L'9')
            digit = *p - L'0';
        else if (base == 16 && *p >= L'a' && *p <= L'f')
            digit = *p - L'a' + 10;
        else if (base == 16 && *p >= L'A' && *p <= L'F')
            digit = *p - L'A' + 10;
        else
            break;
        // DWORD arithmetic wraps on overflow. Examples: " 0x1A2" in base 16 gives 418, "12ab" in
        // base 10 gives 12, and "-5" gives 0 since no sign is accepted.
        value = value * base + static_cast<DWORD>(digit);
    }
    return value;
}

// The string, empty when the resource library lacks it.
CWideString LoadText(UINT id)
{
    CWideString text;
    text.LoadString(id);
    return text;
}

// A number string: false, value untouched, when it is empty.
bool LoadNumber(UINT id, int base, DWORD* value)
{
    const CWideString text = LoadText(id);
    // A non-empty string without digits still counts as present and yields 0.
    if (text.IsEmpty())
        return false;
    *value = ReadNumber(text, base);
    return true;
}

// Only web addresses are handed to the shell: a text of the resource library
// must not start a program.
bool IsWebAddress(LPCWSTR link)
{
    return CompareStringOrdinal(link, 7, L"http://", 7, TRUE) == CSTR_EQUAL ||
           CompareStringOrdinal(link, 8, L"https://", 8, TRUE) == CSTR_EQUAL;
}

} // namespace

// An out-of-range variant uses row 0 for both the template and m_nVariant. m_variant binds after
// m_nVariant only because m_nVariant is declared first in the class.
CZunaFY06WrDlg::CZunaFY06WrDlg(int variant)
    : CDialogBase(ZunaWarnVariants[variant >= 0 && variant < kZunaWarnVariantCount ? variant : 0].nTemplateId),
      m_nVariant(variant >= 0 && variant < kZunaWarnVariantCount ? variant : 0), m_variant(ZunaWarnVariants[m_nVariant])
{
}

CZunaFY06WrDlg::~CZunaFY06WrDlg() = default;

CWideString CZunaFY06WrDlg::ScopeName(LPCWSTR operation) const
{
    // For example, variant 1 with "::OnInitDialog" gives the scope
    // "CZunaFY06WrDlg2::OnInitDialog".
    return CWideString(m_variant.pszClassName) + operation;
}

void CZunaFY06WrDlg::SetPrinterNames(LPCWSTR printer, LPCWSTR driverKey)
{
    m_strPrinter = printer ? printer : L"";
    m_strDriverKey = driverKey ? driverKey : L"";
}

void CZunaFY06WrDlg::SetFlags(const int flags[kZunaSlotCount])
{
    for (int slot = 0; slot < kZunaSlotCount; ++slot)
        m_flags[slot] = flags ? flags[slot] : 0;
}

INT_PTR CZunaFY06WrDlg::DoModal()
{
    // Reset per run so a reused object starts without brushes applied or notices taken.
    m_bAttributesApplied = 0;
    m_bNoticeTaken = false;
    const INT_PTR result = CDialogBase::DoModal();
    // Ended from outside (the window it belongs to or the thread ended):
    // the meter's notices go back, and the warning was not answered.
    GiveNoticesBack();
    return EndedFromOutside() ? kZunaWarnJobChanged : result;
}

void CZunaFY06WrDlg::GiveNoticesBack()
{
    // Restores the meter's info 1, the notice window saved in OnInitDialog, only when this dialog
    // took it.
    if (m_pMeter && m_bNoticeTaken)
        m_pMeter->SetInfo(1, reinterpret_cast<ULONG_PTR>(m_hSavedNotice));
    m_bNoticeTaken = false;
}

void CZunaFY06WrDlg::OnAttach(HWND window)
{
    m_title.Attach(GetDlgItem(window, IDC_ZUNAWARN_TITLE));
    m_second.Attach(GetDlgItem(window, IDC_ZUNAWARN_SECOND));
    for (int line = 0; line < kZunaSlotCount; ++line)
        m_lines[line].Attach(GetDlgItem(window, kLineIds[line]));
    // Only three or four text labels are attached, matching TextLabelCount.
    for (int text = 0; text < TextLabelCount(); ++text)
        m_texts[text].Attach(GetDlgItem(window, kTextIds[text]));
    m_ok.Attach(GetDlgItem(window, IDC_ZUNAWARN_OK));
    m_cancel.Attach(GetDlgItem(window, IDCANCEL));
    m_help.Attach(GetDlgItem(window, IDC_ZUNAWARN_HELP));
    if (m_variant.bBuyButton)
        m_buy.Attach(GetDlgItem(window, IDC_ZUNAWARN_BUY));
}

BOOL CZunaFY06WrDlg::OnInitDialog()
{
    const CWideString scope = ScopeName(L"::OnInitDialog");
    CTraceScope trace(scope);
    if (m_pMeter) {
        ULONG_PTR notice = 0;
        // The previous notice window is saved before this dialog replaces it, so GiveNoticesBack
        // can restore it.
        m_pMeter->GetInfo(1, &notice);
        m_hSavedNotice = reinterpret_cast<HWND>(notice);
        // The meter's job messages come here while the warning is open.
        m_pMeter->SetInfo(1, reinterpret_cast<ULONG_PTR>(m_hWnd));
        m_bNoticeTaken = true;
        // Checked after taking the notices, so End's GiveNoticesBack restores them on this early
        // exit too.
        if (!m_pMeter->GetWaitReason(nullptr)) {
            trace.Write(L"the job no longer waits\n");
            End(kZunaWarnJobChanged);
            return FALSE;
        }
    }
    // The caption comes from one string shared by all variants, not from the variant's block.
    SetWindowTextW(m_hWnd, LoadText(IDS_ZUNAWARN_CAPTION));
    MakeMsgString();

    m_strHelpFile.Empty();
    const CWideString helpName = LoadText(m_variant.uHelpFileString);
    // The help path is built only when the help flag is exactly 1 and the variant names a file:
    // InstallPath, then a backslash, then the name. An empty install folder leaves the bare name.
    if (m_nHelpFlag == 1 && !helpName.IsEmpty()) {
        const CWideString folder = InstallScriptGetString(m_strPrinter, m_strDriverKey, L"InstallPath");
        m_strHelpFile = folder;
        if (!folder.IsEmpty())
            m_strHelpFile += L"\\";
        m_strHelpFile += helpName;
        trace.Write(L"HelpFileName = %s\n", static_cast<LPCWSTR>(m_strHelpFile));
    }
    if (m_variant.bBuyButton)
        m_strBuyLink = LoadText(IDS_ZUNAWARN_BUY_LINK);
    ShowControls();

    // If the window cannot be made foreground, it is toggled topmost and back to raise it above
    // others without activating it.
    if (!SetForegroundWindow(m_hWnd)) {
        const UINT flags = SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE;
        SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, flags);
        SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, flags);
    }
    // FALSE because ShowControls has already set focus to the OK button.
    return FALSE;
}

void CZunaFY06WrDlg::MakeMsgString()
{
    const CWideString scope = ScopeName(L"::MakeMsgString()");
    CTraceScope trace(scope);
    CInkNameInfo names(m_strPrinter, nullptr);
    int line = 0;
    for (int slot = 0; slot < kZunaSlotCount; ++slot)
        m_strCartridge[slot].Empty();
    for (int slot = 0; slot < kZunaSlotCount; ++slot) {
        if (m_flags[slot] != 1)
            continue;
        CWideString name;
        // Names come from the printer's ink information by slot index; a flagged slot whose name
        // is empty takes no line.
        names.GetCartridgeTypeNum(slot, name);
        trace.Write(L"slot %d : %s\n", slot, static_cast<LPCWSTR>(name));
        // Names stand on the first lines, in slot order, without gaps.
        if (!name.IsEmpty())
            m_strCartridge[line++] = name;
    }
    m_strTitle = LoadText(m_variant.uStringBlock + kTitleText);
    for (int text = 0; text < TextLabelCount(); ++text)
        m_strTexts[text] = LoadText(m_variant.uStringBlock + kFirstLabelText + text);
}

void CZunaFY06WrDlg::ShowControls()
{
    // Set before the attributes are applied so that OnCtlColorDlg starts returning the background
    // brush.
    m_bAttributesApplied = 1;
    SetControlAttributes();
    ShowWindow(m_cancel.GetHwnd(), SW_SHOW);
    ShowWindow(m_ok.GetHwnd(), SW_SHOW);
    SetFocus(m_ok.GetHwnd());
    // The help button is shown only when a help path was built and that file exists on disk.
    const bool helpFile = !m_strHelpFile.IsEmpty() && FileExists(m_strHelpFile);
    ShowWindow(m_help.GetHwnd(), helpFile ? SW_SHOW : SW_HIDE);
    if (m_variant.bBuyButton)
        ShowWindow(m_buy.GetHwnd(), m_strBuyLink.IsEmpty() ? SW_HIDE : SW_SHOW);
    SetWindowTextW(m_title.GetHwnd(), m_strTitle);
    ShowWindow(m_title.GetHwnd(), SW_SHOW);
    // The second label is always hidden and gets no attributes.
    ShowWindow(m_second.GetHwnd(), SW_HIDE);
    // All four cartridge lines are shown, including empty ones.
    for (int line = 0; line < kZunaSlotCount; ++line) {
        SetWindowTextW(m_lines[line].GetHwnd(), m_strCartridge[line]);
        ShowWindow(m_lines[line].GetHwnd(), SW_SHOW);
    }
    for (int text = 0; text < TextLabelCount(); ++text) {
        SetWindowTextW(m_texts[text].GetHwnd(), m_strTexts[text]);
        ShowWindow(m_texts[text].GetHwnd(), SW_SHOW);
    }
}

void CZunaFY06WrDlg::SetControlAttributes()
{
    const CWideString scope = ScopeName(L"::SetControlAttributes()");
    CTraceScope trace(scope);
    const UINT block = m_variant.uStringBlock;
    DWORD number = 0;
    // Example: "0x00140028" gives x 20 and y 40. Without the string, the defaults 10, 10, 32 and
    // 32 remain.
    if (LoadNumber(m_variant.uIconPositionString, 16, &number)) {
        m_nIconX = HIWORD(number);
        m_nIconY = LOWORD(number);
    }
    if (LoadNumber(block + kIconSize, 16, &number)) {
        m_nIconWidth = HIWORD(number);
        m_nIconHeight = LOWORD(number);
    }
    // The language library's own icon, else the bitmap library's.
    if (ResourceModule() && FindResourceW(ResourceModule(), MAKEINTRESOURCEW(IDI_ZUNAWARN), RT_GROUP_ICON)) {
        m_nIconId = IDI_ZUNAWARN;
        m_hIconModule = ResourceModule();
    } else {
        m_nIconId = IDI_ZUNAWARN_FALLBACK;
        m_hIconModule = PictureModule(nullptr);
    }

    // Sized for the title, every cartridge line and the most text labels a variant can have.
    CStaticLabel* labels[1 + kZunaSlotCount + kMaxTextLabels];
    int count = 0;
    labels[count++] = &m_title;
    for (CStaticLabel& line : m_lines)
        labels[count++] = &line;
    for (int text = 0; text < TextLabelCount(); ++text)
        labels[count++] = &m_texts[text];
    if (LoadNumber(block + kBackColor, 16, &number)) {
        // Only the low 24 bits are kept: 0xFF336699 becomes red 0x99, green 0x66, blue 0x33. Reset
        // replaces any brush from an earlier run.
        const COLORREF color = number & 0xFFFFFF;
        m_backBrush.Reset(CreateSolidBrush(color));
        for (int i = 0; i < count; ++i)
            labels[i]->SetBackColor(GetRValue(color), GetGValue(color), GetBValue(color));
        trace.Write(L"background %06x\n", static_cast<unsigned>(color));
    }
    // Group 0 styles the title, group 1 styles all four cartridge lines together, and each text
    // label gets a group of its own starting at group 2.
    ApplyGroupAttributes(0, labels, 1);
    ApplyGroupAttributes(1, labels + 1, kZunaSlotCount);
    for (int text = 0; text < TextLabelCount(); ++text)
        ApplyGroupAttributes(2 + text, labels + 1 + kZunaSlotCount + text, 1);
}

void CZunaFY06WrDlg::ApplyGroupAttributes(int group, CStaticLabel* const* labels, int count)
{
    const UINT first = m_variant.uStringBlock + kFirstAttributeGroup + 10 * group;
    DWORD size = 0, weight = 0, color = 0;
    const bool hasSize = LoadNumber(first, 10, &size);
    const bool hasWeight = LoadNumber(first + 1, 10, &weight);
    const CWideString face = LoadText(first + 2);
    const bool hasColor = LoadNumber(first + 3, 16, &color);
    // ApplyFont runs for every label even when none of the four strings exists.
    for (int i = 0; i < count; ++i) {
        CStaticLabel& label = *labels[i];
        if (hasColor)
            label.SetTextColor(color & 0xFFFFFF);
        if (hasSize)
            label.SetPointSize(static_cast<int>(size));
        if (!face.IsEmpty())
            label.SetFaceName(face);
        if (hasWeight)
            label.SetWeight(static_cast<int>(weight));
        label.ApplyFont();
    }
}

// The second label is recognised here even though it is hidden and unstyled.
CStaticLabel* CZunaFY06WrDlg::LabelOf(HWND control)
{
    if (!control)
        return nullptr;
    if (control == m_title.GetHwnd())
        return &m_title;
    if (control == m_second.GetHwnd())
        return &m_second;
    for (CStaticLabel& line : m_lines)
        if (control == line.GetHwnd())
            return &line;
    for (int text = 0; text < TextLabelCount(); ++text)
        if (control == m_texts[text].GetHwnd())
            return &m_texts[text];
    return nullptr;
}

INT_PTR CZunaFY06WrDlg::OnPaint()
{
    const CScopedPaint paint(m_hWnd);
    // The icon is drawn only when BeginPaint gave a device context and SetControlAttributes has
    // chosen an icon and its module.
    if (paint.Get() && m_nIconId && m_hIconModule)
        DrawIconResource(paint.Get(), m_hIconModule, m_nIconId, m_nIconX, m_nIconY, m_nIconWidth, m_nIconHeight);
    return TRUE;
}

void CZunaFY06WrDlg::OnHelp()
{
    if (m_strHelpFile.IsEmpty())
        return;
    // A .chm file opens in HTML Help, any other file in WinHelp; both are owned by the desktop
    // window, not by this dialog.
    if (IsChmFile(m_strHelpFile))
        SystemCalls().pfnHtmlHelpW(GetDesktopWindow(), m_strHelpFile, HH_DISPLAY_TOPIC, 0);
    else
        SystemCalls().pfnWinHelpW(GetDesktopWindow(), m_strHelpFile, HELP_FORCEFILE, 0);
}

void CZunaFY06WrDlg::OnHowToBuyBtn()
{
    // Only the fourth variant has the button; readers of the log look for
    // its class name.
    CTraceScope trace(L"CZunaFY06WrDlg4::OnHowToBuyBtn");
    if (!IsWebAddress(m_strBuyLink)) {
        trace.Write(L"not a web address : %s\n", static_cast<LPCWSTR>(m_strBuyLink));
        return;
    }
    SystemCalls().pfnShellExecuteW(m_hWnd, L"open", m_strBuyLink, nullptr, nullptr, SW_SHOWNORMAL);
}

void CZunaFY06WrDlg::End(int code)
{
    // The notices go back before EndDialog, so the meter's notice window is restored the moment
    // the answer is given.
    GiveNoticesBack();
    EndDialog(m_hWnd, code);
}

INT_PTR CZunaFY06WrDlg::OnClose()
{
    // Closing the window counts as Cancel.
    End(IDCANCEL);
    return TRUE;
}

INT_PTR CZunaFY06WrDlg::OnCommand(WORD id, WORD, HWND)
{
    switch (id) {
    case IDC_ZUNAWARN_OK:
        End(IDOK);
        return TRUE;
    case IDCANCEL:
        End(IDCANCEL);
        return TRUE;
    case IDC_ZUNAWARN_HELP:
        OnHelp();
        return TRUE;
    case IDC_ZUNAWARN_BUY:
        // The button's ID is ignored for variants without the button.
        if (!m_variant.bBuyButton)
            return FALSE;
        OnHowToBuyBtn();
        return TRUE;
    default:
        return FALSE;
    }
}

INT_PTR CZunaFY06WrDlg::OnCtlColorDlg(HDC, HWND dialog)
{
    if (dialog != m_hWnd)
        return FALSE;
    // The custom background brush is used only after the attributes were applied and a colour
    // string existed; otherwise the system button-face brush is used.
    return reinterpret_cast<INT_PTR>(m_bAttributesApplied && m_backBrush ? m_backBrush.Get()
                                                                          : GetSysColorBrush(COLOR_BTNFACE));
}

INT_PTR CZunaFY06WrDlg::OnCtlColorStatic(HDC dc, HWND control)
{
    const CStaticLabel* label = LabelOf(control);
    // Controls other than this dialog's labels get FALSE, leaving their colours to default
    // handling.
    return label ? reinterpret_cast<INT_PTR>(label->OnCtlColor(dc)) : FALSE;
}

INT_PTR CZunaFY06WrDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    // Any status notice from the meter means the job changed, and the warning ends with 16.
    case WM_PROGRESSIF_STATUS: {
        CTraceScope trace(ScopeName(L"::OnProgressIFStatus"));
        End(kZunaWarnJobChanged);
        return TRUE;
    }
    case WM_PROGRESSIF_WAIT: {
        CTraceScope trace(ScopeName(L"::OnProgressIFWait"));
        // The wait notice is forwarded to the notify window before the dialog ends, so that window
        // still sees it.
        if (m_hNotify)
            PostMessageW(m_hNotify, WM_PROGRESSIF_WAIT, wParam, lParam);
        End(kZunaWarnJobChanged);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

namespace {

INT_PTR RunWarning(int variant, HWND notify, int helpFlag, const int flags[kZunaSlotCount], CProgressMeter* meter,
                   LPCWSTR printer, LPCWSTR driverKey)
{
    // One dialog object per call: each attempt, including the fallback, starts from fresh state.
    CZunaFY06WrDlg dialog(variant);
    dialog.SetPrinterNames(printer, driverKey);
    dialog.SetNotifyWindow(notify);
    dialog.SetHelpFlag(helpFlag);
    dialog.SetFlags(flags);
    dialog.SetProgressMeter(meter);
    return dialog.DoModal();
}

} // namespace

INT_PTR ShowZunaWarning(int variant, HWND notify, int helpFlag, const int flags[kZunaSlotCount], CProgressMeter* meter,
                        LPCWSTR printer, LPCWSTR driverKey)
{
    // Variant 0 or an out-of-range value goes straight to the default. A region variant runs only
    // when the resource library holds its template.
    if (variant >= 1 && variant < kZunaWarnVariantCount && ResourceModule() &&
        FindResourceW(ResourceModule(), MAKEINTRESOURCEW(ZunaWarnVariants[variant].nTemplateId), RT_DIALOG)) {
        const INT_PTR result = RunWarning(variant, notify, helpFlag, flags, meter, printer, driverKey);
        // A result of -1 means the variant's dialog could not be shown, so the default variant is
        // tried next.
        if (result != -1)
            return result;
    }
    // The default variant's result is returned as it is, including -1.
    return RunWarning(0, notify, helpFlag, flags, meter, printer, driverKey);
}

LPCWSTR ZunaWarnResultName(INT_PTR result)
{
    // Any value other than IDOK or IDCANCEL, such as 16 or -1, is named "OtherID".
    return result == IDOK ? L"IDOK" : result == IDCANCEL ? L"IDCANCEL" : L"OtherID";
}

/*
 * Drives four ink meter controls and their cartridge-name labels in one band of the status window,
 * together with a note, an info button and a remaining-ink text whose use depends on the view
 * type. Initialize measures the band from marker controls and styles the meters with default
 * cartridge codes. SetViewStatus takes each printer status reply: when the reply's codes change,
 * it restyles and relabels the meters, then sends levels and per-slot warning and condition marks.
 * Every message goes to a meter as WM_USER, with a style number and the shared block m_param,
 * which keeps its levels between calls so SetEnabled can resend them.
 */
#include "InkTankView.h"
#include "PrinterContext.h"
#include "BaseInfo.h"
#include "ControlLibrary.h"
#include "InkNameInfo.h"
#include "MonitorGlobals.h"
#include "ModelSettings.h"
#include "PrinterStatus.h"
#include "StatusNumbers.h"
#include "ResourceIds.h"
#include "TraceScope.h"

namespace {

// The meter control and label control of one slot, indexed by slot number.
struct MeterRow
{
    int nMeter;
    int nLabel;
};
const MeterRow kMeters[CInkTankView::kMeterCount] = {
    {IDC_INK_METER_0, IDC_INK_LABEL_0},
    {IDC_INK_METER_1, IDC_INK_LABEL_1},
    {IDC_INK_METER_2, IDC_INK_LABEL_2},
    {IDC_INK_METER_3, IDC_INK_LABEL_3},
};

// One condition of an ink slot k: its bit 4k + bit in a mask gives a meter
// message of the style, with the block (its mark flag set to value) or
// without.
struct ConditionRow
{
    int nBit;
    int nStyle;
    bool bBlock;
    int nValue;
};
// Warning mask rows, walked first; element 69 of the block is 0 for them.
const ConditionRow kWarningRows[] = {
    {1, kInkStyleScaledWarning, true, 0},
    {0, kInkStyleScaledWarning, true, 0},
};
// Ink-condition mask rows; element 69 is 1 for them.
const ConditionRow kInkConditionRows[] = {
    {1, kInkStyleScaledMark, true, 1},
    {2, kInkStyleScaledMark, true, 1},
    {0, kInkStyleScaledError, false, 0},
    {3, kInkStyleScaledMark, true, 0},
};

// The cartridge codes of the slots before a reply names them: the ink codes
// of the colour table in slot order.
const WORD kDefaultCodes[CInkTankView::kMeterCount] = {3, 4, 5, 1};
// The back colour sent to every meter before its setup style.
const COLORREF kMeterBack = 0xFFFFFF;
// The view type that uses the detail note, the info button and the remaining-ink text, and whose
// height ends at m_nDetailBottom.
const int kDetailType = 2;
const int kLevelUnknown = 253; // 253 to 255: no level reported

// Every control Move shifts together, including the detail-only ones.
const int kControls[] = {IDC_INK_METER_0, IDC_INK_METER_1,  IDC_INK_METER_2, IDC_INK_METER_3,
                         IDC_INK_LABEL_0, IDC_INK_LABEL_1,  IDC_INK_LABEL_2, IDC_INK_LABEL_3,
                         IDC_INK_NOTE,    IDC_ZUNAINFO_BTN, IDC_INK_REMAIN,  IDC_INK_DETAIL_NOTE};

} // namespace

CInkTankView::CInkTankView()
    : m_param(), m_nInkColorNum(0), m_wCodes{0, 0, 0, 0}, m_bLevelsValid(0), m_nType(0), m_nDetailBottom(0)
{
}

int CInkTankView::Initialize(HWND dialog, HMODULE module, const ViewInitData* data)
{
    CViewPart::Initialize(dialog, module, data);
    int detailBottom = 0;
    // The band lies between the ink and button markers. The detail marker's top is read before the
    // marker is hidden.
    if (!MeasureBand(IDC_MARK_INK, IDC_MARK_BUTTONS) || !ControlTop(IDC_MARK_INK_DETAIL, &detailBottom))
        return 0;
    HideMarker(IDC_MARK_INK_DETAIL);
    // The detail marker sets the detail height only when it lies below the band's top. For
    // example, with a top of 10, a marker at 80 gives 80, while a marker at 5 falls back to
    // m_nBottom.
    m_nDetailBottom = detailBottom > m_nTop ? detailBottom : m_nBottom;

    // The meters' marks are pictures: from the bitmap library when one is
    // loaded, else from the resource library.
    SetInkMeterParamModule(m_param, kParamTankMarkModule, BitmapModule() ? BitmapModule() : module);
    m_nInkColorNum = CurrentModelSettings().INKCOLORNUM;
    memcpy(m_wCodes, kDefaultCodes, sizeof(m_wCodes));
    // The meters show the default codes until the first accepted reply. The level style sent next
    // carries whatever levels m_param holds at that point.
    SetMeterStyle(dialog, m_wCodes);
    for (int k = 0; k < kMeterCount; ++k)
        SendToMeter(k, kLevelStyle, &m_param);
    SetItemText(IDC_INK_REMAIN, L"");
    WriteLabels();
    return 1;
}

void CInkTankView::SendToMeter(int slot, int style, const InkMeterParam* param) const
{
    // Slots whose meter is missing from the template are skipped. A null param is sent as an
    // lParam of 0.
    if (HWND meter = Item(kMeters[slot].nMeter))
        SendMessageW(meter, WM_USER, static_cast<WPARAM>(style), reinterpret_cast<LPARAM>(param));
}

void CInkTankView::SetMeterStyle(HWND dialog, const WORD* codes)
{
    // A null dialog keeps the stored one, which is why SetViewStatus passes m_hDlg back in.
    if (dialog)
        m_hDlg = dialog;
    InkMeterParam back = {};
    back.anValue[kParamKind] = static_cast<int>(kMeterBack);
    for (int k = 0; k < kMeterCount; ++k) {
        // The kind element holds each slot's colour only while setting up. After the loop it holds
        // the last slot's colour, until SetViewStatus or the no-status path overwrite it.
        m_param.anValue[kParamKind] = static_cast<int>(ConvertInkColorCode(codes[k]));
        m_param.anValue[kParamSelected] = k + 1;
        m_param.anValue[kParamHeightPercent] = kHeightPercent;
        m_param.anValue[kParamFlag] = 0;
        m_param.anValue[kParamExtra] = -1;
        // The back colour goes first, then the setup, for each slot in turn.
        SendToMeter(k, kInkStyleBackColor, &back);
        SendToMeter(k, kSetupStyle, &m_param);
    }
}

void CInkTankView::WriteLabels() const
{
    const CWideString& printer = CurrentBaseInfo().PrinterName;
    // An empty printer name is passed as null.
    CInkNameInfo names(printer.IsEmpty() ? nullptr : static_cast<LPCWSTR>(printer), m_hModule);
    for (int k = 0; k < kMeterCount; ++k) {
        HWND label = Item(kMeters[k].nLabel);
        if (!label)
            continue;
        // The name of the cartridge that the slot's code stands for.
        CWideString name;
        int slot = -1;
        // The first table row whose ink code matches the slot's code wins, and a negative slot
        // ends the table. A code with no row leaves the label empty.
        for (const CartridgeNameEntry* row = CartridgeTypeNameTable; row->nSlot >= 0; ++row)
            if (row->wInkCode == m_wCodes[k]) {
                slot = row->nSlot;
                break;
            }
        if (slot >= 0)
            names.GetCartridgeTypeNum(slot, name);
        SetItemText(kMeters[k].nLabel, name);
    }
}

void CInkTankView::EnableNote(bool enable) const
{
    EnableItem(m_nType == kDetailType ? IDC_INK_DETAIL_NOTE : IDC_INK_NOTE, enable);
}

void CInkTankView::EnableInfoButton(const CPrinterStatus* status) const
{
    // The button is disabled only while the status's real number is kStatusInUse. A null status
    // enables it.
    EnableItem(IDC_ZUNAINFO_BTN, !status || status->GetRealStatusNo() != kStatusInUse);
}

int CInkTankView::SetViewStatus(const CPrinterStatus* status, CProgressInfo*)
{
    CTraceScope trace(L"CInkTankView::SetViewStatus");
    StatusBuffer buffer;
    // A reply counts only when its ink count equals the model's INKCOLORNUM. Any other reply, or
    // no status, falls through to the cleared view below.
    if (status && status->GetStatusBuffer(&buffer) && buffer.bInkCount == m_nInkColorNum) {
        // The meters are restyled and relabelled only when the cartridge codes change, not on
        // every reply.
        if (memcmp(buffer.wCartridgeInkCode, m_wCodes, sizeof(m_wCodes)) != 0) {
            memcpy(m_wCodes, buffer.wCartridgeInkCode, sizeof(m_wCodes));
            SetMeterStyle(m_hDlg, m_wCodes);
            WriteLabels();
        }
        m_bLevelsValid = 1;
        EnableNote(m_bEnabled != 0);

        m_param.anValue[kParamKind] = buffer.bInkCount;
        bool updated[kMeterCount] = {};
        // The number of levels copied is capped by kInkKindCount and by MaxInks, so element k + 1
        // of the block never passes either limit.
        int inks = buffer.bInkCount < kInkKindCount ? buffer.bInkCount : kInkKindCount;
        if (inks > StatusBuffer::MaxInks)
            inks = StatusBuffer::MaxInks;
        for (int k = 0; k < inks; ++k) {
            const int level = buffer.bInkLevel[k];
            // Levels of 253 and above are not reported: they store 100 but leave that meter
            // without a new level message. Reported levels above 100 are clamped, so 120 becomes
            // 100 and 40 stays 40.
            const bool reported = level < kLevelUnknown;
            m_param.anValue[k + 1] = reported ? (level > 100 ? 100 : level) : 100;
            if (k < kMeterCount)
                updated[k] = reported;
        }
        if (m_nType == kDetailType) {
            ShowItem(IDC_INK_REMAIN, m_bVisible != 0);
            EnableInfoButton(status);
        }
        if (m_bEnabled) {
            for (int k = 0; k < kMeterCount; ++k)
                EnableItem(kMeters[k].nMeter, true);
            for (int k = 0; k < kMeterCount; ++k)
                if (updated[k])
                    SendToMeter(k, kLevelStyle, &m_param);
            struct
            {
                const ConditionRow* rows;
                int count;
                DWORD mask;
                int table;
            } const tables[] = {
                {kWarningRows, CountOf(kWarningRows), buffer.dwWarningMask, 0},
                {kInkConditionRows, CountOf(kInkConditionRows), buffer.dwInkConditionMask, 1},
            };
            for (const auto& table : tables)
                for (int r = 0; r < table.count; ++r) {
                    const ConditionRow& row = table.rows[r];
                    for (int k = 0; k < kMeterCount; ++k) {
                        // Bits 4k to 4k + 3 belong to slot k. For example, slot 2 with a row bit
                        // of 1 tests bit 9 (0x200). Warning rows are sent before condition rows,
                        // and rows in table order, so later marks follow earlier ones.
                        if (!(table.mask & (1u << (4 * k + row.nBit))))
                            continue;
                        trace.Write(L"Send to ctrl message : %d\n", row.nStyle);
                        if (row.bBlock) {
                            m_param.anValue[kParamFlag] = row.nValue;
                            // The extra element tells the meter which mask the mark came from: 0
                            // for warnings, 1 for ink conditions.
                            m_param.anValue[kParamExtra] = table.table;
                            SendToMeter(k, row.nStyle, &m_param);
                        } else {
                            SendToMeter(k, row.nStyle, nullptr);
                        }
                    }
                }
        }
        return 1;
    }

    m_bLevelsValid = 0;
    SetItemText(IDC_INK_REMAIN, L"");
    ShowItem(IDC_INK_REMAIN, false);
    if (m_nType == kDetailType) {
        EnableItem(IDC_INK_DETAIL_NOTE, false);
        EnableInfoButton(status);
    } else {
        EnableItem(IDC_INK_NOTE, false);
    }
    // No levels and no marks; the meters keep their kinds and the module.
    for (int i = 1; i <= kInkKindCount; ++i)
        m_param.anValue[i] = 0;
    m_param.anValue[kParamKind] = m_nInkColorNum;
    m_param.anValue[kParamFlag] = 0;
    m_param.anValue[kParamExtra] = 0;
    for (int k = 0; k < kMeterCount; ++k)
        SendToMeter(k, kInkStyleScaledMark, &m_param);
    return 1;
}

int CInkTankView::SetEnabled(int flag)
{
    const int old = CViewPart::SetEnabled(flag);
    // Disabling resends the scaled mark with the levels still held in m_param. Enabling re-enables
    // the note and labels only when the last reply carried levels; the meters themselves are
    // enabled again by the next accepted reply.
    if (!flag) {
        for (int k = 0; k < kMeterCount; ++k)
            SendToMeter(k, kInkStyleScaledMark, &m_param);
        EnableNote(false);
        for (const MeterRow& row : kMeters)
            EnableItem(row.nLabel, false);
    } else if (m_bLevelsValid) {
        EnableNote(true);
        for (const MeterRow& row : kMeters)
            EnableItem(row.nLabel, true);
    }
    return old;
}

int CInkTankView::SetVisible(int flag)
{
    const int old = CViewPart::SetVisible(flag);
    // Showing the view marks levels as valid until the next status arrives, and hiding it clears
    // that.
    m_bLevelsValid = flag ? 1 : 0;
    for (const MeterRow& row : kMeters) {
        ShowItem(row.nMeter, flag != 0);
        ShowItem(row.nLabel, flag != 0);
    }
    // The detail type shows the detail note, info button and remaining text and hides the plain
    // note; other types do the reverse and also clear the remaining text.
    if (m_nType == kDetailType) {
        ShowItem(IDC_INK_DETAIL_NOTE, flag != 0);
        ShowItem(IDC_ZUNAINFO_BTN, flag != 0);
        ShowItem(IDC_INK_REMAIN, flag != 0);
        ShowItem(IDC_INK_NOTE, false);
    } else {
        ShowItem(IDC_INK_DETAIL_NOTE, false);
        ShowItem(IDC_ZUNAINFO_BTN, false);
        SetItemText(IDC_INK_REMAIN, L"");
        ShowItem(IDC_INK_REMAIN, false);
        ShowItem(IDC_INK_NOTE, flag != 0);
    }
    return old;
}

void CInkTankView::GetSize(int* width, int* height)
{
    if (width)
        *width = m_nRight - m_nLeft;
    if (height)
        *height = (m_nType == kDetailType ? m_nDetailBottom : m_nBottom) - m_nTop;
}

void CInkTankView::Move(int x, int y)
{
    MoveControls(kControls, CountOf(kControls), x, y);
}

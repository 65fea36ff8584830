// What a status object offers besides its tables: its trouble-shooting record,
// the detail message naming the cartridges concerned, the ink-status part of
// an ordering address and the EMF test of a spooled job; and the colours of
// the cartridge slots.
#include "PrinterStatus.h"
#include "PrinterContext.h"
#include "DriverFiles.h"
#include "InkNameInfo.h"
#include "MonitorChecks.h"
#include "MonitorGlobals.h"
#include "SafeFormat.h"
#include "StatusNumbers.h"
#include "SystemCalls.h"
#include "TraceScope.h"

namespace {

const int kSlots = 4;
// The not-recognised bit of each of the four slots' groups.
const DWORD kAllSlotsUnrecognised = InkConditionOfAnyInk(kInkConditionUnrecognised) & 0xFFFF;
// Level bytes from 0xFC on are states, not levels: "not available".
const int kFirstStateLevel = 252;

// The detail messages whose format (one "%s") takes the names of the
// flagged cartridges.
enum EDetailMessage
{
    kDetailInkEnd = 3024,
    kDetailInkSetup = 3026,
    kDetailInkMissing = 3029,
    kDetailInkUnknown = 3032,
    kDetailInkCheck = 3047,
    kDetailInkLow = 3051,
    kDetailInkLowSecond = 3052,
};

// The slots (bits 0 to 3) a detail message names; false for a message that
// names none.
bool FlaggedSlots(int messageId, DWORD inkMask, DWORD warningMask, unsigned& slots)
{
    slots = 0;
    switch (messageId) {
    case kDetailInkEnd:
    case kDetailInkMissing:
    case kDetailInkUnknown:
    case kDetailInkCheck:
        // Every cartridge not recognised: all of them are concerned.
        if ((inkMask & kAllSlotsUnrecognised) == kAllSlotsUnrecognised) {
            slots = 0xF;
            return true;
        }
        for (int i = 0; i < kSlots; ++i)
            if ((inkMask >> (4 * i)) & (kInkConditionEmpty | kInkConditionUnknown | kInkConditionMissing))
                slots |= 1u << i;
        return true;
    case kDetailInkSetup:
        for (int i = 0; i < kSlots; ++i)
            if ((inkMask >> (4 * i)) & (kInkConditionUnknown | kInkConditionMissing | kInkConditionUnrecognised))
                slots |= 1u << i;
        return true;
    case kDetailInkLow:
    case kDetailInkLowSecond: {
        const int bit = messageId == kDetailInkLow ? 0 : 1;
        for (int i = 0; i < kSlots; ++i)
            if ((warningMask >> (4 * i + bit)) & 1)
                slots |= 1u << i;
        return true;
    }
    default:
        return false;
    }
}

} // namespace

const InkColorEntry InkColorTable[] = {
    {0, 1, 3, 1, 2}, {1, 2, 4, 2, 3}, {2, 3, 5, 3, 4}, {3, 0, 1, 0, 1}, {0, 0, 0xFF, 0, 0},
};

DWORD ConvertInkColorCode(WORD inkCode)
{
    for (const InkColorEntry* row = InkColorTable; row->wInkCode != 0xFF; ++row)
        if (row->wInkCode == inkCode)
            return row->dwColorNumber;
    return 0;
}

DWORD CPrinterStatus::GetTroubleDialogInfo(TroubleDialogInfo* out) const
{
    if (out)
        *out = m_troubleInfo;
    return m_troubleInfo.dwType;
}

int CPrinterStatus::GetDetailMessage(CWideString& out) const
{
    return GetDetailMessage(m_statusInfo.nDetailMsgId, m_buffer, out);
}

int CPrinterStatus::GetDetailMessage(int id, const StatusBuffer& buffer, CWideString& out)
{
    CTraceScope trace(L"CPrinterStatus::GetDetailMessage");
    out.Empty();
    CWideString format;
    if (id <= 0 || id > 0xFFFF || !format.LoadString(static_cast<UINT>(id)))
        return 0;
    unsigned slots = 0;
    if (!FlaggedSlots(id, buffer.dwInkConditionMask, buffer.dwWarningMask, slots)) {
        out = format;
        return out.GetLength();
    }
    CWideString names;
    CPrnInkInfo inkInfo(ResourceModule());
    for (int i = 0; i < kSlots; ++i) {
        if (!(slots & (1u << i)))
            continue;
        const CartridgeNameEntry* row = FindCartridgeName(CartridgeDetailNameTable, i, buffer.wCartridgeInkCode[i]);
        if (!row)
            continue;
        // A name that cannot be had leaves its line out rather than an empty one.
        const LPCWSTR name = inkInfo.GetCardridgeTypeNum(CurrentBaseInfo().PrinterName, row->uStringId,
                                                         static_cast<int>(row->uColorIndex));
        if (!name)
            continue;
        names += name;
        names += L"\r\n";
    }
    trace.Write(L"csSubMsg = %s\n", static_cast<LPCWSTR>(names));
    // The format is the resource library's text: only its one "%s" is filled.
    out = SafeFormatText(format, {names});
    return out.GetLength();
}

CWideString CPrinterStatus::GetInkStatusURL(const StatusBuffer* buffer, BOOL header)
{
    if (!buffer)
        return CWideString();
    int levels[kSlots] = {kFirstStateLevel, kFirstStateLevel, kFirstStateLevel, kFirstStateLevel};
    const int count = buffer->bInkCount < kSlots ? buffer->bInkCount : kSlots;
    for (int i = 0; i < count; ++i)
        levels[i] = buffer->bInkLevel[i];
    return GetInkStatusURL(levels, count, header);
}

CWideString CPrinterStatus::GetInkStatusURL(const int levels[4], int count, BOOL header)
{
    CTraceScope trace(L"CPrinterStatus::GetInkStatusURL");
    CWideString format;
    if (!GetInkStatusUrlFormat(FALSE, format)) {
        trace.Write(L"IDS_INKSTATUSURL not found\n");
        return CWideString();
    }
    CWideString texts[kSlots];
    for (int i = 0; i < kSlots; ++i) {
        if (i >= count || (levels[i] & 0xFF) >= kFirstStateLevel)
            texts[i] = L"NA";
        else
            texts[i] = SafeFormatText(L"%d", {levels[i]});
    }
    // Both formats are resource texts and the header is filled with the
    // model data's name: each is filled on its own, and the filled header is
    // only joined to the filled address, never read as a format.
    CWideString url = SafeFormatText(format, {4, texts[0], texts[1], texts[2], texts[3], L"NA", L"NA"});
    CWideString headerFormat;
    if (header && GetInkStatusUrlFormat(TRUE, headerFormat)) {
        WCHAR model[kPathChars] = L"";
        const CBaseInfo& info = CurrentBaseInfo();
        GetPrivateProfileStringW(info.ModelID, L"IOURLMDL", L"", model, kPathChars, info.DatFileName);
        int nation = CurrentModelSettings().IsNT ? GetNationID() : 0;
        if (nation == -1)
            nation = 0;
        const CWideString filled = SafeFormatText(headerFormat, {model, nation});
        trace.Write(L"InkStatusURL(header) = %s\n", static_cast<LPCWSTR>(filled));
        url = filled + url;
    }
    trace.Write(L"InkStatusURL = %s\n", static_cast<LPCWSTR>(url));
    return url;
}

BOOL CPrinterStatus::IsEMFSpool(DWORD jobId, LPCWSTR printer, LPCWSTR port)
{
    CTraceScope trace(L"CPrinterStatus::IsEMFSpool");
    trace.Write(L"JobID : %d, PrinterName : %s, PortName : %s\n", jobId, printer ? printer : L"", port ? port : L"");
    const CPrinterHandle printerHandle(printer && printer[0] ? printer : port);
    if (!printerHandle)
        return FALSE;
    const HANDLE handle = printerHandle.Get();
    BOOL emf = FALSE;
    CSpoolerBuffer block;
    const bool fetched = block.Fetch(
        [handle, jobId](BYTE* data, DWORD size, DWORD* needed) {
            return SystemCalls().pfnGetJobW(handle, jobId, 1, data, size, needed) != FALSE;
        },
        sizeof(JOB_INFO_1W));
    if (fetched) {
        const JOB_INFO_1W* job = reinterpret_cast<const JOB_INFO_1W*>(block.Data());
        trace.Write(L"DataType : %s\n", job->pDatatype ? job->pDatatype : L"");
        emf = job->pDatatype && wcsstr(job->pDatatype, L"EMF") ? TRUE : FALSE;
    }
    trace.Write(L"bEMFSpool : %d\n", emf);
    return emf;
}

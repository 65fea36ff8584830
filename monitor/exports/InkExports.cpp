// The ink side's exports: web addresses by category, the genuine-cartridge
// check, the ink-order dialog and program, and the ink-package pop-up. The
// addresses of the support, ordering and ink-introduction categories come
// from the driver's keys; every other category, and each of those whose key
// holds the marker "GOTORVA", is asked of the web-link module.
#include "MonitorExports.h"
#include "CheckGenuineCartridge.h"
#include "DefaultModules.h"
#include "DriverRegMode.h"
#include "GetPrinterStatus.h"
#include "GoTorvaUrl.h"
#include "InkOrderLaunch.h"
#include "MonitorChecks.h"
#include "MonitorGlobals.h"
#include "PackagePopUp.h"
#include "PrinterContext.h"
#include "PrinterStatus.h"
#include "RegistryKey.h"
#include "ResourceIds.h"
#include "ResourceLibrary.h"
#include "StatusInfo.h"
#include "TraceScope.h"
#include "UniqueHandle.h"
#include <cstring>
#include <memory>

namespace {

// The text of a driver key that sends the caller to the web-link module.
const wchar_t kGoTorvaMarker[] = L"GOTORVA";

// Categories answered from the driver's keys.
constexpr int kCategoryOrder = 2;   // ordering address, with the ink levels
constexpr int kCategorySupport = 6; // support address
constexpr int kCategorySmart = 7;   // smart ordering address
constexpr int kCategoryIntro = 11;  // ink introduction page (GT_CT_SINTRO)

// The support address's key, its value, and the subkey searched first.
const wchar_t kSupportKeyFormat[] = L"software\\Torva\\%s TS_URL";
const wchar_t kSupportValue[] = L"TSupportURL";
const wchar_t kSupportFirstSubkey[] = L"T";
// The kind argument of the ordering key's readers (not used by them).
constexpr int kAnyKind = 2;

// The caller's copy of an address: 0 copied, 2 the buffer is too small; the
// byte count is set to the size needed, terminator included, in both cases.
int CopyAddress(LPCWSTR address, int* byteCount, LPWSTR out)
{
    const int needed = (lstrlenW(address) + 1) * static_cast<int>(sizeof(WCHAR));
    const int given = *byteCount;
    *byteCount = needed;
    if (!out || given < needed)
        return 2;
    memcpy(out, address, static_cast<size_t>(needed));
    return 0;
}

// "TSupportURL" of one subkey of an open key; empty when it has none.
CWideString SupportValueOf(const CRegistryKey& key, LPCWSTR subkey)
{
    CRegistryKey child(key.Handle(), subkey, false, KEY_READ);
    return child.IsOpen() ? child.QueryString(kSupportValue, L"", MAX_PATH * sizeof(WCHAR)) : CWideString();
}

// The support address of the driver: the fixed subkey's value, else the
// first subkey's in enumeration order that has one. False when the key
// opens in neither registry view.
bool ReadSupportAddress(LPCWSTR driver, CWideString& out)
{
    CWideString path;
    path.Format(kSupportKeyFormat, driver);
    CRegistryKey key(HKEY_LOCAL_MACHINE, path, false, KEY_READ);
    if (!key.IsOpen() && !key.Open(HKEY_LOCAL_MACHINE, path, KEY_READ | KEY_WOW64_32KEY))
        return false;
    out = SupportValueOf(key, kSupportFirstSubkey);
    for (DWORD index = 0; out.IsEmpty(); ++index) {
        const CWideString subkey = key.EnumKey(index);
        if (subkey.IsEmpty())
            break;
        out = SupportValueOf(key, subkey);
    }
    return true;
}

// The ink-status part of an address from one status read of the printer
// (with the model's header when header is TRUE); empty when the model sends
// no ink status or the printer gives none.
CWideString ReadInkStatusPart(LPCWSTR printer, LPCWSTR dataFile, BOOL header)
{
    CTraceScope trace(L"ReadInkStatusPart");
    trace.Write(L"get printer status\n");
    CGetPrinterStatus reader;
    void* replied = nullptr;
    const int length = reader.ProcMain(printer, &replied);
    CGlobalMemory reply(replied);
    CWideString part;
    if (length > 0 && reply) {
        CStatusInfo decoder;
        decoder.Initialize(dataFile);
        std::unique_ptr<CPrinterStatus> status(
            decoder.CreateStatusObject(reader.ChannelId(), static_cast<const BYTE*>(reply.Get()), length, 0, FALSE, 0));
        StatusBuffer buffer;
        if (status && status->GetStatusBuffer(&buffer))
            part = CPrinterStatus::GetInkStatusURL(&buffer, header);
    }
    if (reply) {
        trace.Write(L"release printer status\n");
        reply.Reset();
    }
    return part;
}

// The web-link module's address of the category.
int AskWebLinkModule(LPCWSTR printer, int category, LPCWSTR additional, int* byteCount, LPWSTR out)
{
    CTraceScope trace(L"AskWebLinkModule");
    trace.Write(L"Additional = %s\n", additional ? additional : L"");
    CGoTorvaUrl module(printer);
    return module.GetGoTorvaUrl(out, additional && additional[0] ? additional : nullptr, category, byteCount);
}

bool IsMarker(const CWideString& address)
{
    return lstrcmpW(address, kGoTorvaMarker) == 0;
}

// The ordering address: the prefix string and the address with the ink
// levels behind it, or, for the marker, the ink levels put in front of the
// caller's additional text for the web-link module.
int OrderAddress(const CBaseInfo& info, LPCWSTR printer, LPCWSTR additional, int* byteCount, LPWSTR out)
{
    CTraceScope trace(L"OrderAddress");
    CWideString address;
    if (!GetNewInkOrderURL(L"INK_OrderURL", info.DriverName, kAnyKind, address))
        return 1;
    CResourceLibrary resources;
    if (!resources.Load(info.ResourceName)) {
        trace.Write(L"LoadLibrary error %u\n", GetLastError());
        return 1;
    }
    int result = 1;
    {
        const CDefaultModulesScope modules(resources.Get(), BitmapModule());
        CWideString format;
        const bool withLevels = GetInkStatusUrlFormat(FALSE, format) != 0;
        if (IsMarker(address)) {
            CWideString text;
            if (withLevels) {
                text = ReadInkStatusPart(printer, info.DatFileName, FALSE);
                if (static_cast<LPCWSTR>(text)[0] == L'&')
                    text = static_cast<LPCWSTR>(text) + 1;
            }
            text += additional ? additional : L"";
            result = AskWebLinkModule(printer, kCategoryOrder, text, byteCount, out);
        } else {
            CWideString text;
            text.LoadString(IDS_BUYINK_ADDRESS_PREFIX);
            text += address;
            if (withLevels)
                text += ReadInkStatusPart(printer, info.DatFileName, TRUE);
            result = CopyAddress(text, byteCount, out);
        }
    }
    return result;
}

} // namespace

extern "C" {

int WINAPI PrGetGoTorvaUrl(LPCWSTR printer, LPCWSTR driver, LPCWSTR port, LPCWSTR modelId, int category,
                           LPCWSTR additional, int* byteCount, LPWSTR out)
{
    CTraceScope trace(L"PrGetGoTorvaUrl");
    // The call's own printer; its end ends the registry mode it switched on.
    CPrinterContext context;
    if (context.Info.SetPrinterInformation(printer, driver, port, modelId, nullptr, nullptr) < 0)
        return -1;
    if (!byteCount)
        return 1;
    category &= 0xFF;
    CWideString address;
    switch (category) {
    case kCategorySupport:
        if (!ReadSupportAddress(driver, address) || address.IsEmpty())
            return 1;
        break;
    case kCategoryIntro:
        trace.Write(L"Category : GT_CT_SINTRO\n");
        if (!GetSmrtSorvinIntroURL(L"INK_IntroURL", driver, kAnyKind, address))
            return 1;
        break;
    case kCategoryOrder:
        return OrderAddress(context.Info, printer, additional, byteCount, out);
    case kCategorySmart:
        if (!GetNewInkOrderURL(L"INK_SmartURL", driver, kAnyKind, address))
            return 1;
        break;
    default:
        return AskWebLinkModule(printer, category, additional, byteCount, out);
    }
    if (IsMarker(address))
        return AskWebLinkModule(printer, category, additional, byteCount, out);
    return CopyAddress(address, byteCount, out);
}

int WINAPI PrCheckGenuineCartridgeA(LPCSTR printer, GenuineResult* result, BYTE* detail, DWORD* detailSize)
{
    CTraceScope trace(L"PrCheckGenuineCartridgeA");
    const CWideString name(printer ? printer : "");
    const int code =
        CCheckGenuineCartridge::ProcMain(printer ? static_cast<LPCWSTR>(name) : nullptr, result, detail, detailSize, 1);
    trace.Write(L"Result : %d\n", code);
    return code;
}

int WINAPI PrCheckGenuineCartridgeW(LPCWSTR printer, GenuineResult* result, BYTE* detail, DWORD* detailSize)
{
    CTraceScope trace(L"PrCheckGenuineCartridgeW");
    const int code = CCheckGenuineCartridge::ProcMain(printer, result, detail, detailSize, 1);
    trace.Write(L"Result : %d\n", code);
    return code;
}

int WINAPI PrSorvinPopUp(LPCWSTR printer, LPCWSTR driver, LPCWSTR port, LPCWSTR modelId, const SorvinPopUpParam* param)
{
    CTraceScope trace(L"PrSorvinPopUp");
    if (!param) {
        trace.Write(L"no parameter block\n");
        return 1;
    }
    // The dialog fills the call's own printer.
    CPrinterContext context;
    return SorvinPopUpBackEnd(printer, driver, port, modelId, param);
}

int WINAPI PrSorvSameDrvs(LPCWSTR driver, LPCWSTR modelId, LPCWSTR mode)
{
    CTraceScope trace(L"PrSorvSameDrvs");
    return SorvSameDrvsBackEnd(driver, modelId, mode);
}

int WINAPI PrPackagePopUp(LPCWSTR printer, LPCWSTR driver, LPCWSTR port, LPCWSTR modelId, LPCWSTR inkNumber,
                          LPCWSTR inkState)
{
    CTraceScope trace(L"PrPackagePopUp");
    const int mode = EnableDriverRegModule(kDriverRegByDriver, driver);
    CallPackagePopUp(printer, driver, port, modelId, inkNumber, inkState);
    // Only an enable that succeeded is ended here; the count is shared.
    if (mode > 0)
        DisableDriverRegModule();
    return 1;
}

} // extern "C"

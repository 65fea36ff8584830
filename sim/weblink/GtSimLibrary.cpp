// The stand-in web-link module: GT_GetURLW answers the scenario's address of
// a category in a block of GlobalAlloc (so a caller may free it with
// GlobalFree when the build has no GT_freeW), and every call appends one line
// to the call log.
#include "GoTorvaFunctions.h"
#include "GtSimScenario.h"
#include "QbSimStore.h"
#include "SimText.h"
#include <cstring>
#include <type_traits>

namespace {

std::string g_fileName; // this build's file name, without its folder

using simtext::Quote;

std::string QuoteWide(LPCWSTR text)
{
    return text ? Quote(simtext::Utf8(text)) : "null";
}

std::string Pointer(const void* p)
{
    return simtext::Hex32(static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(p)));
}

// The address as a new GlobalAlloc block with terminator; null without memory.
LPWSTR NewText(const std::string& utf8)
{
    const int count =
        utf8.empty() ? 0 : MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    LPWSTR text = static_cast<LPWSTR>(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, (count + 1) * sizeof(WCHAR)));
    if (text && count > 0)
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text, count);
    return text;
}

} // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        g_fileName = simtext::ModuleFileName(instance);
    return TRUE;
}

int WINAPI GT_GetURLW(int category, LPCWSTR modelName, LPCWSTR additional, LPWSTR* text)
{
    CQbSimStore store(CQbSimStore::PathFromEnvironment(kGtSimFile));
    CQbSimLock lock(store);
    const std::string prefix = std::to_string(GetCurrentProcessId()) + " " + std::to_string(GetCurrentThreadId()) +
                               " GT_GetURLW lib=" + Quote(g_fileName) + " category=" + std::to_string(category) +
                               " model=" + QuoteWide(modelName) + " additional=" + QuoteWide(additional) + " -> ";
    CGtSimScenario scenario;
    if (!scenario.Parse(store.ReadScenario())) {
        store.AppendLog(prefix + "0 scenario=" + Quote(scenario.Error()));
        return 0;
    }
    std::string address;
    const bool known = scenario.Address(category, address);
    int length = 0;
    const bool reported = scenario.ReportedLength(category, length);
    if (!known && !reported) {
        store.AppendLog(prefix + "0");
        return 0;
    }
    LPWSTR block = text ? NewText(address) : nullptr;
    if (!block) {
        store.AppendLog(prefix + "0 text=null");
        return 0;
    }
    if (!reported)
        length = lstrlenW(block);
    *text = block;
    store.AppendLog(prefix + std::to_string(length) + " text=" + Pointer(block));
    return length;
}

void WINAPI GT_freeW(LPWSTR text)
{
    CQbSimStore store(CQbSimStore::PathFromEnvironment(kGtSimFile));
    CQbSimLock lock(store);
    store.AppendLog(std::to_string(GetCurrentProcessId()) + " " + std::to_string(GetCurrentThreadId()) +
                    " GT_freeW lib=" + Quote(g_fileName) + " text=" + Pointer(text) + " -> 0");
    if (text)
        GlobalFree(text);
}

} // extern "C"

// The product's types of the bound functions must fit these definitions.
static_assert(std::is_same<decltype(&GT_GetURLW), PFN_GT_GetURLW>::value, "GT_GetURLW");
static_assert(std::is_same<decltype(&GT_freeW), PFN_GT_freeW>::value, "GT_freeW");

// The stand-in progress library: the interface's functions, exported by
// ordinal only, answering from the scenario that the environment names. Every
// call re-reads the scenario, keeps what it changes in the state file and
// appends one line to the call log, all under the scenario's mutex.
#include "PgSimScenario.h"
#include "QbSimStore.h"
#include "SimText.h"
#include "TvmaFunctions.h"
#include <cstring>
#include <type_traits>

namespace {

// Set once at process attach in DllMain. It is checked against the scenario's refuse lines and
// logged as lib= by TVMA_Open.
std::string g_fileName; // this build's file name, without its folder
// Per-process counter, not kept in the state file, so handles start at 1 again in each process
// that loads the library.
volatile LONG g_nextHandle = 0;

using simtext::Hex32;
using simtext::Quote;

// A null pointer logs as bare null, so it stays distinct from an empty string, which is logged
// quoted.
std::string QuoteWide(LPCWSTR text)
{
    return text ? Quote(simtext::Utf8(text)) : "null";
}

typedef std::map<std::string, int> State;

// The frame of every call: the body answers from the scenario and the state,
// adding details for the log; a broken scenario answers 0.
template <class Body>
ULONG_PTR Run(const char* function, const std::string& args, Body body)
{
    // The scenario path comes from the environment on every call, so a test can point a running
    // process at another scenario.
    CQbSimStore store(CQbSimStore::PathFromEnvironment(kPgSimFile));
    // Held for the whole call, so the read-modify-write of the state file and the log line of
    // calls from several threads or processes cannot interleave.
    CQbSimLock lock(store);
    // The prefix plus result reads, for example, "1234 5678 TVMA_Close handle=1 -> 1"; the body's
    // details follow the result.
    const std::string prefix = std::to_string(GetCurrentProcessId()) + " " + std::to_string(GetCurrentThreadId()) +
                               " " + function + (args.empty() ? "" : " " + args) + " -> ";
    CPgSimScenario scenario;
    // On a broken scenario the body does not run and the state file is left as it was; only the
    // log line with the parse reason is written.
    if (!scenario.Parse(store.ReadScenario())) {
        store.AppendLog(prefix + "0 scenario=" + Quote(scenario.Error()));
        return 0;
    }
    State state = store.ReadState(IKW_PGSIM_STATE_KEY);
    std::string details;
    const ULONG_PTR result = body(scenario, state, details);
    // Written back after every body, changed or not.
    store.WriteState(IKW_PGSIM_STATE_KEY, state);
    store.AppendLog(prefix + std::to_string(result) + details);
    return result;
}

std::string HandleArg(TVMA_HANDLE handle)
{
    return "handle=" + std::to_string(handle);
}

std::string JobArgs(TVMA_HANDLE handle, DWORD job)
{
    return HandleArg(handle) + " job=" + std::to_string(job);
}

// Key under which ORed wait-flag sets are kept, for example "203:7" for job 7.
std::string SettledKey(DWORD job)
{
    return PgSimStateKey(kTvmJobInfoWaitFlags, job);
}

} // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    // Only process attach consults the scenario; every other reason succeeds without touching the
    // store.
    if (reason != DLL_PROCESS_ATTACH)
        return TRUE;
    WCHAR path[MAX_PATH] = L"";
    GetModuleFileNameW(instance, path, MAX_PATH);
    const WCHAR* name = wcsrchr(path, L'\\');
    g_fileName = simtext::Utf8(name ? name + 1 : path);
    // A scenario may make this build fail to load, as a missing or broken
    // library would.
    return Run("DllMain", "file=" + Quote(g_fileName), [](const CPgSimScenario& s, State&, std::string&) {
               return static_cast<ULONG_PTR>(s.Refuses(g_fileName) ? 0 : 1);
           }) != 0;
}

TVMA_HANDLE WINAPI PgSimOpen(LPCWSTR printer, LPCWSTR port, DWORD level, DWORD* jobId)
{
    // The Windows job id is read only when the pointer is non-null; it is logged in hex.
    const std::string args = "lib=" + Quote(g_fileName) + " printer=" + QuoteWide(printer) +
                             " port=" + QuoteWide(port) + " level=" + std::to_string(level) +
                             " winjob=" + (jobId ? Hex32(*jobId) : std::string("null"));
    return Run("TVMA_Open", args, [&](const CPgSimScenario& s, State&, std::string&) -> ULONG_PTR {
        // Null arguments or an open fail line covering this Windows job give a null handle.
        if (!printer || !port || !jobId || s.OpenFails(*jobId))
            return 0;
        if (!s.Printer().empty() && s.Printer() != simtext::Utf8(printer))
            return 0;
        // Handles count up from 1; later calls only log them and never check them.
        return static_cast<ULONG_PTR>(InterlockedIncrement(&g_nextHandle));
    });
}

BOOL WINAPI PgSimClose(TVMA_HANDLE handle)
{
    return Run("TVMA_Close", HandleArg(handle), [](const CPgSimScenario&, State&, std::string&) { return 1; }) != 0;
}

BOOL WINAPI PgSimTest(TVMA_HANDLE handle)
{
    return Run("TVMA_Test", HandleArg(handle), [](const CPgSimScenario& s, State&, std::string&) {
               // Answers from the scenario's valid line alone, whatever the handle.
               return static_cast<ULONG_PTR>(s.Valid() ? 1 : 0);
           }) != 0;
}

DWORD WINAPI PgSimGetCurrentJob(TVMA_HANDLE handle)
{
    return static_cast<DWORD>(
        Run("TVMA_GetCurrentJob", HandleArg(handle),
            [](const CPgSimScenario& s, State&, std::string&) { return static_cast<ULONG_PTR>(s.CurrentJob()); }));
}

BOOL WINAPI PgSimTestJob(TVMA_HANDLE handle, DWORD job)
{
    return Run("TVMA_TestJob", JobArgs(handle, job), [&](const CPgSimScenario& s, State&, std::string&) {
               const PgSimJob* found = s.FindJob(job);
               // A job listed as gone is known but still answers 0.
               return static_cast<ULONG_PTR>(found && !found->gone ? 1 : 0);
           }) != 0;
}

BOOL WINAPI PgSimSetJobInfo(TVMA_HANDLE handle, DWORD job, DWORD info, void* data)
{
    DWORD value = 0;
    // Only the first four bytes of data are read, whatever the information id; they are what the
    // log shows.
    if (data)
        std::memcpy(&value, data, sizeof(value));
    const std::string args =
        JobArgs(handle, job) + " info=" + std::to_string(info) + " data=" + (data ? Hex32(value) : std::string("null"));
    return Run("TVMA_SetJobInfo", args, [&](const CPgSimScenario& s, State& state, std::string&) -> ULONG_PTR {
               if (!data || !s.FindJob(job) || s.SetFails(info))
                   return 0;
               // Wait flags accumulate: sets of 0x1 and then 0x4 leave 0x5, which TVMA_GetJobInfo
               // later clears from the scenario's flags.
               if (info == kTvmJobInfoWaitFlags) {
                   int& settled = state[SettledKey(job)];
                   settled = static_cast<int>(static_cast<DWORD>(settled) | value);
               } else if (info == TVM_JOBINFO_COMMAND || info == TVM_JOBINFO_DELREASON) {
                   state[PgSimStateKey(info, job)] = static_cast<int>(value);
               }
               return 1;
           }) != 0;
}

BOOL WINAPI PgSimGetJobInfo(TVMA_HANDLE handle, DWORD job, DWORD info, void* buffer, DWORD size, DWORD* returned)
{
    const std::string args = JobArgs(handle, job) + " info=" + std::to_string(info) +
                             " buffer=" + (buffer ? "set" : "null") + " size=" + std::to_string(size);
    return Run("TVMA_GetJobInfo", args, [&](const CPgSimScenario& s, State& state, std::string& details) -> ULONG_PTR {
               const PgSimJob* found = s.FindJob(job);
               // A null buffer fails even when size is 0.
               if (!found || !buffer)
                   return 0;
               const auto it = found->info.find(info);
               if (it == found->info.end())
                   return 0;
               std::string bytes = it->second;
               // Scenario flags 0x7 with 0x5 settled read back as 0x2. Only the first four bytes
               // are changed, and a value shorter than a DWORD is left alone.
               if (info == kTvmJobInfoWaitFlags && bytes.size() >= sizeof(DWORD)) {
                   DWORD flags = 0;
                   std::memcpy(&flags, bytes.data(), sizeof(flags));
                   flags &= ~static_cast<DWORD>(state[SettledKey(job)]);
                   std::memcpy(&bytes[0], &flags, sizeof(flags));
               }
               // A value longer than the buffer is cut to it, terminator or not.
               const DWORD copied = bytes.size() < size ? static_cast<DWORD>(bytes.size()) : size;
               std::memcpy(buffer, bytes.data(), copied);
               if (returned)
                   *returned = copied;
               // The copied count is logged even when the caller passed no returned pointer.
               details = " returned=" + std::to_string(copied);
               return 1;
           }) != 0;
}

BOOL WINAPI PgSimStartProgress(TVMA_HANDLE handle, DWORD job)
{
    // Start and end of progress always succeed and change no state.
    return Run("TVMA_StartProgress", JobArgs(handle, job),
               [](const CPgSimScenario&, State&, std::string&) { return 1; }) != 0;
}

BOOL WINAPI PgSimEndProgress(TVMA_HANDLE handle, DWORD job)
{
    return Run("TVMA_EndProgress", JobArgs(handle, job),
               [](const CPgSimScenario&, State&, std::string&) { return 1; }) != 0;
}

} // extern "C"

// The exports have the client's types.
static_assert(std::is_same<decltype(&PgSimOpen), PFN_TVMA_OPEN>::value, "TVMA_Open");
static_assert(std::is_same<decltype(&PgSimClose), PFN_TVMA_HANDLE>::value, "TVMA_Close");
static_assert(std::is_same<decltype(&PgSimGetCurrentJob), PFN_TVMA_GETCURRENTJOB>::value, "TVMA_GetCurrentJob");
static_assert(std::is_same<decltype(&PgSimTestJob), PFN_TVMA_JOB>::value, "TVMA_TestJob");
static_assert(std::is_same<decltype(&PgSimSetJobInfo), PFN_TVMA_SETJOBINFO>::value, "TVMA_SetJobInfo");
static_assert(std::is_same<decltype(&PgSimGetJobInfo), PFN_TVMA_GETJOBINFO>::value, "TVMA_GetJobInfo");

// The reader of spooler answers fetched in two calls (size, then data), with
// a stand-in spooler in the table of replaceable functions whose answer grows
// between the two calls, as when a job is added meanwhile: the read is tried
// again and not lost; an empty list is a list; a failed read holds nothing.
#include "DriverFiles.h"
#include "SpoolerGrowth.h"
#include "SystemCalls.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The stand-in spooler's jobs (JOB_INFO_1W; a job's own answer also holds
// its document name), what it does between the calls, and the calls it got:
// "size" for a size query, else "data <bytes>".
struct StandInSpooler
{
    std::vector<DWORD> jobs = {};
    std::vector<DWORD> addedAtData = {}; // jobs added when the first data call comes
    bool goneAfterData = false;          // every job is gone after the first data call
    DWORD failure = 0;                   // every call fails with this error and no size
    bool dataFails = false;              // every data call fails (ERROR_INVALID_HANDLE)
    std::vector<std::string> calls = {};
};
StandInSpooler g_spooler;
CSpoolerGrowth g_growth;

std::wstring DocumentOf(DWORD jobId)
{
    return L"Report " + std::to_wstring(jobId);
}

DWORD JobAnswerSize(DWORD jobId)
{
    return static_cast<DWORD>(sizeof(JOB_INFO_1W) + (DocumentOf(jobId).size() + 1) * sizeof(WCHAR));
}

// Records the call and does what comes between the calls; false when the
// call fails on that account (last error set).
bool BeginCall(const BYTE* data, DWORD size)
{
    g_spooler.calls.push_back(data ? "data " + std::to_string(size) : "size");
    if (data) {
        g_spooler.jobs.insert(g_spooler.jobs.end(), g_spooler.addedAtData.begin(), g_spooler.addedAtData.end());
        g_spooler.addedAtData.clear();
    }
    if (g_spooler.failure || (data && g_spooler.dataFails)) {
        SetLastError(g_spooler.failure ? g_spooler.failure : ERROR_INVALID_HANDLE);
        return false;
    }
    return true;
}

void EndCall(const BYTE* data)
{
    if (data && g_spooler.goneAfterData)
        g_spooler.jobs.clear();
}

BOOL WINAPI StandInEnumJobs(HANDLE, DWORD, DWORD, DWORD level, LPBYTE jobs, DWORD size, LPDWORD needed,
                            LPDWORD returned)
{
    *needed = 0;
    *returned = 0;
    if (!BeginCall(jobs, size))
        return FALSE;
    const DWORD count = static_cast<DWORD>(g_spooler.jobs.size());
    *needed = count * sizeof(JOB_INFO_1W);
    BOOL result = FALSE;
    if (level != 1 || size < *needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
    } else {
        JOB_INFO_1W* info = reinterpret_cast<JOB_INFO_1W*>(jobs);
        for (DWORD i = 0; i < count; ++i) {
            ZeroMemory(&info[i], sizeof(info[i]));
            info[i].JobId = g_spooler.jobs[i];
        }
        *returned = count;
        result = TRUE;
    }
    EndCall(jobs);
    return result;
}

BOOL WINAPI StandInGetJob(HANDLE, DWORD jobId, DWORD level, LPBYTE job, DWORD size, LPDWORD needed)
{
    *needed = 0;
    if (!BeginCall(job, size))
        return FALSE;
    const BOOL result = g_growth.Answer(job, size, needed, [jobId, level](LPBYTE block, DWORD bytes, LPDWORD own) {
        *own = 0;
        const auto& jobs = g_spooler.jobs;
        if (level != 1 || std::find(jobs.begin(), jobs.end(), jobId) == jobs.end()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        *own = JobAnswerSize(jobId);
        if (!block || bytes < *own) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
        ZeroMemory(block, *own);
        JOB_INFO_1W* info = reinterpret_cast<JOB_INFO_1W*>(block);
        info->JobId = jobId;
        info->pDocument = reinterpret_cast<LPWSTR>(block + sizeof(JOB_INFO_1W));
        const std::wstring document = DocumentOf(jobId);
        memcpy(info->pDocument, document.c_str(), (document.size() + 1) * sizeof(WCHAR));
        return TRUE;
    });
    EndCall(job);
    return result;
}

std::string Data(DWORD bytes)
{
    return "data " + std::to_string(bytes);
}

// Stand-in spoolers of the cases: their jobs and what they do.
StandInSpooler Spooler(const std::vector<DWORD>& jobs, const std::vector<DWORD>& addedAtData = {})
{
    StandInSpooler spooler;
    spooler.jobs = jobs;
    spooler.addedAtData = addedAtData;
    return spooler;
}
StandInSpooler Failing(DWORD error)
{
    StandInSpooler spooler = Spooler({7});
    spooler.failure = error;
    return spooler;
}
StandInSpooler FailingData()
{
    StandInSpooler spooler = Spooler({7});
    spooler.dataFails = true;
    return spooler;
}
StandInSpooler GoneAfterData()
{
    StandInSpooler spooler = Spooler({7});
    spooler.goneAfterData = true;
    return spooler;
}

struct ReaderCase
{
    const char* name;
    bool list; // FetchList of the jobs, else Fetch of job 7
    StandInSpooler spooler;
    DWORD growth;  // bytes job 7's answer grows by at the first data call
    DWORD minimum; // Fetch's smallest answer
    bool fetched;
    std::vector<DWORD> read; // the jobs listed, or the job read
    std::vector<std::string> calls;
};

TEST(SpoolerBuffer, AnAnswerThatGrowsIsReadAgainAndAFailedReadHoldsNothing)
{
    const DWORD job = JobAnswerSize(7);
    const DWORD entry = sizeof(JOB_INFO_1W);
    const ReaderCase cases[] = {
        {"list: a job added between the two calls",
         true,
         Spooler({7, 8}, {9}),
         0,
         1,
         true,
         {7, 8, 9},
         {"size", Data(2 * entry), "size", Data(3 * entry)}},
        {"list: no jobs", true, Spooler({}), 0, 1, true, {}, {"size"}},
        {"list: the size query fails", true, Failing(ERROR_INVALID_HANDLE), 0, 1, false, {}, {"size"}},
        {"list: every data call fails",
         true,
         FailingData(),
         0,
         1,
         false,
         {},
         {"size", Data(entry), "size", Data(entry), "size", Data(entry), "size", Data(entry)}},
        {"job: its answer grows between the two calls",
         false,
         Spooler({7}),
         64,
         sizeof(JOB_INFO_1W),
         true,
         {7},
         {"size", Data(job), "size", Data(job + 64)}},
        {"job: unknown", false, Spooler({8}), 0, sizeof(JOB_INFO_1W), false, {}, {"size"}},
        {"job: an answer shorter than the minimum", false, Spooler({7}), 0, job + 1, false, {}, {"size"}},
        {"job: gone when the read is tried again",
         false,
         GoneAfterData(),
         64,
         sizeof(JOB_INFO_1W),
         false,
         {},
         {"size", Data(job), "size"}},
    };
    SystemCalls().pfnEnumJobsW = StandInEnumJobs;
    SystemCalls().pfnGetJobW = StandInGetJob;
    for (const ReaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        g_spooler = c.spooler;
        g_growth.Arm(c.growth);
        CSpoolerBuffer buffer;
        bool fetched = false;
        std::vector<DWORD> read;
        if (c.list) {
            fetched = buffer.FetchList([](BYTE* data, DWORD size, DWORD* needed, DWORD* returned) {
                return SystemCalls().pfnEnumJobsW(nullptr, 0, 0xFFFFFFFF, 1, data, size, needed, returned) != FALSE;
            });
            const JOB_INFO_1W* info = reinterpret_cast<const JOB_INFO_1W*>(buffer.Data());
            for (DWORD i = 0; fetched && i < buffer.Count(); ++i)
                read.push_back(info[i].JobId);
            EXPECT_EQ(buffer.Count() * entry, buffer.Size());
        } else {
            fetched = buffer.Fetch(
                [](BYTE* data, DWORD size, DWORD* needed) {
                    return SystemCalls().pfnGetJobW(nullptr, 7, 1, data, size, needed) != FALSE;
                },
                c.minimum);
            const JOB_INFO_1W* info = reinterpret_cast<const JOB_INFO_1W*>(buffer.Data());
            if (fetched) {
                read.push_back(info->JobId);
                EXPECT_EQ(DocumentOf(7), info->pDocument ? info->pDocument : L"(none)");
                EXPECT_EQ(0u, buffer.Count());
            }
        }
        EXPECT_EQ(c.fetched, fetched);
        EXPECT_EQ(c.read, read);
        EXPECT_EQ(c.calls, g_spooler.calls);
        if (!fetched || read.empty()) {
            EXPECT_EQ(nullptr, buffer.Data()) << "a failed read or an empty list holds no block";
            EXPECT_EQ(0u, buffer.Size());
            EXPECT_EQ(0u, buffer.Count());
        }
    }
    RestoreSystemCalls();
}

} // namespace

#include "JobBlock.h"
#include "CopyDataBlock.h"
#include "ProgressMeter.h"
#include "SystemCalls.h"
#include "TraceScope.h"
#include "Utilities.h"
#include <cwchar>
#include <memory>
#include <new>
#include <process.h>

namespace {

constexpr BYTE kPrintToFileFlag = 7;
constexpr DWORD kJobIdEntryType = 10;
constexpr DWORD kEntryBytes = 16;

// True when [offset, offset + length) lies inside a block of size bytes.
bool Inside(DWORD offset, DWORD length, DWORD size)
{
    return offset <= size && length <= size - offset;
}

DWORD ReadDword(const BYTE* at)
{
    DWORD value;
    CopyMemory(&value, at, sizeof(value));
    return value;
}

// A print-to-file job is followed until it ends or the interface says it is
// gone (the meter then has no job left), or at most this long: such a job
// may wait for the user, but not for ever.
constexpr DWORD kFileJobFollowLimit = 60 * 60 * 1000;
constexpr DWORD kFileJobCheckPeriod = 1000;

// The meter that follows a print-to-file job and the library reference its
// thread holds.
struct CFileJobFollow
{
    CProgressMeter* pMeter; // owned
    HMODULE hPinned;        // null in a program
};

// The thread of a print-to-file job's meter: waits for the meter to have no
// job left, or for the limit, then ends the meter (which stops its worker
// only) and releases the library.
unsigned __stdcall FollowPrintToFileJob(void* parameter)
{
    const CFileJobFollow follow = *static_cast<CFileJobFollow*>(parameter);
    delete static_cast<CFileJobFollow*>(parameter);
    {
        CTraceScope trace(L"FollowPrintToFileJob");
        const DWORD start = SystemCalls().pfnGetTickCount();
        const DWORD limit = ScaledWait(kFileJobFollowLimit);
        while (follow.pMeter->GetJobCount() > 0 && SystemCalls().pfnGetTickCount() - start < limit)
            Sleep(ScaledWait(kFileJobCheckPeriod));
        trace.Write(follow.pMeter->GetJobCount() > 0 ? L"Time limit: the job is left\n" : L"The job ended\n");
        delete follow.pMeter;
    }
    if (follow.hPinned)
        FreeLibraryAndExitThread(follow.hPinned, 0);
    return 0;
}

} // namespace

bool JobBlockHasFlag(const CCopyDataBlock& copy, BYTE flag)
{
    const DWORD flagsAt = copy.m_dwTableOffset + copy.m_dwTableSize;
    if (!copy.m_pData || flagsAt < copy.m_dwTableOffset || !Inside(flagsAt, copy.m_dwFlagLength, copy.m_dwSize))
        return false;
    for (DWORD i = 0; i < copy.m_dwFlagLength; ++i)
        if (copy.m_pData[flagsAt + i] == flag)
            return true;
    return false;
}

bool JobBlockEntryText(const CCopyDataBlock& copy, DWORD type, CWideString& text)
{
    text.Empty();
    const DWORD size = copy.m_dwSize;
    const BYTE* data = copy.m_pData;
    if (!data || !Inside(copy.m_dwTableOffset, copy.m_dwTableSize, size))
        return false;
    bool seen = false;
    for (DWORD i = 0; i < copy.m_dwEntryCount; ++i) {
        // Entries whose 16 bytes the block holds; beyond them nothing is read.
        if (i > size / kEntryBytes || !Inside(copy.m_dwTableOffset + kEntryBytes * i, kEntryBytes, size))
            break;
        const DWORD entryAt = copy.m_dwTableOffset + kEntryBytes * i;
        const bool inTable = kEntryBytes * i < copy.m_dwTableSize;
        const DWORD dataOffset = ReadDword(data + entryAt);
        const DWORD dataLength = ReadDword(data + entryAt + 4);
        if (ReadDword(data + entryAt + 8) != type)
            continue;
        seen = true;
        text.Empty();
        if (inTable && dataOffset != 0 && Inside(dataOffset, dataLength, size))
            text.AssignChars(reinterpret_cast<const wchar_t*>(data + dataOffset),
                             static_cast<int>(dataLength / sizeof(wchar_t)));
    }
    return seen;
}

int IsPrintingPortFile(const void* block, DWORD* jobId)
{
    CTraceScope trace(L"IsPrintingPortFile()");
    *jobId = 0;
    if (!block)
        return 0;
    DWORD total;
    CopyMemory(&total, block, sizeof(total));
    CCopyDataBlock copy;
    // A block that does not copy is not a print-to-file job: no wait on a job
    // id that nothing set.
    if (total == 0 || !copy.Copy(block, total))
        return 0;
    const bool printToFile = JobBlockHasFlag(copy, kPrintToFileFlag);
    CWideString text;
    const bool seen = JobBlockEntryText(copy, kJobIdEntryType, text);
    *jobId = static_cast<DWORD>(wcstoul(text, nullptr, 10));
    return printToFile && seen ? 1 : 0;
}

int WaitForPrintingCompletion(LPCWSTR printer, LPCWSTR port, DWORD jobId)
{
    CTraceScope trace(L"WaitForPrintingCompletion()");
    trace.Write(L"JobID : %08x\n", jobId);
    std::unique_ptr<CProgressMeter> meter(new (std::nothrow) CProgressMeter);
    if (!meter || meter->Initialize(printer, port) == -1)
        return 0;
    meter->SetInfo(2, 0xFFFFFFFF);
    meter->AddPMJob(jobId, 0);
    // The caller goes on at once; the meter stays with the job on a thread
    // of its own, which also keeps this library loaded while it runs.
    const HMODULE pinned =
        PinCodeLibrary(reinterpret_cast<const void*>(reinterpret_cast<ULONG_PTR>(&FollowPrintToFileJob)));
    CFileJobFollow* follow = new (std::nothrow) CFileJobFollow{meter.get(), pinned};
    HANDLE thread = follow ? reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, FollowPrintToFileJob, follow, 0,
                                                                     nullptr))
                           : nullptr;
    if (!thread) {
        // Nothing can stay with the job: the meter ends with the call.
        trace.Write(L"The job cannot be followed\n");
        delete follow;
        if (pinned)
            FreeLibrary(pinned);
        return 1;
    }
    meter.release();
    CloseHandle(thread);
    return 1;
}

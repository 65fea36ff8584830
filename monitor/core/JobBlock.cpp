#include "JobBlock.h"
#include "CopyDataBlock.h"
#include "ProgressMeter.h"
#include "TraceScope.h"
#include <cwchar>
#include <memory>
#include <new>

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

} // namespace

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
    const DWORD size = copy.m_dwSize;
    const BYTE* data = copy.m_pData;

    bool printToFile = false;
    const DWORD flagsAt = copy.m_dwTableOffset + copy.m_dwTableSize;
    if (flagsAt >= copy.m_dwTableOffset && Inside(flagsAt, copy.m_dwFlagLength, size)) {
        for (DWORD i = 0; i < copy.m_dwFlagLength && !printToFile; ++i)
            printToFile = data[flagsAt + i] == kPrintToFileFlag;
    }

    bool seen = false;
    DWORD number = 0;
    if (Inside(copy.m_dwTableOffset, copy.m_dwTableSize, size)) {
        for (DWORD i = 0; i < copy.m_dwEntryCount; ++i) {
            // Entries whose 16 bytes the block holds; beyond them nothing is read.
            if (i > size / kEntryBytes || !Inside(copy.m_dwTableOffset + kEntryBytes * i, kEntryBytes, size))
                break;
            const DWORD entryAt = copy.m_dwTableOffset + kEntryBytes * i;
            const bool inTable = kEntryBytes * i < copy.m_dwTableSize;
            const DWORD dataOffset = ReadDword(data + entryAt);
            const DWORD dataLength = ReadDword(data + entryAt + 4);
            if (ReadDword(data + entryAt + 8) != kJobIdEntryType)
                continue;
            seen = true;
            number = 0;
            if (inTable && dataOffset != 0 && Inside(dataOffset, dataLength, size)) {
                const DWORD chars = dataLength / sizeof(wchar_t);
                std::unique_ptr<wchar_t[]> text(new (std::nothrow) wchar_t[chars + 1]());
                if (text) {
                    CopyMemory(text.get(), data + dataOffset, chars * sizeof(wchar_t));
                    number = static_cast<DWORD>(wcstoul(text.get(), nullptr, 10));
                }
            }
        }
    }
    *jobId = number;
    return printToFile && seen ? 1 : 0;
}

int WaitForPrintingCompletion(LPCWSTR printer, LPCWSTR port, DWORD jobId)
{
    CTraceScope trace(L"WaitForPrintingCompletion()");
    trace.Write(L"JobID : %08x\n", jobId);
    CProgressMeter meter;
    if (meter.Initialize(printer, port) == -1)
        return 0;
    meter.SetInfo(2, 0xFFFFFFFF);
    meter.AddPMJob(jobId, 0);
    // The meter's end stops and joins its worker.
    return 1;
}

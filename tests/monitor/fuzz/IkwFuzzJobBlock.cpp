// The job block a caller or another process hands over: the copy of its
// header and the readers of its flag list and entry table, for every entry
// type the monitor reads.
#include "JobBlock.h"
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0x100000)
        return 0;
    CCopyDataBlock copy;
    COPYDATASTRUCT message = {0, static_cast<DWORD>(size), const_cast<uint8_t*>(data)};
    if (!copy.Copy(&message)) {
        if (copy.m_pData || copy.m_dwSize)
            std::abort();
        return 0;
    }
    if (copy.m_dwSize != size)
        std::abort();
    for (BYTE flag : {1, 2, 7})
        JobBlockHasFlag(copy, flag);
    for (DWORD type : {1u, 2u, 10u, 0xFFFFFFFFu}) {
        CWideString text;
        if (!JobBlockEntryText(copy, type, text) && !text.IsEmpty())
            std::abort();
        if (static_cast<size_t>(text.GetLength()) * sizeof(WCHAR) > size)
            std::abort();
    }
    return 0;
}

/*
 * Lays out a block in a fresh vector: a 24-byte header of DWORDs, one 16-byte record per entry,
 * the flag bytes, then each entry's UTF-16 text, with no terminator, appended in entry order. The
 * total size goes in last, after every text has grown the block.
 */
#pragma once
// Job blocks as a driver hands them to a monitoring start: header, entry
// table, flag list, then the entries' data.
#include <windows.h>
#include <cstring>
#include <cwchar>
#include <vector>

struct JobBlockEntry
{
    DWORD type;
    const wchar_t* text; // nullptr: no data (offset 0)
};

inline std::vector<BYTE> MakeBlock(const std::vector<JobBlockEntry>& entries, const std::vector<BYTE>& flags)
{
    const DWORD tableAt = 24;
    const DWORD tableSize = static_cast<DWORD>(16 * entries.size());
    // dataAt is where the texts begin; with two entries and three flags it is 24 + 32 + 3 = 59.
    DWORD dataAt = tableAt + tableSize + static_cast<DWORD>(flags.size());
    std::vector<BYTE> block(dataAt);
    auto put = [&block](DWORD at, DWORD value) { memcpy(&block[at], &value, 4); };
    put(4, tableAt);
    put(8, tableSize);
    put(16, static_cast<DWORD>(entries.size()));
    put(20, static_cast<DWORD>(flags.size()));
    memcpy(&block[tableAt + tableSize], flags.data(), flags.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const DWORD entryAt = tableAt + static_cast<DWORD>(16 * i);
        put(entryAt + 8, entries[i].type);
        // An entry without text keeps offset and length 0 from the zero-filled block.
        if (!entries[i].text)
            continue;
        const DWORD bytes = static_cast<DWORD>(wcslen(entries[i].text) * sizeof(wchar_t));
        put(entryAt, dataAt);
        put(entryAt + 4, bytes);
        block.resize(dataAt + bytes);
        memcpy(&block[dataAt], entries[i].text, bytes);
        dataAt += bytes;
    }
    put(0, static_cast<DWORD>(block.size()));
    return block;
}

// The dates of the cartridge reminder: the stored date text (and the debug
// date, read the same way) up to the first line end is today, the rest the
// stored date; both are read, written back as stored, and put to every
// reminder rule. The nation number of the region table comes from the
// first four bytes.
#include "ZunaRegion.h"
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0x10000)
        return 0;
    int nation = 0;
    std::memcpy(&nation, data, size < sizeof nation ? size : sizeof nation);
    FindZunaRegion(nation);

    // Bytes as characters; the line end splits the two texts.
    std::wstring today, stored;
    std::wstring* text = &today;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\n' && text == &today)
            text = &stored;
        else
            *text += static_cast<wchar_t>(data[i]);
    }
    const ZunaDate now = ParseZunaDate(today.c_str());
    const ZunaDate last = ParseZunaDate(stored.c_str());
    if (now.nYear < 0 || now.nMonth < 0 || now.nDay < 0 || last.nYear < 0)
        std::abort(); // digits only: never negative
    FormatZunaDate(last);
    for (int type = -1; type <= 4; ++type) {
        ZunaReminderDue(type, now, &last);
        ZunaReminderDue(type, now, nullptr);
        ZunaReminderDue(type, last, &now);
    }
    ParseZunaDate(nullptr);
    return 0;
}

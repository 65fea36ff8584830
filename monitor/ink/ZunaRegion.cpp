#include "ZunaRegion.h"

const ZunaRegionEntry ZunaRegionTable[] = {
    // variant 1, never reminded, no help
    {12, 1, 0, 0},
    {39, 1, 0, 0},
    {183, 1, 0, 0},
    {244, 1, 0, 0},
    // variant 2, weekly, no help
    {11, 2, 1, 0},
    {18, 2, 1, 0},
    {26, 2, 1, 0},
    {32, 2, 1, 0},
    {46, 2, 1, 0},
    {51, 2, 1, 0},
    {54, 2, 1, 0},
    {65, 2, 1, 0},
    {66, 2, 1, 0},
    {72, 2, 1, 0},
    {99, 2, 1, 0},
    {106, 2, 1, 0},
    {124, 2, 1, 0},
    {166, 2, 1, 0},
    {182, 2, 1, 0},
    {185, 2, 1, 0},
    {187, 2, 1, 0},
    {192, 2, 1, 0},
    {225, 2, 1, 0},
    {246, 2, 1, 0},
    {249, 2, 1, 0},
    // the default variant, every time, help
    {3, 0, 3, 1},
    {4, 0, 3, 1},
    {5, 0, 3, 1},
    {6, 0, 3, 1},
    {7, 0, 3, 1},
    {8, 0, 3, 1},
    {9, 0, 3, 1},
    {14, 0, 3, 1},
    {17, 0, 3, 1},
    {19, 0, 3, 1},
    {21, 0, 3, 1},
    {25, 0, 3, 1},
    {28, 0, 3, 1},
    {29, 0, 3, 1},
    {35, 0, 3, 1},
    {38, 0, 3, 1},
    {41, 0, 3, 1},
    {43, 0, 3, 1},
    {49, 0, 3, 1},
    {50, 0, 3, 1},
    {57, 0, 3, 1},
    {59, 0, 3, 1},
    {61, 0, 3, 1},
    {62, 0, 3, 1},
    {67, 0, 3, 1},
    {68, 0, 3, 1},
    {69, 0, 3, 1},
    {70, 0, 3, 1},
    {71, 0, 3, 1},
    {73, 0, 3, 1},
    {75, 0, 3, 1},
    {77, 0, 3, 1},
    {81, 0, 3, 1},
    {84, 0, 3, 1},
    {86, 0, 3, 1},
    {87, 0, 3, 1},
    {88, 0, 3, 1},
    {89, 0, 3, 1},
    {90, 0, 3, 1},
    {93, 0, 3, 1},
    {94, 0, 3, 1},
    {98, 0, 3, 1},
    {100, 0, 3, 1},
    {108, 0, 3, 1},
    {109, 0, 3, 1},
    {110, 0, 3, 1},
    {117, 0, 3, 1},
    {118, 0, 3, 1},
    {121, 0, 3, 1},
    {125, 0, 3, 1},
    {126, 0, 3, 1},
    {129, 0, 3, 1},
    {136, 0, 3, 1},
    {139, 0, 3, 1},
    {140, 0, 3, 1},
    {141, 0, 3, 1},
    {142, 0, 3, 1},
    {143, 0, 3, 1},
    {145, 0, 3, 1},
    {146, 0, 3, 1},
    {147, 0, 3, 1},
    {148, 0, 3, 1},
    {149, 0, 3, 1},
    {152, 0, 3, 1},
    {156, 0, 3, 1},
    {157, 0, 3, 1},
    {159, 0, 3, 1},
    {160, 0, 3, 1},
    {162, 0, 3, 1},
    {163, 0, 3, 1},
    {164, 0, 3, 1},
    {168, 0, 3, 1},
    {173, 0, 3, 1},
    {175, 0, 3, 1},
    {176, 0, 3, 1},
    {177, 0, 3, 1},
    {184, 0, 3, 1},
    {191, 0, 3, 1},
    {193, 0, 3, 1},
    {196, 0, 3, 1},
    {197, 0, 3, 1},
    {198, 0, 3, 1},
    {200, 0, 3, 1},
    {203, 0, 3, 1},
    {204, 0, 3, 1},
    {205, 0, 3, 1},
    {208, 0, 3, 1},
    {209, 0, 3, 1},
    {210, 0, 3, 1},
    {212, 0, 3, 1},
    {213, 0, 3, 1},
    {214, 0, 3, 1},
    {216, 0, 3, 1},
    {217, 0, 3, 1},
    {220, 0, 3, 1},
    {221, 0, 3, 1},
    {223, 0, 3, 1},
    {224, 0, 3, 1},
    {232, 0, 3, 1},
    {233, 0, 3, 1},
    {234, 0, 3, 1},
    {235, 0, 3, 1},
    {239, 0, 3, 1},
    {240, 0, 3, 1},
    {241, 0, 3, 1},
    {242, 0, 3, 1},
    {245, 0, 3, 1},
    {253, 0, 3, 1},
    {254, 0, 3, 1},
    {260, 0, 3, 1},
    {261, 0, 3, 1},
    {263, 0, 3, 1},
    {264, 0, 3, 1},
    {269, 0, 3, 1},
    {306, 0, 3, 1},
    {331, 0, 3, 1},
    {334, 0, 3, 1},
    {343, 0, 3, 1},
    {15126, 0, 3, 1},
    {19618, 0, 3, 1},
    // variant 1, daily, help
    {122, 1, 2, 1},
    {134, 1, 2, 1},
    // variant 3, every time, help
    {45, 3, 3, 1},
    {154, 3, 3, 1},
    // variant 1, every time, help
    {104, 1, 3, 1},
    {151, 1, 3, 1},
    {237, 1, 3, 1},
    // variant 2, every time, help
    {23, 2, 3, 1},
    {27, 2, 3, 1},
    {34, 2, 3, 1},
    {37, 2, 3, 1},
    {40, 2, 3, 1},
    {42, 2, 3, 1},
    {111, 2, 3, 1},
    {113, 2, 3, 1},
    {138, 2, 3, 1},
    {165, 2, 3, 1},
    {167, 2, 3, 1},
    {178, 2, 3, 1},
    {190, 2, 3, 1},
    {201, 2, 3, 1},
    {215, 2, 3, 1},
    {227, 2, 3, 1},
    {251, 2, 3, 1},
    {7299303, 2, 3, 1},
    // Every other nation.
    {-1, 0, 0, 0},
};

const ZunaRegionEntry& FindZunaRegion(int nation)
{
    const ZunaRegionEntry* entry = ZunaRegionTable;
    while (entry->nGeoId != -1 && entry->nGeoId != nation)
        ++entry;
    return *entry;
}

namespace {

// Leading decimal digits of text up to its end or a comma; the position
// after the comma (or the end) in *next. A number too large for an int
// reads as the largest int: a stored text of any length gives a date.
int ReadPiece(LPCWSTR text, LPCWSTR* next)
{
    const int kLargest = 0x7FFFFFFF;
    int value = 0;
    LPCWSTR p = text;
    while (*p >= L'0' && *p <= L'9') {
        const int digit = *p - L'0';
        value = value > (kLargest - digit) / 10 ? kLargest : value * 10 + digit;
        ++p;
    }
    while (*p && *p != L',')
        ++p;
    *next = *p == L',' ? p + 1 : p;
    return value;
}

// Days of a 365-day year before the month (0 for no month), and the day; in
// 64 bits, so that no date's count overflows.
LONGLONG DayOfYear(int month, int day)
{
    static const int kDaysBefore[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    return static_cast<LONGLONG>(day) + (month >= 1 && month <= 12 ? kDaysBefore[month - 1] : 0);
}

bool WeeklyDue(const ZunaDate& today, const ZunaDate& stored)
{
    if (static_cast<LONGLONG>(today.nDay) - stored.nDay >= 7)
        return true;
    if (today.nYear == stored.nYear && today.nMonth == stored.nMonth)
        return false;
    const LONGLONG days = DayOfYear(today.nMonth, today.nDay) - DayOfYear(stored.nMonth, stored.nDay);
    if (today.nYear == stored.nYear)
        return days >= 7;
    // Counted in 64 bits and taken as an unsigned 32-bit number: a stored
    // date in a later year counts as long ago.
    const LONGLONG elapsed = (static_cast<LONGLONG>(today.nYear) - stored.nYear) * 365 + days;
    return static_cast<DWORD>(elapsed) >= 7;
}

} // namespace

ZunaDate ParseZunaDate(LPCWSTR text)
{
    ZunaDate date = {0, 0, 0};
    if (!text)
        return date;
    LPCWSTR next = text;
    date.nYear = ReadPiece(next, &next);
    date.nMonth = ReadPiece(next, &next);
    date.nDay = ReadPiece(next, &next);
    return date;
}

CWideString FormatZunaDate(const ZunaDate& date)
{
    CWideString text;
    text.Format(L"%04d,%04d,%04d", date.nYear, date.nMonth, date.nDay);
    return text;
}

bool ZunaReminderDue(int type, const ZunaDate& today, const ZunaDate* stored)
{
    switch (type) {
    case kZunaRemindWeekly:
        return !stored || WeeklyDue(today, *stored);
    case kZunaRemindDaily:
        return !stored ||
               !(stored->nYear >= today.nYear && stored->nMonth >= today.nMonth && stored->nDay >= today.nDay);
    case kZunaRemindAlways:
        return true;
    default:
        return false;
    }
}

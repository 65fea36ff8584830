#pragma once
// What the user's country decides about non-genuine cartridge warnings: the
// region table (whether and with which warning variant a country is warned,
// how often it is reminded, whether the warning offers help), the reminder
// rule over the date of the last accepted warning, and the date the rule
// takes as today. The genuine-cartridge check and the job-wait check both
// read this one table.
#include "WideString.h"
#include <windows.h>

// One row: a nation number (the Windows geographical location) and what it
// gets. Warning variants 1 to 3 are the three regional warnings; any other
// value the default one.
struct ZunaRegionEntry
{
    int nGeoId;
    int nVariant;
    int nReminder; // EZunaReminder
    int nHelp;     // 1: the warning may offer its help button
};

enum EZunaReminder
{
    kZunaRemindNever = 0,
    kZunaRemindWeekly = 1,
    kZunaRemindDaily = 2,
    kZunaRemindAlways = 3,
};

// 170 rows, then the end row {-1, 0, 0, 0}.
extern const ZunaRegionEntry ZunaRegionTable[];
// The row of the nation; the end row (variant 0, never reminded, no help)
// for a nation the table does not name.
const ZunaRegionEntry& FindZunaRegion(int nation);

// A calendar date as the reminder compares it (no validation: the stored
// text is taken as it is).
struct ZunaDate
{
    int nYear;
    int nMonth;
    int nDay;
};

// Year, month and day of a text "year,month,day": the pieces up to the first
// comma, up to the next comma and the rest, each read as a decimal number
// from its leading digits (0 when it has none; a number beyond the int range
// reads as the largest int).
ZunaDate ParseZunaDate(LPCWSTR text);
// "%04d,%04d,%04d", as the date of an accepted warning is stored.
CWideString FormatZunaDate(const ZunaDate& date);

// Whether a reminder of the type is due today; stored is the date of the last
// accepted warning, null when none is stored. Weekly: due without a stored
// date, when the day of the month grew by 7 or more, otherwise not within
// the same month, and after 7 or more days (counted in 365-day years)
// otherwise. Daily: due unless the stored date is today or later in each of
// year, month and day. Every time: always. Any other type: never.
bool ZunaReminderDue(int type, const ZunaDate& today, const ZunaDate* stored);

// Today for the reminder (ZunaCheckDate.cpp): the machine-wide debug value DebugSysTimeStr
// ("Software\Torva\IKW3\Debug", a date text as above) when it is set, else
// the current date in UTC (the replaceable clock).
ZunaDate GetZunaCheckDate();

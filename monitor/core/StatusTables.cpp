/*
 * Constant tables of the status monitor: channel to reply kind, decoded reply fields to status
 * number, status number to messages, buttons and category, category to pictures, notification
 * items, and warning code to ink-condition bit. Each table ends with a terminator row, and its
 * Rows count includes that row, so a scanner may stop at either. The columns are listed in the
 * comment above each table. StatusInfoTable's category column takes its values from
 * StatusCategoryTable's first column, and its notify column from the classes that GetNotifyFlags
 * and NotifyItemTable use.
 */
#include "StatusTables.h"
#include "ResourceIds.h"
#include "StatusNumbers.h"

// This is the element count of an array, terminator row included; it works only on true arrays,
// not on pointers.
#define ROWS(table) static_cast<int>(sizeof(table) / sizeof(table[0]))

// Four channels give "@BDC" replies and one gives "hbm" replies. The REPLY_KIND_NONE row ends the
// table.
const ChannelKindEntry ChannelKindTable[] = {
    {REPLY_KIND_BDC, 4},          {REPLY_KIND_BDC, 0x10000005}, {REPLY_KIND_BDC, 0x10010003},
    {REPLY_KIND_BDC, 0x10000003}, {REPLY_KIND_HBM, 0x02000001}, {REPLY_KIND_NONE, 0},
};
// 6 rows, the terminator included.
const int ChannelKindTableRows = ROWS(ChannelKindTable);

int GetChannelReplyKind(DWORD channel)
{
    // The scan stops at the terminator, so its channel 0 never matches. An unknown channel, 0
    // included, falls through to REPLY_KIND_NONE.
    for (const ChannelKindEntry* row = ChannelKindTable; row->wReplyKind != REPLY_KIND_NONE; ++row)
        if (row->dwChannel == channel)
            return row->wReplyKind;
    return REPLY_KIND_NONE;
}

// status, error, warning, 0, ink-condition mask, status number, 0
const StatusCodeEntry StatusCodeTable[] = {
    {0, -1, -1, 0, 0, kStatusCommunicationError, 0},
    {0, 0, -2, 0, 0, kStatusPrinterError, 0},
    {0, 1, -2, 0, 0, kStatusServiceRequired, 0},
    {0, 4, -2, 0, 0, kStatusPaperJam, 0},
    {0, 5, -2, 0, InkConditionOfAnyInk(kInkConditionUnknown), kStatusCartridgeUnknown, 0},
    {0, 5, -2, 0, InkConditionOfAnyInk(kInkConditionMissing), kStatusCartridgeMissing, 0},
    {0, 5, -2, 0, InkConditionOfAnyInk(kInkConditionEmpty), kStatusInkOut, 0},
    {0, 5, -2, 0, InkConditionOfAnyInk(kInkConditionUnrecognised), kStatusCartridgeUnknown, 0},
    {0, 6, -2, 0, 0, kStatusPaperOut, 0},
    {0, 0x10, -2, 0, 0, kStatusPaperFeedError, 0},
    {0, 0x12, -2, 0, 0, kStatusCoverOpen, 0},
    {0, -2, -2, 0, 0, kStatusError, 0},
    {8, -2, -2, 0, 0, kStatusInkCharging, 0},
    {-2, -2, 0x10, 0, 0, kStatusInkLow, 0},
    {-2, -2, 0x11, 0, 0, kStatusInkLow, 0},
    {-2, -2, 0x12, 0, 0, kStatusInkLow, 0},
    {-2, -2, 0x13, 0, 0, kStatusInkLow, 0},
    {-2, -2, 0x14, 0, 0, kStatusInkLow, 0},
    {-2, -2, 0x15, 0, 0, kStatusInkLow, 0},
    {-2, -2, 0x16, 0, 0, kStatusInkLow, 0},
    {-2, -2, 0x20, 0, 0, kStatusMaintenanceSoon, 0},
    {1, -2, -2, 0, 0, kStatusPrinting, 0},
    {2, -2, -2, 0, 0, kStatusBusy, 0},
    {3, -2, -2, 0, 0, kStatusBusy, 0},
    {4, -2, -2, 0, 0, kStatusReady, 0},
    {7, -2, -2, 0, 0, kStatusCleaning, 0},
    {-2, -2, -2, 0, 0, kStatusCommunicationError, 0},
};
// 27 rows. In the ink-condition column, InkConditionOfAnyInk(kInkConditionUnknown) is 0x2 *
// 0x11111111 = 0x22222222, that bit in the group of each of the eight inks. The last row, with -2
// in every field, gives kStatusCommunicationError.
const int StatusCodeTableRows = ROWS(StatusCodeTable);

// kind, number, simple, notify, main msg, detail msg, category, utility,
// trouble-shooting, 0, sound, main button, sub button
const StatusInfoEntry StatusInfoTable[] = {
    {REPLY_KIND_BDC, kStatusPrinterError, kSimpleError, kSimpleError, 3506, 3006, 7, -1, 0, 0, 16010, 1601, 0},
    {REPLY_KIND_BDC, kStatusServiceRequired, kSimpleBusy, kSimpleError, 3507, 3007, 1, -1, 0, 0, 0, 1612, 0},
    {REPLY_KIND_BDC, kStatusPaperJam, kSimplePaperJam, kSimpleError, 3510, 3010, 4, 1, 2, 0, 16003, 1605, 0},
    {REPLY_KIND_BDC, kStatusInkOut, kSimpleInkOut, kSimpleError, 3524, 3024, 2, 0, 1, 0, 16008, 1612, 0},
    {REPLY_KIND_BDC, kStatusCartridgeMissing, kSimpleInkOut, kSimpleError, 3533, 3029, 2, 0, 1, 0, 16008, 1612, 0},
    {REPLY_KIND_BDC, kStatusCartridgeUnknown, kSimpleInkOut, kSimpleError, 3536, 3032, 2, 0, 1, 0, 16008, 1612, 0},
    {REPLY_KIND_BDC, kStatusPaperOut, kSimplePaperOut, kSimpleError, 3512, 3012, 10, -1, 0, 0, 16001, 1606, 1608},
    {REPLY_KIND_BDC, kStatusPaperFeedError, kSimpleError, kSimpleError, 3532, 3028, 7, -1, 0, 0, 16010, 1601, 0},
    {REPLY_KIND_BDC, kStatusCoverOpen, kSimpleError, kSimpleError, 3531, 3027, 9, -1, 0, 0, 16010, 1612, 0},
    {REPLY_KIND_BDC, kStatusError, kSimpleError, kSimpleError, 3514, 3014, 7, -1, 0, 0, 16010, 1601, 0},
    {REPLY_KIND_BDC, kStatusPrinting, kSimpleBusy, kSimpleError, 3501, 3001, 1, -1, 0, 0, 0, 1601, 0},
    {REPLY_KIND_BDC, kStatusBusy, kSimpleBusy, kSimpleBusy, 3502, 3002, 1, -1, 0, 0, 0, 1600, 0},
    {REPLY_KIND_BDC, kStatusReady, kSimpleReady, kSimpleReady, 3504, 3004, 1, -1, 0, 0, 0, 1600, 0},
    {REPLY_KIND_BDC, kStatusCleaning, kSimpleReady, kSimpleReady, 3523, 3023, 1, -1, 0, 0, 0, 1601, 0},
    {REPLY_KIND_BDC, kStatusInkCharging, kSimpleError, kSimpleError, 3526, 3026, 2, 0, 1, 0, 16010, 1601, 0},
    {REPLY_KIND_BDC, kStatusInkLow, kSimpleInkLow, kSimpleInkLow, 3555, 3051, 5, 1, 1, 0, 16007, 1601, 0},
    {REPLY_KIND_BDC, kStatusMaintenanceSoon, kSimpleMaintenanceSoon, kNotifyMaintenanceSoon, 3541, 3036, 8, -1, 0, 0,
     16011, 1601, 0},
    {REPLY_KIND_BDC, kStatusInUse, kSimpleError, kSimpleError, 3525, 3025, 7, -1, 0, 0, 16010, 1601, 0},
    {REPLY_KIND_BDC, kStatusCommunicationError, kSimpleCommunicationError, kSimpleCommunicationError, 3528, 2002, 6, -1,
     0, 0, 16009, 1601, 0},
    {REPLY_KIND_BDC, kStatusCommunicationError2, kSimpleCommunicationError2, kSimpleCommunicationError2, 3528, 2002, 6,
     -1, 0, 0, 16009, 1601, 0},
    {REPLY_KIND_BDC, kStatusOffline, kSimpleError, kSimpleError, 3582, 3079, 7, -1, 0, 0, 16010, 1600, 1614},
    {REPLY_KIND_BDC, kStatusDefaultRow, kSimpleError, kSimpleError, 3529, 2101, 7, -1, 0, 0, 16010, 1601, 0},
    {REPLY_KIND_HBM, kStatusCommunicationError2, kSimpleCommunicationError, kSimpleCommunicationError, 3528, 2002, 6,
     -1, 0, 0, 16009, 1601, 0},
    {REPLY_KIND_HBM, kStatusDefaultRow, kSimpleCommunicationError, kSimpleCommunicationError, 3530, 2102, 6, -1, 0, 0,
     16009, 1601, 0},
    {REPLY_KIND_NONE, kStatusSearching, kSimpleReady, kSimpleReady, 3527, 2001, 1, -1, 0, 0, 0, 1600, 0},
    {REPLY_KIND_NONE, kStatusDefaultRow, kSimpleCommunicationError, kSimpleCommunicationError, 3528, 2002, 6, -1, 0, 0,
     16009, 1600, 0},
};
// 26 rows: 22 of kind BDC, 2 of HBM and 2 of NONE, each kind closed by its kStatusDefaultRow row.
// Maintenance soon has notify class 501 but simple number 13. The HBM row of number 22 gives
// simple number 11, where the BDC row gives 14.
const int StatusInfoTableRows = ROWS(StatusInfoTable);

// category, image kind, 1, picture id, icon id, two-picture flag
const StatusCategoryEntry StatusCategoryTable[] = {
    {1, 511, 1, 759, 0, 0}, {2, 512, 1, 761, 0, 1},    {3, 512, 1, 760, 770, 1}, {4, 512, 1, 752, 0, 1},
    {5, 510, 1, 761, 0, 1}, {6, 512, 1, 750, 0, 1},    {7, 512, 1, 758, 0, 1},   {8, 510, 1, 758, 0, 1},
    {9, 512, 1, 760, 0, 1}, {10, 512, 1, 760, 777, 1}, {0, 0, 1, 0, 0, 0},
};
// Categories 1 to 10 plus a terminator of category 0. StatusInfoTable uses every category but 3,
// and only categories 3 and 10 have an icon id.
const int StatusCategoryTableRows = ROWS(StatusCategoryTable);

// Four items are listed, ended by string id 0. With no -1 row, none is hidden. Their classes 12,
// 11, 9 and 501 are the names of the values that GetNotifyFlags reads under "Notify", as "012".
const NotifyItemEntry NotifyItemTable[] = {
    {IDS_NOTIFY_ITEM_ERROR, kSimpleError},
    {IDS_NOTIFY_ITEM_WARNING, kSimpleCommunicationError},
    {IDS_NOTIFY_ITEM_INK, kSimpleInkLow},
    {IDS_NOTIFY_ITEM_OTHER, kNotifyMaintenanceSoon},
    {0, 0},
};
// 5 rows. EnumNotifyItem and IsHiddenClass use this as their loop bound, together with the
// terminator.
const int NotifyItemTableRows = ROWS(NotifyItemTable);

// Warning 0x10 + i sets bit 4i, 0x30 + i bit 4i + 1, for the eight inks.
const WarningBitEntry WarningBitTable[] = {
    {0x10, 0},  {0x30, 1},  {0x11, 4},  {0x31, 5},  {0x12, 8},  {0x32, 9},  {0x13, 12}, {0x33, 13}, {0x14, 16},
    {0x34, 17}, {0x15, 20}, {0x35, 21}, {0x16, 24}, {0x36, 25}, {0x17, 28}, {0x37, 29}, {0, 0},
};
// For example, warning 0x13 sets bit 12 (0x1000) and warning 0x33 sets bit 13 (0x2000). The {0, 0}
// row ends the table. Warning 0x17 has a bit here but no ink-low row in StatusCodeTable, which
// stops at 0x16.
const int WarningBitTableRows = ROWS(WarningBitTable);

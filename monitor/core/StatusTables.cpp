#include "StatusTables.h"

#define ROWS(table) static_cast<int>(sizeof(table) / sizeof(table[0]))

const ChannelKindEntry ChannelKindTable[] = {
    {REPLY_KIND_BDC, 4},          {REPLY_KIND_BDC, 0x10000005}, {REPLY_KIND_BDC, 0x10010003},
    {REPLY_KIND_BDC, 0x10000003}, {REPLY_KIND_HBM, 0x02000001}, {REPLY_KIND_NONE, 0},
};
const int ChannelKindTableRows = ROWS(ChannelKindTable);

int GetChannelReplyKind(DWORD channel)
{
    for (const ChannelKindEntry* row = ChannelKindTable; row->wReplyKind != REPLY_KIND_NONE; ++row)
        if (row->dwChannel == channel)
            return row->wReplyKind;
    return REPLY_KIND_NONE;
}

// status, error, warning, 0, ink-condition mask, status number, 0
const StatusCodeEntry StatusCodeTable[] = {
    {0, -1, -1, 0, 0, 21, 0},        {0, 0, -2, 0, 0, 14, 0},          {0, 1, -2, 0, 0, 18, 0},
    {0, 4, -2, 0, 0, 6, 0},          {0, 5, -2, 0, 0x22222222, 57, 0}, {0, 5, -2, 0, 0x44444444, 25, 0},
    {0, 5, -2, 0, 0x11111111, 2, 0}, {0, 5, -2, 0, 0x88888888, 57, 0}, {0, 6, -2, 0, 0, 5, 0},
    {0, 0x10, -2, 0, 0, 31, 0},      {0, 0x12, -2, 0, 0, 30, 0},       {0, -2, -2, 0, 0, 9, 0},
    {8, -2, -2, 0, 0, 19, 0},        {-2, -2, 0x10, 0, 0, 20, 0},      {-2, -2, 0x11, 0, 0, 20, 0},
    {-2, -2, 0x12, 0, 0, 20, 0},     {-2, -2, 0x13, 0, 0, 20, 0},      {-2, -2, 0x14, 0, 0, 20, 0},
    {-2, -2, 0x15, 0, 0, 20, 0},     {-2, -2, 0x16, 0, 0, 20, 0},      {-2, -2, 0x20, 0, 0, 32, 0},
    {1, -2, -2, 0, 0, 17, 0},        {2, -2, -2, 0, 0, 11, 0},         {3, -2, -2, 0, 0, 11, 0},
    {4, -2, -2, 0, 0, 1, 0},         {7, -2, -2, 0, 0, 10, 0},         {-2, -2, -2, 0, 0, 21, 0},
};
const int StatusCodeTableRows = ROWS(StatusCodeTable);

// kind, number, simple, notify, main msg, detail msg, category, utility,
// trouble-shooting, 0, sound, main button, sub button
const StatusInfoEntry StatusInfoTable[] = {
    {1, 14, 12, 12, 3506, 3006, 7, -1, 0, 0, 16010, 1601, 0},
    {1, 18, 999, 12, 3507, 3007, 1, -1, 0, 0, 0, 1612, 0},
    {1, 6, 5, 12, 3510, 3010, 4, 1, 2, 0, 16003, 1605, 0},
    {1, 2, 10, 12, 3524, 3024, 2, 0, 1, 0, 16008, 1612, 0},
    {1, 25, 10, 12, 3533, 3029, 2, 0, 1, 0, 16008, 1612, 0},
    {1, 57, 10, 12, 3536, 3032, 2, 0, 1, 0, 16008, 1612, 0},
    {1, 5, 3, 12, 3512, 3012, 10, -1, 0, 0, 16001, 1606, 1608},
    {1, 31, 12, 12, 3532, 3028, 7, -1, 0, 0, 16010, 1601, 0},
    {1, 30, 12, 12, 3531, 3027, 9, -1, 0, 0, 16010, 1612, 0},
    {1, 9, 12, 12, 3514, 3014, 7, -1, 0, 0, 16010, 1601, 0},
    {1, 17, 999, 12, 3501, 3001, 1, -1, 0, 0, 0, 1601, 0},
    {1, 11, 999, 999, 3502, 3002, 1, -1, 0, 0, 0, 1600, 0},
    {1, 1, 1, 1, 3504, 3004, 1, -1, 0, 0, 0, 1600, 0},
    {1, 10, 1, 1, 3523, 3023, 1, -1, 0, 0, 0, 1601, 0},
    {1, 19, 12, 12, 3526, 3026, 2, 0, 1, 0, 16010, 1601, 0},
    {1, 20, 9, 9, 3555, 3051, 5, 1, 1, 0, 16007, 1601, 0},
    {1, 32, 13, 501, 3541, 3036, 8, -1, 0, 0, 16011, 1601, 0},
    {1, 16, 12, 12, 3525, 3025, 7, -1, 0, 0, 16010, 1601, 0},
    {1, 21, 11, 11, 3528, 2002, 6, -1, 0, 0, 16009, 1601, 0},
    {1, 22, 14, 14, 3528, 2002, 6, -1, 0, 0, 16009, 1601, 0},
    {1, 59, 12, 12, 3582, 3079, 7, -1, 0, 0, 16010, 1600, 1614},
    {1, -1, 12, 12, 3529, 2101, 7, -1, 0, 0, 16010, 1601, 0},
    {2, 22, 11, 11, 3528, 2002, 6, -1, 0, 0, 16009, 1601, 0},
    {2, -1, 11, 11, 3530, 2102, 6, -1, 0, 0, 16009, 1601, 0},
    {0, 1000, 1, 1, 3527, 2001, 1, -1, 0, 0, 0, 1600, 0},
    {0, -1, 11, 11, 3528, 2002, 6, -1, 0, 0, 16009, 1600, 0},
};
const int StatusInfoTableRows = ROWS(StatusInfoTable);

// category, image kind, 1, picture id, icon id, two-picture flag
const StatusCategoryEntry StatusCategoryTable[] = {
    {1, 511, 1, 759, 0, 0}, {2, 512, 1, 761, 0, 1},    {3, 512, 1, 760, 770, 1}, {4, 512, 1, 752, 0, 1},
    {5, 510, 1, 761, 0, 1}, {6, 512, 1, 750, 0, 1},    {7, 512, 1, 758, 0, 1},   {8, 510, 1, 758, 0, 1},
    {9, 512, 1, 760, 0, 1}, {10, 512, 1, 760, 777, 1}, {0, 0, 1, 0, 0, 0},
};
const int StatusCategoryTableRows = ROWS(StatusCategoryTable);

const NotifyItemEntry NotifyItemTable[] = {
    {1001, 12}, {1002, 11}, {1003, 9}, {1004, 501}, {0, 0},
};
const int NotifyItemTableRows = ROWS(NotifyItemTable);

// Warning 0x10 + i sets bit 4i, 0x30 + i bit 4i + 1, for the eight inks.
const WarningBitEntry WarningBitTable[] = {
    {0x10, 0},  {0x30, 1},  {0x11, 4},  {0x31, 5},  {0x12, 8},  {0x32, 9},  {0x13, 12}, {0x33, 13}, {0x14, 16},
    {0x34, 17}, {0x15, 20}, {0x35, 21}, {0x16, 24}, {0x36, 25}, {0x17, 28}, {0x37, 29}, {0, 0},
};
const int WarningBitTableRows = ROWS(WarningBitTable);

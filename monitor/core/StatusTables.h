#pragma once
// The fixed tables behind the interpretation of printers' status replies: which
// reply form a channel gives, how a decoded reply maps to a status number, and
// what the status window shows, sounds and offers for each number. Plain data;
// every table ends with its end row, which the counts below include.
#include <windows.h>

// Reply forms by channel.
enum EReplyKind
{
    REPLY_KIND_NONE = 0, // not decoded
    REPLY_KIND_BDC = 1,  // "@BDC ST2" and "@BDC ST" replies
    REPLY_KIND_HBM = 2,  // "hbm" replies
};

struct ChannelKindEntry
{
    WORD wReplyKind; // EReplyKind; 0 ends the table
    DWORD dwChannel; // channel id
};
extern const ChannelKindEntry ChannelKindTable[];
extern const int ChannelKindTableRows;

// Reply kind of a channel id; REPLY_KIND_NONE for ids not in the table.
int GetChannelReplyKind(DWORD channel);

// Decoded reply → status number; the first matching row wins.
struct StatusCodeEntry
{
    short nStatus;  // status code; -2 any
    short nError;   // error code; -2 any, -1 none reported (0xFF)
    short nWarning; // selected warning code; -2 any, -1 no warning codes
    short nReserved;
    DWORD dwInkMask; // 0 no condition, else one of its bits in the ink-condition mask
    WORD wStatusNo;
    WORD wReserved;
};
extern const StatusCodeEntry StatusCodeTable[];
extern const int StatusCodeTableRows;

// What a status number means to the user. The ids are string, sound and
// button resources of the resource library.
struct StatusInfoEntry
{
    int nReplyKind;
    int nStatusNo; // -1: default row of the reply kind
    int nSimpleStatusNo;
    int nNotifyClass;
    int nMainMsgId;
    int nDetailMsgId;
    int nCategory;     // row of StatusCategoryTable
    int nUtilityParam; // 16-bit; -1 no utility
    int nTroubleShootNo;
    int nReserved;
    int nSoundId;
    int nMainButtonId;
    int nSubButtonId;
};
extern const StatusInfoEntry StatusInfoTable[];
extern const int StatusInfoTableRows; // the last row (kind 0, number -1) ends the search

// Picture of a status category in the status window.
struct StatusCategoryEntry
{
    int nCategory; // 0 ends the table
    int nImageKind;
    int nReserved; // always 1
    int nPictureId;
    int nIconId; // 0 none
    int nTwoPictures;
};
extern const StatusCategoryEntry StatusCategoryTable[];
extern const int StatusCategoryTableRows;

// Notification items and their notify class.
struct NotifyItemEntry
{
    int nStringId; // 0 ends the table; -1 an item the list does not show
    int nNotifyClass;
};
extern const NotifyItemEntry NotifyItemTable[];
extern const int NotifyItemTableRows;

// Warning code → bit of the warning mask; codes not in the table set nothing.
struct WarningBitEntry
{
    BYTE bWarningCode; // 0 ends the table
    BYTE bBit;
};
extern const WarningBitEntry WarningBitTable[];
extern const int WarningBitTableRows;

// Button ids that the status rows name.
enum EStatusButton
{
    STATUS_BUTTON_NONE = 1600,
    STATUS_BUTTON_STOP = 1601,
    STATUS_BUTTON_DISCHARGE_PAPER = 1605,
    STATUS_BUTTON_INK_CANCEL = 1606,
    STATUS_BUTTON_INK_RETURN = 1608,
    STATUS_BUTTON_INK_STOPRESET = 1612,
    STATUS_BUTTON_INK_OFFLINE_CANCEL = 1614,
};

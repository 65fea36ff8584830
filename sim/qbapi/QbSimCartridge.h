#pragma once
// Replies of the simulated printer about its ink cartridges, and the
// scenario lines that make it give them: "@BDC ST2" status replies with the
// cartridge fields (inks with their ink and colour codes, RC code, logo
// result), "@BDC PS" chip-data replies to "ii" per cartridge slot (plain on
// the local channel, inside an SNMP GetResponse on the network channel) and
// "@BDC PS" remaining-ink replies ("IR").
#include <windows.h>
#include <string>
#include <vector>

// One ink of a status reply: ink code, colour code, level in percent.
struct QbSimInk
{
    BYTE inkCode;
    BYTE colorCode;
    BYTE level;
};

// A status reply's fields. The default is an idle printer with four inks
// (black, cyan, magenta, yellow) and neither an RC code nor a logo result.
struct QbSimCartridgeStatus
{
    BYTE statusCode = 4;
    int errorCode = -1;         // -1: no error field (4 paper jam, 6 paper out, 0x12 cover open...)
    std::vector<BYTE> warnings; // warning field codes (0x10 + slot: ink low); none: no field
    std::vector<QbSimInk> inks = {{1, 0, 80}, {3, 1, 70}, {4, 2, 60}, {5, 3, 50}};
    long long rcCode = -1;     // -1: no RC field
    int rcBytes = 1;           // its width, big-endian
    long long logoResult = -1; // -1: no logo field
    int logoBytes = 1;
};

// The "@BDC ST2" reply.
std::string QbSimStatusReply(const QbSimCartridgeStatus& status);

// A chip's data for an "ii" reply. Fields left at -1 (texts: absent) are
// not in the reply.
struct QbSimChip
{
    int version = 1;      // two hexadecimal digits after "ii:"
    int year = -1;        // "PDY:"
    int month = -1;       // "PDM:"
    int ic1 = -1;         // "IC1:", four hexadecimal digits
    int ic2 = -1;         // "IC2:"
    int ik1 = -1;         // "IK1:"
    int ik2 = -1;         // "IK2:"
    bool hasLogo = false; // "LOG:" with logo
    std::string logo;
    int terminator = 0x0C; // the last byte; -1: none
};

// "@BDC PS\r\n" "ii:" version ";" fields terminator.
std::string QbSimChipReply(const QbSimChip& chip);
// "@BDC PS\r\n" "IR:" value1 value2 ";" (each four characters as given).
std::string QbSimRemainReply(const std::string& value1, const std::string& value2);

// The bytes as scenario text (hexadecimal digits).
std::string QbSimBytes(const std::string& bytes);
// "status <channel> <reply>" (one line, ended).
std::string QbSimStatusLine(DWORD channel, const std::string& reply);
// "reply <channel> <"ii" of the slot index 0 to 3> => ..." for a chip
// reply: raw on the local channel; on the network channel (snmp true) the
// value of a GetResponse (with the first byte that the monitor drops). times
// (when not 0) limits the rule to its first uses.
std::string QbSimChipReplyLine(const std::string& channel, int slotIndex, const std::string& reply, bool snmp,
                               int times = 0);
// The same rule answering nothing (time-out).
std::string QbSimChipTimeoutLine(const std::string& channel, int slotIndex);

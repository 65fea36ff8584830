#include "ChipReplies.h"
#include "Utilities.h"
#include <cstring>
#include <initializer_list>
#include <vector>

namespace {

const char kReplyHead[] = "@BDC PS\r\n";
constexpr int kReplyHeadLength = 9;
// A chip-data reply ends at one of these bytes.
constexpr BYTE kTerminatorFF = 0xFF;
constexpr BYTE kTerminatorFormFeed = 0x0C;

// Two hexadecimal digits into value: a first character that is no digit
// leaves value as it was; a second one that is none leaves the first digit
// times 16.
void ReadHexPair(const BYTE* pair, BYTE& value)
{
    const int high = HexDigitValue(pair[0]);
    if (high < 0)
        return;
    const int low = HexDigitValue(pair[1]);
    value = static_cast<BYTE>(low < 0 ? high * 16 : high * 16 + low);
}

void ReadHexWord(const BYTE* digits, WORD& value)
{
    BYTE high = static_cast<BYTE>(value >> 8);
    BYTE low = static_cast<BYTE>(value & 0xFF);
    ReadHexPair(digits, high);
    ReadHexPair(digits + 2, low);
    value = static_cast<WORD>(high << 8 | low);
}

// A byte of the printer's text as a character: bytes from 0x80 on become
// 0xFF80 to 0xFFFF.
WCHAR ByteCharacter(BYTE b)
{
    return static_cast<WCHAR>(static_cast<short>(static_cast<signed char>(b)));
}

bool StartsWith(const BYTE* bytes, int length, int at, const char* text, int count)
{
    return at >= 0 && count <= length - at && std::memcmp(bytes + at, text, count) == 0;
}

// Reads one field whose tag starts at *position; moves *position behind the
// field's ';'. 1 read, 0 no field of the table starts there, -1 malformed.
int ReadChipField(const BYTE* reply, int length, int* position, ZunaChipInfo& chip)
{
    struct Tag
    {
        const char* text;
        int digits; // 0: the logo text up to ';'
    };
    static const Tag kTags[] = {{"PDY:", 2}, {"PDM:", 2}, {"IC1:", 4}, {"IC2:", 4},
                                {"IK1:", 2}, {"IK2:", 2}, {"LOG:", 0}};
    const int at = *position;
    for (int t = 0; t < static_cast<int>(sizeof kTags / sizeof kTags[0]); ++t) {
        const Tag& tag = kTags[t];
        if (!StartsWith(reply, length, at, tag.text, 4))
            continue;
        const int value = at + 4;
        if (tag.digits == 0) {
            int end = value;
            while (end < length && reply[end] != ';')
                ++end;
            if (end >= length)
                return -1;
            // Gathered first and stored in one piece: a logo of any length
            // costs time in proportion to it.
            std::vector<WCHAR> logo;
            logo.reserve(end - value);
            for (int i = value; i < end; ++i)
                logo.push_back(ByteCharacter(reply[i]));
            chip.strLogo.AssignChars(logo.data(), static_cast<int>(logo.size()));
            *position = end + 1;
            return 1;
        }
        // The digits and the ';' after them must lie inside the reply.
        if (tag.digits + 1 > length - value || reply[value + tag.digits] != ';')
            return -1;
        switch (t) {
        case 0:
            ReadHexPair(reply + value, chip.bProductionYear);
            break;
        case 1:
            ReadHexPair(reply + value, chip.bProductionMonth);
            break;
        case 2:
            ReadHexWord(reply + value, chip.wIC1);
            break;
        case 3:
            ReadHexWord(reply + value, chip.wIC2);
            break;
        case 4:
            ReadHexPair(reply + value, chip.bIK1);
            break;
        default:
            ReadHexPair(reply + value, chip.bIK2);
            break;
        }
        *position = value + tag.digits + 1;
        return 1;
    }
    return 0;
}

} // namespace

void ResetZunaChipInfo(ZunaChipInfo& info)
{
    info.bFormatVersion = 0xFF;
    info.bProductionYear = 0xFF;
    info.bProductionMonth = 0xFF;
    info.wIC1 = 0xFFFF;
    info.wIC2 = 0xFFFF;
    info.bIK1 = 0xFF;
    info.bIK2 = 0xFF;
    info.strLogo.Empty();
}

int ParseChipDataReply(const BYTE* reply, int length, ZunaChipInfo* records, int slot, int* failedStep)
{
    int unused = 0;
    int& step = failedStep ? *failedStep : unused;
    step = 0;
    // The slot names one of the caller's four records.
    if (!reply || !records || length <= 0 || slot < 0 || slot >= kZunaSlotCount)
        return -1;
    if (!StartsWith(reply, length, 0, kReplyHead, kReplyHeadLength))
        return -1;
    ZunaChipInfo& chip = records[slot];
    ResetZunaChipInfo(chip);
    if (length < 12) {
        step = 1;
        return -1;
    }
    if (!StartsWith(reply, length, 9, "II:", 3) && !StartsWith(reply, length, 9, "ii:", 3)) {
        step = 6;
        return -1;
    }
    if (length < 14) {
        step = 2;
        return -1;
    }
    ReadHexPair(reply + 12, chip.bFormatVersion);
    if (length < 15) {
        step = 3;
        return -1;
    }
    if (reply[14] != ';') {
        step = 4;
        return -1;
    }
    int position = 14;
    for (;;) {
        const int read = ReadChipField(reply, length, &position, chip);
        if (read < 0) {
            step = 5;
            return -1;
        }
        if (read == 0)
            ++position;
        if (position >= length) {
            step = 7;
            return -1;
        }
        if (reply[position] == kTerminatorFF || reply[position] == kTerminatorFormFeed)
            return 1;
    }
}

int ParseIRReply(const BYTE* reply, int length, int* value1, int* value2)
{
    if (!reply || length <= 0)
        return -1;
    if (length <= 11 || !StartsWith(reply, length, 0, kReplyHead, kReplyHeadLength))
        return -1;
    if (!StartsWith(reply, length, 9, "IR:", 3))
        return 0;
    if (length < 20)
        return -1;
    for (int at : {12, 16}) {
        if (StartsWith(reply, length, at, "NAVL", 4) || StartsWith(reply, length, at, "BUSY", 4))
            return 0;
    }
    WORD first = 0;
    WORD second = 0;
    ReadHexWord(reply + 12, first);
    ReadHexWord(reply + 16, second);
    if (value1)
        *value1 = first;
    if (value2)
        *value2 = second;
    return length > 20 && reply[20] == ';' ? 1 : -1;
}

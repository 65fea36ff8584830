/*
 * Builds the simulated printer's cartridge replies as byte strings, and the scenario lines that
 * make it send them. A status reply is a text header, a two-byte length and then type/length/data
 * fields. Chip and remaining-ink replies are text, with values written as tagged hexadecimal
 * digits. The line builders render a reply through QbSimBytes so that it can be placed in a
 * scenario.
 */
#include "QbSimCartridge.h"
#include <cstdio>

namespace {

// A field is one type byte, then one length byte, then the data itself.
void AppendField(std::string& fields, BYTE type, const std::string& data)
{
    fields += static_cast<char>(type);
    fields += static_cast<char>(data.size());
    fields += data;
}

// Most significant byte first: BigEndian(0x1234, 3) gives the bytes 00 12 34.
std::string BigEndian(long long value, int bytes)
{
    std::string data;
    for (int i = bytes - 1; i >= 0; --i)
        data += static_cast<char>((value >> (8 * i)) & 0xFF);
    return data;
}

// Upper-case hexadecimal, zero-padded to the given width: HexDigits(10, 2) gives "0A", and wider
// values keep all of their digits.
std::string HexDigits(int value, int digits)
{
    char text[16];
    snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

// A negative value leaves the whole tag out, which is how a chip's -1 fields stay absent from the
// reply.
void AppendTag(std::string& reply, const char* tag, int value, int digits)
{
    if (value >= 0)
        reply += std::string(tag) + HexDigits(value, digits) + ";";
}

// The scenario's pattern of "ii" for a slot index.
std::string InkInfoPattern(int slotIndex)
{
    // Slot index 0 ends the pattern in "01", and slot 3 ends it in "04".
    return "6969020001" + HexDigits(slotIndex + 1, 2);
}

} // namespace

std::string QbSimStatusReply(const QbSimCartridgeStatus& status)
{
    std::string fields;
    // The status-code field is always present; the error field follows only when errorCode is not
    // negative.
    AppendField(fields, 0x01, std::string(1, static_cast<char>(status.statusCode)));
    if (status.errorCode >= 0)
        AppendField(fields, 0x02, std::string(1, static_cast<char>(status.errorCode)));
    if (!status.warnings.empty())
        AppendField(fields, 0x04, std::string(status.warnings.begin(), status.warnings.end()));
    // The ink field's data starts with a 0x03 byte and then has three bytes per ink, so the four
    // default inks give 13 data bytes.
    std::string inks(1, '\x03');
    for (const QbSimInk& ink : status.inks) {
        inks += static_cast<char>(ink.inkCode);
        inks += static_cast<char>(ink.colorCode);
        inks += static_cast<char>(ink.level);
    }
    AppendField(fields, 0x0F, inks);
    if (status.rcCode != -1)
        AppendField(fields, 0x0E, BigEndian(status.rcCode, status.rcBytes));
    if (status.logoResult != -1)
        AppendField(fields, 0x24, BigEndian(status.logoResult, status.logoBytes));
    // After the header comes the fields' total length in two bytes, low byte first, and then the
    // fields themselves.
    std::string reply = "@BDC ST2\r\n";
    reply += static_cast<char>(fields.size() & 0xFF);
    reply += static_cast<char>(fields.size() >> 8);
    return reply + fields;
}

std::string QbSimChipReply(const QbSimChip& chip)
{
    std::string reply = "@BDC PS\r\nii:" + HexDigits(chip.version, 2) + ";";
    AppendTag(reply, "PDY:", chip.year, 2);
    AppendTag(reply, "PDM:", chip.month, 2);
    AppendTag(reply, "IC1:", chip.ic1, 4);
    AppendTag(reply, "IC2:", chip.ic2, 4);
    AppendTag(reply, "IK1:", chip.ik1, 2);
    AppendTag(reply, "IK2:", chip.ik2, 2);
    if (chip.hasLogo)
        reply += "LOG:" + chip.logo + ";";
    if (chip.terminator >= 0)
        reply += static_cast<char>(chip.terminator);
    return reply;
}

std::string QbSimRemainReply(const std::string& value1, const std::string& value2)
{
    return "@BDC PS\r\nIR:" + value1 + value2 + ";";
}

std::string QbSimBytes(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (unsigned char b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 0xF];
    }
    // An empty byte string becomes two quote characters, so the scenario line still has a token in
    // that place.
    return text.empty() ? std::string("\"\"") : text;
}

std::string QbSimStatusLine(DWORD channel, const std::string& reply)
{
    char id[16];
    // The channel is written as 0x plus upper-case hexadecimal; for example, channel 257 gives
    // 0x101.
    snprintf(id, sizeof id, "0x%lX", static_cast<unsigned long>(channel));
    return std::string("status ") + id + " " + QbSimBytes(reply) + "\n";
}

std::string QbSimChipReplyLine(const std::string& channel, int slotIndex, const std::string& reply, bool snmp,
                               int times)
{
    // A times entry is written only when it is positive, and snmp adds "snmp 00" before the
    // reply's bytes.
    std::string line = "reply " + channel + " " + InkInfoPattern(slotIndex) + " =>";
    if (times > 0)
        line += " times=" + std::to_string(times);
    if (snmp)
        line += " snmp 00";
    return line + " " + QbSimBytes(reply) + "\n";
}

std::string QbSimChipTimeoutLine(const std::string& channel, int slotIndex)
{
    return "reply " + channel + " " + InkInfoPattern(slotIndex) + " => timeout\n";
}

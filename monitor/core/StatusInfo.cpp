/*
 * Turns a printer's status reply into a status number and the status object the monitor shows.
 * CreateStatusObject picks the reply form from the channel. It decodes a binary or text status
 * reply into a StatusBuffer with ConvertStatusInfo, or reads an "hbm" reply's status number
 * directly. It then derives the status number and the warning and ink masks, finds the matching
 * StatusInfoTable row and adjusts its buttons before building a CPrinterStatus. The data file
 * given to Initialize is the only state kept between calls; while it is empty, no trouble-dialog
 * information is filled. The decoders check each field against the reply's length before reading
 * it.
 */
#include "StatusInfo.h"
#include "PrinterContext.h"
#include "SystemCalls.h"
#include "BaseInfo.h"
#include "DriverFiles.h"
#include "ModelSettings.h"
#include "TraceScope.h"
#include "Utilities.h"
#include <cstring>
#include <new>
#include <winspool.h>

namespace {

const char kBinaryHeader[] = "@BDC ST2\r\n"; // 10 bytes
const char kAsciiHeader[] = "@BDC ST\r\n";   // 9 bytes
const int kBinaryHeaderBytes = 10;
const int kAsciiHeaderBytes = 9;
// A channel that, like channel 0, keeps the table's buttons in CreateStatusObject.
const DWORD kLocalChannel = 0x10000005;

bool StartsWith(const BYTE* reply, int length, const char* header, int count)
{
    return length >= count && memcmp(reply, header, count) == 0;
}

// Level byte of an "@BDC ST2" ink entry.
BYTE BinaryInkLevel(BYTE level)
{
    // The letters mark the same states as the text form's NA, RE/WE and CI, and they must be
    // caught before the cap. 'i', 'n', 'r' and 'w' are all above 100 and would otherwise read as a
    // full 100; a number such as 125 is cut to 100.
    switch (level) {
    case 'n':
        return 0xFF;
    case 'r':
    case 'w':
        return 0xFE;
    case 'i':
        return 0xFD;
    default:
        return level > 100 ? 100 : level;
    }
}

// Cartridge ink code of an ink entry: its own ink code when it is one, else
// the one that belongs to its colour code; false for neither.
bool CartridgeInkCode(BYTE ink, BYTE colour, WORD& code)
{
    // The two tables pair up by index: ink 7 with colour 3 is no ink code, but colour 3 sits at
    // index 1 and gives ink code 5, while ink 4 is kept as it is.
    static const BYTE inkCodes[] = {3, 5, 4, 1};
    static const BYTE colourCodes[] = {1, 3, 2, 0};
    for (BYTE known : inkCodes)
        if (ink == known) {
            code = ink;
            return true;
        }
    for (int i = 0; i < 4; ++i)
        if (colour == colourCodes[i]) {
            code = inkCodes[i];
            return true;
        }
    return false;
}

// Big-endian number of a field; only the last four bytes of a longer one fit.
int BigEndianNumber(const BYTE* data, int count)
{
    // Bytes 01 02 give 258; with more than four bytes, the earlier ones shift out of the DWORD.
    DWORD value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | data[i];
    return static_cast<int>(value);
}

// Decodes the ink entries of a type-0x0F field; false fails the reply.
bool DecodeInkField(const BYTE* data, int count, StatusBuffer& buffer)
{
    if (count < 1)
        return false;
    // The first byte chooses the entry size. Each entry is ink code, colour code and level, plus
    // one extra byte in 4-byte entries. Ten bytes with a first byte of 3 hold three entries.
    const int entryBytes = data[0] == 4 ? 4 : 3;
    // A partial entry means the field was cut: none of it can be trusted.
    if ((count - 1) % entryBytes != 0)
        return false;
    for (int at = 1; at < count; at += entryBytes) {
        // The counts are not reset here, so a second ink field appends after the first; the ink
        // and cartridge counts advance together.
        const int i = buffer.bInkCount;
        if (i >= StatusBuffer::MaxInks || buffer.bCartridgeCount >= StatusBuffer::MaxInks)
            return false;
        const BYTE ink = data[at];
        const BYTE colour = data[at + 1];
        WORD code;
        if (!CartridgeInkCode(ink, colour, code))
            return false;
        buffer.wCartridgeInkCode[buffer.bCartridgeCount] = code;
        buffer.wCartridgeColorCode[buffer.bCartridgeCount] = colour;
        buffer.bInkLevel[i] = BinaryInkLevel(data[at + 2]);
        if (entryBytes == 4)
            buffer.bExtra[i] = data[at + 3];
        ++buffer.bInkCount;
        ++buffer.bCartridgeCount;
    }
    return true;
}

// Decodes a type-0x19 field; false fails the reply.
bool DecodeJobField(const BYTE* data, int count, StatusBuffer& buffer)
{
    if (count < 1)
        return false;
    if (data[0] > 3)
        return true; // a job type of another kind: skipped
    if (count < 5)
        return false;
    // The job ID is little-endian: 10 27 00 00 gives 10000.
    buffer.dwJobID = static_cast<DWORD>(data[1]) | static_cast<DWORD>(data[2]) << 8 |
                     static_cast<DWORD>(data[3]) << 16 | static_cast<DWORD>(data[4]) << 24;
    int nameBytes = count - 5;
    if (nameBytes > StatusBuffer::JobNameBytes - 1)
        nameBytes = StatusBuffer::JobNameBytes - 1;
    // Zeroing first keeps the name terminated, since at most JobNameBytes - 1 bytes are copied.
    memset(buffer.szJobName, 0, sizeof(buffer.szJobName));
    memcpy(buffer.szJobName, data + 5, nameBytes);
    return true;
}

// Scanner of the "@BDC ST" form; every read is checked against the reply end.
class CAsciiScanner
{
public:
    CAsciiScanner(const BYTE* reply, int length) : m_reply(reply), m_length(length) {}

    int Position() const { return m_pos; }
    void Skip() { ++m_pos; }
    bool AtEnd() const { return m_pos >= m_length; }
    BYTE Current() const { return m_reply[m_pos]; }
    void MoveTo(int pos) { m_pos = pos; }

    // Takes the tag when it starts here (letters compared ignoring case).
    bool TakeTag(const char* tag)
    {
        // Only the reply is upper-cased, so tags must be passed in capitals.
        const int count = static_cast<int>(strlen(tag));
        if (m_length - m_pos < count)
            return false;
        for (int i = 0; i < count; ++i) {
            BYTE c = m_reply[m_pos + i];
            if (c >= 'a' && c <= 'z')
                c = static_cast<BYTE>(c - 'a' + 'A');
            if (c != static_cast<BYTE>(tag[i]))
                return false;
        }
        m_pos += count;
        return true;
    }

    // Takes the character when it is next.
    bool Take(char c)
    {
        if (AtEnd() || m_reply[m_pos] != static_cast<BYTE>(c))
            return false;
        ++m_pos;
        return true;
    }

    // Takes two exact characters when they are next.
    bool TakePair(const char* pair)
    {
        if (m_length - m_pos < 2 || m_reply[m_pos] != static_cast<BYTE>(pair[0]) ||
            m_reply[m_pos + 1] != static_cast<BYTE>(pair[1]))
            return false;
        m_pos += 2;
        return true;
    }

    // Two hexadecimal digits (HexPairToByte).
    bool TakeHexByte(BYTE& value)
    {
        if (m_length - m_pos < 2)
            return false;
        const int high = HexDigitValue(m_reply[m_pos]);
        const int low = HexDigitValue(m_reply[m_pos + 1]);
        if (high < 0 || low < 0)
            return false;
        value = static_cast<BYTE>(high << 4 | low);
        m_pos += 2;
        return true;
    }

private:
    const BYTE* m_reply; // not owned
    int m_length;
    // Scanning starts just past the text header, which ConvertStatusInfo has already matched.
    int m_pos = kAsciiHeaderBytes;
};

// "hh;" of the one-byte tags.
bool ScanByteTag(CAsciiScanner& scan, BYTE& value)
{
    // "1A;" gives 0x1A; a missing ';' fails the tag.
    return scan.TakeHexByte(value) && scan.Take(';');
}

// "IQ:" levels up to ';'.
bool ScanInkLevels(CAsciiScanner& scan, StatusBuffer& buffer)
{
    buffer.bInkCount = 0;
    // The loop ends only at ';': reaching the reply end fails every branch below and returns
    // false. "NA3264;" gives 0xFF, 50 and 100, and a hex level such as 7F (127) is cut to 100.
    while (!scan.Take(';')) {
        if (buffer.bInkCount >= StatusBuffer::MaxInks)
            return false;
        BYTE level;
        if (scan.TakePair("NA"))
            level = 0xFF;
        else if (scan.TakePair("RE") || scan.TakePair("WE"))
            level = 0xFE;
        else if (scan.TakePair("CI"))
            level = 0xFD;
        else if (scan.TakeHexByte(level))
            level = level > 100 ? 100 : level;
        else
            return false;
        buffer.bInkLevel[buffer.bInkCount++] = level;
    }
    return true;
}

// "WR:" codes, optionally separated by commas, up to ';'.
bool ScanWarnings(CAsciiScanner& scan, StatusBuffer& buffer)
{
    buffer.bWarningCount = 0;
    while (!scan.Take(';')) {
        // Room for 30: a 31st code fails the reply.
        BYTE code;
        if (buffer.bWarningCount >= StatusBuffer::MaxWarnings - 1 || !scan.TakeHexByte(code))
            return false;
        buffer.bWarningCode[buffer.bWarningCount++] = code;
        // The comma is optional, so "10,41;" and "1041;" both give the codes 0x10 and 0x41.
        scan.Take(',');
    }
    return true;
}

// "INK:" four-digit codes, optionally separated by commas, up to ';'; the
// eleventh to twentieth fill the colour codes.
bool ScanCartridges(CAsciiScanner& scan, StatusBuffer& buffer)
{
    buffer.bCartridgeCount = 0;
    while (!scan.Take(';')) {
        BYTE high, low;
        if (buffer.bCartridgeCount >= 2 * StatusBuffer::MaxInks || !scan.TakeHexByte(high) || !scan.TakeHexByte(low))
            return false;
        // Two hex bytes form one code: "0102" gives 0x0102.
        const WORD code = static_cast<WORD>(high << 8 | low);
        const int i = buffer.bCartridgeCount++;
        if (i < StatusBuffer::MaxInks)
            buffer.wCartridgeInkCode[i] = code;
        else
            buffer.wCartridgeColorCode[i - StatusBuffer::MaxInks] = code;
        scan.Take(',');
    }
    return true;
}

} // namespace

CStatusInfo::~CStatusInfo() = default;

int CStatusInfo::Initialize(LPCWSTR dataFile)
{
    // A null name empties the path, which turns trouble-dialog information off; the result is
    // always 1.
    if (dataFile)
        m_strDataFile = dataFile;
    else
        m_strDataFile.Empty();
    return 1;
}

CPrinterStatus* CStatusInfo::CreateStatusObject(DWORD channel, const BYTE* reply, int length, int forcedStatusNo,
                                                BOOL forceButtons, DWORD option)
{
    CTraceScope trace(L"CStatusInfo::CreateStatusObject");
    trace.Write(L"Channel : %08x\n", channel);

    // Only the BDC and HBM kinds read the reply; for any other kind it is ignored and the status
    // number stays -1.
    const int kind = GetChannelReplyKind(channel);
    int statusNo = -1;
    StatusBuffer buffer;
    memset(&buffer, 0, sizeof(buffer));
    bool hasBuffer = false;

    if (reply) {
        if (kind == REPLY_KIND_BDC) {
            // A reply that fails to decode yields no object at all, not a fallback status.
            if (!ConvertStatusInfo(reply, length, buffer))
                return nullptr;
            statusNo = GetStatusNo(buffer);
            buffer.dwWarningMask = GetWarningBits(buffer);
            buffer.dwInkConditionMask = GetInkConditionBits(buffer, CurrentModelSettings().INKCOLORNUM);
            hasBuffer = true;
        } else if (kind == REPLY_KIND_HBM) {
            if (!ConvertHbmStatus(reply, length, statusNo))
                return nullptr;
        }
    }

    // A forced number other than 0 overrides whatever the reply gave.
    if (forcedStatusNo != 0) {
        statusNo = forcedStatusNo;
        trace.Write(L"StatusNo : %d\n", statusNo);
    }

    // When the number has no row, the row for -1 of the same kind is used; with neither, no object
    // is made.
    int row = SearchStatusInfo(kind, statusNo);
    if (row == -1)
        row = SearchStatusInfo(kind, -1);
    if (row == -1)
        return nullptr;
    // This is a copy, so the button changes below leave the shared table untouched.
    StatusInfoEntry statusInfo = StatusInfoTable[row];

    // The offline cancel button is kept only while a job is queued or the queue cannot be asked.
    // Other non-empty button sets are rewritten for forced buttons or any channel other than 0 and
    // kLocalChannel. The main button becomes STOP when option is 0 or it was the discharge-paper
    // button, and the sub button is dropped.
    if (statusInfo.nSubButtonId == STATUS_BUTTON_INK_OFFLINE_CANCEL) {
        trace.Write(L"Status is Offline\n");
        if (!HasQueuedJobs()) {
            trace.Write(L"Job Not found\n");
            statusInfo.nSubButtonId = 0;
        }
    } else if ((forceButtons || (channel != 0 && channel != kLocalChannel)) &&
               !(statusInfo.nMainButtonId == STATUS_BUTTON_NONE && statusInfo.nSubButtonId == 0)) {
        trace.Write(L"Button info changing\n");
        if (option == 0 || statusInfo.nMainButtonId == STATUS_BUTTON_DISCHARGE_PAPER)
            statusInfo.nMainButtonId = STATUS_BUTTON_STOP;
        statusInfo.nSubButtonId = 0;
    }

    const StatusCategoryEntry* category = StatusCategoryTable;
    while (category->nCategory != 0 && category->nCategory != statusInfo.nCategory)
        ++category;
    // Every category that a status row names is in the table; the end row
    // would stand for one that is not.

    TroubleDialogInfo troubleInfo;
    if (!m_strDataFile.IsEmpty())
        SetTroubleDialogInfo(statusInfo, troubleInfo);

    CPrinterStatus* status =
        new (std::nothrow) CPrinterStatus(hasBuffer ? &buffer : nullptr, statusInfo, *category, troubleInfo, option);
    if (status)
        trace.Write(L"CreateStatusObject success\n");
    return status;
}

// Whether the printer's queue holds a job; true when it cannot be asked, so
// that the offline status keeps its cancel button.
bool CStatusInfo::HasQueuedJobs() const
{
    if (CurrentBaseInfo().PrinterName.IsEmpty())
        return true;
    CPrinterHandle printer(CurrentBaseInfo().PrinterName);
    if (!printer.Get())
        return true;
    BYTE probe[1];
    DWORD needed = 0;
    DWORD returned = 0;
    // This asks for job 0, one job at level 2, into a one-byte block. The block is too small for
    // any job, so the call only reports the bytes it would need, which stay 0 when the queue is
    // empty.
    SystemCalls().pfnEnumJobsW(printer.Get(), 0, 2, 1, probe, sizeof(probe), &needed, &returned);
    return needed != 0;
}

BOOL CStatusInfo::CheckPrinterOffline(LPCWSTR printer)
{
    CTraceScope trace(L"CStatusInfo::CheckPrinterOffline");
    CPrinterHandle handle(printer);
    if (!handle.Get())
        return FALSE;
    CSpoolerBuffer block;
    if (!block.FetchPrinterInfo2(handle.Get()))
        return FALSE;
    const PRINTER_INFO_2W* info = reinterpret_cast<const PRINTER_INFO_2W*>(block.Data());
    trace.Write(L"Printer Attributes : %08X\n", info->Attributes);
    trace.Write(L"Printer Status : %08X\n", info->Status);
    // Only the work-offline attribute decides; the status bits are traced but not tested.
    if (!(info->Attributes & PRINTER_ATTRIBUTE_WORK_OFFLINE))
        return FALSE;
    trace.Write(L"Printer is Offline !!\n");
    return TRUE;
}

int CStatusInfo::SearchStatusInfo(int kind, int statusNo)
{
    CTraceScope trace(L"CStatusInfo::SearchStatusInfo");
    // The loop has no bound: the table must end with a row of REPLY_KIND_NONE and -1. The match is
    // tested before the end mark, so searching for that pair returns the end row itself.
    for (int row = 0;; ++row) {
        const StatusInfoEntry& entry = StatusInfoTable[row];
        const bool endRow = entry.nReplyKind == REPLY_KIND_NONE && entry.nStatusNo == -1;
        if (entry.nReplyKind == kind && entry.nStatusNo == statusNo) {
            trace.Write(L"StatusInfo Table index : %d\n", row);
            return row;
        }
        if (endRow)
            return -1;
    }
}

int CStatusInfo::GetStatusNo(const StatusBuffer& buffer)
{
    CTraceScope trace(L"CStatusInfo::GetStatusNo");
    int warningCount = buffer.bWarningCount;
    if (warningCount > StatusBuffer::MaxWarnings)
        warningCount = StatusBuffer::MaxWarnings;
    int selected = -1;
    // The chosen warning is the first code whose high nibble is 2, else 4, then 3, then 1, else
    // the first code. For 0x15, 0x41, 0x33 no nibble is 2, so 0x41 is chosen.
    if (warningCount > 0) {
        static const int priorities[] = {2, 4, 3, 1};
        for (int priority : priorities) {
            for (int i = 0; i < warningCount && selected < 0; ++i)
                if (buffer.bWarningCode[i] >> 4 == priority)
                    selected = buffer.bWarningCode[i];
            if (selected >= 0)
                break;
        }
        if (selected < 0)
            selected = buffer.bWarningCode[0];
    }
    const DWORD inkMask = GetInkConditionBits(buffer, CurrentModelSettings().INKCOLORNUM);

    // Rows are tried in order and the first match wins. -2 accepts any status or error code. A
    // warning of -1 requires no warnings, one of 0 or more requires that code as the chosen one,
    // and other negatives accept any. A non-zero ink mask needs a shared bit. No match gives 0.
    for (int row = 0; row < StatusCodeTableRows; ++row) {
        const StatusCodeEntry& entry = StatusCodeTable[row];
        if (entry.nStatus != -2 && static_cast<BYTE>(entry.nStatus) != buffer.bStatusCode)
            continue;
        if (entry.nError != -2 && static_cast<BYTE>(entry.nError) != buffer.bErrorCode)
            continue;
        if (entry.nWarning == -1 && warningCount != 0)
            continue;
        if (entry.nWarning >= 0 && (warningCount == 0 || entry.nWarning != selected))
            continue;
        if (entry.dwInkMask != 0 && (entry.dwInkMask & inkMask) == 0)
            continue;
        trace.Write(L"StatusCode Table index : %d\n", row);
        return entry.wStatusNo;
    }
    return 0;
}

int CStatusInfo::ConvertStatusInfo(const BYTE* reply, int length, StatusBuffer& buffer)
{
    // The buffer is reset first, so a failed conversion leaves no stale values.
    InitStatusBuffer(buffer);
    if (!reply || length <= 0)
        return 0;
    if (StartsWith(reply, length, kBinaryHeader, kBinaryHeaderBytes))
        return ConvertBinaryStatus(reply, length, buffer);
    if (StartsWith(reply, length, kAsciiHeader, kAsciiHeaderBytes))
        return ConvertAsciiStatus(reply, length, buffer);
    return 0;
}

int CStatusInfo::ConvertBinaryStatus(const BYTE* reply, int length, StatusBuffer& buffer)
{
    CTraceScope trace(L"CStatusInfo::ConvertBinaryStatus");
    trace.Write(L"iBuffSize = %d\n", length);
    if (!reply || length <= kBinaryHeaderBytes + 1)
        return 0;
    trace.WriteHex(reply, length, L"Binary Status Reply:");
    // Bytes 10 and 11 are the little-endian size of the field area: 20 00 declares 32 bytes. The
    // length check above makes sure both bytes exist.
    const int declared = reply[10] | reply[11] << 8;
    if (declared == 0)
        return 0;

    const BYTE* area = reply + kBinaryHeaderBytes + 2;
    const int areaBytes = length - (kBinaryHeaderBytes + 2);
    bool statusSeen = false;
    // Each field is a type, a count and count data bytes. The walk runs while the offset is below
    // the declared size but tests each field against the bytes really received, so a declared size
    // larger than the reply fails. A field 01 01 00 sets status code 0.
    for (int index = 0; index < declared;) {
        if (areaBytes - index < 2)
            return 0;
        const BYTE type = area[index];
        const int count = area[index + 1];
        if (areaBytes - index - 2 < count)
            return 0;
        const BYTE* data = area + index + 2;
        index += 2 + count;

        switch (type) {
        case 0x01:
            if (count < 1)
                return 0;
            buffer.bStatusCode = data[0];
            statusSeen = true;
            break;
        case 0x02:
            if (count < 1)
                return 0;
            buffer.bErrorCode = data[0];
            break;
        case 0x04: {
            // At most MaxWarnings codes are kept, and the count reflects only those stored.
            const int stored = count < StatusBuffer::MaxWarnings ? count : StatusBuffer::MaxWarnings;
            memcpy(buffer.bWarningCode, data, stored);
            buffer.bWarningCount = static_cast<BYTE>(stored);
            break;
        }
        case 0x0F:
            if (!DecodeInkField(data, count, buffer))
                return 0;
            break;
        case 0x13:
            if (count < 1)
                return 0;
            // Only 0x81 asks for cancelling; any other value clears the request.
            buffer.dwCancelRequest = data[0] == 0x81 ? 1 : 0;
            break;
        case 0x19:
            if (!DecodeJobField(data, count, buffer))
                return 0;
            break;
        // An empty number field reads as 0.
        case 0x0E:
            buffer.nRcCode = BigEndianNumber(data, count);
            break;
        case 0x24:
            buffer.nLogoResult = BigEndianNumber(data, count);
            break;
        case 0x1F:
            // The full field length is recorded even when only ChipFieldBytes bytes are copied.
            buffer.dwChipFieldLength = static_cast<DWORD>(count);
            memcpy(buffer.bChipField, data,
                   count < StatusBuffer::ChipFieldBytes ? count : StatusBuffer::ChipFieldBytes);
            break;
        default:
            break;
        }
    }
    // Without a status field (type 0x01), the reply fails.
    return statusSeen ? 1 : 0;
}

int CStatusInfo::ConvertAsciiStatus(const BYTE* reply, int length, StatusBuffer& buffer)
{
    if (!reply)
        return 0;
    CAsciiScanner scan(reply, length);
    bool statusSeen = false;
    while (!scan.AtEnd()) {
        const BYTE c = scan.Current();
        // 0x0C or 0xFF ends the reply; only a reply that had an ST: tag succeeds.
        if (c == 0x0C || c == 0xFF)
            return statusSeen ? 1 : 0;
        BYTE value;
        if (scan.TakeTag("ST:")) {
            if (!ScanByteTag(scan, buffer.bStatusCode))
                return 0;
            statusSeen = true;
        } else if (scan.TakeTag("ER:")) {
            if (!ScanByteTag(scan, buffer.bErrorCode))
                return 0;
        } else if (scan.TakeTag("IQ:")) {
            if (!ScanInkLevels(scan, buffer))
                return 0;
        } else if (scan.TakeTag("WR:")) {
            if (!ScanWarnings(scan, buffer))
                return 0;
        } else if (scan.TakeTag("RC:")) {
            if (!ScanByteTag(scan, buffer.bRcByte))
                return 0;
        } else if (scan.TakeTag("INK:")) {
            if (!ScanCartridges(scan, buffer))
                return 0;
        } else if (scan.TakeTag("CA:")) {
            if (!ScanByteTag(scan, value))
                return 0;
            buffer.dwCancelRequest = value == 0x81 ? 1 : 0;
        } else {
            // Anything that is not a known tag, such as a separator, is passed over one byte at a
            // time.
            scan.Skip();
        }
    }
    // No terminator inside the reply.
    return 0;
}

int CStatusInfo::ConvertHbmStatus(const BYTE* reply, int length, int& statusNo)
{
    if (!reply || length < 3)
        return 0;
    static const char letters[] = "hbm";
    // OR 0x20 lowers capitals, so "HBM" and "hbm" both pass.
    for (int i = 0; i < 3; ++i)
        if ((reply[i] | 0x20) != letters[i])
            return 0;
    // Fields of type, count and data follow. Type 0xFE gives the status number from its first data
    // byte and ends the walk, while type 0xFF or a field past the end fails. "hbm" 01 02 00 00 FE
    // 01 07 gives 7.
    for (int at = 3;;) {
        if (length - at < 2)
            return 0;
        const BYTE type = reply[at];
        const int count = reply[at + 1];
        if (length - at - 2 < count || type == 0xFF)
            return 0;
        if (type == 0xFE) {
            if (count < 1)
                return 0;
            statusNo = reply[at + 2];
            return 1;
        }
        at += 2 + count;
    }
}

DWORD CStatusInfo::GetInkConditionBits(const StatusBuffer& buffer, int inkColorNum)
{
    // Levels past the reply's own count were never reported: their zeros are
    // not empty inks.
    int inks = inkColorNum < 8 ? inkColorNum : 8;
    if (inks > buffer.bInkCount)
        inks = buffer.bInkCount;
    DWORD mask = 0;
    // Each ink has four bits, ink i at bits 4i to 4i+3, so eight inks fill the DWORD. With 6
    // colours but 4 reported levels only 4 are tested, and an empty second ink sets
    // kInkConditionEmpty << 4.
    for (int i = 0; i < inks; ++i) {
        switch (buffer.bInkLevel[i]) {
        case 0:
            mask |= kInkConditionEmpty << (4 * i);
            break;
        case 0xFE:
            mask |= kInkConditionUnknown << (4 * i);
            break;
        case 0xFF:
            mask |= kInkConditionMissing << (4 * i);
            break;
        case 0xFD:
            mask |= kInkConditionUnrecognised << (4 * i);
            break;
        default:
            break;
        }
    }
    return mask;
}

DWORD CStatusInfo::GetWarningBits(const StatusBuffer& buffer)
{
    int count = buffer.bWarningCount;
    if (count > StatusBuffer::MaxWarnings)
        count = StatusBuffer::MaxWarnings;
    DWORD mask = 0;
    // The table ends with a code of 0. Every row that matches a warning sets its bit, so repeated
    // codes or rows simply OR together.
    for (int i = 0; i < count; ++i)
        for (const WarningBitEntry* row = WarningBitTable; row->bWarningCode != 0; ++row)
            if (row->bWarningCode == buffer.bWarningCode[i])
                mask |= 1u << row->bBit;
    return mask;
}

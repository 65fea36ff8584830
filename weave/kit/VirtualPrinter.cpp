/*
 * Models a printer that takes the engine's command stream, checks every command and raster row
 * against a Config, and paints the dots into sparse per-plane images, one set per page. Receive is
 * the output callback path: each call must carry exactly one item, and the carriage-return and
 * more flags are checked against that item. Write parses a whole buffer with no flag checks. Both
 * go through ParseItem, which, by the m_expect state, reads a command, the next raster row or the
 * rest of a page-start list. Apply validates each command and updates PageState (rows fed, head
 * position, current plane, pitch) or opens a Block. PrintRow places each row's dots and rejects
 * any cell printed twice. Fail keeps only the first error, and every later call returns false once
 * Ok() is false.
 */
#include "VirtualPrinter.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <stdexcept>

namespace {

constexpr std::uint8_t kEsc = 0x1B;
// Relative horizontal moves and 16-bit feeds may be at most this value.
constexpr std::int64_t kShortLimit = 0x3FFF;   // largest short feed or relative move
constexpr std::int64_t kLongLimit = 0x8000000; // long feeds and absolute positions stay below
constexpr long kWidestRow = 1L << 20;          // columns kept per image row (364 inches at 2880 dpi)

// Little-endian 16-bit read, the byte order of every multi-byte parameter parsed here.
unsigned U16(const std::uint8_t* p)
{
    return p[0] | (p[1] << 8);
}

// The top byte is widened before shifting so a value of 0x80 or more does not shift into the sign
// bit of int.
std::uint32_t U32(const std::uint8_t* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::string Hex(unsigned value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

// Pixels are packed from the most significant bit down. At 2 bits, pixel 5 is bit 10, so byte 1
// shifted by 8 - 2 - 2 = 4.
int Pixel(const std::vector<std::uint8_t>& row, long k, int bitsPerPixel)
{
    const long bit = k * bitsPerPixel;
    const int shift = 8 - bitsPerPixel - static_cast<int>(bit % 8);
    return (row[bit / 8] >> shift) & ((1 << bitsPerPixel) - 1);
}

} // namespace

// ---------------------------------------------------------------------------
// CPlaneImage

void CVirtualPrinter::CPlaneImage::Set(long row, long column, int value)
{
    if (column < 0)
        throw std::invalid_argument("negative column");
    auto it = m_rows.find(row);
    if (it == m_rows.end()) {
        if (value == 0)
            return;
        it = m_rows.emplace(row, std::vector<std::uint8_t>()).first;
    }
    std::vector<std::uint8_t>& cells = it->second;
    if (static_cast<std::size_t>(column) >= cells.size()) {
        if (value == 0)
            return;
        cells.resize(static_cast<std::size_t>(column) + 1, 0);
    }
    std::uint8_t& cell = cells[static_cast<std::size_t>(column)];
    if (cell != 0)
        --m_dots;
    cell = static_cast<std::uint8_t>(value);
    if (cell != 0)
        ++m_dots;
}

// Any cell that is not stored, including a negative column, reads as 0.
int CVirtualPrinter::CPlaneImage::Get(long row, long column) const
{
    const auto it = m_rows.find(row);
    if (it == m_rows.end() || column < 0 || static_cast<std::size_t>(column) >= it->second.size())
        return 0;
    return it->second[static_cast<std::size_t>(column)];
}

// Creates the row if needed and grows it to at least width cells; it never shrinks.
std::vector<std::uint8_t>& CVirtualPrinter::CPlaneImage::Cells(long row, std::size_t width)
{
    std::vector<std::uint8_t>& cells = m_rows[row];
    if (cells.size() < width)
        cells.resize(width, 0);
    return cells;
}

// The pixel count comes from whole bytes (3 bytes at 2 bits give 12 pixels). mirrored writes pixel
// k to column firstColumn + pixels - 1 - k. Zero pixels are skipped, so they leave existing cells
// unchanged.
void CVirtualPrinter::CPlaneImage::AddPackedRow(long row, long firstColumn, const std::uint8_t* bytes,
                                                std::size_t length, int bitsPerPixel, bool mirrored)
{
    const std::vector<std::uint8_t> packed(bytes, bytes + length);
    const long pixels = static_cast<long>(length) * 8 / bitsPerPixel;
    for (long k = 0; k < pixels; ++k) {
        const int value = Pixel(packed, k, bitsPerPixel);
        if (value != 0)
            Set(row, firstColumn + (mirrored ? pixels - 1 - k : k), value);
    }
}

// ---------------------------------------------------------------------------
// Config

CVirtualPrinter::Config::Config()
{
    // Maps from colour command keys to planes: single bytes for the one-byte form, p[5] * 256 +
    // p[6] for the two-byte form.
    colourBytes = {{0x00, 0}, {0x02, 1}, {0x01, 2}, {0x04, 3}};
    colourPairs = {{0x0000, 0}, {0x0002, 1}, {0x0001, 2}, {0x0004, 3}, {0x0102, 4}, {0x0101, 5}};
    UseColourTable(0);
}

void CVirtualPrinter::Config::UseColourTable(int table)
{
    // One code list per extended colour table; table 3 has none and is rejected below.
    static const std::vector<int> codes[5] = {
        {0x00, 0x02, 0x01, 0x04, 0x12, 0x11, 0x24},
        {0x00, 0x02, 0x01, 0x04, 0x12, 0x11, 0x10},
        {0x00, 0x02, 0x01, 0x04, 0x40, 0x42, 0x41, 0x44},
        {},
        {0x00, 0x02, 0x01, 0x04, 0x07, 0x08},
    };
    if (table < 0 || table > 4 || table == 3)
        throw std::invalid_argument("colour-code table without a fixed code list");
    extendedColours.clear();
    const std::vector<int>& list = codes[table];
    for (std::size_t i = 0; i < list.size(); ++i) {
        ColourTarget target;
        // Table 2 lists eight codes. The first four name planes 0 to 3; the next four name the
        // same planes again, shifted by half the nozzle pitch. For example, i = 5 is plane 1, odd
        // half.
        target.plane = static_cast<int>(table == 2 ? i % 4 : i);
        target.oddHalf = table == 2 && i >= 4;
        extendedColours[list[i]] = target;
    }
}

// Indices past the end read as 0, and index 9 is not read. positionUnit changes only when index 6
// is set; otherwise it keeps its value, which the constructor turns into hRes when it is 0.
void CVirtualPrinter::Config::ApplyOptions(const std::vector<int>& options)
{
    const auto option = [&](std::size_t i) { return i < options.size() ? options[i] : 0; };
    twoByteColour = option(0) == 12;
    crAfterPlane = option(1) != 0;
    subDotPositioning = option(2) != 0;
    extendedRaster = option(3) != 0;
    absolutePosition = option(4) != 0;
    longFeed = option(5) != 0;
    if (option(6) != 0)
        positionUnit = hRes; // full units: positions count image columns
    passEndMode = option(7);
    pageStartKind = option(8);
    directionAllowed = option(10) != 0;
    // The extended colour table comes from index 11 and is taken only with extended raster; a
    // value outside 0 to 4, or 3, throws.
    if (extendedRaster)
        UseColourTable(option(11));
}

// ---------------------------------------------------------------------------
// Input

CVirtualPrinter::CVirtualPrinter(const Config& config) : m_config(config)
{
    // The default position unit is one image column. planeRowOffset is padded with zeros, or cut,
    // to one entry per plane, and a negative plane count is treated as 0. The first page's images
    // are created here, so Plane(0, p) exists before any input.
    if (m_config.positionUnit == 0)
        m_config.positionUnit = m_config.hRes;
    m_config.planeRowOffset.resize(static_cast<std::size_t>(std::max(m_config.planes, 0)), 0);
    m_pages.emplace_back(static_cast<std::size_t>(std::max(m_config.planes, 0)));
}

// Only the first error and its byte offset are kept. The result is always false, so callers can
// return it directly.
bool CVirtualPrinter::Fail(std::size_t offset, const std::string& message)
{
    if (m_error.empty()) {
        m_errorOffset = offset;
        m_error = "byte " + std::to_string(offset) + ": " + message;
    }
    return false;
}

// The command is filed under the current page, the last one in m_pages.
void CVirtualPrinter::Log(int type, std::size_t at, std::vector<std::int64_t> values)
{
    Command command;
    command.offset = at;
    command.page = m_pages.size() - 1;
    command.type = type;
    command.values = std::move(values);
    m_commands.push_back(std::move(command));
}

// Only the low 32 bits of length and the low 16 bits of more are used. More must be set after a
// raster header and after each row except the last of its block, and must be clear elsewhere. On a
// block's last row, halfBlocks accepts either value.
bool CVirtualPrinter::Receive(const void* bytes, std::uint64_t length, std::uint64_t isCR, std::uint64_t more)
{
    if (!Ok())
        return false;
    const std::size_t size = static_cast<std::size_t>(length & 0xFFFFFFFFu);
    const bool moreFlag = (more & 0xFFFF) != 0;
    const std::size_t at = m_offset;
    if (size == 0 || bytes == nullptr)
        return Fail(at, "empty callback");
    if (isCR > 1)
        return Fail(at, "carriage-return flag " + std::to_string(isCR));
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    std::size_t used = 0;
    Item item;
    const bool wasCommand = m_expect == Expect::Command;
    if (!ParseItem(p, size, at, used, item))
        return false;
    // Bytes left after the one item fail, because the callback contract here is one item per call.
    if (used != size)
        return Fail(at + used, std::to_string(size - used) + " bytes after the command in one callback");
    // The offset moves on before the flag checks, and those errors still report the item's own
    // start.
    m_offset += size;
    if ((isCR == 1) != (item.type == 12))
        return Fail(at, isCR == 1 ? "carriage-return flag on a command other than 0D"
                                  : "carriage return without the carriage-return flag");
    bool wantMore = false;
    bool either = false;
    if (item.type == 4 || item.type == 17) {
        wantMore = true;
    } else if (item.type == 3 && !wasCommand && m_expect == Expect::Row) {
        wantMore = true; // more rows of the block follow
    } else if (item.type == 3 && item.lastRow) {
        either = m_config.halfBlocks;
    }
    if (!either && moreFlag != wantMore)
        return Fail(at, std::string("more flag ") + (moreFlag ? "1" : "0") + " where " + (wantMore ? "1" : "0") +
                            " belongs");
    return true;
}

// Static callback shape: the user value carries the printer pointer. It returns 1 when the item
// was accepted and 0 on a null pointer or any failure.
std::int64_t CVirtualPrinter::OutputTo(const void* bytes, std::uint64_t length, std::uint64_t isCR, std::uint64_t user,
                                       std::uint64_t more)
{
    auto* printer = reinterpret_cast<CVirtualPrinter*>(static_cast<std::uintptr_t>(user));
    return printer != nullptr && printer->Receive(bytes, length, isCR, more) ? 1 : 0;
}

// Parses any number of items back to back; an item cut off at the buffer end fails, and nothing
// carries over to the next call.
bool CVirtualPrinter::Write(const void* bytes, std::size_t length)
{
    if (!Ok())
        return false;
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    std::size_t pos = 0;
    while (pos < length) {
        std::size_t used = 0;
        Item item;
        if (!ParseItem(p + pos, length - pos, m_offset, used, item))
            return false;
        pos += used;
        m_offset += used;
    }
    return true;
}

// A page may close only with no raster block and no page-start list open, with the pass-end marker
// sent after the last raster in pass-end mode 1, and with no plane waiting for its carriage
// return.
bool CVirtualPrinter::CheckPageClosed(std::size_t at)
{
    if (m_expect == Expect::Row)
        return Fail(at, "raster block cut off after " + std::to_string(m_block.rowsDone) + " of " +
                            std::to_string(m_block.rows) + " rows");
    if (m_expect == Expect::List)
        return Fail(at, "page-start list cut off, " + std::to_string(m_listLeft) + " bytes missing");
    if (m_config.passEndMode == 1 && m_page.rasterSinceMarker)
        return Fail(at, "last pass of the page without the pass-end marker");
    return CheckCarriageReturn(at, -1);
}

// With a carriage return after every plane, nothing but the odd half of the same
// plane may follow a plane's raster before that return.
bool CVirtualPrinter::CheckCarriageReturn(std::size_t at, int nextPlane)
{
    // nextPlane -1 means nothing may follow. planeSinceCR is -1 right after a carriage return, and
    // passing the same plane lets that plane's odd-half block follow.
    if (!m_config.crAfterPlane || m_page.planeSinceCR < 0 || nextPlane == m_page.planeSinceCR)
        return true;
    return Fail(at, "plane " + std::to_string(m_page.planeSinceCR) + " not closed by a carriage return");
}

// Each page end appends a fresh set of plane images and clears PageState; form feed (0C) comes
// through here as well.
bool CVirtualPrinter::EndPage()
{
    if (!Ok() || !CheckPageClosed(m_offset))
        return false;
    m_pages.emplace_back(static_cast<std::size_t>(m_config.planes));
    m_page = PageState();
    return true;
}

// Unlike EndPage, no new page is started.
bool CVirtualPrinter::Finish()
{
    return Ok() && CheckPageClosed(m_offset);
}

// ---------------------------------------------------------------------------
// Parsing

bool CVirtualPrinter::ParseItem(const std::uint8_t* p, std::size_t avail, std::size_t at, std::size_t& used, Item& item)
{
    // Inside a block, the next bytes are always one raster row, whatever they look like.
    if (m_expect == Expect::Row)
        return ParseRow(p, avail, at, used, item);
    if (m_expect == Expect::List) {
        // The remaining list bytes must all be present in this call; they are logged as a type 3
        // entry holding the bytes.
        if (avail < m_listLeft)
            return Fail(at + avail,
                        "page-start list cut off, " + std::to_string(m_listLeft - avail) + " bytes missing");
        Log(3, at, std::vector<std::int64_t>(p, p + m_listLeft));
        used = m_listLeft;
        item.type = 3;
        m_listLeft = 0;
        m_expect = Expect::Command;
        return true;
    }
    return ParseCommand(p, avail, at, used, item);
}

bool CVirtualPrinter::ParseCommand(const std::uint8_t* p, std::size_t avail, std::size_t at, std::size_t& used,
                                   Item& item)
{
    // Form feed and carriage return are single bytes with no ESC prefix: types 11 and 12.
    if (p[0] == 0x0C || p[0] == 0x0D) {
        used = 1;
        item.type = p[0] == 0x0C ? 11 : 12;
        return Apply(item.type, p, 1, at);
    }
    if (p[0] != kEsc)
        return Fail(at, "unknown command byte " + Hex(p[0]));
    if (avail < 2)
        return Fail(at, "command cut off after ESC");

    std::size_t length = 0;
    int type = -1;
    switch (p[1]) {
    // Each fixed length below counts the ESC and opcode bytes. For example, 1B 2E takes 8 bytes:
    // flag, pitch, spacing, rows and a 16-bit dot count.
    case 0x72:
        type = 0;
        length = 3;
        break;
    case 0x2E:
        type = 4;
        length = 8;
        break;
    case 0x24:
        type = 8;
        length = 4;
        break;
    case 0x5C:
        type = 9;
        length = 4;
        break;
    case 0x06:
        type = 13;
        length = 2;
        break;
    case 0x69:
        type = 17;
        length = 9;
        break;
    case 0x55:
        type = 22;
        length = 3;
        break;
    // The 1B 28 forms are op, a 16-bit little-endian parameter count at p[3], then that many
    // bytes, so 5 bytes are needed before the count can be read.
    case 0x28: {
        if (avail < 5)
            return Fail(at, "command 1B 28 cut off before its length");
        const unsigned n = U16(p + 3);
        const unsigned op = p[2];
        // Parameter lengths each command takes; type 25's count also covers the list that follows.
        switch (op) {
        case 0x72:
            type = 1;
            break;
        case 0x69:
            // The parameter count chooses the command: 1 byte is type 5 and any other count is
            // type 23; for 0x56 and 0x76, 4 bytes select the 32-bit feeds 18 and 19, and other
            // counts the 16-bit ones.
            type = n == 1 ? 5 : 23;
            break;
        case 0x56:
            type = n == 4 ? 18 : 6;
            break;
        case 0x76:
            type = n == 4 ? 19 : 7;
            break;
        case 0x5C:
            type = 10;
            break;
        case 0x64:
            type = 14;
            break;
        case 0x65:
            type = 15;
            break;
        case 0x44:
            type = 16;
            break;
        case 0x24:
            type = 20;
            break;
        case 0x4B:
            type = 21;
            break;
        case 0x6D:
            type = 24;
            break;
        case 0x66:
            type = 25;
            break;
        default:
            return Fail(at, "unknown command 1B 28 " + Hex(op));
        }
        // want is the only count each type accepts. Type 23 takes 1 to 16 bytes, and type 25 takes
        // any nonzero count, which also covers the list after it.
        unsigned want = 0;
        switch (type) {
        case 1:
        case 6:
        case 7:
        case 15:
            want = 2;
            break;
        case 10:
        case 14:
        case 16:
        case 18:
        case 19:
        case 20:
            want = 4;
            break;
        case 21:
            want = 3;
            break;
        case 5:
        case 24:
            want = 1;
            break;
        case 23:
            if (n == 0 || n > 16)
                return Fail(at + 3, "page-start data of " + std::to_string(n) + " bytes (1 to 16)");
            want = n;
            break;
        case 25:
            if (n == 0)
                return Fail(at + 3, "page-start list count 0");
            want = n;
            break;
        }
        if (n != want)
            return Fail(at + 3, "command 1B 28 " + Hex(op) + " with parameter length " + std::to_string(n) +
                                    " (expected " + std::to_string(want) + ")");
        // Type 25 consumes only its header and the 0x01 byte at p[5]; the other n - 1 list bytes
        // are read later in the List state.
        length = type == 25 ? 6 : 5 + n;
        break;
    }
    default:
        return Fail(at, "unknown command 1B " + Hex(p[1]));
    }
    // A command cut off at the end of the input fails at once; it is not held over for more bytes.
    if (avail < length)
        return Fail(at, "command cut off: " + std::to_string(avail) + " of " + std::to_string(length) + " bytes");
    used = length;
    item.type = type;
    return Apply(type, p, length, at);
}

// Page-start commands must come before any feed or raster block on the page, and each kind only
// once per page.
bool CVirtualPrinter::PageStartOnce(bool& seen, const char* what, std::size_t at)
{
    if (m_page.printing)
        return Fail(at, std::string(what) + " after printing began on the page");
    if (seen)
        return Fail(at, std::string(what) + " sent twice on one page");
    seen = true;
    return true;
}

// Converts value/unit inch into columns at hRes, and the value must land exactly on a column. At
// 720 dpi, 5/360 inch is 10 columns, while 1/1440 inch fails. The width limit is checked before
// exactness.
bool CVirtualPrinter::ToColumns(std::int64_t value, std::int64_t unit, std::size_t at, long& columns)
{
    if (unit <= 0)
        return Fail(at, "position unit " + std::to_string(unit));
    if (value * m_config.hRes / unit >= kWidestRow)
        return Fail(at, "head position beyond column " + std::to_string(kWidestRow - 1));
    const std::int64_t scaled = value * m_config.hRes;
    if (scaled % unit != 0)
        return Fail(at, "position " + std::to_string(value) + "/" + std::to_string(unit) + " inch is off the " +
                            std::to_string(m_config.hRes) + " dpi grid");
    columns = static_cast<long>(scaled / unit);
    return true;
}

// Every command is logged before its checks, so CommandsOfType also lists the one that failed.
bool CVirtualPrinter::Apply(int type, const std::uint8_t* p, std::size_t length, std::size_t at)
{
    PageState& page = m_page;
    const Config& cfg = m_config;
    switch (type) {
    case 0:
    case 1: {
        // Two-byte keys combine the two parameter bytes: 01 02 is 0x0102, which the default pairs
        // map to plane 4.
        const int key = type == 0 ? p[2] : p[5] * 256 + p[6];
        Log(type, at, type == 0 ? std::vector<std::int64_t>{p[2]} : std::vector<std::int64_t>{p[5], p[6]});
        if (cfg.extendedRaster)
            return Fail(at, "colour command with extended raster");
        if (cfg.twoByteColour != (type == 1))
            return Fail(at, type == 1 ? "two-byte colour command where the one-byte form belongs"
                                      : "one-byte colour command where the two-byte form belongs");
        const std::map<int, int>& map = type == 0 ? cfg.colourBytes : cfg.colourPairs;
        const auto it = map.find(key);
        // A known code still fails when it maps to a plane beyond the configured count.
        if (it == map.end() || it->second >= cfg.planes)
            return Fail(at, "colour " + Hex(static_cast<unsigned>(key)) + " names no plane");
        page.classicPlane = it->second;
        return true;
    }
    case 4: {
        // Classic header fields: compress flag, nozzle pitch and dot spacing in 1/3600 inch, rows,
        // and dots per row.
        const int c = p[2], v = p[3], h = p[4], m = p[5];
        const unsigned n = U16(p + 6);
        Log(4, at, {c, v, h, m, n});
        if (cfg.extendedRaster)
            return Fail(at, "classic raster header with extended raster");
        if (c > 1)
            return Fail(at + 2, "compress flag " + std::to_string(c));
        if (m == 0 || n == 0)
            return Fail(at, "raster header with " + std::to_string(m) + " rows of " + std::to_string(n) + " dots");
        if (page.classicPlane < 0)
            return Fail(at, "raster header before any colour command on the page");
        Block block;
        block.plane = page.classicPlane;
        block.compressed = c == 1;
        block.bitsPerPixel = cfg.classicBitsPerPixel;
        block.dots = n;
        // Rows round up to whole bytes: 100 dots at 2 bits take 25 bytes and 101 dots take 26.
        block.rowBytes = (static_cast<std::size_t>(n) * static_cast<std::size_t>(block.bitsPerPixel) + 7) / 8;
        block.rows = m;
        // Pitch and spacing must come to whole image rows and columns. v = 10 at 720 dpi gives
        // 7200 / 3600 = 2 rows between nozzles.
        const std::int64_t pitch = static_cast<std::int64_t>(v) * cfg.vRes;
        const std::int64_t spacing = static_cast<std::int64_t>(h) * cfg.hRes;
        if (v == 0 || pitch % 3600 != 0)
            return Fail(at + 3, "nozzle pitch " + std::to_string(v) + "/3600 inch is off the row grid");
        if (h == 0 || spacing % 3600 != 0)
            return Fail(at + 4, "dot spacing " + std::to_string(h) + "/3600 inch is off the column grid");
        block.pitch = static_cast<long>(pitch / 3600);
        block.spacing = static_cast<long>(spacing / 3600);
        return OpenBlock(block, 0, at);
    }
    case 5:
    case 23: {
        const unsigned n = U16(p + 3);
        Log(type, at, std::vector<std::int64_t>(p + 5, p + 5 + n));
        // Page-start kind 0 forbids these commands; kind 1 allows only the 1-byte form.
        if (cfg.pageStartKind == 0 || (cfg.pageStartKind == 1 && n != 1))
            return Fail(at, "page-start command of " + std::to_string(n) + " bytes with page-start kind " +
                                std::to_string(cfg.pageStartKind));
        return PageStartOnce(page.pageStart, "page-start command", at);
    }
    case 6:
    case 18:
    case 7:
    case 19: {
        // Types 6 and 18 set the paper row absolutely; 7 and 19 add to it. The config decides
        // whether the 16-bit or 32-bit form is allowed.
        const bool longForm = type == 18 || type == 19;
        const std::int64_t n = longForm ? U32(p + 5) : U16(p + 5);
        Log(type, at, {n});
        const bool absolute = type == 6 || type == 18;
        if (longForm != cfg.longFeed)
            return Fail(at, std::string(longForm ? "32-bit" : "16-bit") + " vertical command where the " +
                                (cfg.longFeed ? "32-bit" : "16-bit") + " form belongs");
        if (longForm ? n >= kLongLimit : n > kShortLimit)
            return Fail(at + 5, "vertical value " + std::to_string(n) + " out of range");
        if (!absolute && n == 0)
            return Fail(at, "feed of 0 rows");
        if ((absolute ? n : page.rowsFed + n) >= kLongLimit)
            return Fail(at + 5, "paper position beyond row 0x7FFFFFF");
        // An absolute feed may stay on the current row but never move back.
        if (absolute && n < page.rowsFed)
            return Fail(at + 5,
                        "paper moved back from row " + std::to_string(page.rowsFed) + " to " + std::to_string(n));
        if (cfg.passEndMode == 1 && page.rasterSinceMarker)
            return Fail(at, "feed before the pass-end marker of the printed pass");
        // A feed is refused while a plane still waits for its carriage return.
        if (!CheckCarriageReturn(at, -1))
            return false;
        page.rowsFed = absolute ? static_cast<long>(n) : page.rowsFed + static_cast<long>(n);
        // Any feed counts as printing, so page-start commands after it fail.
        page.printing = true;
        return true;
    }
    case 8:
    case 20: {
        // Type 8 carries a 16-bit position right after the opcode; type 20 carries a 32-bit one
        // after its parameter count.
        const std::int64_t n = type == 8 ? U16(p + 2) : U32(p + 5);
        Log(type, at, {n});
        if (cfg.subDotPositioning)
            return Fail(at, "horizontal position command with sub-dot positioning");
        if (!cfg.absolutePosition)
            return Fail(at, "absolute horizontal position where relative positions belong");
        if (n >= kLongLimit)
            return Fail(at, "horizontal position " + std::to_string(n) + " out of range");
        // An absolute position replaces the head position, in columns.
        return ToColumns(n, cfg.positionUnit, at, page.position);
    }
    case 9:
    case 10: {
        // Type 9 moves in the configured unit; type 10 carries its own unit at p[5] and the move
        // at p[7].
        const std::int64_t n = type == 9 ? U16(p + 2) : U16(p + 7);
        const std::int64_t unit = type == 9 ? cfg.positionUnit : U16(p + 5);
        Log(type, at, {n, unit});
        if (cfg.subDotPositioning)
            return Fail(at, "horizontal position command with sub-dot positioning");
        if (cfg.absolutePosition)
            return Fail(at, "relative horizontal position where absolute positions belong");
        if (n > kShortLimit)
            return Fail(at, "relative move of " + std::to_string(n) + " (at most 0x3FFF)");
        long columns = 0;
        if (!ToColumns(n, unit, at, columns))
            return false;
        // Relative moves add up until a carriage return or a block's last row resets the position
        // to 0.
        if (page.position + columns >= kWidestRow)
            return Fail(at, "head position beyond column " + std::to_string(kWidestRow - 1));
        page.position += columns;
        return true;
    }
    case 11:
        Log(11, at, {});
        return EndPage();
    case 12:
        Log(12, at, {});
        // A carriage return sends the head to column 0 and clears the plane waiting for it.
        page.position = 0;
        page.planeSinceCR = -1;
        return true;
    case 13:
        Log(13, at, {});
        if (cfg.passEndMode == 0)
            return Fail(at, "pass-end marker with 1B 06 mode 0");
        // Each marker needs raster printed since the previous one; ParseRow sets that flag when a
        // block's last row arrives.
        if (!page.rasterSinceMarker)
            return Fail(at, "pass-end marker without raster since the last one");
        if (!CheckCarriageReturn(at, -1))
            return false;
        page.rasterSinceMarker = false;
        return true;
    case 14:
        Log(14, at, {U16(p + 5), U16(p + 7)});
        // The command is recorded in the log, then always rejected.
        return Fail(at, "command 1B 28 64 has no modelled effect");
    case 15: {
        Log(15, at, {p[5], p[6]});
        // Only p[5] is used, as a head position in 1/1440 inch; p[6] is only logged. Without
        // sub-dot positioning it is still allowed before printing begins.
        if (!cfg.subDotPositioning && page.printing)
            return Fail(at, "sub-dot position after printing began without sub-dot positioning");
        // The sub-position is a head position in 1/1440 inch.
        return ToColumns(p[5], 1440, at, page.position);
    }
    // Sets, once per page and before printing, the pitch and spacing that later extended raster
    // headers use, both in 1/base inch converted to image rows and columns.
    case 16: {
        const unsigned base = U16(p + 5);
        const int v = p[7], h = p[8];
        Log(16, at, {base, v, h});
        if (!cfg.extendedRaster)
            return Fail(at, "raster resolution command with classic raster");
        if (!PageStartOnce(page.resolution, "raster resolution command", at))
            return false;
        const std::int64_t pitch = static_cast<std::int64_t>(v) * cfg.vRes;
        const std::int64_t spacing = static_cast<std::int64_t>(h) * cfg.hRes;
        if (base == 0 || v == 0 || pitch % static_cast<std::int64_t>(base) != 0)
            return Fail(at + 7,
                        "nozzle pitch " + std::to_string(v) + "/" + std::to_string(base) + " inch is off the row grid");
        if (h == 0 || spacing % static_cast<std::int64_t>(base) != 0)
            return Fail(at + 8, "dot spacing " + std::to_string(h) + "/" + std::to_string(base) +
                                    " inch is off the column grid");
        page.pitch = static_cast<long>(pitch / static_cast<std::int64_t>(base));
        page.spacing = static_cast<long>(spacing / static_cast<std::int64_t>(base));
        return true;
    }
    case 17: {
        // Extended header fields: colour code, compress flag, bits per pixel, bytes per row and
        // rows.
        const int c = p[2], m = p[3], b = p[4];
        const unsigned n = U16(p + 5), r = U16(p + 7);
        Log(17, at, {c, m, b, n, r});
        if (!cfg.extendedRaster)
            return Fail(at, "extended raster header with classic raster");
        if (!page.resolution)
            return Fail(at, "extended raster header before the raster resolution command");
        const auto it = cfg.extendedColours.find(c);
        if (it == cfg.extendedColours.end() || it->second.plane >= cfg.planes)
            return Fail(at + 2, "colour code " + Hex(static_cast<unsigned>(c)) + " names no plane");
        if (m > 1)
            return Fail(at + 3, "compress flag " + std::to_string(m));
        if (b != 1 && b != 2)
            return Fail(at + 4, std::to_string(b) + " bits per pixel");
        if (n == 0 || r == 0)
            return Fail(at, "raster header with " + std::to_string(r) + " rows of " + std::to_string(n) + " bytes");
        Block block;
        block.plane = it->second.plane;
        block.compressed = m == 1;
        block.bitsPerPixel = b;
        block.rowBytes = n;
        // Dots follow from the byte count: 90 bytes at 2 bits give 360 dots.
        block.dots = static_cast<long>(n) * 8 / b;
        block.rows = static_cast<long>(r);
        block.pitch = page.pitch;
        block.spacing = page.spacing;
        // An odd-half block is shifted down by half the nozzle pitch, so the pitch must be even:
        // pitch 8 shifts it 4 rows.
        if (it->second.oddHalf && page.pitch % 2 != 0)
            return Fail(at + 2, "odd half block with the odd nozzle pitch " + std::to_string(page.pitch));
        return OpenBlock(block, it->second.oddHalf ? page.pitch / 2 : 0, at);
    }
    // The interleave boundary is only checked here; it changes no state.
    case 21:
        Log(21, at, {p[6], p[7]});
        if (p[5] != 0)
            return Fail(at + 5, "interleave boundary with first parameter " + Hex(p[5]));
        if (p[6] > 1)
            return Fail(at + 6, "interleave boundary with mono flag " + std::to_string(p[6]));
        return true;
    case 22:
        Log(22, at, {p[2]});
        if (!cfg.directionAllowed)
            return Fail(at, "direction command not allowed");
        if (p[2] != 0x31 && p[2] != 0x33)
            return Fail(at + 2, "direction " + Hex(p[2]));
        return true;
    case 24:
        Log(24, at, {p[5]});
        return PageStartOnce(page.startMode, "page-start mode command", at);
    case 25: {
        const unsigned n = U16(p + 3);
        Log(25, at, {n});
        if (p[5] != 0x01)
            return Fail(at + 5, "page-start list header ends in " + Hex(p[5]) + " instead of 0x01");
        if (!PageStartOnce(page.startList, "page-start list", at))
            return false;
        // The count includes the 0x01 byte, so n - 1 list bytes follow. With n = 1 no list follows
        // and commands go on.
        m_listLeft = n - 1;
        if (m_listLeft > 0)
            m_expect = Expect::List;
        return true;
    }
    default:
        break;
    }
    (void)length;
    // Types with no case here, such as 2 and 3, fail.
    return Fail(at, "command type " + std::to_string(type) + " not handled");
}

bool CVirtualPrinter::OpenBlock(Block block, long halfShift, std::size_t at)
{
    if (block.plane < 0 || block.plane >= m_config.planes)
        return Fail(at, "plane " + std::to_string(block.plane) + " outside the configured planes");
    if (!CheckCarriageReturn(at, block.plane))
        return false;
    m_page.planeSinceCR = block.plane;
    // Block rows are paper rows minus topFeed, plus the plane's offset and any half shift. Rows
    // fed 100, topFeed 40 and offset 12 put the first row at 72.
    block.firstRow =
        m_page.rowsFed - m_config.topFeed + m_config.planeRowOffset[static_cast<std::size_t>(block.plane)] + halfShift;
    // The block starts at the current head position; its rows then step by pitch and its dots by
    // spacing.
    block.firstColumn = m_page.position;
    block.rowsDone = 0;
    m_block = block;
    BlockInfo info;
    info.offset = at;
    info.page = m_pages.size() - 1;
    info.plane = block.plane;
    info.firstRow = block.firstRow;
    info.pitch = block.pitch;
    info.firstColumn = block.firstColumn;
    info.spacing = block.spacing;
    info.rows = block.rows;
    info.dots = block.dots;
    info.compressed = block.compressed;
    m_blocks.push_back(info);
    m_page.printing = true;
    // From here, every item is a raster row until the block has all its rows.
    m_expect = Expect::Row;
    return true;
}

// Reads one row. Uncompressed rows are exactly rowBytes bytes. Compressed rows use runs: a header
// below 0x80 is followed by header + 1 literal bytes, and a header above 0x80 repeats the next
// byte 257 - header times (0xFD gives 4). 0x80 is rejected, and no run may cross the row end.
bool CVirtualPrinter::ParseRow(const std::uint8_t* p, std::size_t avail, std::size_t at, std::size_t& used, Item& item)
{
    std::vector<std::uint8_t> row;
    row.reserve(m_block.rowBytes);
    std::size_t pos = 0;
    if (!m_block.compressed) {
        if (avail < m_block.rowBytes)
            return Fail(at + avail, "raster row of " + std::to_string(avail) + " bytes where " +
                                        std::to_string(m_block.rowBytes) + " belong");
        row.assign(p, p + m_block.rowBytes);
        pos = m_block.rowBytes;
    } else {
        while (row.size() < m_block.rowBytes) {
            if (pos >= avail)
                return Fail(at + pos, "compressed row ends after " + std::to_string(row.size()) + " of " +
                                          std::to_string(m_block.rowBytes) + " bytes");
            const unsigned header = p[pos];
            if (header == 0x80)
                return Fail(at + pos, "run header 0x80");
            if (header < 0x80) {
                const std::size_t count = header + 1;
                if (row.size() + count > m_block.rowBytes)
                    return Fail(at + pos, "literal run of " + std::to_string(count) + " bytes past the row end");
                if (pos + 1 + count > avail)
                    return Fail(at + avail, "literal run cut off");
                row.insert(row.end(), p + pos + 1, p + pos + 1 + count);
                pos += 1 + count;
            } else {
                const std::size_t count = 257 - header;
                if (row.size() + count > m_block.rowBytes)
                    return Fail(at + pos, "repeat run of " + std::to_string(count) + " bytes past the row end");
                // A repeat run needs its header and the byte to repeat, so pos + 1 must still be
                // inside the input.
                if (pos + 1 >= avail)
                    return Fail(at + avail, "repeat run cut off");
                row.insert(row.end(), count, p[pos + 1]);
                pos += 2;
            }
        }
    }
    used = pos;
    item.type = 3;
    if (!PrintRow(row, at))
        return false;
    ++m_block.rowsDone;
    // After a block's last row, commands are expected again, the pass needs its marker, and the
    // head returns to column 0.
    if (m_block.rowsDone == m_block.rows) {
        item.lastRow = true;
        m_expect = Expect::Command;
        m_page.rasterSinceMarker = true;
        m_page.position = 0;
    }
    return true;
}

// A row lands on page row firstRow + rowsDone * pitch. Dot k lands at head position firstColumn +
// k * spacing * units, and that position divided by units gives its cell. Firstcolumn 10, spacing
// 2, dot 3 and no doubling give column 16.
bool CVirtualPrinter::PrintRow(const std::vector<std::uint8_t>& row, std::size_t at)
{
    const Block& b = m_block;
    const std::int64_t rowAt = static_cast<std::int64_t>(b.firstRow) + static_cast<std::int64_t>(b.rowsDone) * b.pitch;
    const long pixelsInBytes = static_cast<long>(row.size()) * 8 / b.bitsPerPixel;
    const long perByte = 8 / b.bitsPerPixel;
    // Head positions per column: 2 with dot doubling (half columns).
    const std::int64_t units = m_config.dotDoubling ? 2 : 1;
    std::size_t lastByte = row.size();
    // Trailing zero bytes are dropped; a row with no ink changes nothing and is always accepted.
    while (lastByte > 0 && row[lastByte - 1] == 0)
        --lastByte;
    if (lastByte == 0)
        return true;
    long lastInked = std::min(static_cast<long>(lastByte) * perByte, pixelsInBytes) - 1;
    // This stops inside the last nonzero byte, because that byte holds at least one inked pixel.
    while (Pixel(row, lastInked, b.bitsPerPixel) == 0)
        --lastInked;
    const auto unitOf = [&](std::int64_t k) { return b.firstColumn + k * b.spacing * units; };
    const auto where = [&](std::int64_t unit) {
        return "plane " + std::to_string(b.plane) + " row " + std::to_string(rowAt) + " column " +
               std::to_string(unit < 0 ? unit : unit / units);
    };
    // The bytes can hold more pixels than the block's dots: 101 dots at 2 bits fill 26 bytes, or
    // 104 pixels, and pixels 101 to 103 must stay blank.
    if (lastInked >= b.dots)
        return Fail(at,
                    "ink in the padding after dot " + std::to_string(b.dots) + " (" + where(unitOf(lastInked)) + ")");
    const std::int64_t lastColumn = unitOf(lastInked) / units;
    if (rowAt < 0 || b.firstColumn < 0)
        return Fail(at, "dot at a negative position: " + where(b.firstColumn));
    if (rowAt >= kLongLimit)
        return Fail(at, "dot below row 0x7FFFFFF: " + where(b.firstColumn));
    const long pageRow = static_cast<long>(rowAt);
    if (lastColumn >= kWidestRow)
        return Fail(at, "dot beyond the widest row: " + where(unitOf(lastInked)));
    if (m_config.maxColumns > 0 && lastColumn >= m_config.maxColumns)
        return Fail(at, "dot right of the page edge: " + where(unitOf(lastInked)));

    CPlaneImage& image = m_pages.back()[static_cast<std::size_t>(b.plane)];
    // The row is grown once to reach the last inked column, so the loop can index cells directly.
    std::vector<std::uint8_t>& cells = image.Cells(pageRow, static_cast<std::size_t>(lastColumn) + 1);
    for (long k = 0; k <= lastInked; ++k) {
        // Whole zero bytes are skipped in one step.
        if (k % perByte == 0 && row[static_cast<std::size_t>(k / perByte)] == 0) {
            k += perByte - 1; // blank byte
            continue;
        }
        const int value = Pixel(row, k, b.bitsPerPixel);
        if (value == 0)
            continue;
        const std::int64_t unit = unitOf(k);
        std::uint8_t& cell = cells[static_cast<std::size_t>(unit / units)];
        // Each cell of a plane may be inked only once per page, so overlapping passes fail.
        if (cell != 0)
            return Fail(at, "dot printed twice: " + where(unit));
        cell = static_cast<std::uint8_t>(value);
        ++image.m_dots;
        ++m_blocks.back().inked;
        // With dot doubling, an odd head position is a right-half dot; it shares its cell with the
        // left half and is counted apart.
        if (unit % units != 0)
            ++m_rightHalfDots;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Results

const CVirtualPrinter::CPlaneImage& CVirtualPrinter::Plane(std::size_t page, int plane) const
{
    // at() throws std::out_of_range for a page or plane that does not exist.
    return m_pages.at(page).at(static_cast<std::size_t>(plane));
}

std::vector<CVirtualPrinter::Command> CVirtualPrinter::CommandsOfType(int type) const
{
    std::vector<Command> result;
    for (const Command& command : m_commands) {
        if (command.type == type)
            result.push_back(command);
    }
    return result;
}

// Walks the union of rows in both images and compares every cell up to the wider row. Printed 0 is
// missing, expected 0 is extra, and two different nonzero levels are wrong. Only the first
// maxReports differences are described, and an empty string means the plane matches.
std::string CVirtualPrinter::Compare(std::size_t page, int plane, const CPlaneImage& expected,
                                     std::size_t maxReports) const
{
    static const std::vector<std::uint8_t> kNone;
    const CPlaneImage& printed = Plane(page, plane);
    std::set<long> rows;
    for (const auto& entry : printed.Rows())
        rows.insert(entry.first);
    for (const auto& entry : expected.Rows())
        rows.insert(entry.first);

    std::size_t missing = 0, extra = 0, wrong = 0;
    std::string samples;
    std::size_t reported = 0;
    for (long row : rows) {
        const auto a = printed.Rows().find(row);
        const auto e = expected.Rows().find(row);
        const std::vector<std::uint8_t>& got = a == printed.Rows().end() ? kNone : a->second;
        const std::vector<std::uint8_t>& want = e == expected.Rows().end() ? kNone : e->second;
        const std::size_t width = std::max(got.size(), want.size());
        for (std::size_t col = 0; col < width; ++col) {
            const int w = col < want.size() ? want[col] : 0;
            const int g = col < got.size() ? got[col] : 0;
            if (w == g)
                continue;
            if (g == 0)
                ++missing;
            else if (w == 0)
                ++extra;
            else
                ++wrong;
            if (reported++ < maxReports)
                samples += "; row " + std::to_string(row) + " column " + std::to_string(col) + ": expected " +
                           std::to_string(w) + ", printed " + std::to_string(g);
        }
    }
    if (missing + extra + wrong == 0)
        return std::string();
    return "plane " + std::to_string(plane) + ": " + std::to_string(missing) + " missing, " + std::to_string(extra) +
           " extra, " + std::to_string(wrong) + " wrong" + samples;
}

std::string CVirtualPrinter::ComparePage(std::size_t page, const std::vector<CPlaneImage>& expected,
                                         std::size_t maxReports) const
{
    // Planes with no expected image are compared with a blank one; expected planes past the
    // configured count are only reported, not compared.
    static const CPlaneImage kBlank;
    std::string result;
    for (int plane = 0; plane < m_config.planes; ++plane) {
        const auto index = static_cast<std::size_t>(plane);
        const std::string diff = Compare(page, plane, index < expected.size() ? expected[index] : kBlank, maxReports);
        if (!diff.empty())
            result += (result.empty() ? "" : "\n") + diff;
    }
    if (expected.size() > static_cast<std::size_t>(m_config.planes))
        result += (result.empty() ? "" : "\n") + std::string("more expected planes than configured");
    return result;
}

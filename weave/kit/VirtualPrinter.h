// Virtual printer for the weave engine's tests and demo: decodes the printer
// command stream that lvcore hands to its output callback, follows the paper
// feed and the head position, and rebuilds the dot image of every plane, so a
// test can check that every inked input dot was printed exactly once and
// nothing else.
//
// The decoder is strict: an unknown or malformed command, a command that the
// configured dialect does not use, a run past the row end, a dot at a negative
// position or a dot printed twice stops decoding with a message that names the
// byte offset in the stream (counted over all bytes received).
//
// Model of the printer:
// - Rows: the feed unit is one page row at vRes. The head's first nozzle sits
//   on page row (rows fed - top feed); raster row i of a block lands on that
//   row + the plane's row offset + i * nozzle pitch (+ half a pitch for the
//   odd half of a half block).
// - Columns: the image grid is hRes. Dot k of a raster row lands on the head
//   position + k * dot spacing. The position returns to 0 on a carriage return
//   and after every raster block; relative position commands add to it.
// - Dot doubling: every horizontal position value counts half its unit, so the
//   head is placed in half columns; dot k lands on the head position + k * dot
//   spacing (in whole columns) and prints the column whose cell holds it, from
//   its left or right half (RightHalfDots counts the latter).
//
// Use in an engine test:
//   CVirtualPrinter::Config config;            // hRes, vRes, planes, topFeed, offsets
//   config.ApplyOptions(modelCommandOptions);
//   CVirtualPrinter printer(config);
//   host.user = reinterpret_cast<std::uintptr_t>(&printer);
//   host.output = &CVirtualPrinter::Output<LvCommandParams>;
//   ... LvInit, LvWrite ..., then printer.EndPage() per page and printer.Finish();
//   EXPECT_EQ("", printer.ComparePage(0, expectedPlanes)) << printer.Error();
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CVirtualPrinter
{
public:
    // Dot values of one plane (1 bit per pixel: 1; 2 bits: 1 to 3), sparse by row.
    class CPlaneImage
    {
    public:
        // A column below 0 throws std::invalid_argument; value 0 clears the dot.
        void Set(long row, long column, int value);
        int Get(long row, long column) const;
        // Sets the inked pixels of packed row bytes (first pixel in the high bits)
        // from firstColumn on; mirrored puts the first pixel at the span's right end.
        void AddPackedRow(long row, long firstColumn, const std::uint8_t* bytes, std::size_t length, int bitsPerPixel,
                          bool mirrored = false);
        std::size_t DotCount() const { return m_dots; }
        const std::map<long, std::vector<std::uint8_t>>& Rows() const { return m_rows; }

    private:
        friend class CVirtualPrinter;
        std::vector<std::uint8_t>& Cells(long row, std::size_t width);

        std::map<long, std::vector<std::uint8_t>> m_rows;
        std::size_t m_dots = 0;
    };

    // Where an extended raster header's colour code prints.
    struct ColourTarget
    {
        int plane = 0;
        bool oddHalf = false; // odd rows of a half block: half a nozzle pitch lower
    };

    // The printer model and the command dialect that the engine's options select.
    struct Config
    {
        Config();
        // Extended colour codes of colour-code table 0, 1, 2 or 4 (table 2: the
        // codes of indices 4 to 7 are the odd halves of planes 0 to 3).
        void UseColourTable(int table);
        // Sets the dialect from the model's command options (positions 0 to 11,
        // missing ones off), as the engine reads them.
        void ApplyOptions(const std::vector<int>& options);

        int hRes = 720;       // image columns per inch
        int vRes = 720;       // image rows per inch, the feed unit
        int positionUnit = 0; // units per inch of 1B 24, 1B 5C and 1B 28 24; 0: hRes
        long topFeed = 0;     // rows fed before page row 0
        int planes = 4;
        std::vector<long> planeRowOffset; // rows each plane prints below its nozzle row (missing: 0)
        bool extendedRaster = true;       // 1B 28 44 and 1B 69, else 1B 2E with colour commands
        bool twoByteColour = false;       // 1B 28 72 instead of 1B 72
        bool absolutePosition = true;     // 1B 28 24 (and 1B 24) instead of 1B 5C and 1B 28 5C
        bool subDotPositioning = false;   // 1B 28 65 places the head; else only at page start
        bool crAfterPlane = false;        // every plane's raster ends with a carriage return
        bool longFeed = true;             // 1B 28 76 with 32 bits instead of 16 bits
        int passEndMode = 0;              // 1B 06: 0 never, 1 after every pass, 2 between passes
        int pageStartKind = 0;            // 1B 28 69: 0 never, 1 one byte, 2 up to 16 bytes
        bool directionAllowed = false;    // 1B 55
        bool halfBlocks = false;          // the last row of a block may announce more rows
        bool dotDoubling = false;         // horizontal positions count half columns
        int classicBitsPerPixel = 1;
        long maxColumns = 0;                         // dots at or right of it are errors; 0: no edge
        std::map<int, int> colourBytes;              // 1B 72 n: n -> plane
        std::map<int, int> colourPairs;              // 1B 28 72 02 00 a b: a * 256 + b -> plane
        std::map<int, ColourTarget> extendedColours; // 1B 69 c: c -> plane
    };

    // Where one raster block printed, for tests that look at the passes.
    struct BlockInfo
    {
        std::size_t offset = 0; // of the header
        std::size_t page = 0;
        int plane = 0;
        long firstRow = 0;    // page row of raster row 0
        long pitch = 1;       // rows between raster rows
        long firstColumn = 0; // column of dot 0 (half columns with dot doubling)
        long spacing = 1;     // columns between dots
        long rows = 0;
        long dots = 0; // dots per row
        bool compressed = false;
        std::size_t inked = 0; // dots printed
    };

    // One decoded command (raster rows are not logged). Values in the order of
    // the command's parameters; type is the engine's command type code.
    struct Command
    {
        std::size_t offset = 0;
        std::size_t page = 0;
        int type = 0;
        std::vector<std::int64_t> values;
    };

    explicit CVirtualPrinter(const Config& config);

    // One output-callback call: the complete bytes of one command (or one raster
    // row, or the page-start list), the carriage-return flag and the more flag.
    // Only the low 32 bits of length and the low 16 bits of more count.
    bool Receive(const void* bytes, std::uint64_t length, std::uint64_t isCR, std::uint64_t more);
    // Output-callback shape with the printer as the user value; 0 once decoding failed.
    // Params is the engine's parameter record, which the printer does not read:
    // host.output = &CVirtualPrinter::Output<LvCommandParams>.
    template <class Params>
    static std::int64_t Output(const std::uint8_t* bytes, std::uint64_t length, std::uint64_t isCR, std::uint64_t user,
                               std::uint16_t more, const Params*)
    {
        return OutputTo(bytes, length, isCR, user, more);
    }
    // A plain byte stream of whole commands (flags are not checked).
    bool Write(const void* bytes, std::size_t length);
    bool Write(const std::vector<std::uint8_t>& bytes) { return Write(bytes.data(), bytes.size()); }
    // Ejects the page (the engine leaves that to its caller); a form feed does the same.
    bool EndPage();
    // End of the job: nothing may be left half sent.
    bool Finish();

    bool Ok() const { return m_error.empty(); }
    const std::string& Error() const { return m_error; }
    std::size_t ErrorOffset() const { return m_errorOffset; }
    std::size_t BytesReceived() const { return m_offset; }

    std::size_t PageCount() const { return m_pages.size(); }
    const CPlaneImage& Plane(std::size_t page, int plane) const;
    const std::vector<Command>& Commands() const { return m_commands; }
    const std::vector<BlockInfo>& Blocks() const { return m_blocks; }
    std::vector<Command> CommandsOfType(int type) const;
    long RowsFed() const { return m_page.rowsFed; }   // current page
    long Position() const { return m_page.position; } // current head column (or half column)
    // Dots printed from the right half of their column's cell (dot doubling).
    std::size_t RightHalfDots() const { return m_rightHalfDots; }

    // "" when the page's plane equals expected dot for dot, else a summary
    // with the first differences.
    std::string Compare(std::size_t page, int plane, const CPlaneImage& expected, std::size_t maxReports = 8) const;
    // The same for every plane; planes without an expected image must be blank.
    std::string ComparePage(std::size_t page, const std::vector<CPlaneImage>& expected,
                            std::size_t maxReports = 8) const;

private:
    struct Block
    {
        int plane = 0;
        bool compressed = false;
        int bitsPerPixel = 1;
        std::size_t rowBytes = 0;
        long dots = 0;
        long rows = 0;
        long rowsDone = 0;
        long firstRow = 0;
        long pitch = 1;
        long firstColumn = 0;
        long spacing = 1;
    };
    struct PageState
    {
        long rowsFed = 0;
        long position = 0;
        bool printing = false; // a feed or raster arrived: the page-start commands are over
        bool pageStart = false, resolution = false, startMode = false, startList = false;
        long pitch = 0, spacing = 0;
        int classicPlane = -1;
        bool rasterSinceMarker = false;
        int planeSinceCR = -1; // plane printed since the last carriage return
    };
    enum class Expect
    {
        Command,
        Row,
        List
    };
    struct Item
    {
        int type = -1;
        bool lastRow = false;
    };

    static std::int64_t OutputTo(const void* bytes, std::uint64_t length, std::uint64_t isCR, std::uint64_t user,
                                 std::uint64_t more);
    bool Fail(std::size_t offset, const std::string& message);
    bool ParseItem(const std::uint8_t* p, std::size_t avail, std::size_t at, std::size_t& used, Item& item);
    bool ParseCommand(const std::uint8_t* p, std::size_t avail, std::size_t at, std::size_t& used, Item& item);
    bool Apply(int type, const std::uint8_t* p, std::size_t length, std::size_t at);
    bool ParseRow(const std::uint8_t* p, std::size_t avail, std::size_t at, std::size_t& used, Item& item);
    bool PrintRow(const std::vector<std::uint8_t>& row, std::size_t at);
    bool OpenBlock(Block block, long halfShift, std::size_t at);
    bool PageStartOnce(bool& seen, const char* what, std::size_t at);
    bool ToColumns(std::int64_t value, std::int64_t unit, std::size_t at, long& columns);
    bool CheckPageClosed(std::size_t at);
    bool CheckCarriageReturn(std::size_t at, int nextPlane);
    void Log(int type, std::size_t at, std::vector<std::int64_t> values);

    Config m_config;
    std::vector<std::vector<CPlaneImage>> m_pages;
    std::vector<Command> m_commands;
    std::vector<BlockInfo> m_blocks;
    PageState m_page;
    Block m_block;
    Expect m_expect = Expect::Command;
    std::size_t m_listLeft = 0;
    std::size_t m_offset = 0;
    std::size_t m_rightHalfDots = 0;
    std::string m_error;
    std::size_t m_errorOffset = 0;
};

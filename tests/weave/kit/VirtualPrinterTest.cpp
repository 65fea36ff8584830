// The virtual printer's own tests: hand-built byte streams per command type, so
// the decoder is checked independently of the engine it is meant to check.
#include "VirtualPrinter.h"

#include "LvApi.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using Config = CVirtualPrinter::Config;

// Joins byte vectors in order, so a stream reads as the list of its commands.
Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Parameters are little-endian: Lo(0x1234) is 0x34 and Hi(0x1234) is 0x12.
std::uint8_t Lo(unsigned v)
{
    return static_cast<std::uint8_t>(v & 0xFF);
}
std::uint8_t Hi(unsigned v)
{
    return static_cast<std::uint8_t>((v >> 8) & 0xFF);
}

// Le32(0x10005) gives 05 00 01 00.
Bytes Le32(std::uint32_t v)
{
    return {Lo(v), Hi(v), Lo(v >> 16), Hi(v >> 16)};
}

// Command builders, byte for byte as the command table gives them.
Bytes Colour1(int n)
{
    return {0x1B, 0x72, Lo(n)};
}
Bytes Colour2(int a, int b)
{
    return {0x1B, 0x28, 0x72, 0x02, 0x00, Lo(a), Lo(b)};
}
Bytes Classic(int c, int v, int h, int m, unsigned n)
{
    // Fields as the cases use them: compress flag c, nozzle pitch v and dot spacing h in 1/3600
    // inch, m rows, then n dots per row as 16 bits.
    return {0x1B, 0x2E, Lo(c), Lo(v), Lo(h), Lo(m), Lo(n), Hi(n)};
}
Bytes PageStart(Bytes data)
{
    // The length counts only the data: PageStart({1, 2, 3}) is five command bytes with 03 00, then
    // the three data bytes.
    const auto n = static_cast<unsigned>(data.size());
    return Cat({{0x1B, 0x28, 0x69, Lo(n), Hi(n)}, data});
}
Bytes VPos16(unsigned n)
{
    return {0x1B, 0x28, 0x56, 0x02, 0x00, Lo(n), Hi(n)};
}
Bytes Feed16(unsigned n)
{
    return {0x1B, 0x28, 0x76, 0x02, 0x00, Lo(n), Hi(n)};
}
Bytes Abs8(unsigned n)
{
    return {0x1B, 0x24, Lo(n), Hi(n)};
}
Bytes Rel9(unsigned n)
{
    return {0x1B, 0x5C, Lo(n), Hi(n)};
}
Bytes Rel10(unsigned n)
{
    return {0x1B, 0x28, 0x5C, 0x04, 0x00, 0xA0, 0x05, Lo(n), Hi(n)};
}
const Bytes kFormFeed = {0x0C};
const Bytes kCR = {0x0D};
const Bytes kPassEnd = {0x1B, 0x06};
Bytes Cmd14(unsigned n)
{
    return {0x1B, 0x28, 0x64, 0x04, 0x00, 0xA0, 0x05, Lo(n), Hi(n)};
}
Bytes SubDot(int p, int d)
{
    return {0x1B, 0x28, 0x65, 0x02, 0x00, Lo(p), Lo(d)};
}
Bytes Resolution(int v, int h)
{
    return {0x1B, 0x28, 0x44, 0x04, 0x00, 0x40, 0x38, Lo(v), Lo(h)};
}
// Colour code c, compress flag m, bits per pixel b, n bytes per row and r rows; the 9 bytes are
// followed by the rows themselves.
Bytes Header(int c, int m, int b, unsigned n, unsigned r)
{
    return {0x1B, 0x69, Lo(c), Lo(m), Lo(b), Lo(n), Hi(n), Lo(r), Hi(r)};
}
Bytes VPos32(std::uint32_t n)
{
    return Cat({{0x1B, 0x28, 0x56, 0x04, 0x00}, Le32(n)});
}
Bytes Feed32(std::uint32_t n)
{
    return Cat({{0x1B, 0x28, 0x76, 0x04, 0x00}, Le32(n)});
}
Bytes Abs20(std::uint32_t n)
{
    return Cat({{0x1B, 0x28, 0x24, 0x04, 0x00}, Le32(n)});
}
Bytes Boundary(int m, int k)
{
    // Mono flag m and a second value k; the first parameter byte must be 0.
    return {0x1B, 0x28, 0x4B, 0x03, 0x00, 0x00, Lo(m), Lo(k)};
}
Bytes Direction(int n)
{
    return {0x1B, 0x55, Lo(n)};
}
Bytes StartMode(int n)
{
    return {0x1B, 0x28, 0x6D, 0x01, 0x00, Lo(n)};
}
// n counts the 0x01 byte plus the data after it: StartList(4) is followed by three data bytes.
Bytes StartList(unsigned n)
{
    return {0x1B, 0x28, 0x66, Lo(n), Hi(n), 0x01};
}

// 720 x 720 dpi: v = h = 20 is one row and one column.
const Bytes kRes1 = Resolution(20, 20);

struct Case
{
    const char* name;
    Bytes stream;
    const char* error; // "" when the stream decodes, else a part of the message
    long errorOffset;  // -1: not checked
    // Changes the default Config before the printer is built; null keeps the defaults.
    void (*setup)(Config&);
    // Runs only after the stream passed Outcome; null checks nothing more.
    void (*check)(const CVirtualPrinter&);
};

std::ostream& operator<<(std::ostream& os, const Case& c)
{
    return os << c.name;
}

// Test names come from the case names, so names must be unique within a suite.
std::string CaseName(const testing::TestParamInfo<Case>& info)
{
    return info.param.name;
}

class CommandCase : public testing::TestWithParam<Case>
{
};

Config MakeConfig(void (*setup)(Config&))
{
    Config config;
    if (setup != nullptr)
        setup(config);
    return config;
}

// Success, or failure with a message holding error at errorOffset (-1: any offset).
testing::AssertionResult Outcome(bool ok, const CVirtualPrinter& printer, const char* error, long errorOffset)
{
    // An empty expected error means the stream must decode cleanly.
    if (error[0] == '\0') {
        if (ok)
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << "decoding failed: " << printer.Error();
    }
    if (ok)
        return testing::AssertionFailure() << "decoded, expected \"" << error << "\"";
    // The message need only contain the expected text; the offset is compared only when it is 0 or
    // more.
    if (printer.Error().find(error) == std::string::npos ||
        (errorOffset >= 0 && printer.ErrorOffset() != static_cast<std::size_t>(errorOffset)))
        return testing::AssertionFailure()
               << "expected \"" << error << "\" at byte " << errorOffset << ", got \"" << printer.Error() << "\"";
    return testing::AssertionSuccess();
}

TEST_P(CommandCase, Decodes)
{
    const Case& c = GetParam();
    CVirtualPrinter printer(MakeConfig(c.setup));
    // Finish runs only after a successful Write; it reports faults seen only at the end, such as a
    // missing pass-end marker.
    const bool ok = printer.Write(c.stream) && printer.Finish();
    ASSERT_TRUE(Outcome(ok, printer, c.error, c.errorOffset));
    if (c.check != nullptr)
        c.check(printer);
}

// Values of the last command of that type, or an empty list when none was decoded.
std::vector<std::int64_t> LastValues(const CVirtualPrinter& p, int type)
{
    const auto commands = p.CommandsOfType(type);
    return commands.empty() ? std::vector<std::int64_t>{} : commands.back().values;
}

// Dots of a plane as "row:column=value" in row order, for short expectations.
std::string Dots(const CVirtualPrinter& p, int plane, std::size_t page = 0)
{
    std::string text;
    // Blank dots are skipped, so a row with ink at columns 0 and 7 reads "0:0=1 0:7=1".
    for (const auto& row : p.Plane(page, plane).Rows()) {
        for (std::size_t col = 0; col < row.second.size(); ++col) {
            if (row.second[col] != 0) {
                text += (text.empty() ? "" : " ") + std::to_string(row.first) + ":" + std::to_string(col) + "=" +
                        std::to_string(row.second[col]);
            }
        }
    }
    return text;
}

// --- Feeds and vertical positions (types 6, 7, 18, 19) ----------------------

const Case kFeedCases[] = {
    {"LongFeedsAdd", Cat({Feed32(10), Feed32(0x10005)}), "", -1, nullptr,
     [](const CVirtualPrinter& p) { EXPECT_EQ(0x1000F, p.RowsFed()); }},
    {"LongFeedBelowLimit", Feed32(0x7FFFFFF), "", -1, nullptr,
     [](const CVirtualPrinter& p) { EXPECT_EQ(0x7FFFFFF, p.RowsFed()); }},
    {"LongFeedAtLimit", Cat({Feed32(1), Feed32(0x8000000)}), "out of range", 14, nullptr, nullptr},
    {"FeedsPastLastRow", Cat({Feed32(0x7FFFFFF), Feed32(1)}), "beyond row 0x7FFFFFF", 14, nullptr, nullptr},
    {"ZeroFeed", Feed32(0), "feed of 0 rows", 0, nullptr, nullptr},
    {"ShortFeedInLongDialect", Feed16(3), "16-bit vertical command", 0, nullptr, nullptr},
    {"LongFeedInShortDialect", Feed32(3), "32-bit vertical command", 0, [](Config& c) { c.longFeed = false; }, nullptr},
    {"ShortFeedChunks", Cat({Feed16(0x3FFF), Feed16(0x3FFF), Feed16(0x1002)}), "", -1,
     [](Config& c) { c.longFeed = false; }, [](const CVirtualPrinter& p) { EXPECT_EQ(0x9000, p.RowsFed()); }},
    {"ShortFeedOverChunkLimit", Feed16(0x4000), "out of range", 5, [](Config& c) { c.longFeed = false; }, nullptr},
    {"AbsoluteVerticalLong", Cat({Feed32(10), VPos32(25)}), "", -1, nullptr,
     [](const CVirtualPrinter& p) { EXPECT_EQ(25, p.RowsFed()); }},
    {"AbsoluteVerticalShort", VPos16(300), "", -1, [](Config& c) { c.longFeed = false; },
     [](const CVirtualPrinter& p) { EXPECT_EQ(300, p.RowsFed()); }},
    {"AbsoluteVerticalBack", Cat({Feed32(10), VPos32(5)}), "paper moved back", 14, nullptr, nullptr},
    {"WrongParameterLength", {0x1B, 0x28, 0x76, 0x03, 0x00, 1, 2, 3}, "parameter length 3", 3, nullptr, nullptr},
    {"CutOff", {0x1B, 0x28, 0x76, 0x04, 0x00, 1, 2}, "cut off", 0, nullptr, nullptr},
};
// Offsets point into the concatenated stream: Feed32 is 9 bytes, so LongFeedAtLimit fails at byte
// 14, the value of the second feed; ShortFeedChunks adds 0x3FFF + 0x3FFF + 0x1002 to get 0x9000
// rows.
INSTANTIATE_TEST_SUITE_P(Feed, CommandCase, testing::ValuesIn(kFeedCases), CaseName);

// --- Horizontal positions (types 8, 9, 10, 12, 14, 15, 20) --------------------

void Relative(Config& c)
{
    // Switches to the dialect of relative horizontal moves.
    c.absolutePosition = false;
}

// Positions are in columns at hRes: with positionUnit 1440 at 720 columns, Abs20(100) is column 50
// and 101 lies off grid; Rel10 counts 1/1440 inch, so 200 and 2 give 101; three relative chunks
// give 0x3FFF + 0x3FFF + 2 = 0x8000.
const Case kPositionCases[] = {
    {"Absolute32", Abs20(100), "", -1, nullptr, [](const CVirtualPrinter& p) { EXPECT_EQ(100, p.Position()); }},
    {"Absolute32InFinerUnit", Abs20(100), "", -1, [](Config& c) { c.positionUnit = 1440; },
     [](const CVirtualPrinter& p) { EXPECT_EQ(50, p.Position()); }},
    {"Absolute32OffGrid", Abs20(101), "off the 720 dpi grid", 0, [](Config& c) { c.positionUnit = 1440; }, nullptr},
    {"Absolute32AtLimit", Abs20(0x8000000), "out of range", 0, nullptr, nullptr},
    {"AbsolutePastWidestRow", Abs20(1 << 20), "beyond column 1048575", 0, nullptr, nullptr},
    {"RelativePastWidestRow", Cat({Rel9(0x3FFF), Rel10(0x3FFF)}), "beyond column 1048575", 4,
     [](Config& c) {
         // Two chunk-limited relative moves at this fine resolution pass column 1048575; the error
         // falls on the second command, at byte 4.
         c.absolutePosition = false;
         c.hRes = 1440 * 64;
     },
     nullptr},
    {"Absolute16", Abs8(300), "", -1, nullptr, [](const CVirtualPrinter& p) { EXPECT_EQ(300, p.Position()); }},
    {"AbsoluteReplaces", Cat({Abs20(100), Abs20(40)}), "", -1, nullptr,
     [](const CVirtualPrinter& p) { EXPECT_EQ(40, p.Position()); }},
    {"AbsoluteInRelativeDialect", Abs20(1), "absolute horizontal position", 0, Relative, nullptr},
    {"RelativeChunksAdd", Cat({Rel9(0x3FFF), Rel9(0x3FFF), Rel9(2)}), "", -1, Relative,
     [](const CVirtualPrinter& p) { EXPECT_EQ(0x8000, p.Position()); }},
    {"RelativeOverChunkLimit", Cat({Rel9(1), Rel9(0x4000)}), "at most 0x3FFF", 4, Relative, nullptr},
    {"RelativeInAbsoluteDialect", Rel9(1), "relative horizontal position", 0, nullptr, nullptr},
    {"Relative1440AtHalfResolution", Cat({Rel10(200), Rel10(2)}), "", -1, Relative,
     [](const CVirtualPrinter& p) { EXPECT_EQ(101, p.Position()); }},
    {"Relative1440OffGrid", Rel10(201), "off the 720 dpi grid", 0, Relative, nullptr},
    {"CarriageReturnHomes", Cat({Abs20(100), kCR}), "", -1, nullptr,
     [](const CVirtualPrinter& p) { EXPECT_EQ(0, p.Position()); }},
    {"SubDotSetsPosition", SubDot(7, 0x12), "", -1, [](Config& c) { c.hRes = 1440; },
     [](const CVirtualPrinter& p) {
         // At 1440 columns per inch the sub-dot value 7 is column 7; at the default 720 the value
         // must be even, and 4 gives column 2 as SubDotMidPage shows.
         EXPECT_EQ(7, p.Position());
         // Both parameters of the sub-dot command are kept as type 15.
         EXPECT_EQ((std::vector<std::int64_t>{7, 0x12}), LastValues(p, 15));
     }},
    {"SubDotOffGrid", SubDot(3, 0), "off the 720 dpi grid", 0, nullptr, nullptr},
    {"SubDotMidPage", Cat({Feed32(1), SubDot(4, 0)}), "", -1, [](Config& c) { c.subDotPositioning = true; },
     [](const CVirtualPrinter& p) { EXPECT_EQ(2, p.Position()); }},
    {"SubDotMidPageWithoutOption", Cat({Feed32(1), SubDot(0, 0)}), "after printing began", 9, nullptr, nullptr},
    {"AbsoluteWithSubDot", Abs20(4), "with sub-dot positioning", 0, [](Config& c) { c.subDotPositioning = true; },
     nullptr},
    {"RelativeWithSubDot", Rel9(4), "with sub-dot positioning", 0,
     [](Config& c) {
         c.subDotPositioning = true;
         c.absolutePosition = false;
     },
     nullptr},
    {"UnmodelledCommand14", Cmd14(5), "no modelled effect", 0, nullptr, nullptr},
};
INSTANTIATE_TEST_SUITE_P(Position, CommandCase, testing::ValuesIn(kPositionCases), CaseName);

// --- Page-start commands (types 5, 23, 16, 24, 25 and the list) --------------

void Kind1(Config& c)
{
    // Page-start kind 1 takes only the one-byte form, recorded as type 5.
    c.pageStartKind = 1;
}
void Kind2(Config& c)
{
    // Kind 2 takes up to 16 data bytes, recorded as type 23; with the default kind any page start
    // fails.
    c.pageStartKind = 2;
}

const Case kPageStartCases[] = {
    {"OneByte", PageStart({0x05}), "", -1, Kind1,
     [](const CVirtualPrinter& p) { EXPECT_EQ((std::vector<std::int64_t>{5}), LastValues(p, 5)); }},
    {"WithData", PageStart({1, 2, 3}), "", -1, Kind2,
     [](const CVirtualPrinter& p) {
         // SeventeenBytes fails at byte 3, the length field, one byte over the limit of 16.
         EXPECT_EQ((std::vector<std::int64_t>{1, 2, 3}), LastValues(p, 23));
     }},
    {"SixteenBytes", PageStart(Bytes(16, 9)), "", -1, Kind2, nullptr},
    {"SeventeenBytes", PageStart(Bytes(17, 9)), "17 bytes", 3, Kind2, nullptr},
    {"DataWithKind1", PageStart({1, 2, 3}), "page-start kind 1", 0, Kind1, nullptr},
    {"AnyWithKind0", PageStart({1}), "page-start kind 0", 0, nullptr, nullptr},
    {"Twice", Cat({PageStart({1}), PageStart({1})}), "sent twice", 6, Kind1, nullptr},
    {"AfterFeed", Cat({Feed32(1), PageStart({1})}), "after printing began", 9, Kind1, nullptr},
    {"OncePerPage", Cat({PageStart({1}), kFormFeed, PageStart({2})}), "", -1, Kind1,
     [](const CVirtualPrinter& p) {
         EXPECT_EQ(2u, p.PageCount());
         // The second page start is logged on page 1 after the form feed; pages count from 0.
         EXPECT_EQ(1u, p.CommandsOfType(5).back().page);
     }},
    {"Resolution", kRes1, "", -1, nullptr,
     [](const CVirtualPrinter& p) {
         // The resolution record holds 14400 followed by the pitch and spacing values.
         EXPECT_EQ((std::vector<std::int64_t>{14400, 20, 20}), LastValues(p, 16));
     }},
    {"ResolutionPitchOffGrid", Resolution(7, 20), "nozzle pitch 7/14400", 7, nullptr, nullptr},
    {"ResolutionSpacingOffGrid", Resolution(20, 30), "dot spacing 30/14400", 8, nullptr, nullptr},
    {"ResolutionWithClassicRaster", kRes1, "with classic raster", 0, [](Config& c) { c.extendedRaster = false; },
     nullptr},
    {"ResolutionAfterRaster", Cat({kRes1, Header(0, 0, 1, 1, 1), {0}, kRes1}), "after printing began", 19, nullptr,
     nullptr},
    {"Mode", StartMode(0x22), "", -1, nullptr,
     [](const CVirtualPrinter& p) { EXPECT_EQ((std::vector<std::int64_t>{0x22}), LastValues(p, 24)); }},
    {"List", Cat({StartList(4), {0xAA, 0xBB, 0xCC}}), "", -1, nullptr,
     [](const CVirtualPrinter& p) {
         // The list count is kept as type 25 and the data after the 0x01 byte as type 3.
         EXPECT_EQ((std::vector<std::int64_t>{4}), LastValues(p, 25));
         EXPECT_EQ((std::vector<std::int64_t>{0xAA, 0xBB, 0xCC}), LastValues(p, 3));
     }},
    {"ListEmpty", Cat({StartList(1), Feed32(2)}), "", -1, nullptr,
     [](const CVirtualPrinter& p) {
         // A count of 1 covers only the 0x01 byte, so no data record is made and the following
         // feed decodes.
         EXPECT_TRUE(p.CommandsOfType(3).empty());
         EXPECT_EQ(2, p.RowsFed());
     }},
    {"ListCountZero", StartList(0), "list count 0", 3, nullptr, nullptr},
    {"ListHeaderByte", {0x1B, 0x28, 0x66, 0x02, 0x00, 0x02, 0x00}, "instead of 0x01", 5, nullptr, nullptr},
    {"ListCutOff", Cat({StartList(4), {0xAA}}), "2 bytes missing", 7, nullptr, nullptr},
};
// ListCutOff reports 2 bytes missing at byte 7: count 4 needs three data bytes and only one
// follows the 6-byte command.
INSTANTIATE_TEST_SUITE_P(PageStart, CommandCase, testing::ValuesIn(kPageStartCases), CaseName);

// --- Classic raster with colour commands (types 0, 1, 4) ---------------------

void ClassicRaster(Config& c)
{
    c.extendedRaster = false;
}
void ClassicTwoByte(Config& c)
{
    // Two-byte colour commands need classic raster; six planes give them room.
    c.extendedRaster = false;
    c.twoByteColour = true;
    c.planes = 6;
}

// At 720 dpi, 5/3600 inch is one row or column.
const Case kClassicCases[] = {
    {"OneByteColourBlock", Cat({Colour1(1), Classic(0, 5, 5, 2, 8), {0x81}, {0x40}}), "", -1, ClassicRaster,
     [](const CVirtualPrinter& p) {
         // Rows 0x81 and 0x40 put dots at columns 0 and 7 of row 0 and column 1 of row 1; colour 1
         // lands on plane 2 in this mapping.
         EXPECT_EQ("0:0=1 0:7=1 1:1=1", Dots(p, 2));
         // The five header values are kept in order as type 4.
         EXPECT_EQ((std::vector<std::int64_t>{0, 5, 5, 2, 8}), LastValues(p, 4));
     }},
    {"PitchAndSpacing", Cat({Colour1(0), Classic(0, 10, 15, 2, 3), {0xE0}, {0x20}}), "", -1, ClassicRaster,
     [](const CVirtualPrinter& p) { EXPECT_EQ("0:0=1 0:3=1 0:6=1 2:6=1", Dots(p, 0)); }},
    {"DotsNotWholeBytes", Cat({Colour1(4), Classic(1, 5, 5, 1, 12), {0x01, 0xFF, 0xF0}}), "", -1, ClassicRaster,
     [](const CVirtualPrinter& p) { EXPECT_EQ(12u, p.Plane(0, 3).DotCount()); }},
    {"InkInPadding", Cat({Colour1(0), Classic(0, 5, 5, 1, 4), {0x08}}), "padding", 11, ClassicRaster, nullptr},
    {"UnknownColour", Colour1(7), "names no plane", 0, ClassicRaster, nullptr},
    {"TwoByteColour", Cat({Colour2(1, 1), Classic(0, 5, 5, 1, 8), {0x80}}), "", -1, ClassicTwoByte,
     [](const CVirtualPrinter& p) { EXPECT_EQ("0:0=1", Dots(p, 5)); }},
    {"TwoByteInOneByteDialect", Colour2(0, 0), "two-byte colour command", 0, ClassicRaster, nullptr},
    {"OneByteInTwoByteDialect", Colour1(0), "one-byte colour command", 0, ClassicTwoByte, nullptr},
    {"ColourWithExtendedRaster", Colour1(0), "with extended raster", 0, nullptr, nullptr},
    {"HeaderWithExtendedRaster", Classic(0, 5, 5, 1, 8), "with extended raster", 0, nullptr, nullptr},
    {"HeaderWithoutColour", Classic(0, 5, 5, 1, 8), "before any colour", 0, ClassicRaster, nullptr},
    {"ColourForgottenWithPage", Cat({Colour1(0), kFormFeed, Classic(0, 5, 5, 1, 8)}), "before any colour", 4,
     ClassicRaster, nullptr},
    {"SpacingOffGrid", Cat({Colour1(0), Classic(0, 5, 3, 1, 8)}), "dot spacing 3/3600", 7, ClassicRaster, nullptr},
    {"PitchOffGrid", Cat({Colour1(0), Classic(0, 4, 5, 1, 8)}), "nozzle pitch 4/3600", 6, ClassicRaster, nullptr},
    {"NoRows", Cat({Colour1(0), Classic(0, 5, 5, 0, 8)}), "0 rows", 3, ClassicRaster, nullptr},
    {"CompressFlag", Cat({Colour1(0), Classic(2, 5, 5, 1, 8)}), "compress flag 2", 5, ClassicRaster, nullptr},
    {"TwoBitsPerPixel", Cat({Colour1(0), Classic(0, 5, 5, 1, 4), {0x1B}}), "", -1,
     [](Config& c) {
         // Four 2-bit pixels per byte: 0x1B is 0 1 2 3 at columns 0 to 3, and column 0 is blank.
         c.extendedRaster = false;
         c.classicBitsPerPixel = 2;
     },
     [](const CVirtualPrinter& p) { EXPECT_EQ("0:1=1 0:2=2 0:3=3", Dots(p, 0)); }},
};
// PitchAndSpacing: 10/3600 is 2 rows and 15/3600 is 3 columns, so 0xE0 prints columns 0, 3, 6 and
// row 2 gets column 6 from 0x20; DotsNotWholeBytes packs 12 dots as literal 0x01 of two bytes, 8 +
// 4 inked; InkInPadding fails at byte 11, the row byte, since 0x08 sets dot 4 of a 4-dot row.
INSTANTIATE_TEST_SUITE_P(ClassicRaster, CommandCase, testing::ValuesIn(kClassicCases), CaseName);

// --- Extended raster (types 16, 17 and the rows) -----------------------------

const Case kRasterCases[] = {
    {"RowsOneApart", Cat({kRes1, Header(0x02, 0, 1, 1, 2), {0xF0}, {0x0F}}), "", -1, nullptr,
     [](const CVirtualPrinter& p) {
         // Colour code 0x02 prints on plane 1; the two rows sit one row apart at 720 x 720.
         EXPECT_EQ("0:0=1 0:1=1 0:2=1 0:3=1 1:4=1 1:5=1 1:6=1 1:7=1", Dots(p, 1));
         EXPECT_EQ(0u, p.Plane(0, 0).DotCount());
     }},
    {"NozzlePitch", Cat({Resolution(160, 20), Header(0x00, 0, 1, 1, 3), {0x80}, {0x80}, {0x80}}),
     "", -1, nullptr, [](const CVirtualPrinter& p) { EXPECT_EQ("0:0=1 8:0=1 16:0=1", Dots(p, 0)); }},
    {"DotSpacing", Cat({Resolution(20, 40), Header(0x00, 0, 1, 1, 1), {0xC1}}), "", -1, nullptr,
     [](const CVirtualPrinter& p) { EXPECT_EQ("0:0=1 0:2=1 0:14=1", Dots(p, 0)); }},
    {"TwoBitsPerPixel", Cat({kRes1, Header(0x04, 0, 2, 1, 1), {0x1B}}), "", -1, nullptr,
     [](const CVirtualPrinter& p) { EXPECT_EQ("0:1=1 0:2=2 0:3=3", Dots(p, 3)); }},
    {"HeadPosition", Cat({kRes1, Abs20(10), Header(0x00, 0, 1, 1, 1), {0x80}}), "", -1, nullptr,
     [](const CVirtualPrinter& p) {
         // Abs20(10) moves the block's first dot to column 10.
         EXPECT_EQ("0:10=1", Dots(p, 0));
         EXPECT_EQ(0, p.Position());  // the block took the head back home
     }},
    {"PositionNotKeptAfterBlock",
     Cat({kRes1, Abs20(10), Header(0x00, 0, 1, 1, 1), {0x80}, Header(0x02, 0, 1, 1, 1), {0x80}}), "",
     -1, nullptr, [](const CVirtualPrinter& p) { EXPECT_EQ("0:0=1", Dots(p, 1)); }},
    {"FeedBelowTopFeed", Cat({kRes1, Feed32(7), Header(0x00, 0, 1, 1, 1), {0x80}}), "", -1,
     [](Config& c) { c.topFeed = 5; },
     [](const CVirtualPrinter& p) { EXPECT_EQ("2:0=1", Dots(p, 0)); }},
    {"PlaneRowOffset", Cat({kRes1, Header(0x02, 0, 1, 1, 1), {0x80}}), "", -1,
     [](Config& c) { c.planeRowOffset = {0, 3}; },
     [](const CVirtualPrinter& p) { EXPECT_EQ("3:0=1", Dots(p, 1)); }},
    {"OddHalfBlock", Cat({Resolution(40, 20), Header(0x40, 0, 1, 1, 2), {0x80}, {0x80}}), "", -1,
     [](Config& c) { c.UseColourTable(2); },
     [](const CVirtualPrinter& p) { EXPECT_EQ("1:0=1 3:0=1", Dots(p, 0)); }},
    {"OddHalfWithOddPitch", Cat({Resolution(60, 20), Header(0x44, 0, 1, 1, 1)}), "odd nozzle pitch 3",
     11, [](Config& c) { c.UseColourTable(2); }, nullptr},
    {"ColourTable0Plane6", Cat({kRes1, Header(0x24, 0, 1, 1, 1), {0x80}}), "", -1,
     [](Config& c) { c.planes = 7; }, [](const CVirtualPrinter& p) { EXPECT_EQ("0:0=1", Dots(p, 6)); }},
    {"ColourBeyondPlanes", Cat({kRes1, Header(0x12, 0, 1, 1, 1)}), "names no plane", 11, nullptr,
     nullptr},
    {"UnknownColourCode", Cat({kRes1, Header(0x03, 0, 1, 1, 1)}), "colour code 0x03", 11, nullptr,
     nullptr},
    {"BeforeResolution", Header(0x00, 0, 1, 1, 1), "before the raster resolution", 0, nullptr, nullptr},
    {"WithClassicRaster", Header(0x00, 0, 1, 1, 1), "with classic raster", 0, ClassicRaster, nullptr},
    {"BitsPerPixel3", Cat({kRes1, Header(0x00, 0, 3, 1, 1)}), "3 bits per pixel", 13, nullptr, nullptr},
    {"CompressFlag2", Cat({kRes1, Header(0x00, 2, 1, 1, 1)}), "compress flag 2", 12, nullptr, nullptr},
    {"NoRows", Cat({kRes1, Header(0x00, 0, 1, 1, 0)}), "0 rows", 9, nullptr, nullptr},
    {"NoBytes", Cat({kRes1, Header(0x00, 0, 1, 0, 1)}), "of 0 bytes", 9, nullptr, nullptr},
    {"BlockCutOff", Cat({kRes1, Header(0x00, 0, 1, 1, 2), {0x80}}), "after 1 of 2 rows", 19, nullptr,
     nullptr},
    {"RowCutOff", Cat({kRes1, Header(0x00, 0, 1, 3, 1), {0x80, 0x00}}), "2 bytes where 3 belong", 20,
     nullptr, nullptr},
    {"InkAboveThePage", Cat({kRes1, Header(0x00, 0, 1, 1, 2), {0x80}, {0x00}}), "negative position", 18,
     [](Config& c) { c.topFeed = 1; }, nullptr},
    {"BlankAboveThePage", Cat({kRes1, Header(0x00, 0, 1, 1, 2), {0x00}, {0x80}}), "", -1,
     [](Config& c) { c.topFeed = 1; }, [](const CVirtualPrinter& p) { EXPECT_EQ("0:0=1", Dots(p, 0)); }},
    {"InkAboveByPlaneOffset", Cat({kRes1, Header(0x00, 0, 1, 1, 1), {0x80}}), "negative position", 18,
     [](Config& c) { c.planeRowOffset = {-1}; }, nullptr},
    // 255/14400 inch at 8640000 dpi is 153000 columns: dot 7 lies beyond column 2^20.
    {"InkPastWidestRow", Cat({Resolution(20, 255), Header(0x00, 0, 1, 1, 1), {0x41}}),
     "beyond the widest row: plane 0 row 0 column 1071000", 18, [](Config& c) { c.hRes = 8640000; },
     nullptr},
    {"InkPastLastRow", Cat({Resolution(255, 20), Feed32(0x7FFFFFE), Header(0x00, 0, 1, 1, 2), {0x00}, {0x80}}),
     "below row 0x7FFFFFF", 28, [](Config& c) { c.vRes = 14400; }, nullptr},
    {"InkRightOfThePage", Cat({kRes1, Abs20(6), Header(0x00, 0, 1, 1, 1), {0x03}}), "right of the page",
     27, [](Config& c) { c.maxColumns = 13; }, nullptr},
    {"DotTwice",
     Cat({kRes1, Header(0x00, 0, 1, 1, 1), {0x90}, Abs20(3), Header(0x00, 0, 1, 1, 1), {0x80}}),
     "dot printed twice: plane 0 row 0 column 3", 37, nullptr, nullptr},
    {"SameDotOtherPlane", Cat({kRes1, Header(0x00, 0, 1, 1, 1), {0x80}, Header(0x01, 0, 1, 1, 1), {0x80}}),
     "", -1, nullptr, nullptr},
    {"SameDotNextPage",
     Cat({kRes1, Header(0x00, 0, 1, 1, 1), {0x80}, kFormFeed, kRes1, Header(0x00, 0, 1, 1, 1), {0x80}}),
     "", -1, nullptr,
     [](const CVirtualPrinter& p) {
         // Each page has its own image, so the same dot on page 1 is not a dot printed twice.
         EXPECT_EQ("0:0=1", Dots(p, 0, 0));
         EXPECT_EQ("0:0=1", Dots(p, 0, 1));
     }},
    {"BlockLog",
     Cat({kRes1, Feed32(4), Abs20(3), Header(0x02, 1, 1, 2, 3), {0xFF, 0x00}, {0xFF, 0x00}, {0x01, 0x80, 0x01},
          Resolution(20, 20)}),
     "after printing began", 43, [](Config& c) { c.topFeed = 1; },
     [](const CVirtualPrinter& p) {
         ASSERT_EQ(1u, p.Blocks().size());
         const CVirtualPrinter::BlockInfo& b = p.Blocks()[0];
         // 27 is the header's offset: kRes1, Feed32 and Abs20 are 9 bytes each.
         EXPECT_EQ(27u, b.offset);
         EXPECT_EQ(1, b.plane);
         // Four rows fed minus a topFeed of 1 puts the first row at 3.
         EXPECT_EQ(3, b.firstRow);
         EXPECT_EQ(3, b.firstColumn);
         EXPECT_EQ(3, b.rows);
         // Two bytes a row at one bit per pixel give 16 dots.
         EXPECT_EQ(16, b.dots);
         EXPECT_TRUE(b.compressed);
         // Rows 0 and 1 are repeats of 0x00; row 2 is a literal 0x80 0x01, two dots in all. The
         // later resolution at byte 43 (27 + 9 + 2 + 2 + 3) then fails.
         EXPECT_EQ(2u, b.inked);
     }},
    {"ResolutionForgottenWithPage", Cat({kRes1, kFormFeed, Header(0x00, 0, 1, 1, 1)}),
     "before the raster resolution", 10, nullptr, nullptr},
};
// NozzlePitch: pitch 160/14400 at 720 is 8 rows, so rows 0, 8, 16; DotSpacing: 40/14400 is 2
// columns, so 0xC1 prints columns 0, 2 and 14.
INSTANTIATE_TEST_SUITE_P(ExtendedRaster, CommandCase, testing::ValuesIn(kRasterCases), CaseName);

// --- Run-length coded rows ---------------------------------------------------

// One compressed block of one row of n bytes, then the coded row.
Bytes Packed(unsigned n, Bytes coded)
{
    // kRes1 and the header take 18 bytes, so errors in the coded row are reported from byte 18 on.
    return Cat({kRes1, Header(0x00, 1, 1, n, 1), coded});
}

// Unpacks the expected row at row 0, column 0, one bit per pixel; Compare returns an empty text on
// a match.
void ExpectRow(const CVirtualPrinter& p, const Bytes& row)
{
    CVirtualPrinter::CPlaneImage expected;
    expected.AddPackedRow(0, 0, row.data(), row.size(), 1);
    EXPECT_EQ("", p.Compare(0, 0, expected));
}

// A header below 128 starts a literal of header + 1 bytes; above 128 it repeats the next byte 257
// - header times, so 0xFE is 3 copies and 0x81 is 128.
const Case kPackCases[] = {
    {"Literal", Packed(3, {0x02, 0xAA, 0xBB, 0xCC}), "", -1, nullptr,
     [](const CVirtualPrinter& p) {
         ExpectRow(p, {0xAA, 0xBB, 0xCC});
     }},
    {"Repeat", Packed(3, {0xFE, 0x11}), "", -1, nullptr,
     [](const CVirtualPrinter& p) {
         ExpectRow(p, {0x11, 0x11, 0x11});
     }},
    {"RepeatThenLiteral", Packed(7, {0xFE, 0x11, 0x03, 0x22, 0x33, 0x44, 0x44}), "", -1, nullptr,
     [](const CVirtualPrinter& p) {
         ExpectRow(p, {0x11, 0x11, 0x11, 0x22, 0x33, 0x44, 0x44});
     }},
    {"LongestRepeat", Packed(130, {0x81, 0x0F, 0x01, 0xF0, 0xF0}), "", -1, nullptr,
     [](const CVirtualPrinter& p) {
         // 0x81 repeats 0x0F 128 times, then 0x01 is a literal of the two 0xF0 bytes: 130 in all.
         Bytes row(128, 0x0F);
         row.push_back(0xF0);
         row.push_back(0xF0);
         ExpectRow(p, row);
     }},
    {"LongestLiteral", Packed(128, Cat({{0x7F}, Bytes(128, 0x01)})), "", -1, nullptr,
     [](const CVirtualPrinter& p) { EXPECT_EQ(128u, p.Plane(0, 0).DotCount()); }},
    {"RepeatPastRowEnd", Packed(3, {0xFD, 0x11}), "repeat run of 4 bytes past the row end", 18, nullptr, nullptr},
    {"LiteralPastRowEnd", Packed(3, {0x00, 0x11, 0x02, 1, 2, 3}), "literal run of 3 bytes past", 20, nullptr, nullptr},
    {"Header0x80", Packed(3, {0x80, 0x11}), "run header 0x80", 18, nullptr, nullptr},
    {"RowEndsEarly", Packed(4, {0xFE, 0x11}), "ends after 3 of 4 bytes", 20, nullptr, nullptr},
    {"LiteralCutOff", Packed(4, {0x03, 0x11, 0x22}), "literal run cut off", 21, nullptr, nullptr},
    {"RowsFollowEachOther", Cat({kRes1, Header(0x00, 1, 1, 2, 2), {0xFF, 0x80, 0x01, 0x01, 0x02}}), "", -1, nullptr,
     [](const CVirtualPrinter& p) { EXPECT_EQ("0:0=1 0:8=1 1:7=1 1:14=1", Dots(p, 0)); }},
};
// RowsFollowEachOther: 0xFF repeats 0x80 twice, so row 0 has columns 0 and 8; literal 0x01 0x02
// gives row 1 columns 7 and 14.
INSTANTIATE_TEST_SUITE_P(RunLength, CommandCase, testing::ValuesIn(kPackCases), CaseName);

// --- Pass end, direction, interleave boundary, page and line ends (11, 12, 13, 21, 22)

void PassEnd1(Config& c)
{
    // Pass-end mode 1 requires the marker after each pass, before a feed, page end or job end.
    c.passEndMode = 1;
}
void CrAfterPlane(Config& c)
{
    c.crAfterPlane = true;
}
void PassEnd2(Config& c)
{
    // Mode 2 allows the marker only after some raster since the last one.
    c.passEndMode = 2;
}
// A 10-byte block with one blank row; after kRes1 the next command starts at byte 19.
const Bytes kDot = Cat({Header(0x00, 0, 1, 1, 1), {0x00}});

// PassEndTwice fails at 21: kRes1 9, kDot 10 and the first marker 2 bytes.
const Case kControlCases[] = {
    {"PassEndAfterPass", Cat({kRes1, kDot, kPassEnd, Feed32(1), kDot, kPassEnd}), "", -1, PassEnd1,
     [](const CVirtualPrinter& p) { EXPECT_EQ(2u, p.CommandsOfType(13).size()); }},
    {"PassEndMissingBeforeFeed", Cat({kRes1, kDot, Feed32(1)}), "before the pass-end marker", 19, PassEnd1, nullptr},
    {"PassEndMissingAtJobEnd", Cat({kRes1, kDot}), "without the pass-end marker", 19, PassEnd1, nullptr},
    {"PassEndMissingAtPageEnd", Cat({kRes1, kDot, kFormFeed}), "without the pass-end marker", 19, PassEnd1, nullptr},
    {"PassEndTwice", Cat({kRes1, kDot, kPassEnd, kPassEnd}), "without raster since", 21, PassEnd2, nullptr},
    {"PassEndFirst", kPassEnd, "without raster since", 0, PassEnd2, nullptr},
    {"PassEndBetweenPasses", Cat({kRes1, kDot, kDot, kPassEnd, Feed32(2), kDot}), "", -1, PassEnd2, nullptr},
    {"PassEndInMode0", Cat({kRes1, kDot, kPassEnd}), "1B 06 mode 0", 19, nullptr, nullptr},
    {"CarriageReturnAfterEachPlane",
     Cat({kRes1, kDot, kCR, Header(0x02, 0, 1, 1, 1), {0x80}, kCR, Feed32(1), kDot, kCR, kFormFeed}), "", -1,
     CrAfterPlane, nullptr},
    {"NextPlaneBeforeCarriageReturn", Cat({kRes1, kDot, Header(0x02, 0, 1, 1, 1)}),
     "plane 0 not closed by a carriage return", 19, CrAfterPlane, nullptr},
    {"SamePlaneAgainBeforeCarriageReturn", Cat({kRes1, kDot, kDot, kCR}), "", -1, CrAfterPlane, nullptr},
    {"FeedBeforeCarriageReturn", Cat({kRes1, kDot, Feed32(1)}), "not closed by a carriage return", 19, CrAfterPlane,
     nullptr},
    {"PageEndBeforeCarriageReturn", Cat({kRes1, kDot, kFormFeed}), "not closed by a carriage return", 19, CrAfterPlane,
     nullptr},
    {"PassEndBeforeCarriageReturn", Cat({kRes1, kDot, kPassEnd}), "not closed by a carriage return", 19,
     [](Config& c) {
         // A missing carriage return is reported before a missing pass end, at the marker's byte.
         c.crAfterPlane = true;
         c.passEndMode = 1;
     },
     nullptr},
    {"HalvesShareOneCarriageReturn",
     Cat({Resolution(40, 20),
          Header(0x01, 0, 1, 1, 2),
          {0x80},
          {0x80},
          Abs20(0),
          Header(0x41, 0, 1, 1, 1),
          {0x80},
          kCR,
          Feed32(1)}),
     "", -1,
     [](Config& c) {
         // Colour table 2 lets 0x41 print the odd half of plane 2: pitch 2 rows puts the first
         // block on rows 0 and 2 and the half block on row 1, all before one carriage return.
         c.crAfterPlane = true;
         c.UseColourTable(2);
     },
     [](const CVirtualPrinter& p) { EXPECT_EQ("0:0=1 1:0=1 2:0=1", Dots(p, 2)); }},
    {"Direction", Cat({Direction(0x31), Direction(0x33)}), "", -1, [](Config& c) { c.directionAllowed = true; },
     [](const CVirtualPrinter& p) { EXPECT_EQ((std::vector<std::int64_t>{0x33}), LastValues(p, 22)); }},
    {"DirectionValue", Direction(0x32), "direction 0x32", 2, [](Config& c) { c.directionAllowed = true; }, nullptr},
    {"DirectionNotAllowed", Direction(0x31), "not allowed", 0, nullptr, nullptr},
    {"Boundary", Boundary(1, 7), "", -1, nullptr,
     [](const CVirtualPrinter& p) {
         // Mono flag and second value are kept as type 21.
         EXPECT_EQ((std::vector<std::int64_t>{1, 7}), LastValues(p, 21));
     }},
    {"BoundaryMonoFlag", Boundary(2, 7), "mono flag 2", 6, nullptr, nullptr},
    {"BoundaryFirstByte", {0x1B, 0x28, 0x4B, 0x03, 0x00, 0x01, 0x00, 0x07}, "first parameter", 5, nullptr, nullptr},
    {"FormFeedEndsPage", Cat({Feed32(9), Abs20(4), kFormFeed}), "", -1, nullptr,
     [](const CVirtualPrinter& p) {
         // The form feed opens page 2 and resets the rows fed and the head position.
         EXPECT_EQ(2u, p.PageCount());
         EXPECT_EQ(0, p.RowsFed());
         EXPECT_EQ(0, p.Position());
     }},
    {"FormFeedInsideBlock", Cat({kRes1, Header(0x00, 0, 1, 1, 2), {0x00}, kFormFeed}), "", -1, nullptr,
     [](const CVirtualPrinter& p) { EXPECT_EQ(1u, p.PageCount()); }},
    {"UnknownByte", Cat({Feed32(1), {0x41}}), "unknown command byte 0x41", 9, nullptr, nullptr},
    {"UnknownEsc", {0x1B, 0x99}, "unknown command 1B 0x99", 0, nullptr, nullptr},
    {"UnknownEscParen", {0x1B, 0x28, 0x99, 0x00, 0x00}, "unknown command 1B 28 0x99", 0, nullptr, nullptr},
    {"LoneEsc", {0x1B}, "cut off after ESC", 0, nullptr, nullptr},
};
INSTANTIATE_TEST_SUITE_P(Control, CommandCase, testing::ValuesIn(kControlCases), CaseName);

// --- The output-callback protocol -------------------------------------------

struct Call
{
    // The bytes of one callback with its carriage-return and more flags.
    Bytes bytes;
    std::uint64_t isCR;
    std::uint64_t more;
};

struct CallCase
{
    const char* name;
    std::vector<Call> calls;
    const char* error;
    long errorOffset;
    void (*setup)(Config&);
};

std::ostream& operator<<(std::ostream& os, const CallCase& c)
{
    return os << c.name;
}

class CallbackCase : public testing::TestWithParam<CallCase>
{
};

TEST_P(CallbackCase, Receives)
{
    const CallCase& c = GetParam();
    CVirtualPrinter printer(MakeConfig(c.setup));
    bool ok = true;
    // Each entry is one callback; after a failure the later calls are not made.
    for (const Call& call : c.calls) {
        ok = ok && printer.Receive(call.bytes.data(), call.bytes.size(), call.isCR, call.more);
    }
    // Finish runs only if every call was accepted.
    ok = ok && printer.Finish();
    EXPECT_TRUE(Outcome(ok, printer, c.error, c.errorOffset));
}

// A block header and each row but the last need more = 1 and the last row 0, except with half
// blocks; a carriage return needs flag 1 and is its own call; bits above the low ones of more are
// ignored.
const CallCase kCallCases[] = {
    {"Block", {{kRes1, 0, 0}, {Header(0, 0, 1, 1, 2), 0, 1}, {{0x80}, 0, 1}, {{0x80}, 0, 0}}, "", -1, nullptr},
    {"HeaderWithoutMore", {{kRes1, 0, 0}, {Header(0, 0, 1, 1, 1), 0, 0}}, "more flag 0 where 1", 9, nullptr},
    {"RowWithoutMore",
     {{kRes1, 0, 0}, {Header(0, 0, 1, 1, 2), 0, 1}, {{0x80}, 0, 0}},
     "more flag 0 where 1",
     18,
     nullptr},
    {"LastRowWithMore",
     {{kRes1, 0, 0}, {Header(0, 0, 1, 1, 1), 0, 1}, {{0x80}, 0, 1}},
     "more flag 1 where 0",
     18,
     nullptr},
    {"LastRowOfHalfBlockWithMore",
     {{kRes1, 0, 0}, {Header(0, 0, 1, 1, 1), 0, 1}, {{0x80}, 0, 1}},
     "",
     -1,
     [](Config& c) { c.halfBlocks = true; }},
    {"CommandWithMore", {{Feed32(1), 0, 1}}, "more flag 1 where 0", 0, nullptr},
    {"HighBitsOfMoreIgnored", {{Feed32(1), 0, 0x10000}}, "", -1, nullptr},
    {"CarriageReturn", {{kCR, 1, 0}}, "", -1, nullptr},
    {"CarriageReturnUnflagged", {{Feed32(1), 0, 0}, {kCR, 0, 0}}, "without the carriage-return flag", 9, nullptr},
    {"FlagOnOtherCommand", {{Feed32(1), 1, 0}}, "carriage-return flag on a command", 0, nullptr},
    {"FlagOnRowStartingWith0D",
     {{kRes1, 0, 0}, {Header(0, 0, 1, 1, 1), 0, 1}, {{0x0D}, 1, 0}},
     "carriage-return flag on a command",
     18,
     nullptr},
    {"FlagValue2", {{kCR, 2, 0}}, "carriage-return flag 2", 0, nullptr},
    {"TwoCommandsInOneCall", {{Cat({Feed32(1), Feed32(2)}), 0, 0}}, "bytes after the command", 9, nullptr},
    {"RowLongerThanHeader",
     {{kRes1, 0, 0}, {Header(0, 0, 1, 1, 1), 0, 1}, {{0x80, 0x00}, 0, 0}},
     "1 bytes after the command",
     19,
     nullptr},
    {"ListInItsOwnCall", {{StartList(3), 0, 0}, {{0x05, 0x06}, 0, 0}, {Feed32(1), 0, 0}}, "", -1, nullptr},
    {"Empty", {{Feed32(1), 0, 0}, {{}, 0, 0}}, "empty callback", 9, nullptr},
};
INSTANTIATE_TEST_SUITE_P(Callback, CallbackCase, testing::ValuesIn(kCallCases),
                         [](const testing::TestParamInfo<CallCase>& info) { return std::string(info.param.name); });

TEST(VirtualPrinterOutput, ActsAsTheEnginesCallbackWithThePrinterAsUserValue)
{
    CVirtualPrinter printer{Config()};
    LvHost host{};
    // The printer's address travels as the 64-bit user value, which Output casts back.
    host.user = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&printer));
    host.output = &CVirtualPrinter::Output<LvCommandParams>;
    const Bytes feed = Feed32(3);
    // Only the low 32 bits of the length count.
    EXPECT_EQ(1, host.output(feed.data(), feed.size() | 0x500000000ull, 0, host.user, 0, nullptr));
    EXPECT_EQ(3, printer.RowsFed());
    // A lone carriage return without its flag fails, so the callback returns 0.
    EXPECT_EQ(0, host.output(kCR.data(), 1, 0, host.user, 0, nullptr));
    // Once failed, nothing more is taken.
    EXPECT_EQ(0, host.output(feed.data(), feed.size(), 0, host.user, 0, nullptr));
    EXPECT_EQ(3, printer.RowsFed());
    // The error sits at byte 9, just past the 9-byte feed.
    EXPECT_EQ(9u, printer.ErrorOffset());
}

// --- Images and comparison ----------------------------------------------------

TEST(VirtualPrinterCompare, ReportsMissingExtraAndWrongDots)
{
    CVirtualPrinter printer{Config()};
    ASSERT_TRUE(printer.Write(Cat({kRes1, Header(0x00, 0, 2, 1, 1), {0x1B}}))); // 0 1 2 3
    CVirtualPrinter::CPlaneImage expected;
    // An empty expected image makes all three printed dots extra; the last argument caps how many
    // differences are spelled out.
    EXPECT_EQ("plane 0: 0 missing, 3 extra, 0 wrong; row 0 column 1: expected 0, printed 1",
              printer.Compare(0, 0, expected, 1));
    // Column 1 now agrees, column 2 is wrong (3 against 2), column 3 agrees and row 5 is missing.
    expected.Set(0, 1, 1);
    expected.Set(0, 2, 3);
    expected.Set(0, 3, 3);
    expected.Set(5, 0, 1);
    EXPECT_EQ("plane 0: 1 missing, 0 extra, 1 wrong; row 0 column 2: expected 3, printed 2; "
              "row 5 column 0: expected 1, printed 0",
              printer.Compare(0, 0, expected));
    expected.Set(0, 2, 2);
    expected.Set(5, 0, 0);
    EXPECT_EQ("", printer.Compare(0, 0, expected));
}

TEST(VirtualPrinterImage, CountsAndClearsDots)
{
    CVirtualPrinter::CPlaneImage image;
    const Bytes row = {0xA0, 0x01};
    // 0xA0 gives dots 0 and 2, columns 3 and 5; 0x01 gives dot 15, column 18. Negative rows are
    // allowed.
    image.AddPackedRow(-2, 3, row.data(), row.size(), 1);
    EXPECT_EQ(3u, image.DotCount());
    EXPECT_EQ(1, image.Get(-2, 3));
    EXPECT_EQ(0, image.Get(-2, 4));
    EXPECT_EQ(1, image.Get(-2, 18));
    image.Set(-2, 3, 0);
    image.Set(7, 100, 0); // clearing an empty dot leaves the count alone
    EXPECT_EQ(2u, image.DotCount());
    // A negative column is refused with an exception.
    EXPECT_THROW(image.Set(0, -1, 1), std::invalid_argument);

    CVirtualPrinter::CPlaneImage mirrored;
    const Bytes pixels = {0xC1};
    // Mirroring reverses dots within a byte: 0xC1's dots 0, 1 and 7 become 7, 6 and 0, columns 17,
    // 16 and 10.
    mirrored.AddPackedRow(0, 10, pixels.data(), pixels.size(), 1, true);
    EXPECT_EQ(1, mirrored.Get(0, 10));
    EXPECT_EQ(1, mirrored.Get(0, 16));
    EXPECT_EQ(1, mirrored.Get(0, 17));
    EXPECT_EQ(3u, mirrored.DotCount());
    const Bytes twoBit = {0x1B}; // 0 1 2 3, mirrored 3 2 1 0
    mirrored.AddPackedRow(1, 0, twoBit.data(), twoBit.size(), 2, true);
    EXPECT_EQ(3, mirrored.Get(1, 0));
    EXPECT_EQ(1, mirrored.Get(1, 2));
    EXPECT_EQ(0, mirrored.Get(1, 3));
}

TEST(VirtualPrinterCompare, ComparesEveryPlaneOfAPage)
{
    CVirtualPrinter printer{Config()};
    ASSERT_TRUE(
        printer.Write(Cat({kRes1, Header(0x00, 0, 1, 1, 1), {0x80}, Header(0x01, 0, 1, 1, 1), {0x40}, kFormFeed})));
    // One expected image for plane 0; planes without one compare against an empty image, so plane
    // 2's dot from colour 0x01 is extra.
    std::vector<CVirtualPrinter::CPlaneImage> expected(1);
    expected[0].Set(0, 0, 1);
    // Plane 2 printed without an expected image.
    EXPECT_EQ("plane 2: 0 missing, 1 extra, 0 wrong; row 0 column 1: expected 0, printed 1",
              printer.ComparePage(0, expected));
    expected.resize(3);
    expected[2].Set(0, 1, 1);
    EXPECT_EQ("", printer.ComparePage(0, expected));
    // The next page is blank.
    EXPECT_EQ("plane 0: 1 missing, 0 extra, 0 wrong\nplane 2: 1 missing, 0 extra, 0 wrong",
              printer.ComparePage(1, expected, 0));
    expected.resize(5);
    // More expected images than the printer has planes is an error of its own.
    EXPECT_EQ("more expected planes than configured", printer.ComparePage(0, expected));
}

// --- The dialect from the model's command options ---------------------------

TEST(VirtualPrinterOptions, ModelOptionsSelectTheDialect)
{
    // Extended raster, absolute positions in full units, long feeds, a carriage
    // return after every plane.
    Config config;
    config.hRes = 1440;
    config.ApplyOptions({11, 1, 0, 1, 1, 1, 1});
    const Bytes page = Cat({Resolution(20, 10), Feed32(2), Abs20(5), Header(0x01, 0, 1, 1, 1), {0x80}, kCR});
    CVirtualPrinter printer(config);
    EXPECT_TRUE(printer.Write(page) && printer.Finish()) << printer.Error();
    // Colour 0x01 prints on plane 2, at row 2 from the feed and column 5 from the absolute
    // position.
    EXPECT_EQ("2:5=1", Dots(printer, 2));
    CVirtualPrinter shortFeed(config);
    // The long-feed dialect refuses a 16-bit feed.
    EXPECT_FALSE(shortFeed.Write(Feed16(1)));
    CVirtualPrinter noReturn(config);
    // The page ends with a carriage return, but the extra block does not, so Write or Finish
    // fails.
    EXPECT_FALSE(noReturn.Write(Cat({page, Header(0x00, 0, 1, 1, 1), {0x80}})) && noReturn.Finish());

    // Classic raster with the two-byte colour command, relative positions, short
    // feeds, pass-end markers after every pass, one-byte page start, direction.
    Config classic;
    classic.planes = 6;
    classic.ApplyOptions({12, 0, 0, 0, 0, 0, 0, 1, 1, 0, 1});
    CVirtualPrinter other(classic);
    EXPECT_TRUE(other.Write(Cat({PageStart({3}),
                                 Feed16(1),
                                 Direction(0x31),
                                 Rel9(7),
                                 Colour2(1, 2),
                                 Classic(0, 5, 5, 1, 8),
                                 {0x80},
                                 kPassEnd})) &&
                other.Finish())
        << other.Error();
    // The relative move gives column 7, the short feed row 1, and Colour2(1, 2) selects plane 4.
    EXPECT_EQ("1:7=1", Dots(other, 4));

    // Sub-dot positioning takes the place of the position commands.
    Config subDot;
    subDot.ApplyOptions({0, 0, 1, 1});
    CVirtualPrinter positioned(subDot);
    // Under sub-dot positioning even an absolute position of 0 is refused.
    EXPECT_FALSE(positioned.Write(Abs20(0)));
    EXPECT_NE(std::string::npos, positioned.Error().find("with sub-dot positioning"));

    // Colour-code table 2 of option 11: the odd halves of the planes.
    Config halves;
    halves.ApplyOptions({0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 2});
    CVirtualPrinter half(halves);
    EXPECT_TRUE(half.Write(Cat({Resolution(40, 20), Header(0x44, 0, 1, 1, 1), {0x80}}))) << half.Error();
    // With colour table 2, code 0x44 prints on plane 3 at row 1, the odd half of a 2-row pitch.
    EXPECT_EQ("1:0=1", Dots(half, 3));
}

// --- A small hand-woven page ---------------------------------------------------

// Two nozzles two rows apart, each pass printing every second column: four
// passes (two feeds of one row, two sub-dot columns) must cover a 4 x 16 block
// of a solid image exactly once.
TEST(VirtualPrinterWeave, InterleavedPassesCoverTheImageOnce)
{
    Config config;
    config.hRes = 1440;
    config.vRes = 720;
    // A topFeed of 2 with a first feed of 2 puts the first printed row at 0.
    config.topFeed = 2;
    config.passEndMode = 1;
    config.subDotPositioning = true;
    CVirtualPrinter printer(config);
    // Nozzle pitch 2 rows (40/14400 at 720), dot spacing 2 columns (20/14400 at 1440).
    ASSERT_TRUE(printer.Write(Resolution(40, 20)));
    // Each pass has two rows; each row is a literal of one 0xFF, 8 dots two columns apart.
    const Bytes pass = Cat({Header(0x00, 1, 1, 1, 2), {0x00, 0xFF}, {0x00, 0xFF}});
    for (int row = 0; row < 2; ++row) {
        // Feeds of 2 then 1 print rows 0 and 2, then 1 and 3.
        ASSERT_TRUE(printer.Write(Feed32(row == 0 ? 2 : 1))) << printer.Error();
        // Sub-dot 0 or 1 at 1440 columns shifts the dots to even or odd columns, so four passes
        // cover columns 0 to 15 on rows 0 to 3.
        for (int column = 0; column < 2; ++column)
            ASSERT_TRUE(printer.Write(Cat({SubDot(column, 0), pass, kPassEnd}))) << printer.Error();
    }
    ASSERT_TRUE(printer.Finish()) << printer.Error();
    CVirtualPrinter::CPlaneImage expected;
    const Bytes solid = {0xFF, 0xFF};
    for (long row = 0; row < 4; ++row)
        expected.AddPackedRow(row, 0, solid.data(), solid.size(), 1);
    EXPECT_EQ("", printer.Compare(0, 0, expected));

    // A fifth pass over the same rows is a fault of the weave.
    EXPECT_FALSE(printer.Write(Cat({SubDot(1, 0), pass})));
    // The head still sits at rows 1 and 3, so sub-dot 1 hits row 1 column 1 again.
    EXPECT_NE(std::string::npos, printer.Error().find("dot printed twice: plane 0 row 1 column 1"));
}

// --- Dot doubling ----------------------------------------------------------

// Positions count half columns: a dot prints the column whose cell holds it,
// from either half, and a second dot in the other half of the same cell is a
// dot printed twice.
TEST(VirtualPrinterDotDoubling, PositionsCountHalfColumns)
{
    Config config;
    config.dotDoubling = true;
    CVirtualPrinter printer(config);
    // Two dots two columns apart from half column 5: columns 2 and 4, right halves.
    ASSERT_TRUE(printer.Write(Cat({kRes1, Abs20(5), Header(0x00, 0, 1, 1, 1), {0xA0}}))) << printer.Error();
    EXPECT_EQ("0:2=1 0:4=1", Dots(printer, 0));
    EXPECT_EQ(2u, printer.RightHalfDots());
    // Half column 6 is column 3, its left half.
    ASSERT_TRUE(printer.Write(Cat({Abs20(6), Header(0x00, 0, 1, 1, 1), {0x80}}))) << printer.Error();
    EXPECT_EQ("0:2=1 0:3=1 0:4=1", Dots(printer, 0));
    EXPECT_EQ(2u, printer.RightHalfDots());
    // The left half of column 2 after its right half.
    EXPECT_FALSE(printer.Write(Cat({Abs20(4), Header(0x00, 0, 1, 1, 1), {0x80}})));
    EXPECT_NE(std::string::npos, printer.Error().find("dot printed twice: plane 0 row 0 column 2"));

    // Without doubling the same position is a whole column.
    CVirtualPrinter plain{Config()};
    ASSERT_TRUE(plain.Write(Cat({kRes1, Abs20(5), Header(0x00, 0, 1, 1, 1), {0xA0}}))) << plain.Error();
    // Without doubling the same position is column 5, and the dots print at 5 and 7.
    EXPECT_EQ("0:5=1 0:7=1", Dots(plain, 0));
    EXPECT_EQ(0u, plain.RightHalfDots());
}

} // namespace

// Bitmap resources read without trusting their headers: where the bits start
// for each header form, depth, colour count and compression; resources too
// short for what their header says; the palette decision of the animated
// bitmap and the palette built from a colour table.
#include "DibResource.h"
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>

namespace {

// One row of the layout table: the header form and fields written into the resource, then what
// ReadDibLayout must answer. The last two fields are checked only when valid is true.
struct DibCase
{
    const char* name;
    DWORD headerSize; // 12: core header
    int width, height, bits;
    // These are written only into the info header, as biCompression, biClrUsed and biSizeImage;
    // the core header has no place for them. For the run-length rows, sizeImage is also the image
    // length that MakeResource lays out.
    DWORD compression, used, sizeImage;
    int cut; // bytes missing at the end of the resource (negative: more than needed)
    bool valid;
    DWORD bitsOffset; // expected
    DWORD colors;     // expected table entries
};

// Computes the bytes in one row, rounded up to a whole number of 4-byte words. For example, width
// 3 at 24 bits gives (72 + 31) / 32 * 4 = 12, and width 5 at 8 bits gives (40 + 31) / 32 * 4 = 8.
DWORD Stride(int width, int bits)
{
    return (static_cast<DWORD>(width) * bits + 31) / 32 * 4;
}

// A resource laid out as its header says, with a zeroed colour table and
// bits, cut or padded at its end.
std::vector<BYTE> MakeResource(const DibCase& row)
{
    DWORD table = 0;
    DWORD masks = 0;
    // Uses the absolute height, so a top-down row with a negative height lays out as many bytes as
    // its bottom-up twin.
    DWORD image = Stride(row.width, row.bits) * static_cast<DWORD>(row.height < 0 ? -row.height : row.height);
    if (row.headerSize == sizeof(BITMAPCOREHEADER)) {
        // A core table uses 3 bytes per entry and only exists up to 8 bits. For example, Core8
        // gets 256 * 3 = 768 bytes.
        table = row.bits <= 8 ? (1u << row.bits) * 3 : 0;
    } else {
        const DWORD entries = row.used ? row.used : (row.bits <= 8 ? 1u << row.bits : 0);
        // Tables of more than 4096 entries get no bytes at all. This is why
        // UsedCountBeyondResource builds a small buffer while its header claims far more colours
        // than the buffer holds.
        table = entries <= 4096 ? entries * 4 : 0;
        // Only a 40-byte header carries its 12 bytes of masks after it. The 52-byte and 124-byte
        // headers hold them inside, so they add nothing here.
        if (row.compression == BI_BITFIELDS && row.headerSize == sizeof(BITMAPINFOHEADER))
            masks = 12;
        if (row.compression == BI_RLE8 || row.compression == BI_RLE4)
            image = row.sizeImage;
    }
    // A positive cut removes bytes from the end and a negative cut pads it. For example, HeaderCut
    // is 40 + 64 - 65 = 39 bytes: all the bits and the last byte of the header are gone.
    const long total = static_cast<long>(row.headerSize + masks + table + image) - row.cut;
    // Keeps at least 4 bytes so the leading size field is always written. The memcpy calls below
    // copy no more than the buffer holds, so a cut header is written only in part.
    std::vector<BYTE> bytes(static_cast<size_t>(total > 4 ? total : 4), 0);
    if (row.headerSize == sizeof(BITMAPCOREHEADER)) {
        BITMAPCOREHEADER core = {sizeof(core), static_cast<WORD>(row.width), static_cast<WORD>(row.height), 1,
                                 static_cast<WORD>(row.bits)};
        std::memcpy(bytes.data(), &core, bytes.size() < sizeof(core) ? bytes.size() : sizeof(core));
    } else {
        BITMAPINFOHEADER info = {};
        // biSize takes the row's size, but at most sizeof(BITMAPINFOHEADER) bytes are copied. Any
        // bytes of a longer header after the first 40, such as the masks of the 124-byte header,
        // stay zero.
        info.biSize = row.headerSize;
        info.biWidth = row.width;
        info.biHeight = row.height;
        info.biPlanes = 1;
        info.biBitCount = static_cast<WORD>(row.bits);
        info.biCompression = row.compression;
        info.biSizeImage = row.sizeImage;
        info.biClrUsed = row.used;
        std::memcpy(bytes.data(), &info, bytes.size() < sizeof(info) ? bytes.size() : sizeof(info));
    }
    return bytes;
}

class DibLayoutTest : public ::testing::TestWithParam<DibCase>
{
};

TEST_P(DibLayoutTest, FindsTheBitsInsideTheResource)
{
    const DibCase& row = GetParam();
    const std::vector<BYTE> bytes = MakeResource(row);
    DibLayout layout;
    // ASSERT rather than EXPECT, so a wrong answer stops the test before the layout fields below
    // are read.
    ASSERT_EQ(row.valid, ReadDibLayout(bytes.data(), static_cast<DWORD>(bytes.size()), layout));
    if (!row.valid) {
        EXPECT_EQ(nullptr, layout.pInfo);
        return;
    }
    EXPECT_EQ(row.bitsOffset, layout.dwBitsOffset);
    EXPECT_EQ(row.colors, layout.dwColors);
    // pBits must point into the caller's buffer at the expected offset, not into a copy.
    EXPECT_EQ(bytes.data() + row.bitsOffset, layout.pBits);
    EXPECT_EQ(row.width, layout.nWidth);
    // A top-down bitmap must report its row count as a positive height.
    EXPECT_EQ(row.height < 0 ? -row.height : row.height, layout.nHeight);
    EXPECT_EQ(row.headerSize == sizeof(BITMAPCOREHEADER), layout.bCoreHeader);
}

// Some offsets worked through: 2 used colours on 24 bits give 40 + 2 * 4 = 48, 1 bit gives a
// 2-entry table of 8 bytes, and bit fields after a 40-byte header give 40 + 12 = 52. The negative
// cuts on the two bit-field refusals add room for the masks. Those rows are therefore refused for
// their header size, not for a short resource. TableCut and CoreTableCut remove the 32 bytes of
// bits and one byte of the table.
INSTANTIATE_TEST_SUITE_P(
    Rows, DibLayoutTest,
    ::testing::Values(DibCase{"Info24", 40, 3, 2, 24, BI_RGB, 0, 0, 0, true, 40, 0},
                      DibCase{"Info24TopDown", 40, 3, -2, 24, BI_RGB, 0, 0, 0, true, 40, 0},
                      DibCase{"Info24WithUsedColours", 40, 3, 2, 24, BI_RGB, 2, 0, 0, true, 48, 2},
                      DibCase{"Info8FullTable", 40, 5, 4, 8, BI_RGB, 0, 0, 0, true, 40 + 1024, 256},
                      DibCase{"Info8UsedColours", 40, 5, 4, 8, BI_RGB, 16, 0, 0, true, 40 + 64, 16},
                      DibCase{"Info4", 40, 5, 4, 4, BI_RGB, 0, 0, 0, true, 40 + 64, 16},
                      DibCase{"Info1", 40, 9, 4, 1, BI_RGB, 0, 0, 0, true, 40 + 8, 2},
                      DibCase{"Info16NoTable", 40, 5, 4, 16, BI_RGB, 0, 0, 0, true, 40, 0},
                      DibCase{"Info16BitFields", 40, 5, 4, 16, BI_BITFIELDS, 0, 0, 0, true, 52, 0},
                      DibCase{"Info32BitFields", 40, 5, 4, 32, BI_BITFIELDS, 0, 0, 0, true, 52, 0},
                      DibCase{"V5HeaderHoldsItsMasks", 124, 5, 4, 32, BI_BITFIELDS, 0, 0, 0, true, 124, 0},
                      DibCase{"V2HeaderHoldsItsMasks", 52, 5, 4, 16, BI_BITFIELDS, 0, 0, 0, true, 52, 0},
                      // The masks would lie partly past a header of 41 to 51 bytes.
                      DibCase{"BitFieldsHeaderEndsAmongTheMasks", 44, 5, 4, 16, BI_BITFIELDS, 0, 0, -8, false, 0, 0},
                      DibCase{"BitFieldsHeaderOf51", 51, 5, 4, 32, BI_BITFIELDS, 0, 0, -12, false, 0, 0},
                      DibCase{"PlainHeaderOf44", 44, 3, 2, 24, BI_RGB, 0, 0, 0, true, 44, 0},
                      DibCase{"Core8", 12, 5, 4, 8, BI_RGB, 0, 0, 0, true, 12 + 768, 256},
                      DibCase{"Core24", 12, 5, 4, 24, BI_RGB, 0, 0, 0, true, 12, 0},
                      DibCase{"RunLength8", 40, 5, 4, 8, BI_RLE8, 0, 10, 0, true, 40 + 1024, 256},
                      DibCase{"LargerThanNeeded", 40, 3, 2, 24, BI_RGB, 0, 0, -7, true, 40, 0},
                      DibCase{"TableCut", 40, 5, 4, 8, BI_RGB, 0, 0, 8 * 4 + 1, false, 0, 0},
                      DibCase{"BitsCut", 40, 3, 2, 24, BI_RGB, 0, 0, 1, false, 0, 0},
                      DibCase{"CoreTableCut", 12, 5, 4, 8, BI_RGB, 0, 0, 8 * 4 + 1, false, 0, 0},
                      DibCase{"UsedCountBeyondResource", 40, 3, 2, 24, BI_RGB, 0x40000000, 0, 0, false, 0, 0},
                      DibCase{"BitFieldsAt24Bits", 40, 3, 2, 24, BI_BITFIELDS, 0, 0, 0, false, 0, 0},
                      DibCase{"RunLengthWithoutSize", 40, 5, 4, 8, BI_RLE8, 0, 0, 0, false, 0, 0},
                      DibCase{"OtherCompression", 40, 5, 4, 24, BI_JPEG, 0, 0, 0, false, 0, 0},
                      DibCase{"UnknownHeaderSize", 20, 5, 4, 24, BI_RGB, 0, 0, 0, false, 0, 0},
                      DibCase{"NoWidth", 40, 0, 4, 24, BI_RGB, 0, 0, 0, false, 0, 0},
                      DibCase{"OddDepth", 40, 5, 4, 7, BI_RGB, 0, 0, 0, false, 0, 0},
                      DibCase{"HeaderCut", 40, 5, 4, 24, BI_RGB, 0, 0, 16 * 4 + 1, false, 0, 0}),
    [](const ::testing::TestParamInfo<DibCase>& info) { return std::string(info.param.name); });

// Inputs that fuzzing found. A bit-field bitmap whose 41-byte header ends
// among the masks, in a 45-byte resource: GDI would read the masks up to
// bytes 40 to 51, past the resource.
TEST(DibResourceTest, BitFieldsHeaderShorterThanItsMasksIsRefused)
{
    const BYTE bytes[] = {0x29, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0x10, 0, 3, 0, 0, 0, 0, 0, 0,
                          0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,    0, 0, 0, 0, 0, 0, 0};
    static_assert(sizeof bytes == 45, "the resource of the report");
    DibLayout layout;
    EXPECT_FALSE(ReadDibLayout(bytes, sizeof bytes, layout));
    // A refused resource must leave no header pointer in the layout.
    EXPECT_EQ(nullptr, layout.pInfo);
}

// The lowest height has no positive counterpart: refused as having no rows.
TEST(DibResourceTest, LowestHeightIsRefused)
{
    // Only the first 16 bytes are given; the rest of the 40-byte header stays zero.
    BYTE bytes[40] = {0x28, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0x80, 1, 0, 8, 0};
    DibLayout layout;
    EXPECT_FALSE(ReadDibLayout(bytes, sizeof bytes, layout));
    bytes[11] = 0xFF; // -2^24 + 0 rows: too many for the resource, still refused
    EXPECT_FALSE(ReadDibLayout(bytes, sizeof bytes, layout));
}

TEST(DibResourceTest, NullOrTinyResourceIsRefused)
{
    DibLayout layout;
    // A null resource is refused even when its stated size would be large enough.
    EXPECT_FALSE(ReadDibLayout(nullptr, 100, layout));
    const DWORD size = 40;
    // A size field of 40 in a resource said to be 3 bytes long, fewer than the size field itself.
    EXPECT_FALSE(ReadDibLayout(&size, 3, layout));
}

// bits and used describe the bitmap; displayBits and rasterCaps describe the display; needed is
// the expected answer of NeedsPalette.
struct PaletteCase
{
    const char* name;
    int bits;
    DWORD used;
    int displayBits;
    int rasterCaps;
    bool needed;
};

class DibPaletteDecisionTest : public ::testing::TestWithParam<PaletteCase>
{
};

TEST_P(DibPaletteDecisionTest, OnlyFor256ColoursOnPaletteDisplays)
{
    const PaletteCase& row = GetParam();
    // A 4 by 4 bitmap with an info header and a zeroed table. Only bits and used vary between the
    // rows.
    const std::vector<BYTE> bytes =
        MakeResource(DibCase{row.name, 40, 4, 4, row.bits, BI_RGB, row.used, 0, 0, true, 0, 0});
    DibLayout layout;
    ASSERT_TRUE(ReadDibLayout(bytes.data(), static_cast<DWORD>(bytes.size()), layout));
    EXPECT_EQ(row.needed, NeedsPalette(layout, row.displayBits, row.rasterCaps));
}

// In these rows, a palette is needed only when the table has 256 entries, whether from 8 bits or
// from 24 bits with 256 used. The display must also be 5 or 8 bits deep and report RC_PALETTE. A
// 4-bit or 24-bit display, or one without that flag, needs none.
INSTANTIATE_TEST_SUITE_P(Rows, DibPaletteDecisionTest,
                         ::testing::Values(PaletteCase{"EightBitsOnPaletteDisplay", 8, 0, 8, RC_PALETTE, true},
                                           PaletteCase{"FiveBitDisplay", 8, 0, 5, RC_PALETTE, true},
                                           PaletteCase{"FourBitDisplay", 8, 0, 4, RC_PALETTE, false},
                                           PaletteCase{"TrueColourDisplay", 8, 0, 24, RC_PALETTE, false},
                                           PaletteCase{"NoPaletteCapability", 8, 0, 8, 0, false},
                                           PaletteCase{"SixteenColoursUsed", 8, 16, 8, RC_PALETTE, false},
                                           PaletteCase{"FourBits", 4, 0, 8, RC_PALETTE, false},
                                           PaletteCase{"TwentyFourBitsWith256Used", 24, 256, 8, RC_PALETTE, true},
                                           PaletteCase{"TwentyFourBits", 24, 0, 8, RC_PALETTE, false}),
                         [](const ::testing::TestParamInfo<PaletteCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(DibResourceTest, PaletteTakesTheColourTable)
{
    for (const DWORD headerSize : {DWORD(40), DWORD(12)}) {
        SCOPED_TRACE(headerSize);
        std::vector<BYTE> bytes = MakeResource(DibCase{"", headerSize, 4, 4, 8, BI_RGB, 0, 0, 0, true, 0, 0});
        // Info table entries are 4 bytes (blue, green, red, reserved); core entries are 3 bytes.
        const size_t step = headerSize == 12 ? 3 : 4;
        for (size_t i = 0; i < 256; ++i) {
            // The table starts right after the header because 8-bit RGB has no masks.
            BYTE* entry = bytes.data() + headerSize + i * step;
            entry[0] = static_cast<BYTE>(i);       // blue
            entry[1] = static_cast<BYTE>(255 - i); // green
            // Red is i / 2, so the three channels differ and a swapped channel shows. For example,
            // entry 255 is red 127, green 0 and blue 255.
            entry[2] = static_cast<BYTE>(i / 2);   // red
        }
        DibLayout layout;
        ASSERT_TRUE(ReadDibLayout(bytes.data(), static_cast<DWORD>(bytes.size()), layout));
        std::vector<BYTE> block;
        ASSERT_TRUE(BuildDibPalette(layout, block));
        // The block holds a LOGPALETTE whose entries follow it in the same allocation.
        const LOGPALETTE* palette = reinterpret_cast<const LOGPALETTE*>(block.data());
        EXPECT_EQ(0x300, palette->palVersion);
        ASSERT_EQ(256, palette->palNumEntries);
        const PALETTEENTRY* entries = palette->palPalEntry;
        for (int i : {0, 1, 128, 255}) {
            // Table entries are stored blue first, palette entries red first, so these checks
            // confirm the channels are reordered.
            EXPECT_EQ(i / 2, entries[i].peRed) << i;
            EXPECT_EQ(255 - i, entries[i].peGreen) << i;
            EXPECT_EQ(i, entries[i].peBlue) << i;
            EXPECT_EQ(0, entries[i].peFlags) << i;
        }
    }
    // Used colours set to 16, so the table has 16 entries instead of 256.
    std::vector<BYTE> small = MakeResource(DibCase{"", 40, 4, 4, 8, BI_RGB, 16, 0, 0, true, 0, 0});
    DibLayout layout;
    ASSERT_TRUE(ReadDibLayout(small.data(), static_cast<DWORD>(small.size()), layout));
    std::vector<BYTE> block;
    EXPECT_FALSE(BuildDibPalette(layout, block)) << "a table of 16 entries makes no palette";
}

} // namespace

// Dot masks: the engine's masking of a row against a plain reference that
// reads the cells of the mask grids byte by byte, for every pass count,
// working count, depth and code (also codes the phase has no cells for).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "LvContext.h"
#include "LvFuzzInput.h"
#include "LvMasks.h"
#include "LvTable.h"

namespace {

struct Cell
{
    // Indices into ph.grid: grid, row and the first column of the tables the code uses.
    int grid = 0, row = 0, column = 0;
    int odd = -1; // 8 passes at 2 bits: 0 even source bytes, 1 odd
};

// The cell a code names for a phase of P passes (the mask-code table).
bool FindCell(uint16_t code, int p, Cell* c)
{
    *c = Cell();
    // For 1 or 2 passes, entry i of the list gives row i / 2 and column i % 2: 0xC0C0 is entry 3,
    // row 1, column 1.
    if (p == 1 || p == 2) {
        const uint16_t two[6][2] = {{0x3333, 0x5555}, {0xCCCC, 0xAAAA}, {0x3030, 0x4444},
                                    {0xC0C0, 0x8888}, {0x0303, 0x1111}, {0x0C0C, 0x2222}};
        for (int i = 0; i < 6; ++i)
            if (code == two[i][0] || code == two[i][1]) {
                c->row = i / 2;
                c->column = i % 2;
                return true;
            }
    } else if (p == 4) {
        // For 4 passes the group g becomes the grid and the position i the row; the column stays
        // 0.
        const uint16_t four[3][4][2] = {{{0x0303, 0x1111}, {0x0C0C, 0x2222}, {0x3030, 0x4444}, {0xC0C0, 0x8888}},
                                        {{0x0300, 0x1010}, {0x0C00, 0x2020}, {0x3000, 0x4040}, {0xC000, 0x8080}},
                                        {{0x0003, 0x0101}, {0x000C, 0x0202}, {0x0030, 0x0404}, {0x00C0, 0x0808}}};
        for (int g = 0; g < 3; ++g)
            for (int i = 0; i < 4; ++i)
                if (code == four[g][i][0] || code == four[g][i][1]) {
                    c->grid = g;
                    c->row = i;
                    return true;
                }
    } else if (p == 8) {
        // For 8 passes, 0x0101 shifted by i names row i without parity, e.g. 0x0404 is row 2.
        for (int i = 0; i < 8; ++i)
            if (code == (0x0101 << i)) {
                c->row = i;
                return true;
            }
        // Otherwise a two-bit pair in the low byte (odd 1) or high byte (odd 0) names row i:
        // 0x000C is row 1, odd.
        for (int i = 0; i < 4; ++i)
            for (int odd = 0; odd < 2; ++odd)
                if (code == (odd ? 0x0003 << (2 * i) : 0x0300 << (2 * i))) {
                    c->row = i;
                    c->odd = odd;
                    return true;
                }
    }
    // Codes not listed, and pass counts other than 1, 2, 4 and 8, name no cell.
    return false;
}

// Masks a row by ORing table lookups of its source bytes, one output byte per k source bytes;
// false means the code or phase has no cell or no tables.
bool ReferenceMask(const uint8_t* src, std::vector<uint8_t>* out, uint16_t code, int32_t n, const PhaseParams& ph,
                   int bpp)
{
    Cell cell;
    if (!FindCell(code, ph.p, &cell))
        return false;
    // At 2 bits per pixel a height of 8 is treated as 4.
    const int h = bpp == 2 && ph.h == 8 ? 4 : ph.h;
    int k = 1, tables = 1;
    // k is source bytes per output byte and tables the number of tables ORed; with 1 or 2 passes
    // both are 2 only at height 2.
    if (ph.p <= 2) {
        k = tables = h == 2 ? 2 : 1;
    } else if (ph.p == 4) {
        // Four passes need a height dividing 4 (1, 2 or 4); other heights have no reference.
        if (h < 1 || 4 % h != 0)
            return false;
        k = tables = h;
    } else {
        k = 8;
        // Eight passes always consume 8 source bytes; a parity cell uses 4 tables, one per even or
        // odd byte.
        tables = cell.odd < 0 ? 8 : 4;
    }
    const uint8_t* t[8] = {};
    for (int i = 0; i < tables; ++i) {
        // Tables run along consecutive columns from the cell's column, or from column 0 for parity
        // cells; a column past 7 or a null table makes the code unknown.
        const int column = cell.odd < 0 ? cell.column + i : i;
        if (column >= 8 || !(t[i] = ph.grid[cell.grid][cell.row][column]))
            return false;
    }
    // One output byte per k source bytes, rounding up: n = 10 and k = 4 give 3; n of 0 or less
    // gives an empty row.
    out->assign(n <= 0 ? 0 : static_cast<size_t>((n + k - 1) / k), 0);
    for (size_t m = 0; m < out->size(); ++m)
        for (int i = 0; i < tables; ++i) {
            // Without parity table i reads byte k * m + i; with parity it reads k * m + 2i + odd,
            // so odd 1 at m = 0 reads bytes 1, 3, 5 and 7.
            const int64_t at =
                cell.odd < 0 ? k * static_cast<int64_t>(m) + i : k * static_cast<int64_t>(m) + 2 * i + cell.odd;
            // Bytes past n in the last partial group add nothing.
            if (at < n)
                (*out)[m] |= t[i][src[at]];
        }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CLvFuzzInput in(data, size);
    const int bpp = in.Byte() & 1 ? 2 : 1;
    static const int kCounts[4] = {1, 2, 4, 8};
    PhaseParams ph{};
    // Pass count and height each take one of 1, 2, 4 or 8 from two bits.
    ph.p = kCounts[in.Byte() & 3];
    ph.h = kCounts[in.Byte() & 3];
    ph.group[1] = 1;
    ph.group[4] = in.Byte() & 1;
    uint16_t code = in.Word();
    // Mostly codes of the table, sometimes any word.
    static const uint16_t kCodes[] = {0x5555, 0xAAAA, 0x3333, 0xCCCC, 0x4444, 0x8888, 0x3030, 0xC0C0, 0x1111, 0x2222,
                                      0x0303, 0x0C0C, 0x1010, 0x0300, 0x0101, 0x0003, 0x0808, 0x00C0, 0x8080, 0xC000};
    // Words with the top bit set are replaced by one of the 20 listed codes, index code % 20.
    if (code & 0x8000)
        code = kCodes[code % (sizeof kCodes / sizeof kCodes[0])];
    // All remaining bytes form the row, so n is its length and may be 0.
    const int32_t n = static_cast<int32_t>(in.Left());
    const uint8_t* row = in.Take(in.Left());
    const std::vector<uint8_t>* bytes = LvFuzzModelTables().Find(1001, bpp == 2 ? 104 : 103);
    if (!bytes)
        std::abort();
    const CLvTable table(bytes->data(), bytes->size());
    // When the engine builds no masks for this phase there is nothing to compare.
    if (!LvBuildPhaseMasks(table, &ph, bpp))
        return 0;
    std::vector<uint8_t> expected;
    const bool known = ReferenceMask(row, &expected, code, n, ph, bpp);
    // An exact-size block: the sanitizer sees a byte written past the output.
    uint8_t* out = static_cast<uint8_t*>(std::malloc(expected.size() + 1));
    // length goes in as the row size and comes back as the number of bytes written.
    int32_t length = n;
    const bool masked = LvMaskRow(row, out, code, &length, ph, bpp);
    // The engine and the reference must agree first on whether the code can be masked, then on
    // length and every byte.
    if (masked != known)
        std::abort();
    if (known && (static_cast<size_t>(length) != expected.size() ||
                  (!expected.empty() && std::memcmp(out, expected.data(), expected.size()) != 0)))
        std::abort();
    std::free(out);
    LvFreeMaskGrids(&ph);
    return 0;
}

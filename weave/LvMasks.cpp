#include "LvMasks.h"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "LvMemory.h"
#include "LvModelTables.h"
#include "LvTable.h"

static int32_t LvGridCount(int32_t v, int32_t bpp)
{
    return bpp == 2 && v == 8 ? 4 : v;
}

// Word offsets of the base blocks in tables 103 and 104.
constexpr size_t kLvBlockH2 = 1, kLvBlockH4 = 1025, kLvBlockR2 = 5121, kLvBlockR4 = 5633, kLvBlockH8 = 6657;

void LvFreeMaskGrids(PhaseParams* ph)
{
    for (int g = 0; g < 3; ++g) {
        LvFree(ph->grid[g][0][0]);
        std::memset(ph->grid[g], 0, sizeof ph->grid[g]);
    }
    std::memset(ph->pick, 0, sizeof ph->pick);
    ph->fourForms = 0;
}

// Whether the four tables of a grid row pick the 2-bit pixel at bit 2s of
// their byte and place it at bits 6 - 2t of the output (t: the table).
static bool LvPicksPixel(uint8_t* const* tables, int s)
{
    for (int t = 0; t < 4; ++t) {
        if (!tables[t])
            return false;
        for (int b = 0; b < 256; ++b)
            if (tables[t][b] != static_cast<uint8_t>(((b >> (2 * s)) & 3) << (6 - 2 * t)))
                return false;
    }
    return true;
}

// Marks the grid rows whose tables are plain pixel picks (the model's tables
// decide; masking with them then needs no look-up).
static void LvFindPicks(PhaseParams* ph, int32_t bpp)
{
    std::memset(ph->pick, 0, sizeof ph->pick);
    if (bpp != 2 || LvGridCount(ph->h, bpp) != 4)
        return;
    for (int g = 0; g < 3; ++g)
        for (int r = 0; r < 8; ++r)
            for (int s = 0; s < 4; ++s)
                if (LvPicksPixel(ph->grid[g][r], s)) {
                    ph->pick[g][r] = static_cast<uint8_t>(1 + s);
                    break;
                }
}

// Column r of a byte: its 2-bit pixel r, or (1 bit per pixel) pixels r and
// r + 4 from the low end, the latter as the high bit.
static uint8_t LvColumnOf(uint8_t b, int r, int32_t bpp)
{
    if (bpp == 2)
        return static_cast<uint8_t>((b >> (2 * r)) & 3);
    return static_cast<uint8_t>(((b >> r) & 1) | (((b >> (r + 4)) & 1) << 1));
}

// Whether grid 0's rows 0 to 3 put column r of source byte t at bits 6 - 2t.
static bool LvHasFourForms(const PhaseParams* ph, int32_t bpp)
{
    if (ph->p != 4 || ph->h != 4)
        return false;
    for (int r = 0; r < 4; ++r)
        for (int t = 0; t < 4; ++t) {
            const uint8_t* table = ph->grid[0][r][t];
            if (!table)
                return false;
            for (int b = 0; b < 256; ++b)
                if (table[b] != static_cast<uint8_t>(LvColumnOf(static_cast<uint8_t>(b), r, bpp) << (6 - 2 * t)))
                    return false;
        }
    return true;
}

bool LvBuildPhaseMasks(const CLvTable& t, PhaseParams* ph, int32_t bpp)
{
    const int32_t P = LvGridCount(ph->p, bpp), H = LvGridCount(ph->h, bpp);
    if (H < 1 || P < H || P > 8)
        return false;
    const int32_t R = (P == 1 && H == 1) ? 2 : P;
    size_t block = 0;
    switch (H) {
    case 1:
        if (R <= 2)
            block = kLvBlockR2;
        else if (R == 4)
            block = kLvBlockR4;
        else
            return false;
        break;
    case 2:
        block = kLvBlockH2;
        break;
    case 4:
        block = kLvBlockH4;
        break;
    case 8:
        block = kLvBlockH8;
        break;
    default:
        return false;
    }
    const size_t cells = static_cast<size_t>(R) * H * 256;
    LvFreeMaskGrids(ph);
    uint8_t* grid = static_cast<uint8_t*>(LvAlloc(cells));
    if (!grid)
        return false;
    for (int32_t i = 0; i < R; ++i)
        for (int32_t j = 0; j < H; ++j)
            ph->grid[0][i][j] = grid + (static_cast<size_t>(i) * H + j) * 256;
    bool ok = true;
    if (H == R) {
        ok = t.Has(block, cells);
        for (size_t k = 0; ok && k < cells; ++k)
            grid[k] = static_cast<uint8_t>(t.At(block + k) & 0xFF);
    } else {
        const size_t b = (H == 1 ? static_cast<size_t>(R) : static_cast<size_t>(H) * H) * 256;
        const size_t index = R == 2 ? kLvBlockR2 : (R == 4 ? kLvBlockR4 : 0);
        ok = index != 0 && t.Has(block, b) && t.Has(index, static_cast<size_t>(R) * 256);
        for (int32_t i = 0; ok && i < R; ++i)
            for (int32_t j = 0; j < H; ++j)
                for (int32_t k = 0; k < 256; ++k) {
                    const size_t x = static_cast<size_t>(t.At(index + static_cast<size_t>(i) * 256 + k) & 0xFF);
                    const size_t w = (static_cast<size_t>(i) * H * 256) % b + static_cast<size_t>(j) * 256 + x;
                    ph->grid[0][i][j][k] = static_cast<uint8_t>(t.At(block + w) & 0xFF);
                }
    }
    if (ok && ph->group[4] > 0) {
        ok = R == 1 || R == 2 || R == 4;
        uint8_t* half[2] = {nullptr, nullptr};
        const uint8_t keep[2] = {static_cast<uint8_t>(bpp == 2 ? 0xCC : 0xAA),
                                 static_cast<uint8_t>(bpp == 2 ? 0x33 : 0x55)};
        for (int g = 0; ok && g < 2; ++g) {
            half[g] = static_cast<uint8_t*>(LvAlloc(cells));
            ok = half[g] != nullptr;
            for (size_t k = 0; ok && k < cells; ++k)
                half[g][k] = grid[k] & keep[g];
            for (int32_t i = 0; ok && i < R; ++i)
                for (int32_t j = 0; j < H; ++j)
                    ph->grid[g + 1][i][j] = half[g] + (static_cast<size_t>(i) * H + j) * 256;
        }
        if (!ok) {
            LvFree(half[0]);
            LvFree(half[1]);
        }
    }
    if (!ok) {
        LvFreeMaskGrids(ph);
    } else {
        LvFindPicks(ph, bpp);
        ph->fourForms = LvHasFourForms(ph, bpp) ? 1 : 0;
    }
    return ok;
}

bool LvBuildMaskTables(LvContext* lv)
{
    const int32_t bpp = lv->job.bitsPerPixel;
    CLvTable t = LvLoadTable(lv->host, bpp == 2 ? kLvTableDotMask2 : kLvTableDotMask1);
    if (!t.IsLoaded())
        return false;
    for (int p = 0; p < kLvPhases; ++p) {
        PhaseParams& ph = lv->phase[p];
        if ((ph.group[1] > 0 || ph.group[4] > 0) && !LvBuildPhaseMasks(t, &ph, bpp))
            return false;
    }
    return true;
}

struct LvCell
{
    int grid;
    int row;
    int column;
    int odd; // 8 passes at 2 bits per pixel: -1 none, 0 even source bytes, 1 odd
};

static bool LvFindCell(uint16_t code, int32_t p, LvCell* c)
{
    c->odd = -1;
    c->grid = 0;
    c->column = 0;
    if (p == 1 || p == 2) {
        static const uint16_t two[6][2] = {{0x3333, 0x5555}, {0xCCCC, 0xAAAA}, {0x3030, 0x4444},
                                           {0xC0C0, 0x8888}, {0x0303, 0x1111}, {0x0C0C, 0x2222}};
        for (int i = 0; i < 6; ++i)
            if (code == two[i][0] || code == two[i][1]) {
                c->row = i / 2;
                c->column = i % 2;
                return true;
            }
        return false;
    }
    if (p == 4) {
        static const uint16_t four[3][4][2] = {
            {{0x0303, 0x1111}, {0x0C0C, 0x2222}, {0x3030, 0x4444}, {0xC0C0, 0x8888}},
            {{0x0300, 0x1010}, {0x0C00, 0x2020}, {0x3000, 0x4040}, {0xC000, 0x8080}},
            {{0x0003, 0x0101}, {0x000C, 0x0202}, {0x0030, 0x0404}, {0x00C0, 0x0808}}};
        for (int g = 0; g < 3; ++g)
            for (int i = 0; i < 4; ++i)
                if (code == four[g][i][0] || code == four[g][i][1]) {
                    c->grid = g;
                    c->row = i;
                    return true;
                }
        return false;
    }
    if (p == 8) {
        for (int i = 0; i < 8; ++i)
            if (code == (0x0101 << i)) {
                c->row = i;
                return true;
            }
        for (int i = 0; i < 4; ++i) {
            if (code == (0x0300 << (2 * i))) {
                c->row = i;
                c->odd = 0;
                return true;
            }
            if (code == (0x0003 << (2 * i))) {
                c->row = i;
                c->odd = 1;
                return true;
            }
        }
    }
    return false;
}

// Four tables that pick the pixel at bit 2s of each of four source bytes:
// output byte m holds those pixels of bytes 4m .. 4m + 3, the first highest.
static void LvMaskPicks(const uint8_t* src, uint8_t* dst, int32_t groups, int s)
{
    int32_t m = 0;
#if defined(__SSE2__)
    const __m128i three = _mm_set1_epi8(3), low = _mm_set1_epi32(0xFF);
    const __m128i shift = _mm_cvtsi32_si128(2 * s);
    for (; m + 16 <= groups; m += 16) {
        __m128i lanes[4];
        for (int k = 0; k < 4; ++k) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * m + 16 * k));
            // Each byte's pixel in its low two bits (bits shifted in from the next
            // byte land at bit 6 or above and are masked away).
            const __m128i v = _mm_and_si128(_mm_srl_epi16(x, shift), three);
            // Per 32-bit lane (four source bytes): v0 << 6 | v1 << 4 | v2 << 2 | v3.
            __m128i r = _mm_slli_epi32(v, 6);
            r = _mm_or_si128(r, _mm_slli_epi32(_mm_srli_epi32(v, 8), 4));
            r = _mm_or_si128(r, _mm_slli_epi32(_mm_srli_epi32(v, 16), 2));
            r = _mm_or_si128(r, _mm_srli_epi32(v, 24));
            lanes[k] = _mm_and_si128(r, low);
        }
        const __m128i words = _mm_packs_epi32(lanes[0], lanes[1]), words2 = _mm_packs_epi32(lanes[2], lanes[3]);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + m), _mm_packus_epi16(words, words2));
    }
#endif
    for (; m < groups; ++m) {
        const uint8_t* g = src + 4 * m;
        dst[m] = static_cast<uint8_t>((((g[0] >> (2 * s)) & 3) << 6) | (((g[1] >> (2 * s)) & 3) << 4) |
                                      (((g[2] >> (2 * s)) & 3) << 2) | ((g[3] >> (2 * s)) & 3));
    }
}

int LvFourFormsRow(uint16_t code, const PhaseParams& ph)
{
    LvCell cell{};
    if (!ph.fourForms || !LvFindCell(code, ph.p, &cell) || cell.grid != 0 || cell.column != 0)
        return -1;
    return cell.row;
}

// Four source bytes in a word (byte t at bits 8t) to their four forms (form r
// at bits 8r), each taking column r of byte t at bits 6 - 2t: a transpose of
// the 4 x 4 columns, then the columns of each byte in reverse order. With 1
// bit per pixel each byte's nibbles are first interleaved (bit k to 2k, bit
// k + 4 to 2k + 1), so that its pixel pairs become 2-bit columns.
static uint32_t LvFormsOfWord(uint32_t x, int32_t bpp)
{
    uint32_t d;
    if (bpp == 1) {
        d = (x ^ (x >> 2)) & 0x0C0C0C0Cu;
        x ^= d ^ (d << 2);
        d = (x ^ (x >> 1)) & 0x22222222u;
        x ^= d ^ (d << 1);
    }
    d = (x ^ (x >> 12)) & 0x0000F0F0u;
    x ^= d ^ (d << 12);
    d = (x ^ (x >> 6)) & 0x00CC00CCu;
    x ^= d ^ (d << 6);
    x = ((x >> 4) & 0x0F0F0F0Fu) | ((x & 0x0F0F0F0Fu) << 4);
    return ((x >> 2) & 0x33333333u) | ((x & 0x33333333u) << 2);
}

#if defined(__SSE2__)
// Exchanges the bits of v under mask with those `Shift` above them (within
// 32-bit lanes: the masks keep every bit in its lane).
template <int Shift>
static inline __m128i LvSwapBits(__m128i v, uint32_t mask)
{
    const __m128i d = _mm_and_si128(_mm_xor_si128(v, _mm_srli_epi64(v, Shift)), _mm_set1_epi32(static_cast<int>(mask)));
    return _mm_xor_si128(v, _mm_xor_si128(d, _mm_slli_epi64(d, Shift)));
}

// LvFormsOfWord on four words at once, then bytes 4l + r (form r of group l)
// moved to 4r + l.
static inline __m128i LvFormsOfVector(__m128i x, int32_t bpp)
{
    if (bpp == 1) {
        x = LvSwapBits<2>(x, 0x0C0C0C0Cu);
        x = LvSwapBits<1>(x, 0x22222222u);
    }
    x = LvSwapBits<12>(x, 0x0000F0F0u);
    x = LvSwapBits<6>(x, 0x00CC00CCu);
    const __m128i f = _mm_set1_epi8(0x0F), t = _mm_set1_epi8(0x33);
    x = _mm_or_si128(_mm_and_si128(_mm_srli_epi64(x, 4), f), _mm_slli_epi64(_mm_and_si128(x, f), 4));
    x = _mm_or_si128(_mm_and_si128(_mm_srli_epi64(x, 2), t), _mm_slli_epi64(_mm_and_si128(x, t), 2));
    x = _mm_unpacklo_epi8(x, _mm_srli_si128(x, 8));
    return _mm_unpacklo_epi8(x, _mm_srli_si128(x, 8));
}
#endif

#if defined(__SSE2__)
// Sixteen groups (64 source bytes): 16 bytes of each form.
static void LvFormsOfBlock(const uint8_t* in, int32_t bpp, uint8_t* const out[4])
{
    __m128i v[4];
    for (int k = 0; k < 4; ++k)
        v[k] = LvFormsOfVector(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16 * k)), bpp);
    const __m128i p0 = _mm_unpacklo_epi32(v[0], v[1]), p1 = _mm_unpackhi_epi32(v[0], v[1]);
    const __m128i q0 = _mm_unpacklo_epi32(v[2], v[3]), q1 = _mm_unpackhi_epi32(v[2], v[3]);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out[0]), _mm_unpacklo_epi64(p0, q0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out[1]), _mm_unpackhi_epi64(p0, q0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out[2]), _mm_unpacklo_epi64(p1, q1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out[3]), _mm_unpackhi_epi64(p1, q1));
}
#endif

void LvMaskFourForms(const uint8_t* src, int32_t n, int32_t bpp, uint8_t* forms)
{
    const int32_t groups = n / 4;
    uint8_t* const out[4] = {forms, forms + groups, forms + 2 * static_cast<size_t>(groups),
                             forms + 3 * static_cast<size_t>(groups)};
    int32_t m = 0;
#if defined(__SSE2__)
    for (; m + 16 <= groups; m += 16) {
        uint8_t* const at[4] = {out[0] + m, out[1] + m, out[2] + m, out[3] + m};
        LvFormsOfBlock(src + 4 * m, bpp, at);
    }
    if (m < groups) {
        // The last groups through a copy with room after them.
        uint8_t in[64] = {}, tail[4][16];
        std::memcpy(in, src + 4 * m, static_cast<size_t>(groups - m) * 4);
        uint8_t* const at[4] = {tail[0], tail[1], tail[2], tail[3]};
        LvFormsOfBlock(in, bpp, at);
        for (int r = 0; r < 4; ++r)
            std::memcpy(out[r] + m, tail[r], static_cast<size_t>(groups - m));
        m = groups;
    }
#endif
    for (; m < groups; ++m) {
        const uint8_t* g = src + 4 * m;
        const uint32_t word = g[0] | g[1] << 8 | g[2] << 16 | static_cast<uint32_t>(g[3]) << 24;
        const uint32_t x = LvFormsOfWord(word, bpp);
        for (int r = 0; r < 4; ++r)
            out[r][m] = static_cast<uint8_t>(x >> (8 * r));
    }
}

// Output byte m := T0[s[K m]] | T1[s[K m + 1]] | ... for K consecutive bytes.
template <int K>
static void LvMaskGroups(const uint8_t* src, uint8_t* dst, int32_t groups, const uint8_t* const* table)
{
    for (int32_t m = 0; m < groups; ++m, src += K) {
        uint8_t v = table[0][src[0]];
        for (int t = 1; t < K; ++t)
            v = static_cast<uint8_t>(v | table[t][src[t]]);
        dst[m] = v;
    }
}

static void LvMaskGroupsGeneric(const uint8_t* src, uint8_t* dst, int32_t groups, const uint8_t* const* table, int k)
{
    for (int32_t m = 0; m < groups; ++m, src += k) {
        uint8_t v = 0;
        for (int t = 0; t < k; ++t)
            v = static_cast<uint8_t>(v | table[t][src[t]]);
        dst[m] = v;
    }
}

bool LvMaskRow(const uint8_t* src, uint8_t* dst, uint16_t code, int32_t* length, const PhaseParams& ph, int32_t bpp)
{
    LvCell cell{};
    if (!LvFindCell(code, ph.p, &cell))
        return false;
    const int32_t n = *length;
    const int32_t H = LvGridCount(ph.h, bpp);
    int32_t k = 1, tables = 1;
    if (ph.p <= 2) {
        k = H == 2 ? 2 : 1;
    } else if (ph.p == 4) {
        if (H < 1 || 4 % H != 0)
            return false;
        k = H;
    } else if (cell.odd < 0) {
        k = 8;
    } else {
        k = 8;
        tables = 4;
    }
    if (cell.odd < 0)
        tables = k;
    const uint8_t* table[8] = {};
    for (int t = 0; t < tables; ++t) {
        const int col = cell.odd < 0 ? cell.column + t : t;
        if (col >= 8 || !(table[t] = ph.grid[cell.grid][cell.row][col]))
            return false;
    }
    const int32_t out = n <= 0 ? 0 : (n + k - 1) / k;
    // Whole groups of source bytes by the loop of their table count, then the
    // partial group at the end from the bytes present.
    const int32_t whole = n <= 0 ? 0 : n / k;
    const int pick = tables == 4 && cell.odd < 0 && cell.column == 0 ? ph.pick[cell.grid][cell.row] : 0;
    if (pick) {
        LvMaskPicks(src, dst, whole, pick - 1);
    } else if (cell.odd < 0) {
        switch (tables) {
        case 1:
            LvMaskGroups<1>(src, dst, whole, table);
            break;
        case 2:
            LvMaskGroups<2>(src, dst, whole, table);
            break;
        case 4:
            LvMaskGroups<4>(src, dst, whole, table);
            break;
        case 8:
            LvMaskGroups<8>(src, dst, whole, table);
            break;
        default:
            LvMaskGroupsGeneric(src, dst, whole, table, tables);
            break;
        }
    } else {
        for (int32_t m = 0; m < whole; ++m) {
            const uint8_t* s = src + 8 * m + cell.odd;
            dst[m] = static_cast<uint8_t>(table[0][s[0]] | table[1][s[2]] | table[2][s[4]] | table[3][s[6]]);
        }
    }
    for (int32_t m = whole; m < out; ++m) {
        uint8_t v = 0;
        for (int t = 0; t < tables; ++t) {
            const int32_t i = cell.odd < 0 ? k * m + t : k * m + 2 * t + cell.odd;
            if (i < n)
                v |= table[t][src[i]];
        }
        dst[m] = v;
    }
    *length = out;
    return true;
}

#include "LvPack.h"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

int64_t LvPackBound(int64_t n, int8_t threshold)
{
    const int minRun = threshold < 0 ? -threshold : threshold;
    return minRun >= 3 ? n + n / 8 + 64 : 2 * n + 64;
}

static uint64_t LvLoad64(const uint8_t* p)
{
    uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

// Length of the run of equal bytes at pos: at most 128, not past the end;
// eight bytes compared at a time.
static int32_t LvRunAt(const uint8_t* s, int32_t pos, int32_t n)
{
    const int32_t limit = n - pos < 128 ? n - pos : 128;
    const uint8_t b = s[pos];
    const uint64_t pattern = 0x0101010101010101ull * b;
    int32_t run = 1;
    while (run + 8 <= limit && LvLoad64(s + pos + run) == pattern)
        run += 8;
    while (run < limit && s[pos + run] == b)
        ++run;
    return run;
}

// Whether minRun equal bytes start at j.
static bool LvLongRunAt(const uint8_t* s, int32_t j, int32_t minRun)
{
    int32_t i = 1;
    while (i < minRun && s[j + i] == s[j])
        ++i;
    return i == minRun;
}

#if defined(__SSE2__)
// Sixteen candidates at a time for the usual thresholds (2 and 3 equal
// bytes): bit k of the mask is set when s[j + k] starts such a run.
template <int MinRun>
static int32_t LvNextLongRunSse(const uint8_t* s, int32_t j, int32_t n)
{
    for (; j + 16 + MinRun - 1 <= n; j += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + j));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + j + 1));
        __m128i eq = _mm_cmpeq_epi8(a, b);
        if (MinRun == 3)
            eq = _mm_and_si128(eq, _mm_cmpeq_epi8(b, _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + j + 2))));
        const int mask = _mm_movemask_epi8(eq);
        if (mask) {
            int k = 0;
            while (!(mask & (1 << k)))
                ++k;
            return j + k;
        }
    }
    return j; // the rest is checked one by one
}
#endif

// The first position j >= q where minRun equal bytes start (j + minRun <= n),
// or n when there is none. Such a j always starts a run when the row is cut
// into runs from q: the byte before it differs, or the run would start there.
static int32_t LvNextLongRun(const uint8_t* s, int32_t q, int32_t n, int32_t minRun)
{
    if (minRun <= 1)
        return q < n ? q : n;
    const int32_t lastStart = n - minRun; // j may be at most this
    int32_t j = q;
#if defined(__SSE2__)
    if (minRun == 2 || minRun == 3) {
        j = minRun == 2 ? LvNextLongRunSse<2>(s, j, n) : LvNextLongRunSse<3>(s, j, n);
        for (; j <= lastStart; ++j)
            if (LvLongRunAt(s, j, minRun))
                return j;
        return n;
    }
#endif
    if (minRun <= 8) {
        // Eight candidates at a time: byte k of x is 0 when s[j + k] equals the
        // minRun - 1 bytes after it.
        constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
        while (j + 8 + minRun - 1 <= n) {
            uint64_t x = 0;
            uint64_t prev = LvLoad64(s + j);
            for (int32_t i = 1; i < minRun; ++i) {
                const uint64_t w = LvLoad64(s + j + i);
                x |= prev ^ w;
                prev = w;
            }
            // Some byte of x is 0 exactly when this is not 0; the bytes of x lie
            // in the order of the row whatever the machine's byte order.
            if ((x - kOnes) & ~x & kHigh) {
                uint8_t bytes[8];
                std::memcpy(bytes, &x, 8);
                for (int k = 0; k < 8; ++k)
                    if (!bytes[k])
                        return j + k;
            }
            j += 8;
        }
    }
    for (; j <= lastStart; ++j)
        if (LvLongRunAt(s, j, minRun))
            return j;
    return n;
}

// Header and bytes of a literal block; short blocks (most of them) byte by
// byte, which beats a block-copy start-up.
static void LvPutLiteral(uint8_t* d, const uint8_t* s, int32_t count)
{
    d[0] = static_cast<uint8_t>(count - 1);
    ++d;
    if (count > 16) {
        std::memcpy(d, s, static_cast<size_t>(count));
        return;
    }
    for (int32_t i = 0; i < count; ++i)
        d[i] = s[i];
}

namespace {

#if defined(__SSE2__)
// Bit k: byte k of p equals byte k + 1, for 16 (17 bytes readable) or 64
// positions (65 bytes readable).
inline uint64_t LvEqual16(const uint8_t* p)
{
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b)));
}

inline uint64_t LvEqual64(const uint8_t* p)
{
    return LvEqual16(p) | LvEqual16(p + 16) << 16 | LvEqual16(p + 32) << 32 | LvEqual16(p + 48) << 48;
}
#endif

// Equality bits of a row, 64 positions a word: bit k of word w is set when
// byte 64w + k equals the byte after it; positions from n - 1 on are clear.
// Reads no byte past the row (the SIMD path takes it only for the last word).
uint64_t LvEqualWordInRow(const uint8_t* s, int32_t n, int32_t w)
{
    const int32_t base = 64 * w;
    if (base >= n - 1)
        return 0;
#if defined(__SSE2__)
    // Its bytes in a copy with room after them.
    uint8_t tail[80] = {};
    std::memcpy(tail, s + base, static_cast<size_t>(n - base));
    return LvEqual64(tail) & ((uint64_t{1} << (n - 1 - base)) - 1);
#else
    uint64_t bits = 0;
    const int32_t end = base + 64 < n - 1 ? base + 64 : n - 1;
    for (int32_t i = base; i < end; ++i)
        if (s[i] == s[i + 1])
            bits |= uint64_t{1} << (i - base);
    return bits;
#endif
}

inline int LvLowestBit(uint64_t x)
{
#if defined(__GNUC__)
    return __builtin_ctzll(x);
#else
    int k = 0;
    while (!(x & 1)) {
        x >>= 1;
        ++k;
    }
    return k;
#endif
}

// Header and bytes of a literal block. With room to spare on both sides a
// short block goes as one 16-byte copy (the bytes after it are overwritten
// by what follows, and the coded row plus 16 stays inside the bound).
inline void LvWriteLiteral(uint8_t* d, const uint8_t* s, int32_t count, bool sourceRoom)
{
    d[0] = static_cast<uint8_t>(count - 1);
    if (count <= 16 && sourceRoom) {
        std::memcpy(d + 1, s, 16);
        return;
    }
    std::memcpy(d + 1, s, static_cast<size_t>(count));
}

// Literal blocks of at most 127 bytes for [pos, end).
inline int32_t LvLiterals(const uint8_t* s, uint8_t* d, int32_t n, bool write, int32_t pos, int32_t end, int32_t out)
{
    while (pos < end) {
        const int32_t block = end - pos < 127 ? end - pos : 127;
        if (write)
            LvWriteLiteral(d + out, s + pos, block, pos + 16 <= n);
        out += 1 + block;
        pos += block;
    }
    return out;
}

// Rows up to this many bytes keep their equality bits on the stack.
constexpr int32_t kLvStackBitWords = 512;

// Equality bits of a whole row, and two clear words after them.
void LvRowEqualBits(const uint8_t* s, int32_t n, uint64_t* eq)
{
    const int32_t words = (n + 63) / 64;
    int32_t w = 0;
#if defined(__SSE2__)
    for (; 64 * w + 65 <= n; ++w)
        eq[w] = LvEqual64(s + 64 * w);
#endif
    for (; w < words; ++w)
        eq[w] = LvEqualWordInRow(s, n, w);
    eq[words] = eq[words + 1] = 0;
}

// Run tokens for the stretch [j, end): runs of up to 128 bytes; a rest shorter
// than minRun is left to the literal block after it. Returns the new position.
template <int32_t minRun, bool write>
inline int32_t LvStretchRuns(const uint8_t* s, uint8_t* d, int32_t j, int32_t end, int32_t* out)
{
    if (end - j <= 128) {
        if (write) {
            d[*out] = static_cast<uint8_t>(257 - (end - j));
            d[*out + 1] = s[j];
        }
        *out += 2;
        return end;
    }
    int32_t pos = j, rest = end - j;
    while (rest >= minRun) {
        const int32_t run = rest < 128 ? rest : 128;
        if (write) {
            d[*out] = static_cast<uint8_t>(257 - run);
            d[*out + 1] = s[pos];
        }
        *out += 2;
        pos += run;
        rest -= run;
    }
    return pos;
}

// Bits of the positions where minRun equal bytes start, in word w (from the
// equality words w and w + 1).
template <int32_t minRun>
inline uint64_t LvLongRunBits(const uint64_t* eq, int32_t w)
{
    const uint64_t e0 = eq[w], e1 = eq[w + 1];
    uint64_t bits = e0;
    for (int32_t k = 1; k <= minRun - 2; ++k)
        bits &= (e0 >> k) | (e1 << (64 - k));
    return bits;
}

// The coder for negative thresholds (a literal block runs up to the next run
// of minRun bytes): the row is the stretches of minRun or more equal bytes,
// each a run (cut at 128; a rest shorter than minRun opens the literal block
// after it), with literal blocks between them. Only the stretches are
// visited: per word of equality bits, the first and the last long-run
// position of each stretch, taken in turn.
template <int32_t minRun, bool write>
int32_t LvPackStretches(const uint8_t* s, uint8_t* d, int32_t n)
{
    uint64_t eq[kLvStackBitWords + 2];
    LvRowEqualBits(s, n, eq);
    const int32_t words = (n + 63) / 64;
    int32_t pos = 0, out = 0, open = -1; // open: start of a stretch that goes on
    uint64_t current = LvLongRunBits<minRun>(eq, 0), before = 0;
    for (int32_t w = 0; w < words; ++w) {
        const uint64_t next = LvLongRunBits<minRun>(eq, w + 1);
        if (!current && open < 0) { // most words of rows that do not shrink
            before = 0;
            current = next;
            continue;
        }
        uint64_t starts = current & ~((current << 1) | before);
        uint64_t lasts = current & ~((current >> 1) | (next << 63));
        before = current >> 63;
        current = next;
        const int32_t base = 64 * w;
        if (open >= 0) {
            if (!lasts)
                continue; // the stretch goes on through this word
            pos = LvStretchRuns<minRun, write>(s, d, open, base + LvLowestBit(lasts) + minRun, &out);
            lasts &= lasts - 1;
            open = -1;
        }
        while (starts) {
            const int32_t j = base + LvLowestBit(starts);
            starts &= starts - 1;
            out = LvLiterals(s, d, n, write, pos, j, out);
            pos = j;
            if (!lasts) {
                open = j;
                break;
            }
            pos = LvStretchRuns<minRun, write>(s, d, j, base + LvLowestBit(lasts) + minRun, &out);
            lasts &= lasts - 1;
        }
    }
    return LvLiterals(s, d, n, write, pos, n, out);
}

} // namespace

int32_t LvPackRow(const uint8_t* s, uint8_t* d, int32_t n, bool write, int8_t threshold)
{
    const int32_t minRun = threshold < 0 ? -threshold : threshold;
    // The usual thresholds on rows of up to 32 KiB go by the stretches; others
    // (and rows too long for the stack) run by run.
    if (threshold < 0 && n <= 64 * kLvStackBitWords) {
        switch (minRun) {
        case 2:
            return write ? LvPackStretches<2, true>(s, d, n) : LvPackStretches<2, false>(s, d, n);
        case 3:
            return write ? LvPackStretches<3, true>(s, d, n) : LvPackStretches<3, false>(s, d, n);
        case 4:
            return write ? LvPackStretches<4, true>(s, d, n) : LvPackStretches<4, false>(s, d, n);
        case 5:
            return write ? LvPackStretches<5, true>(s, d, n) : LvPackStretches<5, false>(s, d, n);
        case 6:
            return write ? LvPackStretches<6, true>(s, d, n) : LvPackStretches<6, false>(s, d, n);
        case 7:
            return write ? LvPackStretches<7, true>(s, d, n) : LvPackStretches<7, false>(s, d, n);
        case 8:
            return write ? LvPackStretches<8, true>(s, d, n) : LvPackStretches<8, false>(s, d, n);
        default:
            break;
        }
    }
    int32_t pos = 0, out = 0;
    while (pos < n) {
        if (n - pos < minRun) {
            if (write)
                LvPutLiteral(d + out, s + pos, n - pos);
            out += 1 + n - pos;
            break;
        }
        const int32_t run = LvRunAt(s, pos, n);
        if (run >= minRun) {
            if (write) {
                d[out] = static_cast<uint8_t>(257 - run);
                d[out + 1] = s[pos];
            }
            out += 2;
            pos += run;
            continue;
        }
        // A literal block: its first bytes (minRun of them with a positive
        // threshold, else the short run), then the short runs after them up to
        // the next run of minRun bytes, the row end or 127 bytes. A block cut at
        // 127 inside a short run leaves the rest of that run for the next step.
        int32_t block = threshold > 0 ? minRun : run;
        if (block > 127)
            block = 127;
        if (pos + block < n) {
            const int32_t j = LvNextLongRun(s, pos + block, n, minRun);
            block = j - pos < 127 ? j - pos : 127;
        }
        if (write)
            LvPutLiteral(d + out, s + pos, block);
        out += 1 + block;
        pos += block;
    }
    return out;
}

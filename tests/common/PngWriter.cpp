/*
 * Encodes 8-bit RGB pictures as PNG with no outside library. EncodePng appends the signature and
 * the IHDR, IDAT and IEND chunks through Chunk, which adds each chunk's length, type, data and
 * CRC-32. The IDAT data are the filtered rows packed by Deflate into a zlib stream of one
 * fixed-code block. A greedy hash-chained search picks literals or length/distance pairs, which
 * Literal and Match write through CBitWriter.
 */
#include "PngWriter.h"
#include <cstdio>
#include <cstring>

namespace {

// Standard CRC-32 of n bytes, continuing from crc (0 to start); the 256-entry table is filled on
// the first call.
uint32_t Crc(const uint8_t* p, size_t n, uint32_t crc)
{
    static uint32_t table[256];
    static bool ready = false;
    if (!ready) {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
            table[i] = c;
        }
        ready = true;
    }
    crc = ~crc;
    for (size_t i = 0; i < n; ++i)
        crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

uint32_t Adler(const uint8_t* p, size_t n)
{
    uint32_t a = 1, b = 0;
    for (size_t i = 0; i < n; ++i) {
        a = (a + p[i]) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

void Be32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8)
        out.push_back(static_cast<uint8_t>(v >> s));
}

void Chunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data)
{
    Be32(png, static_cast<uint32_t>(data.size()));
    // The CRC covers type and data but not the length field, so it starts after that field.
    const size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    Be32(png, Crc(png.data() + start, png.size() - start, 0));
}

class CBitWriter
{
public:
    explicit CBitWriter(std::vector<uint8_t>& out) : m_out(out) {}
    // Bits in deflate order: least significant first.
    void Bits(uint32_t value, int count)
    {
        // Bits gather low end first in m_acc and each full byte leaves at once, so fewer than 8
        // stay pending between calls.
        m_acc |= static_cast<uint64_t>(value) << m_count;
        m_count += count;
        while (m_count >= 8) {
            m_out.push_back(static_cast<uint8_t>(m_acc));
            m_acc >>= 8;
            m_count -= 8;
        }
    }
    // A Huffman code, most significant bit first.
    void Code(uint32_t code, int length)
    {
        // Deflate packs bits from the least significant end but Huffman codes are defined from the
        // most significant bit, so the code is mirrored: 110 of length 3 goes out as 011.
        uint32_t reversed = 0;
        for (int i = 0; i < length; ++i)
            reversed |= ((code >> i) & 1) << (length - 1 - i);
        Bits(reversed, length);
    }
    void Flush()
    {
        if (m_count > 0)
            m_out.push_back(static_cast<uint8_t>(m_acc));
        m_acc = 0;
        m_count = 0;
    }

private:
    std::vector<uint8_t>& m_out;
    uint64_t m_acc = 0;
    int m_count = 0;
};

void Literal(CBitWriter& w, int symbol)
{
    // Fixed deflate codes: 0 to 143 take 8 bits from 0x30, 144 to 255 take 9 bits from 0x190, 256
    // to 279 take 7 bits from 0, the rest 8 bits from 0xC0; 'A' (65) becomes 0x71.
    if (symbol < 144)
        w.Code(0x30 + symbol, 8);
    else if (symbol < 256)
        w.Code(0x190 + symbol - 144, 9);
    else if (symbol < 280)
        w.Code(symbol - 256, 7);
    else
        w.Code(0xC0 + symbol - 280, 8);
}

const int kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                             31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
const int kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
const int kDistBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                           193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const int kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                            6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

void Match(CBitWriter& w, int length, int distance)
{
    // Steps down to the largest base not above the value: length 12 picks base 11, symbol 265 with
    // one extra bit of 1; distance 300 picks base 257, 5-bit code 16 with 7 extra bits of 43.
    int l = 28;
    while (kLengthBase[l] > length)
        --l;
    Literal(w, 257 + l);
    w.Bits(static_cast<uint32_t>(length - kLengthBase[l]), kLengthExtra[l]);
    int d = 29;
    while (kDistBase[d] > distance)
        --d;
    w.Code(static_cast<uint32_t>(d), 5);
    w.Bits(static_cast<uint32_t>(distance - kDistBase[d]), kDistExtra[d]);
}

// zlib stream of data: one final block with fixed codes.
std::vector<uint8_t> Deflate(const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> out = {0x78, 0x01};
    CBitWriter w(out);
    w.Bits(1, 1); // final block
    w.Bits(1, 2); // fixed Huffman codes
    const size_t n = data.size();
    constexpr int kHashBits = 15;
    constexpr size_t kWindow = 32768;
    // head holds the latest position for each 3-byte hash, and prev links a position to the
    // earlier one with the same hash; -1 ends a chain.
    std::vector<int64_t> head(size_t(1) << kHashBits, -1);
    std::vector<int64_t> prev(n, -1);
    auto hash = [&](size_t i) {
        return ((data[i] << 10) ^ (data[i + 1] << 5) ^ data[i + 2]) & ((1u << kHashBits) - 1);
    };
    size_t i = 0;
    while (i < n) {
        int bestLength = 0;
        size_t bestDistance = 0;
        if (i + 3 <= n) {
            const uint32_t h = hash(i);
            int64_t candidate = head[h];
            // At most 32 candidates, newest first, none beyond the 32 KB window; a hash hit is
            // checked byte by byte, so a collision only costs time.
            for (int tries = 0; candidate >= 0 && tries < 32; ++tries) {
                const size_t distance = i - static_cast<size_t>(candidate);
                if (distance > kWindow)
                    break;
                // A match may run on into the bytes it copies, as deflate allows: in abcabcabc,
                // position 3 matches 6 bytes at distance 3.
                const size_t limit = (n - i) < 258 ? (n - i) : 258;
                size_t length = 0;
                while (length < limit && data[candidate + length] == data[i + length])
                    ++length;
                // Only a longer match replaces the best, so among equals the nearest wins;
                // reaching the limit ends the search.
                if (static_cast<int>(length) > bestLength) {
                    bestLength = static_cast<int>(length);
                    bestDistance = distance;
                    if (length == limit)
                        break;
                }
                candidate = prev[candidate];
            }
        }
        const size_t step = bestLength >= 3 ? static_cast<size_t>(bestLength) : 1;
        if (bestLength >= 3)
            Match(w, bestLength, static_cast<int>(bestDistance));
        else
            Literal(w, data[i]);
        // Each position covered is hashed, those inside a match too; the last two are not, since
        // the hash reads two bytes ahead.
        for (size_t k = 0; k < step; ++k, ++i) {
            if (i + 3 <= n) {
                const uint32_t h = hash(i);
                prev[i] = head[h];
                head[h] = static_cast<int64_t>(i);
            }
        }
    }
    // Symbol 256 ends the block; the Adler-32 of the raw rows follows, byte-aligned and
    // big-endian.
    Literal(w, 256);
    w.Flush();
    Be32(out, Adler(data.data(), data.size()));
    return out;
}

} // namespace

std::vector<uint8_t> EncodePng(int width, int height, const uint8_t* rgb)
{
    std::vector<uint8_t> png;
    if (width <= 0 || height <= 0 || !rgb)
        return png;
    const uint8_t signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    png.assign(signature, signature + 8);
    std::vector<uint8_t> header;
    Be32(header, static_cast<uint32_t>(width));
    Be32(header, static_cast<uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0}); // 8-bit RGB
    Chunk(png, "IHDR", header);
    // Each row with the "up" filter (screens and pages repeat row to row).
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    std::vector<uint8_t> raw;
    raw.reserve((rowBytes + 1) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = rgb + rowBytes * static_cast<size_t>(y);
        // Row 0 uses filter 0 and later rows filter 2, each byte minus the byte above modulo 256:
        // 10 below 200 is stored as 66.
        raw.push_back(y == 0 ? 0 : 2);
        for (size_t x = 0; x < rowBytes; ++x)
            raw.push_back(static_cast<uint8_t>(row[x] - (y == 0 ? 0 : row[x - rowBytes])));
    }
    Chunk(png, "IDAT", Deflate(raw));
    Chunk(png, "IEND", {});
    return png;
}

bool WritePngFile(const std::string& path, int width, int height, const uint8_t* rgb)
{
    const std::vector<uint8_t> png = EncodePng(width, height, rgb);
    if (png.empty())
        return false;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
    return std::fclose(file) == 0 && written;
}

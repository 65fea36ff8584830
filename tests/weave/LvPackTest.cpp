/*
 * Checks the engine's row coder in several ways: fixed rows against expected bytes, runs and
 * literal blocks at their 128 and 127 caps, and round trips through an independent decoder across
 * thresholds and row shapes. It also tests the worst rows against the allocated bound and compares
 * byte for byte with LvPackReference on random rows. Every coding goes through Pack, which also
 * checks that a counting call gives the same length and that nothing lands past the bound.
 */
#include "LvPack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "LvPackReference.h"

namespace {

// An independent decoder of the classic scheme.
bool Unpack(const std::vector<uint8_t>& in, std::vector<uint8_t>* out)
{
    // Header h below 128 copies the next h + 1 bytes, and h above 128 repeats the next byte 257 −
    // h times. A header of 128 is rejected, as is any header whose bytes would run past the end of
    // the input.
    for (size_t i = 0; i < in.size();) {
        const int h = in[i++];
        if (h < 128) {
            if (i + h + 1 > in.size())
                return false;
            out->insert(out->end(), in.begin() + static_cast<long>(i), in.begin() + static_cast<long>(i + h + 1));
            i += static_cast<size_t>(h) + 1;
        } else if (h > 128) {
            if (i >= in.size())
                return false;
            out->insert(out->end(), static_cast<size_t>(257 - h), in[i++]);
        } else {
            return false;
        }
    }
    return true;
}

// Codes into a buffer of exactly the bound the engine allocates, followed by
// a guard that must stay untouched.
std::vector<uint8_t> Pack(const std::vector<uint8_t>& row, int8_t threshold)
{
    const size_t bound = static_cast<size_t>(LvPackBound(static_cast<int64_t>(row.size()), threshold));
    // Sixteen bytes of fill after the bound act as a guard that is checked once the call returns.
    std::vector<uint8_t> out(bound + 16, 0xA5);
    const int32_t n = LvPackRow(row.data(), out.data(), static_cast<int32_t>(row.size()), true, threshold);
    // A call with no output buffer and the flag false must count the same length as the writing
    // call.
    EXPECT_EQ(n, LvPackRow(row.data(), nullptr, static_cast<int32_t>(row.size()), false, threshold));
    EXPECT_LE(static_cast<size_t>(n), bound);
    for (size_t i = bound; i < out.size(); ++i)
        EXPECT_EQ(0xA5, out[i]) << "written past the bound at " << i;
    out.resize(static_cast<size_t>(n));
    return out;
}

// Neighbouring values differ by 7 modulo 256, or by 8 where i / 256 steps up, so no two adjacent
// bytes are equal and every run is one byte long.
std::vector<uint8_t> Distinct(int n)
{
    std::vector<uint8_t> v;
    for (int i = 0; i < n; ++i)
        v.push_back(static_cast<uint8_t>(i * 7 + i / 256));
    return v;
}

struct PackCase
{
    const char* name;
    int8_t threshold;
    std::vector<uint8_t> row;
    std::vector<uint8_t> packed;
};
class LvPackCaseTest : public ::testing::TestWithParam<PackCase>
{
};

TEST_P(LvPackCaseTest, CodesAsSpecified)
{
    EXPECT_EQ(GetParam().packed, Pack(GetParam().row, GetParam().threshold));
}

// At threshold −3 the triple codes as FE 11, then 22 opens a literal that absorbs 33 and the pair
// 44 44, which is shorter than 3. At threshold 3 the literal must open with three bytes, 11 11 22,
// so the three 22s from index 3 code as FE 22 and the lone 33 as 00 33.
INSTANTIATE_TEST_SUITE_P(Rows, LvPackCaseTest,
                         ::testing::Values(PackCase{"short_run_joins_literal",
                                                    -3,
                                                    {0x11, 0x11, 0x11, 0x22, 0x33, 0x44, 0x44},
                                                    {0xFE, 0x11, 0x03, 0x22, 0x33, 0x44, 0x44}},
                                           PackCase{"positive_starts_with_three",
                                                    3,
                                                    {0x11, 0x11, 0x22, 0x22, 0x22, 0x22, 0x33},
                                                    {0x02, 0x11, 0x11, 0x22, 0xFE, 0x22, 0x00, 0x33}},
                                           PackCase{"tail_shorter_than_threshold",
                                                    -3,
                                                    {0x05, 0x05, 0x05, 0x05, 0x09, 0x09},
                                                    {0xFD, 0x05, 0x01, 0x09, 0x09}},
                                           PackCase{"empty_row", -3, {}, {}}),
                         [](const ::testing::TestParamInfo<PackCase>& i) { return std::string(i.param.name); });

TEST(LvPackTest, LongRunIsSplitAt128)
{
    const std::vector<uint8_t> row(200, 0xAB);
    // The first 128 bytes code as 0x81 AB, and the remaining 72 as 257 − 72 = 185 = 0xB9 AB.
    EXPECT_EQ((std::vector<uint8_t>{0x81, 0xAB, 0xB9, 0xAB}), Pack(row, -3));
}

TEST(LvPackTest, LongLiteralIsCutAt127)
{
    const std::vector<uint8_t> packed = Pack(Distinct(300), -3);
    // Blocks of 127, 127 and 46 bytes each add one header, at positions 0, 128 and 256, reading
    // 126, 126 and 45.
    ASSERT_EQ(300u + 3, packed.size());
    EXPECT_EQ(126, packed[0]);
    EXPECT_EQ(126, packed[128]);
    EXPECT_EQ(45, packed[256]);
}

TEST(LvPackTest, RoundTripsAtEveryThreshold)
{
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    // The thresholds cover both signs, 0, ±1 and both extremes, and the lengths sit around the 127
    // and 128 caps.
    for (int8_t threshold : {-3, 3, 1, -1, 0, 2, -128, 127}) {
        for (int length : {1, 2, 3, 5, 127, 128, 129, 255, 1000}) {
            std::vector<uint8_t> row;
            while (static_cast<int>(row.size()) < length) {
                // Bytes come from only four values so neighbours often repeat, and about 15% of
                // draws start a run of 1 to 150.
                const uint8_t b = static_cast<uint8_t>(next() >> 24) & 3;
                const size_t run = (next() >> 20) % 200 < 30 ? 1 + (next() >> 16) % 150 : 1;
                row.insert(row.end(), run, b);
            }
            row.resize(static_cast<size_t>(length));
            const std::vector<uint8_t> packed = Pack(row, threshold);
            std::vector<uint8_t> back;
            ASSERT_TRUE(Unpack(packed, &back)) << "threshold " << int(threshold) << " length " << length;
            EXPECT_EQ(row, back) << "threshold " << int(threshold) << " length " << length;
            EXPECT_LE(static_cast<int64_t>(packed.size()), LvPackBound(static_cast<int64_t>(row.size()), threshold));
        }
    }
}

// Rows that code worst at each threshold: single bytes between short runs
// ("aab"), pairs, all distinct bytes, runs one short of the threshold. Every
// threshold keeps its rows inside the bound (the guard after it stays
// untouched) and decodes back; small thresholds really need twice the row.
TEST(LvPackTest, WorstRowsStayInsideTheBound)
{
    struct Shape
    {
        const char* name;
        std::vector<uint8_t> unit;
    };
    const Shape shapes[] = {{"aab", {1, 1, 2}},     {"ab", {1, 2}},         {"aabb", {1, 1, 2, 2}},
                            {"abbb", {1, 2, 2, 2}}, {"aaab", {1, 1, 1, 2}}, {"a", {7}}};
    int64_t largest = 0;
    for (int t = -128; t <= 127; ++t) {
        const int8_t threshold = static_cast<int8_t>(t);
        for (const Shape& shape : shapes)
            for (int length : {1, 2, 3, 4, 127, 128, 1000, 4099}) {
                std::vector<uint8_t> row;
                // Every other repetition of the unit is raised by 16 so one unit never merges with
                // the next. For example, "a" gives 7 23 7 23 rather than a single long run, and
                // "aab" gives 1 1 2 17 17 18.
                for (int i = 0; static_cast<int>(row.size()) < length; ++i)
                    row.push_back(
                        static_cast<uint8_t>(shape.unit[i % shape.unit.size()] + (i / shape.unit.size()) % 2 * 16));
                row.resize(static_cast<size_t>(length));
                const std::vector<uint8_t> packed = Pack(row, threshold);
                std::vector<uint8_t> back;
                ASSERT_TRUE(Unpack(packed, &back)) << shape.name << " threshold " << t << " length " << length;
                ASSERT_EQ(row, back) << shape.name << " threshold " << t << " length " << length;
                if (length == 4099)
                    largest = std::max<int64_t>(largest, static_cast<int64_t>(packed.size()));
            }
        // A row with no equal neighbours must decode back to its full length at every threshold.
        std::vector<uint8_t> distinct = Distinct(1000);
        EXPECT_EQ(distinct.size(),
                  [&] {
                      std::vector<uint8_t> back;
                      Unpack(Pack(distinct, threshold), &back);
                      return back.size();
                  }())
            << "threshold " << t;
    }
    // At threshold 0 or 1 every run qualifies, so each lone byte costs a header plus the byte:
    // shape "a" at 4099 bytes reaches 8198.
    EXPECT_EQ(2 * 4099, largest) << "threshold 0 or 1 codes every byte as a run of one";
}

// The coder (stretches of equal bytes found 64 positions at a time for
// negative thresholds, runs eight bytes at a time otherwise) against the rule
// as it reads, on rows of short and long runs, equal pairs and triples at
// every offset, at every threshold.
TEST(LvPackTest, CodesAsTheRuleReadsByteForByte)
{
    uint32_t seed = 777;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    // The threshold runs −128, −121, … −16, −9, then every value up to 12, then 19, 26, … 124.
    for (int t = -128; t <= 127; t += (t > -12 && t < 12) ? 1 : 7) {
        const int8_t threshold = static_cast<int8_t>(t);
        for (int trial = 0; trial < 40; ++trial) {
            std::vector<uint8_t> row;
            // Lengths range from 0 to 699, so an empty row can occur, and rows use one to four
            // distinct byte values.
            const size_t length = next() % 700;
            const uint32_t alphabet = 1 + next() % 4;
            while (row.size() < length) {
                const uint32_t r = next() >> 8;
                // Six runs in ten are single bytes, three in ten are 2 to 5 bytes, and one in ten
                // is 1 to 300 bytes, long enough to cross the 128 cap.
                const size_t run = r % 10 < 6 ? 1 : (r % 10 < 9 ? 2 + r % 4 : 1 + r % 300);
                row.insert(row.end(), run, static_cast<uint8_t>((next() >> 12) % alphabet));
            }
            row.resize(length);
            EXPECT_EQ(LvPackReference(row.data(), static_cast<int32_t>(row.size()), threshold), Pack(row, threshold))
                << "threshold " << t << " trial " << trial;
        }
    }
    // Rows around the length up to which the equality bits of a row fit the
    // coder's stack, and beyond it.
    for (int t : {-3, -2, -8, 3}) {
        const int8_t threshold = static_cast<int8_t>(t);
        for (size_t length : {32767u, 32768u, 32769u, 40001u}) {
            std::vector<uint8_t> row;
            while (row.size() < length) {
                const uint32_t r = next() >> 8;
                // Seven runs in ten are 1 to 3 bytes and the rest are 1 to 200 bytes, over three
                // byte values.
                row.insert(row.end(), r % 10 < 7 ? 1 + r % 3 : 1 + r % 200, static_cast<uint8_t>((next() >> 12) % 3));
            }
            row.resize(length);
            EXPECT_EQ(LvPackReference(row.data(), static_cast<int32_t>(row.size()), threshold), Pack(row, threshold))
                << "threshold " << t << " length " << length;
        }
    }
}

} // namespace

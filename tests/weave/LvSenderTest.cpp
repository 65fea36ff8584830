/*
 * Checks LvSendCommand against a recording host callback: which command types reach the host, with
 * what carriage-return flag, and what the call returns. Record copies each call into g_calls and
 * answers with g_answer, which every case sets before sending.
 */
#include "LvSender.h"

#include <gtest/gtest.h>

#include <vector>

#include "LvApi.h"

namespace {

struct Call
{
    std::vector<uint8_t> bytes;
    uint64_t isCR;
    uint64_t user;
    uint16_t more;
    const LvCommandParams* params;
};
std::vector<Call> g_calls;
int64_t g_answer = 1;

int64_t LV_API Record(const uint8_t* bytes, uint64_t length, uint64_t isCR, uint64_t user, uint16_t more,
                      const LvCommandParams* params)
{
    // Only the low 32 bits of the length are used to copy the bytes.
    g_calls.push_back({std::vector<uint8_t>(bytes, bytes + (length & 0xFFFFFFFF)), isCR, user, more, params});
    return g_answer;
}

struct SenderCase
{
    const char* name;
    int type;
    int64_t answer;
    size_t calls;
    uint64_t isCR;
    int64_t result;
};

class LvSenderTest : public ::testing::TestWithParam<SenderCase>
{
};

TEST_P(LvSenderTest, FollowsTheTypeRules)
{
    const SenderCase& c = GetParam();
    g_calls.clear();
    g_answer = c.answer;
    // A user value with all 64 bits distinct proves it reaches the callback unchanged.
    LvHost host{nullptr, 0x1122334455667788ull, &Record, 3000};
    const uint8_t bytes[3] = {0x1B, 0x55, 0x31};
    LvCommandParams params{};
    EXPECT_EQ(c.result, LvSendCommand(&host, c.type, bytes, 3, 1, &params));
    ASSERT_EQ(c.calls, g_calls.size());
    if (c.calls) {
        EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 3), g_calls[0].bytes);
        EXPECT_EQ(c.isCR, g_calls[0].isCR);
        EXPECT_EQ(0x1122334455667788ull, g_calls[0].user);
        EXPECT_EQ(1, g_calls[0].more);
        EXPECT_EQ(&params, g_calls[0].params);
    }
}

// Type 2 never reaches the host and returns 0; type 11 is not sent yet returns 1; type 12 is sent
// with the CR flag, 22 without it; the host's own answer is returned as is, even 0 or beyond 32
// bits.
INSTANTIATE_TEST_SUITE_P(Types, LvSenderTest,
                         ::testing::Values(SenderCase{"refused_type_2", 2, 1, 0, 0, 0},
                                           SenderCase{"form_feed_swallowed", 11, 0, 0, 0, 1},
                                           SenderCase{"carriage_return_flagged", 12, 1, 1, 1, 1},
                                           SenderCase{"direction_passed_on", 22, 1, 1, 0, 1},
                                           SenderCase{"host_refusal_returned", 3, 0, 1, 0, 0},
                                           SenderCase{"host_answer_as_is", 7, 0x100000000ll, 1, 0, 0x100000000ll}),
                         [](const ::testing::TestParamInfo<SenderCase>& i) { return std::string(i.param.name); });

TEST(LvSenderNoHost, RefusesWithoutHostOrCallback)
{
    const uint8_t cr = 0x0D;
    // Without a host, or with a host lacking a callback, nothing is sent and 0 is returned.
    EXPECT_EQ(0, LvSendCommand(nullptr, 12, &cr, 1, 0, nullptr));
    LvHost host{nullptr, 0, nullptr, 3000};
    EXPECT_EQ(0, LvSendCommand(&host, 12, &cr, 1, 0, nullptr));
}

} // namespace

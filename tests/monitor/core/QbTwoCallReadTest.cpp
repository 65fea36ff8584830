// The library's two-call fetch, read by one reader: what each answer of the
// two calls comes to, what the second call is given, and the same answers
// from the simulated printer behind the real binding.
#include "QbApiChannel.h"
#include "QbTestDriver.h"
#include "QbTwoCallRead.h"
#include "SimControls.h"
#include <gtest/gtest.h>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace {

// One answer of the stand-in library: its result, the size it writes back
// and the bytes it writes into the block (never more than the size given).
struct Answer
{
    int result;
    int size;
    const char* bytes;
};

// A library function that answers from a script and records what it was given.
class CScriptedFetch
{
public:
    CScriptedFetch(Answer first, Answer second) : m_first(first), m_second(second) {}

    int operator()(BYTE* block, int* size)
    {
        const bool second = block != nullptr;
        given.push_back(*size);
        if (second) {
            // The block is zeroed, one byte past the size given included.
            const int bytes = (*size > 0 ? *size : 0) + 1;
            for (int i = 0; i < bytes; ++i)
                zeroed = zeroed && block[i] == 0;
        }
        const Answer& answer = second ? m_second : m_first;
        if (second && answer.bytes) {
            const int room = *size > 0 ? *size : 0;
            const int length = static_cast<int>(strlen(answer.bytes));
            // spill: bytes written past the size given (into the block's last byte).
            const int limit = room + spill;
            memcpy(block, answer.bytes, static_cast<size_t>(length < limit ? length : limit));
        }
        *size = answer.size;
        return answer.result;
    }

    std::vector<int> given; // the size each call was given
    bool zeroed = true;
    int spill = 0;

private:
    Answer m_first;
    Answer m_second;
};

const char kReply[] = "@BDC ST2\r\nabcde"; // 15 bytes

struct ReadCase
{
    const char* name;
    Answer first;
    Answer second;
    QbReadResult result;
    int stage;
    int code;
    int length;
};

const ReadCase kReadCases[] = {
    {"no status yet", {0, 0, nullptr}, {}, QbReadResult::NoData, 1, 0, 0},
    {"no status yet, with a size", {0, 15, nullptr}, {}, QbReadResult::NoData, 1, 0, 0},
    {"-4 with a size of 0", {kQbBufferNeeded, 0, nullptr}, {}, QbReadResult::NoSize, 1, kQbBufferNeeded, 0},
    {"-4 with a negative size", {kQbBufferNeeded, -3, nullptr}, {}, QbReadResult::NoSize, 1, kQbBufferNeeded, 0},
    {"a reply length at once, without a size", {15, 0, nullptr}, {}, QbReadResult::NoSize, 1, 15, 0},
    {"busy at once", {kQbBusy, 0, nullptr}, {}, QbReadResult::Busy, 1, kQbBusy, 0},
    {"another failure at once", {-6, 0, nullptr}, {}, QbReadResult::Failed, 1, -6, 0},
    {"-4, then the reply", {kQbBufferNeeded, 15, nullptr}, {15, 15, kReply}, QbReadResult::Data, 2, 15, 15},
    {"a reply length at once, with its size", {15, 15, nullptr}, {15, 15, kReply}, QbReadResult::Data, 2, 15, 15},
    {"busy on the second call",
     {kQbBufferNeeded, 15, nullptr},
     {kQbBusy, 15, nullptr},
     QbReadResult::Busy,
     2,
     kQbBusy,
     0},
    {"another failure on the second call",
     {kQbBufferNeeded, 15, nullptr},
     {-6, 15, nullptr},
     QbReadResult::Failed,
     2,
     -6,
     0},
    {"the second call answers -4 again",
     {kQbBufferNeeded, 15, nullptr},
     {kQbBufferNeeded, 30, nullptr},
     QbReadResult::Failed,
     2,
     kQbBufferNeeded,
     0},
    {"nothing came on the second call", {kQbBufferNeeded, 15, nullptr}, {0, 0, nullptr}, QbReadResult::NoData, 2, 0, 0},
    {"a longer size written back", {kQbBufferNeeded, 15, nullptr}, {15, 4015, kReply}, QbReadResult::Data, 2, 15, 15},
    {"a shorter size written back", {kQbBufferNeeded, 15, nullptr}, {5, 5, kReply}, QbReadResult::Data, 2, 5, 5},
};

TEST(QbTwoCallReadTest, WhatEachAnswerComesTo)
{
    for (const ReadCase& c : kReadCases) {
        SCOPED_TRACE(c.name);
        CScriptedFetch library(c.first, c.second);
        CQbTwoCallRead read;
        EXPECT_EQ(c.result, read.Read(library));
        EXPECT_EQ(c.stage, read.Stage());
        EXPECT_EQ(c.code, read.Code());
        EXPECT_EQ(c.first.result, read.FirstResult());
        EXPECT_EQ(c.first.size, read.Asked());
        EXPECT_EQ(c.length, read.Length());
        ASSERT_EQ(static_cast<size_t>(c.stage), library.given.size()) << "a second call only after a size";
        EXPECT_EQ(0, library.given[0]) << "the first call is given a size of 0";
        if (c.stage == 1) {
            EXPECT_EQ(nullptr, read.Bytes());
            continue;
        }
        EXPECT_EQ(c.first.size, library.given[1]) << "the second call is given the first call's size";
        EXPECT_TRUE(library.zeroed) << "the second call's block is zeroed";
        EXPECT_EQ(c.second.size, read.Answered());
        ASSERT_NE(nullptr, read.Bytes());
        EXPECT_EQ(0, read.Bytes()[c.first.size]) << "a zero byte ends the block";
        if (c.result == QbReadResult::Data) {
            EXPECT_EQ(std::string(kReply, static_cast<size_t>(c.length)),
                      std::string(reinterpret_cast<const char*>(read.Bytes()), static_cast<size_t>(c.length)));
        }
    }
}

// A library that writes a byte more than it was given room for still leaves
// the block's last byte 0, and the block can be taken.
TEST(QbTwoCallReadTest, AFullBlockEndsInAZeroByteAndCanBeTaken)
{
    CScriptedFetch library({kQbBufferNeeded, 4, nullptr}, {4, 4, "wxyz!!"});
    library.spill = 1;
    CQbTwoCallRead read;
    ASSERT_EQ(QbReadResult::Data, read.Read(library));
    EXPECT_STREQ("wxyz", reinterpret_cast<const char*>(read.Bytes()));
    const int length = read.Length();
    const std::unique_ptr<BYTE[]> taken = read.TakeBytes();
    ASSERT_NE(nullptr, taken);
    EXPECT_EQ(nullptr, read.Bytes());
    EXPECT_EQ(4, length);
    EXPECT_EQ(0, memcmp("wxyz", taken.get(), 5));
}

// A caller whose rule follows a -4 without a size (the one-shot read) gets a
// block of one zero byte, with the size as the library wrote it.
TEST(QbTwoCallReadTest, FetchAfterNoSizeOffersOneZeroByte)
{
    CScriptedFetch library({kQbBufferNeeded, 0, nullptr}, {0, 0, nullptr});
    CQbTwoCallRead read;
    ASSERT_EQ(QbReadResult::NoSize, read.Ask(library));
    EXPECT_EQ(QbReadResult::NoData, read.Fetch(library));
    ASSERT_EQ(2u, library.given.size());
    EXPECT_EQ(0, library.given[1]);
    EXPECT_TRUE(library.zeroed);
    ASSERT_NE(nullptr, read.Bytes());
    EXPECT_EQ(0, read.Bytes()[0]);
    EXPECT_EQ(0, read.Length());
}

// A size claimed beyond any answer of the library is refused without a block
// and without the second call, also after a first call that answered 0 with
// a size (as a receive does); the largest answer allowed is read.
TEST(QbTwoCallReadTest, ASizeBeyondAnyAnswerIsRefusedWithoutABlock)
{
    const struct
    {
        const char* name;
        Answer first;
    } refused[] = {
        {"-4 with the largest int", {kQbBufferNeeded, INT_MAX, nullptr}},
        {"-4 with one byte above the bound", {kQbBufferNeeded, kQbMaxAnswerBytes + 1, nullptr}},
        {"a reply length at once with the largest int", {15, INT_MAX, nullptr}},
        {"0 with the largest int", {0, INT_MAX, nullptr}},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        CScriptedFetch library(c.first, {15, 15, kReply});
        CQbTwoCallRead read;
        const QbReadResult asked = read.Ask(library);
        EXPECT_EQ(c.first.result == 0 ? QbReadResult::NoData : QbReadResult::SizeGiven, asked);
        EXPECT_EQ(QbReadResult::NoMemory, read.Fetch(library));
        EXPECT_EQ(1u, library.given.size()) << "no second call";
        EXPECT_EQ(nullptr, read.Bytes());
        EXPECT_EQ(0, read.Length());
    }
    CScriptedFetch largest({kQbBufferNeeded, kQbMaxAnswerBytes, nullptr}, {15, 15, kReply});
    CQbTwoCallRead read;
    ASSERT_EQ(QbReadResult::Data, read.Read(largest));
    EXPECT_EQ(15, read.Length());
    EXPECT_EQ(kQbMaxAnswerBytes, largest.given.at(1));
}

// A reader used again starts afresh.
TEST(QbTwoCallReadTest, ASecondReadForgetsTheFirst)
{
    CQbTwoCallRead read;
    CScriptedFetch reply({kQbBufferNeeded, 15, nullptr}, {15, 15, kReply});
    ASSERT_EQ(QbReadResult::Data, read.Read(reply));
    CScriptedFetch busy({kQbBusy, 0, nullptr}, {});
    EXPECT_EQ(QbReadResult::Busy, read.Read(busy));
    EXPECT_EQ(1, read.Stage());
    EXPECT_EQ(0, read.Length());
    EXPECT_EQ(0, read.Answered());
    EXPECT_EQ(nullptr, read.Bytes());
}

// ------------------------------------------------ the simulated printer

struct QbTwoCallReadTestTag
{
    static const wchar_t* Variant() { return L"QbRead"; }
};

class QbTwoCallReadSimTest : public CQbDriverSuite<QbTwoCallReadTestTag>
{
};

struct SimCase
{
    const char* name;
    std::string lines;
    QbReadResult result;
    int stage;
    int code;
    int length;
};

TEST_F(QbTwoCallReadSimTest, TheSimulatedPrintersAnswers)
{
    const std::string reply = "status 0x10000005 \"@BDC ST2\\r\\n\" 0300 010104\n";
    const SimCase cases[] = {
        {"a reply", reply, QbReadResult::Data, 2, 15, 15},
        {"no status yet", "status 0x10000005 none\n", QbReadResult::NoData, 1, 0, 0},
        {"busy", "status 0x10000005 busy\n", QbReadResult::Busy, 1, kQbBusy, 0},
        {"an error", "status 0x10000005 error -5\n", QbReadResult::Failed, 1, -5, 0},
        {"-4 with a size of 0", reply + "return QBGetStatus(1st) -4 size=0\n", QbReadResult::NoSize, 1, kQbBufferNeeded,
         0},
        {"busy on the second call", reply + "return QBGetStatus(2nd) -17\n", QbReadResult::Busy, 2, kQbBusy, 0},
        {"the second call fails", reply + "return QBGetStatus(2nd) -6\n", QbReadResult::Failed, 2, -6, 0},
        {"the second call answers -4 again", reply + "return QBGetStatus(2nd) -4 size=30\n", QbReadResult::Failed, 2,
         kQbBufferNeeded, 0},
        {"the library raises", reply + "raise QBGetStatus(2nd) access\n", QbReadResult::Failed, 2, kQbException, 0},
    };
    for (const SimCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(PrinterSim().StartScenario("channel 0x10000005 0x0007\n" + c.lines));
        // A name per case: the binding keeps one channel list per name.
        const std::wstring name = NewPrinter();
        CQbApiChannel channel(kQbNameKindPrinter, name.c_str(), 0x10000005, kQbModeStatus);
        ASSERT_TRUE(channel.IsSelected());
        ASSERT_GT(channel.OpenChannel(), 0);
        const int handle = channel.ChannelHandle();
        CQbTwoCallRead read;
        EXPECT_EQ(c.result,
                  read.Read([&](BYTE* block, int* size) { return channel.QBGetStatus(handle, block, size); }));
        EXPECT_EQ(c.stage, read.Stage());
        EXPECT_EQ(c.code, read.Code());
        EXPECT_EQ(c.length, read.Length());
        EXPECT_EQ(static_cast<size_t>(c.stage), PrinterSim().Calls("QBGetStatus").size());
        if (c.result == QbReadResult::Data) {
            EXPECT_EQ(std::string("@BDC ST2\r\n\x03\x00\x01\x01\x04", 15),
                      std::string(reinterpret_cast<const char*>(read.Bytes()), 15));
            EXPECT_EQ(0, read.Bytes()[15]);
        }
        channel.CloseChannel();
    }
}

} // namespace

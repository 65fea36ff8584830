// The status object and its decoded-reply buffer: the buffer's values before
// decoding, what the object gives back with and without a buffer, and its
// copies and comparisons. (Where
// the decoder puts each field is StatusInfoTest's.)
#include "PrinterStatus.h"
#include "StatusInfo.h"
#include <gtest/gtest.h>
#include <cstring>
#include <memory>

namespace {

TEST(PrinterStatus, BufferValuesBeforeDecoding)
{
    StatusBuffer b;
    // Filling with 0x5A first shows that InitStatusBuffer sets every checked field rather than
    // leaving earlier bytes.
    memset(&b, 0x5A, sizeof(b));
    InitStatusBuffer(b);
    EXPECT_EQ(0xFF, b.bStatusCode);
    EXPECT_EQ(0xFF, b.bErrorCode);
    EXPECT_EQ(0, b.bInkCount);
    EXPECT_EQ(0, b.bCartridgeCount);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(0, b.bInkLevel[i]) << i;
        EXPECT_EQ(0, b.wCartridgeInkCode[i]) << i;
        EXPECT_EQ(0, b.wCartridgeColorCode[i]) << i;
        EXPECT_EQ(0xFF, b.bExtra[i]) << i;
        EXPECT_EQ(0xFF, b.bReserved6[i]) << i;
    }
    EXPECT_EQ(0u, b.dwInkConditionMask);
    EXPECT_EQ(0u, b.dwWarningMask);
    EXPECT_EQ(0, b.bWarningCount);
    for (int i = 0; i < 31; ++i)
        EXPECT_EQ(0, b.bWarningCode[i]) << i;
    EXPECT_EQ(0, b.bReserved1);
    EXPECT_EQ(0xFFFF, b.wReserved2);
    EXPECT_EQ(0xFF, b.bRcByte);
    EXPECT_EQ(0u, b.dwCancelRequest);
    EXPECT_EQ(0u, b.dwJobID);
    for (int i = 0; i < 33; ++i)
        EXPECT_EQ(0, b.szJobName[i]) << i;
    EXPECT_EQ(0u, b.dwReserved3);
    // Unlike the zeroed fields, dwReserved4 starts at 2, and nLogoResult and nRcCode start at -1.
    EXPECT_EQ(2u, b.dwReserved4);
    EXPECT_EQ(-1, b.nLogoResult);
    EXPECT_EQ(-1, b.nRcCode);
    EXPECT_EQ(0u, b.dwChipFieldLength);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(0xFF, b.bChipField[i]) << i;
    EXPECT_EQ(0, b.bReserved5);
}

TEST(PrinterStatus, BufferCopyOnlyWhenHeld)
{
    CStatusInfo info;
    // The reply ends in a 0x0C byte. The last argument, 9, must come back as the option value.
    std::string reply = "@BDC ST\r\nST:03;CA:81;";
    reply += '\x0C';
    std::unique_ptr<CPrinterStatus> status(info.CreateStatusObject(
        0x10000005, reinterpret_cast<const BYTE*>(reply.data()), static_cast<int>(reply.size()), 0, FALSE, 9));
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->HasStatusBuffer());
    EXPECT_EQ(9u, status->GetOptionValue());
    EXPECT_EQ(1u, status->GetCancelRequest());
    StatusBuffer b;
    // A null destination returns 0 even when a buffer is held.
    EXPECT_EQ(0, status->GetStatusBuffer(nullptr));
    ASSERT_EQ(1, status->GetStatusBuffer(&b));
    EXPECT_EQ(3, b.bStatusCode);
    EXPECT_EQ(11, status->GetRealStatusNo());

    // A reply starting "hbm" decodes without a buffer but still gives a status number.
    status.reset(info.CreateStatusObject(0x02000001, reinterpret_cast<const BYTE*>("hbm\xFE\x01\x16"), 6, 0, FALSE, 0));
    ASSERT_TRUE(status);
    EXPECT_FALSE(status->HasStatusBuffer()) << "the hbm form fills no buffer";
    // The 0x5A fill shows that the copy leaves the caller's buffer untouched when there is no
    // buffer.
    memset(&b, 0x5A, sizeof(b));
    EXPECT_EQ(0, status->GetStatusBuffer(&b));
    EXPECT_EQ(0x5A, b.bStatusCode);
    EXPECT_EQ(0u, status->GetCancelRequest());
    EXPECT_EQ(22, status->GetRealStatusNo());
}

TEST(PrinterStatus, CopiesAndTellsTheSameStatusApart)
{
    CStatusInfo info;
    // Ready with one ink level, then with another, then with another option,
    // then a status made for a number without a reply.
    const auto make = [&](const char* level, DWORD option) {
        std::string reply = "@BDC ST\r\nST:04;IQ:";
        reply += level;
        reply += ";";
        reply += '\x0C';
        return std::unique_ptr<CPrinterStatus>(info.CreateStatusObject(
            0x10000005, reinterpret_cast<const BYTE*>(reply.data()), static_cast<int>(reply.size()), 0, FALSE, option));
    };
    const std::unique_ptr<CPrinterStatus> ready = make("50", 0);
    const std::unique_ptr<CPrinterStatus> again = make("50", 0);
    const std::unique_ptr<CPrinterStatus> lower = make("40", 0);
    const std::unique_ptr<CPrinterStatus> option = make("50", 1);
    const std::unique_ptr<CPrinterStatus> forced(info.CreateStatusObject(0x10000005, nullptr, 0, 21, FALSE, 0));
    ASSERT_TRUE(ready && again && lower && option && forced);
    StatusBuffer a, b;
    ASSERT_EQ(1, ready->GetStatusBuffer(&a));
    ASSERT_EQ(1, lower->GetStatusBuffer(&b));
    // If the two levels decoded alike, the IsSameAs case for the lower level would prove nothing.
    ASSERT_NE(a.bInkLevel[0], b.bInkLevel[0]) << "the replies differ in a level";

    // IsSameAs compares content, not identity: two objects made from one reply are the same. A
    // different level, a different option, or a status made without a reply is not the same, in
    // either direction.
    EXPECT_TRUE(ready->IsSameAs(*again)) << "another object of the same reply";
    EXPECT_TRUE(ready->IsSameAs(*ready));
    EXPECT_FALSE(ready->IsSameAs(*lower)) << "another level";
    EXPECT_FALSE(ready->IsSameAs(*option)) << "another option";
    EXPECT_FALSE(ready->IsSameAs(*forced));
    EXPECT_FALSE(forced->IsSameAs(*ready));

    // Clone is checked both for a status with a buffer and for one without, and each copy must
    // match its original.
    for (const CPrinterStatus* original : {ready.get(), forced.get()}) {
        const std::unique_ptr<CPrinterStatus> copy(original->Clone());
        ASSERT_TRUE(copy);
        EXPECT_TRUE(copy->IsSameAs(*original));
        EXPECT_EQ(original->HasStatusBuffer(), copy->HasStatusBuffer());
        EXPECT_EQ(original->GetRealStatusNo(), copy->GetRealStatusNo());
        EXPECT_EQ(original->GetCategory().nPictureId, copy->GetCategory().nPictureId);
        EXPECT_EQ(original->GetTroubleInfo().dwType, copy->GetTroubleInfo().dwType);
    }
}

} // namespace

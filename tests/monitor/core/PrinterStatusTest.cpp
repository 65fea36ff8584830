// The status object and its decoded-reply buffer: the buffer's fields in
// their order with their values before decoding, and what the object gives
// back with and without a buffer.
#include "PrinterStatus.h"
#include "StatusInfo.h"
#include <gtest/gtest.h>
#include <cstddef>
#include <cstring>
#include <memory>

namespace {

TEST(PrinterStatus, BufferFieldsInOrder)
{
    const size_t offsets[] = {
        offsetof(StatusBuffer, bStatusCode),        offsetof(StatusBuffer, bErrorCode),
        offsetof(StatusBuffer, bInkCount),          offsetof(StatusBuffer, bInkLevel),
        offsetof(StatusBuffer, bCartridgeCount),    offsetof(StatusBuffer, wCartridgeInkCode),
        offsetof(StatusBuffer, wCartridgeColorCode), offsetof(StatusBuffer, dwInkConditionMask),
        offsetof(StatusBuffer, dwWarningMask),      offsetof(StatusBuffer, bWarningCount),
        offsetof(StatusBuffer, bWarningCode),       offsetof(StatusBuffer, bReserved1),
        offsetof(StatusBuffer, wReserved2),         offsetof(StatusBuffer, bRcByte),
        offsetof(StatusBuffer, dwCancelRequest),    offsetof(StatusBuffer, dwJobID),
        offsetof(StatusBuffer, szJobName),          offsetof(StatusBuffer, dwReserved3),
        offsetof(StatusBuffer, dwReserved4),        offsetof(StatusBuffer, nLogoResult),
        offsetof(StatusBuffer, nRcCode),            offsetof(StatusBuffer, dwChipFieldLength),
        offsetof(StatusBuffer, bChipField),         offsetof(StatusBuffer, bExtra),
        offsetof(StatusBuffer, bReserved5),         offsetof(StatusBuffer, bReserved6),
    };
    for (size_t i = 1; i < sizeof(offsets) / sizeof(offsets[0]); ++i)
        EXPECT_LT(offsets[i - 1], offsets[i]) << "field " << i;
    // The cartridge colour codes follow the ink codes directly: the "@BDC ST"
    // form's eleventh to twentieth code belong there.
    EXPECT_EQ(offsetof(StatusBuffer, wCartridgeInkCode) + 20, offsetof(StatusBuffer, wCartridgeColorCode));
    EXPECT_EQ(10u, sizeof(StatusBuffer().bInkLevel));
    EXPECT_EQ(31u, sizeof(StatusBuffer().bWarningCode));
    EXPECT_EQ(33u, sizeof(StatusBuffer().szJobName));
    EXPECT_EQ(20u, sizeof(StatusBuffer().bChipField));
    EXPECT_EQ(10u, sizeof(StatusBuffer().bExtra));
    EXPECT_EQ(10u, sizeof(StatusBuffer().bReserved6));
}

TEST(PrinterStatus, BufferValuesBeforeDecoding)
{
    StatusBuffer b;
    memset(&b, 0x5A, sizeof(b));
    InitStatusBuffer(b);
    EXPECT_EQ(0xFF, b.bStatusCode);
    EXPECT_EQ(0xFF, b.bErrorCode);
    EXPECT_EQ(0, b.bInkCount);
    EXPECT_EQ(0, b.bCartridgeCount);
    for (int i = 0; i < 10; ++i)
    {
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
    std::string reply = "@BDC ST\r\nST:03;CA:81;";
    reply += '\x0C';
    std::unique_ptr<CPrinterStatus> status(info.CreateStatusObject(
        0x10000005, reinterpret_cast<const BYTE*>(reply.data()), static_cast<int>(reply.size()), 0, FALSE, 9));
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->HasStatusBuffer());
    EXPECT_EQ(9u, status->GetOptionValue());
    EXPECT_EQ(1u, status->GetCancelRequest());
    StatusBuffer b;
    EXPECT_EQ(0, status->GetStatusBuffer(nullptr));
    ASSERT_EQ(1, status->GetStatusBuffer(&b));
    EXPECT_EQ(3, b.bStatusCode);
    EXPECT_EQ(11, status->GetRealStatusNo());

    status.reset(info.CreateStatusObject(0x02000001, reinterpret_cast<const BYTE*>("hbm\xFE\x01\x16"), 6, 0,
                                         FALSE, 0));
    ASSERT_TRUE(status);
    EXPECT_FALSE(status->HasStatusBuffer()) << "the hbm form fills no buffer";
    memset(&b, 0x5A, sizeof(b));
    EXPECT_EQ(0, status->GetStatusBuffer(&b));
    EXPECT_EQ(0x5A, b.bStatusCode);
    EXPECT_EQ(0u, status->GetCancelRequest());
    EXPECT_EQ(22, status->GetRealStatusNo());
}

TEST(PrinterStatus, DeletedThroughTheBase)
{
    CStatusInfo info;
    CObjectBase* object = info.CreateStatusObject(0, nullptr, 0, 1000, FALSE, 0);
    ASSERT_NE(nullptr, object);
    delete object;
}

} // namespace

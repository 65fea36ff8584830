// What every cartridge-chip check compares with: the slot table, the slots
// an RC code selects (always through the slot mask), the logo-result test and
// the genuine logo texts.
#include "ZunaSlots.h"
#include <gtest/gtest.h>

namespace {

// Row i carries bit 1 << i and i as both its slot and its request parameter; one more row at index
// kZunaSlotCount ends the table with bit -1 and slot -2, and ZunaSlotBit gives 0 for any index
// that is no slot.
TEST(ZunaSlotTable, MapsEachBitToItsSlotAndRequestAndEnds)
{
    for (int slot = 0; slot < kZunaSlotCount; ++slot) {
        EXPECT_EQ(1 << slot, ZunaSlotTable[slot].nBit);
        EXPECT_EQ(slot, ZunaSlotTable[slot].nSlot);
        EXPECT_EQ(slot, ZunaSlotTable[slot].nRequestParam);
        EXPECT_EQ(1 << slot, ZunaSlotBit(slot));
    }
    EXPECT_EQ(-1, ZunaSlotTable[kZunaSlotCount].nBit);
    EXPECT_EQ(-2, ZunaSlotTable[kZunaSlotCount].nSlot);
    // 4 lies past the last slot and -2 is the end row's slot number, so neither yields a bit.
    EXPECT_EQ(0, ZunaSlotBit(4));
    EXPECT_EQ(0, ZunaSlotBit(-2)) << "the end row is no slot";
}

// ZunaFindSlot gives the row of the lowest slot bit set in the mask, or null when no slot bit is
// set: 0x0C finds slot 2, 0x30 finds nothing, and -1, with every bit set, finds slot 0.
TEST(ZunaSlotTable, FindsTheFirstSlotOfAMask)
{
    const struct
    {
        const char* name;
        int mask;
        int slot; // -1: none
    } rows[] = {
        {"every slot", 0x0F, 0},
        {"slots 2 and 3", 0x0C, 2},
        {"slot 3 only", 0x08, 3},
        {"no slot", 0, -1},
        {"bits above the slots only", 0x30, -1},
        {"all bits (a mask not yet set)", -1, 0},
    };
    for (const auto& row : rows) {
        const ZunaSlotEntry* found = ZunaFindSlot(row.mask);
        EXPECT_EQ(row.slot, found ? found->nSlot : -1) << row.name;
    }
}

// Only a code of 0 widens to every slot; any other code keeps just the bits of 0x0F, so 0x35 gives
// 0x05 and 0x30 gives 0, which stays empty.
TEST(ZunaSlotMask, AnRcCodeIsAlwaysReadThroughTheSlotMask)
{
    const struct
    {
        const char* name;
        int rc;
        int mask;
    } rows[] = {
        {"0 selects every slot", 0, 0x0F},
        {"slot bits as they are", 0x05, 0x05},
        {"bits above the slots are dropped", 0x35, 0x05},
        {"no slot bit at all", 0x30, 0},
        {"a high code", 0x7FFFFF02, 0x02},
    };
    EXPECT_EQ(0x0F, kZunaRcSlotMask);
    for (const auto& row : rows)
        EXPECT_EQ(row.mask, ZunaSlotMaskOfRcCode(row.rc)) << row.name;
}

// The outcome is logo & mask, cut to the slot bits: 0x0A with mask 0x02 keeps only 0x02.
TEST(ZunaLogoOutcome, FlagsOnlyTheSlotsOfTheMaskWithBitIForSlotI)
{
    const struct
    {
        const char* name;
        int logo;
        int mask;
        int outcome;
    } rows[] = {
        {"nothing flagged", 0, 0x0F, 0},
        {"slot 0", 0x01, 0x0F, 0x01},
        {"slots 1 and 3", 0x0A, 0x0F, 0x0A},
        {"every slot", 0x0F, 0x0F, 0x0F},
        {"a slot outside the mask is not flagged", 0x0A, 0x02, 0x02},
        {"an empty mask flags nothing", 0x0F, 0, 0},
        {"bits above the slots mean nothing", 0xF0, 0x0F, 0},
        {"mask bits above the slots select nothing", 0x0F, 0xF0, 0},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.outcome, ZunaLogoOutcome(row.logo, row.mask)) << row.name;
}

// Only the two exact texts count; a change of case, a trailing space, a shorter prefix, extra
// words, an empty text and null are all rejected.
TEST(ZunaGenuineLogo, WholeTextAndExactCharacters)
{
    EXPECT_EQ(5u, wcslen(kZunaGenuineLogoShort));
    EXPECT_EQ(10u, wcslen(kZunaGenuineLogoLong));
    const struct
    {
        const wchar_t* text;
        bool genuine;
    } rows[] = {
        {kZunaGenuineLogoShort, true},
        {kZunaGenuineLogoLong, true},
        {L"torva", false},
        {L"TORVA ", false},
        {L"TORV", false},
        {L"TORVA INK", false},
        {L"", false},
        {nullptr, false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.genuine, IsGenuineZunaLogo(row.text)) << (row.text ? "text" : "null");
}

} // namespace

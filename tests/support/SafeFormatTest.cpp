/*
 * Checks SafeFormat, which fills a wide format string from a list of mixed text and number
 * arguments. A conversion is filled only when SafeFormat knows it and the next unused argument is
 * of its kind; any other is copied literally and the argument waits for a later conversion. The
 * result is true only when every argument was used and every conversion filled. SafeFormatText
 * returns the filled text directly.
 */
#include "SafeFormat.h"
#include <gtest/gtest.h>
#include <string>

namespace {

struct Case
{
    const char* name;
    const wchar_t* format;
    std::wstring expected;
    bool matched;
};

// Copies each wide character into a char, enough for the ASCII texts here, so gtest prints failing
// strings readably.
std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

} // namespace

TEST(SafeFormat, FillsOnlyTheSuppliedConversions)
{
    // Arguments of every case: a text, a number, a text.
    const Case cases[] = {
        {"all three in order", L"%s has %d of %s", L"ink has -7 of tank", true},
        {"percent sign", L"%s %d%% %s", L"ink -7% tank", true},
        {"width and flags", L"[%6s][%-4d][%05d]", L"[   ink][-7  ][%05d]", false},
        {"size prefixes", L"%ls %ld %hs", L"ink -7 tank", true},
        {"too few conversions", L"%s %d", L"ink -7", false},
        {"a conversion of the other kind stays", L"%d %s", L"%d ink", false},
        {"unknown conversions stay literal", L"%x %n %p %s %d %s", L"%x %n %p ink -7 tank", false},
        {"trailing percent", L"%s %d %s %", L"ink -7 tank %", false},
        {"pointer-reading format", L"%s%s%s%s%s", L"ink%s%s%s%s", false},
        {"no conversions", L"plain", L"plain", false},
    };
    for (const Case& c : cases) {
        CWideString out;
        const bool matched = SafeFormat(out, c.format, {L"ink", -7, CWideString(L"tank")});
        EXPECT_EQ(Narrow(c.expected), Narrow(static_cast<LPCWSTR>(out))) << c.name;
        EXPECT_EQ(c.matched, matched) << c.name;
    }
}

TEST(SafeFormat, NumbersAndNulls)
{
    CWideString out;
    // -1 read as unsigned prints as 4294967295, and zero padding to width 5 counts the sign:
    // -0042.
    EXPECT_TRUE(SafeFormat(out, L"%u|%d|%05d|%I64d", {-1, 2147483647, -42, 1234567890123LL}));
    EXPECT_STREQ(L"4294967295|2147483647|-0042|1234567890123", static_cast<LPCWSTR>(out));
    EXPECT_TRUE(SafeFormat(out, L"<%s>", {static_cast<LPCWSTR>(nullptr)}));
    EXPECT_STREQ(L"<>", static_cast<LPCWSTR>(out));
    EXPECT_FALSE(SafeFormat(out, nullptr, {1}));
    EXPECT_STREQ(L"", static_cast<LPCWSTR>(out));
    EXPECT_STREQ(L"a 1", static_cast<LPCWSTR>(SafeFormatText(L"%s %d", {L"a", 1})));
    // A huge width is not a conversion of ours.
    EXPECT_FALSE(SafeFormat(out, L"%99999999999d", {1}));
    EXPECT_STREQ(L"%99999999999d", static_cast<LPCWSTR>(out));
}

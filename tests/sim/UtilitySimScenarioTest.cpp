// The scenarios of the stand-in utility library and web-link module: their
// directives, defaults and the errors that name the bad line.
#include "GtSimScenario.h"
#include "UtilSimScenario.h"
#include <gtest/gtest.h>

namespace {

TEST(UtilSimScenario, AnswersResultsAndHolds)
{
    CUtilSimScenario s;
    ASSERT_TRUE(s.Parse("support 0 1   # the utility program\n"
                        "support 4 0x10001\n"
                        "return UtCleanHeadW -3\n"
                        "hold UtAlignGapW\n"))
        << s.Error();
    EXPECT_EQ(1, s.SupportAnswer(0));
    EXPECT_EQ(0x10001, s.SupportAnswer(4));
    EXPECT_EQ(0, s.SupportAnswer(2)) << "kinds not given answer 0";
    EXPECT_EQ(-3, s.Result("UtCleanHeadW"));
    EXPECT_EQ(1, s.Result("UtInkReplacementW")) << "functions not given answer 1";
    EXPECT_TRUE(s.Holds("UtAlignGapW"));
    EXPECT_FALSE(s.Holds("UtCleanHeadW"));

    ASSERT_TRUE(s.Parse(""));
    EXPECT_FALSE(s.Holds("UtAlignGapW")) << "a new text starts afresh";
}

TEST(UtilSimScenario, BadLinesAreNamed)
{
    const struct
    {
        const char* text;
        const char* error;
    } cases[] = {
        {"support 0\n", "line 1: support <type> <answer>"},
        {"\nsupport x 1\n", "line 2: support <type> <answer>"},
        {"return UtIsSupportTypeW 1\n", "line 1: return <function other than UtIsSupportTypeW> <result>"},
        {"return UtNothingW 1\n", "line 1: return <function other than UtIsSupportTypeW> <result>"},
        {"hold\n", "line 1: hold <function>"},
        {"holds UtCleanHeadW\n", "line 1: unknown directive: holds"},
    };
    for (const auto& c : cases) {
        CUtilSimScenario s;
        EXPECT_FALSE(s.Parse(c.text)) << c.text;
        EXPECT_EQ(c.error, s.Error()) << c.text;
    }
}

TEST(GtSimScenario, AddressesAndLengthsPerCategory)
{
    CGtSimScenario s;
    ASSERT_TRUE(s.Parse("url 11 \"https://a.test/\"\nurl 2 68 74\nurl 5 length -1\n")) << s.Error();
    std::string address;
    int length = 0;
    ASSERT_TRUE(s.Address(11, address));
    EXPECT_EQ("https://a.test/", address);
    ASSERT_TRUE(s.Address(2, address));
    EXPECT_EQ("ht", address);
    EXPECT_FALSE(s.Address(5, address));
    ASSERT_TRUE(s.ReportedLength(5, length));
    EXPECT_EQ(-1, length);
    EXPECT_FALSE(s.ReportedLength(11, length));
    EXPECT_FALSE(s.Address(3, address));

    EXPECT_FALSE(s.Parse("url x \"a\"\n"));
    EXPECT_EQ("line 1: url <category> <address>|length <n>", s.Error());
    EXPECT_FALSE(s.Parse("url 1 length\n"));
    EXPECT_EQ("line 1: url <category> length <n>", s.Error());
    EXPECT_FALSE(s.Parse("link 1 \"a\"\n"));
    EXPECT_EQ("line 1: unknown directive: link", s.Error());
}

} // namespace

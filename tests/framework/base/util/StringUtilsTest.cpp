/*
 * Pins the behaviour of the string helpers: printf-style formatting of any length, ASCII-only case
 * folding, case-blind ordering and search, byte-to-wide conversion both ways, trimming, thousands
 * grouping and the three number parsers. Table tests run each case through the function and print
 * the input on failure. The parser cases preset the output to 99, so a parser that writes nothing
 * is caught; the tables show failures leaving 0 or a partial value.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "framework/base/util/StringUtils.h"

using namespace Lumo;

TEST(FormatString, FormatsShortAndLongTexts)
{
    EXPECT_EQ("a 42 -7 x 1.50", FormatString("a %d %d %s %.2f", 42, -7, "x", 1.5));
    EXPECT_EQ("", FormatString("%s", ""));
    // Texts around and far beyond the first buffer must come back whole.
    for (size_t length : {159u, 160u, 161u, 1000u, 2000000u})
    {
        const std::string long_text(length, 'q');
        const std::string result = FormatString("<%s>", long_text.c_str());
        ASSERT_EQ(length + 2, result.size());
        EXPECT_EQ("<" + long_text + ">", result);
    }
}

TEST(CaseFolding, ChangesOnlyAsciiLetters)
{
    // '@', '[', '`' and '{' sit just outside the ASCII letter ranges, and the two bytes above 127
    // must pass through unchanged too.
    const std::string mixed = "aZ09_@[`{\xC9\xE9";
    EXPECT_EQ("az09_@[`{\xC9\xE9", ToLowerCase(mixed));
    EXPECT_EQ("AZ09_@[`{\xC9\xE9", ToUpperCase(mixed));
    // The Copy variants must give the same result as the plain ones on the same input.
    EXPECT_EQ(ToLowerCase(mixed), ToLowerCaseCopy(mixed));
    EXPECT_EQ(ToUpperCase(mixed), ToUpperCaseCopy(mixed));
}

TEST(CaseFolding, LessNoCaseOrdersAsLowerCaseBytes)
{
    // Equal after folding, so neither is less, and a map treats the two as one key.
    EXPECT_FALSE(StringLessNoCase("ABC", "abc"));
    EXPECT_FALSE(StringLessNoCase("abc", "ABC"));
    // A prefix sorts before the longer string, whatever the case.
    EXPECT_TRUE(StringLessNoCase("ab", "ABC"));
    EXPECT_TRUE(StringLessNoCase("apple", "Banana"));
    // Letters fold to lower case, so '_' (95) sorts before 'A' (97 folded).
    EXPECT_TRUE(StringLessNoCase("_x", "Ax"));
    // Bytes of 128 and above sort after ASCII.
    EXPECT_TRUE(StringLessNoCase("z", "\xE9"));

    // With the case-blind comparer, the second assignment hits the existing key. The key keeps its
    // first spelling and the value becomes 2.
    std::map<std::string, int, StringLessNoCaseCompare> names;
    names["Images/Pic"] = 1;
    names["IMAGES/PIC"] = 2;
    EXPECT_EQ(1u, names.size());
    EXPECT_EQ(2, names["images/pic"]);
}

TEST(CaseFolding, FindNoCase)
{
    struct Case { const char* text; const char* pattern; int expected; };
    // Results are byte offsets of the first match, or -1 when there is none. An empty pattern
    // matches at 0 in a non-empty text but not in an empty one.
    const Case cases[] = {
        {"Hello World", "WORLD", 6}, {"Hello", "hello", 0}, {"Hello", "xyz", -1},
        {"abcabc", "CA", 2},         {"ab", "abc", -1},     {"abc", "", 0},
        {"", "", -1},                {"", "a", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, FindNoCase(c.text, c.pattern)) << c.text << " / " << c.pattern;
}

TEST(WideStrings, RoundTripBytesAndRejectWideCharacters)
{
    // Built with an explicit length so that the embedded zero byte is kept.
    const std::string bytes("a\0\xE9\xFF", 4);
    const WString wide = StringToWide(bytes);
    ASSERT_EQ(4u, wide.size());
    EXPECT_EQ(u'a', wide[0]);
    EXPECT_EQ(0, wide[1]);
    EXPECT_EQ(0xE9, wide[2]);  // never sign-extended
    EXPECT_EQ(0xFF, wide[3]);
    EXPECT_EQ(bytes, WideToString(wide));

    EXPECT_EQ("\xE9", WideToString(u"\u00E9"));
    // Any character above 255 empties the whole result; it is not dropped or replaced.
    EXPECT_EQ("", WideToString(u"ab\u4E2D"));
    EXPECT_EQ("", WideToString(u"\u0100"));
    const std::string big(20000, 'k');
    EXPECT_EQ(big, WideToString(StringToWide(big)));
}

TEST(Trim, RemovesOnlyAsciiWhitespaceAtTheEnds)
{
    // All six ASCII whitespace characters are removed from both ends, and the inner space stays.
    EXPECT_EQ("a b", Trim(" \t\n\v\f\ra b \r\n"));
    EXPECT_EQ("", Trim(" \t "));
    EXPECT_EQ("", Trim(""));
    // Bytes above 127 are not whitespace to Trim, so they are kept.
    EXPECT_EQ("\xA0x\xA0", Trim("\xA0x\xA0"));
}

TEST(CommaSeparate, GroupsThousands)
{
    EXPECT_EQ("1,234,567", CommaSeparate(1234567));
    EXPECT_EQ("999", CommaSeparate(999));
    EXPECT_EQ("1,000", CommaSeparate(1000));
    EXPECT_EQ("0", CommaSeparate(0));
    EXPECT_EQ("2,147,483,647", CommaSeparate(2147483647));
    // A negative number gives an empty string, not a signed grouping.
    EXPECT_EQ("", CommaSeparate(-5));
}

TEST(NumberParsing, StringToInt)
{
    struct Case { const char* text; bool ok; int value; };
    // A lone '-' or '0x' parses as 0 and succeeds. A sign together with 0x, a leading '+', any
    // space or a stray character fails and leaves out at 0. 4294967297 is 2^32 + 1, so wrapping to
    // 32 bits gives 1.
    const Case cases[] = {
        {"42", true, 42},     {"-17", true, -17},  {"0x1F", true, 31}, {"0Xff", true, 255},
        {"0x", true, 0},      {"-", true, 0},      {"007", true, 7},   {"0", true, 0},
        {"-0x10", false, 0},  {"12a", false, 0},   {"", false, 0},     {"+5", false, 0},
        {" 5", false, 0},     {"5 ", false, 0},    {"0x1G", false, 0}, {"1x5", false, 0},
        {"4294967297", true, 1},  // no overflow check: wraps
    };
    for (const Case& c : cases)
    {
        int out = 99;
        EXPECT_EQ(c.ok, StringToInt(c.text, out)) << c.text;
        EXPECT_EQ(c.value, out) << c.text;
    }
}

TEST(NumberParsing, StringToDouble)
{
    struct Case { const char* text; bool ok; double value; };
    // Only decimals with an optional leading '-' and at most one '.' are accepted; exponents, '+',
    // commas and a second point fail. A lone '.' parses as 0.
    const Case cases[] = {
        {"3.25", true, 3.25}, {"-0.5", true, -0.5}, {"12", true, 12},  {"7.", true, 7},
        {".", true, 0},       {".5", true, 0.5},    {"1e5", false, 0}, {"1.2.3", false, 0},
        {"+1", false, 0},     {"", false, 0},       {"1,5", false, 0}, {"-x", false, 0},
    };
    for (const Case& c : cases)
    {
        double out = 99;
        EXPECT_EQ(c.ok, StringToDouble(c.text, out)) << c.text;
        EXPECT_DOUBLE_EQ(c.value, out) << c.text;
    }
}

TEST(NumberParsing, HexStringToInt)
{
    struct Case { const char* text; bool ok; int value; };
    // The result keeps 32 bits, so a ninth digit shifts the first one out: '100000000' gives 0,
    // and 'FFFFFFFF' fills all bits and reads as -1. For '1G', the 1 has already moved up one hex
    // place when G is met, so out is 16. An empty text succeeds with 0.
    const Case cases[] = {
        {"1F", true, 31},           {"ff", true, 255}, {"", true, 0},
        {"FFFFFFFF", true, -1},     {"100000000", true, 0},  // only eight digits count
        {"1G", false, 16},          // keeps the weighted digits before the bad one
        {"0x1", false, 0},
    };
    for (const Case& c : cases)
    {
        int out = 99;
        EXPECT_EQ(c.ok, HexStringToInt(c.text, out)) << c.text;
        EXPECT_EQ(c.value, out) << c.text;
    }
}

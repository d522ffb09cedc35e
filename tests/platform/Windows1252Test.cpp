/*
 * Checks the conversions between Windows-1252 bytes and UTF-8, both on whole strings and on single
 * code points. Table-driven cases run under SCOPED_TRACE, so a failure names its case. Mapped
 * characters must convert in both directions, and the bytes the code page leaves undefined must
 * map to the code points with the same number. Toward bytes, characters with no byte and malformed
 * UTF-8 are dropped from strings, and CodePointToWindows1252 gives -1 for them.
 */
#include "platform/Windows1252.h"

#include <gtest/gtest.h>

namespace
{
using namespace Platform;

TEST(Windows1252, ConvertsToUtf8AndBack)
{
    // Each case is checked both ways, so each pair must be an exact inverse.
    struct Case { const char* mName; std::string mBytes; std::string mUtf8; };
    const Case cases[] = {
        {"ASCII", "Hello, World!", "Hello, World!"},
        {"Latin-1 range", "\xE9t\xE9 \xDC\xFF", "\xC3\xA9t\xC3\xA9 \xC3\x9C\xC3\xBF"},
        {"euro", "\x80", "\xE2\x82\xAC"},
        {"quotes and dashes", "\x93x\x94\x96\x97", "\xE2\x80\x9Cx\xE2\x80\x9D\xE2\x80\x93\xE2\x80\x94"},
        {"trade mark and ellipsis", "\x99\x85", "\xE2\x84\xA2\xE2\x80\xA6"},
        {"S caron, Y diaeresis", "\x8A\x9F", "\xC5\xA0\xC5\xB8"},
        {"undefined bytes keep their number", "\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
        {"no-break space", "\xA0", "\xC2\xA0"},
        {"empty", "", ""},
    };
    for (const Case& c : cases)
    {
        // Adds the case name to any failure reported in this loop.
        SCOPED_TRACE(c.mName);
        EXPECT_EQ(Windows1252ToUtf8(c.mBytes), c.mUtf8);
        EXPECT_EQ(Utf8ToWindows1252(c.mUtf8), c.mBytes);
    }
}

TEST(Windows1252, EveryByteSurvivesTheRoundTrip)
{
    std::string all;
    // The string round trip covers bytes 1 to 255; the per-byte loop below also covers 0.
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    EXPECT_EQ(Utf8ToWindows1252(Windows1252ToUtf8(all)), all);
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(CodePointToWindows1252(Windows1252ToCodePoint(static_cast<unsigned char>(b))), b) << b;
}

TEST(Windows1252, DropsWhatHasNoByteAndMalformedInput)
{
    struct Case { const char* mName; std::string mUtf8; std::string mBytes; };
    const Case cases[] = {
        {"CJK", "a\xE4\xB8\xAD" "b", "ab"},
        {"emoji (4 bytes)", "x\xF0\x9F\x98\x80y", "xy"},
        {"Cyrillic", "\xD0\x96!", "!"},
        {"C1 control without a byte", "\xC2\x80", ""},
        {"truncated sequence", "ok\xC3", "ok"},
        {"stray continuation", "a\x80" "b", "ab"},
        {"overlong encoding of '/'", "\xC0\xAF" "z", "z"},
        {"broken sequence keeps the next character", "\xE2\x82" "A", "A"},
    };
    // These are checked one way only, since the dropped input cannot be rebuilt.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        EXPECT_EQ(Utf8ToWindows1252(c.mUtf8), c.mBytes);
    }
    // The list mixes C1 code points whose byte numbers the code page gives to other characters
    // with code points above a byte's range; all must give -1.
    for (uint32_t codePoint : {0x80u, 0x9Fu, 0x100u, 0x4E2Du, 0xFFFDu, 0x1F600u})
        EXPECT_EQ(CodePointToWindows1252(codePoint), -1) << codePoint;
}
} // namespace

/*
 * Checks how FitBoxText wraps, cuts and counts text to fit a given number of columns and lines.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/DesktopBox.h"

using Platform::FitBoxText;

TEST(DesktopBox, TextIsFittedToTheRoomOfTheScreen)
{
    struct Case
    {
        const char* mName;
        std::string mText;
        int mColumns;
        int mLines;
        std::string mFitted;
    };
    // "one two three" at 9 columns breaks after the second blank, which lies past half the width;
    // "a bcdefghij" has its only blank too early, so it is cut every 4 characters.
    const Case cases[] = {
        {"fits: unchanged, line ends too", "ab cd\r\nef\r\n", 5, 3, "ab cd\r\nef\r\n"},
        {"wrapped at a blank in the latter half", "one two three", 9, 5, "one two \nthree"},
        {"no blank late enough: cut at the columns", "a bcdefghij", 4, 5, "a bc\ndefg\nhij"},
        {"characters, not bytes", "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA4", 3, 5, "\xC3\xA4\xC3\xB6\xC3\xBC\n\xC3\xA4"},
        {"lines past the room are counted", "1\r\n2\r\n3\r\n4\r\n5", 10, 3, "1\n2\n... (3 more lines)"},
        {"wrapped lines count as lines", "abcdefghijkl\nz", 4, 3, "abcd\nefgh\n... (2 more lines)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.mFitted, FitBoxText(c.mText, c.mColumns, c.mLines)) << c.mName;
}

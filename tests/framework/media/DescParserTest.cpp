/*
 * Tests the descriptor parser by subclassing it to record each command that reaches HandleCommand,
 * then loading small files written to a temporary folder and comparing the result, the recorded
 * commands and mError. A table drives the syntax cases. Further tests check command line numbers,
 * a missing file and Unquote. Through a font descriptor, they also check the Define command and
 * the conversions from parsed elements to ints, doubles, strings and colors. Each case gets a
 * fresh parser or fixture, so no defines, commands or errors carry over between cases.
 */
#include "framework/base/types/Color.h"
#include "framework/media/DescParser.h"
#include "framework/media/FontData.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Lumo;

namespace
{
// Records each command as written back ("(word, param, ...)") with its line; "Fail" fails.
class RecordingParser : public DescParser
{
public:
    // Commands in the order they arrived, each written back through DataElementToString.
    std::vector<std::string> mCommands;
    // mCurrentLineNum as it stood when each command arrived, which the line test shows is the line
    // where the command began.
    std::vector<int> mLines;

    // Returning false for "Fail" makes LoadDescriptor stop and return false: in "A;Fail;B;" only
    // (A) and (Fail) are recorded and B is never dispatched.
    bool HandleCommand(const ListDataElement& theParams) override
    {
        mCommands.push_back(DataElementToString(&theParams));
        mLines.push_back(mCurrentLineNum);
        // Element 0 is the command word; a list in that place is refused as "Missing Command"
        // before dispatch.
        return DataElementToString(theParams.mElementVector[0]) != "Fail";
    }
};

// One descriptor text with what LoadDescriptor should return, the commands recorded before it
// stopped (kept even on failure) and the resulting mError text.
struct LoadCase
{
    const char* mName;
    std::string mText;
    bool mResult;
    std::vector<std::string> mCommands;
    std::string mError;
};

TEST(DescParser, LoadsCommandsAndReportsSyntaxErrors)
{
    // A '#' after a word is an ordinary token, a final command needs no semicolon, and a list may
    // be followed directly by a word. Syntax errors dispatch nothing from the file. 200 balanced
    // parentheses still fail as "Unterminated List", so nesting depth is bounded.
    const std::vector<LoadCase> cases = {
        {"comments only", "# one\n\n   # two\n\t\n", true, {}, ""},
        {"hash after a word", "Cmd a # b;", true, {"(Cmd, a, #, b)"}, ""},
        {"semicolon in quotes", "Cmd 'a;b' x;", true, {"(Cmd, 'a;b', x)"}, ""},
        {"end of file ends", "A 1;B 2", true, {"(A, 1)", "(B, 2)"}, ""},
        {"carriage returns", "A\r\n 1;\r\n", true, {"(A, 1)"}, ""},
        {"commas and lists", "A (1,2) x,y", true, {"(A, (1, 2), x, y)"}, ""},
        {"list then word", "A (1)b", true, {"(A, (1), b)"}, ""},
        {"double inside single", "A 'say \"hi\"'", true, {"(A, 'say \"hi\"')"}, ""},
        {"escaped quote", "A 'it\\'s'", true, {"(A, 'it's')"}, ""},
        {"unterminated list", "A (1 2;", false, {}, "Unterminated List"},
        {"list end outside", "A 1);", false, {}, "Unexpected List End"},
        {"list start after word", "A b(1);", false, {}, "Unexpected List Start"},
        {"missing command", "(1) A;", false, {}, "Missing Command"},
        {"single quotes open", "A 'x", false, {}, "Unterminated Single Quotes"},
        {"double quotes open", "A \"x", false, {}, "Unterminated Double Quotes"},
        {"failure stops the file", "A;Fail;B;", false, {"(A)", "(Fail)"}, ""},
        {"nesting too deep", "A " + std::string(200, '(') + std::string(200, ')') + ";", false, {},
         "Unterminated List"},
    };
    // All cases rewrite case.txt in the same folder.
    TestSupport::TempFolder folder;
    for (const LoadCase& c : cases)
    {
        RecordingParser parser;
        const std::string path = folder.WriteFile("case.txt", c.mText);
        EXPECT_EQ(c.mResult, parser.LoadDescriptor(path)) << c.mName;
        EXPECT_EQ(c.mCommands, parser.mCommands) << c.mName;
        EXPECT_EQ(c.mError, parser.mError) << c.mName;
        // Whether the load succeeds or fails, the parser resets the current line number to 0 and
        // the current line text to empty.
        EXPECT_EQ(0, parser.mCurrentLineNum) << c.mName;
        EXPECT_EQ("", parser.mCurrentLine) << c.mName;
    }
}

TEST(DescParser, CommandLineIsTheLineOfItsFirstCharacter)
{
    TestSupport::TempFolder folder;
    RecordingParser parser;
    ASSERT_TRUE(parser.LoadDescriptor(folder.WriteFile("lines.txt", "# head\n\nFirst a\n   b\n   c;\n\n  Second;")));
    EXPECT_EQ((std::vector<std::string>{"(First, a, b, c)", "(Second)"}), parser.mCommands);
    EXPECT_EQ((std::vector<int>{3, 7}), parser.mLines);
}

TEST(DescParser, MissingFileFailsWithoutMessage)
{
    RecordingParser parser;
    // A file that cannot be opened returns false but sets no error text, unlike a syntax error.
    EXPECT_FALSE(parser.LoadDescriptor("/no/such/folder/font.txt"));
    EXPECT_EQ("", parser.mError);
}

TEST(DescParser, Unquote)
{
    // A doubled quote inside single quotes becomes one quote ("'it''s'" gives "it's"), unquoted
    // text passes through unchanged, and a lone quote gives an empty string.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"'it''s'", "it's"}, {"'a'", "a"}, {"plain", "plain"}, {"\"x\"", "x"}, {"''''", "'''"}, {"'", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.second, DescParser::Unquote(c.first)) << c.first;
}

// Defines and conversions through the font descriptor, which owns the Define command.
class Conversions : public ::testing::Test
{
protected:
    // The ASSERT only returns from Run, so a failing command is reported with mError, but the test
    // body continues.
    void Run(const std::string& theCommand) { ASSERT_TRUE(mData.ParseCommandLine(theCommand)) << mData.mError; }
    // The first parameter of a command line, tokenized as the parser would.
    DataElement* Param(const std::string& theText)
    {
        // Clearing first makes element 1 this call's parameter; the returned element lives in
        // mParams, so each call replaces the previous one.
        mParams.Clear();
        size_t pos = 0;
        // The "X " prefix puts the text where a command's first parameter would be.
        EXPECT_TRUE(mData.TokenizeLine("X " + theText, &mParams, false, &pos));
        return mParams.mElementVector.at(1);
    }

    // The font data owns the Define command and the Data-to-value conversions under test.
    FontData mData;
    ListDataElement mParams;
};

TEST_F(Conversions, DefinesIgnoreLetterCase)
{
    // Define names are matched without regard to letter case, so LOWER and upper find these.
    Run("Define lower (1 2)");
    Run("Define UPPER 'x y'");
    std::vector<int> ints;
    EXPECT_TRUE(mData.DataToIntVector(Param("LOWER"), &ints));
    EXPECT_EQ((std::vector<int>{1, 2}), ints);
    std::string text;
    EXPECT_TRUE(mData.DataToString(Param("upper"), &text));
    EXPECT_EQ("x y", text);
    // A define of a define copies the value; a list refers through.
    Run("Define Copy upper");
    Run("Define Nested (lower 3)");
    // A list entry naming a define is replaced by that define's value, giving ((1, 2), 3), and
    // GetDefine also ignores letter case.
    EXPECT_EQ("((1, 2), 3)", DescParser::DataElementToString(mData.GetDefine("nested")));
    EXPECT_EQ("'x y'", DescParser::DataElementToString(mData.GetDefine("COPY")));
}

TEST_F(Conversions, DefineRefusesValueNamesAndUnknownReferences)
{
    // A name starting with a digit is refused. An unknown name inside a list fails the whole
    // Define, and no define named A remains.
    EXPECT_FALSE(mData.ParseCommandLine("Define 5x (1)"));
    EXPECT_EQ("Invalid Paramater Type", mData.mError);
    EXPECT_FALSE(mData.ParseCommandLine("Define A (1 nothing)"));
    EXPECT_EQ("Unable to Dereference \"nothing\"", mData.mError);
    EXPECT_EQ(nullptr, mData.GetDefine("A"));
}

TEST_F(Conversions, NumberLists)
{
    std::vector<int> ints;
    // A quoted number converts ('5' gives 5) and hex is read (0x10 gives 16). A leading '+' and a
    // nested list are both refused.
    EXPECT_TRUE(mData.DataToIntVector(Param("(1 '5' -3 0x10)"), &ints));
    EXPECT_EQ((std::vector<int>{1, 5, -3, 16}), ints);
    EXPECT_FALSE(mData.DataToIntVector(Param("(+1)"), &ints));
    EXPECT_FALSE(mData.DataToIntVector(Param("((1) 2)"), &ints));
    std::vector<double> doubles;
    EXPECT_TRUE(mData.DataToDoubleVector(Param("(0.5 2)"), &doubles));
    EXPECT_EQ((std::vector<double>{0.5, 2}), doubles);
    std::vector<std::string> strings;
    // A bare word that names no define fails the conversion and sets mError.
    EXPECT_FALSE(mData.DataToStringVector(Param("missing"), &strings));
    EXPECT_EQ("Unable to Dereference \"missing\"", mData.mError);
}

TEST_F(Conversions, Colors)
{
    struct ColorCase
    {
        const char* mText;
        bool mOk;
        Color mColor;
    };
    // Four fractions scale to 0 to 255 with the fraction dropped (0.5 gives 127) and a fifth entry
    // is ignored. Three entries or a non-number fail. Six hex digits give alpha 255; eight are
    // read as alpha, red, green, blue, so 0x80112233 is red 0x11, green 0x22, blue 0x33, alpha
    // 0x80.
    const std::vector<ColorCase> cases = {
        {"(1 0 0 1)", true, Color(255, 0, 0, 255)},
        {"(0.5 0 0 0.5 9)", true, Color(127, 0, 0, 127)},
        {"(1 0 0)", false, Color()},
        {"(1 0 x 1)", false, Color()},
        {"0xFF0000", true, Color(255, 0, 0, 255)},
        {"0x80112233", true, Color(0x11, 0x22, 0x33, 0x80)},
    };
    for (const ColorCase& c : cases)
    {
        Color color;
        // The color is compared only when the conversion succeeded.
        EXPECT_EQ(c.mOk, mData.DataToColor(Param(c.mText), &color)) << c.mText;
        if (c.mOk)
            EXPECT_EQ(c.mColor, color) << c.mText;
    }
}
} // namespace

// Damaged descriptors and width files: every one loads or fails with a message, and whatever
// loads measures and draws inside its images.
#include "FontTestSupport.h"

#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/media/FontData.h"
#include "framework/media/ImageFont.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace Lumo;

namespace
{
// A valid descriptor that uses most commands; every mutation starts again from this text, so edits
// do not accumulate between iterations.
const std::string kSeed =
    "# a font\n"
    "Define Chars ('a' 'b' 'c' '\xE9');\n"
    "SetDefaultPointSize 12;\n"
    "CreateLayer Main; LayerSetImage Main 'glyphs.png';\n"
    "CreateHorzSpanRectList Cells (0 0 0 10) (4 6 5 5);\n"
    "LayerSetImageMap Main Chars Cells;\n"
    "LayerSetCharWidths Main Chars (5 7 6 6);\n"
    "LayerSetCharOffsets Main ('a' 'b') ((1 -2) (0 3));\n"
    "LayerSetKerningPairs Main ('ab' 'ca') (-2 200);\n"
    "LayerSetPointSize Main 16; LayerSetAscent Main 9; LayerSetSpacing Main 1;\n"
    "LayerSetColorMult Main (1 0.5 0.25 1); LayerSetColorAdd Main 0x20101010;\n"
    "CreateLayerFrom Shadow Main; LayerSetBaseOrder Shadow -1; LayerSetOffset Shadow (1 1);\n"
    "LayerSetCharOrders Shadow ('a') (3); LayerPointRange Shadow 8 -1; LayerRequireTags Shadow ('x');\n"
    "SetCharMap ('A' 'B') ('a' 'b');\n";

// Syntax characters, digits, command name fragments and two high bytes; sizeof minus 1 leaves out
// the terminating NUL.
const char kAlphabet[] = "()'\"\\;#, \n\t0123456789-+xXabcLayerSetMainChars\xE9\xFF";

// Numbers changed in place keep the syntax, so most such files load with odd values.
std::string MutateNumbers(const std::string& theText, std::mt19937& theRandom)
{
    std::string text = theText;
    for (int e = 0; e < 4; ++e)
    {
        // A pick that is not a digit is skipped, so a file can get fewer than four edits.
        const size_t pos = theRandom() % text.size();
        if (text[pos] < '0' || text[pos] > '9')
            continue;
        const unsigned kind = theRandom() % 3;
        // A digit is replaced, prefixed with a number up to 99999, or given a minus sign, but only
        // when it starts a word after a space.
        if (kind == 0)
            text[pos] = static_cast<char>('0' + theRandom() % 10);
        else if (kind == 1)
            text.insert(pos, std::to_string(theRandom() % 100000));
        else if (pos > 0 && text[pos - 1] == ' ')
            text.insert(pos, 1, '-');
    }
    return text;
}

std::string Mutate(const std::string& theText, std::mt19937& theRandom)
{
    std::string text = theText;
    // One to three edits; the loop stops on empty text because position picks take the text size
    // as a divisor.
    const int edits = 1 + static_cast<int>(theRandom() % 3);
    for (int e = 0; e < edits && !text.empty(); ++e)
    {
        const size_t pos = theRandom() % text.size();
        const unsigned kind = theRandom() % 4;
        if (kind == 0)
        {
            const size_t length = theRandom() % 8;
            // std::string::erase clamps the length at the end, so a long erase near the end just
            // truncates.
            text.erase(pos, length);
        }
        else if (kind == 1)
        {
            const char c = kAlphabet[theRandom() % (sizeof kAlphabet - 1)];
            text.insert(pos, 1, c);
        }
        else if (kind == 2)
        {
            const size_t length = theRandom() % 24;
            const size_t to = theRandom() % text.size();
            // Copies up to 23 characters from pos (substr clamps at the end) and inserts them at
            // another position chosen from the current length.
            text.insert(to, text.substr(pos, length));
        }
        else
        {
            const char c = kAlphabet[theRandom() % (sizeof kAlphabet - 1)];
            text[pos] = c;
        }
    }
    return text;
}

// Measures and draws with every point size, scale and tag the test tries; an image that is read
// outside its pixels stops the sanitizer build here.
void Exercise(ImageFont& theFont, std::mt19937& theRandom)
{
    MemoryImage target(nullptr);
    target.Create(64, 32);
    Graphics g(&target);
    const std::string text = "abc\xE9 ABab";
    for (int round = 0; round < 3; ++round)
    {
        // Point sizes from -4 to 35, so zero and negative sizes are included.
        const int pointSize = static_cast<int>(theRandom() % 40) - 4;
        theFont.SetPointSize(pointSize);
        // Round 2 scales by 0.5, 1.5, 2.5 or 3.5; rounds 0 and 1 use 1.0.
        theFont.SetScale(round == 2 ? 0.5 + (theRandom() % 4) : 1.0);
        // The tag lets the layer that requires "x" take part from round 1 on.
        if (round == 1)
            theFont.AddTag("x");
        theFont.StringWidth(text);
        int width = 0;
        theFont.DrawStringFull(&g, 2, 20, text, Color(255, 255, 255), Rect(0, 0, 64, 32), nullptr, &width);
    }
}

TEST(FontFuzz, DamagedDescriptorsFailWithMessages)
{
    FontTest::FontTestApp app;
    app.AddStrip("glyphs.png", FontTest::MakeStrip({4, 6, 5, 5}, 10));
    TestSupport::TempFolder folder;
    // A fixed seed makes any failing file repeatable.
    std::mt19937 random(20261214);
    int loaded = 0, failed = 0;
    for (int i = 0; i < 1000; ++i)
    {
        // Odd iterations make structural edits and even ones change only numbers.
        const std::string text = i % 2 ? Mutate(kSeed, random) : MutateNumbers(kSeed, random);
        // Counting first means only this file's popups are checked.
        const size_t popupsBefore = app.Popups().size();
        ImageFont font(&app, folder.WriteFile("fuzz.txt", text));
        if (font.mFontData->mInitialized)
        {
            ++loaded;
            Exercise(font, random);
        }
        else
        {
            ++failed;
            // A file that failed says why, unless it failed on nothing but an empty command.
            EXPECT_TRUE(app.Popups().size() > popupsBefore || font.mFontData->mError.empty()) << text;
        }
    }
    // Both outcomes must occur often, so that loaded and failed files are each exercised.
    EXPECT_GT(loaded, 100);
    EXPECT_GT(failed, 100);
}

TEST(FontFuzz, DamagedWidthFilesNeverReadOutsideTheImage)
{
    const FontTest::Strip strip = FontTest::MakeStrip({3, 5, 4}, 10);
    MemoryImage image(nullptr);
    image.Create(strip.mWidth, strip.mHeight);
    std::copy(strip.mBits.begin(), strip.mBits.end(), image.GetBits());
    TestSupport::TempFolder folder;
    std::mt19937 random(1214);
    const char alphabet[] = "0123456789 -\n\tab\xE9\xFF+x";
    int loaded = 0;
    for (int i = 0; i < 600; ++i)
    {
        // The valid width file: 3 + 5 + 4 = 12, exactly the strip width.
        std::string text = "4 8\na 3\nb 5\n\xE9 4\n";
        if (i % 2)
        {
            text = Mutate(text, random);
        }
        else
        {
            // Even iterations replace it with 0 to 39 random characters from the alphabet.
            text.clear();
            const size_t length = random() % 40;
            for (size_t k = 0; k < length; ++k)
                text += alphabet[random() % (sizeof alphabet - 1)];
        }
        ImageFont font(&image, folder.WriteFile("widths.txt", text));
        if (font.mFontData->mInitialized)
        {
            ++loaded;
            Exercise(font, random);
        }
    }
    // At least 50 of the 600 damaged width files must load and be drawn.
    EXPECT_GT(loaded, 50);
}
} // namespace

/*
 * Loads font descriptors through ImageFont against a test application that serves a generated
 * glyph strip as glyphs.png and collects popups, then checks the parsed FontData fields and the
 * error texts shown. Descriptor files are written to a temporary folder, and constructing the font
 * runs the load. Other tests cover the one-layer width-file form built on a MemoryImage, a width
 * file read from a pack added to the process's pack interface, and errors raised while loading on
 * another thread.
 */
#include "FontTestSupport.h"

#include "framework/base/pak/PakBuilder.h"
#include "framework/base/pak/PakFileCalls.h"
#include "framework/base/pak/PakInterface.h"
#include "framework/base/pak/PakScrambler.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/media/FontData.h"
#include "framework/media/ImageFont.h"
#include "support/CapturedStderr.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace Lumo;
using FontTest::FontTestApp;

namespace
{
// A strip of three cells 4, 6 and 5 wide (15 x 10) and the lines that make a layer of it.
const std::string kLayer = "CreateLayer Main;\nLayerSetImage Main 'glyphs.png';\n";

class FontDataTest : public ::testing::Test
{
protected:
    // Every test starts with the 4, 6, 5 wide strip registered under glyphs.png.
    FontDataTest() { mApp.AddStrip("glyphs.png", FontTest::MakeStrip({4, 6, 5}, 10)); }

    // Loads the descriptor text into a new font; the font data tells whether it loaded.
    std::unique_ptr<ImageFont> Load(const std::string& theText)
    {
        // Each call rewrites font.txt, and the ImageFont constructor loads it.
        return std::make_unique<ImageFont>(&mApp, mFolder.WriteFile("font.txt", theText));
    }

    FontTestApp mApp;
    TestSupport::TempFolder mFolder;
};

TEST_F(FontDataTest, MinimalDescriptorLoads)
{
    // The default height is 10, the tallest mapped rectangle ('a' is 10 high, 'b' 8), and the
    // image is 4 + 6 + 5 = 15 wide.
    auto font = Load(kLayer + "LayerSetImageMap Main ('a' 'b') ((0 0 4 10) (4 0 6 8));");
    FontData& data = *font->mFontData;
    ASSERT_TRUE(data.mInitialized);
    EXPECT_TRUE(mApp.Popups().empty());
    ASSERT_EQ(1u, data.mFontLayerList.size());
    const FontLayerSpec& layer = data.mFontLayerList.front();
    EXPECT_EQ(-1, layer.mMinPointSize);
    EXPECT_EQ(-1, layer.mMaxPointSize);
    EXPECT_TRUE(layer.mRequiredTags.empty());
    EXPECT_EQ(Rect(4, 0, 6, 8), layer.mCharData['b'].mImageRect);
    EXPECT_EQ(10, layer.mDefaultHeight);
    EXPECT_EQ(15, layer.mImage.GetImage()->mWidth);
    // Loading twice is refused.
    EXPECT_FALSE(data.Load(&mApp, mFolder / "font.txt"));
}

// mLoads is the expected mInitialized, and mErrors the popup error texts in the order shown.
struct ErrorCase
{
    const char* mName;
    std::string mText;
    bool mLoads;
    std::vector<std::string> mErrors;
};

TEST_F(FontDataTest, CommandErrorsShowTheirTexts)
{
    // The bounds check accepts a rectangle ending exactly at x 15 but not 16, and rejects a
    // negative width. LayerSetPointSize does not accept a define. An undefined layer raises two
    // popups. Layer names clash regardless of case, yet the file still loads.
    const std::vector<ErrorCase> cases = {
        {"unknown command", "Bogus 1;", false, {"Unknown Command"}},
        {"parameter count", "CreateLayer;", false, {"Invalid Number of Parameters"}},
        {"draw mode 2", kLayer + "LayerSetDrawMode Main 2;", false, {"Invalid Paramater Type"}},
        {"draw mode 1", kLayer + "LayerSetDrawMode Main 1;", true, {}},
        {"map before image", "CreateLayer Main; LayerSetImageMap Main ('a') ((0 0 1 1));", false,
         {"Layer image not set"}},
        {"rectangle to the edge", kLayer + "LayerSetImageMap Main ('a') ((0 0 15 10));", true, {}},
        {"rectangle past the edge", kLayer + "LayerSetImageMap Main ('a') ((0 0 16 10));", false,
         {"Image rectangle out of bounds"}},
        {"rectangle of negative size", kLayer + "LayerSetImageMap Main ('a') ((10 0 -3 10));", false,
         {"Image rectangle out of bounds"}},
        {"rectangle of three numbers", kLayer + "LayerSetImageMap Main ('a' 'b') ((0 0 1) (0 0 1 1));", false,
         {"Invalid Paramater Type"}},
        {"point size by define", kLayer + "Define SIZE 5; LayerSetPointSize Main SIZE;", false,
         {"Invalid Paramater Type"}},
        {"undefined layer", kLayer + "LayerSetAscent Other 5;", false, {"Undefined Layer", "Invalid Paramater Type"}},
        {"layer twice", "CreateLayer A; CreateLayer a;", true, {"Layer Already Exists"}},
        {"list sizes", "SetCharMap ('a' 'b') ('c');", false, {"List Size Mismatch"}},
        {"type before size", "SetCharMap ('a' 'b') ('c' ('d'));", false, {"Invalid Paramater Type"}},
        {"long character", "SetCharMap ('ab' 'c') ('x' 'y');", false, {"Invalid Paramater Type"}},
        {"missing image", "CreateLayer Main; LayerSetImage Main 'none.png';", false, {"Failed to Load Image"}},
        {"offset of three", kLayer + "LayerSetOffset Main (1 2 3);", false, {"Invalid Paramater Type"}},
        {"syntax", "CreateLayer (Main;", false, {"Unterminated List"}},
    };
    for (const ErrorCase& c : cases)
    {
        // A fresh application per case keeps each case's popups separate.
        FontTestApp app;
        app.AddStrip("glyphs.png", FontTest::MakeStrip({4, 6, 5}, 10));
        ImageFont font(&app, mFolder.WriteFile("case.txt", c.mText));
        EXPECT_EQ(c.mLoads, font.mFontData->mInitialized) << c.mName;
        EXPECT_EQ(c.mErrors, app.PopupErrors()) << c.mName;
    }
}

TEST_F(FontDataTest, PopupNamesFileLineAndCommand)
{
    const std::string path = mFolder / "font.txt";
    Load("# a font\nCreateLayer A;\n\nLayerSetAscent A\n  x;");
    ASSERT_EQ(1u, mApp.Popups().size());
    // The popup shows the path, the error and the line where the command began (4), then the
    // command as read. The continuation line's leading spaces are dropped, so it shows "x".
    EXPECT_EQ("Font Descriptor Error in " + path + "\r\nInvalid Paramater Type on Line 4:\r\n\r\nLayerSetAscent A\nx",
              mApp.Popups()[0]);
}

TEST_F(FontDataTest, DuplicateLayerNamesKeepBothLayers)
{
    // Both layers with the same name are kept; a command naming the layer acts on the first.
    auto font = Load("CreateLayer A; CreateLayer A; LayerSetAscent A 7;");
    ASSERT_TRUE(font->mFontData->mInitialized);
    const auto& layers = font->mFontData->mFontLayerList;
    ASSERT_EQ(2u, layers.size());
    EXPECT_EQ(7, layers.front().mAscent); // the name stays with the first
    EXPECT_EQ(0, layers.back().mAscent);
}

TEST_F(FontDataTest, LayerCommandsSetTheirFields)
{
    // CreateHorzSpanRectList lays the widths 4, 6, 5 side by side from x 0 at height 10, giving
    // the three rectangles checked below. Tag names are stored in upper case. The color add
    // 0x10203040 is alpha 0x10 then RGB 20, 30, 40. SetCharMap maps A to a and 0xC9 to 0xE9.
    // CreateLayerFrom copies the layer, sharing its image and kerning.
    auto font = Load(kLayer +
                     "SetDefaultPointSize 12;\n"
                     "CreateHorzSpanRectList Cells (0 0 0 10) (4 6 5);\n"
                     "LayerSetCharOffsets Main ('a' 'b') ((1 2) (-1 3));\n"
                     "LayerSetImageMap Main ('a' 'b' '\xE9') Cells;\n"
                     "LayerSetCharWidths Main ('a' 'b' '\xE9') (5 7 9);\n"
                     "LayerSetKerningPairs Main ('ab' 'ba') (200 -3);\n"
                     "LayerSetCharOrders Main ('a') (4);\n"
                     "LayerRequireTags Main ('bold');\n"
                     "LayerExcludeTags Main (\"Italic\");\n"
                     "LayerPointRange Main 10 20;\n"
                     "LayerSetPointSize Main 24;\n"
                     "LayerSetHeight Main 11;\n"
                     "LayerSetColorMult Main (1 0.5 0 1);\n"
                     "LayerSetColorAdd Main 0x10203040;\n"
                     "LayerSetAscent Main 8;\n"
                     "LayerSetAscentPadding Main 2;\n"
                     "LayerSetLineSpacingOffset Main -1;\n"
                     "LayerSetOffset Main (3 4);\n"
                     "LayerSetSpacing Main 1;\n"
                     "LayerSetBaseOrder Main -2;\n"
                     "SetCharMap ('A' '\xC9') ('a' '\xE9');\n"
                     "CreateLayerFrom Copy Main;\n");
    FontData& data = *font->mFontData;
    ASSERT_TRUE(data.mInitialized) << ::testing::PrintToString(mApp.Popups());
    // GetDefine on the font returns the define written back as text and finds it in any letter
    // case.
    EXPECT_EQ("((0, 0, 4, 10), (4, 0, 6, 10), (10, 0, 5, 10))", font->GetDefine("cells"));
    EXPECT_EQ(12, data.mDefaultPointSize);
    const FontLayerSpec& layer = data.mFontLayerList.front();
    EXPECT_EQ(Rect(10, 0, 5, 10), layer.mCharData[0xE9].mImageRect);
    EXPECT_EQ(9, layer.mCharData[0xE9].mWidth);
    EXPECT_EQ(Point(-1, 3), layer.mCharData['b'].mOffset);
    EXPECT_EQ(13, layer.mDefaultHeight); // b: 10 high drawn 3 lower, offsets set before the map
    EXPECT_EQ(-56, layer.mCharData['a'].mKerningOffsets['b']);
    EXPECT_EQ(-3, layer.mCharData['b'].mKerningOffsets['a']);
    EXPECT_EQ(4, layer.mCharData['a'].mOrder);
    EXPECT_EQ(std::vector<std::string>{"BOLD"}, layer.mRequiredTags);
    EXPECT_EQ(std::vector<std::string>{"ITALIC"}, layer.mExcludedTags);
    EXPECT_EQ(10, layer.mMinPointSize);
    EXPECT_EQ(20, layer.mMaxPointSize);
    EXPECT_EQ(24, layer.mPointSize);
    EXPECT_EQ(11, layer.mHeight);
    EXPECT_EQ(Color(255, 127, 0, 255), layer.mColorMult);
    EXPECT_EQ(Color(0x20, 0x30, 0x40, 0x10), layer.mColorAdd);
    EXPECT_EQ(8, layer.mAscent);
    EXPECT_EQ(2, layer.mAscentPadding);
    EXPECT_EQ(-1, layer.mLineSpacingOffset);
    EXPECT_EQ(Point(3, 4), layer.mOffset);
    EXPECT_EQ(1, layer.mSpacing);
    EXPECT_EQ(-2, layer.mBaseOrder);
    EXPECT_EQ('a', data.mCharMap['A']);
    EXPECT_EQ(0xE9, data.mCharMap[0xC9]);
    const FontLayerSpec& copy = data.mFontLayerList.back();
    EXPECT_EQ(layer.mImage.GetImage(), copy.mImage.GetImage());
    EXPECT_EQ(-56, copy.mCharData['a'].mKerningOffsets['b']);
}

// The one-layer form: glyphs side by side, widths from a file.
class WidthFileTest : public FontDataTest
{
protected:
    // Copies a 3, 5, 4 wide strip of height 10 into mImage, giving a 12 pixel wide image.
    WidthFileTest()
    {
        const FontTest::Strip strip = FontTest::MakeStrip({3, 5, 4}, 10);
        mImage.Create(strip.mWidth, strip.mHeight);
        std::copy(strip.mBits.begin(), strip.mBits.end(), mImage.GetBits());
    }
    MemoryImage mImage{nullptr};
};

TEST_F(WidthFileTest, GlyphsStandSideBySide)
{
    // The first line gives the space width 4 and the ascent 8. Each following line places a glyph
    // to the right of the last: A at 0 to 3, b at 3 to 8, 0xE9 at 8 to 12.
    ImageFont font(&mImage, mFolder.WriteFile("widths.txt", "4 8\nA 3\nb 5\n\xE9 4\n"));
    FontData& data = *font.mFontData;
    ASSERT_TRUE(data.mInitialized);
    const FontLayerSpec& layer = data.mFontLayerList.front();
    EXPECT_EQ(4, layer.mCharData[' '].mWidth);
    EXPECT_EQ(8, layer.mAscent);
    EXPECT_EQ(10, layer.mDefaultHeight);
    EXPECT_EQ(Rect(0, 0, 3, 10), layer.mCharData['A'].mImageRect);
    EXPECT_EQ(Rect(3, 0, 5, 10), layer.mCharData['b'].mImageRect);
    EXPECT_EQ(Rect(8, 0, 4, 10), layer.mCharData[0xE9].mImageRect);
    EXPECT_EQ('A', data.mCharMap['a']); // a letter without a glyph takes the other case's
    EXPECT_EQ('b', data.mCharMap['B']);
    EXPECT_EQ('c', data.mCharMap['c']);
    // "a" maps to A's glyph (3) and "b" has its own (5), so the width is 8.
    EXPECT_EQ(3 + 5, font.StringWidth("ab"));
}

TEST_F(WidthFileTest, GlyphsPastTheImageFailTheLoad)
{
    // A and b fill x 0 to 8, so c at width 5 would end at 13, past the 12 pixel image, and the
    // load fails with that error. A negative width and a missing file also fail.
    ImageFont font(&mImage, mFolder.WriteFile("widths.txt", "4 8\nA 3\nb 5\nc 5\n"));
    EXPECT_FALSE(font.mFontData->mInitialized);
    EXPECT_EQ("Image rectangle out of bounds", font.mFontData->mError);
    ImageFont negative(&mImage, mFolder.WriteFile("negative.txt", "4 8\nA -3\n"));
    EXPECT_FALSE(negative.mFontData->mInitialized);
    ImageFont missing(&mImage, mFolder / "missing.txt");
    EXPECT_FALSE(missing.mFontData->mInitialized);
}

TEST_F(WidthFileTest, WidthFileIsReadFromThePack)
{
    const std::string pakPath = mFolder / "data.pak";
    PakBuilder builder;
    ASSERT_TRUE(builder.AddFile("fonts/packed_widths.txt", "2 6\nx 3\n", 1000));
    ASSERT_TRUE(builder.Write(pakPath, PakPassPhrase()));
    // The process's own pack interface, as the game's packs are added to it.
    ASSERT_TRUE(gPakInterface->AddPakFile(pakPath)) << gPakInterface->GetErrorText();
    ImageFont font(&mImage, "fonts/packed_widths.txt");
    ASSERT_TRUE(font.mFontData->mInitialized);
    EXPECT_EQ(3, font.CharWidth('x'));
}

// The application's own popup, shown from a loading thread: headless, the box goes to the
// error output.
class PlainApp : private FontTest::ClockHolder, public LumoAppBase
{
public:
    // ClockHolder is the first base, so its fake clock is built before LumoAppBase. Recording this
    // thread as primary makes the loader thread below a secondary one.
    PlainApp()
    {
        SetClock(&mFakeClock);
        mPrimaryThreadId = std::this_thread::get_id();
    }
};

TEST(FontDataPopup, LoadingThreadShowsTheApplicationsPopup)
{
    PlainApp app;
    TestSupport::TempFolder folder;
    const std::string path = folder.WriteFile("bad.txt", "Bogus 1;");
    // Scripted answers keep the box away from the video driver, as on a machine without desktop.
    ::setenv("LUMO_MESSAGEBOX_ANSWERS", "1", 1);
    TestSupport::CaptureStderr();
    // The font is built and destroyed on the loader thread; join completes before stderr is read.
    std::thread loader([&] { ImageFont font(&app, path); });
    loader.join();
    const std::string shown = TestSupport::GetCapturedStderr();
    ::unsetenv("LUMO_MESSAGEBOX_ANSWERS");
    EXPECT_NE(std::string::npos, shown.find("FATAL ERROR")) << shown;
    EXPECT_NE(std::string::npos, shown.find("Unknown Command on Line 1:")) << shown;
}

TEST_F(FontDataTest, ErrorOnALoadingThreadReachesThePopup)
{
    std::unique_ptr<ImageFont> font;
    // The font is handed back through the captured reference and used only after join. Its errors
    // still reach the application's popups in order.
    std::thread loader([&] { font = Load("CreateLayer A; LayerSetAscent B 1;"); });
    loader.join();
    EXPECT_FALSE(font->mFontData->mInitialized);
    EXPECT_EQ((std::vector<std::string>{"Undefined Layer", "Invalid Paramater Type"}), mApp.PopupErrors());
}
} // namespace

// The application's developer reports and the diagnostics pause around drawing and deletion.
#include "TestApp.h"
#include "framework/base/util/Diagnostics.h"
#include "framework/base/util/FileUtils.h"
#include "framework/graphics/ImageRegistry.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/media/ImageLib.h"
#include "framework/widgets/WidgetManager.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

namespace
{
using LumoTest::TestApp;

// Replaces the message box so that a report is captured as text and the test can read it back.
struct ReportApp : TestApp
{
    using TestApp::TestApp;
    // Keeps each box as "caption: text" and returns 1 as the answer without showing anything, so a
    // report never waits for a user.
    int MsgBox(const std::string& text, const std::string& caption, unsigned flags) override
    {
        mBoxes.push_back(caption + ": " + text);
        return 1;
    }
    std::vector<std::string> mBoxes;
};

// Notes the pause counter while it draws and while it is deleted.
class PauseProbe : public Lumo::Widget
{
public:
    // Marking itself dirty at construction makes the first DrawDirty call draw it.
    explicit PauseProbe(std::vector<int>* seen) : mSeen(seen) { MarkDirty(); }
    // Records the pause count at the moment the deferred deletion actually runs.
    ~PauseProbe() override { mSeen->push_back(Lumo::DiagnosticsPauseCount()); }
    void Draw(Lumo::Graphics*) override { mSeen->push_back(Lumo::DiagnosticsPauseCount()); }

private:
    std::vector<int>* mSeen;
};

// The probe sees a count of 1 both while it draws and while it is destroyed, and the count is back
// to 0 between and after. This shows each pause is released once its work ends.
TEST(DiagnosticsPause, HeldWhileAWidgetDrawsOrIsDeleted)
{
    LumoTest::ScopedUserFolders folders;
    Platform::FakeClock clock(1000);
    TestApp app(clock);
    app.Init();
    std::vector<int> seen;
    auto* probe = new PauseProbe(&seen);
    // A 20x20 area gives DrawDirty something to draw.
    probe->Resize(0, 0, 20, 20);
    app.mWidgetManager->AddWidget(probe);
    app.DrawDirty();
    app.mWidgetManager->RemoveWidget(probe);
    app.SafeDeleteWidget(probe);
    // Queueing a widget for deletion neither deletes it nor holds the pause. The pause is held
    // only while ProcessDeleteQueue runs.
    EXPECT_EQ(0, Lumo::DiagnosticsPauseCount());
    app.ProcessDeleteQueue();
    EXPECT_EQ((std::vector<int>{1, 1}), seen);
    EXPECT_EQ(0, Lumo::DiagnosticsPauseCount());
}

TEST(DumpProgramInfo, ReportsTheModeImagesSoundsAndMemory)
{
    LumoTest::ScopedUserFolders folders;
    Platform::FakeClock clock(1000);
    ReportApp app(clock);
    app.Init();
    // Init may register images of its own, so the report must count those plus the two made here.
    const int before = static_cast<int>(app.GetImageRegistry().GetMemoryImageCount());
    Lumo::MemoryImage a(&app), b(&app);
    app.DumpProgramInfo();
    ASSERT_EQ(1u, app.mBoxes.size());
    EXPECT_EQ("Video Stats: 3D-Mode is Off (3D is Unsupported on this system)\r\n\r\n"
              "Num Images: " + std::to_string(before + 2) + "\r\n"
              "Num Sounds: 0\r\n"
              "Video Memory: 0/0 KB\r\n"
              "Texture Memory: 0 KB\r\n"
              "A8R8G8B8: 0 - 0 KB\r\n"
              "A4R4G4B4: 0 - 0 KB\r\n"
              "R5G6B5: 0 - 0 KB\r\n"
              "Palette8: 0 - 0 KB\r\n",
              app.mBoxes[0]);
}

// An application without a display, so that its image set holds only the test's images, and
// its dump folder in a temporary folder.
class DumpImagesTest : public testing::Test
{
protected:
    // mClock is declared before mApp, so it is built first and the app receives a live clock.
    DumpImagesTest() : mClock(1000), mApp(mClock) {}
    void SetUp() override
    {
        // The trailing slash matters because the dump goes to the "_dump/" folder inside this
        // path.
        Lumo::SetAppDataFolder(mFolder.Path() + "/");
        // The app is never initialised, so the image set starts empty and holds only what each
        // test creates.
        ASSERT_EQ(0u, mApp.GetImageRegistry().GetMemoryImageCount());
    }
    // Clears the folder setting so no later test writes into this fixture's temporary folder after
    // it is removed.
    void TearDown() override { Lumo::SetAppDataFolder(""); }

    std::string DumpPath(const std::string& name) const { return mFolder / ("_dump/" + name); }
    bool Exists(const std::string& name) const { return std::ifstream(DumpPath(name)).good(); }
    std::vector<std::string> PageLines() const
    {
        std::vector<std::string> lines;
        std::istringstream page(TestSupport::TempFolder::ReadFile(DumpPath("imagelist.html")));
        for (std::string line; std::getline(page, line);)
            lines.push_back(line);
        return lines;
    }
    std::unique_ptr<Lumo::MemoryImage> BitsImage(int width, int height, std::vector<uint32_t> pixels)
    {
        auto image = std::make_unique<Lumo::MemoryImage>(&mApp);
        image->Create(width, height);
        // The pixels vector must hold no more than width*height values, since the copy does not
        // check the bounds.
        std::copy(pixels.begin(), pixels.end(), image->GetBits());
        return image;
    }

    TestSupport::TempFolder mFolder;
    Platform::FakeClock mClock;
    TestApp mApp;
};

TEST_F(DumpImagesTest, ListsEveryImageLargestFirstWithItsFilesAndTotals)
{
    // A palettized image with native alpha: 16 + 1024 bytes of palette form, 1024 of alpha.
    auto palettized = std::make_unique<Lumo::MemoryImage>(&mApp);
    // The fields are set directly rather than through Create, so this image has only its palette
    // form and no mBits.
    palettized->mWidth = palettized->mHeight = 4;
    // 256 entries of 4 bytes make 1,024 bytes. With the 16 index bytes that gives the 1,040 listed
    // as Palletized.
    palettized->mPalette.reset(new uint32_t[256]());
    palettized->mPaletteIndices.reset(new uint8_t[16]());
    palettized->mNativeAlpha.reset(new uint32_t[256]());
    for (int i = 0; i < 16; ++i)
    {
        // Index i points at a distinct opaque entry i, so pixel i of the rebuilt PNG must equal
        // mPalette[i].
        palettized->mPalette[i] = 0xFF000000u | static_cast<uint32_t>(i * 0x100F01);
        palettized->mPaletteIndices[i] = static_cast<uint8_t>(i);
    }
    palettized->mVolatile = true;
    palettized->mPath = "images/p.png";
    // Three columns: red, green, blue, with run-length alpha tables and every flag.
    auto strip = BitsImage(3, 1, {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu});
    strip->mRLAlpha.reset(new uint8_t[3]());
    strip->mRLAdditive.reset(new uint8_t[3]());
    strip->mForcedAlpha = strip->mHasAlpha = strip->mHasTrans = true;
    strip->mVolatile = false;
    auto square = BitsImage(2, 2, {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu});
    auto column = BitsImage(1, 4, {1, 2, 3, 4});
    auto empty = std::make_unique<Lumo::MemoryImage>(&mApp);  // no pixel data at all
    // Create(0, 5) has rows but no columns, so the image has pixel storage that yields no pixels
    // to sample.
    auto noWidth = BitsImage(0, 5, {});                     // pixels present, none to sample
    for (Lumo::MemoryImage* image : {square.get(), column.get(), empty.get(), noWidth.get()})
        image->mHasAlpha = image->mHasTrans = false;

    mApp.DumpImages();

    // Equal totals keep the order of the image set.
    std::vector<Lumo::MemoryImage*> setOrder = mApp.GetImageRegistry().GetMemoryImages();
    auto before = [&](Lumo::MemoryImage* a, Lumo::MemoryImage* b) {
        return std::find(setOrder.begin(), setOrder.end(), a) < std::find(setOrder.begin(), setOrder.end(), b);
    };
    // The square and the column both total 16 bytes. Their order in the page therefore follows the
    // image set, not their size.
    const std::string sizes16 = before(square.get(), column.get()) ? "2 x 2|1 x 4|" : "1 x 4|2 x 2|";
    // The empty image and the zero-width image both total 0 bytes, so the same tie rule applies to
    // them.
    const std::string sizes0 = before(empty.get(), noWidth.get()) ? "0 x 0|0 x 5|" : "0 x 5|0 x 0|";

    const std::vector<std::string> lines = PageLines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(0u, lines[0].find("<HTML><BODY BGCOLOR=EEEEFF><CENTER><FONT SIZE=+2><B>"));
    EXPECT_EQ("</B></FONT><BR>", lines[1]);
    std::string sizes;
    for (const std::string& line : lines)
    {
        // rfind with position 0 tests for a prefix, and 16 is the length of "<TD ALIGN=RIGHT>".
        if (line.rfind("<TD ALIGN=RIGHT>", 0) == 0)
            sizes += line.substr(16, line.find("<BR>") - 16) + "|";
    }
    // Rows are ordered by total size: 2,064, then 18, then 16 and 16, then 0 and 0.
    EXPECT_EQ("4 x 4|3 x 1|" + sizes16 + sizes0, sizes);

    // The strip's 18 bytes are 12 of mBits (3 pixels x 4 bytes) plus 3 each of RLAlpha and
    // RLAdditive. The overall total is 2,064 + 18 + 16 + 16 = 2,114, and the mBits column totals
    // 12 + 16 + 16 = 44.
    const std::vector<std::string> expected = {
        "Total Image Allocation: 2,114 bytes<BR><TABLE BORDER=1 CELLSPACING=0 CELLPADDING=4><TR>",
        "<TD><A HREF=img0000.png><IMG SRC=thumb0000.jpg WIDTH=64 HEIGHT=64></A></TD>",
        "<TD ALIGN=RIGHT>4 x 4<BR>2,064 bytes</TD>",
        "<TD>&nbsp;</TD>", "<TD>Palletized<BR>1,040</TD>", "<TD>&nbsp;</TD>", "<TD>&nbsp;</TD>",
        "<TD>Volatile</TD>", "<TD>&nbsp;</TD>", "<TD>&nbsp;</TD>", "<TD>&nbsp;</TD>",
        "<TD>NativeAlpha<BR>1,024</TD>", "<TD>&nbsp;</TD>", "<TD>&nbsp;</TD>", "<TD>images/p.png</TD>",
        "</TR>",
        "<TR>",
        "<TD><A HREF=img0001.png><IMG SRC=thumb0001.jpg WIDTH=64 HEIGHT=64></A></TD>",
        "<TD ALIGN=RIGHT>3 x 1<BR>18 bytes</TD>",
        "<TD>mBits<BR>12</TD>", "<TD>&nbsp;</TD>", "<TD>&nbsp;</TD>", "<TD>&nbsp;</TD>",
        "<TD>&nbsp;</TD>", "<TD>Forced</TD>", "<TD>HasAlpha</TD>", "<TD>HasTrans</TD>",
        "<TD>&nbsp;</TD>", "<TD>RLAlpha<BR>3</TD>", "<TD>RLAdditive<BR>3</TD>", "<TD>&nbsp;</TD>",
        "</TR>"};
    ASSERT_GE(lines.size(), 2 + expected.size());
    // The two header lines are skipped, so the comparison starts at the totals line.
    EXPECT_EQ(expected, std::vector<std::string>(lines.begin() + 2, lines.begin() + 2 + expected.size()));

    // The row of the image without any data, and the totals.
    const std::vector<std::string> tail = {
        "<TD>Totals</TD>", "<TD>2,114</TD>", "<TD>44</TD>", "<TD>1,040</TD>", "<TD>0</TD>", "<TD>0</TD>",
        "<TD>&nbsp;</TD>", "<TD>&nbsp;</TD>", "<TD>&nbsp;</TD>", "<TD>&nbsp;</TD>",
        "<TD>1,024</TD>", "<TD>3</TD>", "<TD>3</TD>", "<TD>&nbsp;</TD>",
        "</TABLE></CENTER></BODY></HTML>"};
    ASSERT_GE(lines.size(), tail.size());
    EXPECT_EQ(tail, std::vector<std::string>(lines.end() - tail.size(), lines.end()));
    const auto emptyRow = std::find(lines.begin(), lines.end(), "<TD ALIGN=RIGHT>0 x 0<BR>0 bytes</TD>");
    ASSERT_NE(lines.end(), emptyRow);
    // An image with no data shows blanks in all 12 cells after its size cell.
    for (auto cell = emptyRow + 1; cell != emptyRow + 13; ++cell)
        EXPECT_EQ("<TD>&nbsp;</TD>", *cell);

    // Files for every image with pixels; the two without keep their rows but get none.
    for (int n = 0; n < 4; ++n)
    {
        // File numbers follow the row order. Rows 0 to 3 are the four images that have pixels.
        EXPECT_TRUE(Exists(Lumo::FormatString("img%04d.png", n))) << n;
        EXPECT_TRUE(Exists(Lumo::FormatString("thumb%04d.jpg", n))) << n;
    }
    for (int n = 4; n < 6; ++n)
    {
        EXPECT_FALSE(Exists(Lumo::FormatString("img%04d.png", n))) << n;
        EXPECT_FALSE(Exists(Lumo::FormatString("thumb%04d.jpg", n))) << n;
    }

    // The PNG holds the image's own pixels, rebuilt from the palette form.
    std::unique_ptr<Lumo::ImageLib::Image> png(Lumo::ReadPngImage(DumpPath("img0000.png")));
    ASSERT_NE(nullptr, png);
    ASSERT_EQ(4, png->mWidth);
    // A PNG rebuilt from the palette indices reproduces the palette colours pixel for pixel.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(palettized->mPalette[i], png->mBits[i]) << i;
}

// Each of the 64 thumbnail columns takes the source column at the centre of its span. A 3-column
// image therefore shows three colour bands, and a stripe pattern collapses to the colour at the
// span centres.
TEST_F(DumpImagesTest, ThumbnailsSampleTheCentresOfSixtyFourSpans)
{
    // Three columns spread over 64: spans 0-20, 21-42, 43-63.
    auto strip = BitsImage(3, 1, {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu});
    // 128 columns, black at even and white at odd ones: the centre of span x is column 2x + 1.
    std::vector<uint32_t> stripes(256);
    for (size_t i = 0; i < stripes.size(); ++i)
        stripes[i] = i % 2 ? 0xFFFFFFFFu : 0xFF000000u;
    auto wide = BitsImage(128, 2, stripes);
    mApp.DumpImages();
    // The wide image is larger (1,024 bytes against 12), so it is listed first and gets thumbnail
    // 0.
    std::unique_ptr<Lumo::ImageLib::Image> wideThumb(Lumo::ReadJpegImage(DumpPath("thumb0000.jpg")));
    std::unique_ptr<Lumo::ImageLib::Image> thumb(Lumo::ReadJpegImage(DumpPath("thumb0001.jpg")));
    ASSERT_NE(nullptr, thumb);
    ASSERT_NE(nullptr, wideThumb);
    ASSERT_EQ(64, thumb->mWidth);
    ASSERT_EQ(64, thumb->mHeight);
    // Compares only the low three bytes, allowing ±24 per channel for JPEG loss; the top byte is
    // ignored.
    auto near = [](uint32_t got, uint32_t want) {
        for (int shift = 0; shift < 24; shift += 8)
        {
            const int d = static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF);
            if (d < -24 || d > 24)
                return false;
        }
        return true;
    };
    // JPEG blurs the edges between spans; the spans' insides keep their colours.
    const struct
    {
        int mX;
        uint32_t mColor;
    } samples[] = {{2, 0xFF0000u}, {17, 0xFF0000u}, {25, 0x00FF00u}, {38, 0x00FF00u}, {47, 0x0000FFu}, {62, 0x0000FFu}};
    for (const auto& sample : samples)
        for (int y : {0, 31, 63})
            EXPECT_TRUE(near(thumb->mBits[y * 64 + sample.mX], sample.mColor))
                << sample.mX << "," << y << std::hex << " " << thumb->mBits[y * 64 + sample.mX];
    // Every seventh pixel across the whole thumbnail must be white, because no span centre lands
    // on a black column.
    for (int i = 0; i < 64 * 64; i += 7)
        EXPECT_TRUE(near(wideThumb->mBits[i], 0xFFFFFFu)) << i << std::hex << " " << wideThumb->mBits[i];
}

TEST_F(DumpImagesTest, ASecondDumpLeavesOnlyItsOwnFiles)
{
    auto first = BitsImage(2, 2, {1, 2, 3, 4});
    auto second = BitsImage(1, 1, {5});
    mApp.DumpImages();
    // Confirms the first dump wrote the second image's files, so their absence later shows that a
    // dump removes them.
    ASSERT_TRUE(Exists("img0001.png"));
    mFolder.WriteFile("_dump/stray.txt", "left over");
    // With the second image destroyed, the next dump lists only the first, which keeps number 0.
    second.reset();
    mApp.DumpImages();
    EXPECT_TRUE(Exists("img0000.png"));
    EXPECT_TRUE(Exists("imagelist.html"));
    EXPECT_FALSE(Exists("img0001.png"));
    EXPECT_FALSE(Exists("thumb0001.jpg"));
    // The foreign file is gone too, so the dump folder is emptied entirely before each dump.
    EXPECT_FALSE(Exists("stray.txt"));
}
} // namespace

/*
 * Tests the resource manager against manifests and files written on the fly. ResourceApp gives it
 * a real image loader and a sound manager that records base volumes and pans, and Manager opens
 * its record maps to the tests. Each test writes a manifest, loads groups either at once or step
 * by step with StartLoadResources and LoadNextResource, and looks resources up by id. Failures
 * show through GetErrorText and HasFailed, and the lookups that throw raise
 * ResourceManagerException. The last tests load the built sample data, loose and packed, and check
 * that two runs of its build steps write the same files.
 */
#include "framework/media/ResourceManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "FontTestSupport.h"
#include "SoundTestFiles.h"
#include "framework/base/pak/PakInterface.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/media/DSoundManager.h"
#include "framework/media/FontData.h"
#include "framework/media/ImageFont.h"
#include "framework/media/ImageLib.h"
#include "framework/media/ImageWriters.h"
#include "framework/media/SysFont.h"
#include "platform/SoundDevice.h"
#include "support/Programs.h"
#include "support/SampleData.h"

using Lumo::Font;
using Lumo::ImageFont;
using Lumo::MemoryImage;
using Lumo::ResourceManager;
using Lumo::ResourceManagerException;

namespace
{
// A sound manager on the null sink that remembers the base volumes and pans it was given.
class RecordingSounds : public Lumo::DSoundManager
{
public:
    // The manager plays into the null sink with the FMod option off.
    explicit RecordingSounds(Platform::ClockSource& clock)
        : DSoundManager(Platform::SoundDevice::OpenNull(), false, clock)
    {
    }
    // The value is recorded and then passed on, so the sound keeps the manager's real behaviour.
    bool SetBaseVolume(int id, double volume) override
    {
        mVolumes[id] = volume;
        return DSoundManager::SetBaseVolume(id, volume);
    }
    // As with volumes, the pan is recorded and then passed on to the manager.
    bool SetBasePan(int id, int pan) override
    {
        mPans[id] = pan;
        return DSoundManager::SetBasePan(id, pan);
    }
    std::map<int, double> mVolumes;
    std::map<int, int> mPans;
};

// Built before the application and gone after it, whose sound manager reads it to its end.
struct SoundClock
{
    // As the first base, SoundClock is built before FontTestApp and destroyed after it. The clock
    // therefore outlives the sound manager the app owns.
    Platform::FakeClock mSoundClock;
};

// An application that loads real image files, keeps its popups and plays into the null sink.
class ResourceApp : private SoundClock, public FontTest::FontTestApp
{
public:
    ResourceApp()
    {
        // Image records load real files from disk through the image library.
        GetImageRegistry().mLoadImageFile = Lumo::LoadImageFile;
        auto sounds = std::make_unique<RecordingSounds>(mSoundClock);
        // The raw pointer is taken before ownership moves into the app, and stays valid for as
        // long as the app lives.
        mSounds = sounds.get();
        mSoundManager = std::move(sounds);
    }
    RecordingSounds* mSounds;
};

// The manager with its records in reach.
class Manager : public ResourceManager
{
public:
    using ResourceManager::ResourceManager;
    using ResourceManager::mFontMap;
    using ResourceManager::mImageMap;
    using ResourceManager::mResGroupMap;
    using ResourceManager::mSoundMap;

    // at() throws for an unknown id. The cast relies on the image map holding only image records,
    // and the sound map only sound records.
    ImageRes* Image(const std::string& id) { return static_cast<ImageRes*>(mImageMap.at(id).get()); }
    SoundRes* Sound(const std::string& id) { return static_cast<SoundRes*>(mSoundMap.at(id).get()); }
    // The map's [] operator inserts an empty group for an unknown name, so asking never fails.
    std::vector<std::string> Group(const std::string& group)
    {
        std::vector<std::string> ids;
        for (BaseRes* res : mResGroupMap[group])
            ids.push_back(res->mId);
        return ids;
    }
};

std::string Manifest(const std::string& sections)
{
    return "<ResourceManifest>\n" + sections + "</ResourceManifest>\n";
}

// A PNG of the given size, each pixel opaque with the blue channel given by the function.
template <typename Blue>
void WritePng(const SoundTest::DataFolder& folder, const std::string& name, int w, int h, Blue blue)
{
    Lumo::ImageLib::Image image;
    image.mWidth = w;
    image.mHeight = h;
    image.mBits = new uint32_t[size_t(w) * h];
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.mBits[y * w + x] = 0xFF808000u | (blue(x, y) & 0xFF);
    // Creates parent folders for names such as img/pic.png.
    std::filesystem::create_directories(std::filesystem::path(folder / name).parent_path());
    ASSERT_TRUE(Lumo::WritePngImage(folder / name, image));
}

class ResourceManagerTest : public ::testing::Test
{
protected:
    // Writes the manifest as "res.xml" and reads it.
    bool Load(const std::string& text)
    {
        mFolder.Write("res.xml", text);
        return mManager.LoadManifest("res.xml");
    }

    SoundTest::DataFolder mFolder;
    ResourceApp mApp;
    // Members are destroyed in reverse order, so the manager goes first, then the app it points
    // to, then the folder.
    Manager mManager{&mApp};
};

TEST_F(ResourceManagerTest, DamagedManifestsGiveTheirErrorTexts)
{
    const struct
    {
        const char* mName;
        std::string mText;
        std::string mError;
    } cases[] = {
        {"wrong root", "<Manifest>\n</Manifest>", "Expecting ResourceManifest tag on Line 1 in File 'res.xml'"},
        {"section without id", Manifest("<Resources>\n</Resources>\n"), "No id specified. on Line 2 in File 'res.xml'"},
        {"other section", Manifest("<Things id=\"a\"/>\n"), "Invalid Section 'Things' on Line 2 in File 'res.xml'"},
        {"text in the root", Manifest("stray\n"), "Element Not Expected 'stray' on Line 3 in File 'res.xml'"},
        {"other element", Manifest("<Resources id=\"a\">\n<Picture path=\"x\"/>\n</Resources>\n"),
         "Invalid Section 'Picture' on Line 3 in File 'res.xml'"},
        {"text in a section", Manifest("<Resources id=\"a\">\nword\n</Resources>\n"),
         "Element Not Expected 'word' on Line 4 in File 'res.xml'"},
        {"child in a record", Manifest("<Resources id=\"a\">\n<Image path=\"x\"><Sub/></Image>\n</Resources>\n"),
         "Unexpected element found. on Line 3 in File 'res.xml'"},
        {"no path", Manifest("<Resources id=\"a\">\n<Sound id=\"s\"/>\n</Resources>\n"),
         "No path specified. on Line 3 in File 'res.xml'"},
        {"empty path", Manifest("<Resources id=\"a\">\n<Image path=\"\"/>\n</Resources>\n"),
         "No path specified. on Line 3 in File 'res.xml'"},
        {"same image id twice", Manifest("<Resources id=\"a\">\n<Image path=\"x\"/>\n<Image id=\"x\" path=\"y\"/>\n</Resources>\n"),
         "Resource already defined. on Line 4 in File 'res.xml'"},
        {"unknown animation", Manifest("<Resources id=\"a\">\n<Image path=\"x\" anim=\"bounce\"/>\n</Resources>\n"),
         "Invalid animation type. on Line 3 in File 'res.xml'"},
        {"system font without size", Manifest("<Resources id=\"a\">\n<Font path=\"!sys:Sans\" size=\"0\"/>\n</Resources>\n"),
         "SysFont needs point size on Line 3 in File 'res.xml'"},
    };
    for (const auto& c : cases)
    {
        // Each case gets a new manager, because a manager keeps its first error.
        Manager manager(&mApp);
        mFolder.Write("res.xml", c.mText);
        EXPECT_FALSE(manager.LoadManifest("res.xml")) << c.mName;
        EXPECT_EQ(c.mError, manager.GetErrorText()) << c.mName;
        EXPECT_TRUE(manager.HasFailed()) << c.mName;
    }

    Manager missing(&mApp);
    EXPECT_FALSE(missing.LoadManifest("absent.xml"));
    // Only the start of the message is checked.
    EXPECT_EQ(0u, missing.GetErrorText().find("Resource file not found: absent.xml"));
}

TEST_F(ResourceManagerTest, DeclarationsResolveIdsPathsAndDefaults)
{
    // The defaults give a backslash-ended folder and an id prefix; a record without an id takes
    // its file name.
    ASSERT_TRUE(Load(Manifest("<Resources id=\"One\">\n"
                              "<SetDefaults path=\"images\\\" idprefix=\"IMAGE_\"/>\n"
                              "<Image path=\"logo.png\"/>\n"
                              "<Sound id=\"logo\" path=\"beep\" volume=\"loud\" pan=\"left\"/>\n"
                              "<Image id=\"GRID\" path=\"grid\" rows=\"2\" cols=\"4\" anim=\"PingPong\"/>\n"
                              "<Image id=\"FLAT\" path=\"flat\" rows=\"0\" cols=\"-3\" alphacolor=\"zz\"/>\n"
                              "<Font id=\"F\" path=\"!sys:Sans\" size=\"12\" bold=\"\"/>\n"
                              "</Resources>\n"
                              "<Resources id=\"Two\">\n"
                              "<Image id=\"PROG\" path=\"!program\"/>\n"
                              "<Image path=\"sub/more\"/>\n"
                              "</Resources>\n")));
    EXPECT_EQ("", mManager.GetErrorText());

    // The id is the file name without its extension plus the prefix. The folder's backslash
    // becomes '/'.
    EXPECT_EQ("images/logo.png", mManager.Image("IMAGE_logo")->mPath);
    // An image and a sound may share an id; the defaults carry over to the next section.
    EXPECT_EQ("images/beep", mManager.Sound("IMAGE_logo")->mPath);
    EXPECT_EQ("images/sub/more", mManager.Image("IMAGE_more")->mPath);
    // 2 rows × 4 columns = 8 cels.
    EXPECT_EQ(8, mManager.Image("IMAGE_GRID")->mTotalCels);
    EXPECT_EQ(Lumo::FrameAnimPingPong, mManager.Image("IMAGE_GRID")->mAnimInfo.mType);
    // Grids of no rows or columns are one cel; unreadable numbers keep their defaults.
    EXPECT_EQ(1, mManager.Image("IMAGE_FLAT")->mRows);
    EXPECT_EQ(1, mManager.Image("IMAGE_FLAT")->mCols);
    EXPECT_EQ(1, mManager.Image("IMAGE_FLAT")->mTotalCels);
    EXPECT_EQ(0xFFFFFF, mManager.Image("IMAGE_FLAT")->mAlphaColor);
    // "loud" and "left" are not numbers, so the volume keeps -1 and the pan keeps 0.
    EXPECT_EQ(-1.0, mManager.Sound("IMAGE_logo")->mVolume);
    EXPECT_EQ(0, mManager.Sound("IMAGE_logo")->mPan);
    // A "!program" path is kept as written, with no default folder joined to it.
    EXPECT_EQ("!program", mManager.Image("IMAGE_PROG")->mPath);

    // Each group lists its records in manifest order, kinds interleaved.
    EXPECT_EQ((std::vector<std::string>{"IMAGE_logo", "IMAGE_logo", "IMAGE_GRID", "IMAGE_FLAT", "IMAGE_F"}),
              mManager.Group("one"));
    EXPECT_EQ(5, mManager.GetNumResources("One"));
    // "Two" declares PROG and more, but only "more" is counted.
    EXPECT_EQ(1, mManager.GetNumResources("Two")); // without the program's own
    EXPECT_EQ(0, mManager.GetNumResources("two")); // groups of records compare exactly
    // The empty name counts every record, the program's image included: 5 + 2 = 7.
    EXPECT_EQ(7, mManager.GetNumResources(""));
}

TEST_F(ResourceManagerTest, ImagesMergeAlphaAndCarryCelsAndAnimation)
{
    WritePng(mFolder, "img/pic.png", 8, 4, [](int, int) { return 0; });
    // The mask's blue channel becomes the alpha: x × 30 across each row.
    WritePng(mFolder, "img/mask.png", 8, 4, [](int x, int) { return x * 30; });
    WritePng(mFolder, "img/cel.png", 2, 2, [](int x, int y) { return 100 + x + 2 * y; });
    WritePng(mFolder, "img/small.png", 3, 3, [](int, int) { return 0; });
    // There is no solo.png, only _solo.png, whose blue value 77 becomes the alpha of the "solo"
    // image.
    WritePng(mFolder, "img/_solo.png", 2, 2, [](int, int) { return 77; });
    // "7,,2" has an empty entry, which reads as frame 0.
    ASSERT_TRUE(Load(Manifest("<Resources id=\"G\">\n<SetDefaults path=\"img\"/>\n"
                              "<Image id=\"A\" path=\"pic\" alphaimage=\"mask\" nopal=\"\"/>\n"
                              "<Image id=\"B\" path=\"pic\" variant=\"grid\" alphagrid=\"cel\" rows=\"2\" cols=\"4\" "
                              "nopal=\"\" anim=\"loop\" framedelay=\"3\" framemap=\"7,,2\"/>\n"
                              "<Image id=\"SOLO\" path=\"solo\" alphacolor=\"102030\" nopal=\"\"/>\n"
                              "</Resources>\n"
                              "<Resources id=\"Bad\">\n"
                              "<Image id=\"C\" path=\"pic\" variant=\"c\" alphaimage=\"small\"/>\n"
                              "<Image id=\"D\" path=\"pic\" variant=\"d\" alphagrid=\"small\" cols=\"4\"/>\n"
                              "<Image id=\"E\" path=\"pic\" variant=\"e\" alphaimage=\"absent\"/>\n"
                              "<Image id=\"F\" path=\"absent\"/>\n"
                              "</Resources>\n")));
    ASSERT_TRUE(mManager.LoadResources("G")) << mManager.GetErrorText();

    MemoryImage* a = mManager.GetImageThrow("A").GetMemoryImage();
    ASSERT_NE(nullptr, a);
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(uint32_t(x * 30), a->GetBits()[8 + x] >> 24) << x;

    MemoryImage* b = mManager.GetImageThrow("B").GetMemoryImage();
    ASSERT_NE(nullptr, b);
    // The same path with another variant gives a separate image.
    EXPECT_NE(a, b);
    // Every 2 x 2 cel gets the same alpha.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(uint32_t(100 + x % 2 + 2 * (y % 2)), b->GetBits()[y * 8 + x] >> 24) << x << "," << y;
    EXPECT_EQ(2, b->mCelRows);
    EXPECT_EQ(4, b->mCelCols);
    EXPECT_EQ(8, b->mCelCount);
    ASSERT_TRUE(b->mFrameAnim);
    EXPECT_EQ(Lumo::FrameAnimLoop, b->mFrameAnim->mType);
    EXPECT_EQ((std::vector<int>{7, 0, 2}), b->mFrameAnim->mFrameMap);

    // An image found only as its alpha file takes the manifest's colour; the next one white.
    MemoryImage* solo = mManager.GetImageThrow("SOLO").GetMemoryImage();
    ASSERT_NE(nullptr, solo);
    // 77 is 0x4D, placed above the manifest's colour 0x102030.
    EXPECT_EQ(0x4D102030u, solo->GetBits()[0]);
    // Once loading ends, the global alpha-only colour is back to white for the next image.
    EXPECT_EQ(0xFFFFFFu, Lumo::ImageLib::AlphaOnlyColor);

    // Each failing record of the group "Bad", stepped one by one.
    const std::pair<const char*, std::string> failures[] = {
        {"C", "AlphaImage size mismatch between img/pic and img/small"},
        {"D", "GridAlphaImage size mismatch between img/pic and img/small"},
        {"E", "Failed to load image: img/absent"},
        {"F", "Failed to load image: img/absent"},
    };
    for (const auto& failure : failures)
    {
        // Each failure uses a new manager, so no earlier error masks its text.
        Manager manager(&mApp);
        ASSERT_TRUE(manager.LoadManifest("res.xml"));
        manager.StartLoadResources("Bad");
        // Marking the others as the program's own makes the step skip them, so the first
        // LoadNextResource reaches only the record under test.
        for (const auto& other : failures)
            if (other.first != failure.first)
                manager.mImageMap.at(other.first)->mFromProgram = true;
        EXPECT_FALSE(manager.LoadNextResource()) << failure.first;
        EXPECT_EQ(failure.second, manager.GetErrorText()) << failure.first;
    }
}

TEST_F(ResourceManagerTest, StepsReloadsAndLookups)
{
    WritePng(mFolder, "a.png", 2, 2, [](int, int) { return 0; });
    mFolder.Write("s.wav", SoundTest::Wav16({1, 2, 3, 4}));
    // Four records, one of them the program's own image.
    ASSERT_TRUE(Load(Manifest("<Resources id=\"G\">\n"
                              "<Image path=\"a\"/>\n<Image id=\"P\" path=\"!program\"/>\n"
                              "<Sound path=\"s\" volume=\"0.25\" pan=\"-300\"/>\n<Sound id=\"t\" path=\"s\"/>\n"
                              "</Resources>\n")));
    // Declared but not loaded counts as not found.
    EXPECT_THROW(mManager.GetImageThrow("a"), ResourceManagerException);

    mManager.StartLoadResources("G");
    int steps = 0;
    while (mManager.LoadNextResource())
        ++steps;
    // Only three records take a step; P, the program's own, is skipped.
    EXPECT_EQ(3, steps);
    EXPECT_EQ(3, mManager.GetNumResources("G"));
    EXPECT_FALSE(mManager.HasFailed());

    const int s = mManager.GetSoundThrow("s");
    const int t = mManager.GetSoundThrow("t");
    // The sound manager hands out the lowest free ids in load order, starting from 0.
    EXPECT_EQ(0, s); // the lowest free ids, in load order
    EXPECT_EQ(1, t);
    EXPECT_EQ(0.25, mApp.mSounds->mVolumes.at(s));
    EXPECT_EQ(-300, mApp.mSounds->mPans.at(s));
    // t set no volume or pan, so its base volume was never set.
    EXPECT_EQ(0u, mApp.mSounds->mVolumes.count(t));

    // All loaded: nothing more to do.
    mManager.StartLoadResources("G");
    EXPECT_FALSE(mManager.LoadNextResource());
    // A group nobody declared is empty, and stays behind.
    mManager.StartLoadResources("Nowhere");
    EXPECT_FALSE(mManager.LoadNextResource());
    EXPECT_EQ(1u, mManager.mResGroupMap.count("nowhere"));

    // Deleting a group frees what it loaded but keeps the records: the image is empty, the sound
    // id goes back to -1 and the sound manager holds no sounds.
    mManager.DeleteGroup("G");
    EXPECT_EQ(nullptr, mManager.Image("a")->mImage.GetImage());
    EXPECT_EQ(-1, mManager.Sound("s")->mSoundId);
    EXPECT_EQ(0, mApp.mSoundManager->GetNumSounds());
    // The freed group loads again.
    ASSERT_TRUE(mManager.LoadResources("G"));
    EXPECT_NE(nullptr, mManager.GetImageThrow("a").GetImage());

    // The program's own image is never found; the first error stays until cleared.
    try
    {
        mManager.GetImageThrow("P");
        ADD_FAILURE();
    }
    catch (const ResourceManagerException& e)
    {
        EXPECT_STREQ("Image resource not found: P", e.what());
    }
    // The font is unknown, but the exception still carries the first error, the one from P.
    try
    {
        mManager.GetFontThrow("nofont");
        ADD_FAILURE();
    }
    catch (const ResourceManagerException& e)
    {
        EXPECT_STREQ("Image resource not found: P", e.what());
    }
    EXPECT_THROW(mManager.GetSoundThrow("nosound"), ResourceManagerException);
    // GetFont gives null for an unknown id instead of throwing.
    EXPECT_EQ(nullptr, mManager.GetFont("nofont"));
}

TEST_F(ResourceManagerTest, FontsFromDescriptorsImagesAndReferences)
{
    WritePng(mFolder, "f/glyphs.png", 10, 10, [](int x, int) { return x; });
    // The descriptor declares two layers. Glow takes part only when the font carries the tag
    // 'glow'.
    mFolder.Write("f/desc.txt", "CreateLayer Main;\nLayerSetImage Main 'glyphs.png';\n"
                                "LayerSetImageMap Main ('a' 'b') ((0 0 4 10) (4 0 6 10));\n"
                                "CreateLayer Glow;\nLayerSetImage Glow 'glyphs.png';\nLayerRequireTags Glow ('glow');\n");
    mFolder.Write("f/widths.txt", "3 8\na 4\nb 6\n");
    WritePng(mFolder, "f/strip.png", 10, 10, [](int x, int) { return x; });
    // The tags "glow, other" are trimmed and upper-cased, which gives GLOW and OTHER.
    ASSERT_TRUE(Load(Manifest("<Resources id=\"Init\">\n<SetDefaults path=\"f\" idprefix=\"FONT_\"/>\n"
                              "<Font id=\"DESC\" path=\"desc.txt\" tags=\"glow, other\"/>\n"
                              "<Font id=\"STRIP\" path=\"widths.txt\" image=\"f/strip\"/>\n"
                              "<Font id=\"SYS\" path=\"!sys:DejaVu Sans\" size=\"14\" shadow=\"\"/>\n"
                              "</Resources>\n"
                              "<Resources id=\"Later\">\n"
                              "<Font id=\"COPY\" path=\"!ref:FONT_STRIP\"/>\n"
                              "<Font id=\"EARLY\" path=\"!ref:FONT_LATE\"/>\n"
                              "<Font id=\"LATE\" path=\"!ref:FONT_DESC\"/>\n"
                              "</Resources>\n")));
    ASSERT_TRUE(mManager.LoadResources("Init")) << mManager.GetErrorText();

    auto* desc = dynamic_cast<ImageFont*>(mManager.GetFontThrow("FONT_DESC"));
    ASSERT_NE(nullptr, desc);
    EXPECT_EQ((std::vector<std::string>{"GLOW", "OTHER"}), desc->mTagVector);
    // Glow's required tag is among the font's tags, so both layers are active.
    EXPECT_EQ(2u, desc->mActiveLayerList.size()); // the tagged layer takes part
    auto* sys = dynamic_cast<Lumo::SysFont*>(mManager.GetFontThrow("FONT_SYS"));
    ASSERT_NE(nullptr, sys);
    EXPECT_TRUE(sys->mDrawShadow);

    // A copy must follow what it copies.
    EXPECT_FALSE(mManager.LoadResources("Later"));
    EXPECT_EQ("Ref font not found: FONT_LATE", mManager.GetErrorText());

    // The strip stays with the copy after the group that made it is released.
    auto* copy = dynamic_cast<ImageFont*>(mManager.GetFontThrow("FONT_COPY"));
    ASSERT_NE(nullptr, copy);
    // Deleting Init removes the STRIP font, but the copy still holds its strip image.
    mManager.DeleteGroup("Init");
    EXPECT_EQ(nullptr, mManager.GetFont("FONT_STRIP"));
    MemoryImage* strip = copy->mFontData->mFontLayerList.front().mImage.GetMemoryImage();
    ASSERT_NE(nullptr, strip);
    EXPECT_EQ(10, strip->mWidth);
    // The strip's blue channel was x, so pixel 7 has blue 7.
    EXPECT_EQ(7u, strip->GetBits()[7] & 0xFF);
    EXPECT_GT(copy->StringWidth("ab"), 0);
}

// The loading thread steps one group while the main thread reads the error state and another.
TEST_F(ResourceManagerTest, LoadingThreadBesideTheMainThread)
{
    // Forty loadable images and then a missing one, so the stepped load ends in a known error.
    // "Other" is a separate group.
    std::string sections = "<Resources id=\"Stepped\">\n";
    for (int i = 0; i < 40; ++i)
    {
        WritePng(mFolder, "p" + std::to_string(i) + ".png", 16, 16, [i](int x, int) { return x + i; });
        sections += "<Image path=\"p" + std::to_string(i) + "\"/>\n";
    }
    sections += "<Image path=\"missing\"/>\n</Resources>\n<Resources id=\"Other\">\n<Image id=\"o\" path=\"p0\" variant=\"o\"/>\n</Resources>\n";
    ASSERT_TRUE(Load(Manifest(sections)));

    std::atomic<bool> done{false};
    // The loader thread starts the group and steps it until done, while the main loop below reads
    // concurrently.
    std::thread loader([&] {
        mManager.StartLoadResources("Stepped");
        while (mManager.LoadNextResource())
        {
        }
        done = true;
    });
    int reads = 0;
    while (!done)
    {
        EXPECT_EQ(1, mManager.GetNumResources("Other"));
        const std::string error = mManager.GetErrorText();
        // The error is either still empty or the whole missing-image text, never a partial string.
        EXPECT_TRUE(error.empty() || error == "Failed to load image: missing") << error;
        ++reads;
    }
    loader.join();
    EXPECT_TRUE(mManager.HasFailed());
    EXPECT_EQ("Failed to load image: missing", mManager.GetErrorText());
    EXPECT_GT(reads, 0);
}

TEST_F(ResourceManagerTest, DamagedManifestsNeverCrash)
{
    // The good manifest touches every kind of attribute: grid, animation, per-frame delays, sound
    // volume and pan, a system font and a reference font with tags.
    const std::string good = Manifest(
        "<Resources id=\"G\">\n<SetDefaults path=\"x\" idprefix=\"P_\"/>\n"
        "<Image id=\"I\" path=\"i\" rows=\"2\" cols=\"3\" anim=\"once\" perframedelay=\"1,2\" framemap=\"0,1\"/>\n"
        "<Sound id=\"S\" path=\"s\" volume=\"0.5\" pan=\"2\"/>\n<Font id=\"F\" path=\"!sys:Sans\" size=\"9\" bold=\"\"/>\n"
        "<Font id=\"R\" path=\"!ref:P_F\" tags=\"a b\"/>\n</Resources>\n");
    std::mt19937 random(19);
    // The alphabet mixes XML punctuation with letters and digits from the manifest, so edits tend
    // to produce nearly valid text.
    const std::string alphabet = "<>/=\"'! \n&;:,abcIRSG0129-";
    for (int round = 0; round < 1500; ++round)
    {
        std::string text = good;
        const int edits = 1 + static_cast<int>(random() % 6);
        for (int e = 0; e < edits; ++e)
        {
            const size_t at = random() % text.size();
            // Each edit is one of three kinds: replace one byte, erase 1 to 8 bytes (clamped at
            // the end), or insert one byte.
            const int kind = static_cast<int>(random() % 3);
            const char c = alphabet[random() % alphabet.size()];
            if (kind == 0)
                text[at] = c;
            else if (kind == 1)
                text.erase(at, 1 + random() % 8);
            else
                text.insert(at, 1, c);
        }
        Manager manager(&mApp);
        mFolder.Write("res.xml", text);
        // A rejected manifest must still say why.
        if (!manager.LoadManifest("res.xml"))
            EXPECT_FALSE(manager.GetErrorText().empty()) << text;
        // Loading and deleting must be harmless whether or not the manifest loaded.
        manager.LoadResources("G");
        manager.DeleteGroup("");
    }
}

// The sample data under data/, written by tools/makedata and packed by the build.

const char* const kBoundIds[] = {
    "FONT_ARIAL_12", "FONT_ARIAL_14", "FONT_ARIAL_18", "FONT_ARIAL_24", "FONT_ARIAL_BOLD_12", "FONT_ARIAL_BOLD_18",
    "FONT_ARIAL_BOLD_24", "FONT_HUNGARR", "FONT_ITEM", "FONT_PROFILE", "FONT_PROFILE_LARGE", "FONT_WORDCROSS",
    "FONT_WORDCROSS_LARGE", "IMAGE_CUSTOM_POINTER", "IMAGE_SKIP_BUTTON", "IMAGE_TESSAN_ANIM", "IMAGE_DIALOG_BOX",
    "IMAGE_DIALOG_BUTTON", "IMAGE_EYE_ANIM", "IMAGE_HINT_ANIM", "SOUND_ADDED_TO_INVENTORY", "SOUND_ALCHEMY_BG_LOOP",
    "SOUND_ALCHEMY_CLOCK_TICK", "SOUND_ALCHEMY_CLOCK_TICK_URGENT", "SOUND_ALCHEMY_EXPERIMENT_COMPLETE",
    "SOUND_ALCHEMY_EXPLOSION", "SOUND_ALCHEMY_NEW_EXPERIMENT", "SOUND_ALCHEMY_TEST_TUBE_SELECT", "SOUND_ALL_ITEMS_FOUND",
    "SOUND_CNB_CORRECT_GUESS", "SOUND_CNB_CUP_SWAP_SLIDE", "SOUND_CNB_INCORRECT_GUESS", "SOUND_CNB_MOUSE_OVER",
    "SOUND_CNB_MOUSE_UP", "SOUND_CODE_BREAKER_CLEAR", "SOUND_CODE_BREAKER_KEY_PRESS", "SOUND_CODE_BREAKER_NUMBER_CORRECT",
    "SOUND_CODE_BREAKER_NUMBER_CYCLE", "SOUND_CODE_BREAKER_NUMBER_INCORRECT", "SOUND_CODE_BREAKER_SPARKS",
    "SOUND_FUSE_MOUSE_DOWN_SOCKET", "SOUND_FUSE_MOUSE_DOWN_SWITCH", "SOUND_FUSE_MOUSE_DRAG_SOCKET",
    "SOUND_FUSE_MOUSE_OVER_SOCKET", "SOUND_FUSE_MOUSE_OVER_SWITCH", "SOUND_FUSE_MOUSE_UP_SOCKET",
    "SOUND_FUSE_SWITCH_CLICK_OFF", "SOUND_FUSE_SWITCH_CLICK_ON", "SOUND_FUSE_TEST_FUSE_FAIL", "SOUND_FUSE_TEST_FUSE_PASS",
    "SOUND_FUSE_WIRE_CONNECT_SOCKET", "SOUND_GANSTER_APPEAR", "SOUND_GANSTER_DEAD", "SOUND_GANSTER_GUN_SHOT",
    "SOUND_GANSTER_HIT", "SOUND_GANSTER_HIT_2", "SOUND_GANSTER_HIT_3", "SOUND_HINT", "SOUND_HINT_REFILLED",
    "SOUND_ITEM_FOUND", "SOUND_ITEM_MISS", "SOUND_VELL_GUN_COCK", "SOUND_VELL_GUN_MISS", "SOUND_VELL_GUN_RELOAD",
    "SOUND_VELL_GUN_SHOT", "SOUND_VELL_HIT", "SOUND_JOURNAL_PAGE_TURN", "SOUND_LEVEL_COMPLETE",
    "SOUND_LOCK_PICK_PIN_FALL", "SOUND_LOCK_PICK_PIN_TOP", "SOUND_LOCK_PICK_PIN_UP", "SOUND_MINI_GAME_OVER_LOSE",
    "SOUND_MINI_GAME_OVER_WIN", "SOUND_MOUSE_CLICK", "SOUND_MOUSE_OVER", "SOUND_MOUSE_UP", "SOUND_NAV_MOUSE_BONUS_FOUND",
    "SOUND_NAV_MOUSE_CLICK_HOTSPOT", "SOUND_NAV_MOUSE_OVER_HOTSPOT", "SOUND_NO_MORE_HINTS", "SOUND_PLAY_GAME",
    "SOUND_PUZZLE_PIECE_BAD", "SOUND_PUZZLE_PIECE_GOOD", "SOUND_PUZZLE_PIECE_SELECT", "SOUND_RANDOM_CLICK_PENALTY",
    "SOUND_ROOM_COMPLETE", "SOUND_SILHOUETTE_BAD_GUESS", "SOUND_SILHOUETTE_CORRECT_GUESS", "SOUND_SILHOUETTE_MOUSE_DOWN",
    "SOUND_SILHOUETTE_MOUSE_OVER", "SOUND_SILHOUETTE_TURN_PAGE", "SOUND_SILHOUETTE_TV_STATIC", "IMAGE_MENU_ABOUT_DLG",
    "IMAGE_MENU_BONUS_DLG", "IMAGE_MENU_BUTTON_DOWN", "IMAGE_MENU_BUTTON_NONE", "IMAGE_MENU_BUTTON_OVER",
    "IMAGE_MENU_EXIT_GAME_DLG", "IMAGE_MENU_NEW_GAME_DLG", "IMAGE_MENU_NO_PROFILE_DLG", "IMAGE_MENU_PROFILE_CHANGE_DOWN",
    "IMAGE_MENU_PROFILE_CHANGE_OVER", "IMAGE_MENU_PROFILE_DELETE_DOWN", "IMAGE_MENU_PROFILE_DELETE_OVER",
    "IMAGE_MENU_PROFILE_EXISTS_DLG", "IMAGE_MENU_PROFILE_NEW_DOWN", "IMAGE_MENU_PROFILE_NEW_OVER", "IMAGE_MENU_RESTART_DLG",
    "IMAGE_OPT_CHECK_BOX_CHECKED", "IMAGE_OPT_CHECK_BOX_UNCHECKED", "IMAGE_OPT_DIALOG_BOX", "IMAGE_OPT_SLIDER_THUMB",
    "IMAGE_OPT_SLIDER_TRACK", "FONT_ROOM_GUI_LIST", "IMAGE_CURSOR_BACK", "IMAGE_CURSOR_DISABLED", "IMAGE_CURSOR_DOWN",
    "IMAGE_CURSOR_FORWARD", "IMAGE_CURSOR_INTERACT", "IMAGE_CURSOR_LEFT", "IMAGE_CURSOR_PICKUP", "IMAGE_CURSOR_POINTER",
    "IMAGE_CURSOR_RIGHT", "IMAGE_CURSOR_UP", "IMAGE_ROOM_GUI_BONUS_DIALOG_BG", "IMAGE_ROOM_GUI_BONUS_UNLOCKED_BG",
    "IMAGE_ROOM_GUI_INV_SCROLL_LEFT", "IMAGE_ROOM_GUI_INV_SCROLL_LEFT_MOUSE_OVER", "IMAGE_ROOM_GUI_INV_SCROLL_RIGHT",
    "IMAGE_ROOM_GUI_INV_SCROLL_RIGHT_MOUSE_OVER", "IMAGE_ROOM_GUI_ITEM_DROP_SHADOW", "IMAGE_ROOM_GUI_ITEM_MARK_OUT",
    "IMAGE_ROOM_GUI_VELL_CLOCK_BUTTON", "IMAGE_ROOM_GUI_VELL_CLOCK_BUTTON_DOWN", "IMAGE_ROOM_GUI_VELL_CLOCK_BUTTON_OVER",
    "IMAGE_ROOM_GUI_VELL_HINT_BUTTON", "IMAGE_ROOM_GUI_VELL_HINT_BUTTON_MOUSEDOWN",
    "IMAGE_ROOM_GUI_VELL_HINT_BUTTON_MOUSEOVER", "IMAGE_ROOM_GUI_VELL_HO_LIST_PANE",
    "IMAGE_ROOM_GUI_VELL_HO_LIST_PANE_MOUSEOVER", "IMAGE_ROOM_GUI_VELL_HUD_CORNER_RIGHT",
    "IMAGE_ROOM_GUI_VELL_MENU_BUTTON", "IMAGE_ROOM_GUI_VELL_MENU_BUTTON_MOUSEDOWN",
    "IMAGE_ROOM_GUI_VELL_MENU_BUTTON_MOUSEOVER", "IMAGE_ROOM_GUI_JOURNAL_BUTTON",
    "IMAGE_ROOM_GUI_JOURNAL_BUTTON_MOUSE_DOWN", "IMAGE_ROOM_GUI_JOURNAL_BUTTON_MOUSE_OVER", "IMAGE_ROOM_GUI_MAP_BUTTON",
    "IMAGE_ROOM_GUI_MAP_BUTTON_DOWN", "IMAGE_ROOM_GUI_MAP_BUTTON_OVER", "IMAGE_USER_DELETE",
    "IMAGE_USER_DELETE_MOUSE_OVER"};

std::string SampleData()
{
    // weakly_canonical resolves the path even when its last parts do not exist yet.
    return std::filesystem::weakly_canonical(TestSupport::SampleDataFolder()).string();
}

// Loads every group in the game's order, then binds all ids through the three lookups.
void LoadAndBindSampleData(ResourceApp& app)
{
    Manager manager(&app);
    ASSERT_TRUE(manager.LoadManifest("properties\\resources.xml")) << manager.GetErrorText();
    // The manifest declares 152 records in all, matching the number of ids bound below.
    EXPECT_EQ(152, manager.GetNumResources(""));
    // Init loads in one call, and the other groups are stepped one record at a time.
    ASSERT_TRUE(manager.LoadResources("Init")) << manager.GetErrorText();
    for (const char* group : {"Game", "OptionsDlg", "User_TopPlayers", "ROOM_GUI", "MainMenu"})
    {
        manager.StartLoadResources(group);
        int steps = 0;
        while (manager.LoadNextResource())
            ++steps;
        EXPECT_FALSE(manager.HasFailed()) << group << ": " << manager.GetErrorText();
        // Every record takes a step, so none in these groups is the program's own.
        EXPECT_EQ(manager.GetNumResources(group), steps) << group;
    }
    EXPECT_EQ(152u, std::size(kBoundIds));
    // Each id is copied into a string so its prefix picks the lookup: fonts, images, and sounds
    // for the rest.
    for (const std::string id : kBoundIds)
    {
        try
        {
            if (id.compare(0, 5, "FONT_") == 0)
                EXPECT_NE(nullptr, manager.GetFontThrow(id));
            else if (id.compare(0, 6, "IMAGE_") == 0)
                EXPECT_NE(nullptr, manager.GetImageThrow(id).GetImage());
            else
                EXPECT_GE(manager.GetSoundThrow(id), 0);
        }
        catch (const ResourceManagerException& e)
        {
            ADD_FAILURE() << e.what();
        }
    }
    // A clean load shows no popups.
    EXPECT_TRUE(app.Popups().empty());
    manager.DeleteGroup("");
}

TEST(SampleData, EveryGroupLoadsAndEveryIdBindsLooseAndPacked)
{
    const std::string data = SampleData();
    // The check needs the sample data's pack, which the build makes.
    ASSERT_TRUE(std::filesystem::exists(data + "/main.pak")) << "build the target sample_data";
    {
        SoundTest::DataFolder appData; // the sound cache goes there, not into data/
        // The manifest's relative names resolve from the data folder.
        Platform::SetWorkingFolder(data);
        ResourceApp app;
        LoadAndBindSampleData(app);
        // The working folder moves off data/ before the app and appData are destroyed at the end
        // of the block.
        Platform::SetWorkingFolder(appData.Path());
    }
    {
        // The pack alone, from a folder holding nothing else. A pack stays added for the life
        // of the process: its names are kept apart from those of the other tests.
        SoundTest::DataFolder folder;
        // gPakInterface is global, so the pack stays added after this test ends.
        ASSERT_TRUE(gPakInterface->AddPakFile(data + "/main.pak"));
        ResourceApp app;
        LoadAndBindSampleData(app);
    }
}

#ifdef LUMO_SAMPLE_DATA_STEPS
// Every file of a folder by its relative path, with its bytes.
std::map<std::string, std::string> FolderFiles(const std::string& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[std::filesystem::relative(entry.path(), folder).string()] =
                TestSupport::TempFolder::ReadFile(entry.path().string());
    return files;
}

// The build's steps for the sample data, each an argument vector, writing into the given folder
// and pack.
std::vector<std::vector<std::string>> SampleDataSteps(const std::string& folder, const std::string& pack)
{
    // Blank lines separate the steps, so the list starts with one empty step and each blank line
    // opens the next.
    std::vector<std::vector<std::string>> steps(1);
    std::istringstream lines(TestSupport::TempFolder::ReadFile(LUMO_SAMPLE_DATA_STEPS));
    for (std::string line; std::getline(lines, line);)
    {
        if (line.empty())
        {
            steps.emplace_back();
            continue;
        }
        // Each search resumes after the inserted path, so a path containing the mark is never
        // expanded again.
        for (const auto& [mark, path] : {std::pair<std::string, std::string>{"{folder}", folder}, {"{pack}", pack}})
            for (size_t at = line.find(mark); at != std::string::npos; at = line.find(mark, at + path.size()))
                line.replace(at, mark.size(), path);
        steps.back().push_back(line);
    }
    // Trailing blank lines would leave empty steps, so they are dropped.
    while (!steps.empty() && steps.back().empty())
        steps.pop_back();
    return steps;
}

// The whole build of the sample data, the encoded songs and the pack included.
TEST(SampleData, TwoGeneratorRunsWriteTheSameFiles)
{
    TestSupport::TempFolder first, second;
    for (const TestSupport::TempFolder* temp : {&first, &second})
    {
        // A folder whose name a shell would split or expand: every step gets it whole.
        const std::string folder = *temp / "sample 'data' $1";
        // The pack is written beside the folder under a name with a space.
        const std::vector<std::vector<std::string>> steps = SampleDataSteps(folder, *temp / "main pak");
        ASSERT_GE(steps.size(), 2u);
        std::filesystem::create_directory(folder);
        for (const std::vector<std::string>& step : steps)
        {
            const TestSupport::ProgramRun run = TestSupport::RunProgram(step);
            // The exit code must be zero; on failure the program's output is shown.
            ASSERT_EQ(0, run.mExitCode) << step.front() << ":\n" << run.mOutput;
        }
        // The pack is moved into the folder as main.pak, so the comparison covers it too.
        std::filesystem::rename(*temp / "main pak", folder + "/main.pak");
    }
    const std::map<std::string, std::string> files = FolderFiles(first / "sample 'data' $1");
    const std::map<std::string, std::string> again = FolderFiles(second / "sample 'data' $1");
    // Every file of the first run must exist in the second with the same bytes. Together with the
    // equal counts below, the two sets of files are identical.
    for (const auto& [name, bytes] : files)
    {
        const auto other = again.find(name);
        EXPECT_TRUE(other != again.end() && other->second == bytes) << name;
    }
    EXPECT_EQ(files.size(), again.size());
    EXPECT_EQ(1u, files.count("main.pak"));
    EXPECT_GT(files.size(), 100u);
}
#endif
} // namespace

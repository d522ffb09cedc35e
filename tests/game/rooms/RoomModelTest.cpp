/*
 * Tests RoomModel on its own. Layouts are written into the fixture's folder and loaded on the
 * model's background thread through a file source, and the completion runs only inside
 * UpdateFraction on the main thread. LatchSource holds the load thread until Open, so a test can
 * act while the load is still running; OpenSource never holds it. The tests check what the layout
 * reader keeps from good and damaged files, what SaveFile writes, the byte layout of the saved
 * state block and how damaged blocks are read, the item index and list, hit testing, and message
 * timing. Long, String, Join and BufferOf build expected blocks byte by byte.
 */
#include "RoomTestSupport.h"

#include "animation/ParticleEmitter.h"
#include "animation/ParticleFile.h"
#include "framework/base/util/Buffer.h"
#include "support/CapturedStderr.h"

#include <cmath>
#include <random>

namespace
{
using GameState::RoomModel;
using RoomTest::Item;
using RoomTest::Layout;
using Names = std::vector<std::string>;

// A source open from the start.
class OpenSource : public RoomTest::LatchSource
{
public:
    OpenSource() { Open(); }
};

class RoomModelTest : public RoomTest::RoomFixture
{
protected:
    // Five pictures keyed by path; the glass is the one the hit test finds see-through.
    RoomModelTest()
    {
        mApp.mPictures["images/bg"] = {1024, 768, 0xFF204060};
        mApp.mPictures["images/lamp"] = {40, 30, 0xFFFF0000};
        mApp.mPictures["images/key"] = {20, 20, 0xFF00FF00};
        mApp.mPictures["images/cup"] = {30, 30, 0xFF0000FF};
        mApp.mPictures["images/glass"] = {30, 30, 0x00FFFFFF};
    }

    // A model with the layout loaded through its thread and the completion run.
    std::unique_ptr<RoomModel> Loaded(const std::string& layout, const std::function<void()>& completion = nullptr)
    {
        auto model = std::make_unique<RoomModel>();
        model->SetFileSource(&mSource);
        // mCount gives each load its own file, room0.xml, room1.xml and so on, so one test can
        // load several layouts.
        model->LoadInBackground(Write("room" + std::to_string(mCount++) + ".xml", layout), completion);
        WaitUntilLoaded(model.get());
        // The completion runs here, on the main thread, not when the thread ends.
        model->UpdateFraction(1.0f);
        return model;
    }

    static Names ObjectNames(RoomModel& model)
    {
        Names names;
        for (const auto& object : model.GetObjects())
            names.push_back(object.GetName());
        return names;
    }

    // A particle file with a two-point path; the emitter follows it when asked to.
    std::string ParticleFile(const std::string& name)
    {
        LumoAnimation::ParticleParams params;
        params.mRate = 50;
        params.mLifetime = -1.0f;
        params.mLifeMin = params.mLifeMax = 1.0f;
        params.mSizeStart = params.mSizeEnd = 4.0f;
        params.mAlphaStart = params.mAlphaEnd = 1.0f;
        LumoAnimation::ParticleFileWriter writer(params);
        // Two points, from 10,10 to 200,10, with timing for the emitter to follow.
        writer.AddPath({{10, 10}, {200, 10}});
        writer.AddPathTiming(1.0f, 1);
        const std::string path = mFolder / name;
        EXPECT_TRUE(writer.Save(path));
        return path;
    }

    static std::string ThreeItems()
    {
        return Layout(Item("lamp", "images/lamp", 100, 100) + Item("key", "images/key", 300, 200) +
                          Item("cup", "images/cup", 500, 300),
                      " background_path=\"images/bg\"");
    }

    OpenSource mSource;
    int mCount = 0;
};

TEST_F(RoomModelTest, TheLayoutLoadsOnItsThreadWhileEverythingElseWaitsAndCompletesOnce)
{
    RoomTest::LatchSource latch;
    RoomModel model;
    model.SetFileSource(&latch);
    latch.mModel = &model;
    int first = 0;
    int second = 0;
    const std::string path = Write("room.xml", ThreeItems());
    model.LoadInBackground(path, [&] { ++first; });
    // A second call before the thread runs starts no second load: it only replaces the path
    // and the completion.
    model.LoadInBackground(Write("other.xml", Layout(Item("glass", "images/glass", 1, 1))), [&] { ++second; });
    // The thread is now held inside the latch, before any object is read.
    ASSERT_TRUE(latch.WaitUntilEntered());
    ASSERT_TRUE(model.IsLoading());
    // mYieldMainThread stays raised for as long as the load lasts.
    EXPECT_TRUE(mApp.mYieldMainThread);

    // While loading, nothing touches what the thread builds.
    model.UpdateFraction(1.0f);
    // FindItemAt answers -1 during the load, even where the lamp will be.
    EXPECT_EQ(-1, model.FindItemAt(100, 100));
    model.BuildItemIndex();
    model.ReleaseImages();
    model.Reset();
    model.RemoveFromItemIndex(0);
    model.RebuildEmitters();
    model.SetBackground("images/bg");
    EXPECT_EQ(0, model.GetRemainingItemCount());
    EXPECT_FALSE(model.SaveFile(mFolder / "written.xml"));
    Lumo::Buffer saved;
    model.SaveState(&saved);
    std::vector<uint8_t> block;
    saved.ReadByteVector(block);
    // While loading, the block holds only the end tag 3, with no objects, messages or list.
    EXPECT_EQ((std::vector<uint8_t>{3, 0, 0, 0}), block);
    Lumo::Buffer state;
    // Tag 1 with one visibility of false, which is refused while loading.
    state.WriteLong(1);
    state.WriteLong(1);
    state.WriteBoolean(false);
    EXPECT_FALSE(model.LoadState(&state));
    const uint32_t* bits = Draw();
    {
        Lumo::Graphics g(mScreen.get());
        model.DrawBackground(&g);
        model.DrawObjects(&g);
        model.DrawOverlay(&g);
    }
    // Nothing was drawn: the pixel where the lamp will be keeps the value it was cleared to.
    EXPECT_EQ(0x102030u, At(bits, 100, 100));
    EXPECT_EQ(0, first + second);

    latch.Open();
    ASSERT_NO_FATAL_FAILURE(WaitUntilLoaded(&model));
    EXPECT_EQ(0, first + second);  // the end is noticed on the main thread
    model.UpdateFraction(1.0f);
    EXPECT_EQ(0, first);
    // Only the second completion runs, and only once, although the objects come from the first
    // path.
    EXPECT_EQ(1, second);
    EXPECT_FALSE(mApp.mYieldMainThread);
    EXPECT_EQ((Names{"lamp", "key", "cup"}), ObjectNames(model));  // the path the load began with
    // One file was opened, because the second call started no load.
    EXPECT_EQ(1, latch.mOpens);
    ASSERT_NE(nullptr, model.GetBackground());
    // The background loads as an A8R8G8B8 texture.
    EXPECT_EQ(Lumo::TextureFlagA8R8G8B8, model.GetBackground()->mTextureFlags & Lumo::TextureFlagA8R8G8B8);
    // A further update does not run the completion again.
    model.UpdateFraction(1.0f);
    EXPECT_EQ(1, second);
    EXPECT_FALSE(model.HasError());
}
TEST_F(RoomModelTest, AModelDeletedWhileItsLayoutLoadsStopsItsThreadWithoutCompleting)
{
    std::string body;
    for (int i = 0; i < 50; ++i)
        body += Item("lamp" + std::to_string(i), "images/lamp", 10 * i, 100);
    RoomTest::LatchSource latch;
    auto model = std::make_unique<RoomModel>();
    model->SetFileSource(&latch);
    // Giving the latch the model lets it release the thread once the model asks it to stop.
    latch.mModel = model.get();
    int completions = 0;
    model->LoadInBackground(Write("room.xml", Layout(body)), [&] { ++completions; });
    ASSERT_TRUE(latch.WaitUntilEntered());
    model.reset();  // joins: the latch lets go once the stop is asked
    EXPECT_EQ(0, completions);
    EXPECT_EQ(0, latch.mImageRequests);  // stopped before the objects' images
    EXPECT_FALSE(mApp.mYieldMainThread);
}

TEST_F(RoomModelTest, AReaderThatThrowsIsRecordedAndTheCompletionStillRuns)
{
    // The source raises when asked for the key's image.
    mSource.mThrowAt = "images/key";
    int completions = 0;
    auto model = Loaded(ThreeItems(), [&] { ++completions; });
    EXPECT_EQ(1, completions);
    EXPECT_TRUE(model->HasError());
    EXPECT_NE(std::string::npos, model->GetErrorText().find("the reader broke on images/key"));
    EXPECT_FALSE(model->IsLoading());
    EXPECT_FALSE(mApp.mYieldMainThread);
    // What was read before the failure stays, and draws.
    ASSERT_EQ((Names{"lamp", "key", "cup"}), ObjectNames(*model));
    EXPECT_NE(nullptr, model->GetObjects()[0].GetMemoryImage());
    // Two image requests: the lamp's succeeded and the key's raised, so the cup's was never made.
    EXPECT_EQ(2, mSource.mImageRequests);
    const uint32_t* bits = Draw();
    Lumo::Graphics g(mScreen.get());
    model->DrawBackground(&g);
    model->DrawObjects(&g);
    // The lamp's picture, without its alpha byte, is drawn at 100,100.
    EXPECT_EQ(0xFF0000u, At(bits, 100, 100));
    // The model loads again afterwards.
    mSource.mThrowAt.clear();
    int again = 0;
    model->LoadInBackground(Write("again.xml", Layout(Item("cup", "images/cup", 5, 5))), [&] { ++again; });
    ASSERT_NO_FATAL_FAILURE(WaitUntilLoaded(model.get()));
    model->UpdateFraction(1.0f);
    EXPECT_EQ(1, again);
    EXPECT_EQ((Names{"cup"}), ObjectNames(*model));
}

TEST_F(RoomModelTest, LayoutPathsAreTakenByTheirExtension)
{
    Write("plain.xml", Layout(Item("lamp", "images/lamp", 1, 1)));
    Write("upper.XML", Layout(Item("key", "images/key", 1, 1)));
    Write("other.txt", Layout(Item("cup", "images/cup", 1, 1)));
    Write("broken.xml", "<Room><CAnimationObject name=\"x\" <<<");
    // A path with no extension gets ".xml"; ".XML" is used as it is; another extension or a
    // missing file fails with an error and opens no file; a broken file is opened once but sets no
    // error.
    const struct
    {
        std::string mPath;
        Names mObjects;
        bool mError;
        int mOpens;
    } cases[] = {
        {mFolder / "plain", {"lamp"}, false, 1},
        {mFolder / "upper.XML", {"key"}, false, 1},
        {mFolder / "other.txt", {}, true, 0},
        {mFolder / "missing", {}, true, 0},
        {mFolder / "broken.xml", {}, false, 1},
    };
    for (const auto& c : cases)
    {
        OpenSource source;
        RoomModel model;
        model.SetFileSource(&source);
        int completions = 0;
        // The log is captured so the parse message for the broken file can be found.
        TestSupport::CaptureStderr();
        model.LoadInBackground(c.mPath, [&] { ++completions; });
        ASSERT_NO_FATAL_FAILURE(WaitUntilLoaded(&model));
        const std::string log = TestSupport::GetCapturedStderr();
        model.UpdateFraction(1.0f);
        // Every outcome runs the completion exactly once.
        EXPECT_EQ(1, completions) << c.mPath;
        // A layout that does not parse has no error text, but the log names it and why.
        const bool broken = c.mPath.find("broken") != std::string::npos;
        EXPECT_EQ(broken, log.find("Room layout " + c.mPath + ": Unexpected '<' at line 1") != std::string::npos)
            << log;
        EXPECT_EQ(c.mObjects, ObjectNames(model)) << c.mPath;
        EXPECT_EQ(c.mError, model.HasError()) << c.mPath;
        if (c.mError)
            EXPECT_EQ("Couldn't open: " + c.mPath + ".", model.GetErrorText());
        EXPECT_EQ(c.mOpens, source.mOpens) << c.mPath;
    }
}

TEST_F(RoomModelTest, TheRoomFileReadsObjectsEffectsAndAttributesAndWritesThemBack)
{
    const std::string psi = ParticleFile("sparks.psi");
    // Besides the objects there is an unknown element, an Item element marking a decoration, and
    // five Particle elements, of which the two without a path or with an empty one are dropped.
    const std::string layout =
        Layout("  <Unknown name=\"skipped\"/>\n" + Item("lamp", "images/lamp", 100, 100) +
                   "  <Item name=\"key\" path=\"images/key\" position=\"300,200\" decoration=\"true\"/>\n"
                   "  <Particle path=\"" + psi + "\"/>\n"
                   "  <Particle path=\"" + psi + "\" layer=\"2\" animated=\"false\"/>\n"
                   "  <Particle layer=\"2\"/>\n"
                   "  <Particle path=\"\" layer=\"1\"/>\n"
                   "  <Particle path=\"" + psi + "\" layer=\"1\" animated=\"\"/>\n" +
                   Item("cup", "images/cup", 500, 300),
               " background_path=\"images/bg\" items_needed=\"3\" navlayer_path=\"data/nav/layer\"");
    auto model = Loaded(layout);
    EXPECT_EQ((Names{"lamp", "key", "cup"}), ObjectNames(*model));
    EXPECT_TRUE(model->GetObjects()[1].IsDecoration());
    EXPECT_EQ(3, model->GetItemsNeeded());
    EXPECT_EQ("data/nav/layer", model->GetNavLayerPath());
    EXPECT_EQ("images/bg", model->GetBackgroundPath());
    // The particles with no layer and with layer 1 are normal emitters; the one on layer 2 is the
    // overlay.
    EXPECT_EQ((Names{psi, psi}), model->GetEmitterPaths());
    EXPECT_EQ((Names{psi}), model->GetOverlayEmitterPaths());
    EXPECT_EQ(2u, model->GetEmitterCount());
    EXPECT_EQ(1u, model->GetOverlayEmitterCount());

    // Written and read back: the same scene, the normal layer written as "1", "animated" kept
    // for every effect that has a path to follow.
    ASSERT_TRUE(model->SaveFile(mFolder / "written.txt"));
    const std::string written = TestSupport::TempFolder::ReadFile(mFolder / "written.xml");
    EXPECT_NE(std::string::npos, written.find("layer=\"1\""));
    EXPECT_EQ(std::string::npos, written.find("layer=\"0\""));
    // The written text itself is loaded again as a layout.
    auto again = Loaded(written);
    EXPECT_EQ(ObjectNames(*model), ObjectNames(*again));
    EXPECT_EQ(model->GetEmitterPaths(), again->GetEmitterPaths());
    EXPECT_EQ(model->GetOverlayEmitterPaths(), again->GetOverlayEmitterPaths());
    EXPECT_EQ(3, again->GetItemsNeeded());
    EXPECT_TRUE(again->GetObjects()[1].IsDecoration());

    // The file written is named by the path's file name alone: a folder's '.' is no extension.
    Write("scenes.v2/.keep", "");
    for (const auto& [path, target] : {std::pair<std::string, std::string>{"scenes.v2/plain", "scenes.v2/plain.xml"},
                                       {"scenes.v2/upper.XML", "scenes.v2/upper.XML"},
                                       {"scenes.v2/other.txt", "scenes.v2/other.xml"}})
    {
        ASSERT_TRUE(model->SaveFile(mFolder / path)) << path;
        // Every save holds the same text as the first.
        EXPECT_EQ(written, TestSupport::TempFolder::ReadFile(mFolder / target)) << path;
    }
}

TEST_F(RoomModelTest, DamagedLayoutsKeepWhatPrecedesTheDamage)
{
    const std::string two = Item("lamp", "images/lamp", 100, 100) + Item("key", "images/key", 300, 200);
    // Each case is a file cut inside an element or after the root, non-numeric or huge attribute
    // values, missing pictures and effects, or a root other than Room; objects read before the
    // damage are kept.
    const struct
    {
        const char* mWhat;
        std::string mLayout;
        Names mObjects;
    } cases[] = {
        {"cut in an element", "<?xml version=\"1.0\"?>\n<Room>\n" + two + "  <CAnimationObject name=\"cu", {"lamp", "key"}},
        {"cut after the root", "<Room background_path=\"images/bg\">", {}},
        {"not a number", Layout(Item("lamp", "images/lamp", 1, 1, " rotation=\"nan\" alpha=\"nan\"") +
                                    "  <CAnimationObject name=\"key\" path=\"images/key\" position=\"nan,inf\"/>\n"),
         {"lamp", "key"}},
        {"huge numbers",
         Layout("  <CAnimationObject name=\"lamp\" path=\"images/lamp\" position=\"1e300,-1e300\" "
                "alpha=\"99999999999999\"/>\n  <Particle path=\"x.psi\" layer=\"99999999999999999999\"/>\n",
                " items_needed=\"99999999999999999999\""),
         {"lamp"}},
        {"missing pictures and effects",
         Layout(Item("ghost", "images/none", 1, 1) + "  <Particle path=\"none.psi\" layer=\"2\"/>\n",
                " background_path=\"images/none\""),
         {"ghost"}},
        {"another root", "<Scene>" + two + "</Scene>", {"lamp", "key"}},
    };
    for (const auto& c : cases)
    {
        auto model = Loaded(c.mLayout);
        EXPECT_EQ(c.mObjects, ObjectNames(*model)) << c.mWhat;
        // Everything the room does with a scene still works on it.
        Draw();
        Lumo::Graphics g(mScreen.get());
        model->DrawBackground(&g);
        model->DrawObjects(&g);
        model->DrawOverlay(&g);
        model->BuildItemIndex();
        model->BuildItemList();
        model->FindItemAt(1, 1);
        for (int i = 0; i < 10; ++i)
            model->UpdateFraction(1.0f);
        Lumo::Buffer buffer;
        model->SaveState(&buffer);
        std::vector<uint8_t> block;
        buffer.ReadByteVector(block);
        Lumo::Buffer back;
        back.SetData(block);
        // A block saved from a model with objects loads back; one saved with none, as after a cut
        // root, is refused.
        EXPECT_EQ(!c.mObjects.empty(), model->LoadState(&back)) << c.mWhat;
    }
}

// The bytes of the little-endian forms.
std::vector<uint8_t> Long(int32_t value)
{
    // Four bytes, least significant first, as Buffer writes a long.
    const auto v = static_cast<uint32_t>(value);
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

std::vector<uint8_t> String(const std::string& text)
{
    // A two-byte little-endian length, then the characters.
    std::vector<uint8_t> bytes{uint8_t(text.size()), uint8_t(text.size() >> 8)};
    for (char c : text)
        bytes.push_back(static_cast<uint8_t>(c));
    return bytes;
}

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> bytes;
    for (const auto& part : parts)
        bytes.insert(bytes.end(), part.begin(), part.end());
    return bytes;
}

Lumo::Buffer BufferOf(const std::vector<uint8_t>& bytes)
{
    // A buffer whose data are exactly these bytes.
    Lumo::Buffer buffer;
    buffer.SetData(bytes);
    return buffer;
}

TEST_F(RoomModelTest, TheSavedBlockHoldsMessagesVisibilitiesAndTheItemList)
{
    auto model = Loaded(ThreeItems());
    // Two required names give a list of two names.
    model->GetRequiredItems() = {"lamp", "key"};
    model->BuildItemIndex();
    model->BuildItemList();
    model->GetObjects()[1].SetVisible(false);
    model->ShowMessage("Hello", 150);
    Lumo::Buffer buffer;
    buffer.WriteLong(77);  // the block is appended to what is there
    model->SaveState(&buffer);
    // Tag 0 with one message "Hello"; tag 1 with three visibility bytes, the key hidden; tag 2
    // with the two listed names; end tag 3. The message's hold is not in the block.
    const std::vector<uint8_t> block = Join({Long(0), Long(1), String("Hello"), Long(1), Long(3), {1, 0, 1}, Long(2),
                                             Long(2), String("lamp"), String("key"), Long(3)});
    // SaveState writes the block's length as a long, then the block, after whatever the buffer
    // already held.
    EXPECT_EQ(Join({Long(77), Long(static_cast<int32_t>(block.size())), block}),
              std::vector<uint8_t>(buffer.mBytes.begin(), buffer.mBytes.begin() + buffer.GetDataLen()));

    // Restored over the list the layout built, as a room continued is.
    auto restored = Loaded(ThreeItems());
    restored->BuildItemIndex();
    restored->BuildItemList();
    Lumo::Buffer back = BufferOf(block);
    // Loading replaces the list the layout built.
    EXPECT_TRUE(restored->LoadState(&back));
    EXPECT_EQ((Names{"lamp", "key"}), restored->GetItemList());
    EXPECT_FALSE(restored->GetObjects()[1].isVisible());
    ASSERT_EQ(1u, restored->GetMessages().size());
    EXPECT_EQ("Hello", restored->GetMessages()[0].mText);
    // The hold comes back as 150 although the block holds only the text.
    EXPECT_EQ(150, restored->GetMessages()[0].mHoldFrames);

    // Saves of earlier builds grew by the built list each session: each name comes back once. A
    // played state whose list was empty leaves it empty.
    Lumo::Buffer grown = BufferOf(Join({Long(1), Long(3), {1, 1, 1}, Long(2), Long(5), String("key"), String("lamp"),
                                        String("cup"), String("lamp"), String("key"), Long(3)}));
    EXPECT_TRUE(restored->LoadState(&grown));
    EXPECT_EQ((Names{"key", "lamp", "cup"}), restored->GetItemList());
    // Without a tag 2 section the list is left empty.
    Lumo::Buffer none = BufferOf(Join({Long(1), Long(3), {1, 1, 1}, Long(3)}));
    EXPECT_TRUE(restored->LoadState(&none));
    EXPECT_EQ(Names{}, restored->GetItemList());
}

TEST_F(RoomModelTest, DamagedBlocksApplyWhatTheyHoldAndNeverAPlayedStateTheyLack)
{
    const struct
    {
        const char* mWhat;
        std::vector<uint8_t> mBlock;
        bool mApplied;
        std::vector<bool> mVisible;
        Names mItems;
    } cases[] = {
        // Saved while the layout loaded: no objects, so no played state (it would read as a
        // room with every item found).
        {"saved while loading", Long(3), false, {true, true, true}, {}},
        {"messages only", Join({Long(0), Long(1), String("Hi"), Long(3)}), false, {true, true, true}, {}},
        {"more visibilities than objects", Join({Long(1), Long(5), {0, 1, 0, 0, 0}, Long(2), Long(1), String("cup"), Long(3)}),
         true, {false, true, false}, {"cup"}},
        {"a count past the data", Join({Long(1), Long(0x7FFFFFFF), {0, 0}}), true, {false, false, true}, {}},
        {"a negative count", Join({Long(1), Long(-4), Long(2), Long(1), String("key")}), true, {true, true, true}, {"key"}},
        {"a string cut short", Join({Long(1), Long(1), {0}, Long(2), Long(2), String("lamp"), {9, 0, 'k'}}), true,
         {false, true, true}, {"lamp"}},
        {"bytes left over", Join({Long(1), Long(1), {0}, {1, 2, 3}}), true, {false, true, true}, {}},
        {"an unknown tag stops", Join({Long(1), Long(1), {0}, Long(9), Long(2), Long(1), String("key")}), true,
         {false, true, true}, {}},
        {"empty", {}, false, {true, true, true}, {}},
    };
    for (const auto& c : cases)
    {
        auto model = Loaded(ThreeItems());
        Lumo::Buffer buffer = BufferOf(c.mBlock);
        // The result is true exactly when the block reaches a visibility section, tag 1. A count
        // past the data applies the bytes that are there, a negative count applies none, an
        // unknown tag ends the reading, and a string cut short is dropped.
        EXPECT_EQ(c.mApplied, model->LoadState(&buffer)) << c.mWhat;
        std::vector<bool> visible;
        for (const auto& object : model->GetObjects())
            visible.push_back(object.isVisible());
        EXPECT_EQ(c.mVisible, visible) << c.mWhat;
        EXPECT_EQ(c.mItems, model->GetItemList()) << c.mWhat;
    }
}

TEST_F(RoomModelTest, MutatedBlocksNeverCrashOrHang)
{
    auto model = Loaded(ThreeItems());
    model->GetRequiredItems() = {"lamp", "key", "cup"};
    model->BuildItemList();
    model->ShowMessage("Hello there", 150);
    Lumo::Buffer saved;
    model->SaveState(&saved);
    std::vector<uint8_t> block;
    saved.ReadByteVector(block);
    std::mt19937 random(40);
    for (int round = 0; round < 2000; ++round)
    {
        std::vector<uint8_t> bytes = block;
        // One to four edits per round from a fixed seed, each overwriting, cutting or inserting a
        // byte.
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits && !bytes.empty(); ++e)
        {
            const size_t at = random() % bytes.size();
            switch (random() % 3)
            {
            case 0: bytes[at] = static_cast<uint8_t>(random()); break;
            case 1: bytes.resize(at); break;
            default: bytes.insert(bytes.begin() + static_cast<long>(at), static_cast<uint8_t>(random())); break;
            }
        }
        // The list is rebuilt each round, so one round's load cannot carry into the next.
        model->BuildItemList();
        Lumo::Buffer buffer = BufferOf(bytes);
        model->LoadState(&buffer);
        // Each name read costs at least its two length bytes, so the list stays within the three
        // built names plus half the block's size.
        EXPECT_LE(model->GetItemList().size(), 3u + bytes.size() / 2);
    }
}

TEST_F(RoomModelTest, RemovingFromTheItemIndexTouchesOnlyAnIndexTheEntryHolds)
{
    auto model = Loaded(Layout(Item("lamp", "images/lamp", 100, 100) + Item("Lamp", "images/lamp", 200, 100) +
                               Item("key", "images/key", 300, 200)));
    model->BuildItemIndex();
    const auto indices = [&](const std::string& name) { return model->GetItemIndex().at(name).mIndices; };
    // lamp and Lamp fall under one entry, so names are indexed regardless of case.
    EXPECT_EQ((std::vector<int>{0, 1}), indices("lamp"));
    model->RemoveFromItemIndex(0);
    EXPECT_EQ((std::vector<int>{1}), indices("lamp"));
    model->RemoveFromItemIndex(0);  // no longer in the entry: the other lamp stays
    EXPECT_EQ((std::vector<int>{1}), indices("lamp"));
    model->RemoveFromItemIndex(1);
    EXPECT_TRUE(indices("lamp").empty());
    model->RemoveFromItemIndex(1);  // an empty entry stays empty
    // -1 and 3 lie outside the three objects and change nothing.
    model->RemoveFromItemIndex(-1);
    model->RemoveFromItemIndex(3);
    EXPECT_TRUE(indices("lamp").empty());
    EXPECT_EQ((std::vector<int>{2}), indices("key"));
}

TEST_F(RoomModelTest, TheItemListIsSeededFromTheRecordedClock)
{
    std::string body;
    for (const char* name : {"anchor", "bell", "candle", "dagger", "ember", "flute", "goblet", "harp"})
        body += Item(name, std::string("images/") + name, 10, 10);
    auto list = [&](int64_t now, int needed, Names queued, Names required) {
        // The model takes the app's recorded clock as the list's seed.
        mApp.mNow = now;
        auto model = Loaded(Layout(body, " items_needed=\"" + std::to_string(needed) + "\""));
        model->BuildItemIndex();
        // Queued names are collected before the list is built.
        model->CollectItemNames(queued);
        model->GetRequiredItems() = required;
        model->BuildItemList();
        return model->GetItemList();
    };
    const Names seeded = list(1700000000, 0, {}, {});
    EXPECT_EQ((Names{"anchor", "ember", "candle", "bell", "dagger", "goblet", "harp", "flute"}), seeded);
    EXPECT_EQ(seeded, list(1700000000, 0, {}, {}));  // a replayed clock replays the list
    EXPECT_NE(seeded, list(1700000001, 0, {}, {}));
    EXPECT_EQ(8u, list(1, 99, {}, {}).size());  // more asked than there are: all of them
    EXPECT_EQ(3u, list(1, 3, {}, {}).size());
    // A queued name is kept when the list is cut; without the database its name is the key.
    for (int64_t now : {1, 2, 3, 4})
        EXPECT_EQ((Names{"flute"}), list(now, 1, {"flute"}, {}));
    // With required items set, the list is exactly those names in their given order, although five
    // were asked for.
    EXPECT_EQ((Names{"harp", "anchor"}), list(1, 5, {}, {"harp", "anchor"}));
}

TEST_F(RoomModelTest, FindingAnItemPrefersTheLowestVisibleOpaqueObject)
{
    auto model = Loaded(Layout(Item("glass", "images/glass", 100, 100) + Item("lamp", "images/lamp", 100, 100) +
                               Item("cup", "images/cup", 100, 100) + Item("key", "images/key", 100, 100)));
    model->BuildItemIndex();
    // All four objects are listed, and each one covers 100,100.
    model->GetRequiredItems() = {"glass", "lamp", "cup", "key"};
    model->BuildItemList();
    EXPECT_EQ(1, model->FindItemAt(100, 100));  // the glass is see-through there
    model->GetObjects()[1].SetVisible(false);
    EXPECT_EQ(2, model->FindItemAt(100, 100));
    EXPECT_EQ(-1, model->FindItemAt(600, 600));
    // Three of the four listed objects are still visible, and three remain.
    EXPECT_EQ(3, model->GetRemainingItemCount());
    model->GetRequiredItems() = {"key"};
    model->BuildItemList();
    EXPECT_EQ(3, model->FindItemAt(100, 100));  // only listed items are found
}

TEST_F(RoomModelTest, MessagesShowOneAfterAnotherAndTheBannerFades)
{
    RoomModel model;
    // Two queued messages, of which only the front one counts down.
    model.ShowMessage("first", 150);
    model.ShowMessage("second", 10);
    int frames = 0;
    while (!model.GetMessages().empty() && model.GetMessages().front().mText == "first" && frames < 1000)
    {
        model.UpdateFraction(1.0f);
        ++frames;
    }
    // The first message stays at the front for 180 updates, 30 more than its hold of 150.
    EXPECT_EQ(180, frames);
    ASSERT_EQ(1u, model.GetMessages().size());
    EXPECT_EQ(0, model.GetMessages().front().mTicks);  // the second waited

    model.SetMessage("Find the key");
    // SetMessage starts the banner in state 0, and forty updates bring it to state 2 with a fade
    // of 100; clearing the message moves it to state 1, and forty more updates bring it to state
    // 3.
    EXPECT_EQ(0, model.GetBannerState());
    for (int i = 0; i < 40; ++i)
        model.UpdateFraction(1.0f);
    EXPECT_EQ(2, model.GetBannerState());
    EXPECT_EQ(100.0f, model.GetBannerFade());
    model.SetMessage("");
    EXPECT_EQ(1, model.GetBannerState());
    for (int i = 0; i < 40; ++i)
        model.UpdateFraction(1.0f);
    EXPECT_EQ(3, model.GetBannerState());
}
} // namespace

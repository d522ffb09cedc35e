/*
 * Tests the base room controller against a real RoomModel and RoomView. The fixture loads a
 * four-object layout through SetLayout, waits for the background thread and runs the completion
 * with one update. Lua chunks go through Run, which first swaps print for one that appends to the
 * global table printed, so messages the controller prints from script errors can be read back as
 * lines. The tests cover the room API's argument checks, how errors reach print, the tagged save
 * format of the script state, hover enter and leave tables, hints, name lookup and sound ids.
 * SectionController records the save sections the base controller hands on.
 */
#include "RoomTestSupport.h"

#include "animation/ParticleFile.h"
#include "framework/base/util/Buffer.h"
#include "framework/media/DSoundManager.h"
#include "platform/SoundDevice.h"

#include <luabind/luabind.hpp>

#include <functional>
#include <random>

namespace
{
using GamePlay::RoomController;
using GameState::RoomModel;
using RoomTest::Item;
using RoomTest::Layout;
using Lines = std::vector<std::string>;

// Writes down the save sections of other tags it is handed.
class SectionController : public RoomController
{
public:
    using RoomController::RoomController;
    // Tags other than the script's 0 and the end tag 1 reach this override; it records the tag and
    // reads one long as the section's body, so the reading that follows stays in step.
    void LoadStateSection(int tag, Lumo::Buffer* buffer) override
    {
        mSections.push_back(tag);
        buffer->ReadLong();
    }
    std::vector<int> mSections;
};

class RoomControllerTest : public RoomTest::RoomFixture
{
protected:
    // Members are built in declaration order, source, model, view, then controller, so the view
    // and controller receive a model that already exists.
    RoomControllerTest() : mView(&mModel), mController(&mView, &mModel)
    {
        mApp.mPictures["images/lamp"] = {40, 30, 0xFFFF0000};
        mApp.mPictures["images/key"] = {20, 20, 0xFF00FF00};
        mApp.mPictures["images/cup"] = {30, 30, 0xFF0000FF};
        // Opening the source first keeps the load thread from blocking; the wait below only waits
        // for it to finish.
        mSource.Open();
        mModel.SetFileSource(&mSource);
        mController.LoadRoom("unused");
        const std::string layout = Write("room.xml", Layout(Item("lamp", "images/lamp", 100, 100) +
                                                            Item("lamp", "images/lamp", 400, 100) +
                                                            Item("key", "images/key", 300, 200) +
                                                            Item("cup", "images/cup", 110, 105)));
        // Two lamps share a name and picture; the cup at 110,105 overlaps the first lamp, which
        // spans 100,100 to 140,130, and the hover test relies on that overlap.
        EXPECT_TRUE(Run("SetLayout('" + layout + "')"));
        WaitUntilLoaded(&mModel);
        // Runs the load's completion, which builds the item index and list.
        mController.UpdateFraction(1.0f);
    }

    // Every run puts the state's own print back first: the chunk's print, which writes into a
    // table read back by Printed, comes after it.
    bool Run(const std::string& chunk)
    {
        const bool ok = mController.GetLuaState().RunString(
            "printed = printed or {} function print(s) printed[#printed + 1] = s end\n" + chunk);
        // PopError takes the message off the Lua stack; it is kept so a failing case can show it
        // and match on it.
        mLastError = ok ? std::string() : mController.GetLuaState().PopError();
        return ok;
    }
    lua_State* L() { return mController.GetLuaState().GetLuaState(); }
    luabind::object Global(const char* name) { return luabind::globals(L())[name]; }
    Lines Printed()
    {
        Lines lines;
        // A default-constructed luabind iterator is the end marker for the walk over the table.
        for (luabind::iterator it(Global("printed")), end; it != end; ++it)
            lines.push_back(luabind::object_cast<std::string>(*it));
        return lines;
    }
    std::vector<bool> Visible()
    {
        std::vector<bool> visible;
        for (const auto& object : mModel.GetObjects())
            visible.push_back(object.isVisible());
        return visible;
    }
    std::string ParticleFile()
    {
        LumoAnimation::ParticleParams params;
        params.mRate = 10;
        // A negative emitter lifetime, a one-second particle life, written into the fixture's
        // folder.
        params.mLifetime = -1.0f;
        params.mLifeMin = params.mLifeMax = 1.0f;
        const std::string path = mFolder / "burst.psi";
        EXPECT_TRUE(LumoAnimation::ParticleFileWriter(params).Save(path));
        return path;
    }
    static std::vector<uint8_t> Bytes(const Lumo::Buffer& buffer)
    {
        // Only the first GetDataLen bytes hold data; mBytes can be longer.
        return std::vector<uint8_t>(buffer.mBytes.begin(), buffer.mBytes.begin() + buffer.GetDataLen());
    }

    RoomTest::LatchSource mSource;
    RoomModel mModel;
    GameScreens::RoomView mView;
    RoomController mController;
    std::string mLastError;
};

TEST_F(RoomControllerTest, TheRoomLuaApiTakesTheRightTypesAndIgnoresOrRefusesTheWrongOnes)
{
    const std::string psi = ParticleFile();
    const struct
    {
        std::string mChunk;
        bool mBadArgument;
        std::function<void()> mCheck;
    } cases[] = {
        {"r = isVisible('LAMP')", false, [&] { EXPECT_TRUE(luabind::object_cast<bool>(Global("r"))); }},
        {"r = isVisible('Images/Key')", false, [&] { EXPECT_TRUE(luabind::object_cast<bool>(Global("r"))); }},
        {"r = isVisible(5)", false, [&] { EXPECT_FALSE(luabind::object_cast<bool>(Global("r"))); }},
        {"r = isVisible('nothing')", false, [&] { EXPECT_FALSE(luabind::object_cast<bool>(Global("r"))); }},
        {"HideItem('lamp') r = isVisible('lamp')", false,
         [&] {
             // HideItem hides only the first matching object, so the second lamp keeps isVisible
             // true.
             EXPECT_EQ((std::vector<bool>{false, true, true, true}), Visible());
             EXPECT_TRUE(luabind::object_cast<bool>(Global("r")));  // the other lamp shows
         }},
        {"HideItem(7) HideItem() HideItem({})", false,
         [&] { EXPECT_EQ((std::vector<bool>{false, true, true, true}), Visible()); }},
        {"ShowItem('LAMP') HideItem('images/key')", false,
         [&] { EXPECT_EQ((std::vector<bool>{true, true, false, true}), Visible()); }},
        {"PlayMessage(12) PlayMessage()", false, [&] { EXPECT_TRUE(mModel.GetMessages().empty()); }},
        {"PlayMessage('The door creaks')", false,
         [&] {
             ASSERT_EQ(1u, mModel.GetMessages().size());
             // PlayMessage holds a message for 150 frames.
             EXPECT_EQ(150, mModel.GetMessages()[0].mHoldFrames);
         }},
        {"PlaySound(5)", true, nullptr},
        {"PlaySound()", true, nullptr},
        {"PlaySound('no such sound')", false, nullptr},
        {"FireParticlesAt('" + psi + "', 10, 20)", false, [&] { EXPECT_EQ(1u, mModel.GetFiredEmitterCount()); }},
        {"FireParticlesAt('" + psi + "', 1e300, -1/0)", false, [&] { EXPECT_EQ(2u, mModel.GetFiredEmitterCount()); }},
        {"FireParticlesAt('" + psi + "', '10', 20)", true, nullptr},
        {"FireParticlesAt('" + psi + "', 10)", true, nullptr},
        {"FireParticlesAt('missing.psi', 1, 2) FireParticlesAt(nil, 1, 2) FireParticlesAt({}, 1, 2)", false,
         [&] { EXPECT_EQ(2u, mModel.GetFiredEmitterCount()); }},
        {"StopParticles()", false, [&] { EXPECT_EQ(0u, mModel.GetFiredEmitterCount()); }},
        {"AnimateItem('key', function(o, t) o:SetAlpha(7) seen = t end)", false,
         [&] {
             // The animation function runs at once with the object and the model's current time.
             EXPECT_EQ(7, mModel.GetObjects()[2].GetAlpha());
             EXPECT_FLOAT_EQ(mModel.GetTime(), luabind::object_cast<float>(Global("seen")));
         }},
        {"AnimateItem(5, function() hit = true end) AnimateItem('key', 5) AnimateItem('nothing', function() hit = "
         "true end)",
         false, [&] { EXPECT_FALSE(Global("hit").is_valid() && luabind::type(Global("hit")) != LUA_TNIL); }},
        {"SetLayout(5) SetLayout()", false, [&] { EXPECT_FALSE(mModel.IsLoading()); }},
        {"SetMouseEnterTable(5) SetMouseLeaveTable('x')", false, nullptr},
    };
    for (const auto& c : cases)
    {
        const bool ok = Run(c.mChunk);
        // A chunk fails exactly when the case expects a bad argument, and its message must say so.
        EXPECT_EQ(c.mBadArgument, !ok) << c.mChunk << ": " << mLastError;
        if (c.mBadArgument)
            EXPECT_NE(std::string::npos, mLastError.find("bad argument")) << c.mChunk << ": " << mLastError;
        if (c.mCheck)
            c.mCheck();
    }
}

TEST_F(RoomControllerTest, ScriptFailuresArePrintedAsTextNeverAsCode)
{
    const std::string hostile = "\"); os.exit(1) --";
    // The C++ literal \\\" becomes \" in the Lua source, which Lua reads as a quote mark inside
    // single quotes, so the raised message equals hostile; level 0 keeps Lua from prefixing a
    // position.
    ASSERT_TRUE(Run("function broken(o, t) error('" + std::string("\\\"); os.exit(1) --") + "', 0) end\n"
                    "function SaveState() error('save failed', 0) end\n"
                    "function LoadState(s) error('" + std::string("\\\"); os.exit(1) --") + "', 0) end"));
    // Runs broken against the first lamp straight away, which prints its error.
    mController.AnimateItem(luabind::object(L(), std::string("lamp")), Global("broken"));
    Lumo::Buffer saved;
    // SaveState's error is printed with its own message.
    mController.SaveState(&saved);
    Lumo::Buffer state;
    // Tag 0 with the string "x" hands the script state to LoadState, then the end tag 1 follows.
    state.WriteLong(0);
    state.WriteString("x");
    state.WriteLong(1);
    mController.LoadState(&state);
    // LoadState's error is printed as a fixed text rather than as its message.
    EXPECT_EQ((Lines{"Error: " + hostile, "Error: save failed", "Error: LoadState throws exception"}), Printed());
}

TEST_F(RoomControllerTest, TheScriptStateIsSavedAsSectionZeroBeforeTheEndTag)
{
    // Expected bytes: tag 0, the script's string, end tag 1.
    Lumo::Buffer expected;
    expected.WriteLong(0);
    expected.WriteString("door=open");
    expected.WriteLong(1);
    Lumo::Buffer end;
    end.WriteLong(1);
    // A nil or non-string result prints an error and saves only the end tag; an empty string also
    // saves only the end tag but prints nothing.
    const struct
    {
        std::string mScript;
        Lumo::Buffer mBytes;
        Lines mPrinted;
    } cases[] = {
        {"function SaveState() return 'door=open' end", expected, {}},
        {"SaveState = nil", end, {}},
        {"function SaveState() return '' end", end, {}},
        {"function SaveState() return nil end", end, {"Error: SaveState throws exception"}},
        {"function SaveState() return {} end", end, {"Error: SaveState throws exception"}},
        // Too long for the string form: refused whole, so nothing after it breaks.
        {"function SaveState() return string.rep('a', 32768) end", end,
         {"Error: SaveState returned 32768 bytes, more than 32767; not saved"}},
        {"function SaveState() return string.rep('a', 32767) end", Lumo::Buffer(), {}},
    };
    for (const auto& c : cases)
    {
        // printed is emptied for each case, so only this save's messages are compared.
        ASSERT_TRUE(Run("printed = {} " + c.mScript));
        Lumo::Buffer buffer;
        mController.SaveState(&buffer);
        // An empty expected buffer marks the 32767-byte case, which is checked by length: 4 for
        // the tag, 2 for the string's length, 32767 characters and 4 for the end tag, 32777 in
        // all.
        if (c.mBytes.GetDataLen() > 0)
            EXPECT_EQ(Bytes(c.mBytes), Bytes(buffer)) << c.mScript;
        else
            EXPECT_EQ(4 + 2 + 32767 + 4, buffer.GetDataLen()) << c.mScript;
        EXPECT_EQ(c.mPrinted, Printed()) << c.mScript;
    }
}

TEST_F(RoomControllerTest, LoadingTheScriptStateHandsOnSectionsAndSurvivesDamage)
{
    // A second controller on the same view and model, with its own Lua state.
    SectionController controller(&mView, &mModel);
    controller.LoadRoom("unused");
    ASSERT_TRUE(controller.GetLuaState().RunString("loaded = {} function LoadState(s) loaded[#loaded + 1] = s end"));
    auto loaded = [&] {
        Lines lines;
        for (luabind::iterator it(luabind::globals(controller.GetLuaState().GetLuaState())["loaded"]), end; it != end;
             ++it)
            lines.push_back(luabind::object_cast<std::string>(*it));
        controller.GetLuaState().RunString("loaded = {}");
        return lines;
    };
    Lumo::Buffer buffer;
    // Tag 7 with body 123 goes to LoadStateSection, tag 0 hands "first" to LoadState, and the end
    // tag 1 stops reading, so the section after it never reaches the script.
    buffer.WriteLong(7);
    buffer.WriteLong(123);
    buffer.WriteLong(0);
    buffer.WriteString("first");
    buffer.WriteLong(1);
    buffer.WriteLong(0);
    buffer.WriteString("after the end");
    controller.LoadState(&buffer);
    EXPECT_EQ((Lines{"first"}), loaded());
    EXPECT_EQ((std::vector<int>{7}), controller.mSections);

    // Mutations of a good file: whatever they do, the reading ends.
    std::mt19937 random(103);
    const std::vector<uint8_t> good = Bytes(buffer);
    // 2000 rounds from a fixed seed, each applying up to three edits that either overwrite a
    // random byte or cut the data at a random point; only that the reading ends is checked.
    for (int round = 0; round < 2000; ++round)
    {
        std::vector<uint8_t> bytes = good;
        for (int e = 0; e < 3 && !bytes.empty(); ++e)
        {
            const size_t at = random() % bytes.size();
            if (random() % 2)
                bytes[at] = static_cast<uint8_t>(random());
            else
                bytes.resize(at);
        }
        Lumo::Buffer damaged;
        damaged.SetData(bytes);
        controller.LoadState(&damaged);
    }
    loaded();
    // A null buffer is accepted as well.
    controller.LoadState(nullptr);
}

TEST_F(RoomControllerTest, HoverCallsEnterAndLeaveByImagePathInKeyOrder)
{
    // Keys are image paths matched regardless of case; the name key lamp and the non-function
    // value under other are never called.
    ASSERT_TRUE(Run("log = {}\n"
                    "local function note(text) return function() log[#log + 1] = text end end\n"
                    "SetMouseEnterTable{ ['images/lamp'] = note('enter lamp'), ['IMAGES/KEY'] = note('enter key'),\n"
                    "                    ['images/cup'] = note('enter cup'), lamp = note('by name'), other = 5 }\n"
                    "SetMouseLeaveTable{ ['images/lamp'] = note('leave lamp'), ['images/cup'] = note('leave cup') }"));
    auto log = [&] {
        Lines lines;
        for (luabind::iterator it(Global("log")), end; it != end; ++it)
            lines.push_back(luabind::object_cast<std::string>(*it));
        Run("log = {}");
        return lines;
    };
    mModel.GetObjects()[2].SetVisible(false);  // visibility is not asked
    const struct
    {
        int mX, mY;
        Lines mLog;
    } moves[] = {
        {90, 95, {"enter lamp"}},
        {95, 95, {}},                          // still over the same lamp
        {115, 108, {}},                        // the cup over it, but the lamp is still hovered
        {122, 110, {"leave lamp", "enter cup"}},
        {400, 100, {"leave cup", "enter lamp"}},  // the second lamp, by its image path
        {300, 200, {"leave lamp", "enter key"}},
        {700, 700, {}},                        // the key has no leave function
        {112, 106, {"enter cup"}},             // the lamp comes first in the file, the cup's key first
    };
    for (const auto& move : moves)
    {
        // A move reports the previous object's leave before the new object's enter, and reading
        // the log clears it.
        mController.OnMouseMove(move.mX, move.mY);
        EXPECT_EQ(move.mLog, log()) << move.mX << "," << move.mY;
    }
    // After the last move the cup, index 3, is hovered.
    EXPECT_EQ(3, mController.GetHoveredObject());
}

TEST_F(RoomControllerTest, AButtonReleasedOverTheRoomResumesTheGame)
{
    RoomTest::FakeServices services;
    // A button release anywhere over the room records one unpause with the services.
    mController.OnMouseUp(10, 10, 1, 1);
    EXPECT_EQ(std::vector<bool>{false}, services.mPauses);
}

TEST_F(RoomControllerTest, HintLayoutCompletionAndNamesReachTheScript)
{
    ASSERT_TRUE(Run("hints = 0 function OnHintPressed() hints = hints + 1 error('swallowed') end\n"
                    "DoorName = 'Oak Door'"));
    // OnHintPressed is called on each hint even though it raises, and the error does not stop the
    // second call.
    mController.OnHint();
    mController.OnHint();
    EXPECT_EQ(2, luabind::object_cast<int>(Global("hints")));
    // ResolveName gives a global's value only when it is a string, and otherwise the name itself.
    EXPECT_EQ("Oak Door", mController.ResolveName("DoorName"));
    EXPECT_EQ("hints", mController.ResolveName("hints"));  // not a string
    EXPECT_EQ("Nobody", mController.ResolveName("Nobody"));
    // The load's completion built the index and a list of every item.
    EXPECT_EQ(3u, mModel.GetItemIndex().size());
    EXPECT_EQ(3u, mModel.GetItemList().size());
}

TEST_F(RoomControllerTest, SoundsArePlayedOnceAndTheirIdsGoBack)
{
    auto manager = std::make_unique<Lumo::DSoundManager>(Platform::SoundDevice::OpenNull(), false, mClock);
    Lumo::DSoundManager* sounds = manager.get();
    mApp.mSoundManager = std::move(manager);
    Write("creak.wav", RoomTest::SilentWave());
    const std::string path = mFolder / "creak";  // the sound manager finds the file's kind
    {
        // The controller is scoped so the test can check that destroying it releases its sound id.
        RoomController controller(&mView, &mModel);
        controller.PlaySound(path);
        // A missing file adds no sample, so only one sample exists.
        controller.PlaySound(mFolder / "missing");
        ASSERT_EQ(1u, mApp.mSamples.size());
        EXPECT_EQ(1, sounds->GetNumSounds());
        // The silent sound has finished, so Update releases its id.
        controller.Update();
        EXPECT_EQ(0, sounds->GetNumSounds());
        controller.PlaySound(path);
        EXPECT_EQ(1, sounds->GetNumSounds());
    }
    EXPECT_EQ(0, sounds->GetNumSounds());  // released with the controller
    mApp.mSoundManager.reset();
}
} // namespace

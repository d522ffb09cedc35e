/*
 * Checks how BassMusicInterface drives the BASS library through a table of recording entry points
 * registered with Platform::OverrideMusicModule under "bass.dll". Each library call becomes one
 * text line in gCalls, and the tests compare those lines with expected sequences. FakeExports
 * builds the 2.x or 1.x export set and can drop names from it. The fixture's Make installs that
 * set, constructs the interface, then clears the log so only later calls are checked. gActive
 * supplies the state that BASS_ChannelIsActive reports, gNextHandle hands out handles in load
 * order, and the fixture destructor removes the module override after each test.
 */
#include "MusicTestFiles.h"

#include "framework/media/BassMusicInterface.h"
#include "platform/MusicLibrary.h"
#include "support/CapturedStderr.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <map>

using namespace Platform::Bass;
using Lumo::BassMusicInterface;
using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::Not;

// The interface against a recording stand-in for the library: every call it makes is logged.
namespace
{
// Construction and earlier steps also append here, so each test clears the log right before the
// step whose calls it compares.
std::vector<std::string> gCalls;
// The first successful load in a test gets handle 100 and the second gets 101, which is why
// expected lines name those numbers; the fixture resets the counter.
DWORD gNextHandle = 100;
// Handles never set here read back as 0 through operator[].
std::map<DWORD, DWORD> gActive; // the state "BASS_ChannelIsActive" reports per handle

template <typename... Args>
void Log(const char* name, Args... args)
{
    // As the expected strings show, each line is the call name followed by its arguments,
    // separated by spaces.
    SoundTest::LogCall(gCalls, name, args...);
}

// Returning 1 reports success, so construction carries on to the SetConfig and Start calls the
// start-up test expects; the pointer arguments are not logged.
BOOL Init(int device, DWORD freq, DWORD flags, void*, void*)
{
    Log("Init", device, freq, flags);
    return 1;
}
BOOL Init1(int device, DWORD freq, DWORD flags, void*)
{
    Log("Init1", device, freq, flags);
    return 1;
}
BOOL Free() { Log("Free"); return 1; }
BOOL Stop() { Log("Stop"); return 1; }
BOOL Start() { Log("Start"); return 1; }
BOOL SetGlobalVolumes(int music, int sample, int stream)
{
    Log("SetGlobalVolumes", music, sample, stream);
    return 1;
}
// Echoes the requested value back as the result.
DWORD SetConfig(DWORD option, DWORD value)
{
    Log("SetConfig", option, value);
    return value;
}
BOOL ChannelStop(DWORD h) { Log("ChannelStop", h); return 1; }
BOOL ChannelPlay(DWORD h, BOOL restart) { Log("ChannelPlay", h, restart); return 1; }
BOOL ChannelPause(DWORD h) { Log("ChannelPause", h); return 1; }
BOOL ChannelSetAttributes(DWORD h, int freq, int volume, int pan)
{
    Log("ChannelSetAttributes", h, freq, volume, pan);
    return 1;
}
// Logged by hand in hex through PRIx64, so 5000 shows as 0x1388 and a sign-extended module
// position shows as 0xffffffff80000003.
BOOL ChannelSetPosition(DWORD h, QWORD position)
{
    char text[32];
    std::snprintf(text, sizeof(text), "0x%" PRIx64, position);
    gCalls.push_back("ChannelSetPosition " + std::to_string(h) + " " + text);
    return 1;
}
// Not logged, so the state queries made by IsPlaying, PauseAllMusic and ResumeAllMusic never
// appear in expected call lists.
DWORD ChannelIsActive(DWORD h) { return gActive[h]; }
BOOL ChannelSetFlags(DWORD h, DWORD flags) { Log("ChannelSetFlags", h, flags); return 1; }
// Data that begins with "bad" is refused as the library would.
DWORD Loaded(const void* data)
{
    // Reads exactly three bytes, so every file the tests load has at least three; a refusal
    // returns 0 before the increment and uses up no handle.
    return std::string(static_cast<const char*>(data), 3) == "bad" ? 0 : gNextHandle++;
}
// The 2.x form carries a trailing freq argument that MusicLoad1 lacks, and that argument shows in
// the log; the data pointer is never logged.
DWORD MusicLoad(BOOL memory, const void* data, DWORD offset, DWORD length, DWORD flags, DWORD freq)
{
    Log("MusicLoad", memory, offset, length, flags, freq);
    return Loaded(data);
}
DWORD MusicLoad1(BOOL memory, const void* data, DWORD offset, DWORD length, DWORD flags)
{
    Log("MusicLoad1", memory, offset, length, flags);
    return Loaded(data);
}
BOOL MusicFree(DWORD h) { Log("MusicFree", h); return 1; }
BOOL MusicSetAttribute(DWORD h, DWORD attribute, DWORD value)
{
    Log("MusicSetAttribute", h, attribute, value);
    return 1;
}
DWORD StreamCreateFile(BOOL memory, const void* data, DWORD offset, DWORD length, DWORD flags)
{
    Log("StreamCreateFile", memory, offset, length, flags);
    return Loaded(data);
}
BOOL StreamFree(DWORD h) { Log("StreamFree", h); return 1; }
// Bound to BASS_SetVolume and to every kLookedUpOnly name, so the interface may resolve them, but
// any call through one fails the test.
int NeverCalled() { ADD_FAILURE() << "an entry point the program must not call was called"; return 0; }

// Wraps each typed function into the Platform::MusicProc that an export entry stores.
template <typename F>
Platform::MusicProc P(F f)
{
    return SoundTest::AsProc(f);
}

// Thirty-one names the interface may look up but which these tests never expect to be called.
const char* const kLookedUpOnly[] = {
    "BASS_GetVolume", "BASS_GetInfo", "BASS_GetVersion", "BASS_ChannelGetAttributes", "BASS_ChannelGetPosition",
    "BASS_ChannelSlideAttributes", "BASS_ChannelIsSliding", "BASS_ChannelGetLevel", "BASS_ChannelSetSync",
    "BASS_ChannelRemoveSync", "BASS_ChannelGetData", "BASS_ChannelBytes2Seconds", "BASS_FXSetParameters",
    "BASS_FXGetParameters", "BASS_ChannelSetFX", "BASS_ChannelRemoveFX", "BASS_MusicGetAttribute",
    "BASS_StreamCreate", "BASS_MusicGetOrders", "BASS_MusicGetOrderPosition", "BASS_SampleLoad", "BASS_SampleFree",
    "BASS_SampleSetInfo", "BASS_SampleGetInfo", "BASS_SampleGetChannel", "BASS_SampleStop", "BASS_ErrorGetCode",
    "BASS_GetConfig", "BASS_PluginLoad", "BASS_ChannelGetLength", "BASS_ChannelPreBuf"};

// The library's exports: the 2.x form, or the 1.x one (no "BASS_SetConfig"); `omit` names are absent.
std::vector<Platform::MusicExport> FakeExports(bool version2, std::vector<std::string> omit = {})
{
    // Eighteen core entries; the 2.x and 1.x forms differ only in the Init and MusicLoad
    // signatures bound here.
    std::vector<Platform::MusicExport> exports = {
        {"BASS_Init", version2 ? P(&Init) : P(&Init1)},
        {"BASS_Free", P(&Free)},
        {"BASS_Stop", P(&Stop)},
        {"BASS_Start", P(&Start)},
        {"BASS_SetGlobalVolumes", P(&SetGlobalVolumes)},
        {"BASS_SetVolume", P(&NeverCalled)},
        {"BASS_ChannelStop", P(&ChannelStop)},
        {"BASS_ChannelPlay", P(&ChannelPlay)},
        {"BASS_ChannelPause", P(&ChannelPause)},
        {"BASS_ChannelSetAttributes", P(&ChannelSetAttributes)},
        {"BASS_ChannelSetPosition", P(&ChannelSetPosition)},
        {"BASS_ChannelIsActive", P(&ChannelIsActive)},
        {"BASS_ChannelSetFlags", P(&ChannelSetFlags)},
        {"BASS_MusicLoad", version2 ? P(&MusicLoad) : P(&MusicLoad1)},
        {"BASS_MusicFree", P(&MusicFree)},
        {"BASS_MusicSetAttribute", P(&MusicSetAttribute)},
        {"BASS_StreamCreateFile", P(&StreamCreateFile)},
        {"BASS_StreamFree", P(&StreamFree)},
    };
    // With the 31 names below, the 2.x set totals 18 + 1 + 31 = 50 exports, and the 1.x set totals
    // 49.
    if (version2)
        exports.push_back({"BASS_SetConfig", P(&SetConfig)});
    for (const char* name : kLookedUpOnly)
        exports.push_back({name, P(&NeverCalled)});
    // Names in `omit` are matched by exact string equality, and naming an export that is absent
    // removes nothing.
    std::vector<Platform::MusicExport> kept;
    for (const auto& entry : exports)
    {
        if (std::find(omit.begin(), omit.end(), entry.mName) == omit.end())
            kept.push_back(entry);
    }
    return kept;
}

class BassMusicInterfaceTest : public testing::Test
{
protected:
    // The globals live at namespace scope and outlive each test, so they are reset here. "bad
    // stream" begins with "bad", so Loaded refuses it.
    BassMusicInterfaceTest()
    {
        gCalls.clear();
        gActive.clear();
        gNextHandle = 100;
        mFolder.Write("music/theme.ogg", "ogg bytes");
        mFolder.Write("music/theme.mod", "module bytes");
        mFolder.Write("music/bad.ogg", "bad stream");
    }
    // The override holds the address of mExports, which dies with this fixture, so it is removed
    // before the next test.
    ~BassMusicInterfaceTest() override { Platform::ClearMusicModuleOverrides(); }

    // The override must be in place before construction because the constructor binds the library.
    // The log is cleared afterwards so start-up calls such as Init and Start are left out.
    std::unique_ptr<BassMusicInterface> Make(bool version2 = true, std::vector<std::string> omit = {})
    {
        mExports = FakeExports(version2, std::move(omit));
        Platform::OverrideMusicModule("bass.dll", &mExports);
        auto music = std::make_unique<BassMusicInterface>(nullptr);
        gCalls.clear();
        return music;
    }

    // The volume of the last channel-volume call, or -1.
    static int LastVolume()
    {
        // Scans from the newest line backwards and matches only lines whose freq is -1 and pan is
        // -101; for example "ChannelSetAttributes 100 -1 30 -101" yields 30.
        for (auto line = gCalls.rbegin(); line != gCalls.rend(); ++line)
        {
            int handle = 0;
            int volume = 0;
            if (std::sscanf(line->c_str(), "ChannelSetAttributes %d -1 %d -101", &handle, &volume) == 2)
                return volume;
        }
        return -1;
    }

    SoundTest::DataFolder mFolder;
    std::vector<Platform::MusicExport> mExports;
};
} // namespace

TEST_F(BassMusicInterfaceTest, TheTwoFormsStartSetVolumesAndStopTheirOwnWay)
{
    struct Case
    {
        bool version2;
        std::vector<std::string> start;
        std::vector<std::string> setVolume;
        DWORD moduleFlags;
    };
    // The 2.x row expects Init on device 1 with two SetConfig calls, and the 1.x row expects
    // device -1 with none. SetVolume(1.0) shows up as 100 in both 2.x SetConfig calls and as 40 in
    // the 1.x SetGlobalVolumes call.
    const Case cases[] = {
        {true, {"Init 1 44100 0", "SetConfig 0 2000", "Start"}, {"SetConfig 6 100", "SetConfig 5 100"}, 0x204},
        {false, {"Init1 -1 44100 0", "Start"}, {"SetGlobalVolumes 40 40 40"}, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version2 ? "2.x" : "1.x");
        // Built inline rather than through Make, because the constructor's own calls are what this
        // loop compares.
        mExports = FakeExports(c.version2);
        Platform::OverrideMusicModule("bass.dll", &mExports);
        gCalls.clear();
        auto music = std::make_unique<BassMusicInterface>(nullptr);
        EXPECT_EQ(gCalls, c.start);
        EXPECT_EQ(music->mMusicLoadFlags, c.moduleFlags);
        gCalls.clear();
        music->SetVolume(1.0);
        EXPECT_EQ(gCalls, c.setVolume);
        gCalls.clear();
        // Destruction issues Stop and then Free in both forms.
        music.reset();
        EXPECT_THAT(gCalls, ElementsAre("Stop", "Free"));
    }
}

TEST_F(BassMusicInterfaceTest, SongsLoadAsStreamsOrModulesByExtension)
{
    // Extensions match regardless of case: ogg, wav and mp3 load as streams, while mod, it and a
    // name without an extension load as modules.
    const std::pair<const char*, bool> cases[] = {
        {"theme.ogg", true}, {"theme.WAV", true}, {"theme.mp3", true},
        {"theme.MOD", false}, {"theme.it", false}, {"theme", false}};
    auto music = Make();
    int id = 0;
    for (const auto& [name, stream] : cases)
    {
        SCOPED_TRACE(name);
        mFolder.Write(std::string("music/") + name, "song");
        gCalls.clear();
        // The file is written under "music/", but LoadMusic is given a backslash path and still
        // finds it.
        ASSERT_TRUE(music->LoadMusic(++id, std::string("music\\") + name));
        // From memory, offset 0, the file's length; modules with the load flags.
        EXPECT_THAT(gCalls, ElementsAre(stream ? "StreamCreateFile 1 0 4 0" : "MusicLoad 1 0 4 516 0"));
        const Lumo::MusicTrack& track = music->mMusicMap.at(id);
        // GetHandle returns the stream handle for a stream and the module handle otherwise.
        EXPECT_EQ(track.GetHandle(), stream ? track.mHStream : track.mHMusic);
        EXPECT_EQ(track.mFileData.size(), stream ? 4u : 0u); // a stream keeps its file while it lives
        // A freshly loaded track starts silent with a cap of 1.0.
        EXPECT_EQ(track.mVolume, 0.0);
        EXPECT_EQ(track.mVolumeCap, 1.0);
    }
    // A missing file fails before any library call. bad.ogg reaches StreamCreateFile, which
    // returns 0, and neither failure adds id 10.
    EXPECT_FALSE(music->LoadMusic(10, "music\\missing.ogg"));
    EXPECT_FALSE(music->LoadMusic(10, "music\\bad.ogg")); // the library refused it
    EXPECT_EQ(music->mMusicMap.count(10), 0u);
}

TEST_F(BassMusicInterfaceTest, PlayingAStreamRestartsAndPositionsByOffset)
{
    struct Case
    {
        int offset;
        bool noLoop;
        std::vector<std::string> calls;
    };
    // An offset of -1 plays without restart, while 0 and above restart; 5000 also sets the
    // position to 0x1388. noLoop turns the flags from 4 into 0.
    const Case cases[] = {
        {-1, false, {"ChannelSetFlags 100 4", "ChannelPlay 100 0"}},
        {0, false, {"ChannelSetFlags 100 4", "ChannelPlay 100 1"}},
        {5000, true, {"ChannelSetFlags 100 0", "ChannelPlay 100 1", "ChannelSetPosition 100 0x1388"}},
    };
    auto music = Make();
    ASSERT_TRUE(music->LoadMusic(1, "music\\theme.ogg"));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.offset);
        gCalls.clear();
        music->PlayMusic(1, c.offset, c.noLoop);
        // Every play begins with a volume-only call at 100 and a ChannelStop, whatever the offset.
        std::vector<std::string> expected = {"ChannelSetAttributes 100 -1 100 -101", "ChannelStop 100"};
        expected.insert(expected.end(), c.calls.begin(), c.calls.end());
        EXPECT_EQ(gCalls, expected);
        EXPECT_EQ(music->mMusicMap.at(1).mStopOnFade, c.noLoop);
    }
}

TEST_F(BassMusicInterfaceTest, AModulePlaysFromAnOrderWithItsSignExtendedPosition)
{
    auto music = Make();
    ASSERT_TRUE(music->LoadMusic(1, "music\\theme.mod"));
    gCalls.clear();
    // Order 3 becomes 0x80000003, sign-extended to 64 bits. 33284 is 0x8204, the 0x204 load flags
    // with 0x8000 added, and the channel is stopped twice before the position is set.
    music->PlayMusic(1, 3, false);
    EXPECT_THAT(gCalls, ElementsAre("ChannelSetAttributes 100 -1 100 -101", "ChannelStop 100", "ChannelStop 100",
                                    "ChannelSetPosition 100 0xffffffff80000003", "ChannelSetFlags 100 33284",
                                    "ChannelPlay 100 0"));
    gCalls.clear();
    music->FadeIn(1, -1, 0.01, true); // no explicit start: the module plays on from the start
    EXPECT_THAT(gCalls, ElementsAre("ChannelStop 100", "ChannelSetAttributes 100 -1 100 -101", "ChannelPlay 100 1"));
    gCalls.clear();
    // Contains checks only that this one flags call occurs among the calls FadeIn makes.
    music->FadeIn(1, 2, 0.01, true);
    EXPECT_THAT(gCalls, Contains("ChannelSetFlags 100 512"));
    gCalls.clear();
    // The amplify value is scaled by 100, so 0.5 is sent as 50 with attribute 0.
    music->SetMusicAmplify(1, 0.5);
    EXPECT_THAT(gCalls, ElementsAre("MusicSetAttribute 100 0 50"));
}

TEST_F(BassMusicInterfaceTest, FadesMoveOnceAnUpdate)
{
    auto music = Make();
    ASSERT_TRUE(music->LoadMusic(1, "music\\theme.ogg"));
    ASSERT_TRUE(music->LoadMusic(2, "music\\theme.mod"));

    // In from silence at 0.01: full after 100 updates, and then the fade is over.
    music->FadeIn(1, -1, 0.01, false);
    // Steps of 0.01 from 0 reach 1.0 only on the 100th update, so after 99 the volume is still
    // below 100.
    for (int i = 0; i < 99; ++i)
        music->Update();
    EXPECT_LT(LastVolume(), 100);
    music->Update();
    EXPECT_EQ(LastVolume(), 100);
    gCalls.clear();
    // Once the fade reaches its target, Update makes no library calls at all.
    music->Update();
    EXPECT_THAT(gCalls, IsEmpty());

    // A maximum set before holds the fade.
    music->StopMusic(1);
    // With a cap of 0.5, steps of 0.01 stop at 0.5 after 50 updates; the remaining 10 confirm the
    // volume holds and the step is cleared.
    music->SetSongMaxVolume(1, 0.5);
    music->FadeIn(1, -1, 0.01, false);
    for (int i = 0; i < 60; ++i)
        music->Update();
    EXPECT_EQ(music->mMusicMap.at(1).mVolume, 0.5);
    EXPECT_EQ(music->mMusicMap.at(1).mVolumeAdd, 0.0);

    // Out with the stop flag at 0.02 from full: silent and stopped on the 50th update.
    music->SetSongMaxVolume(1, 1.0);
    // Playing restores full volume under the 1.0 cap, so steps of 0.02 need exactly 50 updates to
    // reach 0, and only then is the channel stopped and set to 0.
    music->PlayMusic(1, 0, false);
    music->FadeOut(1, true, 0.02);
    gCalls.clear();
    for (int i = 0; i < 49; ++i)
        music->Update();
    EXPECT_THAT(gCalls, Not(Contains("ChannelStop 100")));
    gCalls.clear();
    music->Update();
    EXPECT_THAT(gCalls, ElementsAre("ChannelStop 100", "ChannelSetAttributes 100 -1 0 -101"));

    // A song already silent gets no step.
    music->FadeOut(2, true, 0.02);
    // Song 2 was loaded but never played, so its volume is 0.
    EXPECT_EQ(music->mMusicMap.at(2).mVolumeAdd, 0.0);

    // All out without the flag at 0.004: silence after 250 updates, the channels left running.
    music->PlayMusic(1, 0, false);
    // Steps of 0.004 from 1.0 take 250 updates to reach 0; without the stop flag no ChannelStop is
    // issued.
    music->PlayMusic(2, 0, false);
    music->FadeOutAll(false, 0.004);
    gCalls.clear();
    for (int i = 0; i < 250; ++i)
        music->Update();
    EXPECT_EQ(music->mMusicMap.at(1).mVolume, 0.0);
    EXPECT_EQ(music->mMusicMap.at(2).mVolume, 0.0);
    EXPECT_THAT(gCalls, Not(Contains(testing::HasSubstr("ChannelStop"))));
}

TEST_F(BassMusicInterfaceTest, AMaximumBelowThePlayingVolumeTakesHoldAtOnce)
{
    auto music = Make();
    ASSERT_TRUE(music->LoadMusic(1, "music\\theme.ogg"));
    music->PlayMusic(1, 0, false);
    gCalls.clear();
    music->SetSongMaxVolume(1, 0.3);
    // The cap falls below the playing volume of 100, so the lower value is sent at once rather
    // than on the next Update.
    EXPECT_THAT(gCalls, ElementsAre("ChannelSetAttributes 100 -1 30 -101"));
    music->PlayMusic(1, 0, false);
    // A later play starts at the cap of 30 instead of 100.
    EXPECT_EQ(LastVolume(), 30); // plays at its maximum
}

TEST_F(BassMusicInterfaceTest, ASecondLoadIntoAUsedIdKeepsTheFirstAndFreesTheNew)
{
    auto music = Make();
    ASSERT_TRUE(music->LoadMusic(1, "music\\theme.ogg"));
    gCalls.clear();
    EXPECT_TRUE(music->LoadMusic(1, "music\\theme.mod"));
    // The new file, "module bytes" of length 12, loads as handle 101 and is freed right away; the
    // call still returns true and id 1 keeps stream 100.
    EXPECT_THAT(gCalls, ElementsAre("MusicLoad 1 0 12 516 0", "MusicFree 101"));
    EXPECT_EQ(music->mMusicMap.at(1).mHStream, 100u);
    gCalls.clear();
    EXPECT_TRUE(music->LoadMusic(1, "music\\theme.ogg"));
    // Frees the 9-byte "ogg bytes" stream at handle 102 with StreamFree, the free call that
    // matches a stream.
    EXPECT_THAT(gCalls, ElementsAre("StreamCreateFile 1 0 9 0", "StreamFree 102"));
}

TEST_F(BassMusicInterfaceTest, PauseAndResumeAllFollowTheChannelStates)
{
    auto music = Make();
    ASSERT_TRUE(music->LoadMusic(1, "music\\theme.ogg"));
    ASSERT_TRUE(music->LoadMusic(2, "music\\theme.ogg"));
    ASSERT_TRUE(music->LoadMusic(3, "music\\theme.ogg"));
    // Ids 1 to 3 received handles 100 to 102 in load order.
    gActive = {{100, kActivePlaying}, {101, kActivePaused}, {102, kActiveStopped}};
    gCalls.clear();
    music->PauseAllMusic();
    // Only the channel reported as playing is paused.
    EXPECT_THAT(gCalls, ElementsAre("ChannelPause 100"));
    gCalls.clear();
    music->ResumeAllMusic();
    // Only the paused channel is resumed, without restart.
    EXPECT_THAT(gCalls, ElementsAre("ChannelPlay 101 0"));
    EXPECT_TRUE(music->IsPlaying(1));
    EXPECT_FALSE(music->IsPlaying(2)); // paused is not playing
    EXPECT_FALSE(music->IsPlaying(9));

    gCalls.clear();
    music->UnloadMusic(2);
    // The channel is stopped before its stream is freed.
    EXPECT_THAT(gCalls, ElementsAre("ChannelStop 101", "StreamFree 101"));
    gCalls.clear();
    music->UnloadMusic(2); // no longer there: nothing
    music->PlayMusic(2, 0, false);
    music->FadeIn(2, -1, 0.1, false);
    // No call on a removed id reaches the library, not even a state query.
    EXPECT_THAT(gCalls, IsEmpty());
    music->UnloadAllMusic();
    // Every remaining channel is stopped first, then each one is freed, in handle order.
    EXPECT_THAT(gCalls, ElementsAre("ChannelStop 100", "ChannelStop 102", "StreamFree 100", "StreamFree 102"));
    EXPECT_TRUE(music->mMusicMap.empty());
}

TEST_F(BassMusicInterfaceTest, AMissingLibraryOrEntryPointLeavesTheInterfaceSilent)
{
    struct Case
    {
        std::vector<std::string> omit;
        bool silent;
        const char* message;
    };
    // Leaving out a required entry leaves mBass null and prints the named message. Optional names
    // may be left out, and only one of BASS_SetGlobalVolumes and BASS_SetVolume is needed.
    const Case cases[] = {
        {{"BASS_ChannelPlay"}, true, "BASS_ChannelPlay function not found in bass.dll"},
        {{"BASS_SetGlobalVolumes", "BASS_SetVolume"}, true,
         "Neither BASS_SetGlobalVolumes or BASS_SetVolume found in bass.dll"},
        {{"BASS_ChannelGetLength", "BASS_PluginLoad"}, false, ""}, // optional
        {{"BASS_SetGlobalVolumes"}, false, ""},                      // "BASS_SetVolume" serves
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.omit.front());
        // Only construction is captured, since that is where binding problems are reported.
        TestSupport::CaptureStderr();
        auto music = Make(true, c.omit);
        const std::string errors = TestSupport::GetCapturedStderr();
        EXPECT_EQ(music->mBass == nullptr, c.silent);
        EXPECT_EQ(music->LoadMusic(1, "music\\theme.ogg"), !c.silent);
        if (c.silent)
            EXPECT_THAT(errors, testing::HasSubstr(c.message));
    }

    // No library at all: silent too, and every call harmless.
    Platform::OverrideMusicModule("bass.dll", nullptr);
    // A null override means no module is found under "bass.dll".
    TestSupport::CaptureStderr();
    BassMusicInterface music(nullptr);
    EXPECT_THAT(TestSupport::GetCapturedStderr(), testing::HasSubstr("Can't find bass.dll."));
    EXPECT_FALSE(music.LoadMusic(1, "music\\theme.ogg"));
    music.SetVolume(0.5);
    music.FadeOutAll(true, 0.1);
    music.Update();
    music.StopAllMusic();
    EXPECT_FALSE(music.IsPlaying(1));
}

TEST_F(BassMusicInterfaceTest, TheOneBindingIsSharedByReference)
{
    mExports = FakeExports(true);
    Platform::OverrideMusicModule("bass.dll", &mExports);
    // Repeated calls return the same binding, and the two Release calls below match the two Gets.
    Lumo::BASS_INSTANCE* first = Lumo::GetBassInstance();
    Lumo::BASS_INSTANCE* second = Lumo::GetBassInstance();
    EXPECT_EQ(first, second);
    EXPECT_TRUE(first->mVersion2);
    // Fifty equals the 18 core names plus BASS_SetConfig plus the 31 lookup-only names of the 2.x
    // export set.
    EXPECT_EQ(first->mEntryPoints.size(), 50u);
    Lumo::ReleaseBassInstance();
    Lumo::ReleaseBassInstance();

    // The 1.x form has no 2.x entry points even where the module exports them.
    mExports = FakeExports(false);
    Platform::OverrideMusicModule("bass.dll", &mExports);
    // LoadBassLibrary binds the given path directly instead of going through GetBassInstance.
    auto binding = Lumo::LoadBassLibrary(".\\bass.dll");
    EXPECT_FALSE(binding->mVersion2);
    EXPECT_EQ(binding->BASS_ChannelGetLength, nullptr);
}

/*
 * Tests the FMOD music interface and the sound manager's use of it by registering a table of named
 * entry points as the module fmod.dll, so the interface's lookups resolve to the functions below.
 * Each function appends its name and arguments to gCalls and returns a fixed result, while
 * gChannelPlaying and gSongPlaying decide what the playing queries answer. Tests clear gCalls
 * after setup and then match the exact call sequence. The fixture resets this shared state,
 * installs the override before building the interface, and destroys the interface before clearing
 * the overrides.
 */
#include "MusicTestFiles.h"

#include "framework/media/DSoundManager.h"
#include "framework/media/FModMusicInterface.h"
#include "platform/ClockSource.h"
#include "platform/MusicLibrary.h"
#include "platform/SoundDevice.h"
#include "support/CapturedStderr.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

using namespace Platform::Fmod;
using Lumo::FModMusicInterface;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

// The FMOD interface against a recording stand-in for the library.
namespace
{
// Calls in the order made, as "Name arg arg", which is what the ElementsAre matchers compare
// against.
std::vector<std::string> gCalls;
// PlaySound marks a channel playing and nothing marks it stopped, so IsPlaying still answers true
// after a StopSound.
std::map<int, bool> gChannelPlaying;
bool gSongPlaying = false;
// Distinct non-null handles handed out by the load functions; SongPlaying answers true only for
// kSong.
Sample* const kSample = reinterpret_cast<Sample*>(0x1000);
Song* const kSong = reinterpret_cast<Song*>(0x2000);

// Forwards the name and arguments to SoundTest::LogCall, which appends one formatted entry to
// gCalls.
template <typename... Args>
void Log(const char* name, Args... args)
{
    SoundTest::LogCall(gCalls, name, args...);
}

signed char SetBufferSize(int ms) { Log("SetBufferSize", ms); return 1; }
signed char SetHwnd(void*) { Log("SetHWND"); return 1; }
signed char Init(int rate, int channels, unsigned flags) { Log("Init", rate, channels, flags); return 1; }
void Close() { Log("Close"); }
Sample* SampleLoad(int, const char*, unsigned mode, int, int length)
{
    Log("Sample_Load", mode, length);
    return kSample;
}
Sample* SampleAlloc(int, int, unsigned, int, int, int, int) { return nullptr; }
void SampleFree(Sample*) { Log("Sample_Free"); }
// The cache write locks the sample: refused here, so nothing is written.
signed char SampleLock(Sample*, int, int, void**, void**, unsigned*, unsigned*) { return 0; }
signed char SampleUnlock(Sample*, void*, void*, unsigned, unsigned) { return 0; }
signed char SetLoopPoints(Sample*, int, int) { return 1; }
unsigned GetLength(Sample*) { return 100; }
// Only the frequency is filled in, and only when the caller asks for it.
signed char GetDefaults(Sample*, int* freq, int*, int*, int*)
{
    if (freq != nullptr)
        *freq = 22050;
    return 1;
}
unsigned GetMode(Sample*) { return kMono | k16Bits; }
int PlaySound(int channel, Sample*)
{
    Log("PlaySound", channel);
    gChannelPlaying[channel] = true;
    return channel;
}
signed char StopSound(int channel) { Log("StopSound", channel); return 1; }
signed char SetVolume(int channel, int volume) { Log("SetVolume", channel, volume); return 1; }
signed char SetPaused(int channel, int paused) { Log("SetPaused", channel, paused); return 1; }
signed char SetLoopMode(int channel, unsigned mode) { Log("SetLoopMode", channel, mode); return 1; }
signed char IsPlaying(int channel) { Log("IsPlaying", channel); return gChannelPlaying[channel]; }
// Bound to all three stream entry points, so any use of streaming records a test failure; songs
// here must go through the sample and module calls.
int NeverCalled() { ADD_FAILURE() << "a stream entry point was called"; return 0; }
Song* LoadSong(const char*) { Log("LoadSong"); return kSong; }
signed char PlaySong(Song*) { Log("PlaySong"); return 1; }
signed char StopSong(Song*) { Log("StopSong"); return 1; }
signed char SetLooping(Song*, int mode) { Log("SetLooping", mode); return 1; }
signed char SetOrder(Song*, int order) { Log("SetOrder", order); return 1; }
signed char SongPaused(Song*, int paused) { Log("SongPaused", paused); return 1; }
signed char SongVolume(Song*, int volume) { Log("SongVolume", volume); return 1; }
signed char SongPlaying(Song* song)
{
    // Logs 1 only for the known song handle.
    Log("SongPlaying", song == kSong ? 1 : 0);
    return song == kSong && gSongPlaying;
}

// Converts any of these function pointers to the export table's procedure type through
// SoundTest::AsProc.
template <typename F>
Platform::MusicProc P(F f)
{
    return SoundTest::AsProc(f);
}

// Builds the export table under the decorated names the interface looks up. omit drops one entry
// by name so a test can see how a missing entry point is handled.
std::vector<Platform::MusicExport> FakeExports(const std::string& omit = "")
{
    const Platform::MusicExport all[] = {
        {"_FSOUND_SetBufferSize@4", P(&SetBufferSize)}, {"_FSOUND_SetHWND@4", P(&SetHwnd)},
        {"_FSOUND_Init@12", P(&Init)}, {"_FSOUND_Close@0", P(&Close)},
        {"_FSOUND_Sample_Load@16", P(&SampleLoad)}, {"_FSOUND_Sample_Alloc@28", P(&SampleAlloc)},
        {"_FSOUND_Sample_Free@4", P(&SampleFree)}, {"_FSOUND_Sample_Lock@28", P(&SampleLock)},
        {"_FSOUND_Sample_Unlock@20", P(&SampleUnlock)}, {"_FSOUND_Sample_SetLoopPoints@12", P(&SetLoopPoints)},
        {"_FSOUND_Sample_GetLength@4", P(&GetLength)}, {"_FSOUND_Sample_GetDefaults@20", P(&GetDefaults)},
        {"_FSOUND_Sample_GetMode@4", P(&GetMode)}, {"_FSOUND_PlaySound@8", P(&PlaySound)},
        {"_FSOUND_StopSound@4", P(&StopSound)}, {"_FSOUND_SetVolume@8", P(&SetVolume)},
        {"_FSOUND_SetPaused@8", P(&SetPaused)}, {"_FSOUND_SetLoopMode@8", P(&SetLoopMode)},
        {"_FSOUND_IsPlaying@4", P(&IsPlaying)}, {"_FSOUND_Stream_OpenFile@12", P(&NeverCalled)},
        {"_FSOUND_Stream_Close@4", P(&NeverCalled)}, {"_FSOUND_Stream_Play@8", P(&NeverCalled)},
        {"_FMUSIC_LoadSong@4", P(&LoadSong)}, {"_FMUSIC_PlaySong@4", P(&PlaySong)},
        {"_FMUSIC_StopSong@4", P(&StopSong)}, {"_FMUSIC_SetLooping@8", P(&SetLooping)},
        {"_FMUSIC_SetOrder@8", P(&SetOrder)}, {"_FMUSIC_SetPaused@8", P(&SongPaused)},
        {"_FMUSIC_SetMasterVolume@8", P(&SongVolume)}, {"_FMUSIC_IsPlaying@4", P(&SongPlaying)},
    };
    std::vector<Platform::MusicExport> exports;
    for (const Platform::MusicExport& e : all)
        if (omit != e.mName)
            exports.push_back(e);
    return exports;
}

class FModMusicInterfaceTest : public testing::Test
{
protected:
    // The override is installed before the interface is built because construction resolves the
    // entry points; theme.ogg is written so that "music\\theme" finds a file.
    FModMusicInterfaceTest()
    {
        gCalls.clear();
        gChannelPlaying.clear();
        gSongPlaying = false;
        mExports = FakeExports();
        Platform::OverrideMusicModule("fmod.dll", &mExports);
        mFolder.Write("music/theme.ogg", "ogg bytes");
        mMusic = std::make_unique<FModMusicInterface>(nullptr);
    }
    // The interface is destroyed while its entry points are still registered, then the overrides
    // are withdrawn.
    ~FModMusicInterfaceTest() override
    {
        mMusic.reset();
        Platform::ClearMusicModuleOverrides();
    }

    SoundTest::DataFolder mFolder;
    // The override holds this vector's address, so it must outlive the interface, and assigning
    // new contents here changes what the next construction sees.
    std::vector<Platform::MusicExport> mExports;
    std::unique_ptr<FModMusicInterface> mMusic;
};
} // namespace

TEST_F(FModMusicInterfaceTest, SampleSongsPlayOnTheChannelOfTheirIdWithTheirLoopMode)
{
    // Separate ids 7 and 8 keep both samples loaded for the master volume check afterwards.
    const std::pair<bool, unsigned> cases[] = {{true, kLoopNormal}, {false, kLoopOff}};
    for (const auto& [loop, mode] : cases)
    {
        SCOPED_TRACE(loop);
        const int id = loop ? 7 : 8;
        ASSERT_TRUE(mMusic->LoadMusicSample(id, "music\\theme", loop));
        gCalls.clear();
        // For a sample, the channel is its id and the loop mode comes from the load flag; the
        // offset and the no-loop flag passed here do not change the calls.
        mMusic->PlayMusic(id, 5, true); // offset and no-loop are not a sample's
        EXPECT_THAT(gCalls, ElementsAre("PlaySound " + std::to_string(id),
                                        "SetLoopMode " + std::to_string(id) + " " + std::to_string(mode),
                                        "SetVolume " + std::to_string(id) + " 100"));
    }
    // Master 0.5 scales every song at once.
    gCalls.clear();
    // Full volume is sent as 100, so master 0.5 sends 50 to every loaded sample's channel.
    mMusic->SetVolume(0.5);
    EXPECT_THAT(gCalls, ElementsAre("SetVolume 7 50", "SetVolume 8 50"));
}

TEST_F(FModMusicInterfaceTest, AFadeInOfAPlayingSampleOnlyMovesItsVolume)
{
    ASSERT_TRUE(mMusic->LoadMusicSample(3, "music\\theme", true));
    gCalls.clear();
    // A fade-in of a channel that is not playing first asks IsPlaying, then starts it with the
    // loaded loop mode at volume 0.
    mMusic->FadeIn(3, -1, 0.25, false);
    EXPECT_THAT(gCalls, ElementsAre("IsPlaying 3", "PlaySound 3", "SetLoopMode 3 2", "SetVolume 3 0"));
    gCalls.clear();
    // On a playing channel only the volume is set again. With speed 0.5, two updates take mVolume
    // from 0 to 0.5 to 1.0.
    mMusic->FadeIn(3, -1, 0.5, false);
    EXPECT_THAT(gCalls, ElementsAre("IsPlaying 3", "SetVolume 3 0"));
    mMusic->Update();
    mMusic->Update();
    EXPECT_EQ(mMusic->mMusicMap.at(3).mVolume, 1.0);

    // The stop flag stops the channel once the fade falls below silence; a fade-out steps even
    // from silence.
    mMusic->FadeOut(3, true, 0.5);
    gCalls.clear();
    for (int i = 0; i < 3; ++i)
        mMusic->Update();
    EXPECT_THAT(gCalls, ElementsAre("SetVolume 3 50", "SetVolume 3 0", "StopSound 3", "SetVolume 3 0"));
    mMusic->FadeOut(3, true, 0.5);
    EXPECT_EQ(mMusic->mMusicMap.at(3).mVolumeAdd, -0.5);

    // A sample song is asked on its channel, not as a module.
    gCalls.clear();
    EXPECT_TRUE(mMusic->IsPlaying(3));
    EXPECT_THAT(gCalls, ElementsAre("IsPlaying 3"));
}

TEST_F(FModMusicInterfaceTest, ModuleSongsLoopByModeAndPlayFromAnOrder)
{
    // The .xm name is loaded as a module through LoadSong.
    ASSERT_TRUE(mMusic->LoadMusic(1, "music\\theme.xm"));
    gCalls.clear();
    // A module sets its volume, then looping (1 with no-loop true, 2 for the fade-in below with
    // false), starts, and then jumps to the requested order 2.
    mMusic->PlayMusic(1, 2, true);
    EXPECT_THAT(gCalls, ElementsAre("SongVolume 100", "SetLooping 1", "PlaySong", "SetOrder 2"));
    gCalls.clear();
    gSongPlaying = true;
    // A fade-in of a module sends SongVolume 100 and asks SongPlaying rather than stepping from
    // silence on the first call.
    mMusic->FadeIn(1, -1, 0.1, false);
    EXPECT_THAT(gCalls, ElementsAre("SongVolume 100", "SetLooping 2", "SongPlaying 1"));
    gCalls.clear();
    mMusic->PauseMusic(1);
    mMusic->ResumeMusic(1);
    mMusic->StopMusic(1);
    EXPECT_THAT(gCalls, ElementsAre("SongPaused 1", "SongPaused 0", "StopSong"));
    // Stopping a module leaves its stored volume at 0.
    EXPECT_EQ(mMusic->mMusicMap.at(1).mVolume, 0.0);
    gCalls.clear();
    mMusic->PlayMusic(9, 0, false); // not loaded: nothing
    mMusic->UnloadMusic(1);         // left to the base: nothing
    EXPECT_THAT(gCalls, IsEmpty());
}

TEST_F(FModMusicInterfaceTest, AMissingEntryPointOrLibraryLeavesItSilent)
{
    mMusic.reset();
    // Reassigning in place keeps the registered address, so the next interface sees a table
    // without SetOrder. One missing name reports it, leaves mFmod null, and all later calls return
    // false or do nothing without reaching any function.
    mExports = FakeExports("_FMUSIC_SetOrder@8");
    TestSupport::CaptureStderr();
    mMusic = std::make_unique<FModMusicInterface>(nullptr);
    EXPECT_THAT(TestSupport::GetCapturedStderr(), HasSubstr("\"_FMUSIC_SetOrder@8\" function not found in fmod.dll"));
    EXPECT_EQ(mMusic->mFmod, nullptr);
    EXPECT_FALSE(mMusic->LoadMusicSample(1, "music\\theme", true));
    EXPECT_FALSE(mMusic->LoadMusic(2, "music\\theme.xm"));
    mMusic->SetVolume(1.0);
    mMusic->Update();
    EXPECT_THAT(gCalls, IsEmpty());

    mMusic.reset();
    // A null export table makes the module itself unfindable, which gives a different message.
    Platform::OverrideMusicModule("fmod.dll", nullptr);
    TestSupport::CaptureStderr();
    mMusic = std::make_unique<FModMusicInterface>(nullptr);
    EXPECT_THAT(TestSupport::GetCapturedStderr(), HasSubstr("Can't find fmod.dll."));
    EXPECT_EQ(mMusic->mFmod, nullptr);
}

TEST_F(FModMusicInterfaceTest, TheSoundManagerStartsAndClosesFmodOnlyWithTheOption)
{
    mMusic.reset();
    Platform::FakeClock clock(1000);
    for (bool useFMod : {false, true})
    {
        SCOPED_TRACE(useFMod);
        gCalls.clear();
        {
            // With the option, the manager's constructor calls SetHWND, SetBufferSize and Init in
            // that order; without it, no FMOD function is called.
            Lumo::DSoundManager manager(Platform::SoundDevice::OpenNull(), useFMod, clock);
            if (useFMod)
                EXPECT_THAT(gCalls, ElementsAre("SetHWND", "SetBufferSize 200", "Init 44100 64 2"));
            else
                EXPECT_THAT(gCalls, IsEmpty());
            gCalls.clear();
            // MPEG sounds go through FMOD's sample loader, only with the option.
            mFolder.Write("sfx/beep.mp3", "mp3 bytes");
            // An mp3 is loaded through Sample_Load and freed in the same load, since the refused
            // lock leaves nothing to copy.
            manager.LoadSoundByName("sfx\\beep");
            if (useFMod)
                EXPECT_THAT(gCalls, ElementsAre("Sample_Load 32768 9", "Sample_Free"));
            else
                EXPECT_THAT(gCalls, IsEmpty());
            gCalls.clear();
        }
        // Leaving the block destroys the manager, which calls Close only if it started FMOD.
        if (useFMod)
            EXPECT_THAT(gCalls, ElementsAre("Close"));
        else
            EXPECT_THAT(gCalls, IsEmpty());
    }
}

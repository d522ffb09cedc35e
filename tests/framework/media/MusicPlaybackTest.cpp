/*
 * Drives the music interfaces against the real music library, mixing into the null sound device.
 * Each test writes its songs into a data folder and starts a DSoundManager. It then builds a music
 * interface and mixes output by calling Render, which refills the streams and pulls frames from
 * the device. Playback state, lengths and positions are read back through the library's own calls
 * on the song's handle. The fixture tears down the music interfaces before the manager, and the
 * manager before the clock and the folder.
 */
#include "MusicTestFiles.h"

#include "framework/media/BassMusicInterface.h"
#include "framework/media/DSoundManager.h"
#include "framework/media/FModMusicInterface.h"
#include "platform/ClockSource.h"
#include "platform/MusicLibrary.h"
#include "platform/SoundDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>

using namespace Platform::Bass;
using Lumo::BassMusicInterface;
using Lumo::DSoundManager;
using Lumo::FModMusicInterface;

// The real music library on the null sound device: songs made in the test, mixed on demand.
namespace
{
// Render counts output frames at this rate, so kRate / 4 is a quarter of a second of output
// whatever the song's own rate.
constexpr int kRate = Platform::SoundDevice::kRate;

// Builds interleaved 16-bit samples: each frame's one value is copied into every channel, at an
// amplitude of 12000 out of 32767. For example, 22050 frames with 2 channels gives 44100 samples.
std::vector<int16_t> Tone(int frames, int channels, double hz, int rate)
{
    std::vector<int16_t> samples;
    for (int i = 0; i < frames; ++i)
    {
        const auto value = static_cast<int16_t>(std::lrint(std::sin(2.0 * 3.14159265358979 * hz * i / rate) * 12000.0));
        for (int c = 0; c < channels; ++c)
            samples.push_back(value);
    }
    return samples;
}

class MusicPlaybackTest : public testing::Test
{
protected:
    // The fake clock is handed to every DSoundManager that StartSound builds.
    MusicPlaybackTest() : mClock(1000) {}

    // Replaces any earlier manager and refreshes mDevice, so a test may call this twice to switch
    // the useFMod option; the old device pointer is no longer used.
    void StartSound(bool useFMod)
    {
        mManager = std::make_unique<DSoundManager>(Platform::SoundDevice::OpenNull(), useFMod, mClock);
        mDevice = mManager->GetDevice();
    }

    // Mixes the given output frames with the rings kept full; gives the loudest sample.
    int Render(int frames)
    {
        // The buffer holds 1024 frames of two channels, the largest chunk mixed at once.
        std::vector<int16_t> out(2 * 1024);
        int peak = 0;
        while (frames > 0)
        {
            // The request is mixed in chunks of at most 1024 frames: 5512 frames, for example,
            // become five chunks of 1024 and one of 392.
            const int count = std::min(frames, 1024);
            // The streams are refilled before every chunk, so their rings hold decoded data when
            // the device pulls it; without this a long render could run them dry.
            Platform::FillMusicStreams();
            mDevice->Render(out.data(), count);
            // Takes the peak as the largest absolute sample over both channels of every chunk.
            for (int i = 0; i < 2 * count; ++i)
                peak = std::max(peak, std::abs(static_cast<int>(out[static_cast<size_t>(i)])));
            frames -= count;
        }
        return peak;
    }

    bool MakeOgg(const std::string& name, int channels, int rate, int frames)
    {
        return SoundTest::MakeOgg(mFolder / name, channels, rate, frames);
    }

    // The interfaces are reset before the manager, which owns the device they play on. The manager
    // itself goes before the clock and the folder that members declared earlier keep alive.
    ~MusicPlaybackTest() override
    {
        mBass.reset();
        mFmod.reset();
        mManager.reset();
    }

    Platform::FakeClock mClock;
    SoundTest::DataFolder mFolder;
    std::unique_ptr<DSoundManager> mManager;
    // This pointer is borrowed from mManager and is only valid while that manager lives.
    Platform::SoundDevice* mDevice = nullptr;
    std::unique_ptr<BassMusicInterface> mBass;
    std::unique_ptr<FModMusicInterface> mFmod;
};
} // namespace

// Runs each kind of song through the same sequence: load, play, pause, resume, loop past the end,
// play once to the end, then fade back in.
TEST_F(MusicPlaybackTest, EveryKindOfSongPlaysLoopsPausesAndReportsWhereItIs)
{
    struct Case
    {
        const char* name;
        int channels;
        int rate;
        double seconds;
        double lengthTolerance; // seconds; MPEG audio adds its encoder's delay and whole frames
    };
    // The expected lengths follow from the made files. The ogg is 11025 frames at 22050 Hz, which
    // is 0.5 s. The module has 2 orders at 0.48 s each, which is 0.96 s.
    const Case cases[] = {
        {"music/tone.ogg", 1, 22050, 0.5, 0.0},
        {"music/tone.wav", 2, 44100, 0.5, 0.0},
        {"music/tone.mp3", 2, 44100, 0.5, 0.1},
        {"music/tiny.mod", 2, 44100, 0.96, 0.0},
    };
    // 11025 frames at 22050 Hz make 0.5 s.
    ASSERT_TRUE(MakeOgg("music/tone.ogg", 1, 22050, 11025));
    // 22050 frames at 44100 Hz make 0.5 s.
    ASSERT_TRUE(SoundTest::MakeMp3(mFolder / "music/tone.mp3", 2, 44100, 22050));
    mFolder.Write("music/tone.wav", SoundTest::Wav16(Tone(22050, 2, 440.0, 44100), 2, 44100));
    mFolder.Write("music/tiny.mod", SoundTest::TinyMod(2));
    StartSound(false);
    mBass = std::make_unique<BassMusicInterface>(nullptr);
    mBass->SetVolume(1.0);
    // The interface's library instance gives direct access to the channel calls that read state
    // and position.
    Lumo::BASS_INSTANCE& bass = *mBass->mBass;

    int id = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ++id;
        ASSERT_TRUE(mBass->LoadMusic(id, c.name));
        const DWORD handle = mBass->mMusicMap.at(id).GetHandle();
        // A frame of 16-bit PCM takes 2 bytes per channel: 2 for the mono ogg, 4 for the stereo
        // files.
        const double frameBytes = 2.0 * c.channels;
        // Lengths and positions are bytes of 16-bit PCM at the song's own rate and channels.
        const QWORD length = bass.BASS_ChannelGetLength(handle);
        EXPECT_NEAR(bass.BASS_ChannelBytes2Seconds(handle, length), c.seconds, c.lengthTolerance + 0.001);
        // The exact byte length is checked only where no encoder delay applies. For the mono ogg
        // that is 0.5 × 22050 frames × 2 bytes = 22050; for the stereo wav it is 0.5 × 44100 × 4 =
        // 88200.
        if (c.lengthTolerance == 0.0)
            EXPECT_EQ(length, static_cast<QWORD>(std::lround(c.seconds * c.rate)) * static_cast<QWORD>(frameBytes));
        // A loaded song stays stopped until it is played.
        EXPECT_EQ(bass.BASS_ChannelIsActive(handle), kActiveStopped);

        mBass->PlayMusic(id, 0, false);
        EXPECT_EQ(bass.BASS_ChannelIsActive(handle), kActivePlaying);
        // A peak above 1000 means the song was audible during the quarter second.
        EXPECT_GT(Render(kRate / 4), 1000);
        const QWORD quarter = bass.BASS_ChannelGetPosition(handle);
        EXPECT_NEAR(bass.BASS_ChannelBytes2Seconds(handle, quarter), 0.25, 0.001);
        // The position lands on a whole frame, never partway into one.
        EXPECT_EQ(std::fmod(static_cast<double>(quarter), frameBytes), 0.0);

        mBass->PauseMusic(id);
        EXPECT_EQ(bass.BASS_ChannelIsActive(handle), kActivePaused);
        // While paused the mix is silent and the position does not move.
        EXPECT_EQ(Render(kRate / 10), 0);
        EXPECT_EQ(bass.BASS_ChannelGetPosition(handle), quarter);
        mBass->ResumeMusic(id);
        EXPECT_EQ(bass.BASS_ChannelIsActive(handle), kActivePlaying);

        // Looping: past its end it plays on, its position wrapped into the song.
        Render(static_cast<int>(c.seconds * kRate));
        // With looping on, rendering the song's whole length brings it past its end while it keeps
        // playing.
        EXPECT_EQ(bass.BASS_ChannelIsActive(handle), kActivePlaying);
        EXPECT_GT(Render(kRate / 10), 1000);
        // The position wraps back into the song, so it stays below the length.
        EXPECT_LT(bass.BASS_ChannelGetPosition(handle), length);

        // Once only: it ends by itself; played again it starts over.
        mBass->PlayMusic(id, 0, true);
        // Rendering the song's length plus 0.1 s takes playback past the end of a once-only song.
        Render(static_cast<int>((c.seconds + 0.1) * kRate));
        EXPECT_EQ(bass.BASS_ChannelIsActive(handle), kActiveStopped);
        EXPECT_FALSE(mBass->IsPlaying(id));
        // A fade in starts at volume 0 and rises only on Update, so the Update below must run
        // before this render can be loud.
        mBass->FadeIn(id, -1, 1.0, true);
        mBass->Update();
        EXPECT_GT(Render(kRate / 10), 1000);
        EXPECT_TRUE(mBass->IsPlaying(id));
        mBass->UnloadMusic(id);
    }
}

// The start position means bytes for a stream but an order number for a module.
TEST_F(MusicPlaybackTest, PositionsMoveStreamsByBytesAndModulesByOrder)
{
    // 22050 mono frames at 22050 Hz give 1 s, or 44100 bytes of PCM.
    mFolder.Write("music/tone.wav", SoundTest::Wav16(Tone(22050, 1, 440.0, 22050), 1, 22050));
    mFolder.Write("music/tiny.mod", SoundTest::TinyMod(3));
    StartSound(false);
    mBass = std::make_unique<BassMusicInterface>(nullptr);
    Lumo::BASS_INSTANCE& bass = *mBass->mBass;
    ASSERT_TRUE(mBass->LoadMusic(1, "music\\tone.wav"));
    ASSERT_TRUE(mBass->LoadMusic(2, "music\\tiny.mod"));
    const DWORD stream = mBass->mMusicMap.at(1).GetHandle();
    const DWORD module = mBass->mMusicMap.at(2).GetHandle();

    // 5000 is a whole number of 2-byte mono frames, so the position is kept exactly.
    mBass->PlayMusic(1, 5000, true); // a byte offset
    EXPECT_EQ(bass.BASS_ChannelGetPosition(stream), 5000u);
    // Order 2 is the third order; at 0.48 s per order it starts 2 × 0.48 = 0.96 s in.
    mBass->PlayMusic(2, 2, true); // an order: the third starts 0.96 s in
    EXPECT_NEAR(bass.BASS_ChannelBytes2Seconds(module, bass.BASS_ChannelGetPosition(module)), 0.96, 0.001);
    EXPECT_GT(Render(kRate / 10), 1000);

    // The library also opens a file by name, keeping its bytes while the stream lives.
    const DWORD fromFile = bass.BASS_StreamCreateFile(0, "music\\tone.wav", 0, 0, 0);
    ASSERT_NE(fromFile, 0u);
    // 22050 frames × 2 bytes = 44100 bytes.
    EXPECT_EQ(bass.BASS_ChannelGetLength(fromFile), 44100u);
    bass.BASS_ChannelPlay(fromFile, 1);
    EXPECT_GT(Render(kRate / 10), 1000);
    // A missing file gives handle 0.
    EXPECT_EQ(bass.BASS_StreamCreateFile(0, "music\\missing.wav", 0, 0, 0), 0u);
    bass.BASS_StreamFree(fromFile);
}

TEST_F(MusicPlaybackTest, AFadeOutWithTheStopFlagEndsInSilence)
{
    mFolder.Write("music/tone.wav", SoundTest::Wav16(Tone(22050, 1, 440.0, 22050), 1, 22050));
    StartSound(false);
    mBass = std::make_unique<BassMusicInterface>(nullptr);
    ASSERT_TRUE(mBass->LoadMusic(1, "music\\tone.wav"));
    mBass->PlayMusic(1, 0, false);
    // The peak over 1/20 s at full volume is the reference for the fade.
    const int full = Render(kRate / 20);
    mBass->FadeOut(1, true, 0.3);
    mBass->Update();
    // After one Update the level has dropped below 90% of full volume, but is not yet silent.
    const int lower = Render(kRate / 20);
    EXPECT_LT(lower, full * 9 / 10);
    EXPECT_GT(lower, 0);
    // Three more updates finish the fade, and the stop flag then stops the song.
    for (int i = 0; i < 3; ++i)
        mBass->Update();
    EXPECT_FALSE(mBass->IsPlaying(1));
    EXPECT_EQ(Render(kRate / 20), 0);

    // Fading in rises from there.
    mBass->FadeIn(1, -1, 0.5, false);
    EXPECT_EQ(Render(kRate / 20), 0); // volume 0 until the first update
    mBass->Update();
    EXPECT_GT(Render(kRate / 20), 0);
}

// With no sound device, every load fails and every other call must return without effect or fault.
TEST_F(MusicPlaybackTest, WithoutADeviceMusicIsSilentAndEveryCallHarmless)
{
    mFolder.Write("music/tone.wav", SoundTest::Wav16(Tone(2205, 1, 440.0, 22050), 1, 22050));
    mFolder.Write("music/tiny.mod", SoundTest::TinyMod(1));
    // The manager is given no device, with the FMod option set.
    mManager = std::make_unique<DSoundManager>(nullptr, true, mClock);
    BassMusicInterface bass(nullptr);
    FModMusicInterface fmod(nullptr);
    // Both interfaces run through their shared base class, so each call exercises the same virtual
    // methods.
    for (Lumo::MusicInterface* music : {static_cast<Lumo::MusicInterface*>(&bass), static_cast<Lumo::MusicInterface*>(&fmod)})
    {
        EXPECT_FALSE(music->LoadMusic(1, "music\\tone.wav"));
        EXPECT_FALSE(music->LoadMusic(2, mFolder / "music/tiny.mod"));
        music->SetVolume(0.5);
        music->PlayMusic(1, 0, false);
        music->FadeOutAll(true, 0.1);
        music->Update();
        EXPECT_FALSE(music->IsPlaying(1));
        music->StopAllMusic();
    }
    EXPECT_FALSE(fmod.LoadMusicSample(3, "music\\tone", true));
}

// With FMOD the intro and loop files are decoded and joined into one sample, and the decodes are
// cached on disk.
TEST_F(MusicPlaybackTest, FmodJoinsAnIntroToARepeatingLoopAndCachesTheDecodes)
{
    // Each file's length follows from its frames. The intro is 2205 frames at 22050 Hz, or 0.1 s,
    // and the loop is 4410 frames, or 0.2 s. "fast" runs at 44100 Hz and b/song is stereo.
    ASSERT_TRUE(MakeOgg("music/intro.ogg", 1, 22050, 2205) && MakeOgg("music/loop.ogg", 1, 22050, 4410) &&
                MakeOgg("music/fast.ogg", 1, 44100, 4410) && MakeOgg("a/song.ogg", 1, 22050, 2205) &&
                MakeOgg("b/song.ogg", 2, 22050, 2205));
    StartSound(true);
    mFmod = std::make_unique<FModMusicInterface>(nullptr);
    ASSERT_NE(mFmod->mFmod, nullptr);
    Lumo::FMOD_INSTANCE& fmod = *mFmod->mFmod;

    ASSERT_TRUE(mFmod->LoadMusicSampleWithIntro(1, "music\\intro", "music\\loop", true));
    Platform::Fmod::Sample* joined = mFmod->mMusicMap.at(1).mSample;
    // The joined sample is the two frame counts added together: 2205 + 4410 = 6615.
    EXPECT_EQ(fmod.FSOUND_Sample_GetLength(joined), 2205u + 4410u);
    EXPECT_TRUE(mFmod->mMusicMap.at(1).mLoopSample);
    mFmod->PlayMusic(1, 0, false);
    // Many times the joined length later it still plays: the loop repeats.
    EXPECT_GT(Render(kRate), 1000);
    // A full second is about three times the joined length of 0.3 s, yet the song still plays.
    EXPECT_TRUE(mFmod->IsPlaying(1));
    EXPECT_GT(Render(kRate / 10), 1000);

    // The loop part repeats, never the intro: a silent intro before a tone leaves no gap later on.
    mFolder.Write("appdata/cached/music/quiet.wav", SoundTest::Wav16(std::vector<int16_t>(2205, 0), 1, 22050));
    // Both files are written straight under the cache folder with no source files, so the load
    // below finds them there.
    mFolder.Write("appdata/cached/music/loud.wav", SoundTest::Wav16(Tone(2205, 1, 441.0, 22050), 1, 22050));
    ASSERT_TRUE(mFmod->LoadMusicSampleWithIntro(8, "music\\quiet", "music\\loud", true));
    mFmod->PlayMusic(8, 0, false);
    // Song 1 still plays; setting its volume to 0 leaves only song 8 audible.
    mFmod->SetSongVolume(1, 0.0);
    // The quiet intro is 2205 frames at 22050 Hz, which is 0.1 s. The first 0.1 s less 100 frames
    // must therefore be silent, and the render of 200 frames steps across the join.
    EXPECT_EQ(Render(kRate / 10 - 100), 0);
    Render(200);
    // Twenty windows of 1/20 s cover a second, about five passes of the 0.1 s loud loop. A
    // replayed silent intro would leave one window quiet.
    for (int window = 0; window < 20; ++window)
        EXPECT_GT(Render(kRate / 20), 1000) << window;
    mFmod->StopMusic(8);

    // Intro and loop at different rates do not join.
    EXPECT_FALSE(mFmod->LoadMusicSampleWithIntro(2, "music\\intro", "music\\fast", true));
    // The failed load leaves no record behind.
    EXPECT_EQ(mFmod->mMusicMap.count(2), 0u);

    // A sample song without the loop flag ends, and its channel says so.
    ASSERT_TRUE(mFmod->LoadMusicSample(3, "music\\intro", false));
    mFmod->PlayMusic(3, 0, false);
    EXPECT_TRUE(mFmod->IsPlaying(3));
    // 0.2 s of output is twice the 0.1 s intro, so the song has ended.
    Render(kRate / 5);
    EXPECT_FALSE(mFmod->IsPlaying(3));

    // The decodes were cached by their whole relative names; the cache serves without the source.
    ASSERT_TRUE(mFmod->LoadMusicSample(4, "a\\song", false));
    ASSERT_TRUE(mFmod->LoadMusicSample(5, "b\\song", false));
    // Each cache file is keyed by the whole relative name, so a/song and b/song stay apart.
    EXPECT_TRUE(std::filesystem::exists(mFolder.CachePath("music/intro")));
    EXPECT_TRUE(std::filesystem::exists(mFolder.CachePath("a/song")));
    EXPECT_TRUE(std::filesystem::exists(mFolder.CachePath("b/song")));
    // With the source gone, the load below can succeed only from the cache, and the cached sample
    // keeps its 4410 frames.
    std::filesystem::remove(mFolder / "music/loop.ogg");
    ASSERT_TRUE(mFmod->LoadMusicSample(6, "music\\loop", true));
    EXPECT_EQ(fmod.FSOUND_Sample_GetLength(mFmod->mMusicMap.at(6).mSample), 4410u);
    // b/song was made with two channels, so its mode has no mono bit.
    EXPECT_EQ(fmod.FSOUND_Sample_GetMode(mFmod->mMusicMap.at(5).mSample) & Platform::Fmod::kMono, 0u);

    // A name climbing out of its folder gets no cache file.
    std::filesystem::create_directories(mFolder / "x");
    // The name resolves through x to a/song, but because it climbs out of x, no cache entry is
    // written under x.
    ASSERT_TRUE(mFmod->LoadMusicSample(7, "x\\..\\a\\song", false));
    EXPECT_FALSE(std::filesystem::exists(mFolder / "appdata/cached/x"));
}

TEST_F(MusicPlaybackTest, FmodPlaysModulesAndDecodesMpegSoundsForTheSoundManager)
{
    // 4410 mono frames at 22050 Hz make 0.2 s.
    ASSERT_TRUE(SoundTest::MakeMp3(mFolder / "sfx/tone.mp3", 1, 22050, 4410));
    mFolder.Write("music/tiny.mod", SoundTest::TinyMod(2));
    StartSound(true);
    mFmod = std::make_unique<FModMusicInterface>(nullptr);
    // A full path on disk also loads.
    ASSERT_TRUE(mFmod->LoadMusic(1, mFolder / "music/tiny.mod"));
    mFmod->FadeIn(1, -1, 0.5, false);
    mFmod->Update();
    EXPECT_TRUE(mFmod->IsPlaying(1));
    EXPECT_GT(Render(kRate / 5), 500);
    mFmod->PauseMusic(1);
    EXPECT_EQ(Render(kRate / 10), 0);
    mFmod->ResumeMusic(1);
    mFmod->FadeOut(1, true, 0.5);
    mFmod->Update();
    // Two updates finish this fade, and the stop flag stops the module.
    mFmod->Update();
    EXPECT_FALSE(mFmod->IsPlaying(1));

    // MPEG sounds decode with the FMOD option only.
    const int id = mManager->LoadSoundByName("sfx\\tone");
    ASSERT_GE(id, 0);
    EXPECT_TRUE(std::filesystem::exists(mFolder.CachePath("sfx/tone")));
    // The manager is rebuilt without the FMOD option. Once the cache file is removed, the same
    // name no longer loads, giving -1.
    StartSound(false);
    std::filesystem::remove(mFolder.CachePath("sfx/tone"));
    EXPECT_EQ(mManager->LoadSoundByName("sfx\\tone"), -1);
}

// Damaged songs of every kind load or fail, and play, without a fault under the sanitizers.
TEST_F(MusicPlaybackTest, DamagedSongsNeverFault)
{
    // The seeds are a wav and a module built here, then an ogg and an mp3 read back from the files
    // the encoder writes.
    std::vector<std::string> seeds = {SoundTest::Wav16(Tone(2000, 2, 440.0, 22050), 2, 22050), SoundTest::TinyMod(2)};
    std::string bytes;
    ASSERT_TRUE(MakeOgg("seed.ogg", 1, 22050, 4000) && Platform::ReadWholeFile(mFolder / "seed.ogg", bytes));
    seeds.push_back(bytes);
    ASSERT_TRUE(SoundTest::MakeMp3(mFolder / "seed.mp3", 1, 22050, 4000) &&
                Platform::ReadWholeFile(mFolder / "seed.mp3", bytes));
    seeds.push_back(bytes);
    StartSound(false);
    mBass = std::make_unique<BassMusicInterface>(nullptr);
    Lumo::BASS_INSTANCE& bass = *mBass->mBass;
    // A fixed seed makes every run damage the songs the same way.
    std::mt19937 random(1234);
    for (const std::string& seed : seeds)
    {
        for (int round = 0; round < 60; ++round)
        {
            std::string data = seed;
            // Between 1 and 16 bytes are overwritten at random positions.
            const int flips = 1 + static_cast<int>(random() % 16);
            for (int i = 0; i < flips; ++i)
            {
                const size_t at = random() % data.size();
                const auto value = static_cast<char>(random() & 0xFF);
                data[at] = value;
            }
            // Every third round the data is also cut to between 1 byte and its full size. It is
            // never empty, so the modulo above stays valid.
            if (round % 3 == 0)
                data.resize(random() % data.size() + 1);
            const auto length = static_cast<DWORD>(data.size());
            // Every damaged buffer is tried both as a module and as a stream read from memory.
            for (bool module : {false, true})
            {
                const DWORD handle = module ? bass.MusicLoad(data.data(), length, mBass->mMusicLoadFlags)
                                            : bass.BASS_StreamCreateFile(1, data.data(), 0, length, 0);
                // A handle of 0 means the library rejected the data; only accepted songs are
                // played.
                if (handle == 0)
                    continue;
                // The seek of round × 100 bytes may lie past the end of a short or truncated song.
                bass.BASS_ChannelSetPosition(handle, round * 100u);
                bass.BASS_ChannelPlay(handle, 0);
                Render(2048);
                bass.BASS_ChannelGetLength(handle);
                if (module)
                    bass.BASS_MusicFree(handle);
                else
                    bass.BASS_StreamFree(handle);
            }
        }
    }
}

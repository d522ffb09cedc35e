/*
 * Drives DSoundManager over a null sound device and a FakeClock, and checks results by rendering
 * the device's mixed output into 16-bit buffers with two samples per frame. The fixture writes
 * generated mono WAV files into a data folder and loads them by name. Tests then take
 * DSoundInstance objects from the manager, play them, and compare rendered samples, frequencies,
 * ids and channel availability. The clock only moves when a test advances it, which controls when
 * released instances are swept. The last tests cover loading from two threads and a manager built
 * without a device.
 */
#include <gtest/gtest.h>

#include "SoundTestFiles.h"
#include "framework/media/DSoundInstance.h"
#include "framework/media/DSoundManager.h"
#include "platform/ClockSource.h"
#include "platform/SoundDevice.h"

#include <set>
#include <thread>
#include <vector>

using Lumo::DSoundInstance;
using Lumo::DSoundManager;

namespace
{
class DSoundManagerTest : public ::testing::Test
{
protected:
    // The clock starts at 5000. mDevice is taken before the device moves into the manager, so
    // tests can still render from it. An output volume of 1.0 leaves rendered values shaped only
    // by the manager.
    DSoundManagerTest() : mClock(5000)
    {
        auto device = Platform::SoundDevice::OpenNull();
        mDevice = device.get();
        mManager = std::make_unique<DSoundManager>(std::move(device), false, mClock);
        Platform::SoundDevice::SetOutputVolume(1.0);
    }

    // Loads a mono 16-bit sound of `frames` samples of `value` at the rate under the name.
    int Load(const std::string& name, int frames, int16_t value = 10000, uint32_t rate = 22050)
    {
        // By default the sound is `frames` copies of 10000 at 22050 Hz; the returned id is -1 when
        // loading fails.
        mFolder.Write(name + ".wav", SoundTest::Wav16(std::vector<int16_t>(static_cast<size_t>(frames), value), 1, rate));
        return mManager->LoadSoundByName(name);
    }

    std::vector<int16_t> Render(int frames)
    {
        std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
        // Writes two samples per frame, left first, as the pan test shows.
        mDevice->Render(out.data(), frames);
        return out;
    }

    SoundTest::DataFolder mFolder;
    Platform::FakeClock mClock;
    Platform::SoundDevice* mDevice = nullptr;
    std::unique_ptr<DSoundManager> mManager;
};
} // namespace

TEST(SoundVolume, AttenuationFollowsTheLogCurveAndCutsToSilence)
{
    const struct
    {
        double volume;
        int attenuation;
    } cases[] = {{1.0, 0},        {0.85, -146},     {0.5, -605},      {0.25, -1138}, {0.1, -1682},
                 {0.05, -1956},   {0.0433, -1999},  {0.04, -10000},   {0.0, -10000}, {-0.5, -10000}};
    for (const auto& c : cases)
        EXPECT_EQ(c.attenuation, Lumo::VolumeToAttenuation(c.volume)) << c.volume;
}

TEST_F(DSoundManagerTest, PitchMovesBySemitonesWithinTheDeviceLimits)
{
    const int id = Load("tone", 64);
    const struct
    {
        double semitones;
        uint32_t frequency;
    } cases[] = {{0, 22050}, {12, 44100}, {-12, 11024} /* truncated */, {1, 23361}, {-120, 100}, {40, 100000}};
    for (const auto& c : cases)
    {
        // A fresh instance per case keeps one shift from carrying into the next.
        DSoundInstance* instance = mManager->GetSoundInstance(id);
        ASSERT_NE(nullptr, instance);
        instance->AdjustPitch(c.semitones);
        EXPECT_EQ(c.frequency, instance->GetFrequency()) << c.semitones;
        instance->Release();
    }
}

TEST_F(DSoundManagerTest, InstancesPlayAtVolumeTimesBaseTimesMasterAndPanPlusBasePan)
{
    const int id = Load("tone", 4096);
    ASSERT_TRUE(mManager->SetBaseVolume(id, 0.5));
    ASSERT_TRUE(mManager->SetBasePan(id, 300));
    DSoundInstance* instance = mManager->GetSoundInstance(id);
    ASSERT_NE(nullptr, instance);
    instance->SetPan(700); // 1000 in all: the left side 10 dB lower
    ASSERT_TRUE(instance->Play(true, false));
    // For 10000, -605 cB gives 4983 on the right and -1605 cB gives 1576 on the left; indices 2
    // and 3 are the second frame.
    std::vector<int16_t> out = Render(8);
    EXPECT_EQ(1576, out[2]); // -605 - 1000 cB
    EXPECT_EQ(4983, out[3]); // -605 cB

    // The master volume reaches instances already playing; the product goes through the curve.
    mManager->SetMasterVolume(0.5);
    // Base 0.5 times master 0.5 gives 0.25, which is -1138 cB, and that scales 10000 to 2698.
    out = Render(4);
    EXPECT_EQ(Lumo::VolumeToAttenuation(0.25), -1138);
    EXPECT_EQ(2698, out[3]);
    instance->SetVolume(0.1); // 0.025 in all: silent
    EXPECT_EQ(0, Render(4)[3]);
    // GetVolume returns the instance's own setting, not the product used for playback.
    EXPECT_DOUBLE_EQ(0.1, instance->GetVolume());

    // Base values apply to instances made afterwards; ids out of range are refused.
    EXPECT_FALSE(mManager->SetBaseVolume(256, 1.0));
    // Ids outside 0 to 255 are refused, negative ones included.
    EXPECT_FALSE(mManager->SetBasePan(-1, 0));
    EXPECT_EQ(nullptr, mManager->GetSoundInstance(256));
}

TEST_F(DSoundManagerTest, ThirtyTwoChannelsAreReclaimedFromReleasedInstances)
{
    const int longId = Load("long", 100000);
    const int shortId = Load("short", 10);
    std::vector<DSoundInstance*> playing;
    DSoundInstance* quick = mManager->GetSoundInstance(shortId);
    // One short auto-release sound plus 31 long ones fill all 32 channels.
    ASSERT_TRUE(quick->Play(false, true));
    for (int i = 0; i < 31; ++i)
    {
        playing.push_back(mManager->GetSoundInstance(longId));
        ASSERT_NE(nullptr, playing.back()) << i;
        playing.back()->Play(true, false);
    }
    EXPECT_EQ(nullptr, mManager->GetSoundInstance(longId)); // the 33rd

    // The finished auto-release instance gives up its channel at once, between sweeps.
    Render(64);
    DSoundInstance* reused = mManager->GetSoundInstance(longId);
    ASSERT_NE(nullptr, reused);
    EXPECT_EQ(nullptr, mManager->GetSoundInstance(longId));

    // Stopped auto-release instances are reclaimed; stopped ones without it keep their channels.
    reused->Play(true, true);
    // Only the two instances played with auto-release give their channels back after
    // StopAllSounds, hence exactly two new instances.
    playing[0]->Play(false, true);
    mManager->StopAllSounds();
    EXPECT_FALSE(playing[5]->IsPlaying());
    EXPECT_NE(nullptr, mManager->GetSoundInstance(longId));
    EXPECT_NE(nullptr, mManager->GetSoundInstance(longId));
    EXPECT_EQ(nullptr, mManager->GetSoundInstance(longId));

    // Released instances are swept once a second has passed; never-played ones stay.
    playing[1]->Release();
    playing[2]->Release();
    // 1001 is just past the one-second sweep interval, so the two released instances are reclaimed
    // on the next request.
    mClock.Advance(1001);
    EXPECT_NE(nullptr, mManager->GetSoundInstance(longId));
    EXPECT_NE(nullptr, mManager->GetSoundInstance(longId));
    EXPECT_EQ(nullptr, mManager->GetSoundInstance(longId));

    mManager->ReleaseAllChannels();
    // Afterwards channels are available again.
    EXPECT_NE(nullptr, mManager->GetSoundInstance(longId));
}

TEST_F(DSoundManagerTest, InstancesKeepTheirSoundWhenItsIdIsReleased)
{
    const int id = Load("tone", 4096, 3000, 44100);
    DSoundInstance* instance = mManager->GetSoundInstance(id);
    // Releasing the id drops the sound's name and count, but the instance made earlier still plays
    // its data at full value.
    mManager->ReleaseSound(id);
    EXPECT_EQ(0, mManager->GetNumSounds());
    EXPECT_EQ(nullptr, mManager->GetSoundInstance(id));
    ASSERT_TRUE(instance->Play(false, false));
    EXPECT_EQ(3000, Render(2)[0]);
    EXPECT_TRUE(instance->IsPlaying());
    instance->Stop();
    EXPECT_FALSE(instance->IsPlaying());
    // Stopping without Release does not mark the instance released.
    EXPECT_FALSE(instance->IsReleased());
}

TEST_F(DSoundManagerTest, IdsAreFoundByExactNameAndTakenFromTheTop)
{
    // Ids are handed out from 255 downward, and loading the same name again returns the existing
    // id without a second load.
    EXPECT_EQ(255, Load("sounds\\click", 8));
    EXPECT_EQ(255, mManager->LoadSoundByName("sounds\\click"));
    EXPECT_EQ(1, mManager->GetNumSounds());
    mFolder.Write("sounds/CLICK.wav", SoundTest::Wav16({1, 2, 3}));
    // Name matching is case-sensitive, so "CLICK" takes 254.
    EXPECT_EQ(254, mManager->LoadSoundByName("sounds\\CLICK")); // another copy under its own name
    EXPECT_EQ(2, mManager->GetNumSounds());
    // GetFreeSoundId reports the lowest free id, which is 0 while only 255 and 254 are in use.
    EXPECT_EQ(0, mManager->GetFreeSoundId());

    // A failed load gives -1 and leaves no name that a later search would find.
    EXPECT_EQ(-1, mManager->LoadSoundByName("missing"));
    // Repeating a failed load fails again in the same way, and id 253, next from the top, stays
    // unnamed.
    EXPECT_EQ(-1, mManager->LoadSoundByName("missing"));
    EXPECT_EQ("", mManager->GetFileName(253));
    // 256 is past the highest id.
    EXPECT_FALSE(mManager->LoadSound(256, "sounds\\click"));

    ASSERT_TRUE(mManager->LoadSound(0, "sounds\\click"));
    // Once 0 is taken, the lowest free id is 1, and releasing 0 makes it free again.
    EXPECT_EQ(1, mManager->GetFreeSoundId());
    mManager->ReleaseSound(0);
    mManager->ReleaseSound(999); // left alone
    EXPECT_EQ(0, mManager->GetFreeSoundId());
    mManager->ReleaseAllSounds();
    EXPECT_EQ(0, mManager->GetNumSounds());
}

TEST_F(DSoundManagerTest, TwoLoadingThreadsNeverShareAnId)
{
    // Each thread loads 60 distinct files; the checks require 120 different ids, each mapping back
    // to its own file name.
    for (int i = 0; i < 120; ++i)
        mFolder.Write("s" + std::to_string(i) + ".wav", SoundTest::Wav16({static_cast<int16_t>(i)}));
    std::vector<int> ids(120, -1);
    auto load = [&](int first) {
        for (int i = first; i < first + 60; ++i)
            ids[static_cast<size_t>(i)] = mManager->LoadSoundByName("s" + std::to_string(i));
    };
    std::thread loader(load, 0);
    load(60);
    loader.join();
    EXPECT_EQ(120, mManager->GetNumSounds());
    EXPECT_EQ(120u, std::set<int>(ids.begin(), ids.end()).size());
    for (int i = 0; i < 120; ++i)
        EXPECT_EQ("s" + std::to_string(i), mManager->GetFileName(ids[static_cast<size_t>(i)]));
}

TEST(SilentSoundManager, AcceptsEveryCallAndPlaysNothing)
{
    SoundTest::DataFolder folder;
    folder.Write("click.wav", SoundTest::Wav16({1, 2, 3}));
    Platform::FakeClock clock;
    for (bool useWindowConstructor : {true, false})
    {
        // Both constructors are given a null device window, so neither manager initialises.
        std::unique_ptr<DSoundManager> manager =
            useWindowConstructor ? std::make_unique<DSoundManager>(nullptr, false)
                                 : std::make_unique<DSoundManager>(nullptr, false, clock);
        EXPECT_FALSE(manager->IsInitialized());
        // Loads report success even for a missing file, yet nothing is counted, and loading by
        // name still returns 255.
        EXPECT_TRUE(manager->LoadSound(3, "click"));
        EXPECT_TRUE(manager->LoadSound(4, "missing"));
        EXPECT_EQ(0, manager->GetNumSounds());
        EXPECT_EQ(255, manager->LoadSoundByName("click"));
        manager->SetCooperativeWindow(nullptr, true);
        manager->SetMasterVolume(0.5);
        // The instance exists but is silent, so setters are accepted and Play returns false.
        DSoundInstance* instance = manager->GetSoundInstance(3);
        ASSERT_NE(nullptr, instance);
        EXPECT_TRUE(instance->IsSilent());
        instance->SetVolume(0.5);
        instance->SetPan(100);
        instance->AdjustPitch(3);
        EXPECT_FALSE(instance->Play(false, true));
        EXPECT_FALSE(instance->IsPlaying());
        EXPECT_TRUE(instance->IsReleased()); // it played, with auto-release, and is not playing
        manager->StopAllSounds();
        manager->EmptyHook();
    }
}

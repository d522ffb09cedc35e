/*
 * Checks the sound player against a sound manager on a null device, with one constant-level wave
 * loaded under an effect id and a loop id. Since each playing copy adds the same level, Copies
 * turns one rendered sample into a count of copies once mUnit holds the level of one.
 */
#include "game/base/SoundPlayer.h"

#include "framework/app/TestApp.h"
#include "framework/media/DSoundManager.h"
#include "platform/ClockSource.h"
#include "platform/SoundDevice.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// A second of a constant level as a mono 16-bit WAVE file: every playing copy adds the same
// amount to the mix, so the mix counts the copies.
std::string ConstantWave(int level)
{
    // Writes a 44-byte little-endian header, then 44100 16-bit samples; the RIFF size, 36 plus the
    // data bytes, covers everything after the first eight bytes.
    const uint32_t rate = 44100;
    const uint32_t bytes = rate * 2;
    std::string file;
    auto put = [&file](uint32_t value, int count) {
        for (int i = 0; i < count; ++i)
            file += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    file += "RIFF";
    put(36 + bytes, 4);
    file += "WAVEfmt ";
    put(16, 4);
    put(1, 2);
    put(1, 2);
    put(rate, 4);
    put(rate * 2, 4);
    put(2, 2);
    put(16, 2);
    file += "data";
    put(bytes, 4);
    for (uint32_t i = 0; i < rate; ++i)
        put(static_cast<uint32_t>(level), 2);
    return file;
}

class SoundPlayerTest : public ::testing::Test
{
protected:
    SoundPlayerTest() : mApp(mClock)
    {
        // The raw pointer is taken before ownership moves into the application and stays valid
        // while the application holds the manager.
        auto manager = std::make_unique<Lumo::DSoundManager>(Platform::SoundDevice::OpenNull(), false, mClock);
        mManager = manager.get();
        mApp.mSoundManager = std::move(manager);
        mFolder.WriteFile("tone.wav", ConstantWave(1000));
        for (int id : {kEffect, kLoop})
            EXPECT_TRUE(mManager->LoadSound(id, mFolder / "tone"));
    }

    // The mix's level now, in playing copies.
    int Copies()
    {
        // The buffer holds 64 frames of two samples, so index 126 is the first sample of the last
        // frame; rounding to the nearest unit makes a unit of 500 and a sample of 1010 give (1010
        // + 250) / 500 = 2.
        std::vector<int16_t> out(2 * 64);
        mManager->GetDevice()->Render(out.data(), 64);
        if (mUnit == 0)
            return out[126];
        return (out[126] + mUnit / 2) / mUnit;
    }

    static constexpr int kEffect = 3;
    static constexpr int kLoop = 4;
    Platform::FakeClock mClock{1000};
    LumoTest::TestApp mApp;
    Lumo::DSoundManager* mManager;
    TestSupport::TempFolder mFolder;
    int mUnit = 0;
};

// Starts at ticks 0 and 1 are refused, tick 2 is allowed, a second call in tick 2 and one at tick
// 3 are refused, and tick 5 is allowed; each Copies call renders only 64 frames of the second-long
// wave, so earlier copies keep sounding.
TEST_F(SoundPlayerTest, AnEffectStartsAgainOnlyTwoTicksAfterItsLastStart)
{
    DaskLib::SoundPlayer player(&mApp);
    player.PlaySound(kEffect, 1);
    mUnit = Copies();
    ASSERT_GT(mUnit, 0);
    // Calls by tick since the first start, and the copies playing after each.
    const struct
    {
        int mTick;
        int mCopies;
    } calls[] = {{0, 1}, {1, 1}, {2, 2}, {2, 2}, {3, 2}, {5, 3}};
    int tick = 0;
    for (const auto& call : calls)
    {
        for (; tick < call.mTick; ++tick)
            player.Update();
        player.PlaySound(kEffect, 1);
        EXPECT_EQ(call.mCopies, Copies()) << "tick " << call.mTick;
    }
}

// Starting a running loop keeps the same instance, stopping an idle id is harmless, and a stopped
// loop starts afresh.
TEST_F(SoundPlayerTest, ALoopPlaysOnceUntilStoppedAndThenAgain)
{
    DaskLib::SoundPlayer player(&mApp);
    player.StopLoop(kLoop);  // nothing loops yet
    player.StartLoop(kLoop);
    mUnit = Copies();
    ASSERT_GT(mUnit, 0);
    Lumo::SoundInstance* first = player.GetLoop(kLoop);
    player.StartLoop(kLoop);
    EXPECT_EQ(first, player.GetLoop(kLoop));
    EXPECT_EQ(1, Copies());
    player.StopLoop(kLoop);
    EXPECT_EQ(nullptr, player.GetLoop(kLoop));
    EXPECT_EQ(0, Copies());
    player.StopLoop(kLoop);
    player.StartLoop(kLoop);
    EXPECT_EQ(1, Copies());
    EXPECT_TRUE(player.GetLoop(kLoop)->IsPlaying());
}
} // namespace

/*
 * Exercises the sound mixer, from buffer creation and gain math through mixing, resampling,
 * looping and voice lifetime, ending with one run through SDL's disk audio driver. The helpers
 * build 16-bit buffers and pull interleaved stereo frames from a device that mixes only when
 * Render is called, so each expected sample can be traced by hand. The output volume is static and
 * shared by every device, so the fixture resets it around each test to keep one test's setting
 * from reaching the next.
 */
#include <gtest/gtest.h>

#include "ScopedEnv.h"
#include "platform/Clock.h"
#include "platform/SoundDevice.h"
#include "support/TempFolder.h"

#include <SDL.h>

#include <cstring>
#include <vector>

using namespace Platform;

namespace
{
// A 16-bit buffer holding the samples (interleaved when stereo).
std::shared_ptr<SoundBuffer> Pcm16(const std::vector<int16_t>& samples, int channels = 1, int rate = 44100)
{
    // Fields are channels, rate, bits; the byte size is two per sample, so five mono samples make
    // a 10-byte buffer.
    SoundFormat format{channels, rate, 16};
    auto buffer = SoundBuffer::Create(format, static_cast<uint32_t>(samples.size() * 2));
    // Lock hands out the whole buffer only once, and a second Lock returns null until Unlock is
    // called.
    std::memcpy(buffer->Lock(), samples.data(), samples.size() * 2);
    buffer->Unlock();
    return buffer;
}

// Sample i is i * step, so a linear read at fractional position p yields p * step and positions
// can be checked from the output.
std::vector<int16_t> Ramp(int frames, int step)
{
    std::vector<int16_t> samples;
    for (int i = 0; i < frames; ++i)
        samples.push_back(static_cast<int16_t>(i * step));
    return samples;
}

// Output frames as (left, right) pairs.
std::vector<int16_t> Render(SoundDevice& device, int frames)
{
    // Two samples per frame, left then right.
    std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
    device.Render(out.data(), frames);
    return out;
}

class SoundDeviceTest : public ::testing::Test
{
protected:
    // Resetting in TearDown as well means a failed assertion cannot leave the static volume at
    // half for later tests.
    void SetUp() override { SoundDevice::SetOutputVolume(1.0); }
    void TearDown() override { SoundDevice::SetOutputVolume(1.0); }

    std::unique_ptr<SoundDevice> mDevice = SoundDevice::OpenNull();
};
} // namespace

// gain = 10^(cB / 2000): -600 gives 10^-0.3 ≈ 0.501187 and -2000 gives 0.1. At -10000 and below
// the result is exactly zero, while -9999 still gives about 1.0011e-5. The tolerance is relative,
// so the zero cases must match exactly.
TEST(SoundGain, AttenuationIsTenToTheCentibelsOverTwoThousand)
{
    const struct
    {
        int centibels;
        float gain;
    } cases[] = {{0, 1.0f}, {-600, 0.501187f}, {-2000, 0.1f}, {-6000, 0.001f}, {-9999, 1.0011e-5f},
                 {-10000, 0.0f}, {-20000, 0.0f}};
    for (const auto& c : cases)
        EXPECT_NEAR(c.gain, AttenuationToGain(c.centibels), c.gain * 1e-4f) << c.centibels;
}

// Accepted cases have 1 or 2 channels, 8 or 16 bits, a rate from 100 to 100000 and a nonzero size;
// a 256 MiB buffer (0x10000000 bytes) is refused.
TEST(SoundGain, BuffersRefuseWhatTheMixerCannotPlay)
{
    const struct
    {
        SoundFormat format;
        uint32_t bytes;
        bool made;
    } cases[] = {
        {{1, 22050, 16}, 2, true},        {{2, 44100, 8}, 2, true},
        {{2, 100, 16}, 4, true},          {{1, 100000, 8}, 1, true},
        {{3, 22050, 16}, 6, false},       {{0, 22050, 16}, 2, false},
        {{1, 99, 16}, 2, false},          {{1, 100001, 16}, 2, false},
        {{1, 22050, 24}, 3, false},       {{1, 22050, 16}, 0, false},
        {{1, 22050, 8}, 0x10000000, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.made, SoundBuffer::Create(c.format, c.bytes) != nullptr)
            << c.format.mChannels << " ch " << c.format.mSamplesPerSec << " Hz " << c.format.mBitsPerSample << " bits "
            << c.bytes << " bytes";
    auto buffer = SoundBuffer::Create({1, 22050, 16}, 2);
    EXPECT_NE(nullptr, buffer->Lock());
    EXPECT_EQ(nullptr, buffer->Lock()); // locked whole, once
    EXPECT_TRUE(buffer->Unlock());
    EXPECT_FALSE(buffer->Unlock());
}

// With volume -600, 10000 * 0.501187 rounds to 5012. Pan 1000 lowers the left side a further 1000
// cB, so -1600 gives 0.1585 and 1585. Pan ±10000 silences the far side, and volume -2000 with pan
// -400 puts the right side at -2400 cB, which gives 631.
TEST_F(SoundDeviceTest, AToneComesOutAtItsVolumeAndPan)
{
    auto buffer = Pcm16(std::vector<int16_t>(64, 10000));
    const struct
    {
        int volume;
        int pan;
        int left;
        int right;
    } cases[] = {
        {0, 0, 10000, 10000},      {-600, 0, 5012, 5012},  {-600, 1000, 1585, 5012}, {-600, -1000, 5012, 1585},
        {0, 10000, 0, 10000},      {0, -10000, 10000, 0},  {-10000, 0, 0, 0},        {-2000, -400, 1000, 631},
    };
    for (const auto& c : cases)
    {
        // Each case's voice is destroyed when its iteration ends, so a frame holds only the
        // current voice.
        auto voice = mDevice->CreateVoice(buffer);
        voice->SetVolume(c.volume);
        voice->SetPan(c.pan);
        ASSERT_TRUE(voice->Play(false));
        const std::vector<int16_t> out = Render(*mDevice, 4);
        EXPECT_EQ(c.left, out[2]) << c.volume << " / " << c.pan;
        EXPECT_EQ(c.right, out[3]) << c.volume << " / " << c.pan;
    }
}

// 8-bit samples are centred and shifted up by 8 bits: 0xA0 becomes 0x20 << 8 = 0x2000, and 0x70
// becomes -0x1000.
TEST_F(SoundDeviceTest, FormatsAndTheOutputVolumeScaleTheSamples)
{
    // 8-bit samples are unsigned around 0x80; stereo keeps its sides.
    SoundFormat format{2, 44100, 8};
    auto bytes8 = SoundBuffer::Create(format, 4);
    const uint8_t stereo8[] = {0x80 + 0x20, 0x80 - 0x10, 0x80 + 0x20, 0x80 - 0x10};
    std::memcpy(bytes8->Lock(), stereo8, 4);
    bytes8->Unlock();
    auto voice = mDevice->CreateVoice(bytes8);
    voice->Play(true);
    std::vector<int16_t> out = Render(*mDevice, 1);
    EXPECT_EQ(0x2000, out[0]);
    EXPECT_EQ(-0x1000, out[1]);

    SoundDevice::SetOutputVolume(0.5);
    out = Render(*mDevice, 1);
    EXPECT_EQ(0x1000, out[0]);
    EXPECT_EQ(-0x800, out[1]);
    EXPECT_NEAR(0.5, SoundDevice::GetOutputVolume(), 1.0 / 65535);

    // Voices add up and clip at the 16-bit range.
    SoundDevice::SetOutputVolume(1.0);
    auto loud = Pcm16({30000, -30000}, 2);
    auto first = mDevice->CreateVoice(loud);
    auto second = mDevice->CreateVoice(loud);
    // Dropping the 8-bit voice leaves only the two loud voices, whose sums of 60000 and -60000
    // clamp to 32767 and -32768.
    voice.reset();
    first->Play(true);
    second->Play(true);
    out = Render(*mDevice, 1);
    EXPECT_EQ(32767, out[0]);
    EXPECT_EQ(-32768, out[1]);
}

// A 22050 Hz buffer advances 0.5 source frames per output frame, so frame k reads position k/2 and
// yields 50k.
TEST_F(SoundDeviceTest, FrequencyResamplesByLinearSteps)
{
    // A ramp at half the output rate: every output frame is half a source frame further on.
    auto buffer = Pcm16(Ramp(64, 100), 1, 22050);
    auto voice = mDevice->CreateVoice(buffer);
    EXPECT_EQ(22050u, voice->GetFrequency());
    voice->Play(false);
    std::vector<int16_t> out = Render(*mDevice, 8);
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(50 * k, out[2 * k]) << k;

    // Double speed skips every other frame; the limits clamp.
    voice->SetFrequency(88200);
    out = Render(*mDevice, 4);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(400 + 200 * k, out[2 * k]) << k;
    voice->SetFrequency(5);
    EXPECT_EQ(kSoundMinFrequency, voice->GetFrequency());
    voice->SetFrequency(1000000);
    EXPECT_EQ(kSoundMaxFrequency, voice->GetFrequency());
}

// The first voice plays 100 frames alone, then the pans split the voices so left shows frames
// 100..109 and right shows 0..9.
TEST_F(SoundDeviceTest, DuplicatesKeepTheirOwnPositions)
{
    auto buffer = Pcm16(Ramp(1000, 10));
    auto first = mDevice->CreateVoice(buffer);
    first->Play(false);
    Render(*mDevice, 100);
    auto second = mDevice->CreateVoice(buffer);
    second->SetPan(10000); // only on the right
    first->SetPan(-10000); // only on the left
    second->Play(false);
    const std::vector<int16_t> out = Render(*mDevice, 10);
    for (int k = 0; k < 10; ++k)
    {
        EXPECT_EQ(10 * (100 + k), out[2 * k]);
        EXPECT_EQ(10 * k, out[2 * k + 1]);
    }
    EXPECT_EQ(110u, first->GetPosition());
    EXPECT_EQ(10u, second->GetPosition());

    // Stopping keeps the position; playing again goes on from there.
    first->Stop();
    Render(*mDevice, 50);
    EXPECT_EQ(110u, first->GetPosition());
    EXPECT_EQ(60u, second->GetPosition());
    EXPECT_EQ(160u, mDevice->FramesRendered());
}

// Over 12 frames the five-frame loop wraps twice and ends at 12 mod 5 = 2. The one-shot voice
// outputs zeros after frame 5 and stops.
TEST_F(SoundDeviceTest, LoopsWrapAndSingleShotsEnd)
{
    auto buffer = Pcm16({100, 200, 300, 400, 500});
    auto looping = mDevice->CreateVoice(buffer);
    auto once = mDevice->CreateVoice(buffer);
    looping->SetPan(-10000);
    once->SetPan(10000);
    looping->Play(true);
    once->Play(false);
    const std::vector<int16_t> out = Render(*mDevice, 12);
    const int16_t left[] = {100, 200, 300, 400, 500, 100, 200, 300, 400, 500, 100, 200};
    const int16_t right[] = {100, 200, 300, 400, 500, 0, 0, 0, 0, 0, 0, 0};
    for (int k = 0; k < 12; ++k)
    {
        EXPECT_EQ(left[k], out[2 * k]) << k;
        EXPECT_EQ(right[k], out[2 * k + 1]) << k;
    }
    EXPECT_TRUE(looping->IsPlaying());
    EXPECT_FALSE(once->IsPlaying());
    EXPECT_EQ(2u, looping->GetPosition());

    // Resampled, the loop blends its last frame into its first.
    looping->SetPosition(4);
    looping->SetFrequency(22050);
    once->Stop();
    const std::vector<int16_t> blend = Render(*mDevice, 3);
    EXPECT_EQ(500, blend[0]);
    EXPECT_EQ(300, blend[2]);
    EXPECT_EQ(100, blend[4]);
}

// The voice keeps the PCM after the caller's buffer pointer is released; once the voice is
// destroyed its frames drop out of the mix, and a null buffer makes no voice.
TEST_F(SoundDeviceTest, ADestroyedVoiceLeavesTheMixAndTheBufferOutlivesItsId)
{
    auto buffer = Pcm16(std::vector<int16_t>(16, 1234));
    auto voice = mDevice->CreateVoice(buffer);
    buffer.reset(); // the voice keeps the PCM
    voice->Play(true);
    EXPECT_EQ(1234, Render(*mDevice, 1)[0]);
    voice.reset();
    EXPECT_EQ(0, Render(*mDevice, 1)[0]);
    EXPECT_EQ(nullptr, mDevice->CreateVoice(nullptr));
}

TEST(SoundDeviceDisk, PlaysThroughSdlIntoAFile)
{
    TestSupport::TempFolder folder;
    const std::string path = folder / "out.raw";
    // SDL reads these variables to pick its disk driver and the file that receives the mixed
    // output.
    ScopedEnv driver("SDL_AUDIODRIVER", "disk");
    ScopedEnv file("SDL_DISKAUDIOFILE", path.c_str());
    {
        // The driver is part of the SDL the build requires: a device that does not open is a fault.
        std::unique_ptr<SoundDevice> device = SoundDevice::OpenSystem();
        ASSERT_NE(device, nullptr) << "SDL's disk audio driver did not open: " << SDL_GetError();
        SoundDevice::SetOutputVolume(1.0);
        auto voice = device->CreateVoice(Pcm16({1111, -2222}, 2));
        voice->Play(true);
        // However long a busy machine takes to mix them.
        while (device->FramesRendered() < 8192)
            SleepMs(10);
        voice.reset();
    }
    // The file is read only after the device has been destroyed at the end of the block above.
    const std::string bytes = TestSupport::TempFolder::ReadFile(path);
    ASSERT_GE(bytes.size(), 4096u);
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    int tone = 0;
    // Stepping by two treats the file as left/right pairs starting on a frame boundary, and counts
    // the frames where both sides match the tone exactly.
    for (size_t i = 0; i + 1 < samples.size(); i += 2)
        tone += samples[i] == 1111 && samples[i + 1] == -2222;
    EXPECT_GE(tone, 2048);
}

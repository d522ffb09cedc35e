#include <gtest/gtest.h>

#include "platform/SoundMix.h"

#include <cstring>
#include <limits>
#include <random>
#include <vector>

using namespace Platform;

namespace
{
// Counts that cover whole vector blocks, a partial block and none at all.
constexpr int kCounts[] = {0, 1, 3, 4, 7, 8, 9, 1023, 1024};

template <int Bits, int Channels>
void ExpectAddMatchesScalar(std::mt19937& random)
{
    // Samples from the whole range with the extremes forced in; gains up to beyond unity.
    std::vector<uint8_t> data(1100 * Channels * Bits / 8);
    for (uint8_t& byte : data)
        byte = static_cast<uint8_t>(random());
    data[0] = 0x00;
    data[1] = 0x80; // 16 bits: -32768 at frame 0
    data[2] = 0xFF;
    data[3] = 0x7F; // 16 bits: 32767 next
    std::uniform_real_distribution<float> mixValue(-70000.0f, 70000.0f);
    std::uniform_real_distribution<float> gainValue(0.0f, 1.5f);
    for (int count : kCounts)
    {
        for (uint32_t first : {0u, 1u, 5u})
        {
            std::vector<float> expected(2 * 1024 + 2);
            for (float& v : expected)
                v = mixValue(random);
            std::vector<float> actual = expected;
            const float gainLeft = gainValue(random);
            const float gainRight = count == 7 ? 0.0f : gainValue(random);
            SoundMix::AddFramesScalar<Bits, Channels>(data.data(), first, count, expected.data(), gainLeft, gainRight);
            SoundMix::AddFrames<Bits, Channels>(data.data(), first, count, actual.data(), gainLeft, gainRight);
            ASSERT_EQ(0, std::memcmp(expected.data(), actual.data(), expected.size() * sizeof(float)))
                << Bits << "-bit, " << Channels << " channels, " << count << " frames from " << first;
        }
    }
}
} // namespace

// The vector mixing kernels against their one-sample forms: bit for bit, on random input and at
// the extremes.
TEST(SoundMix, AddFramesMatchesTheOneFrameForm)
{
    std::mt19937 random(18);
    ExpectAddMatchesScalar<16, 2>(random);
    ExpectAddMatchesScalar<16, 1>(random);
    ExpectAddMatchesScalar<8, 2>(random);
    ExpectAddMatchesScalar<8, 1>(random);
}

TEST(SoundMix, OutputStageMatchesTheOneSampleForm)
{
    std::mt19937 random(1818);
    std::uniform_real_distribution<float> mixValue(-50000.0f, 50000.0f);
    std::vector<float> mix(2 * 1024 + 5);
    for (float& v : mix)
        v = mixValue(random);
    // Clipping and rounding edges: the clamp bounds and just past them, halves (ties to even),
    // signed zeros, infinities and a NaN.
    const float edges[] = {32767.0f, 32767.5f, 32768.0f, -32768.0f, -32768.5f, -32769.0f, 0.5f, 1.5f, 2.5f,
                           -0.5f,    -1.5f,    0.0f,     -0.0f,     1e30f,     -1e30f,
                           std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::quiet_NaN()};
    std::copy(std::begin(edges), std::end(edges), mix.begin() + 3);
    for (float gain : {1.0f, 0.0f, 0.5f, 0.999985f, 2.0f})
    {
        for (int samples : {0, 1, 7, 8, 15, 16, 17, 2048, 2053})
        {
            std::vector<int16_t> expected(samples + 1, 0x5A5A);
            std::vector<int16_t> actual = expected;
            SoundMix::ToOutputScalar(mix.data(), samples, gain, expected.data());
            SoundMix::ToOutput(mix.data(), samples, gain, actual.data());
            ASSERT_EQ(expected, actual) << samples << " samples at gain " << gain;
        }
    }
    // The scalar form is the reference: check it clips and rounds as intended.
    int16_t out[6];
    const float values[] = {40000.0f, -40000.0f, 2.5f, 3.5f, -2.5f, 32767.4f};
    SoundMix::ToOutputScalar(values, 6, 1.0f, out);
    EXPECT_EQ((std::vector<int16_t>{32767, -32768, 2, 4, -2, 32767}), std::vector<int16_t>(out, out + 6));
}

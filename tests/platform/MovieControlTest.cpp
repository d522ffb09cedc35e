/*
 * Tests the movie header reader and the movie control that plays by the header. `ReadMovieHeader`
 * fills a `MovieHeader` from a byte buffer, or refuses damaged or unplayable input and leaves the
 * header as it was. The control loads a movie, and after `Play` each `Tick` spends one tick of the
 * header's duration until it runs out. `StopPlay` pauses that count. A `MovieControlScript`
 * installed with `SetMovieControlScript` makes creation or play fail and logs what happened; it is
 * removed again at the end of its test.
 */
#include "platform/MovieControl.h"
#include "support/MovieTestData.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

namespace
{
using MovieTest::MovieFile;
using Platform::MovieControl;
using Platform::MovieHeader;
using Platform::ReadMovieHeader;

bool Read(const std::vector<uint8_t>& bytes, MovieHeader* header)
{
    return ReadMovieHeader(bytes.data(), bytes.size(), header);
}

TEST(MovieHeader, PlainAndCompressedHeadersGiveSizeRateAndLength)
{
    for (bool compressed : {false, true})
    {
        MovieHeader header;
        ASSERT_TRUE(Read(MovieFile(compressed, 550, 400, 30 << 8, 45), &header)) << compressed;
        EXPECT_EQ(header.mCompressed, compressed);
        EXPECT_EQ(header.mVersion, 6);
        EXPECT_EQ(header.mWidth, 550);
        EXPECT_EQ(header.mHeight, 400);
        EXPECT_EQ(header.mFrameRate256, 30 << 8);
        EXPECT_EQ(header.mFrameCount, 45);
        // 45 frames at 30 a second is 1.5 seconds, and 150 ticks means 100 ticks a second.
        EXPECT_EQ(header.DurationTicks(), 150);
    }
    // Durations round up to whole ticks: 12.5 and 24 frames a second.
    MovieHeader header;
    header.mFrameCount = 1;
    header.mFrameRate256 = 3200;
    EXPECT_EQ(header.DurationTicks(), 8);
    header.mFrameCount = 10;
    header.mFrameRate256 = 24 << 8;
    // 10 frames at 24 a second is 41.67 ticks, rounded up to 42; the case above, 1 frame at 3200 /
    // 256 = 12.5 a second, is exactly 8.
    EXPECT_EQ(header.DurationTicks(), 42);
    // The widest rectangle fields fit.
    ASSERT_TRUE(Read(MovieFile(false, 640, 480, 256, 1, 31), &header));
    EXPECT_EQ(header.mWidth, 640);
}

TEST(MovieHeader, DamagedAndUnplayableHeadersAreRefused)
{
    std::vector<uint8_t> unknown = MovieFile(false, 10, 10, 256, 5);
    // Each damaged copy breaks one check: a wrong first signature byte, or a lowercase second one.
    unknown[0] = 'Z';
    std::vector<uint8_t> wrongCase = MovieFile(false, 10, 10, 256, 5);
    wrongCase[1] = 'w';
    // Only the bytes past the 8-byte plain header are scrambled, so the signature still says
    // compressed and the body no longer unpacks.
    std::vector<uint8_t> garbled = MovieFile(true, 10, 10, 256, 5);
    for (size_t i = 8; i < garbled.size(); ++i)
        garbled[i] ^= 0x5A;
    // A field width of 0xF8 >> 3 = 31 bits asks 5 + 4 × 31 = 129 bits (17 bytes) of rectangle, but
    // only 3 bytes follow.
    std::vector<uint8_t> shortRect = {'F', 'W', 'S', 6, 0, 0, 0, 0, 0xF8, 0, 0};
    // After these come the empty buffer, the signature alone, a header promising a body it lacks,
    // a zero frame rate and a zero frame count.
    const std::vector<std::vector<uint8_t>> cases = {
        {},
        {'F', 'W', 'S'},
        {'F', 'W', 'S', 6, 20, 0, 0, 0},
        unknown,
        wrongCase,
        garbled,
        shortRect,
        MovieFile(false, 10, 10, 0, 5),
        MovieFile(true, 10, 10, 256, 0),
    };
    for (size_t i = 0; i < cases.size(); ++i)
    {
        MovieHeader header;
        // A sentinel that must survive each refusal, proving a failed read writes nothing to the
        // header.
        header.mFrameCount = 77;
        EXPECT_FALSE(Read(cases[i], &header)) << i;
        EXPECT_EQ(header.mFrameCount, 77) << i;
    }
    // Null data with a null output is refused as well.
    EXPECT_FALSE(ReadMovieHeader(nullptr, 0, nullptr));
}

TEST(MovieHeader, CutAndScrambledFilesNeverReadPastTheirBytes)
{
    // A fixed seed, so every run damages the same bytes.
    std::mt19937 random(23);
    for (bool compressed : {false, true})
    {
        const std::vector<uint8_t> whole = MovieFile(compressed, 800, 600, 24 << 8, 240);
        // Every proper prefix of the file; any prefix that reads must carry the true frame count.
        for (size_t length = 0; length < whole.size(); ++length)
        {
            // Heap copies of the exact length, so the sanitizer sees every overread.
            std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(length));
            MovieHeader header;
            const bool read = Read(cut, &header);
            if (read)
                EXPECT_EQ(header.mFrameCount, 240);
        }
        for (int round = 0; round < 2000; ++round)
        {
            std::vector<uint8_t> bytes = whole;
            const int flips = 1 + static_cast<int>(random() % 4);
            for (int i = 0; i < flips; ++i)
            {
                // Offsets start at 3, so the signature stays whole and the damage reaches the
                // checks past it.
                const size_t at = 3 + random() % (bytes.size() - 3);
                const uint8_t value = static_cast<uint8_t>(random());
                bytes[at] = value;
            }
            // Then cut to any length from 0 to the whole file.
            bytes.resize(random() % (bytes.size() + 1));
            MovieHeader header;
            if (Read(bytes, &header))
            {
                // An accepted header, however damaged, still has a playable rate and count.
                EXPECT_GT(header.mFrameCount, 0);
                EXPECT_GT(header.mFrameRate256, 0);
            }
        }
    }
}

TEST(MovieControl, PlaysItsLengthInTicksStopsAndKeepsVariables)
{
    std::unique_ptr<MovieControl> control = MovieControl::Create(nullptr);
    ASSERT_TRUE(control);
    // 3 frames at 20 a second gives 15 ticks.
    EXPECT_TRUE(control->LoadMovie(MovieFile(true, 100, 100, 20 << 8, 3)));  // 15 ticks
    // Ticks before `Play` do not start the movie.
    control->Tick();
    EXPECT_FALSE(control->IsPlaying());
    ASSERT_TRUE(control->Play());
    for (int tick = 0; tick < 10; ++tick)
        control->Tick();
    // 10 ticks spent, then two ticks while stopped spend none, so 4 more (14) still play and the
    // 15th ends it.
    control->StopPlay();
    control->Tick();
    control->Tick();
    ASSERT_TRUE(control->Play());
    for (int tick = 0; tick < 4; ++tick)
        control->Tick();
    EXPECT_TRUE(control->IsPlaying());
    control->Tick();
    EXPECT_FALSE(control->IsPlaying());

    control->SetVariable("Loop", "0");
    EXPECT_EQ(control->GetVariable("Loop"), "0");
    // A variable never set reads as empty.
    EXPECT_EQ(control->GetVariable("soundVolume"), "");
    EXPECT_EQ(control->GetCursor(), Platform::SystemCursor::Arrow);

    // A movie it cannot read plays for no time at all.
    EXPECT_FALSE(control->LoadMovie({'F', 'W', 'S'}));
    // `Play` still succeeds, but the length is zero ticks.
    EXPECT_TRUE(control->Play());
    EXPECT_FALSE(control->IsPlaying());
}

TEST(MovieControl, TheScriptRefusesCreationAndPlay)
{
    Platform::MovieControlScript script;
    // The failed `Create` adds nothing to the log, which holds only the load and the refused play.
    Platform::SetMovieControlScript(&script);
    script.mFailCreate = true;
    EXPECT_FALSE(MovieControl::Create(nullptr));
    script.mFailCreate = false;
    script.mFailPlay = true;
    std::unique_ptr<MovieControl> control = MovieControl::Create(nullptr);
    ASSERT_TRUE(control);
    control->LoadMovie(MovieFile(false, 10, 10, 256, 5));
    EXPECT_FALSE(control->Play());
    EXPECT_FALSE(control->IsPlaying());
    EXPECT_THAT(script.mLog, testing::ElementsAre("load ok", "play failed"));
    // Removed so later tests run without the script.
    Platform::SetMovieControlScript(nullptr);
}
} // namespace

#include "platform/MovieControl.h"
#include "platform/MovieFile.h"
#include "platform/MoviePlayer.h"
#include "tools/MovieWriter.h"
#include "tools/SampleMovies.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace
{
using MovieWriter::ColorTransform;
using MovieWriter::Matrix;
using Platform::MovieControl;
using testing::ElementsAre;

constexpr int kTwips = 20;
constexpr uint32_t kWhite = 0xFFFFFFFF, kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kGreen = 0xFF00FF00;

struct Recorder : Platform::MovieEvents
{
    void MovieCommand(const std::vector<Platform::MovieArgument>& arguments) override
    {
        std::string line;
        for (const Platform::MovieArgument& argument : arguments)
            line += (line.empty() ? "" : " ") + argument.mText;
        mCommands.push_back(line);
    }
    void MovieInvalidate(const Platform::PixelRect* rect) override { ++mInvalidations; }
    std::vector<std::string> mCommands;
    int mInvalidations = 0;
};

int Square(MovieWriter::Movie& movie, uint32_t color, int size)
{
    MovieWriter::Shape shape;
    shape.Styles(0, shape.Solid(color), 0);
    shape.Rect(0, 0, size * kTwips, size * kTwips);
    return movie.DefineShape(shape);
}

// 100 × 100 pixels at 10 frames a second: frame k shows from tick 10 k.
//   0: a red square at (10, 10)        1: moved to (50, 10)       2: tinted green
//   3: removed; a sprite placed at (0, 60): a blue square at x 10, then at x 40, where it stops
//   4: a command, and a link that is never opened   5: nothing   6: the movie stops itself
std::vector<uint8_t> StoryMovie(bool compressed)
{
    MovieWriter::Movie movie(100, 100, 10 << 8);
    movie.Background(0xFFFFFF);
    const int red = Square(movie, kRed, 20);
    const int blue = Square(movie, kBlue, 20);
    MovieWriter::Timeline sprite;
    sprite.Place(1, blue, Matrix::At(10 * kTwips, 0));
    sprite.ShowFrame();
    sprite.Move(1, Matrix::At(40 * kTwips, 0));
    sprite.Stop();
    sprite.ShowFrame();
    sprite.Move(1, Matrix::At(70 * kTwips, 0));  // never reached
    sprite.ShowFrame();
    const int spriteId = movie.DefineSprite(sprite);

    movie.Place(1, red, Matrix::At(10 * kTwips, 10 * kTwips));
    movie.ShowFrame();
    movie.Move(1, Matrix::At(50 * kTwips, 10 * kTwips));
    movie.ShowFrame();
    movie.Recolor(1, ColorTransform::Tint(0, 255, 0));
    movie.ShowFrame();
    movie.Remove(1);
    movie.Place(2, spriteId, Matrix::At(0, 60 * kTwips));
    movie.ShowFrame();
    movie.FsCommand("reached", "four");
    movie.GetUrl("http://example.invalid/", "_blank");
    movie.ShowFrame();
    movie.ShowFrame();
    movie.Stop();
    movie.ShowFrame();
    movie.ShowFrame();
    return movie.Finish(compressed);
}

struct Picture
{
    std::vector<uint32_t> mPixels = std::vector<uint32_t>(100 * 100, 0xFF000000);
    uint32_t At(int x, int y) const { return mPixels[static_cast<size_t>(y * 100 + x)]; }
    uint64_t Digest() const
    {
        uint64_t hash = 1469598103934665603ull;
        for (uint32_t p : mPixels)
            hash = (hash ^ p) * 1099511628211ull;
        return hash;
    }
};

Picture Draw(MovieControl& control)
{
    Picture picture;
    control.Draw(picture.mPixels.data(), 100, 100, 100, {0, 0, 100, 100});
    return picture;
}

TEST(MoviePlayer, AMovieOnTheClockPlacesMovesRecoloursRemovesAndStops)
{
    for (bool compressed : {false, true})
    {
        Recorder recorder;
        std::unique_ptr<MovieControl> control = MovieControl::Create(&recorder);
        ASSERT_TRUE(control->LoadMovie(StoryMovie(compressed)));
        ASSERT_TRUE(control->Play());
        EXPECT_EQ(recorder.mInvalidations, 1);  // the first frame, on loading

        struct Probe
        {
            int mTick;
            int mX, mY;
            uint32_t mColor;
        };
        const std::vector<Probe> probes = {
            {0, 20, 20, kRed},    {0, 60, 20, kWhite},  {9, 20, 20, kRed},     {10, 20, 20, kWhite},
            {10, 60, 20, kRed},   {20, 60, 20, kGreen}, {30, 60, 20, kWhite},  {30, 20, 70, kBlue},
            {30, 50, 70, kWhite}, {40, 50, 70, kBlue},  {40, 20, 70, kWhite},  {55, 50, 70, kBlue},
            {55, 80, 70, kWhite},
        };
        std::vector<uint64_t> digests;
        int tick = 0;
        for (const Probe& probe : probes)
        {
            for (; tick < probe.mTick; ++tick)
                control->Tick();
            const Picture picture = Draw(*control);
            EXPECT_EQ(picture.At(probe.mX, probe.mY), probe.mColor) << probe.mTick << " " << probe.mX << "," << probe.mY;
            digests.push_back(picture.Digest());
        }
        // The same picture all through a frame; a new one with each changed frame.
        EXPECT_EQ(digests[0], digests[2]);
        EXPECT_NE(digests[2], digests[3]);
        EXPECT_NE(digests[4], digests[5]);
        EXPECT_EQ(digests[9], digests[11]);  // frames 4 and 5 change nothing
        // Invalidated once per changed frame (0, 1, 2, 3, 4 with the sprite's step), never in between.
        EXPECT_EQ(recorder.mInvalidations, 5);
        EXPECT_THAT(recorder.mCommands, ElementsAre("reached four"));
        EXPECT_TRUE(control->IsPlaying());
        for (; tick < 60; ++tick)
            control->Tick();
        EXPECT_FALSE(control->IsPlaying()) << "stopped on frame 6";
        EXPECT_THAT(recorder.mCommands, ElementsAre("reached four"));
    }
}

TEST(MoviePlayer, TheSampleMoviesPlayWholeAndSendTheirCommandOnce)
{
    struct Sample
    {
        std::vector<uint8_t> mBytes;
        std::string mCommand;
    };
    const std::vector<Sample> samples = {{SampleMovies::HarbourIntro(), "intro_shown harbour"},
                                         {SampleMovies::EndCredits(), "credits_done "}};
    for (const Sample& sample : samples)
    {
        Platform::Movie movie;
        ASSERT_TRUE(Platform::ReadMovie(sample.mBytes.data(), sample.mBytes.size(), &movie));
        EXPECT_EQ(movie.mSkippedTags, 0);
        EXPECT_EQ(movie.mSkippedActions, 0);
        EXPECT_EQ(static_cast<int>(movie.mRoot.mFrames.size()), movie.mHeader.mFrameCount);

        Recorder recorder;
        std::unique_ptr<MovieControl> control = MovieControl::Create(&recorder);
        ASSERT_TRUE(control->LoadMovie(sample.mBytes));
        control->Play();
        std::vector<uint64_t> digests;
        int ticks = 0;
        for (; control->IsPlaying() && ticks < 10000; ++ticks)
        {
            control->Tick();
            if (ticks % 50 == 0)
                digests.push_back(Draw(*control).Digest());
        }
        EXPECT_EQ(ticks, movie.mHeader.DurationTicks());
        EXPECT_THAT(recorder.mCommands, ElementsAre(sample.mCommand));
        // Something moves in every half second.
        for (size_t i = 1; i < digests.size(); ++i)
            EXPECT_NE(digests[i - 1], digests[i]) << i;
    }
}

// The credits roll is read as it rises: by the movie's last frame every line, the last one
// included, has risen past the middle of the picture, so none was cut off by the movie's end.
TEST(MoviePlayer, TheEndCreditsRollHasRisenPastTheMiddleByItsLastFrame)
{
    Platform::Movie movie;
    const std::vector<uint8_t> bytes = SampleMovies::EndCredits(false);
    ASSERT_TRUE(Platform::ReadMovie(bytes.data(), bytes.size(), &movie));
    const int frames = movie.mHeader.mFrameCount;
    Platform::MoviePlayer player(std::move(movie));
    for (int frame = 1; frame < frames; ++frame)
        player.Advance();
    const int width = 800, height = 600, border = 536;
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    player.Render(pixels.data(), width, height, width, {0, 0, width, height});
    int text = 0;
    for (int y = height / 2; y < border; ++y)
        for (int x = 0; x < width; ++x)
        {
            const uint32_t rgb = pixels[static_cast<size_t>(y) * width + x] & 0xFFFFFF;
            text += rgb == 0xDDD6C8 || rgb == 0xE8B84A;
        }
    EXPECT_EQ(text, 0) << "lines of the roll still below the middle when the movie ends";
}

TEST(MovieFile, SkipsWhatItDoesNotPlayAndBoundsWhatAFileAsks)
{
    MovieWriter::Movie movie(100, 100, 10 << 8);
    const int red = Square(movie, kRed, 20);
    movie.Tag(6, {1, 2, 3, 4, 5});      // a JPEG picture: not played
    movie.Tag(83, std::vector<uint8_t>(80, 7));  // a later shape version, long-form length
    // A sprite that holds itself, nested as deep as it goes, and jumps to its own frame.
    MovieWriter::Timeline loop;
    loop.Place(1, red, Matrix::At(kTwips, kTwips, 0.9));
    loop.Place(2, 2, Matrix::At(2 * kTwips, 2 * kTwips, 0.9));  // its own id, defined next
    loop.ShowFrame();
    loop.GotoFrame(0);
    loop.ShowFrame();
    EXPECT_EQ(movie.DefineSprite(loop), 2);
    movie.PlaceFirst(1, 2, Matrix());
    movie.ShowFrame();
    movie.GotoFrame(0);  // the main timeline jumps back each frame
    movie.ShowFrame();
    std::vector<uint8_t> bytes = movie.Finish(false);
    // The header promises far more frames than the file holds.
    const size_t count = 8 + (5 + 4 * (bytes[8] >> 3) + 7) / 8 + 2;
    bytes[count] = bytes[count + 1] = 0xFF;
    Platform::Movie read;
    ASSERT_TRUE(Platform::ReadMovie(bytes.data(), bytes.size(), &read));
    EXPECT_EQ(read.mSkippedTags, 2);
    EXPECT_LE(read.mRoot.mFrames.size(), 3u);

    Platform::MoviePlayer player(std::move(read));
    std::vector<uint32_t> pixels(64 * 64, 0xFF000000);
    for (int step = 0; step < 50; ++step)
    {
        player.Advance();
        player.Render(pixels.data(), 64, 64, 64, {0, 0, 64, 64});
    }
    EXPECT_EQ(pixels[4 * 64 + 4], kRed);

    // Cut anywhere, the file reads what stands before the cut.
    for (size_t length = 0; length <= bytes.size(); ++length)
    {
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(length));
        Platform::Movie partial;
        if (Platform::ReadMovie(cut.data(), cut.size(), &partial))
            Platform::MoviePlayer(std::move(partial)).Render(pixels.data(), 64, 64, 64, {0, 0, 64, 64});
    }
}

// The plain file packed as the format packs it.
std::vector<uint8_t> Packed(const std::vector<uint8_t>& bytes)
{
    return MovieWriter::FileOf(std::vector<uint8_t>(bytes.begin() + 8, bytes.end()), true, bytes[3]);
}

// Damaged copies of the sample movies, some packed after the damage: read, played and drawn
// without a fault the sanitizers see, and in bounded time.
TEST(MovieFile, SeededDamageNeverFaults)
{
    std::mt19937 random(53);
    const std::vector<uint8_t> samples[2] = {SampleMovies::HarbourIntro(false), SampleMovies::EndCredits(false)};
    std::vector<uint32_t> pixels(48 * 36);
    for (int round = 0; round < 400; ++round)
    {
        std::vector<uint8_t> bytes = samples[round % 2];
        const int flips = 1 + static_cast<int>(random() % 12);
        for (int i = 0; i < flips; ++i)
        {
            const size_t at = 8 + random() % (bytes.size() - 8);
            const uint8_t value = static_cast<uint8_t>(random());
            bytes[at] = value;
        }
        if (random() % 4 == 0)
            bytes.resize(9 + random() % (bytes.size() - 9));
        if (random() % 4 == 0)
            bytes = Packed(bytes);
        Platform::Movie movie;
        if (!Platform::ReadMovie(bytes.data(), bytes.size(), &movie))
            continue;
        Platform::MoviePlayer player(std::move(movie));
        for (int frame = 0; frame < 120 && !player.Stopped(); ++frame)
        {
            player.Advance();
            if (frame % 10 == 0)
                player.Render(pixels.data(), 48, 36, 48, {0, 0, 48, 36});
        }
        player.TakeCommands();
    }
}
} // namespace

namespace
{
// A movie whose timeline or dictionary asks more than the reader holds: a small file, refused
// with the reason before it costs memory out of proportion to its bytes.
TEST(MovieFile, AMovieAskingPastTheBoundsIsRefusedWithTheReason)
{
    struct Case
    {
        const char* mName;
        std::function<void(MovieWriter::Movie&)> mWrite;
        const char* mReason;
    };
    const Case cases[] = {
        {"twenty thousand five-byte placements in one frame",
         [](MovieWriter::Movie& movie) {
             for (int i = 0; i < 20000; ++i)
                 movie.Tag(26, {0x01, 1, 0});
         },
         "the movie holds more than 16384 commands in one frame"},
        {"five sprites of 65535 frames",
         [](MovieWriter::Movie& movie) {
             MovieWriter::Timeline sprite;
             for (int i = 0; i < 65535; ++i)
                 sprite.ShowFrame();
             for (int i = 0; i < 5; ++i)
                 movie.DefineSprite(sprite);
         },
         "the movie holds more than 262144 frames"},
        {"16385 empty shapes",
         [](MovieWriter::Movie& movie) {
             for (int id = 1; id <= 16385; ++id)
                 movie.Tag(2, {static_cast<uint8_t>(id & 0xFF), static_cast<uint8_t>(id >> 8), 0, 0, 0, 0, 0});
         },
         "the movie holds more than 16384 character definitions"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        MovieWriter::Movie movie(100, 100, 10 << 8);
        c.mWrite(movie);
        const std::vector<uint8_t> bytes = movie.Finish(true);
        EXPECT_LT(bytes.size(), 100000u);
        Platform::Movie read;
        std::string error;
        EXPECT_FALSE(Platform::ReadMovie(bytes.data(), bytes.size(), &read, &error));
        EXPECT_EQ(c.mReason, error);

        Recorder recorder;
        std::unique_ptr<MovieControl> control = MovieControl::Create(&recorder);
        EXPECT_FALSE(control->LoadMovie(bytes));
        EXPECT_EQ(c.mReason, control->LoadError());
    }
}

// Frames that jump back to a long first frame and forth again: each frame replays at most a
// bounded number of commands, so the jumps end before the rule of 32 jumps would end them.
TEST(MoviePlayer, JumpsBackReplayABoundedNumberOfCommandsInAFrame)
{
    MovieWriter::Movie movie(100, 100, 10 << 8);
    const int red = Square(movie, kRed, 2);
    for (int depth = 1; depth <= 16000; ++depth)
        movie.Place(depth, red, Matrix::At(0, 0));
    movie.FsCommand("back", "");
    movie.GotoFrame(1);
    movie.ShowFrame();
    movie.GotoFrame(0);
    movie.ShowFrame();
    const std::vector<uint8_t> bytes = movie.Finish(true);
    Platform::Movie read;
    ASSERT_TRUE(Platform::ReadMovie(bytes.data(), bytes.size(), &read));
    Platform::MoviePlayer player(std::move(read));
    player.TakeCommands();
    player.Advance();
    // 65536 commands a frame: four trips back over the 16002 commands of frame 0 (32 jumps
    // would have made sixteen).
    EXPECT_EQ(player.TakeCommands().size(), 4u);
    EXPECT_EQ(player.Frame(), 1);
}
} // namespace

/*
 * Covers the SWF movie and credits movie screens as the stage shows them, over a "GameView" actor
 * that must stay and with a scripted movie control. SetUp installs the script, places the screen
 * below and writes a twenty-second movie into a temp folder. Show clears the removal log and puts
 * a screen on as the "Movie" actor. Each test then drives ticks, keys and clicks. Asked reads the
 * stage's busy state, which stands for the screen having asked to leave, and ExpectLeftOnce checks
 * for one removal with only GameView left.
 */
#include "ScreensTestSupport.h"

#include "game/screens/CreditsMovie.h"
#include "game/screens/SWFMovie.h"
#include "platform/MovieControl.h"
#include "support/MovieTestData.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// Passed to Click as the button code for a right click; left clicks use the code 1.
constexpr int kRightClick = -1;
constexpr int kEscape = 27;

// The movie screens over a screen that must stay, on the scripted movie control.
class MovieScreenTest : public ScreensTest::ScreensFixture
{
protected:
    void SetUp() override
    {
        ScreensFixture::SetUp();
        if (IsSkipped())
            return;
        // The script is installed before any movie screen exists, and TearDown removes it only
        // after the fixture's own teardown has released the stage.
        Platform::SetMovieControlScript(&mScript);
        // The screen below has no listener, so only the movie's leaving reaches mLog.
        GameTheater::Stage::Instance().SetActor("GameView", &mBelow, nullptr, true, 0);
        // Twenty seconds at ten frames a second.
        const std::vector<uint8_t> bytes = MovieTest::MovieFile(false, 640, 480, 10 << 8, 200);
        mMovie = mFiles.WriteFile("long.swf", std::string(bytes.begin(), bytes.end()));
    }
    void TearDown() override
    {
        ScreensFixture::TearDown();
        Platform::SetMovieControlScript(nullptr);
    }

    template <typename Screen>
    Screen* Show(Screen* screen)
    {
        // Clearing here lets each case of a looping test expect exactly one removal of its own.
        mLog.mRemoved.clear();
        GameTheater::Stage::Instance().SetActor("Movie", screen, &mLog, true, 0);
        return screen;
    }
    // Tests check this right after the input that should end the screen, before any transition has
    // run.
    bool Asked() { return GameTheater::Stage::Instance().IsBusy(); }
    void ExpectLeftOnce()
    {
        // Transitions run out first, so the removal has happened before the log and the stage are
        // read.
        Settle();
        EXPECT_EQ(mLog.mRemoved, std::vector<std::string>{"Movie 0"});
        EXPECT_EQ(StageNames(), std::vector<std::string>{"GameView"});
    }

    Platform::MovieControlScript mScript;
    Lumo::Widget mBelow;
    ScreensTest::StageLog mLog;
    TestSupport::TempFolder mFiles;
    std::string mMovie;
};

using SWFMovieTest = MovieScreenTest;
using CreditsMovieTest = MovieScreenTest;

TEST_F(SWFMovieTest, KeysAndLeftClicksEndTheMovieFromUpdate875AndRightClicksNever)
{
    // Each case ticks until the movie's update count reaches mAt, then sends one event; 874 and
    // 875 bracket the first update at which keys and left clicks end the movie, and a right click
    // is tried late as well.
    const struct
    {
        const char* mEvent;
        int mAt;
        bool mEnds;
    } cases[] = {{"key", 874, false}, {"key", 875, true},   {"left click", 874, false},
                 {"left click", 875, true}, {"right click", 875, false}, {"right click", 1500, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.mEvent) + " at " + std::to_string(c.mAt));
        SWFMovie* movie = Show(new SWFMovie(mMovie));
        while (movie->mUpdateCount < c.mAt)
            mApp.Tick();
        const std::string event = c.mEvent;
        if (event == "key")
            Key('A');
        else
            Click(500, 400, event == "left click" ? 1 : kRightClick);
        EXPECT_EQ(Asked(), c.mEnds);
        if (!c.mEnds)
        {
            // A movie that did not end is taken off by hand, and one tick passes, so the next case
            // starts with only GameView on the stage.
            GameTheater::Stage::Instance().PopActor(0, 0);
            Ticks(1);
            continue;
        }
        ExpectLeftOnce();
    }
}

TEST_F(SWFMovieTest, TheEndAndAKeyInOneFadeLeaveOnce)
{
    // The script ends the movie by itself; the loop waits for the stage to turn busy, which must
    // come no earlier than update 900.
    mScript.mEndTick = 900;
    SWFMovie* movie = Show(new SWFMovie(mMovie));
    while (!Asked())
        mApp.Tick();
    EXPECT_GE(movie->mUpdateCount, 900);
    // A key and a click during the fade must not start a second leave: the key is no longer armed
    // and one removal is logged.
    Key('A');
    Click(500, 400);
    EXPECT_FALSE(movie->IsKeyArmed());
    ExpectLeftOnce();
}

TEST_F(SWFMovieTest, TheMovieHearsItPlaysOnceAtTheApplicationsVolumes)
{
    mApp.SetSfxVolume(0.5);
    mApp.SetMusicVolume(0.857);
    Show(new SWFMovie(mMovie));
    // Volumes arrive as whole percents, cut rather than rounded: 0.5 gives 50 and 0.857 gives 85,
    // not 86; the lines may be logged in any order.
    for (const char* line : {"play", "var Loop=false", "var soundVolume=50", "var musicVolume=85"})
        EXPECT_NE(std::find(mScript.mLog.begin(), mScript.mLog.end(), line), mScript.mLog.end()) << line;
}

TEST_F(SWFMovieTest, AMovieThatCannotBeReadEndsAtOnce)
{
    // The path names a file that was never written.
    Show(new SWFMovie(mFiles / "none.swf"));
    Ticks(2);
    EXPECT_TRUE(Asked());
    ExpectLeftOnce();
}

TEST_F(CreditsMovieTest, EscOrTheEndLeaveOnceAndNothingElseDoes)
{
    const struct
    {
        const char* mEvent;
        bool mEnds;
    } cases[] = {{"key", false}, {"click", false}, {"Esc", true}, {"end", true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mEvent);
        const std::string event = c.mEvent;
        // Only the end case lets the script finish the movie, at tick 50, which the 60 ticks below
        // pass; -1 keeps the other movies running.
        mScript.mEndTick = event == "end" ? 50 : -1;
        Show(new CreditsMovie(mMovie));
        Ticks(60);
        if (event == "key")
            Key('A');
        else if (event == "click")
            Click(500, 400);
        else if (event == "Esc")
            Key(kEscape);
        EXPECT_EQ(Asked(), c.mEnds);
        if (!c.mEnds)
        {
            GameTheater::Stage::Instance().PopActor(0, 0);
            Ticks(1);
            continue;
        }
        // The other way out, during the fade.
        Key(kEscape);
        ExpectLeftOnce();
    }
}
} // namespace

// Whole applications record a scripted session and replay it on the headless display.
#include "DemoSession.h"

#include <iterator>

namespace
{
using LumoTest::DemoSession;
using LumoTest::kLoaderReadsAt;
using LumoTest::LoaderPace;
using LumoTest::SessionRecording;

TEST(DemoReplayTest, AReplayShowsTheRecordedRunWithoutTouchingTheMachine)
{
    DemoSession session;
    session.ExpectReplayOf(session.Record(), "", 3);
}

TEST(DemoReplayTest, FastForwardToTheEndReplaysTheSameUpdates)
{
    DemoSession session;
    session.ExpectReplayOf(session.Record(), "0", 1);
}

// The loading thread reads the machine beside the updates, at the very updates where the main
// thread reads it too; its replays read at other times, and must see what it saw.
TEST(DemoReplayTest, TheLoadingThreadsResultsReplayInItsOrderWhateverPaceItKeeps)
{
    DemoSession session;
    const SessionRecording recording = session.Record({LoaderPace::AtUpdates});
    // Each read came at its update or a little later, as the threads went.
    ASSERT_EQ(recording.mLoaderReadAt.size(), std::size(kLoaderReadsAt));
    for (size_t i = 0; i < std::size(kLoaderReadsAt); ++i)
        EXPECT_GE(recording.mLoaderReadAt[i], kLoaderReadsAt[i]);
    EXPECT_EQ(recording.mState.mLoaded.substr(0, 6), "7first");
    EXPECT_EQ(recording.mState.mLoaded.back(), '+');
    EXPECT_GE(recording.mLoadedAt, kLoaderReadsAt[3]);
    for (LoaderPace pace : {LoaderPace::AtOnce, LoaderPace::Slowly})
    {
        SCOPED_TRACE(pace == LoaderPace::AtOnce ? "at once" : "slowly");
        session.ExpectReplayOf(recording, "", 3, pace);
    }
}

// A quit asked from another thread, as a signal asks it, ends the replay where it ended the run.
TEST(DemoReplayTest, AQuitSignalEndsTheReplayAtTheUpdateItEndedTheRecording)
{
    DemoSession session;
    session.ExpectReplayOf(session.Record({LoaderPace::None, true}), "", 3);
}

// A demo of an earlier build carries no checksum: cut short anywhere in its events, its replay
// finds the cut itself. It ends as a failure, in one message naming the demo and the fault, by
// the recording's last update at the latest, never running on as a live game, and touches nothing.
// Only a cut into what the recording wrote after its close (the settings saved on the way out)
// still replays the whole run, as recorded.
TEST(DemoReplayTest, AnEarlierBuildsDemoCutShortAnywhereEndsItsReplayAsAFailureNamingIt)
{
    DemoSession session;
    const SessionRecording recording = session.Record({LoaderPace::AtUpdates, false});
    const std::string old = LumoTest::DemoAsEarlierBuild(TestSupport::TempFolder::ReadFile(session.mDemo));
    // The events follow the seed, the version text, the marker block and the demo's length.
    const auto at = [&](size_t i) { return static_cast<uint8_t>(old[i]); };
    size_t events = 14 + (at(12) | at(13) << 8);
    events += 4 + (at(events) | at(events + 1) << 8 | at(events + 2) << 16) + 4;
    ASSERT_LT(events + 20, old.size());
    const std::string cut = session.mFolder / "cut.dmo";
    const size_t step = std::max<size_t>(1, (old.size() - events) / 20);
    int failed = 0;
    for (size_t keep = events + 1; keep < old.size(); keep += (keep + step < old.size() ? step : 1))
    {
        SCOPED_TRACE(std::to_string(keep) + " of " + std::to_string(old.size()) + " bytes");
        session.mFolder.WriteFile("cut.dmo", old.substr(0, keep));
        Platform::FakeClock clock(7770000);
        LumoTest::SessionApp app(clock, {"-play", "-demofile=" + cut}, session.mFolder);
        app.mLoaderPace = LoaderPace::AtUpdates;
        app.Init();
        app.Start();
        EXPECT_TRUE(app.mShutdown);
        EXPECT_LE(app.mUpdateCount, LumoTest::kSessionCloseAt);
        EXPECT_EQ(LumoTest::SessionStoredColour(), 99);
        EXPECT_EQ(TestSupport::TempFolder::ReadFile(session.mFolder / "in.txt"), "second");
        EXPECT_FALSE(Platform::FileExists(session.mFolder / "out.txt"));
        EXPECT_FALSE(Platform::FileExists(session.mFolder / "loaded.txt"));
        if (app.mPopups.empty())
        {
            EXPECT_EQ(0, app.GetExitCode());
            EXPECT_EQ(app.mUpdateHashes, recording.mUpdates);
            continue;
        }
        ++failed;
        EXPECT_EQ(1, app.GetExitCode());
        ASSERT_EQ(1u, app.mPopups.size());
        EXPECT_EQ(0u, app.mPopups[0].find("The demo \"" + cut + "\" cannot be replayed: ")) << app.mPopups[0];
        EXPECT_NE(std::string::npos, app.mPopups[0].find("cut short")) << app.mPopups[0];
    }
    EXPECT_GE(failed, 18);
}
} // namespace

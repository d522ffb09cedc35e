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
} // namespace

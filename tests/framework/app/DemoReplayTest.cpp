// Whole applications record a scripted session and replay it on the headless display.
#include "DemoSession.h"

namespace
{
using LumoTest::DemoSession;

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
} // namespace

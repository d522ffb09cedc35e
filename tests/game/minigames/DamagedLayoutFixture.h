#pragma once

#include "MiniGameTestSupport.h"

namespace MiniGameTest
{
// A room on a damaged layout under seeded random clicks: it never crashes, and when the clicks
// have not ended it, the skip button does, exactly once.
class DamagedLayoutFixture : public LayoutFixture
{
protected:
    template <class Room>
    void ClickAroundThenSkip()
    {
        mServices.mCompletions = 0;
        Enter(std::make_unique<Room>());
        RandomClicks(46, kRandomClickTicks);
        if (!mRoom->IsCompleted())
        {
            ASSERT_NE(mRoom->GetSkipButton(), nullptr);
            ClickSkipButton();
        }
        EXPECT_EQ(mServices.mCompletions, 1);
    }
};
} // namespace MiniGameTest

/*
 * Runs DevPubWidget as a stage actor under a fake clock and checks its timeline: each picture
 * fades in, holds and fades out, and after the last one the show leaves the stage with code 0. The
 * cases vary how many pictures are given and whether a handle is empty, and a stage listener
 * records the update on which removal happens.
 */
#include "game/flow/DevPubWidget.h"

#include "framework/app/TestApp.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widgets/WidgetManager.h"
#include "game/base/Stage.h"
#include "platform/ClockSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
// Counts when its actor leaves the stage.
struct RemovalClock : GameTheater::StageListener
{
    // The listener keeps the app so it can read the update count at the moment of removal.
    explicit RemovalClock(LumoTest::TestApp& app) : mApp(app) {}
    void OnActorRemoved(std::string, int code) override
    {
        mRemovedAt = mApp.mUpdateCount;
        mCode = code;
    }
    LumoTest::TestApp& mApp;
    // -1 means removal has not happened yet, which also ends the update loop below. 99 keeps a
    // missing callback from passing the check for code 0.
    int mRemovedAt = -1;
    int mCode = 99;
};

TEST(DevPubWidget, EachPictureFadesInHoldsAndFadesOutThenTheShowPopsItself)
{
    // Pictures given (an empty handle is a picture that failed to load), and the update on
    // which the show leaves the stage.
    const struct
    {
        int mPictures;
        bool mEmpty;
        int mRemovedAt;
    } cases[] = {{0, false, 330}, {1, true, 330}, {1, false, 330}, {2, false, 660}};
    for (const auto& c : cases)
    {
        Platform::FakeClock clock(1000);
        LumoTest::TestApp app(clock);
        app.mWidgetManager->AddWidget(&GameTheater::Stage::Instance());
        auto* show = new GameScreens::DevPubWidget();
        // At 64x48, the centre pixel (32, 24) sits at index 24*64+32 = 1568.
        show->Resize(0, 0, 64, 48);
        // White pictures; a handle given a plain image does not own it.
        std::vector<std::unique_ptr<Lumo::MemoryImage>> pictures;
        for (int i = 0; i < c.mPictures; ++i)
        {
            Lumo::SharedImageHandle handle;
            if (!c.mEmpty)
            {
                pictures.push_back(std::make_unique<Lumo::MemoryImage>());
                pictures.back()->Create(16, 16);
                std::fill_n(pictures.back()->GetBits(), 16 * 16, 0xFFFFFFFFu);
                pictures.back()->BitsChanged();
                handle = pictures.back().get();
            }
            show->AddImage(handle);
        }
        RemovalClock removal(app);
        GameTheater::Stage::Instance().SetActor("DevPubLogo", show, &removal, true, 0);

        // Three steps into the first picture's hold, and right after it has faded out.
        for (int update = 1; update <= 700 && removal.mRemovedAt < 0; ++update)
        {
            app.UpdateFrames();
            if (update == 105)
            {
                EXPECT_EQ(GameScreens::DevPubWidget::kHolding, show->mState);
                EXPECT_EQ(255, show->mAlpha);
                EXPECT_EQ(3, show->mTicks);
                // Black where no picture lies, and everywhere without one.
                Lumo::MemoryImage screen;
                screen.Create(64, 48);
                Lumo::Graphics g(&screen);
                show->Draw(&g);
                const bool pictured = c.mPictures > 0 && !c.mEmpty;
                // The corner pixel must be opaque black in every case.
                EXPECT_EQ(0xFF000000u, screen.GetBits()[0]);
                const uint32_t centre = screen.GetBits()[24 * 64 + 32];
                // Only a real loaded picture leaves a bright low byte at the centre.
                EXPECT_EQ(pictured, (centre & 0xFF) > 250) << std::hex << centre;
                EXPECT_EQ(0xFF000000u, centre & 0xFF000000u);
            }
            // By update 330 the first picture has been dropped, and the second one begins its fade
            // from alpha 0.
            if (update == 330 && c.mPictures == 2)
            {
                EXPECT_EQ(GameScreens::DevPubWidget::kFadingIn, show->mState);
                EXPECT_EQ(0, show->mAlpha);
                EXPECT_EQ(1u, show->mPictures.size());
            }
        }
        EXPECT_EQ(c.mRemovedAt, removal.mRemovedAt) << c.mPictures << " pictures";
        EXPECT_EQ(0, removal.mCode);
        EXPECT_TRUE(GameTheater::Stage::Instance().GetActors().empty());
        app.mWidgetManager->RemoveAllWidgets(false, false);
        app.ProcessDeleteQueue();
        // The stage singleton is released before the next case adds Stage::Instance() to a new
        // app.
        GameTheater::Stage::Release();
    }
}
} // namespace

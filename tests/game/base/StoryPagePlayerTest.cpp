/*
 * Checks the story page player, which loads a layered display from an XML file, shows a Background
 * layer and one page at a time, and fades its alpha by 7 per update of 1.0, in up to 255 and,
 * after the last page, out to 0, when it is finished. Layers writes the display files these checks
 * load.
 */
#include "game/base/StoryPagePlayer.h"

#include "animation/AnimationDisplay.h"
#include "animation/Sprite.h"
#include "animation/SpriteLayer.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using GameState::StoryPagePlayer;

namespace
{
// With background set the layers are Background and Page1 onward; without it the first is Page0.
std::string Layers(int count, bool background)
{
    std::string text = "<Display>";
    for (int i = 0; i < count; ++i)
        text += "<Layer name=\"" + std::string(i == 0 && background ? "Background" : "Page" + std::to_string(i)) + "\"/>";
    return text + "</Display>";
}

std::vector<bool> Visible(const StoryPagePlayer& player)
{
    std::vector<bool> shown;
    for (const auto& entry : player.GetDisplay()->GetEntries())
        shown.push_back(entry.mVisible);
    return shown;
}

struct StoryCase
{
    const char* name;
    std::string file;           // "" for no path; "missing" for a path with no file
    int clickAfterUpdates;      // clicks come after this many updates, one click per update from then on
    int clicks;
    int finishedAfterUpdates;   // the first update count after which IsFinished holds
    float alphaAtFirstClick;
};

class StoryPagePlayerTest : public ::testing::Test
{
protected:
    TestSupport::TempFolder mFolder;
};
} // namespace

// The fade takes 7 per tick: in over 37 ticks (to 255), out from where the fade-in stood.
TEST_F(StoryPagePlayerTest, PlaysThePagesAndFades)
{
    const std::string two = mFolder.WriteFile("two.xml", Layers(2, true));
    const std::string four = mFolder.WriteFile("four.xml", Layers(4, true));
    const std::string bare = mFolder.WriteFile("bare.xml", Layers(2, false));
    // 37 updates reach 255 (36 give 252); a click on the last page at update 40 finishes at 77;
    // three clicks at 40 to 42 finish at 79; a click at update 10 meets alpha 70 and fades out in
    // 10; a missing or empty path is finished at once.
    const StoryCase cases[] = {
        {"two layers, shown then clicked", two, 40, 1, 40 + 37, 255.0f},
        {"four layers, three clicks", four, 40, 3, 40 + 2 + 37, 255.0f},
        {"click in the fade-in", two, 10, 1, 10 + 10, 70.0f},
        {"no Background layer", bare, 40, 1, 40 + 37, 255.0f},
        {"missing file", mFolder / "none.xml", 0, 0, 0, 0.0f},
        {"empty path", "", 0, 0, 0, 0.0f},
    };
    for (const StoryCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        StoryPagePlayer player(c.file);
        int updates = 0;
        int clicks = 0;
        int finishedAt = player.IsFinished() ? 0 : -1;
        float alphaAtFirstClick = -1.0f;
        while (finishedAt < 0 && updates < 400)
        {
            if (updates >= c.clickAfterUpdates && clicks < c.clicks)
            {
                if (clicks == 0)
                    alphaAtFirstClick = player.GetAlpha();
                player.NextPage();
                ++clicks;
            }
            const float before = player.GetAlpha();
            player.Update(1.0f);
            ++updates;
            EXPECT_LE(player.GetAlpha(), 255.0f);
            EXPECT_GE(player.GetAlpha(), 0.0f);
            // Only state 0 must rise by exactly 7; as 252 plus 7 passes the cap, the player leaves
            // state 0 by the update that reaches 255.
            if (player.GetState() == 0)
                EXPECT_FLOAT_EQ(player.GetAlpha(), before + 7.0f);
            if (player.IsFinished())
                finishedAt = updates;
        }
        EXPECT_EQ(finishedAt, c.finishedAfterUpdates);
        if (c.clicks > 0)
            EXPECT_FLOAT_EQ(alphaAtFirstClick, c.alphaAtFirstClick);
    }
}

// Background stays visible while each NextPage shows the next page alone, until a NextPage past
// the last hides every page and sets state 2.
TEST_F(StoryPagePlayerTest, ShowsOnePageAtATime)
{
    StoryPagePlayer player(mFolder.WriteFile("four.xml", Layers(4, true)));
    ASSERT_EQ(player.GetPageCount(), 4);
    EXPECT_EQ(Visible(player), (std::vector<bool>{true, true, false, false}));
    player.NextPage();
    EXPECT_EQ(Visible(player), (std::vector<bool>{true, false, true, false}));
    player.NextPage();
    EXPECT_EQ(Visible(player), (std::vector<bool>{true, false, false, true}));
    EXPECT_EQ(player.GetState(), 0);
    player.NextPage();
    EXPECT_EQ(Visible(player), (std::vector<bool>{true, false, false, false}));
    EXPECT_EQ(player.GetState(), 2);
}

// Draw copies the alpha to the Background camera: 3 updates give 21, 40 more clamp at 255, and
// after the only page half an update takes 3.5, so 251.5 shows as 251.
TEST_F(StoryPagePlayerTest, DrawSetsTheBackgroundAlpha)
{
    StoryPagePlayer player(mFolder.WriteFile("two.xml", Layers(2, true)));
    Lumo::MemoryImage canvas(nullptr);
    canvas.Create(16, 16);
    Lumo::Graphics g(&canvas);
    LumoAnimation::CSprite* camera = player.GetDisplay()->GetLayer("Background")->GetCamera();
    for (int i = 0; i < 3; ++i)
        player.Update(1.0f);
    player.Draw(&g);
    EXPECT_EQ(camera->GetAlpha(), 21);
    for (int i = 0; i < 40; ++i)
        player.Update(1.0f);
    player.Draw(&g);
    EXPECT_EQ(camera->GetAlpha(), 255);
    player.NextPage();
    player.Update(0.5f);
    player.Draw(&g);
    EXPECT_EQ(camera->GetAlpha(), 251);
}

// Released early (and again), the player does nothing more; the display goes with it either way
// (the sanitizer build reports a leak otherwise).
TEST_F(StoryPagePlayerTest, ReleaseIsFinalAndRepeatable)
{
    // After Release nothing changes: the alpha stays at the 7 of the one update before, the page
    // stays 1, and Draw accepts null; the unreleased player frees its display on its own.
    StoryPagePlayer player(mFolder.WriteFile("two.xml", Layers(2, true)));
    player.Update(1.0f);
    player.Release();
    player.Release();
    EXPECT_EQ(player.GetDisplay(), nullptr);
    player.Update(1.0f);
    player.NextPage();
    player.Draw(nullptr);
    EXPECT_FLOAT_EQ(player.GetAlpha(), 7.0f);
    EXPECT_EQ(player.GetPage(), 1);

    StoryPagePlayer kept(mFolder.WriteFile("four.xml", Layers(4, true)));
    kept.Update(1.0f);
}

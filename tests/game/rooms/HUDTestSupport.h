/*
 * Test doubles for rooms that run under a real HUD. HUDState answers the HUD's questions about the
 * hint charge and the pause and records every SetPaused call. HUDServices hands out that state and
 * a view pointer, and counts the hints used, the rooms completed and the saves. HUDFixture points
 * the HUD's global picture, font and sound slots at objects it owns, and puts each old value back
 * in its destructor.
 */
#pragma once

#include "RoomTestSupport.h"

#include "game/base/GameResources.h"
#include "game/rooms/MasterGameState.h"

#include <functional>

namespace RoomTest
{
// The hint charge and the pause as the HUD reads them from the game state.
class HUDState : public GameState::MasterGameState
{
public:
    int GetHintCharge() override { return mCharge; }
    bool IsPaused() override { return mPaused; }
    void SetPaused(bool paused) override
    {
        mPaused = paused;
        // Every call is recorded, even one that leaves the value unchanged, so a test can check
        // how many pause requests came and in what order.
        mPauseCalls.push_back(paused);
    }

    // The charge the HUD reads unless a test lowers it.
    int mCharge = 100;
    bool mPaused = false;
    std::vector<bool> mPauseCalls;
};

class HUDServices : public FakeServices
{
public:
    GameState::MasterGameState* GetGameState() override { return &mState; }
    // Null until a fixture sets it. HORoomControllerTest points it at its own view.
    GameScreens::GameView* GetGameView() override { return mView; }
    void UseHint() override { ++mHints; }
    void RoomComplete() override { ++mCompletes; }
    void SaveGameState() override { ++mSaves; }

    HUDState mState;
    GameScreens::GameView* mView = nullptr;
    int mHints = 0;
    int mCompletes = 0;
    int mSaves = 0;
};

// The HUD's pictures, fonts and sounds bound for one test and put back after it. Pictures are
// solid unless a test paints them.
class HUDFixture : public RoomFixture
{
protected:
    HUDFixture()
    {
        // Each hover and press variant gets its own colour, so a pixel shows which state of a
        // button was drawn.
        BindImage(IMAGE_ROOM_GUI_VELL_HO_LIST_PANE, 850, 141, 0xFF404060);
        BindImage(IMAGE_ROOM_GUI_VELL_HO_LIST_PANE_MOUSEOVER, 850, 141, 0xFF505070);
        BindImage(IMAGE_ROOM_GUI_VELL_MENU_BUTTON, 100, 60, 0xFF806040);
        BindImage(IMAGE_ROOM_GUI_VELL_MENU_BUTTON_MOUSEOVER, 100, 60, 0xFF907050);
        BindImage(IMAGE_ROOM_GUI_VELL_MENU_BUTTON_MOUSEDOWN, 100, 60, 0xFF705030);
        BindImage(IMAGE_ROOM_GUI_VELL_HINT_BUTTON, 120, 100, 0xFF40A040);
        BindImage(IMAGE_ROOM_GUI_VELL_HINT_BUTTON_MOUSEOVER, 120, 100, 0xFF50B050);
        BindImage(IMAGE_ROOM_GUI_VELL_HINT_BUTTON_MOUSEDOWN, 120, 100, 0xFF309030);
        BindImage(IMAGE_ROOM_GUI_MAP_BUTTON, 100, 60, 0xFF406080);
        BindImage(IMAGE_ROOM_GUI_MAP_BUTTON_OVER, 100, 60, 0xFF507090);
        BindImage(IMAGE_ROOM_GUI_MAP_BUTTON_DOWN, 100, 60, 0xFF305070);
        BindImage(IMAGE_ROOM_GUI_VELL_HUD_CORNER_RIGHT, 200, 100, 0xFF202020);
        BindImage(IMAGE_ROOM_GUI_INV_SCROLL_LEFT, 30, 40, 0xFFFFFFFF);
        BindImage(IMAGE_ROOM_GUI_INV_SCROLL_LEFT_MOUSE_OVER, 30, 40, 0xFFFFFFFF);
        BindImage(IMAGE_ROOM_GUI_INV_SCROLL_RIGHT, 30, 40, 0xFFFFFFFF);
        BindImage(IMAGE_ROOM_GUI_INV_SCROLL_RIGHT_MOUSE_OVER, 30, 40, 0xFFFFFFFF);
        BindImage(IMAGE_ROOM_GUI_ITEM_DROP_SHADOW, 10, 10, 0xFF000000);
        BindImage(IMAGE_ROOM_GUI_ITEM_MARK_OUT, 120, 6, 0xFFFF0000);
        // Each font slot gets its own fixed-width test font, kept in mFonts for the life of the
        // fixture.
        for (Lumo::Font** font : {&FONT_ROOM_GUI_LIST, &FONT_ARIAL_14, &FONT_WORDCROSS, &FONT_ARIAL_18})
        {
            mFonts.push_back(std::make_unique<LumoTest::FixedFont>(8));
            Bind(*font, static_cast<Lumo::Font*>(mFonts.back().get()));
        }
        // Sounds are numbered in list order from 70, SOUND_MOUSE_CLICK 70 up to
        // SOUND_ALL_ITEMS_FOUND 78, so each recorded sample names the one sound that played.
        int id = 70;
        for (int* sound : {&SOUND_MOUSE_CLICK, &SOUND_MOUSE_OVER, &SOUND_MOUSE_UP, &SOUND_HINT_REFILLED, &SOUND_HINT,
                           &SOUND_ITEM_FOUND, &SOUND_ITEM_MISS, &SOUND_RANDOM_CLICK_PENALTY, &SOUND_ALL_ITEMS_FOUND})
            Bind(*sound, id++);
    }
    ~HUDFixture() override
    {
        // Undone in reverse order, so a slot bound twice ends with its value from before the first
        // binding.
        for (auto it = mRestore.rbegin(); it != mRestore.rend(); ++it)
            (*it)();
    }

    template <class T>
    void Bind(T& slot, T value)
    {
        // The old value is captured by copy and the slot by reference, so the slot must outlive
        // the fixture, as the global slots do.
        const T old = slot;
        slot = value;
        mRestore.push_back([&slot, old] { slot = old; });
    }

    Lumo::MemoryImage* BindImage(Lumo::Image*& slot, int width, int height, uint32_t argb)
    {
        // The image belongs to mImages, which is destroyed after the destructor's body has already
        // put the slot's old picture back.
        mImages.push_back(std::make_unique<Lumo::MemoryImage>(nullptr));
        Lumo::MemoryImage* image = mImages.back().get();
        image->Create(width, height);
        std::fill(image->GetBits(), image->GetBits() + width * height, argb);
        image->BitsChanged();
        Bind(slot, static_cast<Lumo::Image*>(image));
        return image;
    }

    // The cast holds only for the four font slots bound in the constructor.
    LumoTest::FixedFont& Font(Lumo::Font* font) { return *static_cast<LumoTest::FixedFont*>(font); }

    HUDServices mServices;
    std::vector<std::unique_ptr<Lumo::MemoryImage>> mImages;
    std::vector<std::unique_ptr<LumoTest::FixedFont>> mFonts;
    // Restorers in the order the slots were bound.
    std::vector<std::function<void()>> mRestore;
};
} // namespace RoomTest

#pragma once

#include "game/rooms/RoomView.h"

namespace GameScreens
{
// The view of a navigation room: the room view with a black scene fade. A scene switch darkens
// the screen in six steps of 45, one every fifth update; at the darkest the listener hands over
// the new scene (OnViewCommand), then six steps lighten it again.
class NavRoomView : public RoomView
{
public:
    static constexpr int kFadeStep = 45;
    static constexpr int kFadeDark = 265;
    static constexpr int kTicksPerStep = 5;

    explicit NavRoomView(GameState::RoomModel* model);
    ~NavRoomView() override;

    void Update() override;
    // The room view's drawing, the scene's message, then the fade.
    void Draw(Lumo::Graphics* g) override;
    // A navigation scene's hot-spot editor is bound to F3 while the scene is shown.
    void SetModel(GameState::RoomModel* model) override;
    // Starts the fade; the listener gets the command at its darkest.
    void ViewCommand() override;
    void ViewCommand(int value);

    bool IsFading() const { return mFadeActive; }
    int GetFadeLevel() const { return mFadeLevel; }

private:
    int mPending = -1;  // remembered, never read
    bool mFadeActive = false;
    bool mFadingOut = true;
    int mFadeLevel = 0;
};
} // namespace GameScreens

/*
 * Plays a scene file as a room. LoadRoom stores the file name, and LoadScene loads the file and
 * listens to its "_root" animation, whose sound events arrive at OnSound. Update advances the
 * scene and ends the room when the animation stops, or at once when the scene has no such
 * animation. Sounds are loaded on first use and kept under their lower-case name until the room is
 * destroyed.
 */
#include "game/minigames/movie/MovieRoom.h"

#include "animation/AnimationDisplay.h"
#include "framework/app/LumoAppBase.h"
#include "framework/base/util/Diagnostics.h"
#include "framework/base/util/StringUtils.h"
#include "framework/media/SoundManager.h"
#include "framework/widgets/WidgetManager.h"
#include "game/base/DeveloperMode.h"
#include "game/base/GameServices.h"
#include "game/base/SoundPlayer.h"

namespace GameScreens
{
namespace
{
// layout, music, hint text, save name, fixed save name, particles, story overlay, skip meter, focus
constexpr MiniGameFrame kMovieFrame{nullptr, "music/Minigame1.ogg", nullptr, nullptr, false, false, false, false, true};
constexpr int kMovieCursorDrawnByRoom = 11;

// Returns null when there is no app; OnSound then plays nothing and the destructor releases
// nothing.
Lumo::SoundManager* Sounds()
{
    return Lumo::gLumoApp ? Lumo::gLumoApp->GetSoundManager() : nullptr;
}
} // namespace

MovieRoom::MovieRoom() : MiniGameRoom(kMovieFrame) {}

MovieRoom::~MovieRoom()
{
    // The animation calls back into this room: the scene goes first.
    mDisplay.reset();
    Lumo::GameServices* services = Lumo::GetGameServices();
    DaskLib::SoundPlayer* player = services ? services->GetSoundPlayer() : nullptr;
    Lumo::SoundManager* sounds = Sounds();
    // Stops and releases the cached sounds only when both services exist; the list is emptied
    // either way.
    if (player && sounds)
        for (const auto& [name, id] : mSounds)
        {
            player->StopLoop(id);
            sounds->ReleaseSound(id);
        }
    mSounds.clear();
}

void MovieRoom::LoadRoom(std::string name)
{
    mName = std::move(name);
    LoadScene();
}

void MovieRoom::LoadScene()
{
    mDisplay->LoadFile(mName);
    mAnimation = dynamic_cast<LumoAnimation::CAnimation*>(mDisplay->FindSprite("_root"));
    if (mAnimation)
        mAnimation->SetScriptListener(this);
    // Without the animation, nothing's end can finish the room, so Update finishes it instead.
    mEndAtOnce = !mAnimation;
    if (mEndAtOnce)
        Lumo::DebugPrint("Movie room %s: no \"_root\" animation to play; the room ends\n", mName.c_str());
}

void MovieRoom::AddedToManager(Lumo::WidgetManager* manager)
{
    // Calls GameRoom's version directly rather than MiniGameRoom's. Focus is taken so that KeyChar
    // receives typed keys.
    GameRoom::AddedToManager(manager);
    Lumo::GameServices* services = Lumo::GetGameServices();
    if (services)
        services->HideHUD();
    if (manager)
        manager->SetFocus(this);
    if (Lumo::gLumoApp)
        Lumo::gLumoApp->SetCursor(kMovieCursorDrawnByRoom);
    if (services)
    {
        // Replaces the play list with the frame's one track and starts it now.
        services->ClearPlayList();
        services->AddMusicToPlayList(mFrame.mMusic);
        services->NextSong();
    }
}

void MovieRoom::Update()
{
    Widget::Update();
    if (mEndAtOnce)
        CompleteRoom();
    if (NeedsTickFrames())
        UpdateFraction(1.0f);
}

void MovieRoom::UpdateFraction(float delta)
{
    MarkDirty();
    mDisplay->Update(delta);
    if (mAnimation && mAnimation->IsStopped())
    {
        // Dropping the pointer keeps CompleteRoom from running again on later updates.
        mAnimation = nullptr;
        CompleteRoom();
    }
}

void MovieRoom::DrawOverlay(Lumo::Graphics* g)
{
    DrawPointer(g, true);
}

void MovieRoom::KeyChar(char ch)
{
    if (ch != 'r' || !Lumo::DeveloperMode())
        return;
    // mAnimation points into the display, so it is dropped before the clear; LoadScene then finds
    // it again.
    mAnimation = nullptr;
    mDisplay->Clear();
    LoadScene();
}

void MovieRoom::OnSound(const std::string& name)
{
    Lumo::SoundManager* sounds = Sounds();
    if (!sounds)
        return;
    // Lower-casing makes names that differ only in case share one loaded sound; the file is still
    // loaded by the name as given.
    const std::string key = Lumo::ToLowerCase(name);
    const auto cached = mSounds.find(key);
    if (cached != mSounds.end())
    {
        PlaySound(cached->second);
        return;
    }
    const int id = sounds->GetFreeSoundId();
    // When no id is free or the load fails, nothing is cached, so the next event with this name
    // tries again.
    if (id < 0 || !sounds->LoadSound(id, name))
        return;
    mSounds[key] = id;
    PlaySound(id);
}
} // namespace GameScreens

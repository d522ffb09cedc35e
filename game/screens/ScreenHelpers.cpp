/*
 * Small helpers the game's screens share for sound, for their dealings with the stage and for
 * deciding when to redraw. StageSettledFor and ReleaseScreen both search the stage's actor list
 * from the newest end for the widget. PopActorOnce guards a pop with a flag the caller keeps.
 * AddDisplayLook flattens the visible layers of an animation display into a list of numbers, and
 * TakeNewLook compares that list with the one kept from the previous check.
 */
#include "game/screens/ScreenHelpers.h"

#include "animation/AnimationDisplay.h"
#include "animation/Sprite.h"
#include "animation/SpriteLayer.h"
#include "framework/app/LumoAppBase.h"
#include "game/base/Stage.h"

#include <cstdint>
#include <typeinfo>
#include <utility>

namespace GameScreens
{
void PlayScreenSound(int id)
{
    if (Lumo::gLumoApp)
        Lumo::gLumoApp->PlaySample(id);
}

bool StageSettledFor(const Lumo::Widget* widget)
{
    const GameTheater::Stage& stage = GameTheater::Stage::Instance();
    if (stage.HasWaitingRequests())
        return false;
    const auto& actors = stage.GetActors();
    // The first match from the newest end decides: a widget found below the top is not settled.
    for (auto it = actors.rbegin(); it != actors.rend(); ++it)
        if (it->GetWidget() == widget)
            return it == actors.rbegin();
    return true;
}

namespace
{
// What a plain sprite and its children show; false for any other kind of sprite (decorated,
// text, particles), whose look this does not know.
bool AddSpriteLook(LumoAnimation::CSprite* sprite, std::vector<double>& look)
{
    // A missing camera or root adds nothing and does not spoil the look.
    if (sprite == nullptr)
        return true;
    // The exact type is compared, so any subclass of CSprite fails here even though its base
    // fields could be read.
    if (typeid(*sprite) != typeid(LumoAnimation::CSprite))
        return false;
    const Lumo::FPoint position = sprite->GetPosition(false);
    const Lumo::Rect clip = sprite->GetClipRect();
    // The image pointer goes in as a number, so a new picture changes the look even when every
    // other field stays; the child count means adding or removing a child changes it too.
    look.insert(look.end(),
                {static_cast<double>(reinterpret_cast<uintptr_t>(sprite->GetImage().GetImage())), position.mX,
                 position.mY, sprite->IsVisible() ? 1.0 : 0.0, double(sprite->GetAlpha()), double(sprite->GetAnimCel()),
                 sprite->GetRotationRadians(), sprite->GetScaleX(), sprite->GetScaleY(), double(sprite->GetRShade()),
                 double(sprite->GetGShade()), double(sprite->GetBShade()), double(sprite->GetShade()),
                 double(sprite->GetHighlight()), sprite->GetMirrorX() ? 1.0 : 0.0, sprite->GetMirrorY() ? 1.0 : 0.0,
                 sprite->GetAdditive() ? 1.0 : 0.0, double(clip.mX), double(clip.mY), double(clip.mWidth),
                 double(clip.mHeight), double(sprite->GetChildCount())});
    for (int i = 0; i < sprite->GetChildCount(); ++i)
        if (!AddSpriteLook(sprite->GetChild(i), look))
            return false;
    return true;
}
} // namespace

bool AddDisplayLook(LumoAnimation::CAnimationDisplay& display, std::vector<double>& look)
{
    for (const LumoAnimation::DisplayLayerEntry& entry : display.GetEntries())
    {
        // A hidden layer still adds its 0, so a layer turning off changes the list.
        look.push_back(entry.mVisible ? 1.0 : 0.0);
        if (!entry.mVisible || entry.mLayer == nullptr)
            continue;
        // The camera comes before the root; the first unknown sprite stops the walk and leaves a
        // partial list for the caller.
        if (!AddSpriteLook(entry.mLayer->GetCamera(), look) || !AddSpriteLook(entry.mLayer->GetRoot(), look))
            return false;
    }
    return true;
}

bool TakeNewLook(std::vector<double> look, std::vector<double>& shown)
{
    // An empty look always counts as changed, even when the previous one was empty too, so such a
    // screen redraws at every check.
    const bool changed = look.empty() || look != shown;
    shown = std::move(look);
    return changed;
}

void PopActorOnce(bool& asked, int transition)
{
    if (asked)
        return;
    // The flag is set before the pop, so any call made while the stage handles the pop returns at
    // once.
    asked = true;
    GameTheater::Stage::Instance().PopActor(0, transition);
}

void ReleaseScreen(Lumo::Widget* widget)
{
    const auto& actors = GameTheater::Stage::Instance().GetActors();
    for (auto it = actors.rbegin(); it != actors.rend(); ++it)
        if (it->GetWidget() == widget && it != actors.rbegin())
            return;
    // Without an application nothing is deleted.
    if (Lumo::gLumoApp)
        Lumo::gLumoApp->SafeDeleteWidget(widget);
}
} // namespace GameScreens

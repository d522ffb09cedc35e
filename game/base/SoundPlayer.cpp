/*
 * Plays sounds by id over the application's sound manager. PlaySound limits how often each id
 * plays, using an update counter that Update advances. StartLoop and StopLoop keep at most one
 * looping instance per id in a map until that loop is stopped.
 */
#include "game/base/SoundPlayer.h"

#include "framework/app/LumoAppBase.h"
#include "framework/media/DSoundManager.h"

namespace DaskLib
{
SoundPlayer::SoundPlayer(Lumo::LumoAppBase* app) : mApp(app)
{
}

// Loops still playing belong to the sound manager, which frees its channels when it goes.
SoundPlayer::~SoundPlayer() = default;

Lumo::SoundInstance* SoundPlayer::NewInstance(int id)
{
    return mApp && mApp->mSoundManager ? mApp->mSoundManager->GetSoundInstance(id) : nullptr;
}

void SoundPlayer::PlaySound(int id, int minInterval)
{
    const auto last = mLastPlayed.find(id);
    // Example: an id played at update 10 with minInterval 5 stays silent through update 15 and
    // plays again from update 16.
    if (last != mLastPlayed.end() && mUpdateCount - last->second <= minInterval)
        return;
    if (Lumo::SoundInstance* instance = NewInstance(id))
        instance->Play(false, true);
    // The time is recorded even when no instance could be made, so a missing sound manager still
    // starts the wait.
    mLastPlayed[id] = mUpdateCount;
}

void SoundPlayer::StartLoop(int id)
{
    if (mLoops.count(id))
        return;
    if (Lumo::SoundInstance* instance = NewInstance(id))
    {
        instance->Play(true, false);
        mLoops[id] = instance;
    }
}

void SoundPlayer::StopLoop(int id)
{
    const auto loop = mLoops.find(id);
    if (loop == mLoops.end())
        return;
    loop->second->Release();
    mLoops.erase(loop);
}

void SoundPlayer::Update()
{
    ++mUpdateCount;
}

Lumo::SoundInstance* SoundPlayer::GetLoop(int id) const
{
    const auto loop = mLoops.find(id);
    return loop == mLoops.end() ? nullptr : loop->second;
}
} // namespace DaskLib

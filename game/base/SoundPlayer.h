#pragma once

#include <map>

namespace Lumo
{
class LumoAppBase;
class SoundInstance;
}

namespace DaskLib
{
// The game's sound effects over the application's sound manager: one-shot sounds with a
// per-id rate limit, and looping sounds started and stopped by id.
class SoundPlayer
{
public:
    explicit SoundPlayer(Lumo::LumoAppBase* app);
    virtual ~SoundPlayer();
    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;

    // Plays the sound once unless it was started within the last minInterval updates.
    void PlaySound(int id, int minInterval);
    // Starts the sound looping unless a loop of that id plays already.
    void StartLoop(int id);
    void StopLoop(int id);
    // Once per update tick.
    void Update();

    // The looping instance of the id, or null.
    Lumo::SoundInstance* GetLoop(int id) const;

private:
    Lumo::SoundInstance* NewInstance(int id);

    Lumo::LumoAppBase* mApp;
    int mUpdateCount = 0;
    std::map<int, int> mLastPlayed;
    std::map<int, Lumo::SoundInstance*> mLoops;
};
} // namespace DaskLib

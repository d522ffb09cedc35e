#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Lumo
{
// Songs played by id. This base does nothing in every operation: it is the music interface when
// sound is off or no audio library could be bound, and the base of the playing interfaces.
// Volumes are 0..1; fade speeds are the volume change per logic update.
class MusicInterface
{
public:
    MusicInterface() = default;
    virtual ~MusicInterface() = default;
    MusicInterface(const MusicInterface&) = delete;
    MusicInterface& operator=(const MusicInterface&) = delete;

    virtual bool LoadMusic(int id, const std::string& fileName) { return false; }
    virtual void PlayMusic(int id, int offset = 0, bool noLoop = false) {}
    virtual void StopMusic(int id) {}
    virtual void PauseMusic(int id) {}
    virtual void ResumeMusic(int id) {}
    virtual void StopAllMusic() {}
    virtual void UnloadMusic(int id) {}
    virtual void UnloadAllMusic() {}
    virtual void PauseAllMusic() {}
    virtual void ResumeAllMusic() {}
    virtual void FadeIn(int id, int offset = -1, double speed = 0.002, bool noLoop = false) {}
    virtual void FadeOut(int id, bool stopWhenFaded = true, double speed = 0.004) {}
    virtual void FadeOutAll(bool stopWhenFaded = true, double speed = 0.004) {}
    virtual void SetSongVolume(int id, double volume) {}
    virtual void SetSongMaxVolume(int id, double maxVolume) {}
    virtual bool IsPlaying(int id) { return false; }
    virtual void SetVolume(double volume) {} // the master music volume
    virtual void SetMusicAmplify(int id, double amplify) {}
    virtual void Update() {} // once per logic update: moves the fades on
};

// The volume step of one logic update on a track: rises to the maximum and stops there; falls to 0,
// where the step ends. True when the fall reached silence (the caller then stops a track so flagged).
bool StepFade(double& volume, double& step, double maxVolume);

// Reads a whole file through the pack layer; false when it cannot be opened or read.
bool ReadMusicFile(const std::string& fileName, std::vector<uint8_t>& bytes);
} // namespace Lumo

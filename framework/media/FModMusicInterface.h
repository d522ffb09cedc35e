#pragma once

#include "framework/media/MusicInterface.h"
#include "platform/MusicLibrary.h"

#include <map>
#include <memory>
#include <string>

namespace Platform
{
class Window;
struct SoundFormat;
}

namespace Lumo
{
// The binding to the FMOD 3 library: its module and its 30 entry points, found by their decorated
// names. One per process, shared by reference count; used by the sound manager (start, close and
// MPEG decoding) and by the FMOD music interface.
class FMOD_INSTANCE
{
public:
    // A missing module or entry point leaves the binding unloaded (and says so on standard error).
    explicit FMOD_INSTANCE(const std::string& moduleName);
    virtual ~FMOD_INSTANCE();
    FMOD_INSTANCE(const FMOD_INSTANCE&) = delete;
    FMOD_INSTANCE& operator=(const FMOD_INSTANCE&) = delete;

    bool IsLoaded() const { return mModule != nullptr; }

    // A sample's PCM format (from its mode and default frequency) and its size in bytes.
    uint64_t GetSampleFormat(Platform::Fmod::Sample* sample, Platform::SoundFormat& format);

    Platform::MusicModule* mModule = nullptr;

    Platform::Fmod::SetBufferSizeProc FSOUND_SetBufferSize = nullptr;
    Platform::Fmod::SetHwndProc FSOUND_SetHWND = nullptr;
    Platform::Fmod::InitProc FSOUND_Init = nullptr;
    Platform::Fmod::CloseProc FSOUND_Close = nullptr;
    Platform::Fmod::SampleLoadProc FSOUND_Sample_Load = nullptr;
    Platform::Fmod::SampleAllocProc FSOUND_Sample_Alloc = nullptr;
    Platform::Fmod::SampleFreeProc FSOUND_Sample_Free = nullptr;
    Platform::Fmod::SampleLockProc FSOUND_Sample_Lock = nullptr;
    Platform::Fmod::SampleUnlockProc FSOUND_Sample_Unlock = nullptr;
    Platform::Fmod::SampleSetLoopPointsProc FSOUND_Sample_SetLoopPoints = nullptr;
    Platform::Fmod::SampleGetLengthProc FSOUND_Sample_GetLength = nullptr;
    Platform::Fmod::SampleGetDefaultsProc FSOUND_Sample_GetDefaults = nullptr;
    Platform::Fmod::SampleGetModeProc FSOUND_Sample_GetMode = nullptr;
    Platform::Fmod::PlaySoundProc FSOUND_PlaySound = nullptr;
    Platform::Fmod::ChannelProc FSOUND_StopSound = nullptr;
    Platform::Fmod::ChannelSetProc FSOUND_SetVolume = nullptr;
    Platform::Fmod::ChannelSetProc FSOUND_SetPaused = nullptr;
    Platform::Fmod::SetLoopModeProc FSOUND_SetLoopMode = nullptr;
    Platform::Fmod::ChannelProc FSOUND_IsPlaying = nullptr;
    Platform::MusicProc FSOUND_Stream_OpenFile = nullptr; // looked up, never called
    Platform::MusicProc FSOUND_Stream_Close = nullptr;
    Platform::MusicProc FSOUND_Stream_Play = nullptr;
    Platform::Fmod::LoadSongProc FMUSIC_LoadSong = nullptr;
    Platform::Fmod::SongProc FMUSIC_PlaySong = nullptr;
    Platform::Fmod::SongProc FMUSIC_StopSong = nullptr;
    Platform::Fmod::SongSetProc FMUSIC_SetLooping = nullptr;
    Platform::Fmod::SongSetProc FMUSIC_SetOrder = nullptr;
    Platform::Fmod::SongSetProc FMUSIC_SetPaused = nullptr;
    Platform::Fmod::SongSetProc FMUSIC_SetMasterVolume = nullptr;
    Platform::Fmod::SongProc FMUSIC_IsPlaying = nullptr;

private:
    bool Bind();
};

// The process's binding to "fmod.dll", made on first use; every Get is matched by a Release.
FMOD_INSTANCE* GetFmodInstance();
void ReleaseFmodInstance();
std::unique_ptr<FMOD_INSTANCE> LoadFmodLibrary(const std::string& moduleName);

struct FModMusicTrack
{
    Platform::Fmod::Sample* mSample = nullptr;
    Platform::Fmod::Song* mModule = nullptr;
    double mVolume = 0.0;
    double mVolumeAdd = 0.0;
    double mVolumeCap = 1.0;
    bool mStopOnFade = false;
    bool mLoopSample = false;
};

// The music interface of the FMOD option: songs as FMOD modules, or as samples made from Ogg
// Vorbis files (an intro and a loop may be joined into one looping sample), decoded once and
// cached as plain WAVE files. A sample song plays on the channel numbered by its id. Without a bound
// library, or before the sound manager started FMOD on a device, it is silent.
class FModMusicInterface : public MusicInterface
{
public:
    explicit FModMusicInterface(Platform::Window* window);
    ~FModMusicInterface() override;

    bool LoadMusic(int id, const std::string& fileName) override;
    void PlayMusic(int id, int offset = 0, bool noLoop = false) override;
    void StopMusic(int id) override;
    void PauseMusic(int id) override;
    void ResumeMusic(int id) override;
    void StopAllMusic() override;
    void FadeIn(int id, int offset = -1, double speed = 0.002, bool noLoop = false) override;
    void FadeOut(int id, bool stopWhenFaded = true, double speed = 0.004) override;
    void FadeOutAll(bool stopWhenFaded = true, double speed = 0.004) override;
    void SetSongVolume(int id, double volume) override;
    bool IsPlaying(int id) override;
    void SetVolume(double volume) override;
    void Update() override;

    virtual bool LoadMusicSampleWithIntro(int id, const std::string& introName, const std::string& loopName, bool loop);
    virtual bool LoadMusicSample(int id, const std::string& name, bool loop);
    // The sample of a name without extension: its cache file, else name + ".ogg" (then cached).
    Platform::Fmod::Sample* LoadSampleCached(const std::string& name);

    std::map<int, FModMusicTrack> mMusicMap;
    FMOD_INSTANCE* mFmod = nullptr; // null while silent
    double mMasterVolume = 1.0;
    int mModuleVolumeScale = 100;
    int mSampleVolumeScale = 100;

private:
    FModMusicTrack* Find(int id);
    void SetTrackVolume(int id, const FModMusicTrack& track);
    void StopTrack(int id, const FModMusicTrack& track);
    void SetPaused(int id, bool paused);
    bool AddTrack(int id, const FModMusicTrack& track);
    Platform::Fmod::Sample* LoadSampleFile(const std::string& fileName);
    void WriteSampleCache(Platform::Fmod::Sample* sample, const std::string& cacheName);
};
} // namespace Lumo

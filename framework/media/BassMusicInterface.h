#pragma once

#include "framework/media/MusicInterface.h"
#include "platform/MusicLibrary.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Platform
{
class Window;
}

namespace Lumo
{
// The binding to the BASS audio library: its module, whether it speaks the 2.x calling form (it
// has "BASS_SetConfig") or the 1.x one, and its entry points found by name. One per process,
// shared by reference count.
class BASS_INSTANCE
{
public:
    // Binds the module of that name. A missing module or required entry point leaves the binding
    // unloaded (and says so on standard error).
    explicit BASS_INSTANCE(const std::string& moduleName);
    virtual ~BASS_INSTANCE();
    BASS_INSTANCE(const BASS_INSTANCE&) = delete;
    BASS_INSTANCE& operator=(const BASS_INSTANCE&) = delete;

    bool IsLoaded() const { return mModule != nullptr; }

    // The init and module load of whichever form the library speaks.
    Platform::Bass::BOOL Init(int device, Platform::Bass::DWORD freq, Platform::Bass::DWORD flags, void* window);
    Platform::Bass::DWORD MusicLoad(const void* data, Platform::Bass::DWORD length, Platform::Bass::DWORD flags);

    bool SetModuleAmplify(Platform::Bass::DWORD handle, Platform::Bass::DWORD value);
    void RestartChannel(Platform::Bass::DWORD handle);
    void PlayModuleAt(Platform::Bass::DWORD handle, int order, Platform::Bass::DWORD flags);
    void ResumeChannel(Platform::Bass::DWORD handle);
    void PlayStream(Platform::Bass::DWORD handle, bool restart, Platform::Bass::DWORD flags);

    Platform::MusicModule* mModule = nullptr;
    bool mVersion2 = false;
    // Every known entry point in lookup order (null for the absent optional ones).
    std::vector<Platform::MusicProc> mEntryPoints;

    // The entry points the program calls.
    Platform::Bass::VoidProc BASS_Free = nullptr;
    Platform::Bass::VoidProc BASS_Stop = nullptr;
    Platform::Bass::VoidProc BASS_Start = nullptr;
    Platform::Bass::SetGlobalVolumesProc BASS_SetGlobalVolumes = nullptr;
    Platform::Bass::SetConfigProc BASS_SetConfig = nullptr;
    Platform::Bass::ChannelProc BASS_ChannelStop = nullptr;
    Platform::Bass::ChannelPlayProc BASS_ChannelPlay = nullptr;
    Platform::Bass::ChannelProc BASS_ChannelPause = nullptr;
    Platform::Bass::ChannelSetAttributesProc BASS_ChannelSetAttributes = nullptr;
    Platform::Bass::ChannelSetPositionProc BASS_ChannelSetPosition = nullptr;
    Platform::Bass::ChannelGetPositionProc BASS_ChannelGetPosition = nullptr;
    Platform::Bass::ChannelIsActiveProc BASS_ChannelIsActive = nullptr;
    Platform::Bass::ChannelSetFlagsProc BASS_ChannelSetFlags = nullptr;
    Platform::Bass::ChannelBytes2SecondsProc BASS_ChannelBytes2Seconds = nullptr;
    Platform::Bass::ChannelGetLengthProc BASS_ChannelGetLength = nullptr; // 2.x only
    Platform::Bass::ChannelProc BASS_MusicFree = nullptr;
    Platform::Bass::MusicSetAttributeProc BASS_MusicSetAttribute = nullptr;
    Platform::Bass::StreamCreateFileProc BASS_StreamCreateFile = nullptr;
    Platform::Bass::ChannelProc BASS_StreamFree = nullptr;

private:
    bool Bind();

    Platform::MusicProc mInit = nullptr;
    Platform::MusicProc mMusicLoad = nullptr;
};

// The process's binding to ".\bass.dll", made on first use; every Get is matched by a Release.
BASS_INSTANCE* GetBassInstance();
void ReleaseBassInstance();
std::unique_ptr<BASS_INSTANCE> LoadBassLibrary(const std::string& moduleName);

struct MusicTrack
{
    Platform::Bass::DWORD mHMusic = 0;  // the module; 0 for a stream
    Platform::Bass::DWORD mHStream = 0; // the stream; 0 for a module
    double mVolume = 0.0;
    double mVolumeAdd = 0.0; // the fade step per update; 0 when not fading
    double mVolumeCap = 1.0;
    bool mStopOnFade = false;
    std::vector<uint8_t> mFileData; // a stream's file, read by the library while the stream lives

    Platform::Bass::DWORD GetHandle() const { return mHMusic != 0 ? mHMusic : mHStream; }
};

// The default music interface: songs as BASS streams (WAVE, Ogg Vorbis, MPEG audio) or tracker
// modules (any other extension), faded by a step per logic update. Without a bound library or an
// audio device it is silent: nothing loads and every operation does nothing.
class BassMusicInterface : public MusicInterface
{
public:
    explicit BassMusicInterface(Platform::Window* window);
    ~BassMusicInterface() override;

    bool LoadMusic(int id, const std::string& fileName) override;
    void PlayMusic(int id, int offset = 0, bool noLoop = false) override;
    void StopMusic(int id) override;
    void PauseMusic(int id) override;
    void ResumeMusic(int id) override;
    void StopAllMusic() override;
    void UnloadMusic(int id) override;
    void UnloadAllMusic() override;
    void PauseAllMusic() override;
    void ResumeAllMusic() override;
    void FadeIn(int id, int offset = -1, double speed = 0.002, bool noLoop = false) override;
    void FadeOut(int id, bool stopWhenFaded = true, double speed = 0.004) override;
    void FadeOutAll(bool stopWhenFaded = true, double speed = 0.004) override;
    void SetSongVolume(int id, double volume) override;
    void SetSongMaxVolume(int id, double maxVolume) override;
    bool IsPlaying(int id) override;
    void SetVolume(double volume) override;
    void SetMusicAmplify(int id, double amplify) override;
    void Update() override;

    // Read by the jukebox: the loaded songs and, through a song's handle, the library.
    std::map<int, MusicTrack> mMusicMap;
    BASS_INSTANCE* mBass = nullptr; // null while silent
    int mMaxMusicVolume = 40;       // the 1.x form's volume scale
    Platform::Bass::DWORD mMusicLoadFlags = 0;

private:
    MusicTrack* Find(int id);
    void SetChannelVolume(const MusicTrack& track);
    void StartStream(const MusicTrack& track, int offset, bool noLoop);
};
} // namespace Lumo

/*
 * Loads the BASS audio library at run time and plays music and streams through it. One
 * BASS_INSTANCE per process is created by the first GetBassInstance call and deleted when the last
 * reference is released, with the count guarded by a mutex. Binding looks up every named export,
 * treats the library as the 2.x form when BASS_SetConfig exists, and hides the differences between
 * the two forms' Init and MusicLoad signatures. BassMusicInterface keeps one MusicTrack per id,
 * holding either a stream handle, whose file bytes it must keep, or a module handle. Play, stop
 * and pause calls ignore ids that are not in the map, and fades only set a per-track step that
 * Update must then apply repeatedly. The map stays empty unless the library loaded, so every
 * lookup misses when it did not.
 */
#include "framework/media/BassMusicInterface.h"

#include "framework/base/util/FileUtils.h"
#include "framework/base/util/StringUtils.h"
#include "platform/SoundDevice.h"

#include <cstdio>
#include <mutex>

namespace Lumo
{
using namespace Platform::Bass;

namespace
{
// One export to look up; an optional one may be absent without failing the bind.
struct EntryName
{
    const char* mName;
    bool mOptional;
};

// The names in lookup order; the last three only with the 2.x form.
constexpr EntryName kEntryNames[] = {
    {"BASS_Init", false}, {"BASS_Free", false}, {"BASS_Stop", false}, {"BASS_Start", false},
    {"BASS_SetGlobalVolumes", true}, {"BASS_SetVolume", true}, {"BASS_SetConfig", true}, {"BASS_GetConfig", true},
    {"BASS_GetVolume", false}, {"BASS_GetInfo", false}, {"BASS_GetVersion", false}, {"BASS_ChannelStop", false},
    {"BASS_ChannelPlay", false}, {"BASS_ChannelPause", false}, {"BASS_ChannelSetAttributes", false},
    {"BASS_ChannelGetAttributes", false}, {"BASS_ChannelSetPosition", false}, {"BASS_ChannelGetPosition", false},
    {"BASS_ChannelIsActive", false}, {"BASS_ChannelSetFlags", false}, {"BASS_ChannelSlideAttributes", false},
    {"BASS_ChannelIsSliding", false}, {"BASS_ChannelGetLevel", false}, {"BASS_ChannelSetSync", false},
    {"BASS_ChannelRemoveSync", false}, {"BASS_ChannelGetData", false}, {"BASS_ChannelBytes2Seconds", false},
    {"BASS_FXSetParameters", false}, {"BASS_FXGetParameters", false}, {"BASS_ChannelSetFX", false},
    {"BASS_ChannelRemoveFX", false}, {"BASS_MusicLoad", false}, {"BASS_MusicFree", false},
    {"BASS_MusicGetAttribute", false}, {"BASS_MusicSetAttribute", false}, {"BASS_StreamCreateFile", false},
    {"BASS_StreamCreate", false}, {"BASS_StreamFree", false}, {"BASS_MusicGetOrders", false},
    {"BASS_MusicGetOrderPosition", false}, {"BASS_SampleLoad", false}, {"BASS_SampleFree", false},
    {"BASS_SampleSetInfo", false}, {"BASS_SampleGetInfo", false}, {"BASS_SampleGetChannel", false},
    {"BASS_SampleStop", false}, {"BASS_ErrorGetCode", false},
    {"BASS_PluginLoad", true}, {"BASS_ChannelGetLength", true}, {"BASS_ChannelPreBuf", true},
};
// There are 50 names, so this is 50.
constexpr size_t kEntryCount = sizeof(kEntryNames) / sizeof(kEntryNames[0]);
// The trailing entries bound only for 2.x: with 50 names, indices 47 to 49.
constexpr size_t kVersion2Names = 3;

std::mutex gBassLock; // the process's binding and its references
// Counts GetBassInstance calls that have not yet been matched by ReleaseBassInstance.
int gBassReferences = 0;
BASS_INSTANCE* gBassInstance = nullptr;

// The check ignores case, so "Theme.OGG" yields ".ogg" and plays as a stream; every other
// extension is loaded as a module.
bool IsStreamExtension(const std::string& fileName)
{
    const std::string extension = ToLowerCase(GetFileExtension(fileName));
    return extension == ".wav" || extension == ".ogg" || extension == ".mp3";
}

// Turns a 0 to 1 fraction into a whole percent, truncating toward zero: 0.999 gives 99.
int Percent(double value)
{
    return static_cast<int>(value * 100.0);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// BASS_INSTANCE

BASS_INSTANCE::BASS_INSTANCE(const std::string& moduleName)
{
    // On failure the instance stays unbound and mEntryPoints stays empty.
    mModule = Platform::LoadMusicModule(moduleName);
    if (mModule == nullptr)
    {
        std::fprintf(stderr, "Can't find bass.dll.\n");
        return;
    }
    // A failed bind frees the module and clears the list, so no partial binding is kept.
    if (!Bind())
    {
        Platform::FreeMusicModule(mModule);
        mModule = nullptr;
        mEntryPoints.clear();
    }
}

BASS_INSTANCE::~BASS_INSTANCE()
{
    Platform::FreeMusicModule(mModule);
}

bool BASS_INSTANCE::Bind()
{
    auto find = [this](const char* name) { return Platform::FindMusicProc(mModule, name); };
    // The loop covers indices 0 to 46. A missing optional export still pushes null, so each slot
    // keeps the same index as its name in kEntryNames.
    for (size_t i = 0; i + kVersion2Names < kEntryCount; ++i)
    {
        const Platform::MusicProc proc = find(kEntryNames[i].mName);
        if (proc == nullptr && !kEntryNames[i].mOptional)
        {
            std::fprintf(stderr, "%s function not found in bass.dll\n", kEntryNames[i].mName);
            return false;
        }
        mEntryPoints.push_back(proc);
    }
    // Each volume setter is optional on its own, but at least one of them must exist.
    if (find("BASS_SetGlobalVolumes") == nullptr && find("BASS_SetVolume") == nullptr)
    {
        std::fprintf(stderr, "Neither BASS_SetGlobalVolumes or BASS_SetVolume found in bass.dll\n");
        return false;
    }
    // This flag selects the Init and MusicLoad signatures and decides whether the last three
    // exports are bound.
    mVersion2 = find("BASS_SetConfig") != nullptr;
    for (size_t i = kEntryCount - kVersion2Names; i < kEntryCount; ++i)
        mEntryPoints.push_back(mVersion2 ? find(kEntryNames[i].mName) : nullptr);

    // These two stay untyped because their signature depends on the form; they are cast at each
    // call.
    mInit = find("BASS_Init");
    mMusicLoad = find("BASS_MusicLoad");
    BASS_Free = reinterpret_cast<VoidProc>(find("BASS_Free"));
    BASS_Stop = reinterpret_cast<VoidProc>(find("BASS_Stop"));
    BASS_Start = reinterpret_cast<VoidProc>(find("BASS_Start"));
    // Both may be null because they are optional. SetConfig is only called when mVersion2 is set,
    // which means it was found.
    BASS_SetGlobalVolumes = reinterpret_cast<SetGlobalVolumesProc>(find("BASS_SetGlobalVolumes"));
    BASS_SetConfig = reinterpret_cast<SetConfigProc>(find("BASS_SetConfig"));
    BASS_ChannelStop = reinterpret_cast<ChannelProc>(find("BASS_ChannelStop"));
    BASS_ChannelPlay = reinterpret_cast<ChannelPlayProc>(find("BASS_ChannelPlay"));
    BASS_ChannelPause = reinterpret_cast<ChannelProc>(find("BASS_ChannelPause"));
    BASS_ChannelSetAttributes = reinterpret_cast<ChannelSetAttributesProc>(find("BASS_ChannelSetAttributes"));
    BASS_ChannelSetPosition = reinterpret_cast<ChannelSetPositionProc>(find("BASS_ChannelSetPosition"));
    BASS_ChannelGetPosition = reinterpret_cast<ChannelGetPositionProc>(find("BASS_ChannelGetPosition"));
    BASS_ChannelIsActive = reinterpret_cast<ChannelIsActiveProc>(find("BASS_ChannelIsActive"));
    BASS_ChannelSetFlags = reinterpret_cast<ChannelSetFlagsProc>(find("BASS_ChannelSetFlags"));
    BASS_ChannelBytes2Seconds = reinterpret_cast<ChannelBytes2SecondsProc>(find("BASS_ChannelBytes2Seconds"));
    BASS_ChannelGetLength =
        mVersion2 ? reinterpret_cast<ChannelGetLengthProc>(find("BASS_ChannelGetLength")) : nullptr;
    BASS_MusicFree = reinterpret_cast<ChannelProc>(find("BASS_MusicFree"));
    BASS_MusicSetAttribute = reinterpret_cast<MusicSetAttributeProc>(find("BASS_MusicSetAttribute"));
    BASS_StreamCreateFile = reinterpret_cast<StreamCreateFileProc>(find("BASS_StreamCreateFile"));
    BASS_StreamFree = reinterpret_cast<ChannelProc>(find("BASS_StreamFree"));
    return true;
}

// The 2.x form takes a fifth argument, which is passed as null.
BOOL BASS_INSTANCE::Init(int device, DWORD freq, DWORD flags, void* window)
{
    if (mVersion2)
        return reinterpret_cast<InitProc>(mInit)(device, freq, flags, window, nullptr);
    return reinterpret_cast<Init1Proc>(mInit)(device, freq, flags, window);
}

// A leading 1 with offset 0 loads from the memory buffer; 2.x adds one trailing 0 argument.
DWORD BASS_INSTANCE::MusicLoad(const void* data, DWORD length, DWORD flags)
{
    if (mVersion2)
        return reinterpret_cast<MusicLoadProc>(mMusicLoad)(1, data, 0, length, flags, 0);
    return reinterpret_cast<MusicLoad1Proc>(mMusicLoad)(1, data, 0, length, flags);
}

// The library's result is ignored, so this always reports success.
bool BASS_INSTANCE::SetModuleAmplify(DWORD handle, DWORD value)
{
    BASS_MusicSetAttribute(handle, kMusicAttribAmplify, value);
    return true;
}

// A restart argument of 1 plays from the beginning, while ResumeChannel passes 0 to continue from
// the current position.
void BASS_INSTANCE::RestartChannel(DWORD handle)
{
    BASS_ChannelPlay(handle, 1);
}

void BASS_INSTANCE::PlayModuleAt(DWORD handle, int order, DWORD flags)
{
    // The channel is stopped, repositioned, and then played with restart 0, so the position just
    // set is kept rather than reset to the start.
    BASS_ChannelStop(handle);
    // Order and row 0 in the low half, widened with its sign as the library's callers always did.
    const int32_t position = static_cast<int32_t>(0x80000000u | (static_cast<uint32_t>(order) & 0xFFFFu));
    // For example, order 3 gives 0x80000003, which is negative as int32 and widens to
    // 0xFFFFFFFF80000003.
    BASS_ChannelSetPosition(handle, static_cast<QWORD>(static_cast<int64_t>(position)));
    BASS_ChannelSetFlags(handle, flags);
    BASS_ChannelPlay(handle, 0);
}

void BASS_INSTANCE::ResumeChannel(DWORD handle)
{
    BASS_ChannelPlay(handle, 0);
}

void BASS_INSTANCE::PlayStream(DWORD handle, bool restart, DWORD flags)
{
    // Flags are set before playing, so the loop setting applies from the first pass.
    BASS_ChannelSetFlags(handle, flags);
    BASS_ChannelPlay(handle, restart ? 1 : 0);
}

std::unique_ptr<BASS_INSTANCE> LoadBassLibrary(const std::string& moduleName)
{
    return std::make_unique<BASS_INSTANCE>(moduleName);
}

// Every call counts a reference, even when loading failed and the instance is unbound, so each
// call must be matched by ReleaseBassInstance. The path is relative to the working directory.
BASS_INSTANCE* GetBassInstance()
{
    std::lock_guard<std::mutex> lock(gBassLock);
    if (gBassReferences++ == 0)
        gBassInstance = LoadBassLibrary(".\\bass.dll").release();
    return gBassInstance;
}

void ReleaseBassInstance()
{
    std::lock_guard<std::mutex> lock(gBassLock);
    // The check on the count keeps an unmatched release from pushing it below zero.
    if (gBassReferences > 0 && --gBassReferences == 0)
    {
        delete gBassInstance;
        gBassInstance = nullptr;
    }
}

// ---------------------------------------------------------------------------------------------
// BassMusicInterface

BassMusicInterface::BassMusicInterface(Platform::Window* window)
{
    // The reference is taken before the check and released on failure, which keeps the count
    // balanced.
    BASS_INSTANCE* bass = GetBassInstance();
    if (!bass->IsLoaded())
    {
        ReleaseBassInstance(); // silent: the base's behaviour throughout
        return;
    }
    mBass = bass;
    // Initialising may move the wave-out volume: it is put back.
    const double mixerVolume = Platform::SoundDevice::GetOutputVolume();
    if (mBass->mVersion2)
    {
        mBass->Init(1, 44100, 0, window);
        mBass->BASS_SetConfig(kConfigBuffer, 2000);
    }
    else
    {
        mBass->Init(-1, 44100, 0, window);
    }
    Platform::SoundDevice::SetOutputVolume(mixerVolume);
    mBass->BASS_Start();
    // SetVolume uses this on 1.x: a volume of 0.5 gives 20.
    mMaxMusicVolume = 40;
    // Chosen per form once; every later MusicLoad call uses it.
    mMusicLoadFlags = mBass->mVersion2 ? 0x204 : kSampleLoop;
}

BassMusicInterface::~BassMusicInterface()
{
    if (mBass == nullptr)
        return;
    mBass->BASS_Stop();
    mBass->BASS_Free(); // frees every stream and module
    mBass = nullptr;
    // The reference is released last, so the instance outlives the Stop and Free calls above.
    ReleaseBassInstance();
}

MusicTrack* BassMusicInterface::Find(int id)
{
    auto found = mMusicMap.find(id);
    return found == mMusicMap.end() ? nullptr : &found->second;
}

void BassMusicInterface::SetChannelVolume(const MusicTrack& track)
{
    // Only the volume changes, as a percent (0.75 gives 75); the other attribute and the pan are
    // passed as unchanged.
    mBass->BASS_ChannelSetAttributes(track.GetHandle(), kAttribUnchanged, Percent(track.mVolume), kAttribPanUnchanged);
}

bool BassMusicInterface::LoadMusic(int id, const std::string& fileName)
{
    if (mBass == nullptr)
        return false;
    std::vector<uint8_t> bytes;
    // Empty files are refused, and so are files too large for the library's 32-bit length.
    if (!ReadMusicFile(fileName, bytes) || bytes.empty() || bytes.size() > UINT32_MAX)
        return false;
    MusicTrack track;
    if (IsStreamExtension(fileName))
    {
        // Moving a std::vector keeps its buffer, so the pointer given to the stream stays valid
        // after it moves into the track and then into the map.
        track.mHStream = mBass->BASS_StreamCreateFile(1, bytes.data(), 0, static_cast<DWORD>(bytes.size()), 0);
        track.mFileData = std::move(bytes); // the stream reads it while it lives
    }
    else
    {
        // The library copies a module: its file goes right away. The length is given, as a load
        // from memory cannot know it otherwise.
        track.mHMusic = mBass->MusicLoad(bytes.data(), static_cast<DWORD>(bytes.size()), mMusicLoadFlags);
    }
    // A handle of 0 means the library refused the file; the bytes are freed along with the local
    // track.
    if (track.GetHandle() == 0)
        return false;
    if (mMusicMap.count(id) != 0)
    {
        // The id keeps its song; the new one goes again, its file with it.
        if (track.mHStream != 0)
            mBass->BASS_StreamFree(track.mHStream);
        else
            mBass->BASS_MusicFree(track.mHMusic);
        // Success is still reported even though the new song was discarded.
        return true;
    }
    mMusicMap.emplace(id, std::move(track));
    return true;
}

// An offset of -1 continues from the current position, and any other offset restarts. An offset of
// 1 or more then seeks to that position, so 0 starts from the beginning without a seek.
void BassMusicInterface::StartStream(const MusicTrack& track, int offset, bool noLoop)
{
    mBass->PlayStream(track.mHStream, offset != -1, noLoop ? 0 : kSampleLoop);
    if (offset >= 1)
        mBass->BASS_ChannelSetPosition(track.mHStream, static_cast<QWORD>(offset));
}

void BassMusicInterface::PlayMusic(int id, int offset, bool noLoop)
{
    MusicTrack* track = Find(id);
    if (track == nullptr)
        return;
    // Playing starts at the track's cap and cancels any fade in progress.
    track->mVolume = track->mVolumeCap;
    track->mVolumeAdd = 0.0;
    track->mStopOnFade = noLoop;
    SetChannelVolume(*track);
    // The track is stopped before either path starts it again.
    mBass->BASS_ChannelStop(track->GetHandle());
    if (track->mHMusic != 0)
        mBass->PlayModuleAt(track->mHMusic, offset, (noLoop ? 0 : kSampleLoop) | (mBass->mVersion2 ? 0x8200 : 0));
    else
        StartStream(*track, offset, noLoop);
}

void BassMusicInterface::FadeIn(int id, int offset, double speed, bool noLoop)
{
    MusicTrack* track = Find(id);
    if (track == nullptr)
        return;
    // The current volume is kept, for example 0 after StopMusic, and Update raises it by the given
    // speed.
    track->mVolumeAdd = speed;
    track->mStopOnFade = noLoop;
    mBass->BASS_ChannelStop(track->GetHandle());
    // The volume is pushed before playing, so the track starts at its current level.
    SetChannelVolume(*track);
    if (track->mHMusic != 0)
    {
        // For a module, -1 restarts from the beginning, whereas for a stream -1 continues.
        if (offset == -1)
            mBass->RestartChannel(track->mHMusic);
        else
            mBass->PlayModuleAt(track->mHMusic, offset, (noLoop ? 0 : kSampleLoop) | (mBass->mVersion2 ? 0x200 : 0));
    }
    else
    {
        StartStream(*track, offset, noLoop);
    }
}

void BassMusicInterface::FadeOut(int id, bool stopWhenFaded, double speed)
{
    MusicTrack* track = Find(id);
    if (track == nullptr)
        return;
    track->mStopOnFade = stopWhenFaded;
    // A track already at 0 gets no step, but its stop flag is still updated.
    if (track->mVolume != 0.0)
        track->mVolumeAdd = -speed;
}

void BassMusicInterface::FadeOutAll(bool stopWhenFaded, double speed)
{
    for (auto& entry : mMusicMap)
    {
        // Unlike FadeOut, this sets the step even on tracks already at 0.
        entry.second.mVolumeAdd = -speed;
        entry.second.mStopOnFade = stopWhenFaded;
    }
}

void BassMusicInterface::Update()
{
    for (auto& entry : mMusicMap)
    {
        MusicTrack& track = entry.second;
        // Tracks with no step are skipped, so steady tracks cost no library call.
        if (track.mVolumeAdd == 0.0)
            continue;
        // When StepFade returns true and the track's stop flag is set, its channel is stopped. The
        // volume is pushed on every step either way.
        if (StepFade(track.mVolume, track.mVolumeAdd, track.mVolumeCap) && track.mStopOnFade)
            mBass->BASS_ChannelStop(track.GetHandle());
        SetChannelVolume(track);
    }
}

void BassMusicInterface::StopMusic(int id)
{
    MusicTrack* track = Find(id);
    if (track == nullptr)
        return;
    // Zeroing the volume makes a later FadeIn rise from silence.
    track->mVolume = 0.0;
    mBass->BASS_ChannelStop(track->GetHandle());
}

void BassMusicInterface::StopAllMusic()
{
    for (auto& entry : mMusicMap)
    {
        entry.second.mVolume = 0.0;
        mBass->BASS_ChannelStop(entry.second.GetHandle());
    }
}

void BassMusicInterface::PauseMusic(int id)
{
    if (MusicTrack* track = Find(id))
        mBass->BASS_ChannelPause(track->GetHandle());
}

void BassMusicInterface::ResumeMusic(int id)
{
    if (MusicTrack* track = Find(id))
        mBass->ResumeChannel(track->GetHandle());
}

void BassMusicInterface::PauseAllMusic()
{
    for (auto& entry : mMusicMap)
    {
        // Only playing channels are paused, so ResumeAllMusic later resumes only the paused ones,
        // including tracks that were paused individually.
        if (mBass->BASS_ChannelIsActive(entry.second.GetHandle()) == kActivePlaying)
            mBass->BASS_ChannelPause(entry.second.GetHandle());
    }
}

void BassMusicInterface::ResumeAllMusic()
{
    for (auto& entry : mMusicMap)
    {
        if (mBass->BASS_ChannelIsActive(entry.second.GetHandle()) == kActivePaused)
            mBass->ResumeChannel(entry.second.GetHandle());
    }
}

void BassMusicInterface::UnloadMusic(int id)
{
    MusicTrack* track = Find(id);
    if (track == nullptr)
        return;
    // The handle is freed before the erase, so a stream is gone before its bytes are released.
    StopMusic(id);
    if (track->mHStream != 0)
        mBass->BASS_StreamFree(track->mHStream);
    else
        mBass->BASS_MusicFree(track->mHMusic);
    mMusicMap.erase(id);
}

void BassMusicInterface::UnloadAllMusic()
{
    StopAllMusic();
    // Each handle is freed according to its kind before clear releases any stream bytes.
    for (auto& entry : mMusicMap)
    {
        if (entry.second.mHStream != 0)
            mBass->BASS_StreamFree(entry.second.mHStream);
        else
            mBass->BASS_MusicFree(entry.second.mHMusic);
    }
    mMusicMap.clear();
}

void BassMusicInterface::SetSongVolume(int id, double volume)
{
    MusicTrack* track = Find(id);
    if (track == nullptr)
        return;
    // The value is not clamped to the cap, and any fade step is left as it is.
    track->mVolume = volume;
    SetChannelVolume(*track);
}

void BassMusicInterface::SetSongMaxVolume(int id, double maxVolume)
{
    MusicTrack* track = Find(id);
    if (track == nullptr)
        return;
    // Lowering the cap clamps the volume: at 0.8 with a new cap of 0.5, it becomes 0.5 and 50 is
    // sent.
    track->mVolumeCap = maxVolume;
    if (track->mVolume > maxVolume)
        track->mVolume = maxVolume;
    SetChannelVolume(*track);
}

bool BassMusicInterface::IsPlaying(int id)
{
    MusicTrack* track = Find(id);
    // Paused and stopped tracks both report false.
    return track != nullptr && mBass->BASS_ChannelIsActive(track->GetHandle()) == kActivePlaying;
}

void BassMusicInterface::SetVolume(double volume)
{
    if (mBass == nullptr)
        return;
    if (mBass->mVersion2)
    {
        // Both the music and stream global volumes get the percent, so 0.6 gives 60.
        mBass->BASS_SetConfig(kConfigMusicVolume, static_cast<DWORD>(Percent(volume)));
        mBass->BASS_SetConfig(kConfigStreamVolume, static_cast<DWORD>(Percent(volume)));
    }
    else if (mBass->BASS_SetGlobalVolumes != nullptr)
    {
        // With only "BASS_SetVolume" there is no music volume to set.
        const int scaled = static_cast<int>(mMaxMusicVolume * volume);
        // One value is sent for all three arguments.
        mBass->BASS_SetGlobalVolumes(scaled, scaled, scaled);
    }
}

void BassMusicInterface::SetMusicAmplify(int id, double amplify)
{
    if (MusicTrack* track = Find(id))
        mBass->SetModuleAmplify(track->GetHandle(), static_cast<DWORD>(Percent(amplify)));
}
} // namespace Lumo

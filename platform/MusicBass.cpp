/*
 * Emulates the 2.x channel API over the program's StreamVoice playback. A single BassLibrary,
 * never destroyed, holds the device, a StreamFeeder, and channels keyed by handles that count up
 * from 1. BASS_Init binds to gMusicOutput and makes the feeder. BASS_MusicLoad and
 * BASS_StreamCreateFile open a decoder and register a channel whose voice joins the feeder. The
 * Channel calls find a channel by handle, drive its voice, and wake the feeder after changes.
 * Every exported call takes gMusicLock, while the helpers take no lock themselves. BassExports
 * maps names to these functions and marks the rest kUnsupported.
 */
#include "platform/MusicParts.h"
#include "platform/MusicVoices.h"

#include <algorithm>
#include <map>

// The 2.x form of "bass.dll": streams and modules as channels by handle.
namespace Platform
{
namespace
{
using namespace Bass;
using namespace MusicParts;

// The state behind one handle.
struct BassChannel
{
    std::unique_ptr<StreamVoice> mVoice;
    // A stream opened from a file keeps its bytes here, where the decoder reads them.
    std::unique_ptr<std::string> mFileBytes;
    // Decides which global volume applies, whether amplify counts, whether order seeks work, and
    // which of MusicFree and StreamFree accepts the handle.
    bool mModule = false;
    bool mLoop = false;
    bool mPaused = false;
    // Set by BASS_Stop for channels that were playing, and used up by BASS_Start.
    bool mResumeOnStart = false;
    // Channel volume, 0 to 100.
    int mVolume = 100;
    // Amplify, 0 to 100, where 50 leaves the gain as it is and 100 doubles it; it counts only for
    // modules.
    int mAmplify = 50;
};

struct BassLibrary
{
    SoundDevice* mDevice = nullptr; // null until initialised
    // Made by BASS_Init and reset by FreeBass.
    std::unique_ptr<StreamFeeder> mFeeder;
    std::map<DWORD, BassChannel> mChannels;
    // Only ever incremented, FreeBass included, so handles are not handed out twice; 0 is left to
    // mean failure.
    DWORD mNextHandle = 1;
    // Read when a channel is made; changing it leaves existing channels as they are.
    DWORD mBufferMs = 500;
    int mStreamVolume = 100;
    int mMusicVolume = 100;
};
// Never destroyed: a process that exits (or a forked child that exits) with songs still loaded
// must not join a feeder thread that it may not have; BASS_Free stops the thread properly.
BassLibrary& gBass = *new BassLibrary;

// Takes the voice off the feeder before destroying it, so the feeder never keeps a pointer to a
// freed voice.
void FreeBassChannel(BassChannel& channel)
{
    if (gBass.mFeeder)
        gBass.mFeeder->Remove(channel.mVoice.get());
    channel.mVoice.reset();
}

// Frees every channel, drops the feeder and forgets the device, so loads return 0 until BASS_Init
// runs again.
void FreeBass()
{
    for (auto& entry : gBass.mChannels)
        FreeBassChannel(entry.second);
    gBass.mChannels.clear();
    gBass.mFeeder.reset();
    gBass.mDevice = nullptr;
}

BassChannel* FindBass(DWORD handle)
{
    auto found = gBass.mChannels.find(handle);
    return found == gBass.mChannels.end() ? nullptr : &found->second;
}

// Volume 80 with a music volume of 50 and amplify 75 gives 0.8 × 0.5 × 1.5 = 0.6 gain, converted
// to centibels for the voice.
void ApplyBassVolume(BassChannel& channel)
{
    const double global = (channel.mModule ? gBass.mMusicVolume : gBass.mStreamVolume) / 100.0;
    const double amplify = channel.mModule ? channel.mAmplify / 50.0 : 1.0;
    channel.mVoice->SetVolume(GainToCentibels(channel.mVolume / 100.0 * global * amplify));
}

// A null decoder gives handle 0. Callers have checked mDevice first, which BASS_Init sets together
// with the feeder.
DWORD AddBassChannel(std::unique_ptr<MusicDecoder> decoder, bool module, DWORD flags,
                     std::unique_ptr<std::string> fileBytes)
{
    if (!decoder)
        return 0;
    BassChannel channel;
    channel.mVoice = std::make_unique<StreamVoice>(*gBass.mDevice, std::move(decoder), gBass.mBufferMs);
    channel.mFileBytes = std::move(fileBytes);
    channel.mModule = module;
    channel.mLoop = (flags & kSampleLoop) != 0;
    channel.mVoice->SetLoop(channel.mLoop);
    ApplyBassVolume(channel);
    const DWORD handle = gBass.mNextHandle++;
    // Taken before the move into the map; the StreamVoice lives behind a unique_ptr, so its
    // address does not change.
    StreamVoice* voice = channel.mVoice.get();
    gBass.mChannels.emplace(handle, std::move(channel));
    gBass.mFeeder->Add(voice);
    gBass.mFeeder->Wake();
    return handle;
}

// Two bytes per channel per frame: a stereo frame is 4 bytes.
uint64_t BassFrameBytes(const BassChannel& channel)
{
    return 2u * static_cast<uint64_t>(channel.mVoice->Channels());
}

// The arguments are not used. It fails without an output; a second call succeeds only while bound
// to that same output.
BOOL BASS_Init(int device, DWORD freq, DWORD flags, void* window, void* clsid)
{
    std::lock_guard<std::mutex> lock(gMusicLock);
    if (gMusicOutput == nullptr)
        return 0;
    if (gBass.mDevice != nullptr)
        return gBass.mDevice == gMusicOutput;
    gBass.mDevice = gMusicOutput;
    gBass.mFeeder = std::make_unique<StreamFeeder>();
    return 1;
}

BOOL BASS_Free()
{
    std::lock_guard<std::mutex> lock(gMusicLock);
    FreeBass();
    return 1;
}

// Halts every channel but remembers which ones were playing; the result says whether the library
// is initialised.
BOOL BASS_Stop()
{
    std::lock_guard<std::mutex> lock(gMusicLock);
    for (auto& entry : gBass.mChannels)
    {
        BassChannel& channel = entry.second;
        channel.mResumeOnStart = channel.mVoice->IsPlaying();
        channel.mVoice->Stop();
    }
    return gBass.mDevice != nullptr;
}

// Plays only the channels BASS_Stop halted while they played, and clears every flag.
BOOL BASS_Start()
{
    std::lock_guard<std::mutex> lock(gMusicLock);
    for (auto& entry : gBass.mChannels)
    {
        BassChannel& channel = entry.second;
        if (channel.mResumeOnStart)
            channel.mVoice->Play(channel.mLoop);
        channel.mResumeOnStart = false;
    }
    return gBass.mDevice != nullptr;
}

// Clamps both values to 0 to 100 and applies them again to every channel.
void SetBassGlobalVolumes(int music, int stream)
{
    gBass.mMusicVolume = std::clamp(music, 0, 100);
    gBass.mStreamVolume = std::clamp(stream, 0, 100);
    for (auto& entry : gBass.mChannels)
        ApplyBassVolume(entry.second);
}

// The sample volume is not used.
BOOL BASS_SetGlobalVolumes(int music, int sample, int stream)
{
    std::lock_guard<std::mutex> lock(gMusicLock);
    SetBassGlobalVolumes(music, stream);
    return 1;
}

DWORD BASS_SetConfig(DWORD option, DWORD value)
{
    std::lock_guard<std::mutex> lock(gMusicLock);
    switch (option)
    {
    case kConfigBuffer:
        // A request of 2 ms becomes 10, and 9000 becomes 5000; the value actually used is
        // returned.
        gBass.mBufferMs = std::clamp<DWORD>(value, 10, 5000);
        return gBass.mBufferMs;
    case kConfigStreamVolume:
        SetBassGlobalVolumes(gBass.mMusicVolume, static_cast<int>(std::min<DWORD>(value, 100)));
        return static_cast<DWORD>(gBass.mStreamVolume);
    case kConfigMusicVolume:
        SetBassGlobalVolumes(static_cast<int>(std::min<DWORD>(value, 100)), gBass.mStreamVolume);
        return static_cast<DWORD>(gBass.mMusicVolume);
    default:
        // Unknown options give all bits set.
        return static_cast<DWORD>(-1);
    }
}

DWORD BASS_GetConfig(DWORD option)
{
    std::lock_guard<std::mutex> lock(gMusicLock);
    switch (option)
    {
    case kConfigBuffer:
        return gBass.mBufferMs;
    case kConfigStreamVolume:
        return static_cast<DWORD>(gBass.mStreamVolume);
    case kConfigMusicVolume:
        return static_cast<DWORD>(gBass.mMusicVolume);
    default:
        return static_cast<DWORD>(-1);
    }
}

DWORD BASS_GetVersion()
{
    // Major version 2 in the high word.
    return 0x02000000;
}

BOOL BASS_ChannelStop(DWORD handle)
{
    std::lock_guard<std::mutex> lock(gMusicLock);
    BassChannel* channel = FindBass(handle);
    if (channel == nullptr)
        return 0;
    channel->mVoice->Stop();
    // A stopped channel is no longer paused, so BASS_ChannelIsActive reports it stopped.
    channel->mPaused = false;
    return 1;
}

BOOL BASS_ChannelPlay(DWORD handle, BOOL restart)
{
    std::lock_guard<std::mutex> lock(gMusicLock);
    BassChannel* channel = FindBass(handle);
    if (channel == nullptr)
        return 0;
    // A channel that played to its end starts again from the beginning.
    if (restart || (!channel->mPaused && channel->mVoice->HasEnded()))
        channel->mVoice->SetPosition(0);
    channel->mPaused = false;
    const bool playing = channel->mVoice->Play(channel->mLoop);
    // Wakes the feeder so the voice's buffers fill.
    gBass.mFeeder->Wake();
    return playing;
}

BOOL BASS_ChannelPause(DWORD handle)
{
    std::lock_guard<std::mutex> lock(gMusicLock);
    BassChannel* channel = FindBass(handle);
    // Only a playing channel can be paused; anything else gives 0.
    if (channel == nullptr || !channel->mVoice->IsPlaying())
        return 0;
    channel->mVoice->Stop();
    channel->mPaused = true;
    return 1;
}

BOOL BASS_ChannelSetAttributes(DWORD handle, int freq, int volume, int pan)
{
    std::lock_guard<std::mutex> lock(gMusicLock);
    BassChannel* channel = FindBass(handle);
    if (channel == nullptr)
        return 0;
    // freq 0 goes back to the decoder's own rate, and a negative value leaves it as it is.
    if (freq == 0)
        channel->mVoice->SetFrequency(static_cast<uint32_t>(channel->mVoice->Rate()));
    else if (freq > 0)
        channel->mVoice->SetFrequency(static_cast<uint32_t>(freq));
    // A negative volume leaves it as it is; larger values are capped at 100.
    if (volume >= 0)
    {
        channel->mVolume = std::min(volume, 100);
        ApplyBassVolume(*channel);
    }
    if (pan != kAttribPanUnchanged)
        channel->mVoice->SetPan(PanToCentibels(std::clamp(pan, -100, 100)));
    return 1;
}

BOOL BASS_ChannelSetPosition(DWORD handle, QWORD position)
{
    std::lock_guard<std::mutex> lock(gMusicLock);
    BassChannel* channel = FindBass(handle);
    if (channel == nullptr)
        return 0;
    bool moved;
    // A module's order position (row 0) has bit 31 of its low half set; the high half is ignored.
    if (channel->mModule && (position & 0x80000000u) != 0)
        moved = channel->mVoice->SetOrder(static_cast<int>(position & 0xFFFF));
    else
        moved = channel->mVoice->SetPosition(position / BassFrameBytes(*channel));
    gBass.mFeeder->Wake();
    return moved;
}

QWORD BASS_ChannelGetPosition(DWORD handle)
{
    std::lock_guard<std::mutex> lock(gMusicLock);
    const BassChannel* channel = FindBass(handle);
    // Frames become bytes; an unknown handle gives all bits set.
    return channel == nullptr ? static_cast<QWORD>(-1) : channel->mVoice->GetPosition() * BassFrameBytes(*channel);
}

QWORD BASS_ChannelGetLength(DWORD handle)
{
    std::lock_guard<std::mutex> lock(gMusicLock);
    const BassChannel* channel = FindBass(handle);
    return channel == nullptr ? static_cast<QWORD>(-1) : channel->mVoice->GetLength() * BassFrameBytes(*channel);
}

double BASS_ChannelBytes2Seconds(DWORD handle, QWORD position)
{
    std::lock_guard<std::mutex> lock(gMusicLock);
    const BassChannel* channel = FindBass(handle);
    if (channel == nullptr)
        return -1.0;
    // A stereo channel at 44100 Hz: 352800 / (4 × 44100) = 2.0 seconds.
    return static_cast<double>(position) / static_cast<double>(BassFrameBytes(*channel) * channel->mVoice->Rate());
}

DWORD BASS_ChannelIsActive(DWORD handle)
{
    std::lock_guard<std::mutex> lock(gMusicLock);
    const BassChannel* channel = FindBass(handle);
    // An unknown handle reports stopped, not an error.
    if (channel == nullptr)
        return kActiveStopped;
    if (channel->mVoice->IsPlaying())
        return kActivePlaying;
    return channel->mPaused ? kActivePaused : kActiveStopped;
}

BOOL BASS_ChannelSetFlags(DWORD handle, DWORD flags)
{
    std::lock_guard<std::mutex> lock(gMusicLock);
    BassChannel* channel = FindBass(handle);
    if (channel == nullptr)
        return 0;
    // Only the loop bit is read.
    channel->mLoop = (flags & kSampleLoop) != 0;
    channel->mVoice->SetLoop(channel->mLoop);
    gBass.mFeeder->Wake(); // a sound that had ended may go on
    return 1;
}

DWORD BASS_MusicLoad(BOOL memory, const void* file, DWORD offset, DWORD length, DWORD flags, DWORD freq)
{
    std::lock_guard<std::mutex> lock(gMusicLock);
    if (gBass.mDevice == nullptr)
        return 0;
    // The loaded bytes live in this local string; unlike streams, nothing is handed to the channel
    // to keep.
    std::string fileBytes;
    size_t size = 0;
    const uint8_t* data = LoadBytes(memory, file, offset, length, fileBytes, size);
    if (data == nullptr)
        return 0;
    return AddBassChannel(OpenModuleDecoder(data, size), true, flags, nullptr);
}

// The handle's kind must match: BASS_MusicFree on a stream handle gives 0 and frees nothing.
BOOL FreeBassHandle(DWORD handle, bool module)
{
    std::lock_guard<std::mutex> lock(gMusicLock);
    BassChannel* channel = FindBass(handle);
    if (channel == nullptr || channel->mModule != module)
        return 0;
    FreeBassChannel(*channel);
    gBass.mChannels.erase(handle);
    return 1;
}

BOOL BASS_MusicFree(DWORD handle)
{
    return FreeBassHandle(handle, true);
}

BOOL BASS_MusicSetAttribute(DWORD handle, DWORD attribute, DWORD value)
{
    std::lock_guard<std::mutex> lock(gMusicLock);
    BassChannel* channel = FindBass(handle);
    // Only modules, and only the amplify attribute, are accepted.
    if (channel == nullptr || !channel->mModule || attribute != kMusicAttribAmplify)
        return 0;
    // Capped at 100.
    channel->mAmplify = static_cast<int>(std::min<DWORD>(value, 100));
    ApplyBassVolume(*channel);
    return 1;
}

DWORD BASS_StreamCreateFile(BOOL memory, const void* file, DWORD offset, DWORD length, DWORD flags)
{
    std::lock_guard<std::mutex> lock(gMusicLock);
    if (gBass.mDevice == nullptr)
        return 0;
    // The string sits behind a unique_ptr, so the buffer the decoder points into stays put when
    // the channel moves into the map.
    auto fileBytes = std::make_unique<std::string>();
    size_t size = 0;
    const uint8_t* data = LoadBytes(memory, file, offset, length, *fileBytes, size);
    if (data == nullptr)
        return 0;
    // The decoder reads the bytes in place: the caller's memory, or the file's kept with the channel.
    return AddBassChannel(OpenStreamDecoder(data, size), false, flags, std::move(fileBytes));
}

BOOL BASS_StreamFree(DWORD handle)
{
    return FreeBassHandle(handle, false);
}
} // namespace

namespace MusicParts
{
// Built once; names marked kUnsupported are listed without a function.
const std::vector<MusicExport>& BassExports()
{
    static const std::vector<MusicExport> exports = {
        {"BASS_Init", Proc(&BASS_Init)},
        {"BASS_Free", Proc(&BASS_Free)},
        {"BASS_Stop", Proc(&BASS_Stop)},
        {"BASS_Start", Proc(&BASS_Start)},
        {"BASS_SetGlobalVolumes", Proc(&BASS_SetGlobalVolumes)},
        {"BASS_SetVolume", kUnsupported},
        {"BASS_SetConfig", Proc(&BASS_SetConfig)},
        {"BASS_GetConfig", Proc(&BASS_GetConfig)},
        {"BASS_GetVolume", kUnsupported},
        {"BASS_GetInfo", kUnsupported},
        {"BASS_GetVersion", Proc(&BASS_GetVersion)},
        {"BASS_ChannelStop", Proc(&BASS_ChannelStop)},
        {"BASS_ChannelPlay", Proc(&BASS_ChannelPlay)},
        {"BASS_ChannelPause", Proc(&BASS_ChannelPause)},
        {"BASS_ChannelSetAttributes", Proc(&BASS_ChannelSetAttributes)},
        {"BASS_ChannelGetAttributes", kUnsupported},
        {"BASS_ChannelSetPosition", Proc(&BASS_ChannelSetPosition)},
        {"BASS_ChannelGetPosition", Proc(&BASS_ChannelGetPosition)},
        {"BASS_ChannelIsActive", Proc(&BASS_ChannelIsActive)},
        {"BASS_ChannelSetFlags", Proc(&BASS_ChannelSetFlags)},
        {"BASS_ChannelSlideAttributes", kUnsupported},
        {"BASS_ChannelIsSliding", kUnsupported},
        {"BASS_ChannelGetLevel", kUnsupported},
        {"BASS_ChannelSetSync", kUnsupported},
        {"BASS_ChannelRemoveSync", kUnsupported},
        {"BASS_ChannelGetData", kUnsupported},
        {"BASS_ChannelBytes2Seconds", Proc(&BASS_ChannelBytes2Seconds)},
        {"BASS_FXSetParameters", kUnsupported},
        {"BASS_FXGetParameters", kUnsupported},
        {"BASS_ChannelSetFX", kUnsupported},
        {"BASS_ChannelRemoveFX", kUnsupported},
        {"BASS_MusicLoad", Proc(&BASS_MusicLoad)},
        {"BASS_MusicFree", Proc(&BASS_MusicFree)},
        {"BASS_MusicGetAttribute", kUnsupported},
        {"BASS_MusicSetAttribute", Proc(&BASS_MusicSetAttribute)},
        {"BASS_StreamCreateFile", Proc(&BASS_StreamCreateFile)},
        {"BASS_StreamCreate", kUnsupported},
        {"BASS_StreamFree", Proc(&BASS_StreamFree)},
        {"BASS_MusicGetOrders", kUnsupported},
        {"BASS_MusicGetOrderPosition", kUnsupported},
        {"BASS_SampleLoad", kUnsupported},
        {"BASS_SampleFree", kUnsupported},
        {"BASS_SampleSetInfo", kUnsupported},
        {"BASS_SampleGetInfo", kUnsupported},
        {"BASS_SampleGetChannel", kUnsupported},
        {"BASS_SampleStop", kUnsupported},
        {"BASS_ErrorGetCode", kUnsupported},
        {"BASS_PluginLoad", kUnsupported},
        {"BASS_ChannelGetLength", Proc(&BASS_ChannelGetLength)},
        {"BASS_ChannelPreBuf", kUnsupported},
    };
    return exports;
}

// Frees everything when the library is bound to this device, and does nothing otherwise; it takes
// no lock.
void ReleaseBassOn(SoundDevice* device)
{
    if (gBass.mDevice == device)
        FreeBass();
}

// Refills every voice through the feeder once BASS_Init has made it; it takes no lock.
void FillBassStreams()
{
    if (gBass.mFeeder)
        gBass.mFeeder->FillAll();
}
} // namespace MusicParts
} // namespace Platform

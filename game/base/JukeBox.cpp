/*
 * Plays the game's music through a MusicInterface, using three ids placed above the songs the
 * interface already holds. Play and AddToPlayList start the list. NextListSong loads the next path
 * on B, fades A out and B in, then swaps the two so that A is always the current song. PlaySong
 * takes over on C. Update, called every frame, asks BASS how many seconds are left of the watched
 * song and moves on near its end. Save, Load and SkipSave share one layout: the mode, then either
 * a path or a counted list of paths.
 */
#include "game/base/JukeBox.h"

#include "framework/app/LumoAppBase.h"
#include "framework/base/util/Buffer.h"
#include "framework/base/util/CRandom.h"
#include "framework/media/BassMusicInterface.h"
#include "game/base/CheckedSaveReader.h"
#include "game/base/WallClock.h"

#include <utility>

namespace GameState
{
namespace
{
constexpr double kFadeOutSpeed = 0.004;
constexpr double kFadeInSpeed = 0.002;
constexpr double kEndMargin = 0.06;  // seconds before the end at which the next song comes
constexpr int32_t kListMode = 0;
constexpr int32_t kSingleMode = 1;

Lumo::MusicInterface* ApplicationMusic()
{
    return Lumo::gLumoApp == nullptr ? nullptr : Lumo::gLumoApp->mMusicInterface.get();
}
} // namespace

JukeBox::JukeBox() : JukeBox(ApplicationMusic())
{
}

JukeBox::JukeBox(Lumo::MusicInterface* music) : mMusic(music)
{
    // The same time seeds both the shared generator and the shuffle source.
    const auto now = static_cast<uint32_t>(WallClockNow());
    Lumo::CSeedRand(now);
    mShuffleRandom.Seed(now);
    // Above every song the game itself loaded, so the ids never meet.
    int largest = -1;
    // Only BASS exposes its song map. Otherwise largest stays -1 and the ids are 0, 1 and 2. With
    // songs up to id 40, A, B and C become 41, 42 and 43.
    if (const auto* bass = dynamic_cast<const Lumo::BassMusicInterface*>(mMusic))
    {
        if (!bass->mMusicMap.empty())
            largest = bass->mMusicMap.rbegin()->first;
    }
    mChannelA = largest + 1;
    mChannelB = largest + 2;
    mChannelC = largest + 3;
}

JukeBox::~JukeBox()
{
    // Without an interface nothing was ever loaded, so there is nothing to unload.
    if (mMusic == nullptr)
        return;
    mMusic->UnloadMusic(mChannelC);
    mMusic->UnloadMusic(mChannelB);
    mMusic->UnloadMusic(mChannelA);
}

bool JukeBox::SecondsLeft(int id, double* seconds) const
{
    auto* bass = dynamic_cast<Lumo::BassMusicInterface*>(mMusic);
    // False unless the interface is BASS, its library is loaded, the id is known and all three
    // functions are present.
    if (bass == nullptr || bass->mBass == nullptr)
        return false;
    const auto found = bass->mMusicMap.find(id);
    const Lumo::BASS_INSTANCE& library = *bass->mBass;
    if (found == bass->mMusicMap.end() || library.BASS_ChannelGetLength == nullptr ||
        library.BASS_ChannelGetPosition == nullptr || library.BASS_ChannelBytes2Seconds == nullptr)
        return false;
    const Platform::Bass::DWORD handle = found->second.GetHandle();
    *seconds = library.BASS_ChannelBytes2Seconds(handle, library.BASS_ChannelGetLength(handle)) -
               library.BASS_ChannelBytes2Seconds(handle, library.BASS_ChannelGetPosition(handle));
    return true;
}

void JukeBox::Update()
{
    if (!mPlaying)
        return;
    double left = 0.0;
    // In single mode the single song on C is watched; otherwise the current song on A.
    if (SecondsLeft(mMode == kSingleMode ? mChannelC : mChannelA, &left) && left < kEndMargin)
        NextSong();
}

void JukeBox::Play()
{
    // mPlaying is set before NextSong, so Update starts watching the song it starts.
    if (mPlaying || mPlayList.empty())
        return;
    mPlaying = true;
    NextSong();
}

void JukeBox::FadeOut()
{
    if (mMusic != nullptr)
        mMusic->FadeOutAll(true, kFadeOutSpeed);
    // With mPlaying false, Update no longer moves on and Play may start again.
    mPlaying = false;
}

void JukeBox::PlaySong(const std::string& path)
{
    if (mMusic == nullptr)
        return;
    mSingleSong = path;
    // Everything fades, and C is reloaded. mIndex is untouched, so the list later resumes after
    // its last song.
    mMusic->FadeOutAll(true, kFadeOutSpeed);
    mMusic->UnloadMusic(mChannelC);
    mMusic->LoadMusic(mChannelC, path);
    mMusic->FadeIn(mChannelC, -1, kFadeInSpeed, false);
    mMode = kSingleMode;
    mPlaying = true;
}

void JukeBox::NextSong()
{
    if (mMode != kSingleMode)
    {
        NextListSong();
        return;
    }
    // The single song fades out as the list's next song comes in; C is then free again.
    std::swap(mChannelA, mChannelC);
    mMode = kListMode;
    NextListSong();
    std::swap(mChannelB, mChannelC);
}

void JukeBox::NextListSong()
{
    if (mMusic == nullptr || mPlayList.empty())
        return;
    // From the initial -1 the first song is index 0, with no shuffle. Reaching the list size
    // reshuffles.
    ++mIndex;
    if (mIndex < 0 || mIndex >= static_cast<int>(mPlayList.size()))
        Shuffle();
    mMusic->UnloadMusic(mChannelB);
    mMusic->LoadMusic(mChannelB, mPlayList[static_cast<size_t>(mIndex)]);
    mMusic->FadeOut(mChannelA, true, kFadeOutSpeed);
    mMusic->FadeIn(mChannelB, -1, kFadeInSpeed, false);
    std::swap(mChannelA, mChannelB);
}

void JukeBox::Shuffle()
{
    // Example: [w,x,y,z] after z has played. w, x and y shuffle, say to [y,w,x,z], the swap gives
    // [z,w,x,y], and play goes on at w. Lists of one or two songs simply restart at 0.
    if (mPlayList.size() > 2)
    {
        // The song that played last moves to the front, and play goes on with the second.
        Lumo::RandomShuffle(mPlayList.begin(), mPlayList.end() - 1, [this] { return mShuffleRandom.Next(); });
        std::swap(mPlayList.front(), mPlayList.back());
        mIndex = 1;
    }
    else
    {
        mIndex = 0;
    }
}

void JukeBox::ClearPlayList()
{
    // mIndex keeps its value; once it falls outside a new, shorter list, the next song reshuffles.
    FadeOut();
    mPlayList.clear();
}

void JukeBox::AddToPlayList(const std::string& path)
{
    mPlayList.push_back(path);
    // Starts play when the list was idle; otherwise the song only joins the list.
    Play();
}

bool JukeBox::Save(Lumo::Buffer* buffer)
{
    if (buffer == nullptr)
        return false;
    bool whole = true;
    // The mode comes first. For any other mode value nothing more is written.
    buffer->WriteLong(mMode);
    if (mMode == kSingleMode)
    {
        whole = buffer->WriteString(mSingleSong);
    }
    else if (mMode == kListMode)
    {
        buffer->WriteLong(static_cast<int32_t>(mPlayList.size()));
        for (const std::string& song : mPlayList)
            whole = buffer->WriteString(song) && whole;
    }
    return whole;
}

void JukeBox::Load(Lumo::Buffer* buffer)
{
    mPlayList.clear();
    mSingleSong.clear();
    // -1 makes the restored list start at index 0.
    mIndex = -1;
    mPlaying = false;
    FadeOut();
    if (buffer == nullptr)
        return;
    // For an unknown mode nothing more is read, nothing plays, and mMode keeps that value.
    mMode = buffer->ReadLong();
    if (mMode == kSingleMode)
    {
        PlaySong(buffer->ReadString());
    }
    else if (mMode == kListMode)
    {
        // The count comes from the data: songs are read only while bytes are left.
        const int32_t count = buffer->ReadLong();
        for (int32_t i = 0; i < count && !buffer->AtEnd(); ++i)
            mPlayList.push_back(buffer->ReadString());
        // mPlaying is still false here, so this starts the first song without arming Update.
        NextSong();
    }
}
// Writes list mode with zero songs, which Load restores as an empty, silent list.
void JukeBox::SaveEmpty(Lumo::Buffer* buffer)
{
    if (buffer == nullptr)
        return;
    buffer->WriteLong(kListMode);
    buffer->WriteLong(0);
}

bool JukeBox::SkipSave(Lumo::Buffer& buffer)
{
    CheckedSaveReader reader(buffer);
    int32_t mode = 0;
    if (!reader.Long(mode))
        return false;
    if (mode == kSingleMode)
        return reader.DataPath();
    // An unknown mode has nothing after it, matching what Save writes for it.
    if (mode != kListMode)
        return true;
    int32_t count = 0;
    // Each saved path takes at least two bytes.
    if (!reader.Count(count, 2))
        return false;
    for (int32_t i = 0; i < count; ++i)
        if (!reader.DataPath())
            return false;
    return true;
}
} // namespace GameState

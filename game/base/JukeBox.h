#pragma once

#include "framework/base/util/CRandom.h"

#include <string>
#include <vector>

namespace Lumo
{
class Buffer;
class MusicInterface;
}

namespace GameState
{
// The in-game music: a play list played song after song with a cross-fade, reshuffled when it
// runs out so that the song just ended never comes again at once, or a single song that plays
// once over it. Three music ids above the game's own songs serve it: A the song playing, B the
// one coming in, C the single song.
class JukeBox
{
public:
    JukeBox();  // on the application's music interface
    // On the given interface; null plays nothing.
    explicit JukeBox(Lumo::MusicInterface* music);
    virtual ~JukeBox();
    JukeBox(const JukeBox&) = delete;
    JukeBox& operator=(const JukeBox&) = delete;

    // Once per update: moves on when the watched song is within 0.06 s of its end. Only the
    // BASS interface tells where a song stands; with any other nothing moves on by itself.
    virtual void Update();
    virtual void Play();
    virtual void FadeOut();
    virtual void PlaySong(const std::string& path);
    virtual void NextSong();
    virtual void ClearPlayList();
    virtual void AddToPlayList(const std::string& path);
    // False when the section could not be written whole (a song path too long for the file).
    virtual bool Save(Lumo::Buffer* buffer);
    // Restores the list (starting its first song, not moving on until told to play) or the
    // single song; a damaged section keeps the songs before the damage.
    virtual void Load(Lumo::Buffer* buffer);
    // The section of a jukebox with nothing to play, for a save made without one.
    static void SaveEmpty(Lumo::Buffer* buffer);
    // Reads past a saved section, playing nothing; false when the section is cut or damaged.
    static bool SkipSave(Lumo::Buffer& buffer);
    virtual void Shuffle();

    const std::vector<std::string>& GetPlayList() const { return mPlayList; }
    int GetIndex() const { return mIndex; }
    int GetMode() const { return mMode; }
    bool IsPlaying() const { return mPlaying; }

private:
    void NextListSong();
    // Seconds left of the song on the id; false when the interface cannot tell.
    bool SecondsLeft(int id, double* seconds) const;

    Lumo::MusicInterface* mMusic = nullptr;
    std::vector<std::string> mPlayList;
    int mIndex = -1;
    int mChannelA = 0;
    int mChannelB = 0;
    int mChannelC = 0;
    int mMode = 0;  // 0 the play list, 1 a single song
    bool mPlaying = false;
    std::string mSingleSong;
    // Reshuffles come when the sound device ends a song, at no update a demo can replay: they
    // draw from here, seeded with the time at construction, never from the shared generator.
    Lumo::CRandomSource mShuffleRandom;
};
} // namespace GameState

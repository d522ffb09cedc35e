#include "game/base/JukeBox.h"

#include "StoreTestApp.h"
#include "framework/base/util/Buffer.h"
#include "framework/base/util/CRandom.h"
#include "framework/media/BassMusicInterface.h"
#include "platform/MusicLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

using GameState::JukeBox;
using namespace Platform::Bass;

namespace
{
// What the library reports of each stream: length and position in milliseconds.
struct Stream
{
    QWORD mLength = 0;
    QWORD mPosition = 0;
};
std::map<DWORD, Stream> gStreams;

BOOL Init(int, DWORD, DWORD, void*, void*) { return 1; }
BOOL NoArguments() { return 1; }
DWORD SetConfig(DWORD, DWORD value) { return value; }
QWORD GetLength(DWORD handle) { return gStreams[handle].mLength; }
QWORD GetPosition(DWORD handle) { return gStreams[handle].mPosition; }
double Bytes2Seconds(DWORD, QWORD position) { return static_cast<double>(position) / 1000.0; }

// Every entry point the binding insists on; those the jukebox and the interface's own set-up
// call are real, the rest are never called.
std::vector<Platform::MusicExport> LibraryExports()
{
    std::vector<Platform::MusicExport> exports = {
        {"BASS_Init", reinterpret_cast<Platform::MusicProc>(&Init)},
        {"BASS_Free", reinterpret_cast<Platform::MusicProc>(&NoArguments)},
        {"BASS_Stop", reinterpret_cast<Platform::MusicProc>(&NoArguments)},
        {"BASS_Start", reinterpret_cast<Platform::MusicProc>(&NoArguments)},
        {"BASS_SetConfig", reinterpret_cast<Platform::MusicProc>(&SetConfig)},
        {"BASS_ChannelGetLength", reinterpret_cast<Platform::MusicProc>(&GetLength)},
        {"BASS_ChannelGetPosition", reinterpret_cast<Platform::MusicProc>(&GetPosition)},
        {"BASS_ChannelBytes2Seconds", reinterpret_cast<Platform::MusicProc>(&Bytes2Seconds)},
    };
    for (const char* name : {"BASS_SetGlobalVolumes", "BASS_GetVolume", "BASS_GetInfo", "BASS_GetVersion",
                             "BASS_ChannelStop", "BASS_ChannelPlay", "BASS_ChannelPause", "BASS_ChannelSetAttributes",
                             "BASS_ChannelGetAttributes", "BASS_ChannelSetPosition", "BASS_ChannelIsActive",
                             "BASS_ChannelSetFlags", "BASS_ChannelSlideAttributes", "BASS_ChannelIsSliding",
                             "BASS_ChannelGetLevel", "BASS_ChannelSetSync", "BASS_ChannelRemoveSync",
                             "BASS_ChannelGetData", "BASS_FXSetParameters", "BASS_FXGetParameters",
                             "BASS_ChannelSetFX", "BASS_ChannelRemoveFX", "BASS_MusicLoad", "BASS_MusicFree",
                             "BASS_MusicGetAttribute", "BASS_MusicSetAttribute", "BASS_StreamCreateFile",
                             "BASS_StreamCreate", "BASS_StreamFree", "BASS_MusicGetOrders",
                             "BASS_MusicGetOrderPosition", "BASS_SampleLoad", "BASS_SampleFree", "BASS_SampleSetInfo",
                             "BASS_SampleGetInfo", "BASS_SampleGetChannel", "BASS_SampleStop", "BASS_ErrorGetCode"})
        exports.push_back({name, reinterpret_cast<Platform::MusicProc>(&NoArguments)});
    return exports;
}

// The BASS interface with its song operations recorded and each loaded song made a stream of
// the library above, 100 s long, at its start.
class FakeMusic : public Lumo::BassMusicInterface
{
public:
    FakeMusic() : BassMusicInterface(nullptr) {}

    bool LoadMusic(int id, const std::string& fileName) override
    {
        Log("Load " + std::to_string(id) + " " + fileName);
        mSongs[id] = fileName;
        mMusicMap[id].mHStream = mNextHandle;
        gStreams[mNextHandle] = Stream{100000, 0};
        ++mNextHandle;
        return true;
    }
    void UnloadMusic(int id) override
    {
        Log("Unload " + std::to_string(id));
        mMusicMap.erase(id);
    }
    void FadeIn(int id, int offset, double speed, bool noLoop) override
    {
        mPlaying = id;
        Log("FadeIn " + std::to_string(id) + " " + std::to_string(offset) + " " + Speed(speed) + (noLoop ? " once" : " loop"));
    }
    void FadeOut(int id, bool stop, double speed) override
    {
        Log("FadeOut " + std::to_string(id) + (stop ? " stop " : " ") + Speed(speed));
    }
    void FadeOutAll(bool stop, double speed) override { Log(std::string("FadeOutAll") + (stop ? " stop " : " ") + Speed(speed)); }

    // Moves the song faded in last to the given seconds before its end.
    void LeaveSeconds(double seconds) { LeaveSeconds(mPlaying, seconds); }
    void LeaveSeconds(int id, double seconds)
    {
        if (mMusicMap.count(id) == 0)
            return;
        Stream& stream = gStreams[mMusicMap.at(id).GetHandle()];
        stream.mPosition = stream.mLength - static_cast<QWORD>(seconds * 1000.0 + 0.5);
    }
    // The file faded in last.
    std::string Playing() const { return SongOn(mPlaying); }
    // The file loaded last on an id.
    std::string SongOn(int id) const
    {
        const auto found = mSongs.find(id);
        return found == mSongs.end() ? std::string() : found->second;
    }
    std::vector<std::string> Take()
    {
        std::vector<std::string> calls;
        calls.swap(mCalls);
        return calls;
    }

private:
    static std::string Speed(double speed) { return std::to_string(static_cast<int>(speed * 1000.0 + 0.5)); }
    void Log(const std::string& call) { mCalls.push_back(call); }

    std::vector<std::string> mCalls;
    std::map<int, std::string> mSongs;
    DWORD mNextHandle = 100;
    int mPlaying = -1;
};

class JukeBoxTest : public ::testing::Test
{
protected:
    JukeBoxTest()
    {
        Platform::OverrideMusicModule("bass.dll", &mExports);
        mMusic = std::make_unique<FakeMusic>();
        // The game's own songs hold ids 0 to 4: the jukebox takes 5, 6 and 7.
        for (int id = 0; id < 5; ++id)
            mMusic->LoadMusic(id, "game" + std::to_string(id));
        mMusic->Take();
    }
    ~JukeBoxTest() override
    {
        mMusic.reset();
        Platform::ClearMusicModuleOverrides();
        gStreams.clear();
    }

    StoreTest::StoreTestApp mApp;
    std::vector<Platform::MusicExport> mExports = LibraryExports();
    std::unique_ptr<FakeMusic> mMusic;
};

TEST_F(JukeBoxTest, CrossFadesThroughTheListAtTheEndOfEachSong)
{
    JukeBox box(mMusic.get());
    box.AddToPlayList("a.ogg");
    EXPECT_EQ(mMusic->Take(), (std::vector<std::string>{"Unload 6", "Load 6 a.ogg", "FadeOut 5 stop 4", "FadeIn 6 -1 2 loop"}));
    box.AddToPlayList("b.ogg");
    EXPECT_TRUE(mMusic->Take().empty());  // already playing
    box.AddToPlayList("c.ogg");

    // The song on 6 plays; the next comes in on 5 once less than 0.06 s are left.
    struct Case { double left; bool moves; };
    for (const Case& c : {Case{5.0, false}, Case{0.061, false}, Case{0.059, true}})
    {
        mMusic->LeaveSeconds(6, c.left);
        box.Update();
        EXPECT_EQ(!mMusic->Take().empty(), c.moves) << c.left;
    }
    EXPECT_EQ(mMusic->Playing(), "b.ogg");
    mMusic->LeaveSeconds(5, 0.0);
    box.Update();
    EXPECT_EQ(mMusic->Take(), (std::vector<std::string>{"Unload 6", "Load 6 c.ogg", "FadeOut 5 stop 4", "FadeIn 6 -1 2 loop"}));
    EXPECT_EQ(box.GetIndex(), 2);

    // Fading out stops the moving on; so does emptying the list.
    box.FadeOut();
    EXPECT_EQ(mMusic->Take(), (std::vector<std::string>{"FadeOutAll stop 4"}));
    mMusic->LeaveSeconds(6, 0.0);
    box.Update();
    EXPECT_TRUE(mMusic->Take().empty());
    box.Play();
    EXPECT_NE(mMusic->Playing(), "c.ogg");  // the list reshuffled: its last song is not repeated
}

TEST_F(JukeBoxTest, AReshuffleNeverRepeatsTheSongJustEndedAndFollowsTheClock)
{
    // Plays a list of five to the end of its last song and returns the list then.
    auto reshuffled = [this]() {
        JukeBox box(mMusic.get());
        for (const char* song : {"a", "b", "c", "d", "e"})
            box.AddToPlayList(song);
        std::vector<std::string> played = {mMusic->Playing()};
        for (int i = 0; i < 5; ++i)
        {
            mMusic->LeaveSeconds(0.0);
            box.Update();
            played.push_back(mMusic->Playing());
        }
        EXPECT_EQ(played[4], "e");
        EXPECT_EQ(box.GetPlayList().front(), "e");  // the song just ended moves to the front
        EXPECT_EQ(box.GetIndex(), 1);
        EXPECT_NE(played[5], "e");
        EXPECT_EQ(played[5], box.GetPlayList()[1]);
        std::vector<std::string> sorted = box.GetPlayList();
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, (std::vector<std::string>{"a", "b", "c", "d", "e"}));
        return box.GetPlayList();
    };
    const std::vector<std::string> first = reshuffled();
    EXPECT_EQ(first, reshuffled());  // the same clock, the same order: a replay shuffles alike
    std::vector<std::vector<std::string>> orders;
    for (int second = 0; second < 8; ++second)
    {
        mApp.mNow += 1;
        orders.push_back(reshuffled());
    }
    EXPECT_LT(std::count(orders.begin(), orders.end(), first), 8);  // the clock seeds it
}

// A song ends when the sound device gets there, at an update no demo can replay: the reshuffle
// then takes neither the demo's clock nor a step of the game's shared generator.
TEST_F(JukeBoxTest, AReshuffleAtASongsEndLeavesTheClockAndTheSharedGeneratorAlone)
{
    auto reshuffled = [this](int64_t songEndsAt) {
        mApp.mNow = 1700000000;
        JukeBox box(mMusic.get());
        for (const char* song : {"a", "b", "c", "d", "e"})
            box.AddToPlayList(song);
        Lumo::CSeedRand(77);
        mApp.mNow = songEndsAt;
        for (int i = 0; i < 5; ++i)
        {
            mMusic->LeaveSeconds(0.0);
            box.Update();
        }
        EXPECT_EQ(box.GetIndex(), 1);
        return std::make_pair(box.GetPlayList(), Lumo::CRand());
    };
    Lumo::CSeedRand(77);
    const int sharedFirst = Lumo::CRand();
    const auto early = reshuffled(1700000001);
    const auto late = reshuffled(1700009999);
    EXPECT_EQ(early.first, late.first);
    EXPECT_EQ(early.second, sharedFirst);
    EXPECT_EQ(late.second, sharedFirst);
}

TEST_F(JukeBoxTest, ShortListsWrapWithoutShuffling)
{
    // One song is cross-faded into itself on the other id; two keep their order.
    JukeBox one(mMusic.get());
    one.AddToPlayList("solo");
    mMusic->Take();
    mMusic->LeaveSeconds(6, 0.0);
    one.Update();
    EXPECT_EQ(mMusic->Take(), (std::vector<std::string>{"Unload 5", "Load 5 solo", "FadeOut 6 stop 4", "FadeIn 5 -1 2 loop"}));
    EXPECT_EQ(one.GetIndex(), 0);

    JukeBox two(mMusic.get());
    two.AddToPlayList("x");
    two.AddToPlayList("y");
    for (const char* expected : {"y", "x", "y"})
    {
        mMusic->LeaveSeconds(0.0);
        two.Update();
        EXPECT_EQ(mMusic->Playing(), expected);
    }
    EXPECT_EQ(two.GetPlayList(), (std::vector<std::string>{"x", "y"}));
}

TEST_F(JukeBoxTest, ASingleSongPlaysOnceOverTheList)
{
    JukeBox box(mMusic.get());
    box.AddToPlayList("a");
    box.AddToPlayList("b");
    mMusic->Take();
    box.PlaySong("bell");
    EXPECT_EQ(mMusic->Take(), (std::vector<std::string>{"FadeOutAll stop 4", "Unload 7", "Load 7 bell", "FadeIn 7 -1 2 loop"}));
    EXPECT_EQ(box.GetMode(), 1);
    // The list song's end no longer counts; the single song's does.
    mMusic->LeaveSeconds(6, 0.0);
    box.Update();
    EXPECT_TRUE(mMusic->Take().empty());
    mMusic->LeaveSeconds(7, 0.0);
    box.Update();
    EXPECT_EQ(mMusic->Take(), (std::vector<std::string>{"Unload 5", "Load 5 b", "FadeOut 7 stop 4", "FadeIn 5 -1 2 loop"}));
    EXPECT_EQ(box.GetMode(), 0);
    // The next single song takes the single songs' id again, never the list's.
    box.PlaySong("horn");
    EXPECT_EQ(mMusic->Take(), (std::vector<std::string>{"FadeOutAll stop 4", "Unload 7", "Load 7 horn", "FadeIn 7 -1 2 loop"}));
}

TEST_F(JukeBoxTest, SaveBytesAndRestore)
{
    Lumo::Buffer list;
    Lumo::Buffer single;
    {
        JukeBox box(mMusic.get());
        box.AddToPlayList("ab");
        box.AddToPlayList("c");
        box.Save(&list);
        EXPECT_EQ(std::vector<uint8_t>(list.mBytes.begin(), list.mBytes.begin() + list.GetDataLen()),
                  (std::vector<uint8_t>{0, 0, 0, 0, 2, 0, 0, 0, 2, 0, 'a', 'b', 1, 0, 'c'}));
        box.PlaySong("s");
        box.Save(&single);
        EXPECT_EQ(std::vector<uint8_t>(single.mBytes.begin(), single.mBytes.begin() + single.GetDataLen()),
                  (std::vector<uint8_t>{1, 0, 0, 0, 1, 0, 's'}));
    }

    // A restored list starts its first song but waits to be told to move on.
    JukeBox restored(mMusic.get());
    mMusic->Take();
    list.SeekFront();
    restored.Load(&list);
    EXPECT_EQ(mMusic->Take(), (std::vector<std::string>{"FadeOutAll stop 4", "Unload 6", "Load 6 ab", "FadeOut 5 stop 4",
                                                        "FadeIn 6 -1 2 loop"}));
    EXPECT_FALSE(restored.IsPlaying());
    mMusic->LeaveSeconds(0.0);
    restored.Update();
    EXPECT_TRUE(mMusic->Take().empty());
    restored.Play();
    EXPECT_EQ(mMusic->Playing(), "c");

    single.SeekFront();
    restored.Load(&single);
    EXPECT_EQ(restored.GetMode(), 1);
    EXPECT_TRUE(restored.IsPlaying());
    EXPECT_EQ(mMusic->Playing(), "s");
}

TEST_F(JukeBoxTest, DamagedSectionsKeepWhatTheyHold)
{
    struct Case { const char* what; std::vector<uint8_t> bytes; std::vector<std::string> list; };
    const Case cases[] = {
        {"a count of 2^31 - 1 over two songs", {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 1, 0, 'a', 1, 0, 'b'}, {"a", "b"}},
        {"a negative count", {0, 0, 0, 0, 0, 0, 0, 0x80, 1, 0, 'a'}, {}},
        {"a song cut short", {0, 0, 0, 0, 2, 0, 0, 0, 1, 0, 'a', 5, 0, 'b'}, {"a", std::string("b\0\0\0\0", 5)}},
        {"no count", {0, 0, 0, 0}, {}},
        {"an unknown mode", {9, 0, 0, 0, 1, 0, 0, 0, 1, 0, 'a'}, {}},
        {"nothing", {}, {}},
    };
    for (const Case& c : cases)
    {
        JukeBox box(mMusic.get());
        Lumo::Buffer buffer;
        buffer.SetData(c.bytes);
        box.Load(&buffer);
        EXPECT_EQ(box.GetPlayList(), c.list) << c.what;
    }
}

// A damaged section loads what it still holds whole: the songs saved before the first damaged
// byte are on the play list again, and nothing crashes.
TEST_F(JukeBoxTest, SeededMutationsOfTheSectionKeepTheSongsBeforeTheDamage)
{
    JukeBox source(mMusic.get());
    const std::vector<std::string> songs = {"music/one.ogg", "music/two.ogg", "music/three.ogg"};
    for (const std::string& song : songs)
        source.AddToPlayList(song);
    Lumo::Buffer saved;
    source.Save(&saved);
    const std::vector<uint8_t> original(saved.mBytes.begin(), saved.mBytes.begin() + saved.GetDataLen());
    // Mode and count, then each song as its length and its bytes.
    std::vector<size_t> ends;
    size_t end = 8;
    for (const std::string& song : songs)
        ends.push_back(end += 2 + song.size());
    ASSERT_EQ(end, original.size());

    std::mt19937 random(37);
    int kept = 0;
    for (int round = 0; round < 300; ++round)
    {
        std::vector<uint8_t> bytes = original;
        size_t first = bytes.size();
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits && !bytes.empty(); ++e)
        {
            const size_t at = random() % bytes.size();
            first = std::min(first, at);
            const unsigned kind = random() % 3;
            if (kind == 0)
                bytes[at] = static_cast<uint8_t>(random());
            else if (kind == 1)
                bytes.resize(at);
            else
                bytes.insert(bytes.begin() + static_cast<long>(at), static_cast<uint8_t>(random()));
        }
        JukeBox box(mMusic.get());
        Lumo::Buffer buffer;
        buffer.SetData(bytes);
        box.Load(&buffer);
        EXPECT_LE(box.GetPlayList().size(), bytes.size() / 2) << round;
        const std::vector<std::string> list = box.GetPlayList();
        for (size_t j = 0; j < songs.size() && ends[j] <= first; ++j)
        {
            ++kept;
            EXPECT_EQ(std::count(list.begin(), list.end(), songs[j]), 1) << round << " " << songs[j];
        }
        box.Play();
        mMusic->LeaveSeconds(0.0);
        box.Update();
        mMusic->Take();
    }
    EXPECT_GT(kept, 0);
}

TEST(JukeBox, WithoutAMusicInterfaceOrWithAnotherOneNothingMovesOn)
{
    JukeBox silent(nullptr);
    silent.AddToPlayList("a");
    silent.PlaySong("b");
    silent.NextSong();
    EXPECT_EQ(silent.GetIndex(), -1);
    EXPECT_EQ(silent.GetMode(), 0);

    // The plain interface cannot tell where a song stands: the first song plays on.
    Lumo::MusicInterface plain;
    JukeBox box(&plain);
    box.AddToPlayList("a");
    box.AddToPlayList("b");
    for (int i = 0; i < 10; ++i)
        box.Update();
    EXPECT_EQ(box.GetIndex(), 0);
}
} // namespace

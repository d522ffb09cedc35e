// The sample game played level by level, from a new profile to the credits, the bonus and quitting,
// through the application's input only, headless on the fake clock; each level recorded as a demo
// and replayed frame for frame, and left in its middle to be continued by a new process. A level a
// test: each starts where the level before it ends, as the game leaves a player between levels.
// Run with SDL_VIDEODRIVER=x11 (and a desktop on DISPLAY) it plays in a real window, and with
// LUMO_WALK_SHOTS=<folder> it keeps a picture of each screen and room it meets.
#include "SampleGameWalker.h"
#include "StartupGame.h"

#include "animation/ParticleEmitter.h"
#include "framework/base/util/CriticalSection.h"
#include "framework/base/xml/XMLParser.h"
#include "framework/graphics/DDInterface.h"
#include "framework/graphics/DecodedImage.h"
#include "framework/media/ImageWriters.h"
#include "game/base/ProfileDB.h"
#include "game/minigames/lineup/LineUpGameRoom.h"
#include "platform/SettingsStore.h"
#include "platform/Surface.h"
#include "platform/UserFolders.h"
#include "support/CapturedStderr.h"
#include "support/Programs.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using WalkTest::SampleGameWalker;

// The sample data, its path spelled without the test data folder it is named from.
std::string DataFolder()
{
    return std::filesystem::path(StartupTest::SampleData()).lexically_normal().string();
}

// Set while a recording keeps the bytes of the scripts it reads, as an earlier build did.
bool gRecordScriptBytes = false;

// The game with the walker at its input; it digests every frame it presents.
class WalkGame : public StartupTest::StartupGame
{
public:
    WalkGame(Platform::FakeClock& clock, std::vector<std::string> arguments, SampleGameWalker::Plan plan)
        : StartupGame(clock, DataFolder()), mArguments(std::move(arguments)), mWalker(*this, plan)
    {
        mCmdLineParsed = false;
    }

    // The arguments as a started game reads them.
    void DoParseCmdLine() override { ParseProcessCmdLine(TestSupport::CommandLineOf(mArguments)); }
    bool ReadScriptFile(const std::string& fileName, Lumo::Buffer* buffer) override
    {
        if (gRecordScriptBytes && mRecordingDemo)
            return ReadBufferFromFile(fileName, buffer);
        return StartupGame::ReadScriptFile(fileName, buffer);
    }
    void UpdateFrames() override
    {
        StartupGame::UpdateFrames();
        // A replay has the recorded input; the walker only watches.
        if (!mPlayingDemo)
            mWalker.Step();
    }
    void PresentScreen(const Lumo::Rect* rect) override
    {
        StartupGame::PresentScreen(rect);
        mFrames[mUpdateCount] = DrawDigest();
        const char* shots = std::getenv("LUMO_WALK_SHOTS");
        if (shots && !mPlayingDemo)
            Shoot(shots);
        if (const char* dump = std::getenv("LUMO_WALK_DUMP"))
        {
            int from = 0, to = 0;
            char folder[512] = {};
            if (std::sscanf(dump, "%511[^:]:%d:%d", folder, &from, &to) == 3 && mUpdateCount >= from && mUpdateCount <= to)
            {
                std::vector<uint32_t> pixels;
                Lumo::ImageLib::Image image;
                if (mDDInterface->ReadDrawSurface(pixels, image.mWidth, image.mHeight))
                {
                    image.mBits = pixels.data();
                    Lumo::WritePngImage(std::string(folder) + "/" + (mPlayingDemo ? "p" : "r") + std::to_string(mUpdateCount) + ".png", image);
                    image.mBits = nullptr;
                }
            }
        }
    }

    // The draw surface's bytes as they stand, hashed eight at a time: a frame costs one pass over
    // its memory, which a replay compares with the recording's.
    uint64_t DrawDigest()
    {
        if (!mDDInterface || !mDDInterface->mDrawSurface)
            return 0;
        Lumo::CriticalSectionLock lock(mDDInterface->mCritSect);
        Platform::LockedSurface locked;
        if (mDDInterface->mDrawSurface->Lock(locked) != Platform::DD_OK)
            return 0;
        const size_t rowBytes = static_cast<size_t>(locked.mWidth) * static_cast<size_t>(locked.mFormat.BytesPerPixel());
        uint64_t hash = 1469598103934665603ull;
        for (int y = 0; y < locked.mHeight; ++y)
        {
            const uint8_t* row = locked.mBits + static_cast<ptrdiff_t>(y) * locked.mPitch;
            size_t i = 0;
            for (; i + 8 <= rowBytes; i += 8)
            {
                uint64_t word;
                std::memcpy(&word, row + i, 8);
                hash = (hash ^ word) * 1099511628211ull;
                hash ^= hash >> 29;
            }
            for (; i < rowBytes; ++i)
                hash = (hash ^ row[i]) * 1099511628211ull;
        }
        mDDInterface->mDrawSurface->Unlock();
        return hash;
    }

    // On request, a picture of each screen and room 150 updates after it came.
    void Shoot(const std::string& folder)
    {
        const auto& log = mWalker.GetLog();
        if (log.empty() || log.size() == mShotAt || mUpdateCount - mShotUpdate <= 150)
            return;
        if (mShotPending != log.size())
        {
            mShotPending = log.size();
            mShotUpdate = mUpdateCount;
            return;
        }
        mShotAt = log.size();
        std::vector<uint32_t> pixels;
        Lumo::ImageLib::Image image;
        if (!mDDInterface->ReadDrawSurface(pixels, image.mWidth, image.mHeight))
            return;
        image.mBits = pixels.data();
        std::string name = log.back();
        std::replace(name.begin(), name.end(), ' ', '_');
        Lumo::WritePngImage(folder + "/" + std::to_string(mUpdateCount) + "_" + name + ".png", image);
        image.mBits = nullptr;
    }
    size_t mShotAt = 0;
    size_t mShotPending = 0;
    int mShotUpdate = 0;

    // From the logos to the program's end. An update's time passes before each step that runs
    // one, never before a step that only hands over messages: the recording takes a step for each
    // message it makes, the replay none, and the clock must read the same at each update of both.
    // The app draws a frame after every tenth update.
    void Play(int maxUpdates)
    {
        Init();
        StartLoadingThread();
        FinishLoading();
        for (int guard = 0; !mShutdown && !mWalker.Stalled() && mUpdateCount < maxUpdates && guard < 4000000; ++guard)
        {
            if (mUpdateAppState == 1)
                mClock.Advance(10);
            UpdateAppStep();
        }
        if (std::getenv("LUMO_WALK_SLOWEST"))
            std::printf("slowest frame: %.2f ms, %s\n", mSlowestMs, mSlowest.c_str());
    }
    // The slowest frame drawn and presented, for the frame bench to take up.
    bool DrawDirty() override
    {
        const auto start = std::chrono::steady_clock::now();
        const size_t frames = mFrames.size();
        const bool drawn = StartupGame::DrawDirty();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (mFrames.size() != frames && ms > mSlowestMs)
        {
            mSlowestMs = ms;
            mSlowest = "update " + std::to_string(mUpdateCount) + " on " +
                       (mWalker.GetLog().empty() ? std::string("the logos") : mWalker.GetLog().back());
        }
        return drawn;
    }
    double mSlowestMs = 0;
    std::string mSlowest;

    std::vector<std::string> mArguments;
    SampleGameWalker mWalker;
    std::map<int, uint64_t> mFrames;  // by update
};

struct Walk
{
    std::vector<std::string> mLog;
    std::vector<std::string> mFaults;
    std::vector<std::string> mPopups;
    std::vector<std::string> mEvents;  // the stage's actors coming and going, by update
    std::map<int, uint64_t> mFrames;
    int mUpdates = 0;
    int mLevel = 0;  // the player's level when the program ended
    int mExitCode = 0;
    bool mShutDown = false;
    bool mCompleted = false;
    bool mBonusUnlocked = false;
    std::string mErrors;  // what the run wrote to the error output
};

// One run of the program, in the user folders the caller set up; the process-wide random states
// start as a program's do.
Walk RunWalk(const std::vector<std::string>& arguments, SampleGameWalker::Plan plan, int maxUpdates = 200000)
{
    LumoAnimation::SetParticleRandomState(20261215u);
    GameScreens::LineUpGameRoom::ResetScreenNoise();
    Walk walk;
    TestSupport::CaptureStderr();
    {
        Platform::FakeClock clock(5000);
        WalkGame game(clock, arguments, plan);
        game.Play(maxUpdates);
        walk.mLog = game.mWalker.GetLog();
        walk.mFaults = game.mWalker.GetFaults();
        walk.mPopups = game.mPopups;
        walk.mEvents = game.mEvents;
        walk.mFrames = game.mFrames;
        walk.mUpdates = game.mUpdateCount;
        walk.mShutDown = game.mShutdown;
        walk.mExitCode = game.GetExitCode();
        walk.mLevel = GameState::ProfileDB::Instance().GetInt("User_Current_Level", 0);
        walk.mCompleted = GameState::ProfileDB::Instance().GetBool("User_Game_Completed", false);
        walk.mBonusUnlocked = GameState::ProfileDB::Instance().GetBool("USER_BONUS_UNLOCKED", false);
    }
    // The display's report (its desktop line too, which names a real desktop's own size) and the
    // loading time are the program's usual words; anything else is an error line.
    std::istringstream lines(TestSupport::GetCapturedStderr());
    for (std::string line; std::getline(lines, line);)
        if (line.find("1024 x  768") == std::string::npos && line.rfind("Desktop is ", 0) != 0 &&
            line.rfind("Resource Loading Time", 0) != 0 && line.rfind("Hack aspect is", 0) != 0)
            walk.mErrors += line + "\n";
    return walk;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

bool Has(const std::vector<std::string>& log, const std::string& prefix)
{
    return std::any_of(log.begin(), log.end(), [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
}


// The replay drew what the recording drew, update for update.
void ExpectSameFrames(const Walk& recorded, const Walk& replayed)
{
    int compared = 0;
    int differ = 0;
    for (const auto& [update, hash] : replayed.mFrames)
    {
        const auto it = recorded.mFrames.find(update);
        if (it == recorded.mFrames.end())
            continue;
        ++compared;
        if (it->second != hash && differ++ < 5)
            ADD_FAILURE() << "the frame at update " << update << " differs";
    }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(compared, static_cast<int>(recorded.mFrames.size()) * 9 / 10);
}

// The places whose shells each level holds.
const std::vector<std::vector<const char*>>& ShellPlacesOfLevels()
{
    static const std::vector<std::vector<const char*>> places = {
        {"lane", "yard", "archive", "loft", "office"}, {"boathouse"}, {"lighthouse"}, {}};
    return places;
}

// The player the first level makes: "Walker" typed after the name box's own "Player", as the
// box keeps it.
const char* const kWalkPlayer = "PlayerWalk";

// The players file of a machine whose one player has just reached the level, as the game leaves
// a player between levels: the shells of the levels before it found, the bonus unlocked once they
// are enough, the tutorial behind them and no save (a level starts afresh).
std::string UsersAtLevel(int level)
{
    std::ostringstream values;
    int shells = 0;
    for (int before = 0; before < level; ++before)
        for (const char* place : ShellPlacesOfLevels().at(static_cast<size_t>(before)))
        {
            values << "<Integer id=\"Shells_Found_" << place << "\" value=\"" << SampleGame::ShellsAt(place) << "\"/>";
            shells += SampleGame::ShellsAt(place);
        }
    values << "<Integer id=\"User_Current_Level\" value=\"" << level << "\"/><Integer id=\"User_Shells_Collected\" value=\""
           << shells << "\"/><Bool id=\"IN_TUTORIAL\" value=\"0\"/><Bool id=\"USER_HAS_SAVE\" value=\"0\"/>";
    if (shells >= SampleGame::kBonusShells)
        values << "<Bool id=\"USER_BONUS_UNLOCKED\" value=\"1\"/>";
    return std::string("<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<Users>\n<User id=\"") + kWalkPlayer +
           "\" path=\"" + kWalkPlayer + "\">" + values.str() + "</User>\n</Users>\n";
}

void SeedPlayerAtLevel(int level)
{
    const std::string folder = Platform::UserDataFolder("QuivGames", "VellAshmund");
    std::filesystem::create_directories(folder + "users/" + kWalkPlayer);
    std::ofstream(folder + "users.dat", std::ios::binary) << UsersAtLevel(level);
    Platform::SettingsStore(Platform::SettingsStore::FileForKey("QuivGames\\VellAshmund")).WriteString("LastUser", kWalkPlayer);
}

// The one player of a players file: its name, folder and every value, by kind and key.
std::map<std::string, std::string> StoredPlayer(const std::string& users)
{
    std::map<std::string, std::string> player;
    Lumo::XMLParser parser;
    parser.SetStringSource(users);
    Lumo::XMLItem item;
    while (parser.NextElement(&item))
    {
        if (item.mType != Lumo::XMLItem::Start || item.mValue != "User")
            continue;
        GameState::UserProfile profile;
        profile.ReadXML(&parser, item);
        EXPECT_TRUE(player.empty()) << "a second player: " << item.mAttributes["id"];
        player["id"] = item.mAttributes["id"];
        player["path"] = item.mAttributes["path"];
        for (const auto& [key, value] : profile.mIntegers)
            player["Integer " + key] = std::to_string(value);
        for (const auto& [key, value] : profile.mBooleans)
            player["Bool " + key] = value ? "1" : "0";
        for (const auto& [key, value] : profile.mStrings)
            player["String " + key] = value;
        for (const auto& [key, value] : profile.mFloats)
            player["Float " + key] = std::to_string(value);
    }
    EXPECT_FALSE(parser.HasFailed()) << parser.GetErrorText();
    return player;
}

// What a level left its player with is what the next level's test begins with: the chain of the
// levels holds although each is a test of its own. Only where the player stands differs: it left
// the game in the next level's first room, saved there; the next test begins that level afresh.
void ExpectNextLevelBeginsAsThisLeft(int level)
{
    const std::string users = Platform::UserDataFolder("QuivGames", "VellAshmund") + "users.dat";
    std::map<std::string, std::string> left = StoredPlayer(TestSupport::TempFolder::ReadFile(users));
    std::map<std::string, std::string> seed = StoredPlayer(UsersAtLevel(level + 1));
    for (auto* player : {&left, &seed})
        for (const char* where : {"Bool USER_HAS_SAVE", "String USER_SAVE_PATH"})
            player->erase(where);
    EXPECT_EQ(seed, left);
}

// What each level shows, from the menu it is begun from to the first room of the next: together a
// profile made, every room kind, a story, a movie, a skipped mini-game, the credits and the bonus.
const std::vector<const char*>& MetInLevel(int level)
{
    static const std::vector<std::vector<const char*>> met = {
        {"ProfileScreen", "menu ", "room nav ", "room ho ", "room rep ", "scene ", "click ", "Story", "page ", "Movie"},
        {"menu ", "Movie", "play ", "skip ", "room rep ", "Story", "page "},
        {"menu ", "play ", "room rep ", "Story", "page ", "Credits"},
        {"menu ", "room rep ", "Credits", "Bonus"},
    };
    return met.at(static_cast<size_t>(level));
}

int LastLevel()
{
    return static_cast<int>(SampleGame::Levels().size()) - 1;
}

// A level of the sample game, named after it.
class GameAppWalkthroughLevel : public ::testing::TestWithParam<int>
{
protected:
    int Level() const { return GetParam(); }
    bool Last() const { return Level() == LastLevel(); }
    // The player who begins the level: a new one the first; any other's as the game left them.
    void SeedPlayer() const
    {
        if (Level() > 0)
            SeedPlayerAtLevel(Level());
    }
    // Every level but the last ends once a room of the next shows; the last is played to the end.
    int StopAtLevel() const { return Last() ? -1 : Level() + 1; }

    // What a level shows, nothing having gone wrong on the way; the last ends the game, the bonus
    // played and the program left by the menu.
    void ExpectPlayed(const Walk& walk) const
    {
        SCOPED_TRACE(Joined(walk.mLog));
        EXPECT_TRUE(walk.mShutDown);
        EXPECT_EQ(Joined(walk.mFaults), "");
        EXPECT_EQ(Joined(walk.mPopups), "");
        EXPECT_EQ(walk.mErrors, "");
        for (const char* met : MetInLevel(Level()))
            EXPECT_TRUE(Has(walk.mLog, met)) << met;
        if (Level() + 1 >= LastLevel())
            EXPECT_TRUE(walk.mBonusUnlocked) << "the level before the last unlocks the bonus";
        if (Last())
            EXPECT_TRUE(walk.mCompleted);
        else
            EXPECT_EQ(walk.mLevel, Level() + 1);
    }
};

std::string LevelName(const ::testing::TestParamInfo<int>& info)
{
    std::string name;
    for (char c : SampleGame::Levels().at(static_cast<size_t>(info.param)).mTitle)
        if (std::isalnum(static_cast<unsigned char>(c)))
            name += c;
    return name;
}

TEST_P(GameAppWalkthroughLevel, IsPlayedThroughAndItsRecordingReplaysFrameForFrame)
{
    LumoTest::ScopedUserFolders folders;
    TestSupport::TempFolder demos;
    const std::string demo = demos / "walk.dmo";
    const std::string data = DataFolder();
    const std::map<std::string, size_t> before = TestSupport::TempFolder::HashFiles(data);

    SeedPlayer();
    SampleGameWalker::Plan plan;
    plan.mContinue = Level() > 0;
    plan.mStopAtLevel = StopAtLevel();
    const Walk recorded = RunWalk({"-record", "-demofile=" + demo}, plan);
    {
        SCOPED_TRACE("recorded");
        ExpectPlayed(recorded);
        if (!Last())
            ExpectNextLevelBeginsAsThisLeft(Level());
    }
    EXPECT_EQ(before, TestSupport::TempFolder::HashFiles(data)) << "play wrote into the data folder";
    ASSERT_TRUE(std::filesystem::exists(demo));
    // Kept on request, for the program itself to play back.
    if (const char* keep = std::getenv("LUMO_WALK_KEEP_DEMO"))
        std::filesystem::copy_file(demo, keep, std::filesystem::copy_options::overwrite_existing);

    // On another machine, its player as the recording's began: for the first level, a machine
    // that never saw the player, where what the demo carries is enough.
    LumoTest::ScopedUserFolders elsewhere;
    SeedPlayer();
    const Walk replayed = RunWalk({"-play", "-demofile=" + demo}, {}, recorded.mUpdates + 1000);
    EXPECT_EQ(Joined(replayed.mPopups), "");
    EXPECT_EQ(replayed.mErrors, "");
    EXPECT_EQ(Joined(replayed.mEvents), Joined(recorded.mEvents));
    EXPECT_EQ(replayed.mUpdates, recorded.mUpdates);
    EXPECT_EQ(replayed.mCompleted, recorded.mCompleted);
    EXPECT_EQ(replayed.mLevel, recorded.mLevel);
    ExpectSameFrames(recorded, replayed);
}

// Every file and folder below the folder by its path, with the file's bytes.
std::map<std::string, std::string> Tree(const std::string& folder)
{
    std::map<std::string, std::string> tree;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        tree[std::filesystem::relative(entry.path(), folder).string()] =
            entry.is_directory() ? "(folder)" : TestSupport::TempFolder::ReadFile(entry.path().string());
    return tree;
}

void ExpectSameTree(const std::map<std::string, std::string>& before, const std::string& folder)
{
    const std::map<std::string, std::string> after = Tree(folder);
    for (const auto& [path, bytes] : before)
    {
        const auto now = after.find(path);
        if (now == after.end())
            ADD_FAILURE() << folder << ": " << path << " was deleted";
        else if (now->second != bytes)
            ADD_FAILURE() << folder << ": " << path << " was changed";
    }
    for (const auto& entry : after)
        if (before.count(entry.first) == 0)
            ADD_FAILURE() << folder << ": " << entry.first << " was made";
}

// A machine with two players, each with a save; the second was the last to play.
void SeedTwoPlayers()
{
    const std::string folder = Platform::UserDataFolder("QuivGames", "VellAshmund");
    std::string users = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<Users>\n";
    for (const std::string name : {"Ada", "Bram"})
    {
        std::filesystem::create_directories(folder + "users/" + name);
        std::ofstream(folder + "users/" + name + "/SaveState.sav", std::ios::binary) << "the save of " << name;
        users += "<User id=\"" + name + "\" path=\"" + name + "\"><Integer id=\"User_Current_Level\" value=\"1\"/>" +
                 "<String id=\"USER_SAVE_PATH\" value=\"" + folder + "users\\" + name + "\\SaveState.sav\"/>" +
                 "<Bool id=\"USER_HAS_SAVE\" value=\"1\"/></User>\n";
    }
    std::ofstream(folder + "users.dat", std::ios::binary) << users << "</Users>\n";
    Platform::SettingsStore(Platform::SettingsStore::FileForKey("QuivGames\\VellAshmund")).WriteString("LastUser", "Bram");
}

// A demo that deletes a player, and one that starts a new game over a player's save, leaves it
// for the menu and continues it, each replayed on a machine whose players stand as they stood
// when it was recorded: the replay draws what the recording drew to the recorded end (the
// continued room reads back what was written on the way), and the players' data and the settings
// are byte for byte as they were. The replay's copy of them is gone afterwards.
TEST(GameAppWalkthrough, AReplayLeavesThePlayersDataAndTheSettingsAsTheyWere)
{
    struct Case
    {
        const char* mName;
        SampleGameWalker::Plan mPlan;
        const char* mChanged;  // a file the recording changes
    };
    SampleGameWalker::Plan deletes;
    deletes.mDeleteFirstPlayer = true;
    // The crowbar is picked up before the game is left: the room keeps that in its own save.
    SampleGameWalker::Plan newGame;
    newGame.mLeaveBeforeClick = 5;
    for (const Case& c : {Case{"delete a player", deletes, "QuivGames/VellAshmund/users/Ada/SaveState.sav"},
                          Case{"a new game over a save, left for the menu and continued", newGame,
                               "QuivGames/VellAshmund/users/Bram/SaveState.sav"}})
    {
        SCOPED_TRACE(c.mName);
        TestSupport::TempFolder demos;
        const std::string demo = demos / "demo.dmo";
        Walk recorded;
        {
            LumoTest::ScopedUserFolders folders;
            SeedTwoPlayers();
            const std::string data = folders.Folder() / "data";
            const std::string seeded = Tree(data).at(c.mChanged);
            recorded = RunWalk({"-record", "-demofile=" + demo}, c.mPlan);
            ASSERT_TRUE(recorded.mShutDown) << Joined(recorded.mLog);
            EXPECT_EQ(Joined(recorded.mFaults), "");
            EXPECT_NE(Tree(data)[c.mChanged], seeded) << "the recording left the player's save alone";
        }

        LumoTest::ScopedUserFolders folders;
        SeedTwoPlayers();
        // The single-instance lock goes to the runtime folder when there is one.
        std::filesystem::create_directories(folders.Folder() / "run");
        const std::string data = folders.Folder() / "data";
        const std::string config = folders.Folder() / "config";
        const auto dataBefore = Tree(data);
        const auto configBefore = Tree(config);
        TestSupport::TempFolder temp;
        const char* oldTemp = std::getenv("TMPDIR");
        const std::string keptTemp = oldTemp ? oldTemp : "";
        LumoTest::ScopedUserFolders::SetEnv("TMPDIR", temp.Path());
        const Walk replayed = RunWalk({"-play", "-demofile=" + demo}, {}, recorded.mUpdates + 1000);
        if (oldTemp)
            LumoTest::ScopedUserFolders::SetEnv("TMPDIR", keptTemp);
        else
            ::unsetenv("TMPDIR");

        EXPECT_EQ(Joined(replayed.mPopups), "");
        EXPECT_EQ(replayed.mErrors, recorded.mErrors);
        EXPECT_EQ(Joined(replayed.mEvents), Joined(recorded.mEvents));
        EXPECT_EQ(replayed.mUpdates, recorded.mUpdates);
        EXPECT_TRUE(replayed.mShutDown);
        ExpectSameFrames(recorded, replayed);
        ExpectSameTree(dataBefore, data);
        ExpectSameTree(configBefore, config);
        EXPECT_TRUE(Tree(temp.Path()).empty()) << "the replay's copy was left behind";
    }
}

// A child run: the plan comes from the environment, the log goes to the file it names.
const char* const kStopVariable = "LUMO_WALK_STOP_IN_LEVEL";
const char* const kEndVariable = "LUMO_WALK_STOP_AT_LEVEL";
const char* const kLogVariable = "LUMO_WALK_LOG";

// The level begun, played to its middle and left; a new process continues the game, goes on where
// it was left and plays on to the next level (the last: to the end of the game).
TEST_P(GameAppWalkthroughLevel, LeftInTheMiddleContinuesInANewProcessToItsEnd)
{
    if (const char* stop = std::getenv(kStopVariable))
    {
        SampleGameWalker::Plan plan;
        plan.mStopInLevel = std::atoi(stop);
        plan.mStopAtLevel = std::atoi(std::getenv(kEndVariable));
        plan.mContinue = plan.mStopInLevel != 0;
        const Walk walk = RunWalk({}, plan);
        std::ofstream(std::getenv(kLogVariable)) << Joined(walk.mLog);
        EXPECT_EQ(Joined(walk.mFaults), "");
        EXPECT_EQ(Joined(walk.mPopups), "");
        EXPECT_EQ(walk.mErrors, "");
        EXPECT_TRUE(walk.mShutDown);
        SCOPED_TRACE(Joined(walk.mLog));
        if (plan.mStopAtLevel >= 0 && plan.mStopInLevel < 0)
            EXPECT_EQ(walk.mLevel, plan.mStopAtLevel);
        if (!Has(walk.mLog, "closed"))
        {
            // The last run ends the game as a whole one does.
            EXPECT_TRUE(walk.mCompleted);
            EXPECT_TRUE(walk.mBonusUnlocked);
            EXPECT_TRUE(Has(walk.mLog, "Credits"));
            EXPECT_TRUE(Has(walk.mLog, "Bonus"));
        }
        return;
    }

    // The children share the player's folders through the environment.
    LumoTest::ScopedUserFolders folders;
    SeedPlayer();
    TestSupport::TempFolder logs;
    const std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    std::vector<std::vector<std::string>> runs;
    for (const int stopIn : {Level(), -1})
    {
        SCOPED_TRACE(stopIn < 0 ? "continued" : "left");
        const std::string log = logs / ("walk" + std::to_string(runs.size()) + ".txt");
        const TestSupport::ProgramRun run = TestSupport::RunProgram(
            {program, filter}, {std::string(kStopVariable) + "=" + std::to_string(stopIn),
                                std::string(kEndVariable) + "=" + std::to_string(StopAtLevel()), kLogVariable + ("=" + log)});
        ASSERT_EQ(run.mExitCode, 0) << run.mOutput;
        std::vector<std::string> lines;
        std::istringstream in(TestSupport::TempFolder::ReadFile(log));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        runs.push_back(lines);
    }
    EXPECT_TRUE(Has(runs[0], "closed")) << "the first run is left in the level\n" << Joined(runs[0]);
    EXPECT_EQ(Has(runs[1], "closed"), !Last()) << "the last level is played to the end\n" << Joined(runs[1]);
    // The second run goes on from the room the first was left in, or from the story it was left
    // in. A level's opening movie is not shown again: a run left in it goes on in the level's
    // first room, with no movie before it.
    SCOPED_TRACE(Joined(runs[0]) + "--\n" + Joined(runs[1]));
    auto room = [](const std::string& line) { return line.rfind("room ", 0) == 0; };
    std::string left;
    for (const std::string& line : runs[0])
        if (room(line) || line == "Story" || line == "Movie")
            left = line;
    const auto menu = std::find_if(runs[1].begin(), runs[1].end(), [](const std::string& line) { return line.rfind("menu ", 0) == 0; });
    const auto came =
        std::find_if(menu, runs[1].end(), [&](const std::string& line) { return room(line) || line == left || line == "Movie"; });
    ASSERT_NE(came, runs[1].end());
    if (left == "Movie")
        EXPECT_TRUE(room(*came)) << *came;
    else
        EXPECT_EQ(*came, left);
}

INSTANTIATE_TEST_SUITE_P(EachLevel, GameAppWalkthroughLevel,
                         ::testing::Range(0, static_cast<int>(SampleGame::Levels().size())), LevelName);
} // namespace

namespace
{
// The bits of bytes as a demo's stream holds them: least significant first.
std::vector<uint8_t> StreamBits(const std::string& bytes)
{
    std::vector<uint8_t> bits;
    bits.reserve(bytes.size() * 8);
    for (char byte : bytes)
        for (int i = 0; i < 8; ++i)
            bits.push_back(static_cast<uint8_t>(static_cast<uint8_t>(byte) >> i & 1));
    return bits;
}

// Rewrites, wherever the stream holds the bytes from at any bit, the same number of bytes to.
int RewriteInStream(std::string& file, const std::string& from, const std::string& to)
{
    std::vector<uint8_t> bits = StreamBits(file);
    const std::vector<uint8_t> pattern = StreamBits(from);
    const std::vector<uint8_t> replacement = StreamBits(to);
    int count = 0;
    for (auto at = std::search(bits.begin(), bits.end(), pattern.begin(), pattern.end()); at != bits.end();
         at = std::search(at + 1, bits.end(), pattern.begin(), pattern.end()))
    {
        std::copy(replacement.begin(), replacement.end(), at);
        ++count;
    }
    for (size_t i = 0; i < file.size(); ++i)
    {
        uint8_t byte = 0;
        for (int b = 0; b < 8; ++b)
            byte = static_cast<uint8_t>(byte | bits[i * 8 + b] << b);
        file[i] = static_cast<char>(byte);
    }
    return count;
}

// Lua that leaves a file behind when it runs; as long as the text it stands in for, when given.
std::string MarkerScript(const std::string& marker, size_t length = 0)
{
    std::string text = "local f = io.open('" + marker + "', 'w') f:write('ran') f:close()\n";
    EXPECT_LE(text.size(), length == 0 ? text.size() : length);
    text.resize(std::max(length, text.size()), ' ');
    return text;
}

// Shared files that carry script text run none of it. One new game, left in its first room, is
// recorded as an earlier build recorded it (with the bytes of the scripts it read) and leaves a
// save. The save, rewritten into a file that is a whole save and a Lua chunk at once, its room
// record naming the file itself, counts as damaged on "Continue": the level starts afresh. The demo,
// its level script's bytes rewritten, replays the data folder's script, finds it is not the one
// recorded, and tells the player so.
TEST(GameAppWalkthrough, ASaveOrADemoCarryingScriptTextRunsNoneOfIt)
{
    LumoTest::ScopedUserFolders folders;
    TestSupport::TempFolder temp;
    const std::string demo = temp / "new_game.dmo";
    const std::string marker = temp / "ran.txt";
    SampleGameWalker::Plan plan;
    plan.mStopInFirstRoom = true;
    gRecordScriptBytes = true;
    const Walk recorded = RunWalk({"-record", "-demofile=" + demo}, plan);
    gRecordScriptBytes = false;
    ASSERT_TRUE(Has(recorded.mLog, "room ")) << Joined(recorded.mLog);

    std::string save;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folders.Folder().Path()))
        if (entry.path().filename() == "SaveState.sav")
            save = entry.path().string();
    ASSERT_FALSE(save.empty());
    const auto longValue = [](int32_t value) { return std::string(reinterpret_cast<const char*>(&value), 4); };
    const auto text = [](const std::string& value) {
        return std::string{static_cast<char>(value.size() & 0xFF), static_cast<char>(value.size() >> 8)} + value;
    };
    std::string chunk = "--[==[  " + longValue(0) + longValue(8) + longValue(2) + longValue(2) + longValue(6) +
                        longValue(0) + longValue(0) + longValue(5) + longValue(1) + text("evil") + text(save) +
                        text("REPRoom") + text("evil") + text("") + longValue(3) + longValue(1) + text("evil");
    std::string code = "]==] " + MarkerScript(marker);
    code.resize((code.size() + 3) / 4 * 4, ' ');
    std::ofstream(save, std::ios::binary | std::ios::trunc) << chunk + code;
    {
        SCOPED_TRACE("continued");
        plan.mContinue = true;
        const Walk continued = RunWalk({}, plan);
        EXPECT_FALSE(std::filesystem::exists(marker)) << "the save's text ran";
        SCOPED_TRACE(Joined(continued.mLog) + continued.mErrors);
        EXPECT_TRUE(Has(continued.mLog, "room nav quarry_lane"));
        EXPECT_NE(std::string::npos, continued.mErrors.find("the level starts afresh"));
        EXPECT_EQ("", Joined(continued.mPopups));
    }

    const std::string script = TestSupport::TempFolder::ReadFile(DataFolder() + "/data/game.lua");
    std::string bytes = TestSupport::TempFolder::ReadFile(demo);
    ASSERT_EQ(1, RewriteInStream(bytes, script, MarkerScript(marker, script.size())));
    // Without a checksum, as an earlier build wrote it, so that the replay reads the rewritten bytes.
    temp.WriteFile("new_game.dmo", LumoTest::DemoAsEarlierBuild(bytes));
    {
        SCOPED_TRACE("replayed");
        LumoTest::ScopedUserFolders elsewhere;
        const Walk replayed = RunWalk({"-play", "-demofile=" + demo}, {}, recorded.mUpdates + 1000);
        EXPECT_FALSE(std::filesystem::exists(marker)) << "the demo's text ran";
        EXPECT_EQ("The demo \"" + demo + "\" cannot be replayed: the script \"data/game.lua\" is not the one it was "
                  "recorded with. The replay ends here.\n",
                  Joined(replayed.mPopups));
        EXPECT_TRUE(replayed.mShutDown);
        EXPECT_EQ(1, replayed.mExitCode);
        EXPECT_LT(replayed.mUpdates, recorded.mUpdates);
    }
}

// A game's demo cut short, as an earlier build wrote it (without the checksum by which this
// build's demos are refused before they play): the replay ends as a failure in one message that
// names the demo and the fault, blames no data file, and never goes on as a live game.
TEST(GameAppWalkthrough, AnEarlierBuildsDemoCutShortEndsItsReplayAsAFailureNamingIt)
{
    LumoTest::ScopedUserFolders folders;
    TestSupport::TempFolder temp;
    const std::string demo = temp / "first_room.dmo";
    SampleGameWalker::Plan plan;
    plan.mStopInFirstRoom = true;
    const Walk recorded = RunWalk({"-record", "-demofile=" + demo}, plan);
    ASSERT_TRUE(Has(recorded.mLog, "room ")) << Joined(recorded.mLog);
    const std::string old = LumoTest::DemoAsEarlierBuild(TestSupport::TempFolder::ReadFile(demo));
    const std::string cut = temp / "cut.dmo";
    // Into the first file read (the properties), and on in the game.
    for (const size_t keep : {size_t{60}, old.size() / 2, old.size() * 3 / 4})
    {
        SCOPED_TRACE(std::to_string(keep) + " of " + std::to_string(old.size()) + " bytes");
        temp.WriteFile("cut.dmo", old.substr(0, keep));
        LumoTest::ScopedUserFolders elsewhere;
        const Walk replayed = RunWalk({"-play", "-demofile=" + cut}, {}, recorded.mUpdates + 1000);
        ASSERT_EQ(1u, replayed.mPopups.size()) << Joined(replayed.mPopups);
        EXPECT_EQ(0u, replayed.mPopups[0].find("The demo \"" + cut + "\" cannot be replayed: ")) << replayed.mPopups[0];
        EXPECT_NE(std::string::npos, replayed.mPopups[0].find("cut short")) << replayed.mPopups[0];
        EXPECT_EQ(std::string::npos, replayed.mErrors.find("properties")) << replayed.mErrors;
        EXPECT_TRUE(replayed.mShutDown);
        EXPECT_EQ(1, replayed.mExitCode);
        EXPECT_LE(replayed.mUpdates, recorded.mUpdates);
    }
}
} // namespace

/*
 * Checks the statistics store: one StatsManager holding an XML tree, sessions that add numbered,
 * timed records to named collections, the conversions between attribute text and values, and
 * reading and writing the file. The fixture fixes the time zone and resets the root before each
 * test, because every test shares the one manager. Session times and dates come from the wall
 * clock of StoreTestApp, which the tests move through mNow.
 */
#include "game/base/StatsManager.h"

#include "StoreTestApp.h"
#include "framework/base/xml/XMLParser.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>

using GameState::Session;
using GameState::StatsManager;
using GameState::XMLTreeLeaf;
using TestSupport::TempFolder;

namespace
{
// The statistics on the application's fake clock, in UTC, starting from an empty root.
class StatsManagerTest : public ::testing::Test
{
protected:
    // With TZ set to UTC and tzset called, dates written from the fake clock do not depend on the
    // machine's zone.
    StatsManagerTest()
    {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        Reset();
    }
    // A missing file leaves the root as it was, so each test and each mutation round replaces it
    // with an empty leaf to start clean.
    static void Reset()
    {
        StatsManager::Instance().GetRoot() = XMLTreeLeaf();
        StatsManager::Instance().GetRoot().SetName("VellStats");
    }
    static XMLTreeLeaf& Root() { return StatsManager::Instance().GetRoot(); }
    // Compares names, attributes and the order of children, recursively; nothing else about a leaf
    // takes part.
    static bool Same(const XMLTreeLeaf& a, const XMLTreeLeaf& b)
    {
        if (a.GetName() != b.GetName() || a.mElement.mAttributes != b.mElement.mAttributes ||
            a.mChildren.size() != b.mChildren.size())
            return false;
        for (size_t i = 0; i < a.mChildren.size(); ++i)
            if (!Same(a.mChildren[i], b.mChildren[i]))
                return false;
        return true;
    }

    StoreTest::StoreTestApp mApp;
    TempFolder mTemp;
};

// The first record gets id 0 and its collection no LastSessionID; the next two get 1 and 2, stored
// as LastSessionID, and a repeated Commit or the destructor adds no record. A LastSessionID beyond
// int range reads as INT_MAX, the next id stays there, and an empty collection name still gives id
// 0.
TEST_F(StatsManagerTest, SessionsNumberWithinTheirCollection)
{
    {
        Session first("GameSession", "GameSessions");  // no collection yet: id 0
        first.GetRecord().SetStringAttribute("user", "Ann");
        mApp.mNow += 61;
    }
    ASSERT_EQ(Root().mChildren.size(), 1u);
    const XMLTreeLeaf& games = Root().mChildren[0];
    EXPECT_EQ(games.GetName(), "GameSessions");
    EXPECT_FALSE(games.HasAttribute("LastSessionID"));
    ASSERT_EQ(games.mChildren.size(), 1u);
    const XMLTreeLeaf& record = games.mChildren[0];
    EXPECT_EQ(record.GetName(), "GameSession");
    EXPECT_EQ(record.GetStringAttribute("id", ""), "0");
    EXPECT_EQ(record.GetStringAttribute("date", ""), "11/14/2023");
    EXPECT_EQ(record.GetStringAttribute("time", ""), "61");
    EXPECT_EQ(record.GetStringAttribute("user", ""), "Ann");

    for (int expected : {1, 2})
    {
        Session next("GameSession", "gamesessions");  // collections match in any letter case
        next.Commit();
        next.Commit();  // once only, also with the destructor
        EXPECT_EQ(StatsManager::Instance().FindChild("GAMESESSIONS")->GetIntAttribute("LastSessionID", 0), expected);
    }
    EXPECT_EQ(Root().mChildren[0].mChildren.size(), 3u);
    EXPECT_EQ(Root().mChildren[0].mChildren[2].GetIntAttribute("id", -1), 2);

    // The last number read at the top of the range stays there.
    Root().mChildren[0].SetStringAttribute("LastSessionID", "99999999999");
    Session top("GameSession", "GameSessions");
    EXPECT_EQ(top.GetRecord().GetIntAttribute("id", 0), INT_MAX);
    Session loose("Loose", "");  // no collection name: id 0, a nameless collection
    EXPECT_EQ(loose.GetRecord().GetIntAttribute("id", -1), 0);
}

// Counted time is 10 s running, 200 s paused with the second pause ignored, then 5 s, a repeated
// resume ignored, and 5 s more: 10 + 5 + 5 = 20.
TEST_F(StatsManagerTest, PausedTimeIsNotCounted)
{
    Session session("HORoomSession", "LevelSessions");
    mApp.mNow += 10;
    session.SetPaused(true);
    mApp.mNow += 100;
    session.SetPaused(true);  // paused already: the pause began 100 s ago
    mApp.mNow += 100;
    session.SetPaused(false);
    mApp.mNow += 5;
    session.SetPaused(false);
    mApp.mNow += 5;
    session.WriteTime();
    EXPECT_EQ(session.GetRecord().GetStringAttribute("time", ""), "20");
    mApp.mNow += 50;  // written: the clock stands
    session.WriteTime();
    EXPECT_EQ(session.GetRecord().GetStringAttribute("time", ""), "20");

    Session backwards("NavLevelSession", "LevelSessions");
    mApp.mNow -= 1000;  // a clock set back counts nothing, not negative time
    backwards.WriteTime();
    EXPECT_EQ(backwards.GetRecord().GetStringAttribute("time", ""), "0");
}

// Integers take a base prefix, so 010 is 8 and 0x1A is 26, stop at the first non-digit, clamp to
// the int range, and give 0 for text with no number; floats clamp to FLT_MAX, only true in any
// case reads as true, and the default returns only when the attribute is absent.
TEST_F(StatsManagerTest, AttributeTexts)
{
    XMLTreeLeaf leaf;
    struct IntCase { const char* text; int value; };
    for (const IntCase& c : {IntCase{"010", 8}, IntCase{"0x1A", 26}, IntCase{"-12", -12}, IntCase{" 7 cats", 7},
                             IntCase{"99999999999", INT_MAX}, IntCase{"-0x80000001", INT_MIN}, IntCase{"cats", 0}})
    {
        leaf.SetStringAttribute("n", c.text);
        EXPECT_EQ(leaf.GetIntAttribute("n", -1), c.value) << c.text;
    }
    struct FloatCase { const char* text; float value; };
    for (const FloatCase& c : {FloatCase{"1.5", 1.5f}, FloatCase{"1e50", FLT_MAX}, FloatCase{"-1e50", -FLT_MAX},
                               FloatCase{"x", 0.0f}})
    {
        leaf.SetStringAttribute("f", c.text);
        EXPECT_EQ(leaf.GetFloatAttribute("f", -1.0f), c.value) << c.text;
    }
    struct BoolCase { const char* text; bool value; };
    for (const BoolCase& c : {BoolCase{"true", true}, BoolCase{"TRUE", true}, BoolCase{"tRuE", true},
                              BoolCase{"1", false}, BoolCase{"yes", false}})
    {
        leaf.SetStringAttribute("b", c.text);
        EXPECT_EQ(leaf.GetBoolAttribute("b", !c.value), c.value) << c.text;
    }
    EXPECT_EQ(leaf.GetIntAttribute("absent", 42), 42);
    EXPECT_EQ(leaf.GetStringAttribute("absent", "d"), "d");
    leaf.SetIntAttribute("i", -5);
    leaf.SetBoolAttribute("bb", false);
    leaf.SetFloatAttribute("ff", 0.25f);
    leaf.SetDateAttribute("date");
    mApp.mNow += 86400 * 40;
    leaf.SetDateAttribute("date");  // an existing date stays
    EXPECT_EQ(leaf.GetStringAttribute("i", ""), "-5");
    EXPECT_EQ(leaf.GetStringAttribute("bb", ""), "false");
    EXPECT_EQ(leaf.GetStringAttribute("ff", ""), "0.250000");
    EXPECT_EQ(leaf.GetStringAttribute("date", ""), "11/14/2023");
}

TEST_F(StatsManagerTest, FileReadIntoTheRootAndWrittenBack)
{
    const std::string file = mTemp.WriteFile("VellStats.xml",
        "<Stats Version=\"2\">\n"
        "\t<LevelSessions LastSessionID=\"4\">\n"
        "\t\t<NavLevelSession date=\"01/02/2020\" id=\"4\" path=\"rooms/pier\" player=\"Ann\" time=\"30\">\n"
        "\t\t\t<SceneTimes>\n\t\t\t\t<Scene id=\"dock\" time=\"12\"/>\n\t\t\t</SceneTimes>\n"
        "\t\t</NavLevelSession>\n"
        "\t</LevelSessions>\n"
        "</Stats>\n");
    // A missing file keeps the root; a loaded one replaces it, name included.
    StatsManager::Instance().Load(mTemp / "missing.xml");
    EXPECT_EQ(Root().GetName(), "VellStats");
    StatsManager::Instance().Load(file);
    EXPECT_EQ(Root().GetName(), "Stats");
    {
        // Numbering continues from the loaded LastSessionID of 4, and the collection matches in
        // another letter case.
        Session visit("NavLevelSession", "levelsessions");
        EXPECT_EQ(visit.GetRecord().GetIntAttribute("id", 0), 5);
    }
    ASSERT_EQ(Root().mChildren.size(), 1u);
    ASSERT_EQ(Root().mChildren[0].mChildren.size(), 2u);
    EXPECT_EQ(Root().mChildren[0].mChildren[0].mChildren[0].mChildren[0].GetStringAttribute("time", ""), "12");

    const std::string copy = mTemp / "copy.xml";
    StatsManager::Instance().Save(copy);
    std::string expected = TempFolder::ReadFile(file);
    // 17 is the length of LastSessionID="4"; apart from that attribute and the new record added
    // last, the saved file must match the loaded one byte for byte, tabs included.
    expected.replace(expected.find("LastSessionID=\"4\""), 17, "LastSessionID=\"5\"");
    expected.insert(expected.find("\t</LevelSessions>"),
                    "\t\t<NavLevelSession date=\"11/14/2023\" id=\"5\" time=\"0\"/>\n");
    EXPECT_EQ(TempFolder::ReadFile(copy), expected);
}

TEST_F(StatsManagerTest, DeepAndDamagedFilesKeepWhatCameFirst)
{
    // 300 levels below the root: reading stops at 256.
    std::string deep = "<VellStats>";
    for (int i = 0; i < 300; ++i)
        deep += "<a>";
    // The root counts as 1 and each first child adds one; the chain ends at kMaxDepth however deep
    // the file goes.
    StatsManager::Instance().Load(mTemp.WriteFile("deep.xml", deep));
    int depth = 1;
    for (const XMLTreeLeaf* leaf = &Root(); !leaf->mChildren.empty(); leaf = &leaf->mChildren[0])
        ++depth;
    EXPECT_EQ(depth, XMLTreeLeaf::kMaxDepth);

    Reset();
    // A file cut inside an element keeps the collection read before the cut, with its attribute,
    // as the root's only child.
    StatsManager::Instance().Load(mTemp.WriteFile("cut.xml", "<VellStats><GameSessions LastSessionID=\"2\"><GameSession id"));
    ASSERT_EQ(Root().mChildren.size(), 1u);
    EXPECT_EQ(Root().mChildren[0].GetIntAttribute("LastSessionID", 0), 2);
}

// A damaged statistics file gives what it still holds, the play goes on adding to it, and what is
// written then is whole: it reads back to the same file, with the sessions just made numbered last
// in their collections.
TEST_F(StatsManagerTest, SeededMutationsOfTheFileKeepItWhole)
{
    const std::string original =
        "<VellStats>\n\t<GameSessions LastSessionID=\"3\">\n"
        "\t\t<GameSession date=\"11/14/2023\" id=\"3\" time=\"12\" user=\"Ann\"/>\n\t</GameSessions>\n"
        "\t<LevelSessions LastSessionID=\"010\">\n\t\t<NavLevelSession id=\"8\" path=\"a\" player=\"Ann\" time=\"1\">\n"
        "\t\t\t<SceneClicks>\n\t\t\t\t<Scene clicks=\"4\" id=\"x\"/>\n\t\t\t</SceneClicks>\n"
        "\t\t</NavLevelSession>\n\t</LevelSessions>\n</VellStats>\n";
    // The fixed seed makes all 300 rounds the same on every run, so a failing round can be
    // repeated.
    std::mt19937 random(112);
    for (int round = 0; round < 300; ++round)
    {
        std::string bytes = original;
        // One to four edits, stopping once the text is empty: overwrite a byte, truncate, insert
        // one character from pick, whose size less one leaves out the terminating null, or insert
        // 1 to 40 copies of one angle bracket.
        for (int e = 1 + static_cast<int>(random() % 4); e > 0 && !bytes.empty(); --e)
        {
            const size_t at = random() % bytes.size();
            const char pick[] = "<>/\"=&0x9 \n";
            switch (random() % 4)
            {
            case 0: bytes[at] = static_cast<char>(random()); break;
            case 1: bytes.resize(at); break;
            case 2: bytes.insert(at, 1, pick[random() % (sizeof pick - 1)]); break;
            default: bytes.insert(at, std::string(1 + random() % 40, "<>"[random() % 2])); break;
            }
        }
        Reset();
        StatsManager::Instance().Load(mTemp.WriteFile("mutated.xml", bytes));
        {
            // Scoped so both sessions are finished, destructors included, before their collections
            // are read.
            Session game("GameSession", "GameSessions");
            Session level("HORoomSession", "LevelSessions");
        }
        // Whatever the damage, each collection exists, has a record, and ends with the record
        // whose id equals its LastSessionID.
        for (const char* name : {"GameSessions", "LevelSessions"})
        {
            const XMLTreeLeaf* collection = StatsManager::Instance().FindChild(name);
            ASSERT_NE(collection, nullptr) << round << " " << name;
            ASSERT_FALSE(collection->mChildren.empty()) << round;
            EXPECT_EQ(collection->mChildren.back().GetIntAttribute("id", -1),
                      collection->GetIntAttribute("LastSessionID", 0))
                << round << " " << name;
        }
        StatsManager::Instance().Save(mTemp / "out.xml");
        const std::string written = TempFolder::ReadFile(mTemp / "out.xml");
        Lumo::XMLParser parser;
        // The written file must parse to the end with no error, and loading it again must give the
        // tree copied before the reset.
        ASSERT_TRUE(parser.OpenFile(mTemp / "out.xml")) << round;
        Lumo::XMLItem item;
        while (parser.NextElement(&item))
        {
        }
        EXPECT_FALSE(parser.HasFailed()) << round << ": " << parser.GetErrorText() << "\n" << written;
        const XMLTreeLeaf kept = Root();
        Reset();
        StatsManager::Instance().Load(mTemp / "out.xml");
        EXPECT_TRUE(Same(Root(), kept)) << round << "\n" << written;
    }
}
} // namespace

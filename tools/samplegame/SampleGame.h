#pragma once

// The sample game, described once: its levels and the rooms each opens, the navigation level's
// scenes with their hot spots and objects, the hidden-object and REP rooms' objects and where they
// stand, the inventory items, the stories, the shells to be found, and the clicks that finish each
// navigation level and REP room. tools/makedata.cpp draws and writes the data from it;
// tools/SampleGameWalk.h turns the walks into screen clicks.

#include <string>
#include <vector>

namespace SampleGame
{
struct Rgb
{
    int r, g, b;
};

struct Point
{
    int x, y;
};

// An inventory item: its key (its picture's path, as the scripts add it), name and description.
struct Item
{
    std::string mKey;
    std::string mName;
    std::string mQuip;
};

// A clickable polygon of a navigation scene. The backdrop paints it in its colour with its label;
// without a label an object of the scene's layout shows what is there.
struct HotSpot
{
    std::string mAction;
    std::string mText;
    std::string mCursor;
    std::vector<Point> mPoints;
    Rgb mColour;
    std::string mLabel;
};

// A picture of a room's layout, centred on its place, with a caption; its key for the name
// database is "<folder>/<name>".
struct Thing
{
    std::string mName;
    std::string mDisplayName;
    int mWidth, mHeight;
    Rgb mColour;
    Point mAt;
    std::string mCaption;
};

struct Scene
{
    std::string mName;
    Rgb mSky, mGround;
    // The layout names its hot-spot file; without, the file lies under "navlayers/".
    bool mNamesItsLayer;
    std::vector<HotSpot> mSpots;
    std::vector<Thing> mObjects;
};

// A click of a walk: in a navigation level the hot spot of an action in a scene, with an item
// selected first when one is named; in a REP room an object (the scene is empty).
struct Step
{
    std::string mScene;
    std::string mTarget;
    std::string mItem;
};

struct NavLevel
{
    std::string mName;  // the file stem under data/levels/
    std::string mStart;
    std::vector<Scene> mScenes;
    std::vector<Step> mWalk;
};

struct HORoom
{
    std::string mName;  // the file stem under data/rooms/
    std::string mTitle;
    int mItemsNeeded;
    std::vector<Thing> mThings;
};

struct REPRoom
{
    std::string mName;  // the file stem under data/rooms/
    std::string mTitle;
    Rgb mWall, mFloor;
    std::vector<Thing> mObjects;
    std::vector<Step> mWalk;
};

// Shells hidden on the way: where (also the profile key that marks them found) and how many.
struct Shells
{
    std::string mPlace;
    int mCount;
};

// A story dialog's pages, with the level whose end shows them (the journal's level).
struct Story
{
    std::string mFile;  // under data/stories/
    int mLevel;
    std::vector<std::string> mPages;
};

// A room a level opens: its factory key and file.
struct Room
{
    std::string mKey;
    std::string mFile;
};

// A level: a movie or the credits shown first, then its rooms in the order they are played.
struct Level
{
    std::string mTitle;
    std::string mMovie;
    std::string mCredits;
    std::vector<Room> mRooms;
};

inline constexpr int kBonusShells = 40;

inline const std::vector<Item>& Items()
{
    static const std::vector<Item> items = {
        {"images/items/crowbar.png", "Crowbar", "Heavy enough to move rusted iron."},
        {"images/items/brass_key.png", "Brass Key", "It opens the harbour office."},
    };
    return items;
}

inline const std::vector<Shells>& ShellFinds()
{
    static const std::vector<Shells> shells = {
        {"lane", 4}, {"yard", 6}, {"archive", 5}, {"loft", 5}, {"office", 5}, {"boathouse", 8}, {"lighthouse", 7},
    };
    return shells;
}

inline int ShellsAt(const std::string& place)
{
    for (const Shells& shells : ShellFinds())
        if (shells.mPlace == place)
            return shells.mCount;
    return 0;
}

// Quarry Lane: the lane, the gate and the yard. The sign tells a story in the lane; the crowbar
// lies in the yard and opens the gate; the archive behind it and the net loft down the steps are
// hidden-object rooms, the harbour office a REP room; shells lie in the lane and the yard.
inline const NavLevel& QuarryLane()
{
    static const NavLevel level = {
        "quarry_lane",
        "lane",
        {
            // The sign and the lookout overlap (the sign, first in the file, wins there); the
            // lookout is boarded up and says so before it is clicked; the steps are a
            // self-crossing bow tie. The harbour office says it is shut, in the way to it, until
            // the archive and the loft are done; the steps say when the loft is.
            {"lane",
             {60, 70, 110},
             {96, 84, 66},
             true,
             {
                 {"ReadSign", "the old signpost", "interact", {{110, 250}, {270, 250}, {270, 350}, {110, 350}}, {150, 110, 70}, "SIGN"},
                 {"Lookout", "The lookout is boarded up", "DISABLED", {{210, 70}, {330, 70}, {330, 300}, {210, 300}}, {110, 110, 120}, "LOOKOUT"},
                 {"GoGate", "to the gate", "forward", {{430, 200}, {594, 200}, {594, 430}, {430, 430}}, {80, 80, 90}, "TO THE GATE"},
                 {"GoYard", "to the yard", "Right", {{860, 300}, {1010, 300}, {1010, 560}, {860, 560}}, {120, 100, 70}, "TO THE YARD"},
                 {"LoftDone", "The net loft is tidy now", "disabled", {{560, 470}, {720, 590}, {560, 590}, {720, 470}},
                  {100, 90, 80}, ""},
                 {"Steps", "down the steps to the net loft", "down", {{560, 470}, {720, 590}, {560, 590}, {720, 470}}, {100, 90, 80},
                  "STEPS"},
                 {"HarbourShut", "The harbour office is shut: look round the lane first", "disabled",
                  {{20, 470}, {220, 470}, {220, 600}, {20, 600}}, {70, 90, 110}, ""},
                 {"Harbour", "to the harbour office", "back", {{20, 470}, {220, 470}, {220, 600}, {20, 600}}, {70, 90, 110},
                  "TO THE HARBOUR"},
                 {"LaneShells", "some shells", "pickup", {{300, 500}, {420, 500}, {420, 580}, {300, 580}}, {96, 84, 66}, ""},
             },
             {
                 {"gull", "Gull", 90, 40, {230, 230, 235}, {880, 240}, "GULL"},
                 {"lane_shells", "Shells", 100, 50, {236, 214, 190}, {360, 540}, "SHELLS"},
             }},
            // The gate: the bars come off once the crowbar is used; the archive door behind them
            // is enabled only then, and sparkles; once the archive is done, its door says so.
            {"gate",
             {50, 60, 90},
             {80, 76, 70},
             true,
             {
                 {"GoLane", "back to the lane", "back", {{40, 470}, {240, 470}, {240, 600}, {40, 600}}, {110, 96, 70},
                  "BACK TO THE LANE"},
                 {"OpenGate", "the iron gate", "interact", {{380, 150}, {644, 150}, {644, 470}, {380, 470}}, {60, 60, 66}, ""},
                 {"ArchiveDone", "The archive is empty now", "disabled", {{430, 200}, {594, 200}, {594, 470}, {430, 470}},
                  {70, 56, 40}, ""},
                 {"EnterArchive", "into the archive", "forward", {{430, 200}, {594, 200}, {594, 470}, {430, 470}}, {70, 56, 40},
                  "ARCHIVE"},
                 {"Bell", "a cracked bell", "disabled", {{720, 160}, {800, 160}, {800, 260}, {720, 260}}, {170, 140, 60}, "BELL"},
             },
             {{"bars", "Iron Gate", 264, 320, {40, 40, 48}, {512, 310}, "IRON GATE"}}},
            // The yard names no hot-spot file: its own lies under navlayers/.
            {"yard",
             {70, 80, 100},
             {110, 100, 80},
             false,
             {
                 {"GoLane", "to the lane", "left", {{10, 300}, {160, 300}, {160, 560}, {10, 560}}, {110, 96, 70}, "TO THE LANE"},
                 {"PickCrowbar", "a crowbar", "pickup", {{500, 440}, {700, 440}, {700, 520}, {500, 520}}, {96, 84, 66}, ""},
                 {"YardShells", "a heap of shells", "pickup", {{250, 380}, {400, 380}, {400, 460}, {250, 460}}, {110, 100, 80}, ""},
             },
             {
                 {"crowbar", "Crowbar", 180, 34, {120, 120, 130}, {600, 480}, "CROWBAR"},
                 {"yard_shells", "Shells", 130, 60, {236, 214, 190}, {325, 420}, "SHELLS"},
             }},
        },
        {
            {"lane", "ReadSign", ""},
            {"lane", "LaneShells", ""},
            {"lane", "GoYard", ""},
            {"yard", "PickCrowbar", ""},
            {"yard", "YardShells", ""},
            {"yard", "GoLane", ""},
            {"lane", "GoGate", ""},
            {"gate", "OpenGate", "images/items/crowbar.png"},
            {"gate", "EnterArchive", ""},
            {"gate", "GoLane", ""},
            {"lane", "Steps", ""},
            {"lane", "Harbour", ""},
        },
    };
    return level;
}

// Where the n-th of count pictures of a hidden-object room stands: spread over the room's floor.
inline Point ScatterPlace(int n, int left, int top, int width, int height, int stepX, int stepY)
{
    return {left + (n * stepX) % width, top + (n * stepY) % height};
}

inline const std::vector<HORoom>& HORooms()
{
    static const std::vector<HORoom> rooms = [] {
        std::vector<HORoom> made = {
            {"archive_room",
             "The Quarry Archive",
             6,
             {{"ledger", "Ledger", 64, 48, {120, 40, 40}, {}, ""},
              {"scroll", "Scroll", 76, 30, {230, 220, 180}, {}, ""},
              {"inkpot", "Ink Pot", 38, 44, {30, 30, 60}, {}, ""},
              {"quill", "Quill", 24, 64, {240, 240, 240}, {}, ""},
              {"chisel", "Chisel", 70, 22, {160, 160, 170}, {}, ""},
              {"hammer", "Hammer", 50, 60, {120, 90, 60}, {}, ""},
              {"candle", "Candle", 28, 60, {250, 240, 200}, {}, ""},
              {"seal", "Wax Seal", 40, 40, {190, 40, 40}, {}, ""},
              {"spectacles", "Spectacles", 64, 28, {200, 180, 90}, {}, ""}}},
            // The float comes in three copies.
            {"net_loft",
             "The Net Loft",
             15,
             {{"float", "Net Float", 40, 40, {220, 80, 60}, {}, ""},     {"float", "Net Float", 40, 40, {220, 80, 60}, {}, ""},
              {"float", "Net Float", 40, 40, {220, 80, 60}, {}, ""},     {"hook", "Fish Hook", 30, 52, {190, 190, 200}, {}, ""},
              {"rope", "Rope", 56, 44, {200, 170, 110}, {}, ""},         {"oar", "Oar", 120, 28, {170, 120, 70}, {}, ""},
              {"bucket", "Bucket", 50, 56, {110, 120, 140}, {}, ""},     {"crab", "Crab", 60, 44, {230, 110, 60}, {}, ""},
              {"lantern", "Lantern", 44, 64, {240, 200, 90}, {}, ""},    {"boot", "Rubber Boot", 44, 50, {60, 60, 50}, {}, ""},
              {"anchor", "Anchor", 60, 66, {90, 95, 100}, {}, ""},       {"shell", "Shell", 40, 36, {240, 220, 200}, {}, ""},
              {"bottle", "Bottle", 26, 60, {80, 160, 110}, {}, ""},      {"compass", "Compass", 44, 44, {200, 180, 120}, {}, ""},
              {"map", "Chart", 70, 50, {220, 210, 170}, {}, ""},         {"kettle", "Kettle", 54, 46, {60, 70, 80}, {}, ""},
              {"net", "Fishing Net", 80, 60, {150, 140, 100}, {}, ""},   {"starfish", "Starfish", 46, 46, {240, 140, 90}, {}, ""}}},
        };
        for (int n = 0; n < static_cast<int>(made[0].mThings.size()); ++n)
            made[0].mThings[n].mAt = ScatterPlace(n, 110, 100, 800, 420, 211, 131);
        for (int n = 0; n < static_cast<int>(made[1].mThings.size()); ++n)
            made[1].mThings[n].mAt = ScatterPlace(n, 90, 90, 860, 420, 173, 97);
        return made;
    }();
    return rooms;
}

// The REP rooms: the harbour office of the first level, a resting place at the end of each of the
// mini-game levels (shells to find, then the logbook's story ends the level), and the farewell
// card after the credits, whose lantern ends the game.
inline const std::vector<REPRoom>& REPRooms()
{
    static const std::vector<REPRoom> rooms = {
        {"harbour_office",
         "The Harbour Office",
         {60, 72, 90},
         {80, 62, 46},
         {{"door", "Door", 160, 300, {120, 84, 50}, {800, 400}, "DOOR"},
          {"desk", "Desk", 260, 120, {140, 100, 60}, {400, 560}, "DESK"},
          {"bell", "Desk Bell", 48, 48, {230, 200, 90}, {400, 490}, ""},
          {"jar", "Shell Jar", 60, 80, {200, 220, 230}, {610, 540}, "JAR"}},
         {{"", "bell", ""}, {"", "door", ""}, {"", "desk", ""}, {"", "jar", ""}, {"", "door", ""}}},
        {"boathouse",
         "The Boathouse",
         {50, 66, 80},
         {70, 58, 44},
         {{"nets", "Drying Nets", 220, 140, {150, 140, 100}, {300, 420}, "NETS"},
          {"logbook", "Logbook", 120, 80, {120, 50, 40}, {720, 500}, "LOGBOOK"}},
         {{"", "nets", ""}, {"", "logbook", ""}}},
        {"lighthouse",
         "The Lighthouse Stair",
         {40, 44, 70},
         {84, 80, 76},
         {{"basket", "Basket", 140, 100, {170, 130, 70}, {280, 500}, "BASKET"},
          {"logbook", "Logbook", 120, 80, {60, 70, 120}, {720, 480}, "LOGBOOK"}},
         {{"", "basket", ""}, {"", "logbook", ""}}},
        {"farewell",
         "Farewell, Vell Ashmund",
         {20, 24, 50},
         {40, 36, 44},
         {{"lantern", "Lantern", 120, 160, {230, 180, 80}, {512, 420}, "HOME"}},
         {{"", "lantern", ""}}},
    };
    return rooms;
}

// The story overlay of the lane's signpost, page by page.
inline const std::vector<std::string>& SignStory()
{
    static const std::vector<std::string> pages = {
        "Long ago the quarry kept its records in a stone archive behind an iron gate.",
        "When the quarry closed, the gate rusted shut and the lane forgot the archive.",
        "They say a crowbar left in the yard could still open it.",
    };
    return pages;
}

// The stories that end the levels; the journal holds their pages by level.
inline const std::vector<Story>& Stories()
{
    static const std::vector<Story> stories = {
        {"quay_arrival.xml", 0, {"The night boat comes in late to Quarry Lane quay.", "A ledger is missing from the harbour office."}},
        {"boathouse_log.xml", 1, {"Someone saw a lantern in the net loft at midnight.", "The gulls know more than the harbour master."}},
        {"lighthouse_lamp.xml", 2, {"A torn map points up the lane to the old quarry.", "The quarry keeps its ledgers under the stones."}},
    };
    return stories;
}

// The level sequence "data/game". A level ends when its last room is done: the first level's and
// the mini-game levels' with their story, the last one by leaving for the menu.
inline const std::vector<Level>& Levels()
{
    static const std::vector<Level> levels = {
        {"Quarry Lane", "", "", {{"NavLevel", "data/levels/quarry_lane"}}},
        {"The Quay at Dawn",
         "data/movies/harbour_intro.swf",
         "",
         {{"MovieRoom", "data/movies/quay_at_dawn.xml"},
          {"AlchemyGameRoom", ""},
          {"CodeBreakerGameRoom", ""},
          {"FuzeBoxGameRoom", ""},
          {"REPRoom", "data/rooms/boathouse"}}},
        {"The Old Town",
         "",
         "",
         {{"CNBGameRoom", ""},
          {"LockPickingGameRoom", ""},
          {"SilhouetteGameRoom", ""},
          {"WordCrossGameRoom", ""},
          {"PuzzleGameRoom", ""},
          {"REPRoom", "data/rooms/lighthouse"}}},
        {"Farewell", "", "data/movies/end_credits.swf", {{"REPRoom", "data/rooms/farewell"}}},
    };
    return levels;
}
} // namespace SampleGame

/*
 * Checks the fuse-box room's puzzle building, wire laying by press, drag and release, the switch
 * test and damaged layouts. The layout puts nine terminals on a 3x3 grid and twenty wires named by
 * the terminals they join, each wire a dot at the midpoint of its terminals so a click there finds
 * it. Solve lists by backtracking the wirings of the wires present whose terminal degrees equal
 * the targets, to find solutions other than the generated one and to show boards stay solvable.
 * Both random sources are seeded before each BuildPuzzle so each board repeats.
 */
#include "MiniGameTestSupport.h"

#include "framework/base/util/CRandom.h"
#include "game/minigames/fusebox/FuzeBoxGameRoom.h"

#include <algorithm>
#include <array>
#include <set>

using GameScreens::FuzeBoxGameRoom;

namespace
{
// The digits after 'c' are the 1-based terminals joined, in the room's wire index order: wire 0,
// c12, joins terminals 0 and 1.
const char* const kWireNames[FuzeBoxGameRoom::kWires] = {"c12", "c23", "c45", "c56", "c78", "c89", "c14",
                                                         "c47", "c25", "c58", "c36", "c69", "c15", "c26",
                                                         "c48", "c59", "c24", "c35", "c57", "c68"};
// Row by row from the top left; terminals 0 and 8 are opposite corners with no wire between them.
const Lumo::Point kCentres[FuzeBoxGameRoom::kTerminals] = {{483, 185}, {589, 185}, {693, 187}, {485, 316}, {591, 314},
                                                           {694, 312}, {486, 446}, {592, 447}, {692, 444}};
const Lumo::Point kSwitch{860, 320};

// Every wiring of the existing wires whose degrees are the targets, by backtracking in wire order.
void Solve(const FuzeBoxGameRoom& room, size_t w, std::array<int, 9>& need, std::vector<int>& chosen,
           std::vector<std::vector<int>>& out)
{
    // The search stops once 50 wirings are found, which bounds it.
    if (out.size() >= 50)
        return;
    const auto& wires = room.GetWires();
    if (w == wires.size())
    {
        // A full pass counts as a wiring only if every terminal's need is used up exactly.
        if (std::all_of(need.begin(), need.end(), [](int n) { return n == 0; }))
            out.push_back(chosen);
        return;
    }
    const int a = wires[w].mEnds[0];
    const int b = wires[w].mEnds[1];
    // A wire is taken only if its sprite exists and both ends still need one; need and chosen are
    // restored after, so the branch that skips the wire sees them unchanged.
    if (wires[w].mSprite && need[a] > 0 && need[b] > 0)
    {
        --need[a], --need[b];
        chosen.push_back(static_cast<int>(w));
        Solve(room, w + 1, need, chosen, out);
        chosen.pop_back();
        ++need[a], ++need[b];
    }
    // Wires are tried in index order, so each wiring comes out sorted ascending, which is why the
    // generated solution is sorted before comparing.
    Solve(room, w + 1, need, chosen, out);
}

std::vector<std::vector<int>> Wirings(const FuzeBoxGameRoom& room)
{
    std::array<int, 9> need{};
    for (int t = 0; t < 9; ++t)
        need[t] = room.GetTerminals()[t].mTarget;
    std::vector<int> chosen;
    std::vector<std::vector<int>> out;
    Solve(room, 0, need, chosen, out);
    return out;
}

class FuzeBoxGameRoomTest : public MiniGameTest::LayoutFixture
{
protected:
    FuzeBoxGameRoomTest() { WriteLayout(""); }

    void WriteLayout(const std::string& without)
    {
        std::vector<MiniGameTest::LayoutSprite> sprites = {
            {"Switch", "images/dot", kSwitch.mX, kSwitch.mY},
            {"SwitchOn", "images/dot", kSwitch.mX, kSwitch.mY - 40, " visible=\"false\""},
            {"RedIncorrect", "images/dot", 900, 200, " visible=\"false\""},
            {"GreenCorrect", "images/dot", 900, 240, " visible=\"false\""},
            {"BurntFuses", "images/dot", 590, 320, " alpha=\"0\""}};
        for (int t = 0; t < 9; ++t)
            sprites.push_back({"t" + std::to_string(t + 1), "", kCentres[t].mX, kCentres[t].mY - 40});
        // Each wire a dot at its midpoint, where a click finds it.
        for (int w = 0; w < FuzeBoxGameRoom::kWires; ++w)
        {
            const std::string name = kWireNames[w];
            // A digit character minus '1' gives the index: c47 joins terminals 3 and 6, whose
            // centres (485, 316) and (486, 446) put the dot at (485, 381).
            const Lumo::Point& a = kCentres[name[1] - '1'];
            const Lumo::Point& b = kCentres[name[2] - '1'];
            sprites.push_back({name, "images/dot", (a.mX + b.mX) / 2, (a.mY + b.mY) / 2});
        }
        MiniGameTest::LayoutFixture::WriteLayout("data/layouts/connect_fuse_box_layout.xml", {"HorzWire"}, sprites,
                                                 without);
    }

    FuzeBoxGameRoom* Room() { return Enter(std::make_unique<FuzeBoxGameRoom>()); }

    // Press sends only the button down and Release is a whole click, so Connect is a press on a, a
    // drag to b and a click on b.
    void Press(int t) { mRoom->MouseDownButton(kCentres[t].mX, kCentres[t].mY, 0, 1); }
    void Release(int t) { Click(kCentres[t].mX, kCentres[t].mY); }
    void Connect(int a, int b)
    {
        Press(a);
        mRoom->MouseDrag(kCentres[b].mX, kCentres[b].mY);
        Release(b);
    }
    void Lay(FuzeBoxGameRoom* room, const std::vector<int>& wires)
    {
        for (int w : wires)
            Connect(room->GetWires()[w].mEnds[0], room->GetWires()[w].mEnds[1]);
    }
    // The switch, then the whole test: nine terminals and the verdict at 100-tick steps.
    void Test()
    {
        Click(kSwitch.mX, kSwitch.mY);
        Step(10 * FuzeBoxGameRoom::kTestStepTicks);
    }

    // Seeded presses, drags, releases and keys.
    void RandomPlay(uint32_t seed, int ticks)
    {
        std::mt19937 random(seed);
        for (int tick = 0; tick < ticks; ++tick)
        {
            // Only acts 0 to 4 do anything, and the switch is clicked on 1 in 50 of act 4, so most
            // ticks just step; x and y are drawn on every tick.
            const uint32_t act = random() % 12;
            // Mostly near the board, so that wires get laid.
            const int x = 420 + static_cast<int>(random() % 500);
            const int y = 120 + static_cast<int>(random() % 400);
            if (act == 0)
                mRoom->MouseDownButton(x, y, 0, 1);
            else if (act == 1)
                Click(x, y);
            else if (act == 2)
                mRoom->MouseDrag(x, y);
            else if (act == 3)
                mRoom->MouseMove(x, y);
            else if (act == 4 && random() % 50 == 0)
                Click(kSwitch.mX, kSwitch.mY);
            Step();
            // Draws at ticks 0, 1500, 3000 and 4500 of a 6000-tick run.
            if (tick % 1500 == 0)
                Draw();
        }
    }
};
} // namespace

TEST_F(FuzeBoxGameRoomTest, BuildPuzzleAlwaysLeavesASatisfiableBoard)
{
    FuzeBoxGameRoom* room = Room();
    std::set<int> centres;
    // Over 1000 seeds the centre's target must be 3 or 4 and both must occur; the solution's wires
    // must be distinct, give each terminal its target degree and start unlaid.
    for (uint32_t seed = 1; seed <= 1000; ++seed)
    {
        Lumo::SeedGlobalRandom(seed);
        Lumo::CSeedRand(seed);
        room->BuildPuzzle();
        const auto& terminals = room->GetTerminals();
        const int centre = terminals[FuzeBoxGameRoom::kCentre].mTarget;
        ASSERT_TRUE(centre == 3 || centre == 4) << "seed " << seed;
        centres.insert(centre);
        // The chosen wires are distinct and their degrees are the numbers shown.
        std::array<int, 9> degree{};
        std::set<int> distinct;
        for (int w : room->GetSolution())
        {
            ASSERT_TRUE(distinct.insert(w).second) << "seed " << seed;
            for (int end : room->GetWires()[w].mEnds)
                ++degree[end];
        }
        for (int t = 0; t < 9; ++t)
            ASSERT_EQ(degree[t], terminals[t].mTarget) << "seed " << seed << " terminal " << t;
        for (const auto& wire : room->GetWires())
            ASSERT_FALSE(wire.mLaid);
    }
    EXPECT_EQ(centres.size(), 2u);
}

TEST_F(FuzeBoxGameRoomTest, AnyFittingWiringWinsOnce)
{
    FuzeBoxGameRoom* room = Room();
    std::vector<int> other;
    // Seeds are tried until Wirings finds a fitting wiring other than the sorted generated one, so
    // a win is shown for a wiring the room did not generate.
    for (uint32_t seed = 1; other.empty() && seed < 200; ++seed)
    {
        Lumo::SeedGlobalRandom(seed);
        Lumo::CSeedRand(seed);
        room->BuildPuzzle();
        std::vector<int> generated = room->GetSolution();
        std::sort(generated.begin(), generated.end());
        for (const auto& wiring : Wirings(*room))
            if (wiring != generated)
                other = wiring;
    }
    ASSERT_FALSE(other.empty());
    Lay(room, other);
    Test();
    EXPECT_EQ(room->GetState(), FuzeBoxGameRoom::Works);
    EXPECT_TRUE(room->GetDisplay()->FindSprite("GreenCorrect")->IsVisible());
    EXPECT_EQ(Count(SOUND_FUSE_TEST_FUSE_PASS), 9);
    // The completion comes on the tick after kWorksTicks, exactly once; the state is then Finished
    // and a later switch click reports nothing.
    Step(FuzeBoxGameRoom::kWorksTicks);
    EXPECT_EQ(mServices.mCompletions, 0);
    Step();
    EXPECT_EQ(mServices.mCompletions, 1);
    EXPECT_EQ(room->GetState(), FuzeBoxGameRoom::Finished);
    Click(kSwitch.mX, kSwitch.mY);
    Step(400);
    EXPECT_EQ(mServices.mCompletions, 1);
}

TEST_F(FuzeBoxGameRoomTest, ABurnUndoesAnEarlierPass)
{
    FuzeBoxGameRoom* room = Room();
    // Terminal 0 needs one wire and terminal 1 two, so with only c12 laid the first passes and the
    // second burns.
    room->SetTargets({1, 2, 0, 0, 0, 0, 0, 0, 0});
    Connect(0, 1);
    Click(kSwitch.mX, kSwitch.mY);
    EXPECT_EQ(room->GetState(), FuzeBoxGameRoom::Testing);
    Step(100);
    EXPECT_EQ(Count(SOUND_FUSE_TEST_FUSE_PASS), 1);
    // t2 needs two: it burns and takes the wire t1 passed with.
    Step(100);
    EXPECT_EQ(Count(SOUND_FUSE_TEST_FUSE_FAIL), 1);
    // The burn lifts the wire and takes terminal 0's placed count back to 0.
    EXPECT_FALSE(room->GetWires()[0].mLaid);
    EXPECT_EQ(room->GetTerminals()[0].mPlaced, 0);
    // By 800 more ticks the room is back in Play with the switch shown, the switch-off sound once
    // and the scorch at full alpha, and nothing completed.
    Step(800);
    EXPECT_EQ(room->GetState(), FuzeBoxGameRoom::Play);
    EXPECT_EQ(Count(SOUND_FUSE_SWITCH_CLICK_OFF), 1);
    EXPECT_EQ(room->GetDisplay()->FindSprite("BurntFuses")->GetAlpha(), 255);
    EXPECT_TRUE(room->GetDisplay()->FindSprite("Switch")->IsVisible());
    EXPECT_EQ(mServices.mCompletions, 0);
    // The scorch fades by 3 every 5 ticks.
    Step(425);
    EXPECT_EQ(room->GetDisplay()->FindSprite("BurntFuses")->GetAlpha(), 0);
}

TEST_F(FuzeBoxGameRoomTest, PressDragAndRelease)
{
    FuzeBoxGameRoom* room = Room();
    // A plain click keeps the terminal selected; a click on a neighbour lays the wire.
    Press(0);
    Release(0);
    EXPECT_EQ(room->GetSelected(), 0);
    Release(1);
    EXPECT_TRUE(room->GetWires()[0].mLaid);
    EXPECT_EQ(room->GetSelected(), -1);
    // Laying it again counts nothing more but still sounds.
    Connect(1, 0);
    EXPECT_EQ(room->GetTerminals()[0].mPlaced, 1);
    EXPECT_EQ(room->GetTerminals()[1].mPlaced, 1);
    // Both lays sound, while each terminal stays at one placed wire.
    EXPECT_EQ(Count(SOUND_FUSE_WIRE_CONNECT_SOCKET), 2);
    // A drag beyond 24 pixels and back cancels.
    Press(4);
    // 25 pixels passes the 24-pixel limit and starts a drag; the release back on terminal 4 leaves
    // nothing selected.
    room->MouseDrag(kCentres[4].mX + 25, kCentres[4].mY);
    EXPECT_TRUE(room->IsDragging());
    Release(4);
    EXPECT_EQ(room->GetSelected(), -1);
    // Two corners: no wire joins them.
    Connect(0, 8);
    EXPECT_EQ(room->GetSelected(), -1);
    EXPECT_EQ(room->GetTerminals()[8].mPlaced, 0);
    // Released off every terminal: the loose wire stays.
    Press(2);
    // The click off every terminal leaves terminal 2 selected, so the Draw runs with that
    // selection.
    Click(300, 600);
    EXPECT_EQ(room->GetSelected(), 2);
    Draw();
    Release(2);
    Release(2);
    Release(2);
    // A click on a laid wire takes it away.
    Press(3);
    Release(3);
    EXPECT_EQ(room->GetSelected(), -1);
    // Wire 0's dot lies at the midpoint of terminals 0 and 1; the click there lifts it and lowers
    // terminal 0's count to 0.
    Click((kCentres[0].mX + kCentres[1].mX) / 2, (kCentres[0].mY + kCentres[1].mY) / 2);
    EXPECT_FALSE(room->GetWires()[0].mLaid);
    EXPECT_EQ(room->GetTerminals()[0].mPlaced, 0);
    // 'r' rebuilds only in developer mode: the board stays.
    Connect(0, 1);
    // Debug keys are off here, so 'r' leaves the laid wire in place.
    room->KeyChar('r');
    EXPECT_TRUE(room->GetWires()[0].mLaid);
}

// A layout without one wire: twenty records still, that wire never chosen nor laid, the other
// terminals naming the right wires.
TEST_F(FuzeBoxGameRoomTest, EachMissingWireIsLeftOutOfThePuzzle)
{
    for (int missing = 0; missing < FuzeBoxGameRoom::kWires; ++missing)
    {
        SCOPED_TRACE(kWireNames[missing]);
        // Each wire in turn is left out of the layout and a new room is entered on it.
        WriteLayout(kWireNames[missing]);
        FuzeBoxGameRoom* room = Room();
        ASSERT_EQ(room->GetWires().size(), 20u);
        for (uint32_t seed = 1; seed <= 50; ++seed)
        {
            Lumo::SeedGlobalRandom(seed);
            Lumo::CSeedRand(seed);
            room->BuildPuzzle();
            const auto& solution = room->GetSolution();
            // Over 50 seeds the missing wire is never in the solution and Wirings, which skips
            // wires without a sprite, still finds a wiring.
            ASSERT_EQ(std::count(solution.begin(), solution.end(), missing), 0);
            ASSERT_FALSE(Wirings(*room).empty());
        }
        const auto& ends = room->GetWires()[missing].mEnds;
        // Connecting its ends lays nothing and places nothing on its first terminal.
        Connect(ends[0], ends[1]);
        EXPECT_FALSE(room->GetWires()[missing].mLaid);
        EXPECT_EQ(room->GetTerminals()[ends[0]].mPlaced, 0);
        // Every other wire lays between its own two terminals.
        for (int w = 0; w < FuzeBoxGameRoom::kWires; ++w)
            if (w != missing)
            {
                Connect(room->GetWires()[w].mEnds[0], room->GetWires()[w].mEnds[1]);
                ASSERT_TRUE(room->GetWires()[w].mLaid) << kWireNames[w];
            }
        Draw();
    }
}

TEST_F(FuzeBoxGameRoomTest, DamagedLayoutsNeverCrashAndTheSkipButtonStillEnds)
{
    // The empty name writes the full layout; each other name removes one sprite or repository
    // entry, among them one terminal, one wire and HorzWire.
    for (const std::string name : {"", "Switch", "SwitchOn", "RedIncorrect", "GreenCorrect", "BurntFuses", "t1", "t5",
                                   "HorzWire", "GameLayer", "Mouse", "c15"})
    {
        SCOPED_TRACE(name);
        WriteLayout(name);
        mServices.mCompletions = 0;
        Enter(std::make_unique<FuzeBoxGameRoom>());
        // Seed 46 plays for 6000 ticks; the skip button is clicked only if play has not already
        // completed, and exactly one completion must follow.
        RandomPlay(46, 6000);
        RunToSkipButton();
        if (!mRoom->IsCompleted())
            ClickSkipButton();
        EXPECT_EQ(mServices.mCompletions, 1);
    }
}

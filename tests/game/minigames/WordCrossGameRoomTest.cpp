#include "MiniGameTestSupport.h"
#include "WordCrossMoves.h"

#include "game/base/StoryPagePlayer.h"
#include "game/minigames/wordcross/WordCrossGameRoom.h"
#include "tools/WordCrossPuzzles.h"

using GameScreens::WordCrossGameRoom;

namespace
{
// The grid's solution letters row by row, '.' for a blank, trailing blanks cut.
std::vector<std::string> Solution(const WordCrossGameRoom& room, int rows)
{
    std::vector<std::string> out;
    for (int r = 0; r < rows; ++r)
    {
        std::string line;
        for (int c = 0; c < WordCrossGameRoom::kColumns; ++c)
            line += room.Cell(r, c).mIsLetter ? room.Cell(r, c).mSolution : std::string(".");
        line.erase(line.find_last_not_of('.') + 1);
        out.push_back(line);
    }
    return out;
}

std::string Shown(const WordCrossGameRoom& room, int row)
{
    std::string line;
    for (int c = 0; c < WordCrossGameRoom::kColumns; ++c)
        if (room.Cell(row, c).mIsLetter)
            line += room.Cell(row, c).mShown.empty() ? std::string("_") : room.Cell(row, c).mShown;
    return line;
}

// BREAD and ENTER across, ENT down through both; E is the one hidden letter.
const char kCrossing[] = "BREAD,\n,,N,\nENTER,\n";

class WordCrossGameRoomTest : public MiniGameTest::LayoutFixture
{
protected:
    WordCrossGameRoomTest()
    {
        WriteLayout("");
        Write("data/wordcross/puzzle_1.txt", kCrossing);
        Write("data/wordcross/puzzle_2.txt", kCrossing);
    }

    void WriteLayout(const std::string& without)
    {
        MiniGameTest::LayoutFixture::WriteLayout("data/layouts/wordcross_layout.xml", {"Cel", "Cel2"}, {}, without);
    }

    // The room in play: the intro (a missing story file) turned away.
    WordCrossGameRoom* Room(const std::string& puzzle = std::string())
    {
        WordCrossGameRoom* room = Enter(std::make_unique<WordCrossGameRoom>());
        if (!puzzle.empty())
            room->LoadPuzzle(puzzle);
        Click(1, 1);
        Step(60);
        EXPECT_EQ(room->GetStory(), nullptr);
        return room;
    }

    WordCrossGameRoom& Game() { return static_cast<WordCrossGameRoom&>(*mRoom); }

    // Press and release on a list word: it is in hand.
    void Take(const std::string& word)
    {
        const auto& words = Game().GetWords();
        const auto found = std::find(words.begin(), words.end(), word);
        ASSERT_NE(found, words.end()) << word;
        const Lumo::Rect row = Game().ListRowRect(static_cast<int>(found - words.begin()));
        mRoom->MouseDownButton(row.mX + 2, row.mY + 2, 1, 1);
        Click(row.mX + 2, row.mY + 2);
        ASSERT_EQ(Game().GetDraggedWord(), word);
    }

    void DropAt(int row, int column)
    {
        const Lumo::Rect r = Game().CellRect(row, column);
        Click(r.mX + r.mWidth / 2, r.mY + r.mHeight / 2);
    }
};
} // namespace

TEST_F(WordCrossGameRoomTest, ReadsPuzzleLinesAsTheFormatSays)
{
    const std::string longRow = "ABCDEFGHIJKLMNOPQRS";
    std::string seventeen;
    for (int i = 0; i < 17; ++i)
        seventeen += std::string(1, static_cast<char>('A' + i)) + ",\n";
    struct Case
    {
        std::string mData;
        std::vector<std::string> mRows;
    } const cases[] = {
        {"AB,,C,", {"AB.C"}},
        {"AB,C", {"ABC"}},
        {",A,,B", {".A.B"}},
        {"AB\r\nC\r\n", {"AB", "C"}},
        {std::string("AB\0CD", 5), {"AB", "CD"}},
        {"\n\nXY", {"", "", "XY"}},
        {longRow, {longRow.substr(0, 15)}},
        {"ABCDEFGHIJKLMN,XYZ", {"ABCDEFGHIJKLMNX"}},
        {"\xC3\xA9\xFF,", {"\xC3\xA9\xFF"}},
    };
    WordCrossGameRoom* room = Room();
    for (const Case& c : cases)
    {
        room->LoadPuzzle(c.mData);
        EXPECT_EQ(Solution(*room, static_cast<int>(c.mRows.size())), c.mRows) << c.mData;
    }
    room->LoadPuzzle(seventeen);
    EXPECT_EQ(Solution(*room, 16).back(), "P");
    EXPECT_FALSE(room->Cell(15, 1).mIsLetter);
}

TEST_F(WordCrossGameRoomTest, FindsWordsInOrderAndShowsTheRarestLetters)
{
    EXPECT_TRUE(WordCrossGameRoom::CompareWords("bee", "Cat"));
    EXPECT_TRUE(WordCrossGameRoom::CompareWords("Cat", "ants"));
    EXPECT_FALSE(WordCrossGameRoom::CompareWords("ants", "bee"));

    WordCrossGameRoom* room = Room();
    room->LoadPuzzle(kCrossing);
    EXPECT_EQ(room->GetWords(), (std::vector<std::string>{"ENT", "BREAD", "ENTER"}));
    EXPECT_EQ(Shown(*room, 0), "BR_AD");
    EXPECT_EQ(Shown(*room, 2), "_NT_R");

    // Counts 1,1,1,1,1 (A thrice): the five smallest are the ones, A stays hidden; ties at the
    // threshold show more than five letters; letters are told apart per byte, high bytes too.
    struct Case
    {
        const char* mData;
        const char* mShown;
    } const cases[] = {
        {"AAABCDEF,", "___BCDEF"},
        {"AABBCCDDEEF,", "AABBCCDDEEF"},
        {"ABCDEFG,", "ABCDEFG"},
        {"\x80\x80\x80\xFF\xFE\xFD\xFC\xFB,", "___\xFF\xFE\xFD\xFC\xFB"},
    };
    for (const Case& c : cases)
    {
        room->LoadPuzzle(c.mData);
        EXPECT_EQ(Shown(*room, 0), c.mShown) << c.mData;
    }
}

TEST_F(WordCrossGameRoomTest, DropsPlaceMatchingWordsAndSendTheRestBack)
{
    WordCrossGameRoom* room = Room(kCrossing);
    const int explosions = Count(SOUND_ALCHEMY_EXPLOSION);

    // A word of the right length on a slot with other letters: the explosion, and back in order.
    Take("ENTER");
    DropAt(0, 1);
    EXPECT_EQ(Count(SOUND_ALCHEMY_EXPLOSION), explosions + 1);
    EXPECT_EQ(room->GetWords(), (std::vector<std::string>{"ENT", "BREAD", "ENTER"}));
    // A blank square and a place off the grid: silent.
    Take("ENTER");
    Click(254 + 15 * 0 + 7, 146 + 15 * 1 + 7);
    Take("ENTER");
    Click(10, 700);
    EXPECT_EQ(Count(SOUND_ALCHEMY_EXPLOSION), explosions + 1);
    EXPECT_FALSE(room->IsDragging());

    // BREAD placed shows the E that fills ENT: the scan takes ENT off within ten ticks.
    Take("BREAD");
    DropAt(0, 1);
    EXPECT_EQ(Shown(*room, 0), "BREAD");
    EXPECT_TRUE(room->Cell(0, 0).mFlashing);
    EXPECT_EQ(room->GetWords(), (std::vector<std::string>{"ENT", "ENTER"}));
    Step(10);
    EXPECT_EQ(room->GetWords(), (std::vector<std::string>{"ENTER"}));
    EXPECT_TRUE(room->Cell(1, 2).mFlashing);
    EXPECT_FALSE(room->Cell(1, 2).mDownActive);

    Take("ENTER");
    DropAt(2, 4);
    Step(2);
    EXPECT_TRUE(room->IsWon());
    EXPECT_EQ(Count(SOUND_MINI_GAME_OVER_WIN), 1);
    // The closing story (missing here) ends at once; clicks bring it back, the room completes once.
    for (int i = 0; i < 5; ++i)
    {
        Click(1, 1);
        Step(60);
    }
    EXPECT_EQ(mServices.mCompletions, 1);
}

// A word in hand whose slot is already full: the scan waits, so the word still goes in.
TEST_F(WordCrossGameRoomTest, AWordInHandKeepsItsSlotOpen)
{
    WordCrossGameRoom* room = Room();
    room->LoadPuzzle("ABCDEFG,");
    Take("ABCDEFG");
    Step(30);
    EXPECT_TRUE(room->Cell(0, 0).mAcrossActive);
    EXPECT_FALSE(room->IsWon());
    DropAt(0, 3);
    Step(2);
    EXPECT_TRUE(room->IsWon());
}

// Each sample puzzle played through by taking the first word that fits an open slot.
TEST_F(WordCrossGameRoomTest, TheSamplePuzzlesCanBeSolved)
{
    for (int index = 0; index < 2; ++index)
    {
        WordCrossGameRoom* room = Room(SampleData::WordCrossFile(index));
        ASSERT_GE(room->GetWords().size(), 6u);
        for (int move = 0; move < 40 && !room->IsWon(); ++move)
        {
            bool placed = false;
            for (const MiniGameTest::WordCrossMove& m : MiniGameTest::WordCrossMoves(*room))
            {
                Take(m.mWord);
                DropAt(m.mRow, m.mColumn);
                if ((placed = Count(SOUND_MOUSE_UP) > 0))
                    break;
            }
            ASSERT_TRUE(placed || room->GetWords().empty()) << "puzzle " << index << " stuck at move " << move;
            mApp.mSamples.clear();
            Step(10);
        }
        EXPECT_TRUE(room->IsWon()) << "puzzle " << index;
    }
}

TEST_F(WordCrossGameRoomTest, SurvivesMissingPartsAndStillSkips)
{
    for (const char* without : {"", "Cel", "Cel2", "GameLayer", "Mouse"})
    {
        WriteLayout(without);
        Room();
        RandomClicks(47, MiniGameTest::kRandomClickTicks);
        if (!mRoom->GetSkipButton())
            RunToSkipButton();
        const int before = mServices.mCompletions;
        ClickSkipButton();
        EXPECT_EQ(mServices.mCompletions, before + 1) << without;
    }
}

// Random bytes, line ends, commas and zero bytes: the reader stays within the grid.
TEST_F(WordCrossGameRoomTest, ReadsRandomPuzzlesSafely)
{
    WordCrossGameRoom* room = Room();
    std::mt19937 random(47);
    const char pieces[] = {',', '\n', '\r', '\0', 'A', 'B', 'e'};
    for (int run = 0; run < 400; ++run)
    {
        std::string data;
        const int length = static_cast<int>(random() % 600);
        for (int i = 0; i < length; ++i)
            data += random() % 2 ? pieces[random() % sizeof pieces] : static_cast<char>(random() % 256);
        room->LoadPuzzle(data);
        for (const std::string& word : room->GetWords())
            ASSERT_GE(word.size(), 2u);
    }
    Draw();
}

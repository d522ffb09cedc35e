#pragma once

#include "game/minigames/StoryMiniGameRoom.h"

#include "framework/base/types/Color.h"
#include "framework/base/types/Rect.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace GameScreens
{
// One square of the word cross.
struct WordCrossCell
{
    std::string mShown;     // empty, a revealed letter or a placed one
    std::string mSolution;  // one byte from the puzzle file
    bool mIsLetter = false;
    bool mAcrossStart = false;
    bool mDownStart = false;
    int mAcrossLength = -1;
    int mDownLength = -1;
    bool mAcrossActive = false;
    bool mDownActive = false;
    bool mFlashing = false;
    Lumo::Color mColor = Lumo::Color(255, 255, 255);
};

// A crossword without clues: the player drags words from a sorted list into slots of their
// length. A slot takes a word only once it shows a letter and only where every letter matches;
// a placed word shows letters that open the crossing slots, and a slot that fills up takes its
// word off the list by itself. The list emptied wins; stories open and close the game.
class WordCrossGameRoom : public StoryMiniGameRoom
{
public:
    static constexpr int kRows = 16;
    static constexpr int kColumns = 15;
    static constexpr int kShownLetters = 5;
    static constexpr int kGridX = 254;
    static constexpr int kGridY = 146;
    static constexpr int kListX = 801;
    static constexpr int kListY = 78;
    static constexpr int kDragStart = 5;

    using Grid = std::array<WordCrossCell, kRows * kColumns>;

    WordCrossGameRoom();
    ~WordCrossGameRoom() override;

    void UpdateFraction(float delta) override;
    void MouseDownButton(int x, int y, int button, int clickCount) override;
    void MouseUpButton(int x, int y, int button, int clickCount) override;
    void MouseDrag(int x, int y) override;
    void SetupLayout() override;
    void DrawGameLayer(Lumo::Graphics* g) override;

    // Builds the grid and the word list from a puzzle file; a missing file leaves both empty.
    void LoadPuzzleFile(const std::string& path);
    // The same from the file's bytes.
    void LoadPuzzle(const std::string& data);
    void MarkActiveSlots();
    // Shorter first, then byte order of the lower-case copies.
    static bool CompareWords(const std::string& a, const std::string& b);

    const Grid& GetGrid() const { return mGrid; }
    const WordCrossCell& Cell(int row, int column) const { return mGrid[static_cast<size_t>(row * kColumns + column)]; }
    const std::vector<std::string>& GetWords() const { return mWords; }
    const std::string& GetDraggedWord() const { return mDraggedWord; }
    bool IsDragging() const { return mDragging; }
    bool IsWon() const { return mWon; }
    // Screen rectangles from the tile images' cel sizes; empty without the image.
    Lumo::Rect CellRect(int row, int column) const;
    Lumo::Rect ListRowRect(int index) const;

private:
    void GameTick() override;
    WordCrossCell& At(int row, int column) { return mGrid[static_cast<size_t>(row * kColumns + column)]; }
    void TakeWordAt(int x, int y);
    void Drop(int x, int y);
    // The cell under the point, or false.
    bool CellAt(int x, int y, int& row, int& column) const;
    // The slot through the cell that the dragged word would go to: its first cell and direction.
    bool SlotFor(int row, int column, int& startRow, int& startColumn, bool& across) const;
    void ScanFullSlots();
    void ScanSlot(int row, int column, bool across);
    void DrawLetter(Lumo::Graphics* g, const Lumo::Rect& rect, const std::string& letter, const Lumo::Color& color);
    Lumo::Image* TileImage() const;
    Lumo::Image* GridTileImage() const;

    Grid mGrid;
    std::vector<std::string> mWords;
    std::string mDraggedWord;
    bool mDragging = false;
    Lumo::Point mPress;
    Lumo::Point mDragOffset;
    bool mWon = false;
    std::unique_ptr<LumoAnimation::CSprite> mTile;      // clones of the repository's "Cel"
    std::unique_ptr<LumoAnimation::CSprite> mGridTile;  // and "Cel2"; only their images are used
};
} // namespace GameScreens

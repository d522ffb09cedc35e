/*
 * Runs a crossword without clues. The constructor loads the layout, picks one of two puzzle files
 * with even odds and starts the intro story. LoadPuzzle turns the file into mGrid and the sorted
 * list mWords, reveals the rarest letters and opens the slots that show one. Mouse handlers lift a
 * word from the list, and Drop places it only where each letter matches. GameTick fades placed
 * cells, declares the win once the list is empty and no word is held, and periodically closes
 * slots that crossings filled. All geometry comes from the "Cel" and "Cel2" sprite images, so
 * without them rectangles are empty and nothing draws.
 */
#include "game/minigames/wordcross/WordCrossGameRoom.h"

#include "animation/AnimationDisplay.h"
#include "animation/AnimationRepository.h"
#include "animation/Sprite.h"
#include "framework/app/LumoAppBase.h"
#include "framework/base/util/Buffer.h"
#include "framework/base/util/Diagnostics.h"
#include "framework/base/util/MersenneTwister.h"
#include "framework/graphics/Font.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Image.h"
#include "framework/widgets/WidgetManager.h"
#include "game/base/GameResources.h"
#include "game/base/GameServices.h"
#include "game/base/StoryPagePlayer.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace GameScreens
{
namespace
{
// layout, music, hint text, save name, fixed save name, particles, story overlay, skip meter, focus
constexpr MiniGameFrame kWordCrossFrame{"data/layouts/wordcross_layout.xml", "music/Minigame1.ogg",
                               "IDS_WORDCROSS_GAME_HINT", "WordCrossGameRoom", false, true, false, true, true};
constexpr char kCrossWordIntro[] = "data/story/11_CrossWordIntro.xml";
constexpr char kCrossWordOutro[] = "data/story/11_CrossWordOutro.xml";
// Grid and list tints: orange marks a fresh or fitting cell, grey a cell in no open slot and hover
// the list row under the pointer. Green and red colour the preview letters of a held word.
const Lumo::Color kOrange(255, 170, 13);
const Lumo::Color kGrey(200, 200, 200);
const Lumo::Color kHover(170, 170, 255);
const Lumo::Color kFoundGreen(0, 164, 0);
const Lumo::Color kHeldRed(255, 0, 0);
const Lumo::Color kBlack(0, 0, 0);

// The unsigned char cast keeps bytes above 127 from reaching tolower as negative values, which the
// standard leaves undefined.
std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

Lumo::Image* ImageOf(const std::unique_ptr<LumoAnimation::CSprite>& sprite)
{
    return sprite ? sprite->GetImage().GetImage() : nullptr;
}

// Gives an empty string for an index outside the word, so comparing it with a cell's one-byte
// mSolution fails instead of reading past the end.
std::string LetterOf(const std::string& word, int i)
{
    return i >= 0 && static_cast<size_t>(i) < word.size() ? word.substr(static_cast<size_t>(i), 1) : std::string();
}
} // namespace

// The layout is loaded first so that SetupLayout can find the tile sprites in the display's
// repository.
WordCrossGameRoom::WordCrossGameRoom() : StoryMiniGameRoom(kWordCrossFrame)
{
    mDisplay->LoadFile(kWordCrossFrame.mLayout);
    LoadPuzzleFile(Lumo::GlobalRandom() % 2 == 0 ? "data/wordcross/puzzle_1.txt" : "data/wordcross/puzzle_2.txt");
    SetupLayout();
    StartStory(kCrossWordIntro, true);
}

WordCrossGameRoom::~WordCrossGameRoom()
{
    // The display's custom draw points into this room.
    mDisplay.reset();
}

// Whenever Create sets made, the clone is discarded and the tile stays null. CellRect, ListRowRect
// and DrawGameLayer then treat the missing image as nothing to place or draw.
void WordCrossGameRoom::SetupLayout()
{
    MiniGameRoom::SetupLayout();
    LumoAnimation::CAnimationRepository* repository = mDisplay->GetRepository();
    bool made = false;
    mTile.reset(repository ? repository->Create("Cel", &made) : nullptr);
    if (made)
        mTile.reset();
    mGridTile.reset(repository ? repository->Create("Cel2", &made) : nullptr);
    if (made)
        mGridTile.reset();
}

Lumo::Image* WordCrossGameRoom::TileImage() const
{
    return ImageOf(mTile);
}

Lumo::Image* WordCrossGameRoom::GridTileImage() const
{
    return ImageOf(mGridTile);
}

// Example: ("apple", "cat") is false because 5 > 3, and ("Bee", "ant") is false because "bee" >
// "ant", so "ant" sorts first.
bool WordCrossGameRoom::CompareWords(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return a.size() < b.size();
    return Lower(a) < Lower(b);
}

// An unreadable file still goes through LoadPuzzle with empty data, which clears the grid and the
// list. The empty list then meets GameTick's win test on the next tick.
void WordCrossGameRoom::LoadPuzzleFile(const std::string& path)
{
    Lumo::Buffer buffer;
    if (!Lumo::gLumoApp || !Lumo::gLumoApp->ReadBufferFromFile(path, &buffer))
    {
        Lumo::DebugPrint("Word cross: the puzzle %s cannot be read; the grid stays empty\n", path.c_str());
        LoadPuzzle(std::string());
        return;
    }
    const uint8_t* bytes = buffer.GetDataPtr();
    // A null data pointer is read as an empty puzzle.
    LoadPuzzle(bytes ? std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(buffer.GetDataLen()))
                     : std::string());
}

// Each line is a grid row. Every byte other than comma, CR, LF or NUL fills the next cell, and a
// comma ends a token. Example: "a,,b" puts a in column 0; the second comma meets an empty token
// and skips column 1, so b lands in column 2. A token "ab" fills two neighbouring cells.
void WordCrossGameRoom::LoadPuzzle(const std::string& data)
{
    // Resetting first clears the letters, lengths and flags from any earlier puzzle.
    mGrid = Grid();
    int row = 0;
    int column = 0;
    int token = 0;
    for (size_t i = 0; i <= data.size() && row < kRows; ++i)
    {
        // One index past the end reads as a newline, so the last line ends like the others.
        const char c = i < data.size() ? data[i] : '\n';
        if (c == '\n' || c == '\0')
        {
            ++row;
            column = 0;
            token = 0;
        }
        else if (c == '\r')
            continue;
        else if (c == ',')
        {
            // An empty token is one blank cell.
            if (token == 0)
                ++column;
            token = 0;
        }
        else
        {
            // Columns past kColumns are counted but not stored, so an overlong line is clipped
            // rather than spilling into the next row.
            if (column < kColumns)
            {
                WordCrossCell& cell = At(row, column);
                cell.mIsLetter = true;
                // mShown starts as the solution and is cleared below for every letter that is not
                // revealed.
                cell.mSolution.assign(1, c);
                cell.mShown = cell.mSolution;
            }
            ++column;
            ++token;
        }
    }

    // Runs of two or more letters, across then down.
    mWords.clear();
    // Pass 0 walks the rows for across words and pass 1 the columns for down words. A lone letter
    // gets no word, and its length in that direction stays -1.
    for (int pass = 0; pass < 2; ++pass)
    {
        const bool across = pass == 0;
        const int lines = across ? kRows : kColumns;
        const int span = across ? kColumns : kRows;
        for (int line = 0; line < lines; ++line)
            for (int start = 0; start < span;)
            {
                int end = start;
                while (end < span && (across ? At(line, end) : At(end, line)).mIsLetter)
                    ++end;
                const int length = end - start;
                if (length >= 2)
                {
                    std::string word;
                    for (int k = start; k < end; ++k)
                    {
                        WordCrossCell& cell = across ? At(line, k) : At(k, line);
                        word += cell.mSolution;
                        (across ? cell.mAcrossLength : cell.mDownLength) = length;
                    }
                    WordCrossCell& first = across ? At(line, start) : At(start, line);
                    (across ? first.mAcrossStart : first.mDownStart) = true;
                    mWords.push_back(word);
                }
                // When start is a blank cell, end equals start and this steps one cell; after a
                // run it jumps past the run's end.
                start = std::max(end, start + 1);
            }
    }
    // Duplicate words stay as separate entries, and each must be placed or found.
    std::sort(mWords.begin(), mWords.end(), CompareWords);

    // The rarest letters are shown: counted per byte value, the five smallest counts set the
    // threshold, and every letter up to it shows.
    std::array<int, 256> counts{};
    for (const std::string& word : mWords)
        for (char c : word)
            ++counts[static_cast<unsigned char>(c)];
    std::vector<int> occurring;
    for (int count : counts)
        if (count > 0)
            occurring.push_back(count);
    std::sort(occurring.begin(), occurring.end());
    if (occurring.size() > kShownLetters)
        occurring.resize(kShownLetters);
    const int threshold = occurring.empty() ? 0 : occurring.back();
    for (WordCrossCell& cell : mGrid)
    {
        if (!cell.mIsLetter)
            continue;
        const int count = counts[static_cast<unsigned char>(cell.mSolution[0])];
        // A letter cell in no word has count 0 and stays hidden.
        if (count < 1 || count > threshold)
            cell.mShown.clear();
    }
    MarkActiveSlots();
}

// A slot opens in a direction once any of its cells shows a letter. This only sets flags and never
// clears them; Drop and ScanSlot close slots.
void WordCrossGameRoom::MarkActiveSlots()
{
    for (int row = 0; row < kRows; ++row)
        for (int column = 0; column < kColumns; ++column)
        {
            const WordCrossCell& cell = At(row, column);
            if (!cell.mIsLetter || cell.mShown.empty())
                continue;
            if (cell.mAcrossLength > 0)
            {
                int c = column;
                // A cell with a positive length lies in a run of two or more, so this walk meets
                // the run's start flag before passing column 0.
                while (c > 0 && !At(row, c).mAcrossStart)
                    --c;
                for (int k = 0; k < cell.mAcrossLength && c + k < kColumns; ++k)
                    At(row, c + k).mAcrossActive = true;
            }
            if (cell.mDownLength > 0)
            {
                int r = row;
                while (r > 0 && !At(r, column).mDownStart)
                    --r;
                for (int k = 0; k < cell.mDownLength && r + k < kRows; ++k)
                    At(r + k, column).mDownActive = true;
            }
        }
}

// Tiles step by the cel size minus one, so neighbouring borders overlap by a pixel. Example: a
// 40×40 cel puts cell (2,3) at (254+3·39, 146+2·39) = (371,224), sized 39×39.
Lumo::Rect WordCrossGameRoom::CellRect(int row, int column) const
{
    Lumo::Image* image = GridTileImage();
    if (!image)
        return Lumo::Rect();
    const int w = image->GetCelWidth() - 1;
    const int h = image->GetCelHeight() - 1;
    return Lumo::Rect(kGridX + column * w, kGridY + row * h, w, h);
}

// One row per word. Example: a 30×30 cel and a 4-letter word at index 2 give y = 78+2·31 = 140,
// width 4·29 = 116 and height 31.
Lumo::Rect WordCrossGameRoom::ListRowRect(int index) const
{
    Lumo::Image* image = TileImage();
    if (!image || index < 0 || static_cast<size_t>(index) >= mWords.size())
        return Lumo::Rect();
    const int length = static_cast<int>(mWords[static_cast<size_t>(index)].size());
    return Lumo::Rect(kListX, kListY + index * (image->GetCelHeight() + 1), length * (image->GetCelWidth() - 1),
                      image->GetCelHeight() + 1);
}

// Blank cells never hit. On a miss the outputs are left past the grid, so callers read them only
// when this returns true.
bool WordCrossGameRoom::CellAt(int x, int y, int& row, int& column) const
{
    for (row = 0; row < kRows; ++row)
        for (column = 0; column < kColumns; ++column)
            if (Cell(row, column).mIsLetter && CellRect(row, column).Contains(x, y))
                return true;
    return false;
}

// When both directions fit the held word's length and are open, across wins. The walk back then
// finds the slot's first cell.
bool WordCrossGameRoom::SlotFor(int row, int column, int& startRow, int& startColumn, bool& across) const
{
    const WordCrossCell& cell = Cell(row, column);
    const int length = static_cast<int>(mDraggedWord.size());
    if (cell.mAcrossLength == length && cell.mAcrossActive)
        across = true;
    else if (cell.mDownLength == length && cell.mDownActive)
        across = false;
    else
        return false;
    startRow = row;
    startColumn = column;
    if (across)
        while (startColumn > 0 && !Cell(row, startColumn).mAcrossStart)
            --startColumn;
    else
        while (startRow > 0 && !Cell(startRow, column).mDownStart)
            --startRow;
    return true;
}

void WordCrossGameRoom::MouseDownButton(int x, int y, int button, int clickCount)
{
    if (mPaused)
        return;
    // The press point is where the drag distance is measured from, and where a word is picked up.
    mPress = Lumo::Point(x, y);
    if (!mDragging)
        PlaySound(SOUND_MOUSE_OVER);
}

void WordCrossGameRoom::MouseDrag(int x, int y)
{
    MouseMove(x, y);
    if (mDragging || !TileImage())
        return;
    // Example: a press at (100,100) and a drag to (104,104) give about 5.66 > 5 and take the word
    // under the press point, not under the pointer.
    if (std::hypot(x - mPress.mX, y - mPress.mY) > kDragStart)
        TakeWordAt(mPress.mX, mPress.mY);
}

// The word is swapped with the last entry and popped, then the list is re-sorted to restore
// CompareWords order.
void WordCrossGameRoom::TakeWordAt(int x, int y)
{
    for (size_t k = 0; k < mWords.size(); ++k)
    {
        const Lumo::Rect row = ListRowRect(static_cast<int>(k));
        if (!row.Contains(x, y))
            continue;
        mDragging = true;
        mDraggedWord = mWords[k];
        mWords[k] = mWords.back();
        mWords.pop_back();
        // The offset keeps the grab point under the pointer. Example: pressing at (830,100) on a
        // row at y 78 gives (-29,-22), so the pointer at (900,300) draws the word at (871,278).
        mDragOffset = Lumo::Point(kListX - x, row.mY - y);
        std::sort(mWords.begin(), mWords.end(), CompareWords);
        return;
    }
}

// Order matters: while paused a click only unpauses, and while a story runs it only turns the
// page. A click without a drag lifts the word at the press point, so a word can be carried by one
// click and placed by another.
void WordCrossGameRoom::MouseUpButton(int x, int y, int button, int clickCount)
{
    if (mPaused)
    {
        SetPaused(false);
        return;
    }
    if (mStory)
    {
        mStory->NextPage();
        return;
    }
    if (mWon)
    {
        StartStory(kCrossWordOutro, false);
        if (Lumo::GameServices* services = Lumo::GetGameServices())
            services->HideHUD();
    }
    if (mDragging && !mWon)
        Drop(x, y);
    else if (!mDragging)
        TakeWordAt(mPress.mX, mPress.mY);
}

// Dragging ends before anything else, so a rejected word goes back to the list and is not left in
// hand.
void WordCrossGameRoom::Drop(int x, int y)
{
    mDragging = false;
    int row = 0;
    int column = 0;
    int startRow = 0;
    int startColumn = 0;
    bool across = true;
    // fits starts true only when the pointer is over a letter cell whose slot matches the length
    // and is open.
    const bool tried = CellAt(x, y, row, column) && SlotFor(row, column, startRow, startColumn, across);
    bool fits = tried;
    const int length = static_cast<int>(mDraggedWord.size());
    for (int k = 0; fits && k < length; ++k)
    {
        const int r = across ? startRow : startRow + k;
        const int c = across ? startColumn + k : startColumn;
        // Every letter must equal the solution byte at its cell; shown letters only decide whether
        // the slot is open.
        fits = r < kRows && c < kColumns && At(r, c).mSolution == LetterOf(mDraggedWord, k);
    }
    if (fits)
    {
        for (int k = 0; k < length; ++k)
        {
            WordCrossCell& cell = across ? At(startRow, startColumn + k) : At(startRow + k, startColumn);
            (across ? cell.mAcrossActive : cell.mDownActive) = false;
            cell.mShown = LetterOf(mDraggedWord, k);
            cell.mColor = kOrange;
            cell.mFlashing = true;
        }
        mDraggedWord.clear();
        MarkActiveSlots();
        PlaySound(SOUND_MOUSE_UP);
        return;
    }
    mWords.push_back(mDraggedWord);
    mDraggedWord.clear();
    std::sort(mWords.begin(), mWords.end(), CompareWords);
    // The reject sound plays only for a drop on a fitting slot; a drop anywhere else returns the
    // word silently.
    if (tried)
        PlaySound(SOUND_ALCHEMY_EXPLOSION);
}

void WordCrossGameRoom::GameTick()
{
    // Every fifth tick, flashing cells step toward white. From kOrange (255,170,13), blue reaches
    // 255 after 35 steps and green after 43, so the fade lasts about 215 ticks.
    if (mUpdateCount % 5 == 0)
        for (WordCrossCell& cell : mGrid)
            if (cell.mFlashing && (cell.mColor.mRed < 255 || cell.mColor.mGreen < 255 || cell.mColor.mBlue < 255))
            {
                cell.mColor.mRed = std::min(cell.mColor.mRed + 1, 255);
                cell.mColor.mGreen = std::min(cell.mColor.mGreen + 2, 255);
                cell.mColor.mBlue = std::min(cell.mColor.mBlue + 7, 255);
            }
    // mWon keeps the win sound and the outro from starting twice.
    if (!mWon && mWords.empty() && !mDragging)
    {
        PlaySound(SOUND_MINI_GAME_OVER_WIN);
        mWon = true;
        StartStory(kCrossWordOutro, false);
        if (Lumo::GameServices* services = Lumo::GetGameServices())
            services->HideHUD();
    }
    // A word in hand keeps its slot open until it is dropped.
    if (!mWon && !mDragging && mUpdateCount % 10 == 0)
        ScanFullSlots();
}

// Each open slot is checked once, from its first cell.
void WordCrossGameRoom::ScanFullSlots()
{
    for (int row = 0; row < kRows; ++row)
        for (int column = 0; column < kColumns; ++column)
        {
            const WordCrossCell& cell = At(row, column);
            if (cell.mAcrossStart && cell.mAcrossActive)
                ScanSlot(row, column, true);
            if (cell.mDownStart && cell.mDownActive)
                ScanSlot(row, column, false);
        }
}

// Returns at the first empty cell, so only a fully shown slot counts. Exactly one matching list
// entry is removed, and the slot closes in that direction either way. Cells not yet flashing turn
// orange, or all cells do when the word was listed, so a word completed by crossings flashes like
// a placed one.
void WordCrossGameRoom::ScanSlot(int row, int column, bool across)
{
    const int length = across ? At(row, column).mAcrossLength : At(row, column).mDownLength;
    std::string word;
    for (int k = 0; k < length; ++k)
    {
        const int r = across ? row : row + k;
        const int c = across ? column + k : column;
        if (r >= kRows || c >= kColumns || At(r, c).mShown.empty())
            return;
        word += At(r, c).mShown;
    }
    const auto found = std::find(mWords.begin(), mWords.end(), word);
    const bool listed = found != mWords.end();
    if (listed)
        mWords.erase(found);
    for (int k = 0; k < length; ++k)
    {
        WordCrossCell& cell = across ? At(row, column + k) : At(row + k, column);
        (across ? cell.mAcrossActive : cell.mDownActive) = false;
        if (!cell.mFlashing || listed)
            cell.mColor = kOrange;
        cell.mFlashing = true;
    }
}

void WordCrossGameRoom::UpdateFraction(float delta)
{
    // When StoryStep returns true, a won game completes the room; otherwise the HUD switches to
    // list mode with its list emptied.
    if (!mPaused && StoryStep(delta))
    {
        Lumo::GameServices* services = Lumo::GetGameServices();
        if (mWon)
            CompleteRoom();
        else if (services)
        {
            services->SetHUD_HOListMode();
            services->ClearHUDHOList();
        }
    }
    MiniGameRoom::UpdateFraction(delta);
}

void WordCrossGameRoom::DrawLetter(Lumo::Graphics* g, const Lumo::Rect& rect, const std::string& letter,
                                   const Lumo::Color& color)
{
    Lumo::Font* font = g->GetFont();
    if (!font || letter.empty())
        return;
    // A caret starts a colour code: doubled, it stands for itself.
    const std::string text = letter == "^" ? std::string("^^") : letter;
    g->SetColor(color);
    // The baseline centres the glyphs. Example: y 100, height 40, ascent 20 and descent 5 give 100
    // + 55/2 = 127.
    const int baseline = rect.mY + (rect.mHeight + font->GetAscent() - font->GetDescent()) / 2;
    g->WriteString(text, rect.mX, baseline, rect.mWidth, 0);
}

// Grid tint precedence: while dragging, a non-flashing cell in an open slot of the held word's
// length is orange. Otherwise a flashing cell shows its fading colour, and a cell in no open slot
// is grey.
void WordCrossGameRoom::DrawGameLayer(Lumo::Graphics* g)
{
    Lumo::Image* tile = TileImage();
    Lumo::Image* gridTile = GridTileImage();
    if (!tile || !gridTile)
        return;
    Lumo::GraphicsStateScope scope(g);
    const int length = static_cast<int>(mDraggedWord.size());
    const int largeDescent = FONT_WORDCROSS_LARGE ? FONT_WORDCROSS_LARGE->GetDescent() : 0;
    const int smallDescent = FONT_ARIAL_12 ? FONT_ARIAL_12->GetDescent() : 0;
    auto drawTile = [g](Lumo::Image* image, int x, int y, const Lumo::Color* tint) {
        // Colourising is switched off after each tile so that the letters drawn next are not
        // tinted.
        g->SetColorizeImages(tint != nullptr);
        if (tint)
            g->SetColor(*tint);
        g->DrawImage(image, x, y, Lumo::Rect(0, 0, image->GetCelWidth(), image->GetCelHeight()));
        g->SetColorizeImages(false);
    };
    auto cellTextRect = [largeDescent](const Lumo::Rect& r) {
        // Moves the text down by 8 minus the large font's descent and widens it one pixel past the
        // tile.
        return Lumo::Rect(r.mX, r.mY + 8 - largeDescent, r.mWidth + 1, r.mHeight);
    };

    g->SetFont(FONT_WORDCROSS_LARGE);
    for (int row = 0; row < kRows; ++row)
        for (int column = 0; column < kColumns; ++column)
        {
            const WordCrossCell& cell = At(row, column);
            if (!cell.mIsLetter)
                continue;
            const Lumo::Rect r = CellRect(row, column);
            const bool active = cell.mAcrossActive || cell.mDownActive;
            const bool fitsHeld = (cell.mAcrossActive && cell.mAcrossLength == length) ||
                                  (cell.mDownActive && cell.mDownLength == length);
            const Lumo::Color* tint = nullptr;
            if (mDragging && !cell.mFlashing && fitsHeld)
                tint = &kOrange;
            else if (cell.mFlashing)
                tint = &cell.mColor;
            else if (!active)
                tint = &kGrey;
            drawTile(gridTile, r.mX, r.mY, tint);
            DrawLetter(g, cellTextRect(r), cell.mShown, kBlack);
        }

    g->SetFont(FONT_WORDCROSS);
    const int tileW = tile->GetCelWidth() - 1;
    // With no widget manager the pointer sits at (-1,-1), left of the list and the grid, so
    // nothing hovers.
    const Lumo::Point mouse = mWidgetManager ? Lumo::Point(mWidgetManager->mMouseX, mWidgetManager->mMouseY)
                                             : Lumo::Point(-1, -1);
    for (size_t k = 0; k < mWords.size(); ++k)
    {
        const Lumo::Rect row = ListRowRect(static_cast<int>(k));
        const bool hover = !mDragging && row.Contains(mouse.mX, mouse.mY);
        for (size_t i = 0; i < mWords[k].size(); ++i)
        {
            const int x = kListX + static_cast<int>(i) * tileW;
            drawTile(tile, x, row.mY, hover ? &kHover : nullptr);
            DrawLetter(g, Lumo::Rect(x, row.mY + 3 - smallDescent, tile->GetCelWidth(), tile->GetCelHeight() - 1),
                       mWords[k].substr(i, 1), kBlack);
        }
    }

    if (!mDragging)
        return;
    int row = 0;
    int column = 0;
    int startRow = 0;
    int startColumn = 0;
    bool across = true;
    // Over a slot the held word is previewed in place: green where the cell is empty or agrees,
    // and red, alternating every 50 ticks between the shown and the held letter, where they
    // differ.
    if (CellAt(mouse.mX, mouse.mY, row, column) && SlotFor(row, column, startRow, startColumn, across))
    {
        g->SetFont(FONT_WORDCROSS_LARGE);
        for (int k = 0; k < length; ++k)
        {
            const int r = across ? startRow : startRow + k;
            const int c = across ? startColumn + k : startColumn;
            if (r >= kRows || c >= kColumns)
                break;
            const Lumo::Rect rect = CellRect(r, c);
            const std::string& shown = At(r, c).mShown;
            const std::string held = LetterOf(mDraggedWord, k);
            drawTile(gridTile, rect.mX, rect.mY, nullptr);
            if (shown.empty() || shown == held)
                DrawLetter(g, cellTextRect(rect), held, kFoundGreen);
            else
                DrawLetter(g, cellTextRect(rect), mUpdateCount % 100 < 50 ? shown : held, kHeldRed);
        }
        return;
    }
    // Off the grid the word floats at the pointer plus the grab offset set in TakeWordAt.
    const int x = mouse.mX + mDragOffset.mX;
    const int y = mouse.mY + mDragOffset.mY;
    for (int i = 0; i < length; ++i)
    {
        const int lx = x + i * tileW;
        drawTile(tile, lx, y, nullptr);
        DrawLetter(g, Lumo::Rect(lx, y + 3 - smallDescent, tile->GetCelWidth(), tile->GetCelHeight() - 1),
                   LetterOf(mDraggedWord, i), kFoundGreen);
    }
}
} // namespace GameScreens

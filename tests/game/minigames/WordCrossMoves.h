#pragma once

#include "game/minigames/wordcross/WordCrossGameRoom.h"

#include <string>
#include <vector>

namespace MiniGameTest
{
// A word of the list and the square to drop it on.
struct WordCrossMove
{
    std::string mWord;
    int mRow;
    int mColumn;
};

// The moves of a player who takes a word that fits an open slot, in the order to try them: the
// drop square is one the drop reads in the slot's direction (across wins ties).
inline std::vector<WordCrossMove> WordCrossMoves(const GameScreens::WordCrossGameRoom& room)
{
    using GameScreens::WordCrossGameRoom;
    std::vector<WordCrossMove> moves;
    for (const std::string& word : room.GetWords())
    {
        const int length = static_cast<int>(word.size());
        for (int r = 0; r < WordCrossGameRoom::kRows; ++r)
            for (int c = 0; c < WordCrossGameRoom::kColumns; ++c)
            {
                const auto& cell = room.Cell(r, c);
                for (const bool across : {true, false})
                {
                    if (!(across ? cell.mAcrossStart && cell.mAcrossActive && cell.mAcrossLength == length
                                 : cell.mDownStart && cell.mDownActive && cell.mDownLength == length))
                        continue;
                    bool fits = true;
                    for (int k = 0; k < length; ++k)
                        fits = fits && room.Cell(across ? r : r + k, across ? c + k : c).mSolution ==
                                           word.substr(static_cast<size_t>(k), 1);
                    if (!fits)
                        continue;
                    int dr = r;
                    int dc = c;
                    for (int k = 0; k < length; ++k)
                    {
                        dr = across ? r : r + k;
                        dc = across ? c + k : c;
                        const auto& at = room.Cell(dr, dc);
                        if (across || !(at.mAcrossActive && at.mAcrossLength == length))
                            break;
                    }
                    moves.push_back({word, dr, dc});
                }
            }
    }
    return moves;
}
} // namespace MiniGameTest

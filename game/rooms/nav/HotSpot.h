#pragma once

#include "framework/base/types/Rect.h"

#include <string>
#include <vector>

namespace GameState
{
// A clickable polygon of a navigation scene: the Lua action a click runs, the text and cursor a
// hover shows. Only enabled hot spots with at least 3 points are ever hit.
class HotSpot
{
public:
    // The cursor codes; the file names them with the words of CursorWord.
    enum Cursor
    {
        kNone, kLeft, kRight, kUp, kDown, kBack, kForward, kPickup, kInteract, kDisabled, kCursorCount
    };

    virtual ~HotSpot() = default;

    virtual bool HitTestForward(const Lumo::TPoint<int>& point);
    virtual bool ContainsPoint(int x, int y);
    // The non-zero winding rule over the polygon closed by its first point.
    virtual bool WindingNumber(int x, int y);

    // The file's word for a code; empty outside the codes.
    static std::string CursorWord(int code);
    // The code of a word, letter case aside; 0 for any other word.
    static int CursorCode(const std::string& word);

    std::vector<Lumo::TPoint<int>> mPolygon;
    std::string mAction;
    std::string mMouseOverText;
    bool mEnabled = true;
    int mCursor = kNone;
};
} // namespace GameState

#pragma once

#include "framework/base/types/Rect.h"

#include <string>

namespace Lumo
{
class Color;
class Graphics;

// The abstract font every text drawing goes through. The text writer reads the metrics only
// through the operations, so a derived font may compute them.
class Font
{
public:
    int mAscent = 0;
    int mAscentPadding = 0;
    int mHeight = 0;
    int mLineSpacingOffset = 0;

    Font() = default;
    Font(const Font& other) = default;
    Font& operator=(const Font& other) = default;
    virtual ~Font();

    virtual int GetAscent();
    virtual int GetAscentPadding();
    virtual int GetDescent();
    virtual int GetHeight();
    virtual int GetLineSpacingOffset();
    // The distance between two baselines.
    virtual int GetLineSpacing();

    virtual int StringWidth(const std::string& theString);
    virtual int CharWidth(char theChar);
    // The width of a character drawn after thePrevChar (0 for none).
    virtual int CharWidthKern(char theChar, char thePrevChar);
    // Draws with the baseline starting at (theX, theY), in the caller's coordinates of g.
    virtual void DrawString(Graphics* g, int theX, int theY, const std::string& theString,
                            const Color& theColor, const Rect& theClipRect);

    virtual Font* Duplicate() = 0;
};
} // namespace Lumo

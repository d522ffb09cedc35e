/*
 * Draws and measures text in the current font, where inline colour codes change the colour
 * partway: a caret, six hex digits and one more character switch to that colour, "^^" gives a
 * literal caret, and a code reading "oldclr" switches to the colour passed in. WriteString splits
 * the text into runs between codes and draws each run at the summed width of the runs before it.
 * For centred or right-justified text it first calls itself to measure. WriteWordWrapped breaks
 * text to a rectangle's width and hands each line to WriteString, then puts mColor back as it was
 * before the call.
 */
#include "framework/graphics/Graphics.h"

#include "framework/graphics/Font.h"

#include <algorithm>
#include <cstdint>

namespace Lumo
{
namespace
{
// A colour code is a caret, six characters and a closing character.
constexpr int ColorCodeLength = 8;

// Returns the value of one hex digit in either case; any other character counts as 0, so a
// malformed code still gives a colour.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}

// The colour named by the six characters after the caret at thePos.
uint32_t CodeColor(const std::string& theString, size_t thePos, int theOldColor)
{
    // A code starting with 'o' is either "oldclr", giving theOldColor, or otherwise colour 0.
    if (theString[thePos + 1] == 'o')
        return theString.compare(thePos + 1, 6, "oldclr") == 0 ? static_cast<uint32_t>(theOldColor) : 0;
    uint32_t value = 0;
    // Packs the six digits high to low into 0xRRGGBB, so "ff8000" gives 0xFF8000; the caller makes
    // sure all six characters exist.
    for (size_t k = 1; k <= 6; ++k)
        value = (value << 4) | static_cast<uint32_t>(HexDigit(theString[thePos + k]));
    return value;
}
} // namespace

void Graphics::DrawString(const std::string& theString, int theX, int theY)
{
    // With no font nothing is drawn; the text goes out in mColor, clipped to mClipRect.
    if (mFont)
        mFont->DrawString(this, theX, theY, theString, mColor, mClipRect);
}

// Returns the width of the selected text with its codes left out. Justification 0 centres and 1
// right-aligns within theWidth; any other value draws from theX. theOffset and theLength pick a
// substring.
int Graphics::WriteString(const std::string& theString, int theX, int theY, int theWidth, int theJustification,
                          bool drawString, int theOffset, int theLength, int theOldColor)
{
    if (!mFont)
        return 0;
    // -1 means the colour current at the call.
    if (theOldColor == -1)
        theOldColor = static_cast<int>(mColor.ToInt());

    if (drawString && (theJustification == 0 || theJustification == 1))
    {
        // The measuring call passes justification -1 and drawString false, so it neither draws nor
        // measures again.
        const int width =
            WriteString(theString, theX, theY, theWidth, -1, false, theOffset, theLength, theOldColor);
        // With theWidth 100 and a measured width 60, centring adds 20 to theX and right alignment
        // adds 40.
        theX += theJustification == 0 ? (theWidth - width) / 2 : theWidth - width;
    }

    const int length = static_cast<int>(theString.size());
    // A negative offset starts at 0; a negative length, or one running past the end, reaches the
    // end of the string. The 64-bit sum keeps a large length from overflowing.
    const int offset = std::max(theOffset, 0);
    int end = length;
    if (theLength >= 0 && static_cast<int64_t>(offset) + theLength <= length)
        end = offset + theLength;

    std::string run;
    int runOffset = 0;
    // run gathers the characters since the last code; runOffset is the width of all runs already
    // flushed.
    int h = offset;
    while (h < end)
    {
        const char c = theString[static_cast<size_t>(h)];
        if (c == '^' && mWriteColoredString)
        {
            if (h + 1 < end && theString[static_cast<size_t>(h) + 1] == '^')
            {
                // The pair "^^" adds one caret to the run.
                run += '^';
                h += 2;
                continue;
            }
            // A code without room for all its characters ends the output at its caret.
            if (h > end - ColorCodeLength)
                break;
            const uint32_t code = CodeColor(theString, static_cast<size_t>(h), theOldColor);
            if (drawString)
            {
                // The pending run is drawn in the colour in force before the code, and the new
                // colour keeps the current alpha. mColor stays at the last code's colour when the
                // call returns.
                DrawString(run, theX + runOffset, theY);
                SetColor(Color(static_cast<int>((code >> 16) & 0xFF), static_cast<int>((code >> 8) & 0xFF),
                               static_cast<int>(code & 0xFF), mColor.mAlpha));
            }
            // Widths add up in measure mode too, so the measuring pass returns the same width the
            // drawing pass covers.
            runOffset += mFont->StringWidth(run);
            run.clear();
            h += ColorCodeLength;
            continue;
        }
        run += c;
        ++h;
    }
    if (drawString)
        DrawString(run, theX + runOffset, theY);
    return runOffset + mFont->StringWidth(run);
}

void Graphics::DrawColorCodedString(const std::string& theString, int theX, int theY, int theOldColor)
{
    WriteString(theString, theX, theY, -1, -1, true, 0, -1, theOldColor);
}

// Returns the height of the wrapped text. theLastWidth, when given, is read as the first line's
// indent and gets back the width of the last line. theMaxWidth gets the widest line. theMaxChars
// stops drawing at that character index but not measuring.
int Graphics::WriteWordWrapped(const Rect& theRect, const std::string& theLine, int theLineSpacing,
                               int theJustification, int* theMaxWidth, int theMaxChars, int* theLastWidth)
{
    if (!mFont)
        return 0;
    const Color saved = mColor;
    // An opaque colour goes on as 0x00RRGGBB: packed opaque white would read as -1, "no colour".
    uint32_t packed = mColor.ToInt();
    if ((packed >> 24) == 0xFF)
        packed &= 0x00FFFFFF;
    const int oldColor = static_cast<int>(packed);
    // -1 takes the font's line spacing.
    if (theLineSpacing == -1)
        theLineSpacing = mFont->GetLineSpacing();

    const int length = static_cast<int>(theLine.size());
    const int firstIndent = theLastWidth ? *theLastWidth : 0;
    int maxWidth = 0;
    int lastWidth = firstIndent;
    // lineY is the first line's baseline, measured from the rectangle's top.
    int lineY = mFont->GetAscent() - mFont->GetAscentPadding();
    bool firstLine = true;

    // Draws (unless skipped by the caller's baseline test) and measures one line.
    auto writeLine = [&](int theStart, int theCount, bool draw) {
        // Only the first line starts at the indent.
        const int indent = firstLine ? firstIndent : 0;
        int count = theCount;
        // Drops the characters at or past theMaxChars; a line wholly past the limit draws nothing.
        if (theMaxChars >= 0)
            count = std::max(0, std::min(count, theMaxChars - theStart));
        if (draw && count > 0)
            WriteString(theLine, theRect.mX + indent, theRect.mY + lineY, theRect.mWidth - indent, theJustification,
                        true, theStart, count, oldColor);
        if (theMaxWidth || theLastWidth)
        {
            // Measured on the full line, not the clipped count, so the reported widths do not
            // depend on theMaxChars.
            lastWidth = indent + WriteString(theLine, 0, 0, -1, -1, false, theStart, theCount, oldColor);
            maxWidth = std::max(maxWidth, lastWidth);
        }
        firstLine = false;
    };

    int i = 0;
    int lineStart = 0;
    int breakAt = -1;
    int lineWidth = firstIndent;
    char prev = 0;
    char c = 0;
    while (i < length)
    {
        c = theLine[static_cast<size_t>(i)];
        // A caret at the very end is measured as an ordinary character.
        if (c == '^' && mWriteColoredString && i + 1 < length)
        {
            if (theLine[static_cast<size_t>(i) + 1] == '^')
            {
                ++i; // the second caret is measured as an ordinary character
            }
            else
            {
                i += 8; // codes take no width
                continue;
            }
        }
        if (c == ' ')
        {
            breakAt = i;
        }
        else if (c == '\n')
        {
            breakAt = i;
            // A newline pushes the width past the limit so that the line breaks right here.
            lineWidth = theRect.mWidth + 1;
        }
        lineWidth += mFont->CharWidthKern(c, prev);
        prev = c;
        if (lineWidth <= theRect.mWidth)
        {
            ++i;
            continue;
        }

        // With a break point, the line ends before the space or newline, which is itself never
        // drawn.
        if (breakAt != -1)
        {
            // The baseline in device coordinates decides drawing: a line is drawn only while its
            // baseline lies within the clip rectangle extended one line spacing down, and it is
            // still measured otherwise.
            const int baseline = static_cast<int>(mTransY + static_cast<float>(theRect.mY + lineY));
            const bool visible =
                baseline >= mClipRect.mY && baseline < mClipRect.mY + mClipRect.mHeight + theLineSpacing;
            writeLine(lineStart, breakAt - lineStart, visible);
            i = breakAt + 1;
            // After a space the spaces that follow are skipped so the next line does not begin
            // with them; after a newline they are kept.
            if (c != '\n')
            {
                while (i < length && theLine[static_cast<size_t>(i)] == ' ')
                    ++i;
            }
        }
        else
        {
            // With no space so far the line is split mid-word at character i, which begins the
            // next line.
            if (i == lineStart)
                ++i; // a line holds at least one character
            writeLine(lineStart, i - lineStart, true);
        }
        lineY += theLineSpacing;
        lineStart = i;
        breakAt = -1;
        // Lines after the first start at zero width, with no indent.
        lineWidth = 0;
        prev = 0;
    }

    if (lineStart < length)
    {
        writeLine(lineStart, length - lineStart, true);
        lineY += theLineSpacing;
    }
    else if (c == '\n')
    {
        lastWidth = 0; // the empty line after a trailing newline
        lineY += theLineSpacing;
    }

    mColor = saved;
    if (theMaxWidth)
        *theMaxWidth = maxWidth;
    if (theLastWidth)
        *theLastWidth = lastWidth;
    // lineY ends one spacing past the last baseline. With ascent 12, no padding, spacing 15 and
    // descent 3, one line gives 27 - 15 + 3 = 15, and an empty string gives 12 - 15 + 3 = 0.
    return lineY - theLineSpacing + mFont->GetDescent();
}

int Graphics::GetWordWrappedHeight(int theWidth, const std::string& theLine, int theLineSpacing)
{
    // The layout runs on a separate Graphics holding only this font, so this object's colour and
    // state are not touched.
    Graphics measure(nullptr);
    measure.SetFont(mFont);
    return measure.WriteWordWrapped(Rect(0, 0, theWidth, 0), theLine, theLineSpacing, -1);
}
} // namespace Lumo

#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// The desktop's fonts, measured and drawn as the original system's GDI fonts were: a face chosen
// by family, weight and slant (the default sans face when the family is missing), a character
// height in pixels, ascent and descent from the face's Windows metrics, Windows-1252 bytes, whole
// pixel advances without kerning, and 8-bit coverage. Backed by fontconfig and FreeType.
namespace Platform
{
struct SystemFontDesc
{
    std::string mFamily;
    // The em height; 0 or less, or beyond MaxPixelHeight, gives a font that draws nothing.
    int mPixelHeight = 0;
    bool mBold = false;    // weight 700, else 400
    bool mItalic = false;
    bool mUnderline = false;
};

// A coverage target: 8 bits per pixel, row after row.
struct CoverageBitmap
{
    uint8_t* mPixels = nullptr;
    int mWidth = 0;
    int mHeight = 0;
    int mPitch = 0;
};

// One glyph as rendered: its coverage, mWidth x mHeight bytes row after row mPitch bytes apart,
// placed from the pen and the baseline. The pitch is the width rounded up to four, the columns
// past the width empty, so that a blend four pixels at a time needs no narrower rest.
struct GlyphCoverage
{
    const uint8_t* mPixels = nullptr;
    int mLeft = 0;  // from the pen to the bitmap's left edge
    int mTop = 0;   // from the baseline up to the bitmap's top row
    int mWidth = 0;
    int mHeight = 0;
    int mPitch = 0;
    int mAdvance = 0;
};

// Text this tall is no text of a screen; its glyphs alone would take gigabytes.
constexpr int MaxPixelHeight = 2048;

// One face at one size. Safe to use from several threads at once: each glyph is rendered once,
// under the font's own lock, and kept; a glyph once rendered is read without the lock.
class SystemFont
{
public:
    // Null only when no face at all can be opened.
    static std::shared_ptr<SystemFont> Open(const SystemFontDesc& theDesc);

    virtual ~SystemFont() = default;

    virtual int GetAscent() const = 0;
    virtual int GetDescent() const = 0;
    // Ascent plus descent.
    virtual int GetHeight() const = 0;
    // The face file that was opened, and its family name.
    virtual std::string GetFilePath() const = 0;
    virtual std::string GetFamilyName() const = 0;
    // The style the face lacks and the font makes up by emboldening or slanting its outlines.
    virtual bool IsSyntheticBold() const = 0;
    virtual bool IsSyntheticItalic() const = 0;

    // The sum of the characters' advances in pixels.
    virtual int TextWidth(std::string_view theText) = 0;
    // The advance of one character.
    virtual int CharAdvance(unsigned char theChar) = 0;
    // Lays the text's coverage over the bitmap, the pen starting at theX and the baseline at
    // theBaseline: each glyph covers what lies under it ("over" on coverage), clipped to the bitmap.
    virtual void DrawCoverage(std::string_view theText, int theX, int theBaseline, const CoverageBitmap& theBitmap) = 0;
    // The font's glyphs indexed by character, those of theText rendered: the entries of its
    // characters never change again, so the caller reads them without a lock while the font lives.
    virtual const GlyphCoverage* Glyphs(std::string_view theText) = 0;
};
} // namespace Platform

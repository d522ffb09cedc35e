/*
 * Opens a desktop font by asking fontconfig for the file that best matches a family, weight and
 * slant, retrying with the sans-serif match, and wraps the FreeType face in a font object. The
 * font takes its ascent, descent and underline from the face when built, then renders each
 * Windows-1252 character's glyph on first use into its own coverage buffer and publishes it
 * through an atomic flag. Width queries sum a table of kept advances, and drawing lays the kept
 * coverage over the caller's bitmap. Opening fonts and dropping faces share one global lock, while
 * rendering takes the font's own lock.
 */
#include "platform/SystemFont.h"

#include "platform/Windows1252.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace Platform
{
namespace
{
// FreeType's library object and fontconfig's configuration serve every thread; creating and
// dropping faces goes through this lock, using a face through the face's own.
std::mutex gLibraryMutex;
FT_Library gLibrary = nullptr;

// Made on first use. Open is the only path here and it holds gLibraryMutex. A failed
// initialisation leaves the library null, so the next call tries again.
FT_Library Library()
{
    if (!gLibrary && FT_Init_FreeType(&gLibrary) != 0)
        gLibrary = nullptr;
    return gLibrary;
}

// A font file and the index of the face inside it, since one file may hold several faces.
struct FaceFile
{
    std::string mPath;
    int mIndex = 0;
};

// The face fontconfig matches for the family, weight and slant; empty when it finds none.
FaceFile MatchFace(const std::string& theFamily, bool bold, bool italic)
{
    FaceFile found;
    // The static local runs the setup once per process. If it fails, every later match returns an
    // empty path.
    static const bool initialized = [] {
        if (!FcInit())
            return false;
        // Its caches are freed only on request: at exit, before the leak check runs.
        std::atexit(FcFini);
        return true;
    }();
    if (!initialized)
        return found;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(theFamily.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Configuration rules and defaults fill in the properties the pattern leaves open, so that
    // FcFontMatch can rank the candidates.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    if (match)
    {
        FcChar8* file = nullptr;
        int index = 0;
        // The string belongs to the match, so it is copied into found before FcPatternDestroy
        // frees it.
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
        {
            found.mPath = reinterpret_cast<const char*>(file);
            if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch)
                found.mIndex = index;
        }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return found;
}

// Halves round upward: 2.5 gives 3, and -2.5 gives -2.
int RoundToInt(double theValue)
{
    return static_cast<int>(std::floor(theValue + 0.5));
}

class FreeTypeFont : public SystemFont
{
public:
    FreeTypeFont(FT_Face theFace, const SystemFontDesc& theDesc, const std::string& thePath)
        : mFace(theFace), mDesc(theDesc), mPath(thePath)
    {
        // Every entry starts marked not rendered, so the first TextWidth call over any character
        // takes the rendering path.
        for (std::atomic<uint64_t>& advance : mAdvances)
            advance.store(kNotRendered, std::memory_order_relaxed);
        // Styles are only made up when the face does not already carry them.
        mSyntheticBold = theDesc.mBold && !(theFace->style_flags & FT_STYLE_FLAG_BOLD);
        mSyntheticItalic = theDesc.mItalic && !(theFace->style_flags & FT_STYLE_FLAG_ITALIC);
        // A height outside the range leaves mScalable false. Render then draws nothing, each
        // advance is 0, and ascent and descent stay 0.
        if (theDesc.mPixelHeight <= 0 || theDesc.mPixelHeight > MaxPixelHeight)
            return;
        mScalable = FT_Set_Pixel_Sizes(mFace, 0, static_cast<FT_UInt>(theDesc.mPixelHeight)) == 0;
        // Pixels per font unit. For example, a height of 16 at 2048 units per em gives 0.0078125,
        // so a usWinAscent of 1854 becomes 14.48, which rounds to 14. The max keeps a zero
        // units_per_EM from dividing by zero.
        const double scale = static_cast<double>(theDesc.mPixelHeight) / std::max<int>(mFace->units_per_EM, 1);
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(mFace, FT_SFNT_OS2));
        // The OS/2 table's Windows ascent and descent are preferred. A table FreeType marks with
        // version 0xFFFF, or a zero sum, falls back to the face's ascender and descender.
        if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0)
        {
            mAscent = RoundToInt(os2->usWinAscent * scale);
            mDescent = RoundToInt(os2->usWinDescent * scale);
        }
        else
        {
            mAscent = RoundToInt(mFace->ascender * scale);
            // The face's descender lies below the baseline and is negative, so it is negated into
            // a positive descent.
            mDescent = RoundToInt(-mFace->descender * scale);
        }
        // A negative underline position means below the baseline, so negating it gives the
        // distance down. Both values are kept at 1 or more so that the line is drawn at all.
        mUnderlineTop = std::max(1, RoundToInt(-mFace->underline_position * scale));
        mUnderlineHeight = std::max(1, RoundToInt(mFace->underline_thickness * scale));
    }

    ~FreeTypeFont() override
    {
        std::lock_guard<std::mutex> lock(gLibraryMutex);
        FT_Done_Face(mFace);
    }

    int GetAscent() const override { return mAscent; }
    int GetDescent() const override { return mDescent; }
    int GetHeight() const override { return mAscent + mDescent; }
    std::string GetFilePath() const override { return mPath; }
    std::string GetFamilyName() const override { return mFace->family_name ? mFace->family_name : ""; }
    bool IsSyntheticBold() const override { return mSyntheticBold; }
    bool IsSyntheticItalic() const override { return mSyntheticItalic; }

    // One pass over the kept advances without a test per character: an entry not rendered yet
    // carries a bit above the advance's 32, so the bits of all entries together tell whether the
    // sum holds for the text; when not, its glyphs are rendered and the sum taken again.
    int TextWidth(std::string_view theText) override
    {
        auto entry = [this, &theText](size_t i) {
            return mAdvances[static_cast<unsigned char>(theText[i])].load(std::memory_order_relaxed);
        };
        // Four sums side by side, so that no add waits on the one before.
        uint64_t sum = 0, sum2 = 0, sum3 = 0, sum4 = 0, bits = 0;
        size_t i = 0;
        for (; i + 4 <= theText.size(); i += 4)
        {
            const uint64_t e = entry(i), e2 = entry(i + 1), e3 = entry(i + 2), e4 = entry(i + 3);
            sum += e;
            sum2 += e2;
            sum3 += e3;
            sum4 += e4;
            bits |= (e | e2) | (e3 | e4);
        }
        for (; i < theText.size(); ++i)
        {
            const uint64_t e = entry(i);
            sum += e;
            bits |= e;
        }
        // For example, take "AB" with A rendered at advance 9 and B not rendered. The entries are
        // 9 and 1<<32, so bits has bit 32 set. Both glyphs are then made ready and their advances
        // are summed again from mGlyphs.
        if (bits & kNotRendered)
        {
            const GlyphCoverage* glyphs = Glyphs(theText);
            uint32_t width = 0;
            for (char c : theText)
                width += static_cast<uint32_t>(glyphs[static_cast<unsigned char>(c)].mAdvance);
            return static_cast<int>(width);
        }
        // Advances are stored as unsigned 32-bit values, so keeping the low 32 bits of the sum
        // gives the same total as adding them as ints.
        return static_cast<int>(static_cast<uint32_t>((sum + sum2) + (sum3 + sum4)));
    }

    int CharAdvance(unsigned char theChar) override
    {
        const char c = static_cast<char>(theChar);
        // Only this one character is rendered when it is missing.
        return Glyphs(std::string_view(&c, 1))[theChar].mAdvance;
    }

    void DrawCoverage(std::string_view theText, int theX, int theBaseline, const CoverageBitmap& theBitmap) override
    {
        // Without a target, nothing is drawn and no glyph is rendered.
        if (!theBitmap.mPixels)
            return;
        const GlyphCoverage* glyphs = Glyphs(theText);
        int pen = theX;
        for (char c : theText)
        {
            const GlyphCoverage& glyph = glyphs[static_cast<unsigned char>(c)];
            Cover(glyph.mPixels, glyph.mPitch, glyph.mWidth, glyph.mHeight, pen + glyph.mLeft,
                  theBaseline - glyph.mTop, theBitmap);
            pen += glyph.mAdvance;
        }
        // The underline runs from theX to where the pen ended. It is drawn as mUnderlineHeight
        // strips of one row each, starting mUnderlineTop below the baseline. That is why a source
        // pitch of 0 is enough.
        if (mDesc.mUnderline && pen > theX)
        {
            const std::vector<uint8_t> line(static_cast<size_t>(pen - theX), 255);
            for (int row = 0; row < mUnderlineHeight; ++row)
                Cover(line.data(), 0, pen - theX, 1, theX, theBaseline + mUnderlineTop + row, theBitmap);
        }
    }

    // A rendered glyph is published by its flag; the lock is taken only while some are missing.
    const GlyphCoverage* Glyphs(std::string_view theText) override
    {
        for (char c : theText)
        {
            // The fast path: when every character is already ready, no lock is taken.
            if (!mReady[static_cast<unsigned char>(c)].load(std::memory_order_acquire))
            {
                // Once one character is found missing, the whole text is rendered under the lock
                // in one pass, and then the scan stops.
                std::lock_guard<std::mutex> lock(mMutex);
                for (char missing : theText)
                {
                    const unsigned char index = static_cast<unsigned char>(missing);
                    // The flag is checked again because another thread may have rendered this
                    // glyph between the check outside the lock and taking it.
                    if (!mReady[index].load(std::memory_order_relaxed))
                    {
                        Render(index);
                        // The glyph and its advance are written before the release store. A reader
                        // whose acquire load sees the flag therefore also sees both.
                        mAdvances[index].store(static_cast<uint32_t>(mGlyphs[index].mAdvance),
                                               std::memory_order_relaxed);
                        mReady[index].store(true, std::memory_order_release);
                    }
                }
                break;
            }
        }
        return mGlyphs;
    }

private:
    // "Over" on coverage: what is already covered stays covered.
    static void Cover(const uint8_t* theSource, int theSourcePitch, int theWidth, int theHeight, int theX, int theY,
                      const CoverageBitmap& theBitmap)
    {
        // The glyph is clipped to the bitmap on each side. A glyph wholly outside leaves an empty
        // range and touches nothing.
        const int x0 = std::max(theX, 0), x1 = std::min(theX + theWidth, theBitmap.mWidth);
        const int y0 = std::max(theY, 0), y1 = std::min(theY + theHeight, theBitmap.mHeight);
        for (int y = y0; y < y1; ++y)
        {
            const uint8_t* src = theSource + static_cast<ptrdiff_t>(y - theY) * theSourcePitch + (x0 - theX);
            uint8_t* dst = theBitmap.mPixels + static_cast<ptrdiff_t>(y) * theBitmap.mPitch;
            for (int x = x0; x < x1; ++x, ++src)
            {
                const unsigned a = *src;
                if (a)
                    dst[x] = static_cast<uint8_t>(dst[x] + (a * (255u - dst[x]) + 127u) / 255u);
            }
        }
    }

private:
    // Under mMutex, once per glyph.
    void Render(unsigned char theChar)
    {
        GlyphCoverage& glyph = mGlyphs[theChar];
        // Without a usable size, every field stays zero, so the glyph draws nothing and has an
        // advance of 0.
        if (!mScalable)
            return;
        // The byte is mapped to its Unicode code point. A character the face lacks gets glyph
        // index 0.
        const FT_UInt index = FT_Get_Char_Index(mFace, Windows1252ToCodePoint(theChar));
        // Bitmaps are refused so that the slot holds an outline, which the oblique and embolden
        // steps work on.
        if (FT_Load_Glyph(mFace, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0)
            return;
        FT_GlyphSlot slot = mFace->glyph;
        if (mSyntheticItalic)
            FT_GlyphSlot_Oblique(slot);
        if (mSyntheticBold)
            FT_GlyphSlot_Embolden(slot);
        // The advance is in 26.6 fixed point, and adding 32 rounds it. For example, 600 (9.375 px)
        // becomes 632>>6 = 9. It is set before rendering, so a failed render still keeps the
        // advance.
        glyph.mAdvance = static_cast<int>((slot->advance.x + 32) >> 6);
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
            return;
        const FT_Bitmap& bitmap = slot->bitmap;
        // The pitch is rounded up to a multiple of four, so a width of 13 gets a pitch of 16. The
        // assign zero-fills the padding columns.
        const size_t pitch = (static_cast<size_t>(bitmap.width) + 3) & ~size_t(3);
        std::vector<uint8_t>& coverage = mCoverage[theChar];
        coverage.assign(pitch * bitmap.rows, 0);
        for (unsigned y = 0; y < bitmap.rows; ++y)
        {
            const uint8_t* row = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
            std::copy(row, row + bitmap.width, coverage.begin() + static_cast<ptrdiff_t>(y * pitch));
        }
        // This points into mCoverage[theChar], which is filled only here, once per glyph, so the
        // pointer holds for the font's lifetime.
        glyph.mPixels = coverage.data();
        glyph.mLeft = slot->bitmap_left;
        glyph.mTop = slot->bitmap_top;
        glyph.mWidth = static_cast<int>(bitmap.width);
        glyph.mHeight = static_cast<int>(bitmap.rows);
        glyph.mPitch = static_cast<int>(pitch);
    }

    FT_Face mFace;
    SystemFontDesc mDesc;
    std::string mPath;
    bool mScalable = false;
    bool mSyntheticBold = false;
    bool mSyntheticItalic = false;
    int mAscent = 0;
    int mDescent = 0;
    int mUnderlineTop = 1;
    int mUnderlineHeight = 1;
    std::mutex mMutex;
    GlyphCoverage mGlyphs[256];
    // Each character's advance as 32 bits, or kNotRendered before its glyph is.
    static constexpr uint64_t kNotRendered = uint64_t(1) << 32;
    std::atomic<uint64_t> mAdvances[256];
    std::vector<uint8_t> mCoverage[256];  // the glyphs' pixels
    std::atomic<bool> mReady[256] = {};
};

// Returns null when the library cannot be made, when no file was matched (empty path), or when
// FreeType cannot open the face.
FT_Face OpenFace(const FaceFile& theFile)
{
    FT_Face face = nullptr;
    FT_Library library = Library();
    if (!library || theFile.mPath.empty() || FT_New_Face(library, theFile.mPath.c_str(), theFile.mIndex, &face) != 0)
        return nullptr;
    return face;
}
} // namespace

std::shared_ptr<SystemFont> SystemFont::Open(const SystemFontDesc& theDesc)
{
    // The whole lookup runs under the library lock, because fontconfig and the FreeType library
    // are shared by every font.
    std::lock_guard<std::mutex> lock(gLibraryMutex);
    FaceFile file = MatchFace(theDesc.mFamily, theDesc.mBold, theDesc.mItalic);
    FT_Face face = OpenFace(file);
    if (!face)
    {
        // The fallback keeps the requested weight and slant.
        file = MatchFace("sans-serif", theDesc.mBold, theDesc.mItalic);
        face = OpenFace(file);
    }
    if (!face)
        return nullptr;
    // The path given to the font is that of the file actually opened, which may be the fallback's.
    return std::make_shared<FreeTypeFont>(face, theDesc, file.mPath);
}
} // namespace Platform

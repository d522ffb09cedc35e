#include "framework/media/SysFont.h"

#include "framework/graphics/DDImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/media/FontData.h"
#include "framework/media/ImageFont.h"
#include "framework/media/MediaHost.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string_view>
#include <typeinfo>
#include <vector>

namespace Lumo
{
namespace
{
// Points to pixels at the fixed 96 dots per inch, rounded; a size beyond int gives 0 (empty).
int PointsToPixels(int thePointSize)
{
    const int64_t product = static_cast<int64_t>(thePointSize) * 96;
    const int64_t pixels = product >= 0 ? (product + 36) / 72 : -((-product + 36) / 72);
    return pixels > INT_MAX || pixels < INT_MIN ? 0 : static_cast<int>(pixels);
}

// No text image or converted glyph sheet grows past this many pixels.
constexpr int64_t MaxTextImagePixels = int64_t(1) << 26;

// Three colour channels per pixel, the colour laid over with the coverage as GDI's anti-aliased
// text lays it.
struct ChannelBuffer
{
    std::vector<uint8_t> mPixels;
    explicit ChannelBuffer(size_t thePixels, uint8_t theFill) : mPixels(thePixels * 3, theFill) {}
};

void LayColor(ChannelBuffer& theBuffer, int theWidth, int theHeight, const Platform::CoverageBitmap& theMask,
              int theMaskX, int theMaskY, const uint8_t (&theColor)[3])
{
    for (int y = 0; y < theHeight; ++y)
    {
        const uint8_t* cover = theMask.mPixels + static_cast<ptrdiff_t>(y + theMaskY) * theMask.mPitch + theMaskX;
        uint8_t* dst = theBuffer.mPixels.data() + static_cast<size_t>(y) * theWidth * 3;
        for (int x = 0; x < theWidth; ++x, dst += 3)
        {
            const unsigned a = cover[x];
            if (!a)
                continue;
            for (int c = 0; c < 3; ++c)
                dst[c] = static_cast<uint8_t>((dst[c] * (255u - a) + theColor[c] * a + 127u) / 255u);
        }
    }
}

// One pixel from its two renderings: W over white, B over black.
uint32_t CombinePixel(const uint8_t* W, const uint8_t* B)
{
    if (W[0] == B[0] && W[1] == B[1] && W[2] == B[2])
        return 0xFF000000u | (uint32_t(W[0]) << 16) | (uint32_t(W[1]) << 8) | W[2];
    if (W[0] == 255 && W[1] == 255 && W[2] == 255 && B[0] == 0 && B[1] == 0 && B[2] == 0)
        return 0;
    int alpha = 255;
    uint32_t rgb[3];
    for (int c = 0; c < 3; ++c)
    {
        const int a = B[c] - W[c] + 255;
        rgb[c] = a > 0 ? std::min<uint32_t>(static_cast<uint32_t>(B[c] * 255 / a), 255u) : 0;
        alpha = std::min(alpha, a);
    }
    return (static_cast<uint32_t>(std::max(alpha, 0)) << 24) | (rgb[0] << 16) | (rgb[1] << 8) | rgb[2];
}
// The channels of a text colour, each held to 0..255; its alpha takes no part.
struct TextRgb
{
    uint8_t mChannels[3];
    explicit TextRgb(const Color& theColor)
    {
        auto channel = [](int theValue) { return static_cast<uint8_t>(std::clamp(theValue, 0, 255)); };
        mChannels[0] = channel(theColor.mRed);
        mChannels[1] = channel(theColor.mGreen);
        mChannels[2] = channel(theColor.mBlue);
    }
    uint32_t Key() const { return (uint32_t(mChannels[0]) << 16) | (uint32_t(mChannels[1]) << 8) | mChannels[2]; }
};

// One pass of one colour: each pixel depends on its coverage alone, so the 256 possible results
// are worked out once, by the same two renderings.
void FillColorTable(const TextRgb& theColor, uint32_t (&theTable)[256])
{
    for (unsigned a = 0; a < 256; ++a)
    {
        uint8_t overWhite[3], overBlack[3];
        for (int c = 0; c < 3; ++c)
        {
            const unsigned channel = theColor.mChannels[c];
            overWhite[c] = static_cast<uint8_t>((255u * (255u - a) + channel * a + 127u) / 255u);
            overBlack[c] = static_cast<uint8_t>((channel * a + 127u) / 255u);
        }
        theTable[a] = CombinePixel(overWhite, overBlack);
    }
}

// The tables of the colours text was drawn in lately on this thread (text comes in few colours).
const uint32_t* ColorTable(const TextRgb& theColor)
{
    struct Entry
    {
        uint32_t mKey = UINT32_MAX;
        uint32_t mTable[256];
    };
    thread_local Entry tEntries[4];
    thread_local unsigned tNext = 0;
    const uint32_t key = theColor.Key();
    for (Entry& entry : tEntries)
        if (entry.mKey == key)
            return entry.mTable;
    Entry& entry = tEntries[tNext++ % 4];
    entry.mKey = key;
    FillColorTable(theColor, entry.mTable);
    return entry.mTable;
}

// Coverage laid out for glyphs drawn together, kept on each thread so that text allocates only
// while it meets lines larger than any before.
std::vector<uint8_t>& CoverageScratch(size_t theBytes)
{
    thread_local std::vector<uint8_t> tScratch;
    if (tScratch.size() < theBytes)
        tScratch.resize(theBytes);
    std::fill(tScratch.begin(), tScratch.begin() + static_cast<ptrdiff_t>(theBytes), 0);
    return tScratch;
}
} // namespace

SysFont::SysFont(MediaHost* theApp, const std::string& theFace, int thePointSize, int, bool bold, bool italics,
                 bool underline)
    : mApp(theApp)
{
    Init(theFace, thePointSize, bold, italics, underline);
}

SysFont::SysFont(const std::string& theFace, int thePointSize, bool bold, bool italics, bool underline)
    : mApp(gMediaHost.load())
{
    Init(theFace, thePointSize, bold, italics, underline);
}

SysFont::SysFont(const SysFont& other)
    : Font(other), mApp(other.mApp), mDesc(other.mDesc), mSystemFont(other.mSystemFont)
{
}

SysFont::~SysFont() = default;

void SysFont::Init(const std::string& theFace, int thePointSize, bool bold, bool italics, bool underline)
{
    mDesc.mFamily = theFace;
    mDesc.mPixelHeight = PointsToPixels(thePointSize);
    mDesc.mBold = bold;
    mDesc.mItalic = italics;
    mDesc.mUnderline = underline;
    mSystemFont = Platform::SystemFont::Open(mDesc);
    if (mSystemFont)
    {
        mAscent = mSystemFont->GetAscent();
        mHeight = mSystemFont->GetHeight();
    }
}

Font* SysFont::Duplicate()
{
    return new SysFont(*this);
}

int SysFont::StringWidth(const std::string& theString)
{
    return mSystemFont ? mSystemFont->TextWidth(theString) : 0;
}

std::unique_ptr<MemoryImage> SysFont::CreateTextImage(const std::string& theString, const Color& theColor,
                                                      ImageHost* theHost)
{
    const int w = StringWidth(theString), h = mHeight;
    if (!mSystemFont || w <= 0 || h <= 0 || static_cast<int64_t>(w) * h > MaxTextImagePixels)
        return nullptr;

    // The text's coverage once, with a margin for the shadow and bold passes that lie beside it.
    const int maskWidth = w + 4, maskHeight = h + 3;
    std::vector<uint8_t> coverage(static_cast<size_t>(maskWidth) * maskHeight, 0);
    const Platform::CoverageBitmap mask{coverage.data(), maskWidth, maskHeight, maskWidth};
    mSystemFont->DrawCoverage(theString, 2, 1 + mAscent, mask);

    auto text = std::make_unique<MemoryImage>(theHost);
    text->Create(w, h);
    uint32_t* bits = text->GetBits();
    const uint8_t black[3] = {0, 0, 0};
    const TextRgb rgb(theColor);
    const uint8_t(&color)[3] = rgb.mChannels;

    if (!mDrawShadow && !mSimulateBold)
    {
        const uint32_t* byCoverage = ColorTable(rgb);
        for (int y = 0; y < h; ++y)
        {
            const uint8_t* cover = coverage.data() + static_cast<size_t>(y + 1) * maskWidth + 2;
            uint32_t* row = bits + static_cast<size_t>(y) * w;
            for (int x = 0; x < w; ++x)
                row[x] = byCoverage[cover[x]];
        }
        text->BitsChanged();
        return text;
    }

    // The text over white and over black, as the two device bitmaps receive it.
    const size_t pixels = static_cast<size_t>(w) * h;
    ChannelBuffer overWhite(pixels, 255), overBlack(pixels, 0);
    // Text drawn at (dx, dy) of the bitmap reads the mask at (x + 2 - dx, y + 1 - dy).
    auto lay = [&](int theDx, int theDy, const uint8_t(&theRgb)[3]) {
        LayColor(overWhite, w, h, mask, 2 - theDx, 1 - theDy, theRgb);
        LayColor(overBlack, w, h, mask, 2 - theDx, 1 - theDy, theRgb);
    };
    if (mDrawShadow)
    {
        lay(1, 1, black);
        if (mSimulateBold)
            lay(2, 1, black);
    }
    lay(0, 0, color);
    if (mSimulateBold)
        lay(1, 0, color);

    for (size_t i = 0; i < pixels; ++i)
        bits[i] = CombinePixel(&overWhite.mPixels[i * 3], &overBlack.mPixels[i * 3]);
    text->BitsChanged();
    return text;
}

bool SysFont::DrawGlyphs(Graphics* g, MemoryImage* theDest, int theX, int theY, const std::string& theString,
                         const Color& theColor)
{
    if (!mSystemFont)
        return false;
    const Platform::GlyphCoverage* glyphs = mSystemFont->Glyphs(theString);
    int w = 0;
    for (char c : theString)
        w += glyphs[static_cast<unsigned char>(c)].mAdvance;
    const int h = mHeight;
    if (w <= 0 || h <= 0 || static_cast<int64_t>(w) * h > MaxTextImagePixels)
        return false;

    // The text image's place, clipped as drawing it would clip it.
    const int x = g->TransX(theX), y = g->TransY(theY - mAscent);
    const Rect visible =
        Rect(x, y, w, h).Intersection(g->mClipRect).Intersection(Rect(0, 0, theDest->mWidth, theDest->mHeight));
    if (visible.mWidth <= 0 || visible.mHeight <= 0)
        return true;
    const int64_t baseline = static_cast<int64_t>(y) + mAscent;
    const uint32_t* colors = ColorTable(TextRgb(theColor));

    // Each glyph's box within the visible part, walked in the string's order.
    struct Box
    {
        int mLeft, mTop, mRight, mBottom; // empty when mLeft >= mRight
    };
    auto boxOf = [&](const Platform::GlyphCoverage& glyph, int64_t pen) {
        const int64_t left = x + pen + glyph.mLeft, top = baseline - glyph.mTop;
        return Box{static_cast<int>(std::max<int64_t>(left, visible.mX)),
                   static_cast<int>(std::max<int64_t>(top, visible.mY)),
                   static_cast<int>(std::min<int64_t>(left + glyph.mWidth, visible.mX + visible.mWidth)),
                   static_cast<int>(std::min<int64_t>(top + glyph.mHeight, visible.mY + visible.mHeight))};
    };
    auto forEachBox = [&](auto theVisit) {
        int64_t pen = 0;
        for (size_t i = 0; i < theString.size(); ++i)
        {
            const Platform::GlyphCoverage& glyph = glyphs[static_cast<unsigned char>(theString[i])];
            const Box box = boxOf(glyph, pen);
            if (box.mLeft < box.mRight && box.mTop < box.mBottom && !theVisit(i, pen, box))
                return;
            pen += glyph.mAdvance;
        }
    };

    // Glyphs whose columns meet are laid together, in order, as the text image lays them: runs of
    // such glyphs are clusters. A glyph reaching back past its cluster into an earlier one is
    // rare (a wide overhang); then the whole line is laid at once.
    int maxRight = INT_MIN, clusterLeft = INT_MIN;
    bool reachesBack = false;
    forEachBox([&](size_t, int64_t, const Box& box) {
        if (box.mLeft >= maxRight)
            clusterLeft = box.mLeft;
        else if (box.mLeft < clusterLeft)
            reachesBack = true;
        maxRight = std::max(maxRight, box.mRight);
        return !reachesBack;
    });

    // Lays glyphs first .. last (pen at the first) over the area and blends it.
    auto layTogether = [&](size_t theFirst, size_t theLast, int64_t thePen, const Box& theArea) {
        const int width = theArea.mRight - theArea.mLeft, height = theArea.mBottom - theArea.mTop;
        std::vector<uint8_t>& coverage = CoverageScratch(static_cast<size_t>(width) * height);
        const Platform::CoverageBitmap bitmap{coverage.data(), width, height, width};
        mSystemFont->DrawCoverage(std::string_view(theString).substr(theFirst, theLast - theFirst + 1),
                                  static_cast<int>(x + thePen - theArea.mLeft),
                                  static_cast<int>(baseline - theArea.mTop), bitmap);
        theDest->BltMaskColors(coverage.data(), width, height, theArea.mLeft, theArea.mTop, Rect(0, 0, width, height),
                               colors);
    };
    if (reachesBack)
    {
        layTogether(0, theString.size() - 1, 0,
                    Box{visible.mX, visible.mY, visible.mX + visible.mWidth, visible.mY + visible.mHeight});
        return true;
    }

    // Glyphs alone go to the image in series: their own coverage is what the text image holds
    // there. A glyph not cut on the right takes its empty columns up to its pitch where they lie
    // in the visible part: they change no pixel, and whole blocks of four blend faster.
    constexpr int kSeries = 64;
    MaskPlace series[kSeries];
    int seriesLength = 0;
    auto drawSeries = [&] {
        theDest->BltMaskColorsPlaces(series, seriesLength, colors);
        seriesLength = 0;
    };
    const int visibleRight = visible.mX + visible.mWidth;
    size_t first = 0, last = 0;
    int64_t firstPen = 0;
    Box cluster{0, 0, INT_MIN, 0};
    auto flush = [&] {
        if (cluster.mLeft >= cluster.mRight)
            return;
        if (first != last)
        {
            layTogether(first, last, firstPen, cluster);
            return;
        }
        const Platform::GlyphCoverage& glyph = glyphs[static_cast<unsigned char>(theString[first])];
        const int64_t left = x + firstPen + glyph.mLeft, top = baseline - glyph.mTop;
        int right = cluster.mRight;
        if (right == left + glyph.mWidth)
            right = static_cast<int>(std::min<int64_t>(left + glyph.mPitch, visibleRight));
        if (seriesLength == kSeries)
            drawSeries();
        series[seriesLength++] = {glyph.mPixels, glyph.mPitch, glyph.mHeight, cluster.mLeft, cluster.mTop,
                                  Rect(static_cast<int>(cluster.mLeft - left), static_cast<int>(cluster.mTop - top),
                                       right - cluster.mLeft, cluster.mBottom - cluster.mTop)};
    };
    forEachBox([&](size_t i, int64_t pen, const Box& box) {
        if (box.mLeft >= cluster.mRight)
        {
            flush();
            first = i;
            firstPen = pen;
            cluster = box;
        }
        else
        {
            cluster = Box{cluster.mLeft, std::min(cluster.mTop, box.mTop), std::max(cluster.mRight, box.mRight),
                          std::max(cluster.mBottom, box.mBottom)};
        }
        last = i;
        return true;
    });
    flush();
    drawSeries();
    return true;
}

void SysFont::DrawString(Graphics* g, int theX, int theY, const std::string& theString, const Color& theColor,
                         const Rect&)
{
    auto* dest = dynamic_cast<MemoryImage*>(g->mDestImage);
    if (!dest || dest->mWidth <= 0 || dest->mHeight <= 0)
        return;
    // A plain software image draws nothing but pixels: the glyphs go straight onto it.
    if (typeid(*dest) == typeid(MemoryImage) && !mDrawShadow && !mSimulateBold && !mDesc.mUnderline)
    {
        DrawGlyphs(g, dest, theX, theY, theString, theColor);
        return;
    }
    auto* surfaceImage = dynamic_cast<DDImage*>(dest);
    if (surfaceImage && !surfaceImage->GetSurface())
        return;
    // So does a display image that draws in place, one pixel lower as below, with its surface
    // locked once for the line.
    if (surfaceImage && typeid(*dest) == typeid(DDImage) && !mDrawShadow && !mSimulateBold && !mDesc.mUnderline &&
        surfaceImage->BltsInPlace() && surfaceImage->LockSurface())
    {
        const bool drawn = DrawGlyphs(g, dest, theX, theY + 1, theString, theColor);
        surfaceImage->UnlockSurface();
        if (drawn)
            surfaceImage->DeleteAllNonSurfaceData();
        return;
    }
    std::unique_ptr<MemoryImage> text = CreateTextImage(theString, theColor, dest->mApp);
    if (!text)
        return;

    GraphicsStateScope state(g);
    g->SetColorizeImages(false);
    g->SetDrawMode(DrawModeNormal);
    if (surfaceImage)
    {
        // GDI text on a surface stands one pixel lower; the surface then holds the pixels.
        g->DrawImage(text.get(), theX, theY - mAscent + 1);
        surfaceImage->DeleteAllNonSurfaceData();
    }
    else
    {
        g->DrawImage(text.get(), theX, theY - mAscent);
    }
}

ImageFont* SysFont::CreateImageFont()
{
    const int a = CharWidth('W'), b = mHeight;
    const int cell = 2 * a, x0 = 2 * a / 4, y0 = b / 2;
    int64_t sheetWidth = static_cast<int64_t>(514) * a, sheetHeight = static_cast<int64_t>(2) * b;
    if (a <= 0 || b <= 0 || sheetWidth * sheetHeight > MaxTextImagePixels)
        sheetWidth = sheetHeight = 0;

    auto* image = mApp ? new MemoryImage(mApp) : new MemoryImage();
    image->Create(static_cast<int>(sheetWidth), static_cast<int>(sheetHeight));
    if (sheetWidth > 0 && mSystemFont)
    {
        std::vector<uint8_t> coverage(static_cast<size_t>(sheetWidth * sheetHeight), 0);
        const Platform::CoverageBitmap sheet{coverage.data(), static_cast<int>(sheetWidth),
                                             static_cast<int>(sheetHeight), static_cast<int>(sheetWidth)};
        for (int i = 0; i < 256; ++i)
            mSystemFont->DrawCoverage(std::string(1, static_cast<char>(i)), x0 + i * cell, y0 + mAscent, sheet);
        uint32_t* bits = image->GetBits();
        for (size_t i = 0; i < coverage.size(); ++i)
            bits[i] = (static_cast<uint32_t>(coverage[i]) << 24) | 0x00FFFFFFu;
        image->BitsChanged();
    }

    ImageFont* font = ImageFont::ImageFontForSysFont(image);
    FontData* data = font->mFontData;
    data->mApp = mApp;
    data->mOwnedImages.emplace_back(image);
    FontLayerSpec& layer = data->mFontLayerList.back();
    layer.mAscent = mAscent;
    layer.mHeight = mHeight;
    for (int i = 0; i < 256; ++i)
    {
        FontCharEntry& entry = layer.mCharData[i];
        entry.mImageRect = sheetWidth > 0 ? Rect(i * cell, 0, cell, image->mHeight) : Rect();
        entry.mOffset = Point(-x0, -y0);
        entry.mWidth = CharWidth(static_cast<char>(i));
    }
    font->GenerateActiveLayers();
    font->mActiveListValid = true;
    return font;
}
} // namespace Lumo

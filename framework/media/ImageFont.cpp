/*
 * Lays out and draws bitmap-font strings. GenerateActiveLayers picks the layers that take part at
 * the current point size, scale and tags. When a layer's factor is not 1, it renders that layer's
 * glyphs into a scaled strip image. The width functions and DrawStringFull reach the layers
 * through EnsureActiveLayers, which rebuilds them after a setter has cleared mActiveListValid.
 * Drawing holds the font-drawing lock because it shares one static command pool, 256 order buckets
 * and a place array. It queues one command per character and layer, buckets them by draw order,
 * then sends neighbouring glyphs of one layer to the image in one call.
 */
#include "framework/media/ImageFont.h"

#include "framework/base/util/CriticalSection.h"
#include "framework/base/util/StringUtils.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/MemoryImageSource.h"
#include "framework/media/FontData.h"
#include "framework/media/MediaHost.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <typeinfo>

namespace Lumo
{
namespace
{
// One queued glyph draw.
struct FontDrawCommand
{
    // The series drawing reads this layer's mDrawColor, mScaledImage and draw mode; commands of
    // one layer that sit next to each other in a bucket are drawn in one call.
    const ActiveFontLayer* mLayer = nullptr; // its image, colour and mode
    // Where the top left of mSrcRect lands on the destination; when only ink is drawn, it is moved
    // by the ink rectangle's offset inside the cell.
    int mX = 0;
    int mY = 0;
    Rect mSrcRect;
    // Links the commands of one bucket in queue order, so within one order glyphs draw in string
    // order, then layer order.
    FontDrawCommand* mNext = nullptr;
};

// Shared by every string drawn, under the font-drawing lock: drawing allocates nothing. The
// buckets are empty between strings; a string empties those it filled.
FontDrawCommand gFontDrawCommandPool[FontDrawCommandPoolSize];
// Indexed by draw order plus 128, clamped to 0..255; keeping both head and tail lets each bucket
// append in constant time while staying first in, first out.
FontDrawCommand* gFontDrawBucketHeads[256];
FontDrawCommand* gFontDrawBucketTails[256];
// Filled per series from the bucket lists and handed to DrawImagePlaces; a series never holds more
// places than there are queued commands, so the pool size bounds it.
ImagePlace gFontDrawPlaces[FontDrawCommandPoolSize];

// Products of descriptor values and factors, held to int.
int ClampToInt(double theValue)
{
    // Written as a negated greater-than so that NaN also gives INT_MIN instead of reaching an
    // undefined cast.
    if (!(theValue > static_cast<double>(INT_MIN)))
        return INT_MIN;
    // Values at or above INT_MAX, such as 3e9, saturate; the rest truncate toward zero, so -2.7
    // gives -2.
    if (theValue >= static_cast<double>(INT_MAX))
        return INT_MAX;
    return static_cast<int>(theValue);
}

// Saturates a sum computed wide, so INT_MAX + 5 in int64_t becomes INT_MAX.
int ClampToInt(int64_t theValue)
{
    return static_cast<int>(std::max<int64_t>(INT_MIN, std::min<int64_t>(INT_MAX, theValue)));
}

// A glyph channel: multiplied, added, held to 0..255.
int LayerChannel(int theMult, int theValue, int theAdd)
{
    // Computed in 64 bits so that a large multiplier times a channel cannot overflow; with mult
    // 128, value 200 and add 10, 128*200/255 is 100, plus 10 gives 110.
    const int64_t value = static_cast<int64_t>(theMult) * theValue / 255 + theAdd;
    // A negative add can pull a channel down to 0.
    return value > 254 ? 255 : value < 0 ? 0 : static_cast<int>(value);
}

// No scaled glyph image grows past this many pixels: a damaged scale draws empty glyphs instead.
constexpr int64_t MaxScaledImagePixels = int64_t(1) << 26;
} // namespace

// Takes the other's image pointer and rectangles; if the other owns its image, a fresh copy
// replaces the pointer so that each destructor deletes its own image; the ink cache starts empty
// and is rebuilt on the first GetInkRects.
ActiveFontLayer::ActiveFontLayer(const ActiveFontLayer& other)
    : mBaseFontLayer(other.mBaseFontLayer), mScaledImage(other.mScaledImage), mOwnsImage(other.mOwnsImage)
{
    std::copy(std::begin(other.mScaledCharImageRects), std::end(other.mScaledCharImageRects),
              std::begin(mScaledCharImageRects));
    if (mOwnsImage && mScaledImage)
        mScaledImage = new MemoryImage(*static_cast<MemoryImage*>(other.mScaledImage));
}

ActiveFontLayer::~ActiveFontLayer()
{
    // A borrowed image is the layer's own and stays with the font data.
    if (mOwnsImage)
        delete mScaledImage;
}

const Rect* ActiveFontLayer::GetInkRects()
{
    // Only a MemoryImage gives its pixels here; for any other image the caller gets null and draws
    // whole cells.
    auto* image = dynamic_cast<MemoryImage*>(mScaledImage);
    if (!image)
        return nullptr;
    // The cached rectangles stay valid while the same image reports the same change count; a
    // replaced or modified image forces a rescan.
    if (mInkImage == image && mInkChangeCount == image->mChangeCount)
        return mInkRects;
    WithSourcePixels(image, [&](const auto& pixels) {
        for (int c = 0; c < 256; ++c)
        {
            const Rect& cell = mScaledCharImageRects[c];
            Rect& ink = mInkRects[c];
            ink = cell;
            // A cell that is empty or reaches outside the image keeps the whole cell as its ink
            // rectangle.
            if (cell.mX < 0 || cell.mY < 0 || cell.mWidth <= 0 || cell.mHeight <= 0 ||
                static_cast<int64_t>(cell.mX) + cell.mWidth > image->mWidth ||
                static_cast<int64_t>(cell.mY) + cell.mHeight > image->mHeight)
                continue;
            // The bounds start inverted so that the first inked pixel sets all four; rows are
            // scanned top to bottom, so bottom is simply the last inked row plus one.
            int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
            for (int y = cell.mY; y < cell.mY + cell.mHeight; ++y)
            {
                const size_t row = static_cast<size_t>(y) * image->mWidth;
                for (int x = cell.mX; x < cell.mX + cell.mWidth; ++x)
                {
                    if ((pixels[row + x] >> 24) == 0)
                        continue;
                    left = std::min(left, x);
                    right = std::max(right, x + 1);
                    top = std::min(top, y);
                    bottom = y + 1;
                }
            }
            // If no pixel has alpha, the rectangle is empty at the cell's corner and nothing is
            // drawn for this glyph.
            if (left >= right)
            {
                ink = Rect(cell.mX, cell.mY, 0, 0);
                continue;
            }
            // Widened inside the cell to whole blocks of four columns and pairs of rows, which the
            // blits take without narrower rests: the pixels added have no alpha and change nothing.
            right = std::min(left + ((right - left + 3) & ~3), cell.mX + cell.mWidth);
            bottom = std::min(top + ((bottom - top + 1) & ~1), cell.mY + cell.mHeight);
            ink = Rect(left, top, right - left, bottom - top);
        }
    });
    // The cache is keyed on this image and its change count.
    mInkImage = image;
    mInkChangeCount = image->mChangeCount;
    return mInkRects;
}

// Each font holds one reference on its FontData; a copy adds one, and the destructor releases it.
ImageFont::ImageFont() : mFontData(new FontData())
{
    mFontData->AddRef();
}

// The layers are generated at once; if the load leaves the data uninitialized,
// GenerateActiveLayers returns and the list stays empty.
ImageFont::ImageFont(MediaHost* theApp, const std::string& theFontDescFileName) : ImageFont()
{
    mFontData->Load(theApp, theFontDescFileName);
    mPointSize = mFontData->mDefaultPointSize;
    GenerateActiveLayers();
    mActiveListValid = true;
}

ImageFont::ImageFont(MemoryImage* theFontImage, const std::string& theWidthsFile) : ImageFont()
{
    mFontData->LoadFromImage(theFontImage, theWidthsFile);
    mPointSize = mFontData->mDefaultPointSize;
    GenerateActiveLayers();
    mActiveListValid = true;
}

// Active layers are copied only while they are valid, and each copy duplicates an owned scaled
// image; mBaseFontLayer still points into the shared data, which the added reference keeps alive.
ImageFont::ImageFont(const ImageFont& other)
    : Font(other), mFontData(other.mFontData), mPointSize(other.mPointSize), mTagVector(other.mTagVector),
      mActiveListValid(other.mActiveListValid), mScale(other.mScale)
{
    mFontData->AddRef();
    if (mActiveListValid)
        for (const ActiveFontLayer& active : other.mActiveLayerList)
            mActiveLayerList.push_back(active);
}

ImageFont::~ImageFont()
{
    // The layers, and with them any owned scaled images, go before the reference to the data that
    // holds their base layers is dropped.
    mActiveLayerList.clear();
    mFontData->Release();
}

ImageFont* ImageFont::ImageFontForSysFont(MemoryImage* theFontImage)
{
    auto* font = new ImageFont();
    FontData* data = font->mFontData;
    // Marked initialized so that layer generation and drawing accept this data without a
    // descriptor.
    data->mInitialized = true;
    data->mFontLayerList.emplace_back(data);
    FontLayerSpec* layer = &data->mFontLayerList.back();
    data->mFontLayerMap[""] = layer;
    layer->mImage = theFontImage;
    // Ascent and default height both equal the image height, so with zero offsets a glyph's top is
    // drawn that many pixels above the y given to DrawString.
    layer->mAscent = theFontImage->mHeight;
    layer->mDefaultHeight = theFontImage->mHeight;
    return font;
}

Font* ImageFont::Duplicate()
{
    return new ImageFont(*this);
}

// With scale 1.5, font size 20 and a layer at size 10, the factor is 1.5*20/10 = 3; a layer with
// point size 0 ignores the font size and follows only the scale.
double ImageFont::LayerFactor(const FontLayerSpec& theLayer) const
{
    if (theLayer.mPointSize != 0)
        return mScale * mPointSize / theLayer.mPointSize;
    return mScale;
}

void ImageFont::GenerateActiveLayers()
{
    // If the data is not initialized, the previous layer list and metrics are left untouched.
    if (!mFontData->mInitialized)
        return;
    mActiveLayerList.clear();
    // The metrics are rebuilt from the layers that take part; if none does, they stay 0.
    mAscent = 0;
    mHeight = 0;
    mAscentPadding = 0;
    mLineSpacingOffset = 0;

    bool first = true;
    for (FontLayerSpec& layer : mFontData->mFontLayerList)
    {
        // The layer must fit the point-size window; a maximum of -1 means there is no upper bound.
        if (mPointSize < layer.mMinPointSize || (layer.mMaxPointSize != -1 && mPointSize > layer.mMaxPointSize))
            continue;
        bool takesPart = true;
        // A layer takes part only if the font has every one of its required tags and none of its
        // excluded ones.
        for (const std::string& tag : layer.mRequiredTags)
            takesPart = takesPart && std::find(mTagVector.begin(), mTagVector.end(), tag) != mTagVector.end();
        for (const std::string& tag : mTagVector)
            takesPart = takesPart &&
                        std::find(layer.mExcludedTags.begin(), layer.mExcludedTags.end(), tag) ==
                            layer.mExcludedTags.end();
        if (!takesPart)
            continue;

        mActiveLayerList.emplace_back();
        ActiveFontLayer& active = mActiveLayerList.back();
        active.mBaseFontLayer = &layer;
        double num = 1.0, den = 1.0;
        // A scaled strip is built when the scale is not 1, or when the layer was designed at a
        // different point size.
        if (mScale != 1.0 || (layer.mPointSize != 0 && layer.mPointSize != mPointSize))
        {
            // With font size 24, scale 1 and a layer at size 12, num is 24 and den is 12, so a
            // 10x16 glyph becomes 20x32.
            num = layer.mPointSize != 0 ? mPointSize * mScale : mScale;
            den = layer.mPointSize != 0 ? layer.mPointSize : 1.0;
            // Sizes are computed wide; a glyph that would be negative or beyond int is empty.
            int64_t x = 0, height = 0;
            for (int c = 0; c < 256; ++c)
            {
                const Rect& src = layer.mCharData[c].mImageRect;
                const double w = num * src.mWidth / den, h = num * src.mHeight / den;
                const bool fits = w >= 0 && h >= 0 && w < INT_MAX && h < INT_MAX;
                const int width = fits ? static_cast<int>(w) : 0, glyphHeight = fits ? static_cast<int>(h) : 0;
                // Glyphs lie side by side in one row of the strip, each starting where the
                // previous one ended.
                active.mScaledCharImageRects[c] = Rect(ClampToInt(x), 0, width, glyphHeight);
                x += width;
                height = std::max<int64_t>(height, glyphHeight);
            }
            // A strip over 2^26 pixels, or wider than an int, is dropped: every rectangle is
            // emptied and a 0x0 image is created, so the layer draws nothing.
            if (x * height > MaxScaledImagePixels || x > INT_MAX)
            {
                for (Rect& rect : active.mScaledCharImageRects)
                    rect = Rect();
                x = height = 0;
            }
            auto* image = mFontData->mApp ? new MemoryImage(mFontData->mApp) : new MemoryImage();
            image->Create(static_cast<int>(x), static_cast<int>(height));
            active.mScaledImage = image;
            active.mOwnsImage = true;
            // Each non-empty glyph is drawn scaled from its source cell into its place in the
            // strip.
            if (Image* source = layer.mImage.GetImage())
            {
                Graphics g(image);
                for (int c = 0; c < 256; ++c)
                {
                    const Rect& dest = active.mScaledCharImageRects[c];
                    if (dest.mWidth > 0 && dest.mHeight > 0)
                        g.DrawImage(source, dest, layer.mCharData[c].mImageRect);
                }
            }
            image->Palettize();
        }
        else
        {
            // At factor 1, the layer's own image and cells are used directly and are not owned, so
            // the destructor leaves them alone.
            active.mScaledImage = layer.mImage.GetImage();
            for (int c = 0; c < 256; ++c)
                active.mScaledCharImageRects[c] = layer.mCharData[c].mImageRect;
        }

        // Metrics use the same num/den as the strip; these stay 1/1 on the unscaled branch.
        auto scaled = [&](int theValue) { return ClampToInt(num * theValue / den); };
        // The font's ascent and height are the largest over its layers; the ascent padding is the
        // smallest and the line-spacing offset the largest, with the first layer seeding both.
        mAscent = std::max(mAscent, scaled(layer.mAscent));
        mHeight = std::max(mHeight, scaled(layer.mHeight != 0 ? layer.mHeight : layer.mDefaultHeight));
        const int padding = scaled(layer.mAscentPadding), offset = scaled(layer.mLineSpacingOffset);
        mAscentPadding = first ? padding : std::min(mAscentPadding, padding);
        mLineSpacingOffset = first ? offset : std::max(mLineSpacingOffset, offset);
        first = false;
    }
}

void ImageFont::EnsureActiveLayers()
{
    // Setters only clear the flag, so the costly rebuild waits until a width or a draw needs it.
    if (mActiveListValid)
        return;
    GenerateActiveLayers();
    mActiveListValid = true;
}

namespace
{
// How far a layer moves the pen over the mapped character c after prev (none when !hasPrev) at
// the factor f of its metrics; at the factor 1 the step and kern are whole numbers already.
int LayerStep(const FontLayerSpec& theLayer, double f, uint8_t c, uint8_t prev, bool hasPrev)
{
    // The kerning from prev to c plus the layer's spacing, computed wide so that the sum cannot
    // overflow.
    const int64_t kerning = hasPrev ? static_cast<int64_t>(theLayer.mCharData[prev].mKerningOffsets[c]) +
                                          theLayer.mSpacing
                                    : 0;
    // When scaled, step and kern are each scaled and truncated on their own, as DrawStringFull
    // advances the pen; at factor 1.5 with width 7 and kern 1 this gives 10 + 1 = 11, not 12.
    if (f == 1.0)
        return ClampToInt(static_cast<int64_t>(theLayer.mCharData[c].mWidth) + ClampToInt(kerning));
    const int step = ClampToInt(f * theLayer.mCharData[c].mWidth);
    const int kern = hasPrev ? ClampToInt(f * kerning) : 0;
    return ClampToInt(static_cast<int64_t>(step) + kern);
}
} // namespace

int ImageFont::CharWidthKern(char theChar, char thePrevChar)
{
    EnsureActiveLayers();
    // Both characters go through the data's character map before they index the 256-entry tables.
    const uint8_t c = mFontData->MapChar(theChar);
    const uint8_t prev = mFontData->MapChar(thePrevChar);
    int width = 0;
    for (const ActiveFontLayer& active : mActiveLayerList)
    {
        const FontLayerSpec& layer = *active.mBaseFontLayer;
        // The widest step over all layers wins; a previous character of 0 means no kerning or
        // spacing.
        width = std::max(width, LayerStep(layer, LayerFactor(layer), c, prev, thePrevChar != 0));
    }
    return width;
}

int ImageFont::CharWidth(char theChar)
{
    return CharWidthKern(theChar, 0);
}

int ImageFont::StringWidth(const std::string& theString)
{
    EnsureActiveLayers();
    // CharWidthKern character by character, the layers and their factors found once for the string
    // (all but fonts of many layers).
    constexpr size_t kLayers = 8;
    // Fixed arrays avoid allocation; with more than eight layers, count becomes kLayers + 1 and
    // each character falls back to CharWidthKern.
    const FontLayerSpec* layers[kLayers];
    double factors[kLayers];
    size_t count = 0;
    for (const ActiveFontLayer& active : mActiveLayerList)
    {
        if (count == kLayers)
        {
            count = kLayers + 1;
            break;
        }
        layers[count] = active.mBaseFontLayer;
        factors[count++] = LayerFactor(*active.mBaseFontLayer);
    }
    // Summed wide and clamped once at the end, so a very long string saturates at INT_MAX instead
    // of wrapping.
    int64_t width = 0;
    char prev = 0;
    for (char ch : theString)
    {
        if (count > kLayers)
        {
            width += CharWidthKern(ch, prev);
        }
        else
        {
            const uint8_t c = mFontData->MapChar(ch), p = mFontData->MapChar(prev);
            int widest = 0;
            for (size_t i = 0; i < count; ++i)
                widest = std::max(widest, LayerStep(*layers[i], factors[i], c, p, prev != 0));
            width += widest;
        }
        // Each character kerns against the one before it.
        prev = ch;
    }
    return ClampToInt(width);
}

void ImageFont::DrawString(Graphics* g, int theX, int theY, const std::string& theString, const Color& theColor,
                           const Rect& theClipRect)
{
    DrawStringFull(g, theX, theY, theString, theColor, theClipRect, nullptr, nullptr);
}

void ImageFont::DrawStringFull(Graphics* g, int theX, int theY, const std::string& theString,
                               const Color& theColor, const Rect&, std::list<Rect>* theRects, int* theWidth)
{
    // Held for the whole call, because the command pool, buckets and places are shared static
    // state.
    CriticalSectionLock lock(FontDrawLock());
    if (theRects)
        theRects->clear();
    // Reports zero width and draws nothing; theRects has already been cleared.
    if (!mFontData->mInitialized)
    {
        if (theWidth)
            *theWidth = 0;
        return;
    }

    EnsureActiveLayers();
    const bool colorizeImages = g->GetColorizeImages();
    // Colorizing is forced on so that each layer's mDrawColor tints its glyphs; the caller's
    // setting is restored at the end.
    g->SetColorizeImages(true);
    // Pixels without alpha change nothing a software image draws in the normal mode, nor in the
    // additive one from a source with alpha, nor a display image in its surface, so only a glyph's
    // ink is drawn (the 3D screen's renderer is left whole cells); a translation by fractions would
    // place the cut rectangle by another rounding, so it keeps whole cells.
    const std::type_info& destType = typeid(*g->mDestImage);
    const bool inkOnly = (destType == typeid(MemoryImage) ||
                          (destType == typeid(DDImage) && !DDImage::Is3DScreenImage(g->mDestImage))) &&
                         g->mTransX == std::floor(g->mTransX) && g->mTransY == std::floor(g->mTransY);

    // What every glyph of a layer shares, once for the line.
    constexpr int64_t kNear = int64_t(1) << 30; // far from where a cut rectangle could wrap
    for (ActiveFontLayer& active : mActiveLayerList)
    {
        const FontLayerSpec& layer = *active.mBaseFontLayer;
        // Factor, colour and ink choice are worked out once per layer for the line; the glyph loop
        // below only reads them.
        active.mDrawFactor = LayerFactor(layer);
        // A multiplier of 255 with an add of 0 passes the caller's channel through unchanged.
        active.mDrawColor = Color(LayerChannel(layer.mColorMult.mRed, theColor.mRed, layer.mColorAdd.mRed),
                                  LayerChannel(layer.mColorMult.mGreen, theColor.mGreen, layer.mColorAdd.mGreen),
                                  LayerChannel(layer.mColorMult.mBlue, theColor.mBlue, layer.mColorAdd.mBlue),
                                  LayerChannel(layer.mColorMult.mAlpha, theColor.mAlpha, layer.mColorAdd.mAlpha));
        // A layer draw mode of -1 defers to the graphics' current mode.
        const DrawMode mode = layer.mDrawMode != -1 ? static_cast<DrawMode>(layer.mDrawMode) : g->GetDrawMode();
        const Rect* ink = inkOnly ? active.GetInkRects() : nullptr;
        // Ink is cut only where transparent pixels change nothing: in the normal mode, or in the
        // additive mode from an image with alpha; the cast holds because ink is non-null only for
        // a MemoryImage.
        const bool inkDraws = ink && (mode == DrawModeNormal ||
                                      (mode == DrawModeAdditive &&
                                       static_cast<MemoryImage*>(active.mScaledImage)->mHasAlpha));
        active.mDrawRects = inkDraws ? ink : nullptr;
    }

    int used = 0;
    int firstBucket = 256, lastBucket = -1; // the range of buckets filled
    // The pen runs in 64 bits, so positions saturate only when they are stored as int.
    int64_t pen = theX;
    bool poolFull = false;
    // Once the pool is full, the rest of the string is neither queued nor measured, and theWidth
    // covers only the queued part.
    for (size_t i = 0; i < theString.size() && !poolFull; ++i)
    {
        const uint8_t c = mFontData->MapChar(theString[i]);
        const bool hasNext = i + 1 < theString.size();
        // Kerning looks forward here: the gap after c comes from the pair with the next character,
        // the same pair table that the width functions read looking backward.
        const uint8_t next = hasNext ? mFontData->MapChar(theString[i + 1]) : 0;
        int64_t end = pen;
        for (ActiveFontLayer& active : mActiveLayerList)
        {
            const FontLayerSpec& layer = *active.mBaseFontLayer;
            const FontCharEntry& entry = layer.mCharData[c];
            const double f = active.mDrawFactor;
            const int64_t kerning = hasNext ? static_cast<int64_t>(entry.mKerningOffsets[next]) + layer.mSpacing : 0;
            int64_t left, top, step, kern;
            // A scaled layer scales the glyph and layer offsets together and measures the top from
            // the ascent; with factor 2, ascent 10 and zero offsets, top is y - 20.
            if (f != 1.0)
            {
                left = pen + ClampToInt(f * (static_cast<int64_t>(entry.mOffset.mX) + layer.mOffset.mX));
                top = theY - static_cast<int64_t>(ClampToInt(
                                 f * (static_cast<int64_t>(layer.mAscent) - entry.mOffset.mY - layer.mOffset.mY)));
                step = ClampToInt(f * entry.mWidth);
                kern = ClampToInt(f * kerning);
            }
            else
            {
                left = pen + entry.mOffset.mX + layer.mOffset.mX;
                top = static_cast<int64_t>(theY) + entry.mOffset.mY + layer.mOffset.mY - layer.mAscent;
                step = entry.mWidth;
                kern = kerning;
            }

            // Checked per layer, so when the pool runs out a character may be queued for only some
            // of its layers.
            if (used == FontDrawCommandPoolSize)
            {
                poolFull = true;
                break;
            }
            FontDrawCommand& command = gFontDrawCommandPool[used++];
            command.mLayer = &active;
            command.mX = ClampToInt(left);
            command.mY = ClampToInt(top);
            command.mSrcRect = active.mScaledCharImageRects[c];
            if (theRects)
                theRects->push_back(Rect(command.mX, command.mY, command.mSrcRect.mWidth, command.mSrcRect.mHeight));
            // The ink shift is applied only when the coordinates are far from the int limits, so
            // that the casts below cannot wrap; for a cell at strip x 40 with ink at 43, the glyph
            // moves 3 pixels right.
            if (active.mDrawRects && std::abs(left) < kNear && std::abs(top) < kNear)
            {
                const Rect& ink = active.mDrawRects[c];
                command.mX = static_cast<int>(left + ink.mX - command.mSrcRect.mX);
                command.mY = static_cast<int>(top + ink.mY - command.mSrcRect.mY);
                command.mSrcRect = ink;
            }
            command.mNext = nullptr;
            // The order is the glyph order plus the layer's base order plus 128, clamped to a
            // bucket: order 0 lands in bucket 128, and -200 lands in bucket 0.
            const int64_t order = static_cast<int64_t>(entry.mOrder) + layer.mBaseOrder + 128;
            const int bucket = static_cast<int>(std::max<int64_t>(0, std::min<int64_t>(255, order)));
            if (gFontDrawBucketTails[bucket])
                gFontDrawBucketTails[bucket]->mNext = &command;
            else
                gFontDrawBucketHeads[bucket] = &command;
            gFontDrawBucketTails[bucket] = &command;
            // Only this range is walked and reset later, which keeps every bucket empty between
            // strings.
            firstBucket = std::min(firstBucket, bucket);
            lastBucket = std::max(lastBucket, bucket);
            // The pen advances by the widest step plus kern over all layers, as in CharWidthKern.
            end = std::max(end, pen + step + kern);
        }
        pen = end;
    }
    if (theWidth)
        *theWidth = ClampToInt(pen - theX);

    // A display image that draws in place keeps its surface locked for the line, not per glyph.
    DDImage* lockedImage = nullptr;
    if (destType == typeid(DDImage))
    {
        auto* surfaceImage = static_cast<DDImage*>(g->mDestImage);
        // The surface is locked only if the image draws in place and the lock succeeds; it is
        // unlocked after every series has been drawn.
        if (surfaceImage->BltsInPlace() && surfaceImage->LockSurface())
            lockedImage = surfaceImage;
    }
    // Neighbouring glyphs of one layer go to the image as one series.
    const Color color = g->GetColor();
    const DrawMode mode = g->GetDrawMode();
    const ActiveFontLayer* seriesLayer = nullptr;
    int seriesLength = 0;
    // Flushes the collected places of one layer: sets the layer's mode if it has one, sets its
    // colour, draws every place from its image in one call, then restores the mode.
    auto drawSeries = [&]() {
        if (seriesLength == 0)
            return;
        if (seriesLayer->mBaseFontLayer->mDrawMode != -1)
            g->SetDrawMode(static_cast<DrawMode>(seriesLayer->mBaseFontLayer->mDrawMode));
        g->SetColor(seriesLayer->mDrawColor);
        // A layer without an image queues commands but draws nothing.
        if (seriesLayer->mScaledImage)
            g->DrawImagePlaces(seriesLayer->mScaledImage, gFontDrawPlaces, seriesLength);
        g->SetDrawMode(mode);
        seriesLength = 0;
    };
    for (int bucket = firstBucket; bucket <= lastBucket; ++bucket)
    {
        FontDrawCommand* head = gFontDrawBucketHeads[bucket];
        // Head and tail are cleared as each bucket is read, which restores the empty state the
        // next string relies on; the list itself is still reached through head.
        gFontDrawBucketHeads[bucket] = gFontDrawBucketTails[bucket] = nullptr;
        for (FontDrawCommand* command = head; command; command = command->mNext)
        {
            // A series breaks whenever the layer changes, across buckets as well, so drawing
            // follows bucket order strictly.
            if (command->mLayer != seriesLayer)
            {
                drawSeries();
                seriesLayer = command->mLayer;
            }
            gFontDrawPlaces[seriesLength++] = {command->mX, command->mY, command->mSrcRect};
        }
    }
    // Draws the last open series.
    drawSeries();
    g->SetColor(color);
    g->SetColorizeImages(colorizeImages);
    if (lockedImage)
        lockedImage->UnlockSurface();
}

void ImageFont::SetPointSize(int thePointSize)
{
    // Only marks the layers stale; they are rebuilt the next time they are used.
    mPointSize = thePointSize;
    mActiveListValid = false;
}

int ImageFont::GetPointSize()
{
    return mPointSize;
}

void ImageFont::SetScale(double theScale)
{
    mScale = theScale;
    mActiveListValid = false;
}

int ImageFont::GetDefaultPointSize()
{
    return mFontData->mDefaultPointSize;
}

bool ImageFont::AddTag(const std::string& theTagName)
{
    // Duplicate tags are refused.
    if (HasTag(theTagName))
        return false;
    // Tags are stored upper-cased, and lookups upper-case the argument too, so tags match without
    // regard to case.
    mTagVector.push_back(ToUpperCaseCopy(theTagName));
    mActiveListValid = false;
    return true;
}

bool ImageFont::RemoveTag(const std::string& theTagName)
{
    mActiveListValid = false;
    // Searched by the upper-cased name, as AddTag stores it.
    auto it = std::find(mTagVector.begin(), mTagVector.end(), ToUpperCaseCopy(theTagName));
    if (it == mTagVector.end())
        return false;
    mTagVector.erase(it);
    return true;
}

bool ImageFont::HasTag(const std::string& theTagName)
{
    return std::find(mTagVector.begin(), mTagVector.end(), ToUpperCaseCopy(theTagName)) != mTagVector.end();
}

std::string ImageFont::GetDefine(const std::string& theName)
{
    DataElement* define = mFontData->GetDefine(theName);
    // An unknown name gives an empty string.
    return define ? DescParser::DataElementToString(define) : "";
}
} // namespace Lumo

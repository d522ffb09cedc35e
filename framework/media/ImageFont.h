#pragma once

#include "framework/base/types/Color.h"
#include "framework/base/types/Rect.h"
#include "framework/graphics/Font.h"

#include <list>
#include <memory>
#include <string>
#include <vector>

namespace Lumo
{
class FontData;
class FontLayerSpec;
class Image;
class MediaHost;
class MemoryImage;

// One layer that takes part at the font's size, scale and tags, with the image its glyphs are
// drawn from: the layer's own, or a scaled copy it owns.
class ActiveFontLayer
{
public:
    FontLayerSpec* mBaseFontLayer = nullptr;
    Image* mScaledImage = nullptr;
    bool mOwnsImage = false;
    Rect mScaledCharImageRects[256];

    ActiveFontLayer() = default;
    // An owned image is copied.
    ActiveFontLayer(const ActiveFontLayer& other);
    ActiveFontLayer& operator=(const ActiveFontLayer&) = delete;
    virtual ~ActiveFontLayer();

    // Each glyph's rectangle cut to its pixels that have alpha, then widened inside it to a width
    // of whole fours and an even height (empty when no pixel has alpha; the whole rectangle when it
    // does not lie inside the image), found again whenever the image changes; null when the image
    // is not a software image.
    const Rect* GetInkRects();

    // Set for the line being drawn: the factor of the layer's metrics, its glyphs' colour and the
    // rectangles drawn of them cut to their ink (null: whole cells).
    double mDrawFactor = 1.0;
    Color mDrawColor;
    const Rect* mDrawRects = nullptr;

private:
    Rect mInkRects[256];
    const Image* mInkImage = nullptr;
    int mInkChangeCount = 0;
};

// The bitmap font: glyphs and metrics from shared font data, the layers that take part chosen
// by point size, scale and tags. Drawing queues one glyph per character and layer and draws the
// queue by draw order, so lower orders lie under higher ones across the whole string.
class ImageFont : public Font
{
public:
    FontData* mFontData;
    int mPointSize = 0;
    std::vector<std::string> mTagVector; // upper-cased
    bool mActiveListValid = false;
    std::list<ActiveFontLayer> mActiveLayerList;
    double mScale = 1.0;

    // From a descriptor file; callers test mFontData->mInitialized.
    ImageFont(MediaHost* theApp, const std::string& theFontDescFileName);
    // One layer of glyphs side by side in the image (held, not owned), their widths from a file.
    ImageFont(MemoryImage* theFontImage, const std::string& theWidthsFile);
    // Shares the other's data.
    ImageFont(const ImageFont& other);
    ImageFont& operator=(const ImageFont&) = delete;
    ~ImageFont() override;

    // Data marked loaded without a file: one unnamed layer holding the image (not owned), its
    // ascent and default height the image's height.
    static ImageFont* ImageFontForSysFont(MemoryImage* theFontImage);

    int StringWidth(const std::string& theString) override;
    int CharWidth(char theChar) override;
    int CharWidthKern(char theChar, char thePrevChar) override;
    void DrawString(Graphics* g, int theX, int theY, const std::string& theString, const Color& theColor,
                    const Rect& theClipRect) override;
    Font* Duplicate() override;

    virtual void GenerateActiveLayers();
    // theRects (may be null) receives each queued glyph's place; theWidth (may be null) how far
    // the pen moved.
    virtual void DrawStringFull(Graphics* g, int theX, int theY, const std::string& theString, const Color& theColor,
                                const Rect& theClipRect, std::list<Rect>* theRects, int* theWidth);
    virtual void SetPointSize(int thePointSize);
    virtual int GetPointSize();
    virtual void SetScale(double theScale);
    virtual int GetDefaultPointSize();
    virtual bool AddTag(const std::string& theTagName);
    virtual bool RemoveTag(const std::string& theTagName);
    virtual bool HasTag(const std::string& theTagName);
    // The text of the descriptor's define of that name, "" when there is none.
    virtual std::string GetDefine(const std::string& theName);
    virtual void EnsureActiveLayers();

private:
    ImageFont();
    // The factor a layer's metrics are drawn with at the font's size and scale.
    double LayerFactor(const FontLayerSpec& theLayer) const;
};

// Draw commands one string may queue at most; further glyphs are not drawn.
constexpr int FontDrawCommandPoolSize = 4096;
} // namespace Lumo

#pragma once

#include "framework/graphics/Font.h"
#include "platform/SystemFont.h"

#include <memory>
#include <string>

namespace Lumo
{
class ImageFont;
class ImageHost;
class MediaHost;
class MemoryImage;

// The character set of Western text; the only one the game asks for.
constexpr int ANSI_CHARSET = 0;

// A font of the desktop's faces, measured and drawn at 96 dots per inch. On a software image the
// text is drawn as an alpha image; on a display image straight onto its surface, one pixel lower.
class SysFont : public Font
{
public:
    MediaHost* mApp;
    Platform::SystemFontDesc mDesc;
    // Shared by duplicates: a face serves any number of fonts and threads.
    std::shared_ptr<Platform::SystemFont> mSystemFont;
    bool mDrawShadow = false;
    bool mSimulateBold = false;

    SysFont(MediaHost* theApp, const std::string& theFace, int thePointSize, int theScript = ANSI_CHARSET,
            bool bold = false, bool italics = false, bool underline = false);
    // On the global application, ANSI characters.
    SysFont(const std::string& theFace, int thePointSize, bool bold = false, bool italics = false,
            bool underline = false);
    // Without the other's shadow and simulated bold.
    SysFont(const SysFont& other);
    SysFont& operator=(const SysFont&) = delete;
    ~SysFont() override;

    int StringWidth(const std::string& theString) override;
    void DrawString(Graphics* g, int theX, int theY, const std::string& theString, const Color& theColor,
                    const Rect& theClipRect) override;
    Font* Duplicate() override;

    // The string as GDI leaves it in two device bitmaps, one white and one black, combined into
    // an image with alpha (the shadow and simulated bold included), StringWidth x height; null
    // when that is empty. theHost (may be null) is the image's application.
    std::unique_ptr<MemoryImage> CreateTextImage(const std::string& theString, const Color& theColor,
                                                 ImageHost* theHost);

    // A bitmap font of this font's 256 glyphs, each in a cell of its own; the caller owns it.
    ImageFont* CreateImageFont();

    // The character height in pixels asked of the face: points at 96 dots per inch.
    int GetPixelHeight() const { return mDesc.mPixelHeight; }

private:
    void Init(const std::string& theFace, int thePointSize, bool bold, bool italics, bool underline);
    // The text of one colour, neither shadowed, bold nor underlined, onto an image in place: each
    // glyph's kept coverage blended where the text image would be, glyphs whose pixels may meet
    // laid together first. The pixels of the text image path, without the image; false when there
    // would be no text image.
    bool DrawGlyphs(Graphics* g, MemoryImage* theDest, int theX, int theY, const std::string& theString,
                    const Color& theColor);
};
} // namespace Lumo

#pragma once

#include "framework/base/types/Color.h"
#include "framework/base/types/Rect.h"
#include "framework/graphics/SharedImage.h"
#include "framework/media/DescParser.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Lumo
{
class FontData;
class MediaHost;
class MemoryImage;

// One character of a layer.
class FontCharEntry
{
public:
    Rect mImageRect;    // cut from the layer image
    Point mOffset;      // where the cut is drawn, from the pen and the layer's ascent line
    int8_t mKerningOffsets[256] = {}; // by the code of the character that follows
    int mWidth = 0;     // how far the pen moves
    int mOrder = 0;     // draw order
};

// A set of glyphs cut from one image, with the rules that decide when it takes part.
class FontLayerSpec
{
public:
    FontData* mFontData;
    std::vector<std::string> mRequiredTags; // upper-cased
    std::vector<std::string> mExcludedTags;
    FontCharEntry mCharData[256];
    Color mColorMult{255, 255, 255, 255};
    Color mColorAdd{0, 0, 0, 0};
    SharedImageHandle mImage;
    int mDrawMode = -1; // -1: the drawing context's mode
    Point mOffset;
    int mSpacing = 0;
    int mMinPointSize = -1;
    int mMaxPointSize = -1; // -1: no upper bound
    int mPointSize = 0;     // the size the metrics are drawn for; 0 unscaled
    int mAscent = 0;
    int mAscentPadding = 0;
    int mHeight = 0; // 0: the default height
    int mDefaultHeight = 0;
    int mLineSpacingOffset = 0;
    int mBaseOrder = 0;

    explicit FontLayerSpec(FontData* theFontData) : mFontData(theFontData) {}
    // Both layers share the image.
    FontLayerSpec(const FontLayerSpec& other) = default;
    FontLayerSpec& operator=(const FontLayerSpec&) = delete;
};

// The parsed form of a bitmap font: a character map and layers, read from a descriptor file or
// built from an image and a width file. Shared by the fonts that draw from it, counted by them.
class FontData : public DescParser
{
public:
    using FontLayerList = std::list<FontLayerSpec>;
    using FontLayerMap = std::map<std::string, FontLayerSpec*>;

    bool mInitialized = false;
    std::atomic<int> mRefCount{0};
    MediaHost* mApp = nullptr;
    int mDefaultPointSize = 0;
    uint8_t mCharMap[256];
    FontLayerList mFontLayerList;
    FontLayerMap mFontLayerMap;
    std::string mSourceFile;
    std::string mFontErrorHeader;
    // Glyph images made for the data itself (a converted system font's), freed with it.
    std::vector<std::unique_ptr<MemoryImage>> mOwnedImages;

    FontData();
    ~FontData() override;

    // Shows the text with the file, line and command in the application's error popup.
    bool Error(const std::string& theError) override;
    bool HandleCommand(const ListDataElement& theParams) override;

    // False only when already loaded; the result of reading is in mInitialized.
    bool Load(MediaHost* theApp, const std::string& theFontDescFileName);
    // One layer of glyphs side by side in theImage (held, not owned), their widths from the
    // width file. theApp (may be null) receives the error popups.
    bool LoadFromImage(MemoryImage* theImage, const std::string& theWidthsFile, MediaHost* theApp = nullptr);

    // The layer named by a single parameter; "Undefined Layer" when there is none.
    bool GetLayer(DataElement* theParam, FontLayerSpec** theLayer);
    void AddRef() { ++mRefCount; }
    // Deletes the data when the last reference goes.
    void Release();

    // The mapped code of a byte.
    uint8_t MapChar(char theChar) const { return mCharMap[static_cast<unsigned char>(theChar)]; }

private:
    // A descriptor command: its name, its token count with the name, what carries it out, whether
    // its first parameter names a layer (handed to it), and the field an integer setter sets.
    struct Command;
    using CommandRun = bool (FontData::*)(const Command& command, const std::vector<DataElement*>& p,
                                          FontLayerSpec* layer);
    struct Command
    {
        const char* mName;
        size_t mTokens;
        CommandRun mRun;
        bool mOnLayer = false;
        int FontLayerSpec::*mField = nullptr;
    };
    static const Command kCommands[];

    bool CommandDefine(const Command&, const std::vector<DataElement*>& p, FontLayerSpec*);
    bool CommandCreateHorzSpanRectList(const Command&, const std::vector<DataElement*>& p, FontLayerSpec*);
    bool CommandSetDefaultPointSize(const Command&, const std::vector<DataElement*>& p, FontLayerSpec*);
    bool CommandSetCharMap(const Command&, const std::vector<DataElement*>& p, FontLayerSpec*);
    bool CommandCreateLayer(const Command& command, const std::vector<DataElement*>& p, FontLayerSpec*);
    bool CommandLayerTags(const Command& command, const std::vector<DataElement*>& p, FontLayerSpec* layer);
    bool CommandLayerPointRange(const Command&, const std::vector<DataElement*>& p, FontLayerSpec* layer);
    bool CommandLayerSetInt(const Command& command, const std::vector<DataElement*>& p, FontLayerSpec* layer);
    bool CommandLayerSetDrawMode(const Command&, const std::vector<DataElement*>& p, FontLayerSpec* layer);
    bool CommandLayerSetColor(const Command& command, const std::vector<DataElement*>& p, FontLayerSpec* layer);
    bool CommandLayerSetOffset(const Command&, const std::vector<DataElement*>& p, FontLayerSpec* layer);
    bool CommandLayerSetImage(const Command&, const std::vector<DataElement*>& p, FontLayerSpec* layer);
    bool CommandLayerCharValues(const Command& command, const std::vector<DataElement*>& p, FontLayerSpec* layer);
    bool CommandLayerCharLists(const Command& command, const std::vector<DataElement*>& p, FontLayerSpec* layer);
    FontLayerSpec* AddLayer(const std::string& theName, const FontLayerSpec* theSource);
};
} // namespace Lumo

/*
 * Builds a bitmap font's character map and glyph layers, either from a descriptor file or from one
 * image plus a text file of character widths. HandleCommand receives each descriptor command as a
 * parsed list with the name first, finds the command's row in kCommands and runs that row's member
 * function. Commands that work on a layer first resolve their layer name to a FontLayerSpec.
 * Layers live in a std::list, so the pointers held in the name map stay valid as more layers are
 * appended. Every failure goes through Error, which returns false so a handler can end with it.
 * Both loaders refuse to run once mInitialized is set.
 */
#include "framework/media/FontData.h"

#include "framework/base/pak/PakFileCalls.h"
#include "framework/base/util/FileUtils.h"
#include "framework/base/util/StringUtils.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/media/MediaHost.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace Lumo
{
namespace
{
const char* const kInvalidParam = "Invalid Paramater Type";
const char* const kSizeMismatch = "List Size Mismatch";
const char* const kOutOfBounds = "Image rectangle out of bounds";

// A single-number parameter: one token read as written, no define lookup.
bool ParamToInt(const DataElement* theParam, int* theValue)
{
    return !theParam->mIsList && StringToInt(static_cast<const SingleDataElement*>(theParam)->mString, *theValue);
}

// The byte of a one-character string; false for any other length.
bool OneChar(const std::string& theString, uint8_t* theChar)
{
    if (theString.size() != 1)
        return false;
    *theChar = static_cast<uint8_t>(theString[0]);
    return true;
}

// A rectangle wholly inside an image of that size; sizes below 0 never are.
bool RectInside(const Rect& theRect, int theWidth, int theHeight)
{
    // The sums are taken in 64 bits so that a large origin plus a large size cannot wrap: x
    // 2000000000 with width 2000000000 gives 4000000000, which fails the test instead of turning
    // negative.
    return theRect.mX >= 0 && theRect.mY >= 0 && theRect.mWidth >= 0 && theRect.mHeight >= 0 &&
           static_cast<int64_t>(theRect.mX) + theRect.mWidth <= theWidth &&
           static_cast<int64_t>(theRect.mY) + theRect.mHeight <= theHeight;
}

// The number readers of the width file, as scanf's "%d" and "%1s" read: blanks first.
void SkipSpace(const std::string& theText, size_t& thePos)
{
    while (thePos < theText.size() && std::isspace(static_cast<unsigned char>(theText[thePos])))
        ++thePos;
}

// Needs at least one digit after an optional sign. On failure the blanks are consumed but the sign
// is not, and *theValue is untouched.
bool ReadInt(const std::string& theText, size_t& thePos, int* theValue)
{
    SkipSpace(theText, thePos);
    size_t pos = thePos;
    bool negative = false;
    if (pos < theText.size() && (theText[pos] == '-' || theText[pos] == '+'))
        negative = theText[pos++] == '-';
    const size_t digits = pos;
    int64_t value = 0;
    while (pos < theText.size() && theText[pos] >= '0' && theText[pos] <= '9')
    {
        // Clamping at each step keeps the 64-bit sum from overflowing on long digit runs:
        // "99999999999" reads as 2147483647, and "-99999999999" reads as -2147483647.
        value = std::min<int64_t>(value * 10 + (theText[pos] - '0'), INT32_MAX);
        ++pos;
    }
    if (pos == digits)
        return false;
    thePos = pos;
    *theValue = static_cast<int>(negative ? -value : value);
    return true;
}

bool ReadChar(const std::string& theText, size_t& thePos, uint8_t* theChar)
{
    SkipSpace(theText, thePos);
    if (thePos >= theText.size())
        return false;
    *theChar = static_cast<uint8_t>(theText[thePos++]);
    return true;
}

// The whole file through the pack, then the disk.
bool ReadWholeFile(const std::string& theFileName, std::string* theText)
{
    PakFile* file = PakFileOpen(theFileName, "rb");
    if (!file)
        return false;
    char buffer[4096];
    size_t count;
    // Appends 4096-byte chunks until a read returns nothing, so theText should arrive empty.
    while ((count = PakFileRead(buffer, 1, sizeof buffer, file)) > 0)
        theText->append(buffer, count);
    PakFileClose(file);
    return true;
}
} // namespace

FontData::FontData()
{
    // The identity map: each byte stands for itself until SetCharMap or LoadFromImage's case
    // folding changes it.
    for (int i = 0; i < 256; ++i)
        mCharMap[i] = static_cast<uint8_t>(i);
}

FontData::~FontData() = default;

void FontData::Release()
{
    // The count starts at 0, so each holder calls AddRef before it calls Release. The atomic
    // decrement lets only one caller see zero and delete.
    if (--mRefCount == 0)
        delete this;
}

bool FontData::Error(const std::string& theError)
{
    DescParser::Error(theError);
    if (mApp)
    {
        std::string text = mFontErrorHeader + theError;
        // Line details are added only while a descriptor line is being parsed; LoadFromImage
        // errors carry just the header and text.
        if (mCurrentLineNum > 0)
            text += " on Line " + FormatString("%d:\r\n\r\n", mCurrentLineNum) + mCurrentLine;
        mApp->Popup(text);
    }
    return false;
}

bool FontData::Load(MediaHost* theApp, const std::string& theFontDescFileName)
{
    if (mInitialized)
        return false;
    mApp = theApp;
    mFontErrorHeader = "Font Descriptor Error in " + theFontDescFileName + "\r\n";
    // mApp and mSourceFile must be set before parsing, because CommandLayerSetImage loads images
    // through mApp from paths relative to mSourceFile.
    mSourceFile = theFontDescFileName;
    mInitialized = LoadDescriptor(theFontDescFileName);
    return true;
}

FontLayerSpec* FontData::AddLayer(const std::string& theName, const FontLayerSpec* theSource)
{
    // A copied layer shares its source's image handle; its tags and its 256 character entries are
    // copied by value.
    if (theSource)
        mFontLayerList.push_back(*theSource);
    else
        mFontLayerList.emplace_back(this);
    FontLayerSpec* layer = &mFontLayerList.back();
    // A name in use leaves the new layer in the list without one.
    if (!mFontLayerMap.emplace(theName, layer).second)
        Error("Layer Already Exists");
    return layer;
}

bool FontData::LoadFromImage(MemoryImage* theImage, const std::string& theWidthsFile, MediaHost* theApp)
{
    if (mInitialized)
        return false;
    mApp = theApp;
    mFontErrorHeader = "Font Descriptor Error in " + theWidthsFile + "\r\n";
    // The empty name is its own upper-case form, so GetLayer can still find this layer.
    FontLayerSpec* layer = AddLayer("", nullptr);
    layer->mImage = theImage;
    // Without an image both sizes are 0, so any glyph of positive width fails the bounds check
    // below.
    const int imageWidth = theImage ? theImage->mWidth : 0;
    const int imageHeight = theImage ? theImage->mHeight : 0;
    layer->mAscent = imageHeight;
    layer->mDefaultHeight = imageHeight;

    std::string text;
    // An unreadable widths file returns false without a popup and leaves mInitialized false.
    if (!ReadWholeFile(theWidthsFile, &text))
        return false;
    mSourceFile = theWidthsFile;

    // The file holds a space width, an ascent, then pairs of a character and its width. For
    // example "5 12 A 7 B 6" gives a space 5 wide, an ascent of 12, A cut from x 0 to 7 and B from
    // x 7 to 13, each the full image height.
    size_t pos = 0;
    int spaceWidth = 0, ascent = 0;
    if (ReadInt(text, pos, &spaceWidth))
    {
        layer->mCharData[' '].mWidth = spaceWidth;
        if (ReadInt(text, pos, &ascent))
            layer->mAscent = ascent;
    }

    int x = 0;
    uint8_t c = 0;
    int width = 0;
    // Reading stops at the first character without a number after it, or at the end of the text.
    // Anything after that point is ignored.
    while (ReadChar(text, pos, &c) && ReadInt(text, pos, &width))
    {
        const Rect rect(x, 0, width, imageHeight);
        // A negative width also fails here. The load then ends with mInitialized still false, and
        // the glyphs read so far stay in the layer.
        if (!RectInside(rect, imageWidth, imageHeight))
            return Error(kOutOfBounds);
        FontCharEntry& entry = layer->mCharData[c];
        entry.mImageRect = rect;
        entry.mWidth = width;
        // Each rectangle has passed the bounds check, so x never exceeds the image width and
        // cannot overflow.
        x += width;
    }

    // A letter given in only one case makes the other case map to it: if only 'a' has a width, 'A'
    // maps to 'a'. When both cases have widths, or neither does, the map is left unchanged.
    for (int upper = 'A'; upper <= 'Z'; ++upper)
    {
        const int lower = upper - 'A' + 'a';
        if (layer->mCharData[upper].mWidth == 0 && layer->mCharData[lower].mWidth != 0)
            mCharMap[upper] = static_cast<uint8_t>(lower);
        else if (layer->mCharData[lower].mWidth == 0 && layer->mCharData[upper].mWidth != 0)
            mCharMap[lower] = static_cast<uint8_t>(upper);
    }
    mInitialized = true;
    return true;
}

bool FontData::GetLayer(DataElement* theParam, FontLayerSpec** theLayer)
{
    if (theParam->mIsList)
        return false;
    // Lookup is by the upper-cased name, matching CreateLayer, which stores names upper-cased.
    auto it = mFontLayerMap.find(ToUpperCaseCopy(static_cast<SingleDataElement*>(theParam)->mString));
    if (it == mFontLayerMap.end())
        return Error("Undefined Layer");
    *theLayer = it->second;
    return true;
}

// The descriptor's commands in the order of the format; those from LayerRequireTags on name a
// layer first.
const FontData::Command FontData::kCommands[] = {
    {"DEFINE", 3, &FontData::CommandDefine},
    {"CREATEHORZSPANRECTLIST", 4, &FontData::CommandCreateHorzSpanRectList},
    {"SETDEFAULTPOINTSIZE", 2, &FontData::CommandSetDefaultPointSize},
    {"SETCHARMAP", 3, &FontData::CommandSetCharMap},
    {"CREATELAYER", 2, &FontData::CommandCreateLayer},
    {"CREATELAYERFROM", 3, &FontData::CommandCreateLayer},
    {"LAYERREQUIRETAGS", 3, &FontData::CommandLayerTags, true},
    {"LAYEREXCLUDETAGS", 3, &FontData::CommandLayerTags, true},
    {"LAYERPOINTRANGE", 4, &FontData::CommandLayerPointRange, true},
    {"LAYERSETPOINTSIZE", 3, &FontData::CommandLayerSetInt, true, &FontLayerSpec::mPointSize},
    {"LAYERSETHEIGHT", 3, &FontData::CommandLayerSetInt, true, &FontLayerSpec::mHeight},
    {"LAYERSETIMAGE", 3, &FontData::CommandLayerSetImage, true},
    {"LAYERSETDRAWMODE", 3, &FontData::CommandLayerSetDrawMode, true},
    {"LAYERSETCOLORMULT", 3, &FontData::CommandLayerSetColor, true},
    {"LAYERSETCOLORADD", 3, &FontData::CommandLayerSetColor, true},
    {"LAYERSETASCENT", 3, &FontData::CommandLayerSetInt, true, &FontLayerSpec::mAscent},
    {"LAYERSETASCENTPADDING", 3, &FontData::CommandLayerSetInt, true, &FontLayerSpec::mAscentPadding},
    {"LAYERSETLINESPACINGOFFSET", 3, &FontData::CommandLayerSetInt, true, &FontLayerSpec::mLineSpacingOffset},
    {"LAYERSETOFFSET", 3, &FontData::CommandLayerSetOffset, true},
    {"LAYERSETCHARWIDTHS", 4, &FontData::CommandLayerCharValues, true},
    {"LAYERSETSPACING", 3, &FontData::CommandLayerSetInt, true, &FontLayerSpec::mSpacing},
    {"LAYERSETIMAGEMAP", 4, &FontData::CommandLayerCharLists, true},
    {"LAYERSETCHAROFFSETS", 4, &FontData::CommandLayerCharLists, true},
    {"LAYERSETKERNINGPAIRS", 4, &FontData::CommandLayerCharValues, true},
    {"LAYERSETBASEORDER", 3, &FontData::CommandLayerSetInt, true, &FontLayerSpec::mBaseOrder},
    {"LAYERSETCHARORDERS", 4, &FontData::CommandLayerCharValues, true},
};

bool FontData::HandleCommand(const ListDataElement& theParams)
{
    const std::vector<DataElement*>& p = theParams.mElementVector;
    // p must hold at least the name, and the name is cast as a single element without a check. The
    // table's names are distinct, so at most one row matches.
    const std::string name = ToUpperCaseCopy(static_cast<SingleDataElement*>(p[0])->mString);
    const Command* command = nullptr;
    for (const Command& candidate : kCommands)
        if (name == candidate.mName)
            command = &candidate;
    if (!command)
        return Error("Unknown Command");
    // The token count includes the name: "LayerSetHeight Main 10" has 3.
    if (p.size() != command->mTokens)
        return Error("Invalid Number of Parameters");
    FontLayerSpec* layer = nullptr;
    // An undefined layer name shows two popups, "Undefined Layer" from GetLayer and then this one.
    // Commands not on a layer get a null layer.
    if (command->mOnLayer && !GetLayer(p[1], &layer))
        return Error(kInvalidParam);
    // Calls the row's handler through its member-function pointer, handing it the row itself so
    // shared handlers can tell their commands apart.
    return (this->*command->mRun)(*command, p, layer);
}

bool FontData::CommandDefine(const Command&, const std::vector<DataElement*>& p, FontLayerSpec*)
{
    if (p[1]->mIsList)
        return Error(kInvalidParam);
    const std::string& name = static_cast<SingleDataElement*>(p[1])->mString;
    // Names that FontDataIsValueStart accepts are rejected, so a define name cannot be read as a
    // value.
    if (FontDataIsValueStart(name))
        return Error(kInvalidParam);
    const std::string upperName = ToUpperCaseCopy(name);
    // Any earlier define under this name is dropped before the new value is stored.
    SetDefine(upperName, nullptr);
    mDefineMap.erase(upperName);
    // A list value is rebuilt through Dereference into a new list owned by the define. On failure
    // that list is freed and the name stays undefined.
    if (p[2]->mIsList)
    {
        auto* list = new ListDataElement();
        if (!Dereference(*static_cast<ListDataElement*>(p[2]), list))
        {
            delete list;
            return false;
        }
        SetDefine(upperName, list);
    }
    else if (DataElement* define = GetDefine(static_cast<SingleDataElement*>(p[2])->mString))
        SetDefine(upperName, define->Duplicate());
    else
        SetDefine(upperName, p[2]->Duplicate());
    return true;
}

bool FontData::CommandCreateHorzSpanRectList(const Command&, const std::vector<DataElement*>& p, FontLayerSpec*)
{
    std::vector<int> rect, widths;
    // p[2] must hold exactly four numbers, x y w h, whose w is unused. p[3] holds the span widths.
    if (p[1]->mIsList || !DataToIntVector(p[2], &rect) || rect.size() != 4 || !DataToIntVector(p[3], &widths))
        return Error(kInvalidParam);
    auto* list = new ListDataElement();
    // The spans sit side by side from x. Rect (10, 20, 0, 16) with widths 5 and 7 gives (10, 20,
    // 5, 16) and (15, 20, 7, 16). x is kept in 64 bits so long width lists cannot overflow.
    int64_t x = rect[0];
    for (int width : widths)
    {
        auto* one = new ListDataElement();
        for (int64_t value : {x, static_cast<int64_t>(rect[1]), static_cast<int64_t>(width),
                              static_cast<int64_t>(rect[3])})
            one->mElementVector.push_back(new SingleDataElement(std::to_string(value)));
        list->mElementVector.push_back(one);
        x += width;
    }
    SetDefine(ToUpperCaseCopy(static_cast<SingleDataElement*>(p[1])->mString), list);
    return true;
}

bool FontData::CommandSetDefaultPointSize(const Command&, const std::vector<DataElement*>& p, FontLayerSpec*)
{
    int size = 0;
    if (!ParamToInt(p[1], &size))
        return Error(kInvalidParam);
    mDefaultPointSize = size;
    return true;
}

bool FontData::CommandSetCharMap(const Command&, const std::vector<DataElement*>& p, FontLayerSpec*)
{
    std::vector<std::string> from, to;
    if (!DataToStringVector(p[1], &from) || !DataToStringVector(p[2], &to))
        return Error(kInvalidParam);
    if (from.size() != to.size())
        return Error(kSizeMismatch);
    // Valid pairs are applied even when others are bad, and a single error then covers the bad
    // ones. A later pair for the same source character overrides an earlier one.
    bool allValid = true;
    for (size_t i = 0; i < from.size(); ++i)
    {
        uint8_t a = 0, b = 0;
        if (OneChar(from[i], &a) && OneChar(to[i], &b))
            mCharMap[a] = b;
        else
            allValid = false;
    }
    return allValid || Error(kInvalidParam);
}

// CreateLayer and CreateLayerFrom, which copies the layer named second.
bool FontData::CommandCreateLayer(const Command& command, const std::vector<DataElement*>& p, FontLayerSpec*)
{
    if (p[1]->mIsList)
        return Error(kInvalidParam);
    FontLayerSpec* source = nullptr;
    // CreateLayerFrom is told apart by its three tokens; its source layer is named by p[2].
    if (command.mTokens == 3 && !GetLayer(p[2], &source))
        return Error(kInvalidParam);
    AddLayer(ToUpperCaseCopy(static_cast<SingleDataElement*>(p[1])->mString), source);
    return true;
}

bool FontData::CommandLayerTags(const Command& command, const std::vector<DataElement*>& p, FontLayerSpec* layer)
{
    std::vector<std::string> tags;
    if (!DataToStringVector(p[2], &tags))
        return Error(kInvalidParam);
    std::vector<std::string>& list =
        std::string(command.mName) == "LAYERREQUIRETAGS" ? layer->mRequiredTags : layer->mExcludedTags;
    for (const std::string& tag : tags)
        list.push_back(ToUpperCaseCopy(tag));
    return true;
}

bool FontData::CommandLayerPointRange(const Command&, const std::vector<DataElement*>& p, FontLayerSpec* layer)
{
    int low = 0, high = 0;
    if (!ParamToInt(p[2], &low) || !ParamToInt(p[3], &high))
        return Error(kInvalidParam);
    // The two bounds are stored as given, with no check of their order.
    layer->mMinPointSize = low;
    layer->mMaxPointSize = high;
    return true;
}

// A value that does not convert leaves the field as it was.
bool FontData::CommandLayerSetInt(const Command& command, const std::vector<DataElement*>& p, FontLayerSpec* layer)
{
    int value = 0;
    if (!ParamToInt(p[2], &value))
        return Error(kInvalidParam);
    // The table row's member pointer picks which integer field of the layer is set.
    layer->*command.mField = value;
    return true;
}

bool FontData::CommandLayerSetDrawMode(const Command&, const std::vector<DataElement*>& p, FontLayerSpec* layer)
{
    int mode = 0;
    // Only 0 and 1 are accepted, so the -1 default cannot be restored by a command.
    if (!ParamToInt(p[2], &mode) || (mode != 0 && mode != 1))
        return Error(kInvalidParam);
    layer->mDrawMode = mode;
    return true;
}

bool FontData::CommandLayerSetColor(const Command& command, const std::vector<DataElement*>& p, FontLayerSpec* layer)
{
    Color color;
    if (!DataToColor(p[2], &color))
        return Error(kInvalidParam);
    (std::string(command.mName) == "LAYERSETCOLORMULT" ? layer->mColorMult : layer->mColorAdd) = color;
    return true;
}

bool FontData::CommandLayerSetOffset(const Command&, const std::vector<DataElement*>& p, FontLayerSpec* layer)
{
    std::vector<int> offset;
    if (!DataToIntVector(p[2], &offset) || offset.size() != 2)
        return Error(kInvalidParam);
    layer->mOffset = Point(offset[0], offset[1]);
    return true;
}

bool FontData::CommandLayerSetImage(const Command&, const std::vector<DataElement*>& p, FontLayerSpec* layer)
{
    std::string fileName;
    if (!DataToString(p[2], &fileName))
        return Error(kInvalidParam);
    // The file name is resolved against the directory of the descriptor being read.
    const std::string path = GetPathFrom(fileName, GetFileDir(mSourceFile));
    bool isNew = false;
    SharedImageHandle image;
    if (mApp)
        image = mApp->GetSharedImage(path, "", &isNew);
    if (!image.GetImage())
        return Error("Failed to Load Image");
    // Palettize runs only when this load created the shared image, so a shared image is not
    // converted again.
    if (isNew)
        image.GetMemoryImage()->Palettize();
    layer->mImage = image;
    return true;
}

// The per-character commands: a list of one-character strings (two for kerning pairs) and a list
// of values.
bool FontData::CommandLayerCharValues(const Command& command, const std::vector<DataElement*>& p,
                                      FontLayerSpec* layer)
{
    const std::string name = command.mName;
    std::vector<std::string> chars;
    std::vector<int> values;
    if (!DataToStringVector(p[2], &chars) || !DataToIntVector(p[3], &values))
        return Error(kInvalidParam);
    if (chars.size() != values.size())
        return Error(kSizeMismatch);
    bool allValid = true;
    for (size_t i = 0; i < chars.size(); ++i)
    {
        uint8_t c = 0;
        // A kerning entry is two characters: "AV" sets the offset of A when V follows it. The
        // value is cut to 8 bits, so 200 becomes -56.
        if (name == "LAYERSETKERNINGPAIRS")
        {
            if (chars[i].size() == 2)
                layer->mCharData[static_cast<uint8_t>(chars[i][0])]
                    .mKerningOffsets[static_cast<uint8_t>(chars[i][1])] = static_cast<int8_t>(values[i]);
            else
                allValid = false;
        }
        else if (!OneChar(chars[i], &c))
            allValid = false;
        else if (name == "LAYERSETCHARWIDTHS")
            layer->mCharData[c].mWidth = values[i];
        else
            layer->mCharData[c].mOrder = values[i];
    }
    return allValid || Error(kInvalidParam);
}

// LayerSetImageMap and LayerSetCharOffsets: one-character strings and a list of number lists.
bool FontData::CommandLayerCharLists(const Command& command, const std::vector<DataElement*>& p,
                                     FontLayerSpec* layer)
{
    std::vector<std::string> chars;
    ListDataElement lists;
    // p[3] is resolved into a local list of number lists, one per character.
    if (!DataToStringVector(p[2], &chars) || !DereferenceElement(p[3], &lists))
        return Error(kInvalidParam);
    if (chars.size() != lists.mElementVector.size())
        return Error(kSizeMismatch);
    const bool imageMap = std::string(command.mName) == "LAYERSETIMAGEMAP";
    Image* image = layer->mImage.GetImage();
    // LayerSetImage must come before LayerSetImageMap on the same layer, since every rectangle is
    // checked against that image.
    if (imageMap && !image)
        return Error("Layer image not set");
    bool allValid = true;
    for (size_t i = 0; i < chars.size(); ++i)
    {
        uint8_t c = 0;
        std::vector<int> numbers;
        // Image maps need four numbers (x y w h) per character and char offsets need two (x y). A
        // bad entry is skipped, and the others are still applied.
        if (!OneChar(chars[i], &c) || !DataToIntVector(lists.mElementVector[i], &numbers) ||
            numbers.size() != (imageMap ? 4u : 2u))
        {
            allValid = false;
            continue;
        }
        FontCharEntry& entry = layer->mCharData[c];
        if (!imageMap)
        {
            entry.mOffset = Point(numbers[0], numbers[1]);
            continue;
        }
        const Rect rect(numbers[0], numbers[1], numbers[2], numbers[3]);
        // A negative size is as far outside as a rectangle can be: nothing may read there.
        if (!RectInside(rect, image->mWidth, image->mHeight))
            return Error(kOutOfBounds);
        entry.mImageRect = rect;
    }
    if (imageMap)
    {
        // Covers all 256 entries, including glyphs set by earlier commands, and never drops below
        // 0. With 'a' 16 high at offset y -2 and 'g' 12 high at offset y 3 the result is 15.
        // Offsets set after this command do not change it.
        int64_t height = 0;
        for (const FontCharEntry& entry : layer->mCharData)
            height = std::max<int64_t>(height, static_cast<int64_t>(entry.mImageRect.mHeight) + entry.mOffset.mY);
        layer->mDefaultHeight = static_cast<int>(std::min<int64_t>(height, INT32_MAX));
    }
    return allValid || Error(kInvalidParam);
}
} // namespace Lumo

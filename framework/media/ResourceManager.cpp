/*
 * Reads an XML resource manifest into three maps of image, sound and font records, each record
 * tagged with the id of the Resources section that declared it, and later loads those groups
 * through the media host. The maps own the records, while mResGroupMap keeps raw pointers to them
 * in manifest order for each group. While a manifest is parsed, Fail appends the parser's line and
 * file to the message. StartLoadResources and LoadNextResource load a group one resource per call,
 * and LoadResources runs that to the end. The first failure message is kept until ClearError, and
 * the Get...Throw lookups throw it.
 */
#include "framework/media/ResourceManager.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "framework/base/util/FileUtils.h"
#include "framework/base/xml/XMLParser.h"
#include "framework/graphics/DDImage.h"
#include "framework/media/DSoundManager.h"
#include "framework/media/FontData.h"
#include "framework/media/ImageFont.h"
#include "framework/media/ImageLib.h"
#include "framework/media/MediaHost.h"
#include "framework/media/SysFont.h"

namespace Lumo
{
namespace
{
bool Has(const XMLItem& theElement, const char* theName)
{
    // Only presence is tested, so an attribute with an empty value, such as nopal="", still
    // switches its flag.
    return theElement.mAttributes.count(theName) != 0;
}

// The value, or "" when the attribute is absent.
std::string Attr(const XMLItem& theElement, const char* theName)
{
    auto it = theElement.mAttributes.find(theName);
    return it == theElement.mAttributes.end() ? std::string() : it->second;
}

// atoi at the start and after every comma: ",," gives a 0 element, "" a single 0.
std::vector<int> ReadIntList(const std::string& theText)
{
    std::vector<int> values;
    size_t start = 0;
    for (;;)
    {
        // atoi reads digits up to the first non-digit, so "3,4" gives 3 then 4, and "1," gives 1
        // then 0.
        values.push_back(std::atoi(theText.c_str() + start));
        const size_t comma = theText.find(',', start);
        if (comma == std::string::npos)
            return values;
        start = comma + 1;
    }
}
} // namespace

void ResourceManager::SoundRes::ReleaseResource()
{
    // mSoundId of -1 means not loaded. LoadNextResource and GetSoundThrow both test for it.
    if (mSoundId >= 0 && mSoundManager)
        mSoundManager->ReleaseSound(mSoundId);
    mSoundId = -1;
}

ResourceManager::FontRes::FontRes()
{
    mType = ResType_Font;
}

ResourceManager::FontRes::~FontRes() = default;

void ResourceManager::FontRes::ReleaseResource()
{
    mFont.reset();
}

ResourceManager::ResourceManager(MediaHost* theApp) : mApp(theApp) {}

ResourceManager::~ResourceManager()
{
    // Releases every loaded image, sound and font before the maps delete the records themselves.
    for (ResMap* map : {&mImageMap, &mSoundMap, &mFontMap})
        for (auto& entry : *map)
            entry.second->ReleaseResource();
}

bool ResourceManager::Fail(const std::string& theText)
{
    std::lock_guard<std::mutex> lock(mErrorLock);
    // Only the first failure is recorded, and later calls keep it. Fail always returns false, so
    // callers can write return Fail(...).
    if (mHasFailed)
        return false;
    mError = theText;
    if (mXMLParser)
    {
        const int line = mXMLParser->GetLineNumber();
        if (line > 0)
            mError += " on Line " + std::to_string(line);
        const std::string file = mXMLParser->GetFileName();
        if (!file.empty())
            mError += " in File '" + file + "'";
    }
    mHasFailed = true;
    return false;
}

std::string ResourceManager::GetErrorText() const
{
    std::lock_guard<std::mutex> lock(mErrorLock);
    return mError;
}

// Drops the recorded failure so the next load can record its own. StartLoadResources calls this.
void ResourceManager::ClearError()
{
    std::lock_guard<std::mutex> lock(mErrorLock);
    mError.clear();
    mHasFailed = false;
}

// Reading the manifest

bool ResourceManager::ParseCommonResource(const XMLItem& theElement, BaseRes* theRes, ResMap& theMap)
{
    theRes->mXMLAttributes = theElement.mAttributes;
    theRes->mResGroup = mCurResGroup;
    const std::string path = Attr(theElement, "path");
    if (path.empty())
        return Fail("No path specified.");
    // "!program" marks a resource the program provides itself. LoadNextResource skips such
    // resources, and GetNumResources leaves them out of a named group's count.
    theRes->mFromProgram = path == "!program";
    // Paths starting with '!' are kept as written; others get the default path in front. For
    // example, a default of "images/" and a path of "ball.png" give "images/ball.png".
    theRes->mPath = path[0] == '!' ? path : mDefaultPath + path;
    theRes->mId = mDefaultIdPrefix + (Has(theElement, "id") ? Attr(theElement, "id")
                                                             : GetFileName(theRes->mPath, true));
    // A duplicate id within the same map fails before the record is stored, so the caller still
    // owns it and deletes it.
    if (theMap.count(theRes->mId))
        return Fail("Resource already defined.");
    mCurResGroupList->push_back(theRes);
    // The map takes ownership of the record, and the group list holds only a raw pointer to it.
    theMap[theRes->mId].reset(theRes);
    return true;
}

bool ResourceManager::ParseSoundResource(const XMLItem& theElement)
{
    auto* res = new SoundRes();
    if (!ParseCommonResource(theElement, res, mSoundMap))
    {
        delete res;
        return false;
    }
    // Unreadable numbers keep their defaults.
    if (Has(theElement, "volume"))
        std::sscanf(Attr(theElement, "volume").c_str(), "%lf", &res->mVolume);
    if (Has(theElement, "pan"))
        std::sscanf(Attr(theElement, "pan").c_str(), "%d", &res->mPan);
    return true;
}

bool ResourceManager::ParseImageResource(const XMLItem& theElement)
{
    auto* res = new ImageRes();
    if (!ParseCommonResource(theElement, res, mImageMap))
    {
        delete res;
        return false;
    }
    // Flags are on when their attribute is present, except palettizing and alpha finding, which
    // are on unless nopal or noalpha is present.
    res->mPalletize = !Has(theElement, "nopal");
    res->mA4R4G4B4 = Has(theElement, "a4r4g4b4");
    res->mA8R8G8B8 = Has(theElement, "a8r8g8b8");
    res->mMinimizeSubdivisions = Has(theElement, "minsubdivide");
    res->mDDSurface = Has(theElement, "ddsurface");
    // Without an application the image counts as not 3D, so only nobits and nobits2d can purge its
    // bits.
    const bool is3D = mApp && mApp->Is3DAccelerated();
    res->mPurgeBits = Has(theElement, "nobits") || (is3D && Has(theElement, "nobits3d")) ||
                      (!is3D && Has(theElement, "nobits2d"));
    res->mAutoFindAlpha = !Has(theElement, "noalpha");
    if (Has(theElement, "alphaimage"))
        res->mAlphaImage = mDefaultPath + Attr(theElement, "alphaimage");
    if (Has(theElement, "alphacolor"))
    {
        unsigned color = 0xFFFFFF;
        // Read as hex, so "FF0000" gives 0xFF0000. A text that does not parse leaves mAlphaColor
        // as it was.
        if (std::sscanf(Attr(theElement, "alphacolor").c_str(), "%x", &color) == 1)
            res->mAlphaColor = static_cast<int>(color);
    }
    res->mVariant = Attr(theElement, "variant");
    if (Has(theElement, "alphagrid"))
        res->mAlphaGridImage = mDefaultPath + Attr(theElement, "alphagrid");
    // A grid of no rows or columns is one cel, so a cel's size never divides by zero.
    if (Has(theElement, "rows"))
        res->mRows = std::max(1, std::atoi(Attr(theElement, "rows").c_str()));
    if (Has(theElement, "cols"))
        res->mCols = std::max(1, std::atoi(Attr(theElement, "cols").c_str()));
    // When total is absent, the cel count defaults to rows times cols. For example, rows 2 and
    // cols 4 give 8 cels.
    res->mTotalCels = Has(theElement, "total") ? std::atoi(Attr(theElement, "total").c_str())
                                               : res->mRows * res->mCols;

    // Matched after lowercasing, so "Loop" and "LOOP" both select looping. An unknown word fails
    // the manifest.
    const std::string anim = ToLowerCase(Attr(theElement, "anim"));
    int type = FrameAnimNone;
    if (anim.empty() || anim == "none")
        type = FrameAnimNone;
    else if (anim == "once")
        type = FrameAnimOnce;
    else if (anim == "pingpong")
        type = FrameAnimPingPong;
    else if (anim == "loop")
        type = FrameAnimLoop;
    else
        return Fail("Invalid animation type.");
    res->mAnimInfo.mType = type;
    int beginDelay = 0, endDelay = 0;
    // Delays and frame maps are read only for animated images. A non-animated image keeps zero
    // delays.
    if (type != FrameAnimNone)
    {
        if (Has(theElement, "framedelay"))
            res->mAnimInfo.mFrameDelay = std::atoi(Attr(theElement, "framedelay").c_str());
        if (Has(theElement, "begindelay"))
            beginDelay = std::atoi(Attr(theElement, "begindelay").c_str());
        if (Has(theElement, "enddelay"))
            endDelay = std::atoi(Attr(theElement, "enddelay").c_str());
        if (Has(theElement, "perframedelay"))
            res->mAnimInfo.mPerFrameDelays = ReadIntList(Attr(theElement, "perframedelay"));
        if (Has(theElement, "framemap"))
            res->mAnimInfo.mFrameMap = ReadIntList(Attr(theElement, "framemap"));
    }
    // Computed for every type, including FrameAnimNone, from the cel count and the two delays.
    res->mAnimInfo.Compute(res->mTotalCels, beginDelay, endDelay);
    return true;
}

bool ResourceManager::ParseFontResource(const XMLItem& theElement)
{
    auto* res = new FontRes();
    if (!ParseCommonResource(theElement, res, mFontMap))
    {
        delete res;
        return false;
    }
    res->mImagePath = Attr(theElement, "image");
    res->mTags = Attr(theElement, "tags");
    // For the "!sys:" prefix, the rest of the path is the system font name that DoLoadFont passes
    // on. Such fonts need a size of at least 1.
    if (res->mPath.compare(0, 5, "!sys:") == 0)
    {
        res->mSysFont = true;
        res->mSize = std::atoi(Attr(theElement, "size").c_str());
        if (res->mSize < 1)
            return Fail("SysFont needs point size");
        res->mBold = Has(theElement, "bold");
        res->mItalic = Has(theElement, "italic");
        res->mShadow = Has(theElement, "shadow");
        res->mUnderline = Has(theElement, "underline");
    }
    return true;
}

bool ResourceManager::ParseSetDefaults(const XMLItem& theElement)
{
    if (Has(theElement, "path"))
        mDefaultPath = RemoveTrailingSlash(Attr(theElement, "path")) + '/';
    if (Has(theElement, "idprefix"))
        mDefaultIdPrefix = RemoveTrailingSlash(Attr(theElement, "idprefix"));
    return true;
}

bool ResourceManager::ParseResourceList(ResType theType, const XMLItem& theElement)
{
    switch (theType)
    {
    case ResType_Image: return ParseImageResource(theElement);
    case ResType_Sound: return ParseSoundResource(theElement);
    case ResType_Font: return ParseFontResource(theElement);
    }
    return false;
}

bool ResourceManager::ParseResourcesSection()
{
    XMLItem item;
    // Each element is expected to be a start followed immediately by its own end, as with
    // self-closing tags. Any other element in between fails the manifest.
    while (mXMLParser->NextElement(&item))
    {
        if (item.mType == XMLItem::Start)
        {
            bool ok;
            if (item.mValue == "Image")
                ok = ParseResourceList(ResType_Image, item);
            else if (item.mValue == "Sound")
                ok = ParseResourceList(ResType_Sound, item);
            else if (item.mValue == "Font")
                ok = ParseResourceList(ResType_Font, item);
            else if (item.mValue == "SetDefaults")
                ok = ParseSetDefaults(item);
            else
                return Fail("Invalid Section '" + item.mValue + "'");
            if (!ok)
                return false;
            XMLItem end;
            // If the elements run out before the section's end, the loop stops and false is
            // returned without a recorded message.
            if (!mXMLParser->NextElement(&end))
                break;
            if (end.mType != XMLItem::End)
                return Fail("Unexpected element found.");
        }
        else if (item.mType == XMLItem::Text)
            return Fail("Element Not Expected '" + item.mValue + "'");
        else if (item.mType == XMLItem::End)
            return true;
    }
    return false;
}

bool ResourceManager::ParseManifest()
{
    XMLItem item;
    while (mXMLParser->NextElement(&item))
    {
        if (item.mType == XMLItem::Start)
        {
            if (item.mValue != "Resources")
                return Fail("Invalid Section '" + item.mValue + "'");
            auto id = item.mAttributes.find("id");
            if (id == item.mAttributes.end())
                return Fail("No id specified.");
            // Every record in the section takes this group id. Repeating an id in a later section
            // appends to the same list.
            mCurResGroup = id->second;
            mCurResGroupList = &mResGroupMap[mCurResGroup];
            if (!ParseResourcesSection())
                return false;
        }
        else if (item.mType == XMLItem::Text)
            return Fail("Element Not Expected '" + item.mValue + "'");
    }
    return true;
}

bool ResourceManager::LoadManifest(const std::string& theFileName)
{
    mXMLParser = std::make_unique<XMLParser>();
    // A file that cannot be opened records the error, but the steps below still run, and the
    // result comes from mHasFailed.
    if (!mXMLParser->OpenFile(theFileName))
        Fail("Resource file not found: " + theFileName);

    bool hasRoot = false;
    XMLItem item;
    while (!mXMLParser->HasFailed())
    {
        if (!mXMLParser->NextElement(&item))
        {
            if (mXMLParser->HasFailed())
                Fail(mXMLParser->GetErrorText());
            break;
        }
        if (item.mType == XMLItem::Start)
        {
            // Only the first start element is checked, and it must be ResourceManifest.
            hasRoot = item.mValue == "ResourceManifest";
            break;
        }
    }
    if (!hasRoot)
        Fail("Expecting ResourceManifest tag");
    if (!mXMLParser->HasFailed())
        ParseManifest();
    if (mXMLParser->HasFailed())
        Fail(mXMLParser->GetErrorText());
    // Releasing the parser here means later Fail messages carry no line or file.
    mXMLParser.reset();
    return !mHasFailed;
}

// Loading

bool ResourceManager::LoadAlphaImage(ImageRes* theRes, MemoryImage* theImage)
{
    std::unique_ptr<ImageLib::Image> alpha(LoadImageFile(theRes->mAlphaImage, true));
    if (!alpha)
        return Fail(FormatString("Failed to load image: %s", theRes->mAlphaImage.c_str()));
    if (alpha->mWidth != theImage->mWidth || alpha->mHeight != theImage->mHeight)
        return Fail(FormatString("AlphaImage size mismatch between %s and %s", theRes->mPath.c_str(),
                                 theRes->mAlphaImage.c_str()));
    uint32_t* bits = theImage->GetBits();
    const size_t count = static_cast<size_t>(theImage->mWidth) * theImage->mHeight;
    for (size_t i = 0; i < count; ++i)
        bits[i] = (bits[i] & 0x00FFFFFF) | ((alpha->mBits[i] & 0xFF) << 24);
    theImage->BitsChanged();
    return true;
}

bool ResourceManager::LoadAlphaGridImage(ImageRes* theRes, MemoryImage* theImage)
{
    std::unique_ptr<ImageLib::Image> alpha(LoadImageFile(theRes->mAlphaGridImage, true));
    if (!alpha)
        return Fail(FormatString("Failed to load image: %s", theRes->mAlphaGridImage.c_str()));
    // The grid file holds a single cel's alpha, applied to every cel. rows and cols are at least
    // 1. For example, a 256x128 image with 4 cols and 2 rows has 64x64 cels.
    const int celWidth = theImage->mWidth / theRes->mCols;
    const int celHeight = theImage->mHeight / theRes->mRows;
    if (alpha->mWidth != celWidth || alpha->mHeight != celHeight)
        return Fail(FormatString("GridAlphaImage size mismatch between %s and %s", theRes->mPath.c_str(),
                                 theRes->mAlphaGridImage.c_str()));
    uint32_t* bits = theImage->GetBits();
    for (int row = 0; row < theRes->mRows; ++row)
        for (int col = 0; col < theRes->mCols; ++col)
            for (int y = 0; y < celHeight; ++y)
            {
                // The cel at (row, col) starts at image pixel (col*celWidth, row*celHeight). This
                // line addresses line y of that cel.
                uint32_t* dest = bits + static_cast<size_t>(row * celHeight + y) * theImage->mWidth + col * celWidth;
                const uint32_t* src = alpha->mBits + static_cast<size_t>(y) * celWidth;
                for (int x = 0; x < celWidth; ++x)
                    dest[x] = (dest[x] & 0x00FFFFFF) | ((src[x] & 0xFF) << 24);
            }
    theImage->BitsChanged();
    return true;
}

bool ResourceManager::DoLoadImage(ImageRes* theRes)
{
    bool isNew = false;
    // The thread-local colour applies only to this fetch and is set back to 0xFFFFFF afterwards,
    // so other loads on this thread get the default.
    ImageLib::AlphaOnlyColor = static_cast<uint32_t>(theRes->mAlphaColor);
    SharedImageHandle handle = mApp->GetSharedImage(theRes->mPath, theRes->mVariant, &isNew);
    ImageLib::AlphaOnlyColor = 0xFFFFFF;

    MemoryImage* image = handle.GetMemoryImage();
    if (!image)
        return Fail(FormatString("Failed to load image: %s", theRes->mPath.c_str()));
    // Alpha files are merged only into a newly created shared image. A reused one already had its
    // alpha merged when it was created.
    if (isNew)
    {
        if (!theRes->mAlphaImage.empty() && !LoadAlphaImage(theRes, image))
            return false;
        if (!theRes->mAlphaGridImage.empty() && !LoadAlphaGridImage(theRes, image))
            return false;
    }

    image->UpdateAlphaFlags();
    theRes->mImage = handle;
    image->mPurgeWanted = theRes->mPurgeBits;

    // Surface, repalettizing and second alpha-flag handling apply only when the image is a
    // DDImage.
    auto* ddImage = dynamic_cast<DDImage*>(image);
    if (theRes->mDDSurface && ddImage)
    {
        ddImage->UpdateAlphaFlags();
        // Only opaque images ask for a surface. Their bits are marked for purging, overriding the
        // nobits setting.
        if (!ddImage->mHasAlpha)
        {
            ddImage->mWantDDSurface = true;
            ddImage->mPurgeWanted = true;
        }
    }
    if (theRes->mPalletize)
    {
        if (ddImage && ddImage->mSurface)
            ddImage->mRepalettize = true;
        else
            image->Palettize();
    }
    if (theRes->mA4R4G4B4)
        image->mTextureFlags |= TextureFlagA4R4G4B4;
    if (theRes->mA8R8G8B8)
        image->mTextureFlags |= TextureFlagA8R8G8B8;
    if (theRes->mMinimizeSubdivisions)
        image->mTextureFlags |= TextureFlagMinSubdivide;
    if (theRes->mAnimInfo.mType != FrameAnimNone)
        image->mFrameAnim = std::make_unique<FrameAnimation>(theRes->mAnimInfo);
    image->mCelRows = theRes->mRows;
    image->mCelCols = theRes->mCols;
    image->mCelCount = theRes->mTotalCels;
    // Purging comes last, after alpha, palette and flags have been applied to the bits.
    if (image->mPurgeWanted)
        image->PurgeBits();

    ResourceLoadedHook(theRes);
    return true;
}

bool ResourceManager::DoLoadSound(SoundRes* theRes)
{
    SoundManager* sounds = mApp->GetSoundManager();
    // A missing sound manager and a manager with no free id both end in the same failure.
    const int id = sounds ? sounds->GetFreeSoundId() : -1;
    if (id < 0)
        return Fail("Out of free sound ids");
    if (!sounds->LoadSound(id, theRes->mPath))
        return Fail(FormatString("Failed to load sound: %s", theRes->mPath.c_str()));
    // Only a volume of 0 or more, or a nonzero pan, replaces what the manager would otherwise use.
    if (theRes->mVolume >= 0)
        sounds->SetBaseVolume(id, theRes->mVolume);
    if (theRes->mPan != 0)
        sounds->SetBasePan(id, theRes->mPan);
    theRes->mSoundId = id;
    theRes->mSoundManager = sounds;
    ResourceLoadedHook(theRes);
    return true;
}

bool ResourceManager::DoLoadFont(FontRes* theRes)
{
    std::unique_ptr<Font> font;
    if (theRes->mSysFont)
    {
        // On Win9x, bold is drawn by SysFont itself instead of being requested from the system
        // font.
        const bool simulateBold = theRes->mBold && IsWin9x();
        auto sysFont = std::make_unique<SysFont>(mApp, theRes->mPath.substr(5), theRes->mSize, ANSI_CHARSET,
                                                 theRes->mBold && !simulateBold, theRes->mItalic,
                                                 theRes->mUnderline);
        sysFont->mSimulateBold = simulateBold;
        sysFont->mDrawShadow = theRes->mShadow;
        font = std::move(sysFont);
    }
    else if (!theRes->mImagePath.empty())
    {
        std::unique_ptr<DDImage> image(mApp->GetImage(theRes->mImagePath));
        if (!image)
            return Fail(FormatString("Failed to load image: %s", theRes->mImagePath.c_str()));
        auto imageFont = std::make_unique<ImageFont>(image.get(), theRes->mPath);
        // The font data takes over the image, so it lives exactly as long as the font that draws
        // from it.
        imageFont->mFontData->mOwnedImages.push_back(std::move(image));
        font = std::move(imageFont);
    }
    else if (theRes->mPath.compare(0, 5, "!ref:") == 0)
    {
        const std::string refId = theRes->mPath.substr(5);
        // The referenced font must already be loaded. Since loading follows manifest order, it
        // must come earlier in this group or in one loaded before.
        Font* ref = GetFont(refId);
        if (!ref)
            return Fail("Ref font not found: " + refId);
        font.reset(ref->Duplicate());
    }
    else
        font = std::make_unique<ImageFont>(mApp, theRes->mPath);

    if (auto* imageFont = dynamic_cast<ImageFont*>(font.get()))
    {
        if (!imageFont->mFontData->mInitialized)
            return Fail(FormatString("Failed to load font: %s", theRes->mPath.c_str()));
        if (!theRes->mTags.empty())
        {
            size_t pos = 0;
            // Tags are split on commas and whitespace. For example, ", bold ,shadow" adds "bold"
            // and "shadow". The last tag runs to the end of the string, which makes pos npos and
            // ends the loop.
            while ((pos = theRes->mTags.find_first_not_of(", \t\r\n", pos)) != std::string::npos)
            {
                const size_t end = theRes->mTags.find_first_of(", \t\r\n", pos);
                imageFont->AddTag(theRes->mTags.substr(pos, end - pos));
                pos = end;
            }
            imageFont->EnsureActiveLayers();
        }
    }
    theRes->mFont = std::move(font);
    ResourceLoadedHook(theRes);
    return true;
}

void ResourceManager::StartLoadResources(const std::string& theGroup)
{
    ClearError();
    mCurResGroup = theGroup;
    mCurResGroupList = &mResGroupMap[theGroup];
    // The group list is created empty if the group is unknown, so loading it finishes at once.
    mCurResGroupListItr = 0;
}

bool ResourceManager::LoadNextResource()
{
    // Once a failure is recorded, no further resource loads until ClearError.
    if (mHasFailed || !mCurResGroupList)
        return false;
    while (mCurResGroupListItr < mCurResGroupList->size())
    {
        // The index moves on before the load, so a resource that fails is not tried again by the
        // next call.
        BaseRes* res = (*mCurResGroupList)[mCurResGroupListItr++];
        if (res->mFromProgram)
            continue;
        switch (res->mType)
        {
        case ResType_Image: {
            auto* image = static_cast<ImageRes*>(res);
            // Resources that are already loaded are skipped, so groups that share a resource or
            // are loaded twice load it only once.
            if (!image->mImage.GetImage())
                return DoLoadImage(image);
            break;
        }
        case ResType_Sound: {
            auto* sound = static_cast<SoundRes*>(res);
            if (sound->mSoundId == -1)
                return DoLoadSound(sound);
            break;
        }
        case ResType_Font: {
            auto* font = static_cast<FontRes*>(res);
            if (!font->mFont)
                return DoLoadFont(font);
            break;
        }
        }
    }
    // Returns false at the end of the group as well as on failure. Callers tell the two apart with
    // mHasFailed.
    return false;
}

bool ResourceManager::LoadResources(const std::string& theGroup)
{
    ClearError();
    StartLoadResources(theGroup);
    while (LoadNextResource())
    {
    }
    return !mHasFailed;
}

// Lookups and release

SharedImageHandle ResourceManager::GetImageThrow(const std::string& theId)
{
    auto it = mImageMap.find(theId);
    if (it != mImageMap.end())
    {
        auto* res = static_cast<ImageRes*>(it->second.get());
        if (res->mImage.GetImage())
            return res->mImage;
    }
    Fail(FormatString("Image resource not found: %s", theId.c_str()));
    // The exception carries the recorded message, which is the first failure since the last
    // ClearError.
    throw ResourceManagerException(GetErrorText());
}

int ResourceManager::GetSoundThrow(const std::string& theId)
{
    auto it = mSoundMap.find(theId);
    if (it != mSoundMap.end())
    {
        auto* res = static_cast<SoundRes*>(it->second.get());
        if (res->mSoundId != -1)
            return res->mSoundId;
    }
    Fail(FormatString("Sound resource not found: %s", theId.c_str()));
    throw ResourceManagerException(GetErrorText());
}

Font* ResourceManager::GetFontThrow(const std::string& theId)
{
    if (Font* font = GetFont(theId))
        return font;
    Fail(FormatString("Font resource not found: %s", theId.c_str()));
    throw ResourceManagerException(GetErrorText());
}

Font* ResourceManager::GetFont(const std::string& theId)
{
    auto it = mFontMap.find(theId);
    // Null both for an unknown id and for a font that is declared but not loaded.
    return it == mFontMap.end() ? nullptr : static_cast<FontRes*>(it->second.get())->mFont.get();
}

void ResourceManager::DeleteResourcesInMap(ResMap& theMap, const std::string& theGroup)
{
    for (auto& entry : theMap)
        if (theGroup.empty() || entry.second->mResGroup == theGroup)
            entry.second->ReleaseResource();
}

void ResourceManager::DeleteGroup(const std::string& theGroup)
{
    DeleteResourcesInMap(mImageMap, theGroup);
    DeleteResourcesInMap(mSoundMap, theGroup);
    DeleteResourcesInMap(mFontMap, theGroup);
}

int ResourceManager::GetNumResources(const std::string& theGroup)
{
    if (theGroup.empty())
        return static_cast<int>(mImageMap.size() + mSoundMap.size() + mFontMap.size());
    int count = 0;
    for (ResMap* map : {&mImageMap, &mSoundMap, &mFontMap})
        for (auto& entry : *map)
            if (entry.second->mResGroup == theGroup && !entry.second->mFromProgram)
                ++count;
    return count;
}
} // namespace Lumo

#pragma once

// May include: framework/media, framework/graphics and the floors below it; libpng, libjpeg, zlib, Tremor.

#include <atomic>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/base/util/StringUtils.h"
#include "framework/graphics/FrameAnimation.h"
#include "framework/graphics/SharedImage.h"

namespace Lumo
{
class Font;
class MediaHost;
class MemoryImage;
class SoundManager;
class XMLItem;
class XMLParser;

// Thrown by the lookups that must succeed; carries the manager's error text at the throw.
class ResourceManagerException : public std::exception
{
public:
    explicit ResourceManagerException(const std::string& text) : mText(text) {}
    ResourceManagerException(const ResourceManagerException& other) = default;
    const char* what() const noexcept override { return mText.c_str(); }

    std::string mText;
};

// The images, sounds and fonts of the manifest "properties\resources.xml", declared by id in
// groups. A group loads whole or one resource per call (for a loading screen); lookups by id;
// DeleteGroup drops a group's loaded data and keeps its records for another load.
class ResourceManager
{
public:
    enum ResType
    {
        ResType_Image = 0,
        ResType_Sound = 1,
        ResType_Font = 2
    };

    struct BaseRes
    {
        ResType mType = ResType_Image;
        std::string mId;
        std::string mResGroup;
        std::string mPath;
        std::map<std::string, std::string> mXMLAttributes;
        bool mFromProgram = false;

        virtual ~BaseRes() = default;
        virtual void ReleaseResource() {}
    };

    struct ImageRes : public BaseRes
    {
        SharedImageHandle mImage;
        std::string mAlphaImage;
        std::string mAlphaGridImage;
        std::string mVariant;
        bool mAutoFindAlpha = true;
        bool mPalletize = true;
        bool mA4R4G4B4 = false;
        bool mA8R8G8B8 = false;
        bool mDDSurface = false;
        bool mPurgeBits = false;
        bool mMinimizeSubdivisions = false;
        int mAlphaColor = 0xFFFFFF;
        int mRows = 1;
        int mCols = 1;
        int mTotalCels = 1;
        FrameAnimation mAnimInfo;

        ImageRes() { mType = ResType_Image; }
        void ReleaseResource() override { mImage.Release(); }
    };

    struct SoundRes : public BaseRes
    {
        int mSoundId = -1;
        double mVolume = -1.0;
        int mPan = 0;
        SoundManager* mSoundManager = nullptr; // the manager the id was taken from

        SoundRes() { mType = ResType_Sound; }
        void ReleaseResource() override;
    };

    struct FontRes : public BaseRes
    {
        // A font built from an image hands the image to its shared font data, so every copy
        // ("!ref:" fonts included) keeps it alive.
        std::unique_ptr<Font> mFont;
        std::string mImagePath; // as written: the default path is not put in front
        std::string mTags;
        bool mSysFont = false;
        bool mBold = false;
        bool mItalic = false;
        bool mUnderline = false;
        bool mShadow = false;
        int mSize = 0;

        FontRes();
        ~FontRes() override;
        void ReleaseResource() override;
    };

    using ResMap = std::map<std::string, std::unique_ptr<BaseRes>>;
    using ResList = std::vector<BaseRes*>;
    using ResGroupMap = std::map<std::string, ResList, StringLessNoCaseCompare>;

    explicit ResourceManager(MediaHost* theApp);
    virtual ~ResourceManager();
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

    virtual bool ParseCommonResource(const XMLItem& theElement, BaseRes* theRes, ResMap& theMap);
    virtual bool ParseSoundResource(const XMLItem& theElement);
    virtual bool ParseImageResource(const XMLItem& theElement);
    virtual bool ParseFontResource(const XMLItem& theElement);
    virtual bool ParseSetDefaults(const XMLItem& theElement);
    virtual bool ParseResourcesSection();
    virtual void DeleteGroup(const std::string& theGroup);
    virtual void DeleteResourcesInMap(ResMap& theMap, const std::string& theGroup);
    virtual bool DoLoadImage(ImageRes* theRes);
    virtual bool DoLoadFont(FontRes* theRes);
    virtual bool DoLoadSound(SoundRes* theRes);
    virtual bool LoadNextResource();
    virtual void ResourceLoadedHook(BaseRes* theRes) {}
    virtual void StartLoadResources(const std::string& theGroup);
    virtual bool LoadResources(const std::string& theGroup);
    virtual SharedImageHandle GetImageThrow(const std::string& theId);
    virtual int GetSoundThrow(const std::string& theId);
    virtual Font* GetFontThrow(const std::string& theId);

    bool LoadManifest(const std::string& theFileName);
    // Records the first error since the last clear; always false.
    bool Fail(const std::string& theText);
    // Both may be read from another thread while a loading thread steps a group.
    std::string GetErrorText() const;
    bool HasFailed() const { return mHasFailed; }
    int GetNumResources(const std::string& theGroup);
    // The loaded font, or null.
    Font* GetFont(const std::string& theId);

protected:
    bool ParseManifest();
    bool ParseResourceList(ResType theType, const XMLItem& theElement);
    bool LoadAlphaImage(ImageRes* theRes, MemoryImage* theImage);
    bool LoadAlphaGridImage(ImageRes* theRes, MemoryImage* theImage);
    void ClearError();

    ResMap mImageMap;
    ResMap mSoundMap;
    ResMap mFontMap;
    std::unique_ptr<XMLParser> mXMLParser;
    mutable std::mutex mErrorLock; // guards mError
    std::string mError;
    std::atomic<bool> mHasFailed{false};
    MediaHost* mApp;
    std::string mCurResGroup;
    std::string mDefaultPath;
    std::string mDefaultIdPrefix;
    ResGroupMap mResGroupMap;
    ResList* mCurResGroupList = nullptr;
    size_t mCurResGroupListItr = 0;
};
} // namespace Lumo

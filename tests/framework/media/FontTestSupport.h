#pragma once

#include "framework/app/LumoAppBase.h"
#include "framework/base/util/FileUtils.h"
#include "framework/base/util/StringUtils.h"
#include "framework/graphics/ImageRegistry.h"
#include "framework/media/ImageLib.h"
#include "platform/ClockSource.h"
#include "support/TempFolder.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace FontTest
{
// A glyph strip: cell after cell from the left, each cell filled with its own opaque blue of
// 40 times the cell's number plus 1, so a drawn pixel tells which cell it came from.
struct Strip
{
    int mWidth = 0;
    int mHeight = 0;
    std::vector<uint32_t> mBits;
};

inline Strip MakeStrip(const std::vector<int>& theCellWidths, int theHeight)
{
    Strip strip;
    for (int w : theCellWidths)
        strip.mWidth += w;
    strip.mHeight = theHeight;
    strip.mBits.assign(static_cast<size_t>(strip.mWidth) * theHeight, 0);
    int x = 0;
    for (size_t cell = 0; cell < theCellWidths.size(); ++cell)
    {
        for (int y = 0; y < theHeight; ++y)
            for (int i = 0; i < theCellWidths[cell]; ++i)
                strip.mBits[static_cast<size_t>(y) * strip.mWidth + x + i] = 0xFF000000u | uint32_t(40 * (cell + 1));
        x += theCellWidths[cell];
    }
    return strip;
}

// Built before the application and gone after it, which reads the clock to its end.
struct ClockHolder
{
    Platform::FakeClock mFakeClock;
};

// An application that keeps its popups and loads images from strips it was given by file name
// (folder and letter case ignored), as the image loaders would.
class FontTestApp : private ClockHolder, public Lumo::LumoAppBase
{
public:
    FontTestApp()
    {
        SetClock(&mFakeClock);
        mPrimaryThreadId = std::this_thread::get_id();
        GetImageRegistry().mLoadImageFile = [this](const std::string& theFileName, bool) -> Lumo::ImageLib::Image* {
            std::lock_guard<std::mutex> lock(mMutex);
            auto it = mStrips.find(Lumo::ToUpperCaseCopy(Lumo::GetFileName(theFileName)));
            if (it == mStrips.end())
                return nullptr;
            auto* image = new Lumo::ImageLib::Image();
            image->mWidth = it->second.mWidth;
            image->mHeight = it->second.mHeight;
            image->mBits = new uint32_t[it->second.mBits.size()];
            std::copy(it->second.mBits.begin(), it->second.mBits.end(), image->mBits);
            return image;
        };
    }
    ~FontTestApp() override { GetImageRegistry().DeleteAllSharedImages(); }

    void AddStrip(const std::string& theName, const Strip& theStrip)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mStrips[Lumo::ToUpperCaseCopy(theName)] = theStrip;
    }
    void Popup(const std::string& theText) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mPopups.push_back(theText);
    }
    std::vector<std::string> Popups()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mPopups;
    }
    // The error text of each popup: what follows the header's line break, up to " on Line ".
    std::vector<std::string> PopupErrors()
    {
        std::vector<std::string> errors;
        for (const std::string& popup : Popups())
        {
            const size_t start = popup.find("\r\n") + 2;
            errors.push_back(popup.substr(start, popup.find(" on Line ", start) - start));
        }
        return errors;
    }

private:
    std::mutex mMutex;
    std::map<std::string, Strip> mStrips;
    std::vector<std::string> mPopups;
};
} // namespace FontTest

/*
 * Tests ImageRegistry's cache of shared images: lookups ignore case, are also keyed by a variant
 * string, and hand out reference-counted SharedImageHandles. An entry whose last handle goes away
 * survives until FreeUnusedSharedImages, and a request made before that revives it without a
 * reload. The fixture replaces the file loader with one that counts loads per name, fails for
 * names containing "missing", and otherwise returns a 2 x 1 image whose first pixel carries the
 * name's length. Concurrent requests for one name are checked to share a single load.
 */
#include "GraphicsTestSupport.h"

#include "framework/graphics/SharedImage.h"
#include "framework/media/ImageLib.h"
#include "support/ThreadWait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>

using namespace Lumo;
using LumoTest::TestImageHost;

namespace
{
// A host whose file layer knows a few 2 x 1 images and counts every load by name.
class SharedImages : public ::testing::Test
{
protected:
    TestImageHost mHost;
    // Loads per requested name, guarded by mLoadsLock because loads can run on other threads.
    std::map<std::string, int> mLoads;
    std::mutex mLoadsLock;

    void SetUp() override
    {
        mHost.mRegistry.mLoadImageFile = [this](const std::string& name, bool lookForAlpha) {
            EXPECT_TRUE(lookForAlpha);
            {
                std::lock_guard<std::mutex> lock(mLoadsLock);
                ++mLoads[name];
            }
            // The first pixel is opaque black ORed with the name's length: "Images/Logo.png" has
            // 15 characters, giving 0xFF00000F.
            return name.find("missing") != std::string::npos ? nullptr : Decoded(0xFF000000u | name.size());
        };
    }

    // Allocates a 2 x 1 image whose second pixel is fully transparent, which is what makes the
    // committed image report transparency.
    static ImageLib::Image* Decoded(uint32_t pixel)
    {
        auto* image = new ImageLib::Image;
        image->mWidth = 2;
        image->mHeight = 1;
        image->mBits = new uint32_t[2]{pixel, 0x00000000};
        return image;
    }

    ImageRegistry& Registry() { return mHost.mRegistry; }
};
} // namespace

TEST_F(SharedImages, GetImageCopiesTheDecodedPixels)
{
    // GetImage hands back a separate DDImage that the test deletes through the unique_ptr.
    std::unique_ptr<DDImage> image(Registry().GetImage("Images/Logo.png", true));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->mPath, "Images/Logo.png");
    EXPECT_EQ(image->mWidth, 2);
    EXPECT_EQ(image->GetBits()[0], 0xFF00000Fu);
    EXPECT_TRUE(image->mHasTrans); // committed: flags computed
    EXPECT_FALSE(image->mAlphaFlagsStale);
    EXPECT_TRUE(Registry().HasMemoryImage(image.get()));

    EXPECT_EQ(Registry().GetImage("missing.png", true), nullptr);
    // With no loader set, GetImage has nothing to load from and returns null.
    Registry().mLoadImageFile = nullptr;
    EXPECT_EQ(Registry().GetImage("Images/Logo.png", true), nullptr);
}

TEST_F(SharedImages, NamesDifferingInCaseShareOneEntry)
{
    bool isNew = false;
    SharedImageHandle first = Registry().GetSharedImage("Images/Logo.png", "", &isNew);
    EXPECT_TRUE(isNew);
    SharedImageHandle second = Registry().GetSharedImage("IMAGES/LOGO.PNG", "", &isNew);
    EXPECT_FALSE(isNew);

    ASSERT_NE(first.GetImage(), nullptr);
    EXPECT_EQ(first.GetImage(), second.GetImage());
    EXPECT_EQ(first.mSharedImage->mRefCount, 2);
    EXPECT_EQ(mLoads["Images/Logo.png"], 1); // loaded once, under the name as first asked
    EXPECT_TRUE(first.GetDDImage()->mAlphaFlagsStale); // the resource loader commits later

    // The same name under variant "1" is a separate entry with its own image.
    SharedImageHandle variant = Registry().GetSharedImage("Images/Logo.png", "1", &isNew);
    EXPECT_TRUE(isNew);
    EXPECT_NE(variant.GetImage(), first.GetImage());
    EXPECT_EQ(Registry().GetSharedImageCount(), 2u);
}

TEST_F(SharedImages, ProgramImagesTouchNoFile)
{
    bool isNew = false;
    // This name yields a 0 x 0 image without calling the loader.
    SharedImageHandle handle = Registry().GetSharedImage("!program", "", &isNew);
    EXPECT_TRUE(isNew);
    ASSERT_NE(handle.GetDDImage(), nullptr);
    EXPECT_EQ(handle.GetDDImage()->mWidth, 0);
    EXPECT_EQ(handle.GetDDImage()->mHeight, 0);
    EXPECT_TRUE(mLoads.empty());
}

TEST_F(SharedImages, FreedAtTheUpdateAfterTheLastRelease)
{
    SharedImageHandle handle = Registry().GetSharedImage("a.png", "");
    DDImage* image = handle.GetDDImage();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(Registry().GetMemoryImageCount(), 1u);

    // Release drops this handle's reference and empties it; the entry itself stays until freed.
    handle.Release();
    EXPECT_EQ(handle.GetImage(), nullptr);
    EXPECT_EQ(Registry().GetSharedImageCount(), 1u); // not at once

    // A request before the update revives the entry.
    bool isNew = true;
    // Asking again in other case before the free finds the same entry and image, with no new load.
    handle = Registry().GetSharedImage("A.PNG", "", &isNew);
    EXPECT_FALSE(isNew);
    EXPECT_EQ(handle.GetDDImage(), image);
    Registry().FreeUnusedSharedImages();
    EXPECT_EQ(Registry().GetSharedImageCount(), 1u);

    // Assigning an empty handle drops the last reference, so the next free removes the entry and
    // deletes its image.
    handle = SharedImageHandle();
    Registry().FreeUnusedSharedImages();
    EXPECT_EQ(Registry().GetSharedImageCount(), 0u);
    EXPECT_EQ(Registry().GetMemoryImageCount(), 0u); // the image was deleted
    EXPECT_EQ(mLoads["a.png"], 1);

    // Once freed, the name is loaded again.
    handle = Registry().GetSharedImage("a.png", "", &isNew);
    EXPECT_TRUE(isNew);
    EXPECT_EQ(mLoads["a.png"], 2);
}

TEST_F(SharedImages, MissingFileKeepsAnEmptyEntryUntilFreed)
{
    bool isNew = false;
    // A failed load still creates an entry holding a null image; the second request reuses it
    // without retrying the load.
    SharedImageHandle first = Registry().GetSharedImage("missing.png", "", &isNew);
    EXPECT_TRUE(isNew);
    EXPECT_EQ(first.GetImage(), nullptr);
    SharedImageHandle second = Registry().GetSharedImage("missing.png", "", &isNew);
    EXPECT_FALSE(isNew);
    EXPECT_EQ(second.GetImage(), nullptr);
    EXPECT_EQ(mLoads["missing.png"], 1);
}

TEST_F(SharedImages, HandleCopiesAndAssignments)
{
    SharedImageHandle shared = Registry().GetSharedImage("a.png", "");
    SharedImage* entry = shared.mSharedImage;
    MemoryImage own(&mHost);

    SharedImageHandle unshared;
    // Assigning a raw MemoryImage makes an unshared handle: it returns the image but has no
    // DDImage.
    unshared = &own;
    EXPECT_EQ(unshared.GetMemoryImage(), &own);
    EXPECT_EQ(unshared.GetImage(), &own);
    EXPECT_EQ(unshared.GetDDImage(), nullptr);

    SharedImageHandle copied(unshared); // the copy constructor keeps the unshared image
    EXPECT_EQ(copied.GetMemoryImage(), &own);
    SharedImageHandle assigned;
    assigned = unshared; // assignment carries only the shared entry
    EXPECT_EQ(assigned.GetMemoryImage(), nullptr);

    assigned = shared;
    EXPECT_EQ(entry->mRefCount, 2);
    assigned = assigned; // self-assignment keeps the reference
    // Assigning the entry the handle already holds leaves the count unchanged.
    assigned = entry;
    EXPECT_EQ(entry->mRefCount, 2);
    EXPECT_EQ(assigned.GetDDImage(), shared.GetDDImage());
    // An entry with references survives the free.
    Registry().FreeUnusedSharedImages();
    EXPECT_EQ(Registry().GetSharedImageCount(), 1u);

    {
        SharedImageHandle scoped(shared);
        EXPECT_EQ(entry->mRefCount, 3);
    }
    EXPECT_EQ(entry->mRefCount, 2);
    assigned = &own; // releases the entry
    EXPECT_EQ(entry->mRefCount, 1);
}

TEST_F(SharedImages, CountsStayExactAcrossThreads)
{
    SharedImageHandle handle = Registry().GetSharedImage("a.png", "");
    // Copies and assignments on two threads at once, 20000 each; the count must come back to
    // exactly 1.
    auto churn = [&handle] {
        for (int i = 0; i < 20000; ++i)
        {
            SharedImageHandle copy(handle);
            SharedImageHandle other;
            other = copy;
        }
    };
    std::thread loader(churn);
    churn();
    loader.join();
    EXPECT_EQ(handle.mSharedImage->mRefCount, 1);
}

TEST_F(SharedImages, SecondRequestWaitsForTheLoad)
{
    std::atomic<bool> loadStarted{false};
    std::atomic<bool> releaseLoad{false};
    auto plain = Registry().mLoadImageFile;
    // This loader blocks until releaseLoad is set and signals loadStarted so the test knows the
    // load is under way.
    Registry().mLoadImageFile = [&](const std::string& name, bool alpha) {
        loadStarted = true;
        while (!releaseLoad)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return plain(name, alpha);
    };

    SharedImageHandle loaded;
    std::thread loadingThread([&] { loaded = Registry().GetSharedImage("slow.png", ""); });
    while (!loadStarted)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    std::atomic<bool> answered{false};
    std::atomic<pid_t> waiter{0};
    SharedImageHandle waited;
    bool isNew = true;
    // A second request for the same name, made while the first is still loading.
    std::thread mainThread([&] {
        waiter = TestSupport::CurrentThreadId();
        waited = Registry().GetSharedImage("slow.png", "", &isNew);
        answered = true;
    });
    // The second request is parked until something wakes it, without an answer, while the load
    // goes on.
    EXPECT_TRUE(TestSupport::WaitUntil([&] { return answered || (waiter != 0 && TestSupport::WaitsUntilWoken(waiter)); }));
    EXPECT_FALSE(answered);
    releaseLoad = true;
    mainThread.join();
    loadingThread.join();

    // The waiting request gets the existing entry and the same image, and the file is loaded once.
    EXPECT_FALSE(isNew);
    ASSERT_NE(waited.GetImage(), nullptr);
    EXPECT_EQ(waited.GetImage(), loaded.GetImage());
    EXPECT_EQ(mLoads["slow.png"], 1);
}

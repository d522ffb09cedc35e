// The application as the host of every image, and the building of its display.
#include "framework/app/LumoAppBase.h"

#include "framework/graphics/D3DInterface.h"
#include "framework/graphics/D3DTester.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/DDInterface.h"
#include "framework/graphics/DisplayDevice.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/ImageRegistry.h"
#include "framework/media/ImageLib.h"
#include "framework/rasteriser/TriangleDrawTable.h"

namespace Lumo
{
// Fills the triangle draw table, then builds the registry on the same mDisplayLock the app's own
// image methods lock, and publishes this app as the global image host last.
void LumoAppBase::InitImageHost()
{
    FillTriangleDrawTable();
    mImageRegistry = std::make_unique<ImageRegistry>(mDisplayLock);
    mImageRegistry->mLoadImageFile = LoadImageFile;
    // The choice is made at each creation: an image made before CreateDisplay is tied to the app
    // itself, and one made after is tied to the display interface.
    mImageRegistry->mCreateImage = [this] { return mDDInterface ? new DDImage(mDDInterface.get()) : new DDImage(this); };
    gImageHost = this;
}

// The global host is cleared only if it still points at this app, so a host set by another app is
// left in place.
void LumoAppBase::ShutdownImageHost()
{
    if (mImageRegistry)
        mImageRegistry->DeleteAllSharedImages();
    ImageHost* self = this;
    gImageHost.compare_exchange_strong(self, nullptr);
}

void LumoAppBase::AddMemoryImage(MemoryImage* theImage) { mImageRegistry->AddMemoryImage(theImage); }

// The registry entry and the renderer's texture data are both released within one hold of
// mDisplayLock.
void LumoAppBase::RemoveMemoryImage(MemoryImage* theImage)
{
    CriticalSectionLock lock(mDisplayLock);
    mImageRegistry->RemoveMemoryImage(theImage);
    RemoveTextureData(theImage);
}

// Without a display interface there is no texture data to release, so this does nothing.
void LumoAppBase::RemoveTextureData(MemoryImage* theImage)
{
    if (mDDInterface)
        mDDInterface->RemoveTextureData(theImage);
}

bool LumoAppBase::RecoverBits(MemoryImage* theImage, uint32_t* theBits)
{
    // Only the 3D renderer holds pixels an image cannot rebuild otherwise.
    return mDDInterface && mDDInterface->mD3DInterface && mDDInterface->mD3DInterface->RecoverBits(theImage, theBits);
}

// No interface or no tester counts as not passed; passing needs an empty failure reason.
bool LumoAppBase::D3DTestPassed() const
{
    return mDDInterface && mDDInterface->mD3DTester && mDDInterface->mD3DTester->mFailureReason.empty();
}

// D3DTestPassed has already shown the interface and tester exist, so the warning can be read
// without checking again.
bool LumoAppBase::D3DTestClean() const
{
    return D3DTestPassed() && mDDInterface->mD3DTester->mWarning.empty();
}

NativeDisplay* LumoAppBase::GetNativeDisplay() { return mDDInterface.get(); }

// On false, width and height are left as they were.
bool LumoAppBase::GetDesktopSize(int* width, int* height)
{
    Platform::DisplayMode desktop;
    DisplayDevice* device = mDDInterface ? mDDInterface->GetDevice() : nullptr;
    if (!device || Platform::Failed(device->GetDesktopMode(desktop)))
        return false;
    *width = desktop.mWidth;
    *height = desktop.mHeight;
    return true;
}

void LumoAppBase::ReInitImages() { mImageRegistry->ReInitImages(); }

void LumoAppBase::DeleteNativeImageData() { mImageRegistry->DeleteNativeImageData(); }

void LumoAppBase::DeleteExtraImageBuffers() { mImageRegistry->DeleteExtraImageBuffers(); }

void LumoAppBase::FreeUnusedSharedImages() { mImageRegistry->FreeUnusedSharedImages(); }

void LumoAppBase::DeleteAllSharedImages() { mImageRegistry->DeleteAllSharedImages(); }

DDImage* LumoAppBase::GetImage(const std::string& theFileName, bool commitBits)
{
    return mImageRegistry->GetImage(theFileName, commitBits);
}

SharedImageHandle LumoAppBase::GetSharedImage(const std::string& theFileName, const std::string& theVariant,
                                              bool* isNew)
{
    return mImageRegistry->GetSharedImage(theFileName, theVariant, isNew);
}

// Only the first call makes the interface and reads the stored "Is3D". When a value is stored, a
// pending mTest3D is dropped in favour of auto-enabling, and a stored true also auto-enables. For
// example, a stored false with mTest3D set leaves mTest3D false, mAutoEnable3D true and mIs3D
// false. Later calls go straight to InitDisplay.
int LumoAppBase::CreateDisplay()
{
    if (!mDDInterface)
    {
        mDDInterface = std::make_unique<DDInterface>(this);
        bool is3D = false;
        if (RegistryReadBoolean("Is3D", &is3D))
        {
            if (mTest3D)
            {
                mTest3D = false;
                mAutoEnable3D = true;
            }
            if (is3D)
                mAutoEnable3D = true;
            mDDInterface->mIs3D = is3D;
        }
    }
    const int result = InitDisplay();
    // A fresh verdict replaces whatever 3D choice was stored.
    if (mDDInterface->mD3DTester && mDDInterface->mD3DTester->mFresh)
        RegistryEraseValue("Is3D");
    return result;
}

// Null gives null. Otherwise a new image of the same size gets the source drawn at the origin plus
// its attributes; the image is allocated with new and not kept here, so the caller owns it.
DDImage* LumoAppBase::CopyImage(Image* theImage)
{
    if (theImage == nullptr)
        return nullptr;
    DDImage* image = mDDInterface ? new DDImage(mDDInterface.get()) : new DDImage(this);
    image->Create(theImage->mWidth, theImage->mHeight);
    Graphics g(image);
    g.DrawImage(theImage, 0, 0);
    image->CopyAttributes(theImage);
    return image;
}
} // namespace Lumo

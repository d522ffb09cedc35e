#include "framework/graphics/DDImage.h"

namespace Lumo
{
DDImage::DDImage() = default;

DDImage::DDImage(ImageHost* theApp) : MemoryImage(theApp) {}

DDImage::~DDImage() = default;

bool DDImage::Is3DScreen() const { return false; }

bool DDImage::Is3DScreenImage(const Image* theImage)
{
    const DDImage* image = dynamic_cast<const DDImage*>(theImage);
    return image != nullptr && image->Is3DScreen();
}
} // namespace Lumo

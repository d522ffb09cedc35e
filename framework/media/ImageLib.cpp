#include "framework/media/ImageLib.h"

namespace Lumo
{
namespace ImageLib
{
Image::~Image() { delete[] mBits; }
} // namespace ImageLib
} // namespace Lumo

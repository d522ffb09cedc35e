// Uncompressed 32-bit TGA files with their origin at the top left: the only kind the game's
// tools write.
#include "framework/media/ImageFileSupport.h"
#include "framework/media/ImageLib.h"

#include <memory>

namespace Lumo
{
ImageLib::Image* ReadTgaImage(const std::string& fileName)
{
    PakFilePtr file = OpenImageFile(fileName);
    if (!file)
        return nullptr;
    uint8_t header[18];
    if (PakFileRead(header, 1, sizeof header, file.get()) != sizeof header)
        return nullptr;
    auto word = [&header](int at) { return static_cast<unsigned>(header[at] | header[at + 1] << 8); };
    const unsigned idLength = header[0];
    const unsigned colorMapType = header[1];
    const unsigned imageType = header[2];
    const unsigned colorMapLength = word(5);
    const unsigned colorMapEntryBits = header[7];
    const unsigned width = word(12);
    const unsigned height = word(14);
    // Type 2 is uncompressed true colour; the run-length and palette types would read as noise.
    if (imageType != 2 || header[16] != 32 || header[17] != 0x28)
        return nullptr;

    long skip = static_cast<long>(idLength);
    if (colorMapType == 1)
        skip += static_cast<long>(colorMapLength) * static_cast<long>((colorMapEntryBits + 7) / 8);
    if (skip > 0 && PakFileSeek(file.get(), skip, SEEK_CUR) != 0)
        return nullptr;
    // The pixels must all be there before they are given room: a few bytes of header could
    // otherwise ask for gigabytes.
    const size_t count = static_cast<size_t>(width) * height;
    const long start = PakFileTell(file.get());
    PakFileSeek(file.get(), 0, SEEK_END);
    const long end = PakFileTell(file.get());
    if (start < 0 || end < start || static_cast<size_t>(end - start) / 4 < count ||
        PakFileSeek(file.get(), start, SEEK_SET) != 0)
        return nullptr;

    std::unique_ptr<ImageLib::Image> image(ImageLib::CreateImage(width, height));
    if (!image)
        return nullptr;
    // The bytes are blue, green, red, alpha: the pixel words of a little-endian machine.
    return PakFileRead(image->mBits, 4, count, file.get()) == count ? image.release() : nullptr;
}
} // namespace Lumo

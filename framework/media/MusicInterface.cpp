/*
 * Provides the volume step that drives music fades and a reader that loads a whole music file
 * through the pack layer.
 */
#include "framework/media/MusicInterface.h"

#include "framework/base/pak/PakFileCalls.h"

#include <cstdio>

namespace Lumo
{
bool StepFade(double& volume, double& step, double maxVolume)
{
    volume += step;
    // For example, volume 0.998 with step 0.004 and a maximum of 1.0 reaches 1.002, clamps to 1.0
    // and zeroes the step, but returns false because only a fall to silence returns true.
    if (volume > maxVolume)
    {
        volume = maxVolume;
        step = 0.0;
    }
    else if (volume < 0.0)
    {
        volume = 0.0;
        step = 0.0;
        return true;
    }
    return false;
}

bool ReadMusicFile(const std::string& fileName, std::vector<uint8_t>& bytes)
{
    PakFile* file = PakFileOpen(fileName, "rb");
    if (file == nullptr)
        return false;
    PakFileSeek(file, 0, SEEK_END);
    const long size = PakFileTell(file);
    PakFileSeek(file, 0, SEEK_SET);
    // PakFileTell gives a negative size when it fails, and the load then reports failure.
    bool read = size >= 0;
    if (read)
    {
        bytes.resize(static_cast<size_t>(size));
        // An empty file succeeds with no read, since there are no bytes to fetch.
        read = bytes.empty() || PakFileRead(bytes.data(), 1, bytes.size(), file) == bytes.size();
    }
    PakFileClose(file);
    return read;
}
} // namespace Lumo

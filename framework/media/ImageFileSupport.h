#pragma once

// What the image readers share: an open pack file closed on every path.

#include <memory>

#include "framework/app/pak/PakFileCalls.h"

namespace Lumo
{
struct PakFileCloser
{
    void operator()(PakFile* file) const { PakFileClose(file); }
};
using PakFilePtr = std::unique_ptr<PakFile, PakFileCloser>;

inline PakFilePtr OpenImageFile(const std::string& fileName) { return PakFilePtr(PakFileOpen(fileName, "rb")); }
} // namespace Lumo

#pragma once

#include <cstdlib>
#include <string>

namespace TestSupport
{
// The sample data folder of the tree the tests were built from, wherever the build folder is:
// ctest hands it to every test program in LUMO_SAMPLE_DATA. A program started by hand in the
// tree's tests/ folder, where ctest starts them, finds it there too.
inline std::string SampleDataFolder()
{
    const char* folder = std::getenv("LUMO_SAMPLE_DATA");
    return folder != nullptr && *folder != '\0' ? folder : "../data";
}
} // namespace TestSupport

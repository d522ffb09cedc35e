#pragma once

#include <string>

namespace TestSupport
{
// The sample data folder of the tree the tests were built from, wherever the build folder is and
// wherever a test program is started from: LUMO_SAMPLE_DATA when set (ctest hands it to every
// test program), else the tree's data/ folder that the build recorded.
std::string SampleDataFolder();
} // namespace TestSupport

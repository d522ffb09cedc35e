/*
 * An unset or empty LUMO_SAMPLE_DATA falls back to the folder the build recorded.
 */
#include "support/SampleData.h"

#include <cstdlib>

namespace TestSupport
{
std::string SampleDataFolder()
{
    const char* folder = std::getenv("LUMO_SAMPLE_DATA");
    return folder != nullptr && *folder != '\0' ? folder : LUMO_BUILT_FROM_SAMPLE_DATA;
}
} // namespace TestSupport

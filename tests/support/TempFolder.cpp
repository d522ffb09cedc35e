#include "support/TempFolder.h"

#include "platform/Files.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace TestSupport
{
TempFolder::TempFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "lumo-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder");
    mPath = pattern;
}

TempFolder::~TempFolder()
{
    std::error_code ignored;
    std::filesystem::permissions(mPath, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(mPath, ignored);
}

std::string TempFolder::WriteFile(const std::string& name, const std::string& bytes) const
{
    std::filesystem::path path = std::filesystem::path(mPath) / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path.string();
}

std::string TempFolder::ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::map<std::string, size_t> TempFolder::HashFiles(const std::string& folder)
{
    std::map<std::string, size_t> hashes;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            hashes[entry.path().string()] = std::hash<std::string>()(ReadFile(entry.path().string()));
    return hashes;
}
ScopedWorkingFolder::ScopedWorkingFolder(const std::string& path)
    : mOld(Platform::WorkingFolder()), mEntered(Platform::SetWorkingFolder(path))
{
}

ScopedWorkingFolder::~ScopedWorkingFolder()
{
    Platform::SetWorkingFolder(mOld);
}
} // namespace TestSupport

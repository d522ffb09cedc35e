#include "support/TempFolder.h"

#include "platform/Files.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <unistd.h>

namespace TestSupport
{
namespace
{
void RemoveFolder(const std::filesystem::path& path)
{
    std::error_code ignored;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path, ignored);
}

// The test program as it was started, and the processes it starts, which inherit its id through
// the environment: a forked death test's child keeps its memory, a re-run one gets a copy of it.
// Those end with exit() or a signal, never unwinding the test, so their folders carry the test
// program's id in their names, and the test program deletes them as it ends.
class Owner
{
public:
    Owner()
    {
        const char* inherited = std::getenv(kVariable);
        mPid = inherited && *inherited ? std::atol(inherited) : ::getpid();
        mOwned = mPid == ::getpid();
        if (mOwned)
        {
            ::setenv(kVariable, std::to_string(mPid).c_str(), 1);
            // What libraries keep for later goes to the cache folder of the test's own home
            // (own_home), which ctest starts every test in.
            mTemp = std::filesystem::temp_directory_path(mTempError);
        }
    }
    ~Owner()
    {
        // A forked child runs this too when it calls exit(), with the owner's memory.
        if (!mOwned || ::getpid() != mPid || mTempError)
            return;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(mTemp, error))
            if (entry.path().filename().string().rfind(ChildPrefix(), 0) == 0)
                RemoveFolder(entry.path());
    }

    std::string Prefix() const { return ::getpid() == mPid ? "lumo-test-" : ChildPrefix(); }

private:
    static constexpr const char* kVariable = "LUMO_TEST_OWNER";
    std::string ChildPrefix() const { return "lumo-test-" + std::to_string(mPid) + "-"; }

    long mPid;
    bool mOwned;
    std::filesystem::path mTemp;
    std::error_code mTempError;
};

const Owner& TheOwner()
{
    static const Owner owner;
    return owner;
}

// Made before main, and so before any child is started.
const Owner& gOwnerAtStart = TheOwner();
} // namespace

TempFolder::TempFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / (TheOwner().Prefix() + "XXXXXX")).string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder");
    mPath = pattern;
}

TempFolder::~TempFolder()
{
    RemoveFolder(mPath);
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

#include "platform/UserFolders.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Files.h"
#include "platform/Paths.h"

namespace Platform
{
namespace
{
std::string HomeFolder()
{
    const char* home = getenv("HOME");
    if (home && home[0] == '/')
        return home;
    std::vector<char> buffer(16384);
    struct passwd entry;
    struct passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/')
        return found->pw_dir;
    return std::string();
}

// An XDG base folder: the variable when it holds an absolute path (relative ones are to be
// ignored), else the default below the home folder.
std::string BaseFolder(const char* variable, const char* belowHome)
{
    const char* value = getenv(variable);
    if (value && value[0] == '/')
        return value;
    if (!belowHome)
        return std::string();
    std::string home = HomeFolder();
    return home.empty() ? std::string() : home + "/" + belowHome;
}

// The system's temporary folder, ending in '/'.
std::string TempBase()
{
    std::string base = BaseFolder("TMPDIR", nullptr);
    if (base.empty())
        base = "/tmp";
    if (base.back() != '/')
        base += '/';
    return base;
}

// One name for one folder level: separators would make more levels, and "." or ".." would leave
// the base folder.
bool SafeComponent(const std::string& name)
{
    return name.find_first_of("/\\") == std::string::npos && name != "." && name != "..";
}

std::string ProductFolderName(const std::string& base, const std::string& company, const std::string& product)
{
    if (base.empty() || !SafeComponent(company) || !SafeComponent(product))
        return std::string();
    // The base comes from the environment and is taken as it stands; only the product's own
    // names are matched to folders that exist in another case.
    std::string path = ResolvePath(base, company + "/" + product);
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path;
}

std::string ProductFolder(const std::string& base, const std::string& company, const std::string& product)
{
    const std::string path = ProductFolderName(base, company, product);
    return !path.empty() && CreatePrivateFolder(path) ? path : std::string();
}

// The session's runtime folder, when it has one that exists.
std::string RuntimeBase()
{
    const std::string runtime = BaseFolder("XDG_RUNTIME_DIR", nullptr);
    return !runtime.empty() && IsFolder(runtime) ? runtime : std::string();
}
} // namespace

std::string UserDataHome()
{
    return BaseFolder("XDG_DATA_HOME", ".local/share");
}

std::string UserConfigHome()
{
    return BaseFolder("XDG_CONFIG_HOME", ".config");
}

std::string UserDataFolder(const std::string& company, const std::string& product)
{
    return ProductFolder(UserDataHome(), company, product);
}

std::string UserSettingsFolder(const std::string& company, const std::string& product)
{
    return ProductFolder(UserConfigHome(), company, product);
}

std::string UserRuntimeFolder(const std::string& company, const std::string& product)
{
    const std::string runtime = RuntimeBase();
    if (!runtime.empty())
    {
        std::string folder = ProductFolder(runtime, company, product);
        if (!folder.empty())
            return folder;
    }
    return UserSettingsFolder(company, product);
}

std::string UserDataFolderName(const std::string& company, const std::string& product)
{
    return ProductFolderName(UserDataHome(), company, product);
}

std::string UserRuntimeFolderName(const std::string& company, const std::string& product)
{
    const std::string runtime = RuntimeBase();
    return ProductFolderName(runtime.empty() ? UserConfigHome() : runtime, company, product);
}

bool CreatePrivateFolder(const std::string& path)
{
    return CreateFolderTree(path, 0700);
}

std::string CreatePrivateTempFolder(const std::string& prefix)
{
    if (!SafeComponent(prefix))
        return std::string();
    std::string pattern = TempBase() + prefix + std::to_string(getpid()) + "-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!mkdtemp(name.data()))
        return std::string();
    return std::string(name.data()) + "/";
}

std::vector<std::string> OrphanedPrivateTempFolders(const std::string& prefix)
{
    std::vector<std::string> orphans;
    if (!SafeComponent(prefix))
        return orphans;
    const std::string base = TempBase();
    DIR* dir = opendir(base.c_str());
    if (!dir)
        return orphans;
    // "<prefix><pid>-" and the six letters or digits mkdtemp chose: a name of any other shape is
    // not ours, whatever it would resolve to.
    auto madeByMkdtemp = [](const std::string& ending) {
        return ending.size() == 6 && std::all_of(ending.begin(), ending.end(), [](char c) {
                   return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
               });
    };
    while (const dirent* entry = readdir(dir))
    {
        const std::string path = base + entry->d_name;
        struct stat info;
        if (NameOfEndedProcess(entry->d_name, prefix, madeByMkdtemp) && lstat(path.c_str(), &info) == 0 &&
            S_ISDIR(info.st_mode) && info.st_uid == getuid())
            orphans.push_back(path + "/");
    }
    closedir(dir);
    return orphans;
}
} // namespace Platform

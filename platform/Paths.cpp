#include "platform/Paths.h"

#include <algorithm>
#include <ctime>
#include <mutex>
#include <unordered_map>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

namespace Platform
{
namespace
{
std::string FoldCase(const std::string& text)
{
    std::string folded(text);
    for (char& c : folded)
    {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return folded;
}

// The names of one folder grouped by their case-folded form. A listing is reused only while the
// folder's identity and change stamps are unchanged, and only when it was taken well after the
// last change: a change within the file system's timestamp granularity would otherwise leave
// the stamps equal and the listing stale.
struct FolderListing
{
    dev_t mDevice = 0;
    ino_t mInode = 0;
    struct timespec mModified = {};
    struct timespec mChanged = {};
    bool mTrusted = false;
    std::unordered_map<std::string, std::vector<std::string>> mByFolded;
};

bool SameTime(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

class ListingCache
{
public:
    // The on-disk name in the folder for the name, an exact match first; empty when none.
    std::string Find(const std::string& folder, const std::string& name)
    {
        struct stat info;
        if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
            return std::string();

        std::lock_guard<std::mutex> lock(mLock);
        auto found = mListings.find(folder);
        if (found == mListings.end() || !found->second.mTrusted || found->second.mDevice != info.st_dev ||
            found->second.mInode != info.st_ino || !SameTime(found->second.mModified, info.st_mtim) ||
            !SameTime(found->second.mChanged, info.st_ctim))
        {
            if (mListings.size() >= kMaxFolders)
                mListings.clear();
            FolderListing listing;
            if (!List(folder, info, listing))
                return std::string();
            found = mListings.insert_or_assign(folder, std::move(listing)).first;
        }
        auto names = found->second.mByFolded.find(FoldCase(name));
        if (names == found->second.mByFolded.end())
            return std::string();
        for (const std::string& candidate : names->second)
        {
            if (candidate == name)
                return candidate;
        }
        return names->second.front();
    }

private:
    static constexpr size_t kMaxFolders = 512;

    static bool List(const std::string& folder, const struct stat& info, FolderListing& listing)
    {
        struct timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        DIR* dir = opendir(folder.c_str());
        if (!dir)
            return false;
        while (struct dirent* entry = readdir(dir))
        {
            std::string name(entry->d_name);
            if (name != "." && name != "..")
                listing.mByFolded[FoldCase(name)].push_back(std::move(name));
        }
        closedir(dir);
        for (auto& group : listing.mByFolded)
            std::sort(group.second.begin(), group.second.end());
        listing.mDevice = info.st_dev;
        listing.mInode = info.st_ino;
        listing.mModified = info.st_mtim;
        listing.mChanged = info.st_ctim;
        const time_t latest = std::max(info.st_mtim.tv_sec, info.st_ctim.tv_sec);
        listing.mTrusted = now.tv_sec - latest >= 2;
        return true;
    }

    std::mutex mLock;
    std::unordered_map<std::string, FolderListing> mListings;
};

ListingCache& Cache()
{
    static ListingCache sCache;
    return sCache;
}
} // namespace

namespace
{
// Resolves a data path below the root, which is taken as it stands: "/" for an absolute path, ""
// for one relative to the working folder, or a native folder ending in '/'.
std::string ResolveBelow(const std::string& root, const std::string& dataPath)
{
    // Split on either separator; "." parts vanish and ".." takes back the name before it, as the
    // game's paths were normalised where they were written.
    const bool trailing = !dataPath.empty() && (dataPath.back() == '/' || dataPath.back() == '\\');
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= dataPath.size())
    {
        size_t end = dataPath.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = dataPath.size();
        std::string part = dataPath.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == "..")
        {
            if (!parts.empty() && parts.back() != "..")
            {
                parts.pop_back();
                continue;
            }
            if (!root.empty())
                continue; // nothing lies above the root
        }
        parts.push_back(std::move(part));
    }

    std::string exact = root;
    for (size_t i = 0; i < parts.size(); ++i)
    {
        if (i > 0)
            exact += '/';
        exact += parts[i];
    }
    if (parts.empty())
        return !root.empty() ? root : (trailing ? "./" : ".");
    const std::string tail = trailing ? "/" : "";

    // The common case costs one call: the path exists exactly as written.
    struct stat info;
    if (stat(exact.c_str(), &info) == 0)
        return exact + tail;

    // Where a leading part of the path exists as written, each of its names is its own exact
    // match: start matching below the deepest such folder rather than listing every folder above.
    std::string resolved = root;
    size_t first = 0;
    for (size_t count = parts.size() - 1; count > 0; --count)
    {
        std::string prefix = root;
        for (size_t i = 0; i < count; ++i)
            prefix += (i > 0 ? "/" : "") + parts[i];
        if (stat(prefix.c_str(), &info) == 0)
        {
            resolved = prefix;
            first = count;
            break;
        }
    }
    bool matching = true;
    for (size_t i = first; i < parts.size(); ++i)
    {
        std::string name = parts[i];
        if (matching)
        {
            std::string onDisk = parts[i] == ".." ? std::string()
                                                  : Cache().Find(resolved.empty() ? "." : resolved, parts[i]);
            if (!onDisk.empty())
                name = onDisk;
            else if (parts[i] != "..")
                matching = false; // the rest does not exist yet: keep it as written
        }
        if (!resolved.empty() && resolved.back() != '/')
            resolved += '/';
        resolved += name;
    }
    return resolved + tail;
}
} // namespace

std::string ResolvePath(const std::string& dataPath)
{
    if (dataPath.empty())
        return std::string();
    return ResolveBelow(dataPath[0] == '/' || dataPath[0] == '\\' ? "/" : "", dataPath);
}

std::string ResolvePath(const std::string& nativeFolder, const std::string& dataPath)
{
    if (nativeFolder.empty())
        return ResolvePath(dataPath);
    return ResolveBelow(nativeFolder.back() == '/' ? nativeFolder : nativeFolder + "/", dataPath);
}
} // namespace Platform

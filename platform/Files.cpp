#include "platform/Files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

#include <climits>

#include <dirent.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform
{
namespace
{
char FoldCase(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Plain '*' and '?' matching with ASCII case ignored; iterative with one back-track point, so
// long patterns of stars cost linear time per star rather than exponential.
bool MatchStars(const char* pattern, const char* name)
{
    const char* starPattern = nullptr;
    const char* starName = nullptr;
    while (*name)
    {
        if (*pattern == '*')
        {
            starPattern = ++pattern;
            starName = name;
        }
        else if (*pattern == '?' || (*pattern && FoldCase(*pattern) == FoldCase(*name)))
        {
            ++pattern;
            ++name;
        }
        else if (starPattern)
        {
            pattern = starPattern;
            name = ++starName;
        }
        else
            return false;
    }
    while (*pattern == '*')
        ++pattern;
    return *pattern == 0;
}

uint64_t ToFileTime(const struct timespec& time)
{
    // Seconds between 1601-01-01 and 1970-01-01.
    const int64_t kEpochDelta = 11644473600LL;
    int64_t seconds = static_cast<int64_t>(time.tv_sec) + kEpochDelta;
    if (seconds < 0)
        return 0;
    return static_cast<uint64_t>(seconds) * 10000000ULL + static_cast<uint64_t>(time.tv_nsec) / 100;
}

bool LessForListing(const std::string& a, const std::string& b)
{
    // "." and ".." first, then names in case-folded order, so every search lists in one order.
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
    {
        char fa = FoldCase(a[i]);
        char fb = FoldCase(b[i]);
        if (fa != fb)
            return static_cast<unsigned char>(fa) < static_cast<unsigned char>(fb);
    }
    if (a.size() != b.size())
        return a.size() < b.size();
    return a < b;
}

bool WriteAll(int fd, const uint8_t* bytes, size_t count)
{
    while (count > 0)
    {
        ssize_t written = write(fd, bytes, count);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (written == 0)
            return false;
        bytes += written;
        count -= static_cast<size_t>(written);
    }
    return true;
}

std::string ParentOf(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

// A writer's temporary beside the file it replaces: "<path>.tmp<pid>-<n>". Stale ones are found
// by this mark, so both sides spell it here.
constexpr char kTemporaryMark[] = ".tmp";

// One to ten digits: a process id, or a writer's count.
bool IsProcessNumber(const std::string& s)
{
    return !s.empty() && s.size() <= 10 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The part of a file's name its writers' temporaries begin with: the name itself, cut so that the
// mark, a process id and a count of ten digits each still fit in a name the disk holds.
std::string TemporaryStem(const std::string& name)
{
    constexpr size_t kLongest = NAME_MAX - (sizeof kTemporaryMark - 1) - 10 - 1 - 10;
    return (name.size() > kLongest ? name.substr(0, kLongest) : name) + kTemporaryMark;
}

// A folder held only to name things in it: no right to read it is needed.
constexpr int kFolderReference = O_PATH | O_DIRECTORY | O_CLOEXEC;

std::string LastName(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The path without the separators it ends in; "/" stays.
std::string WithoutTrailingSlashes(const std::string& path)
{
    size_t end = path.size();
    while (end > 1 && path[end - 1] == '/')
        --end;
    return path.substr(0, end);
}

// Opens a regular file for reading, relative to the folder (or AT_FDCWD), with extra flags such
// as O_NOFOLLOW; -1 for anything else. A pipe or device would block the open or the reads, so it
// is opened without waiting and refused once it shows what it is. The size is the opened file's.
int OpenRegular(int folderFd, const char* name, int flags, int64_t* size = nullptr)
{
    const int fd = openat(folderFd, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | flags);
    if (fd < 0)
        return -1;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    {
        close(fd);
        return -1;
    }
    if (size)
        *size = static_cast<int64_t>(info.st_size);
    return fd;
}

// Hands every chunk of the descriptor's bytes to the sink, until the end; false when a read
// or the sink failed.
template <typename Sink>
bool ReadAll(int fd, Sink sink)
{
    char buffer[65536];
    for (;;)
    {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return got == 0;
        if (!sink(buffer, static_cast<size_t>(got)))
            return false;
    }
}

// The names in an open folder, "." and ".." left out, exactly as the system lists them.
bool NamesIn(int folderFd, std::vector<std::string>& names)
{
    const int listFd = dup(folderFd);
    DIR* dir = listFd < 0 ? nullptr : fdopendir(listFd);
    if (!dir)
    {
        if (listFd >= 0)
            close(listFd);
        return false;
    }
    while (const dirent* entry = readdir(dir))
    {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    }
    closedir(dir);
    return true;
}

struct FolderId
{
    dev_t mDevice = 0;
    ino_t mInode = 0;
    bool operator==(const FolderId& other) const { return mDevice == other.mDevice && mInode == other.mInode; }
};

bool IdOf(int fd, FolderId& id)
{
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    id = FolderId{info.st_dev, info.st_ino};
    return true;
}

int OpenFolderAt(int folderFd, const char* name)
{
    return openat(folderFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// A walk down a tree from an open folder, holding only the folder it stands in (and the top one,
// which the caller keeps open): a tree of any depth needs a few descriptors, not one a level.
// Every folder entered is recorded by its name and identity; the way back up is its "..", taken
// only when it is the folder recorded there, else the recorded names from the top, each checked
// again. So the walk never leaves the tree, even while folders in it are moved, and follows no
// link.
class FolderWalk
{
public:
    explicit FolderWalk(int topFd) : mTop(topFd), mFd(topFd)
    {
        FolderId id;
        mOpen = IdOf(topFd, id);
        mPath.push_back(Level{std::string(), id});
    }
    ~FolderWalk()
    {
        if (mFd != mTop)
            close(mFd);
    }
    FolderWalk(const FolderWalk&) = delete;
    FolderWalk& operator=(const FolderWalk&) = delete;

    bool Open() const { return mOpen; }
    int Fd() const { return mFd; }

    // Into a folder of the current one, never through a link.
    bool Enter(const std::string& name)
    {
        const int child = OpenFolderAt(mFd, name.c_str());
        FolderId id;
        if (child < 0 || !IdOf(child, id))
        {
            if (child >= 0)
                close(child);
            return false;
        }
        Stand(child);
        mPath.push_back(Level{name, id});
        return true;
    }

    // Back to the folder above; false (standing nowhere) when that folder is no longer found.
    bool Leave()
    {
        if (mPath.size() < 2)
            return false;
        mPath.pop_back();
        if (mPath.size() == 1)
        {
            Stand(mTop);
            return true;
        }
        FolderId id;
        int up = OpenFolderAt(mFd, "..");
        if (up >= 0 && (!IdOf(up, id) || !(id == mPath.back().mId)))
        {
            close(up);
            up = -1;
        }
        if (up < 0)
            up = FromTop();
        if (up < 0)
        {
            Stand(mTop);
            mOpen = false;
            return false;
        }
        Stand(up);
        return true;
    }

private:
    struct Level
    {
        std::string mName;
        FolderId mId;
    };

    void Stand(int fd)
    {
        if (mFd != mTop && mFd != fd)
            close(mFd);
        mFd = fd;
    }

    // The current level opened again by the recorded names from the top (a folder that may not
    // be searched gives no ".."), each checked against its record.
    int FromTop() const
    {
        int fd = mTop;
        for (size_t i = 1; i < mPath.size(); ++i)
        {
            const int next = OpenFolderAt(fd, mPath[i].mName.c_str());
            if (fd != mTop)
                close(fd);
            FolderId id;
            if (next < 0 || !IdOf(next, id) || !(id == mPath[i].mId))
            {
                if (next >= 0)
                    close(next);
                return -1;
            }
            fd = next;
        }
        return fd;
    }

    int mTop;
    int mFd;
    bool mOpen = false;
    std::vector<Level> mPath;
};

// The names of a folder still to be handled, and whether all so far went well.
struct Pending
{
    std::vector<std::string> mNames;
    size_t mNext = 0;
    bool mOk = true;
    size_t mPathLength = 0; // of the source path above it, for a copy
};

// Removes everything below an open folder: a folder with everything below it, anything else
// itself (a link, never what it names), a read-only file not at all.
bool RemoveBelow(int topFd)
{
    FolderWalk walk(topFd);
    std::vector<Pending> pending(1);
    pending[0].mOk = walk.Open() && NamesIn(topFd, pending[0].mNames);
    for (;;)
    {
        Pending& here = pending.back();
        if (here.mNext < here.mNames.size())
        {
            const char* name = here.mNames[here.mNext++].c_str();
            struct stat info;
            if (fstatat(walk.Fd(), name, &info, AT_SYMLINK_NOFOLLOW) != 0)
                here.mOk = false;
            else if (S_ISDIR(info.st_mode))
            {
                if (walk.Enter(name))
                {
                    Pending below;
                    below.mOk = NamesIn(walk.Fd(), below.mNames);
                    pending.push_back(std::move(below));
                }
                else
                    here.mOk = false;
            }
            else if (S_ISREG(info.st_mode) && (info.st_mode & S_IWUSR) == 0)
                here.mOk = false;
            else if (unlinkat(walk.Fd(), name, 0) != 0)
                here.mOk = false;
            continue;
        }
        const bool emptied = here.mOk;
        if (pending.size() == 1)
            return emptied;
        pending.pop_back();
        if (!walk.Leave())
            return false;
        Pending& above = pending.back();
        const std::string& name = above.mNames[above.mNext - 1];
        above.mOk = unlinkat(walk.Fd(), name.c_str(), AT_REMOVEDIR) == 0 && emptied && above.mOk;
    }
}

// Copies a regular file of an open folder into another open folder, replacing it whole there;
// the source path only names the file when it is left out.
bool CopyFileAt(int fromFd, const std::string& name, int toFd, const std::string& toName, const std::string& source,
                std::vector<std::string>& leftOut)
{
    const int fd = OpenRegular(fromFd, name.c_str(), O_NOFOLLOW);
    if (fd < 0)
    {
        // Replaced by something else since it was looked at: left out like it.
        struct stat now;
        const bool replaced = fstatat(fromFd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(now.st_mode);
        if (replaced)
            leftOut.push_back(source);
        return replaced;
    }
    AtomicFile copy;
    const bool ok = copy.OpenIn(toFd, toName) &&
                    ReadAll(fd, [&](const char* chunk, size_t count) { return copy.Write(chunk, count); }) &&
                    copy.Commit();
    close(fd);
    return ok;
}

// Makes a folder in an open folder, or takes the folder (no link) already there.
bool MakeFolderAt(int folderFd, const char* name)
{
    struct stat made;
    return mkdirat(folderFd, name, 0777) == 0 ||
           (errno == EEXIST && fstatat(folderFd, name, &made, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(made.st_mode));
}

// Copies everything below an open folder into another; the source path names what is left out.
bool CopyBelow(int fromTop, int toTop, std::string source, std::vector<std::string>& leftOut)
{
    FolderWalk from(fromTop);
    FolderWalk to(toTop);
    std::vector<Pending> pending(1);
    pending[0].mOk = from.Open() && to.Open() && NamesIn(fromTop, pending[0].mNames);
    for (;;)
    {
        Pending& here = pending.back();
        if (here.mNext < here.mNames.size())
        {
            const std::string& name = here.mNames[here.mNext++];
            struct stat info;
            if (fstatat(from.Fd(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
                here.mOk = false;
            else if (S_ISDIR(info.st_mode))
            {
                if (!MakeFolderAt(to.Fd(), name.c_str()) || !from.Enter(name))
                    here.mOk = false;
                else if (!to.Enter(name))
                {
                    here.mOk = false;
                    if (!from.Leave())
                        return false;
                }
                else
                {
                    Pending below;
                    below.mPathLength = source.size();
                    source += '/';
                    source += name;
                    below.mOk = NamesIn(from.Fd(), below.mNames);
                    pending.push_back(std::move(below));
                }
            }
            else if (S_ISREG(info.st_mode))
                here.mOk = CopyFileAt(from.Fd(), name, to.Fd(), name, source + "/" + name, leftOut) && here.mOk;
            else
                leftOut.push_back(source + "/" + name);
            continue;
        }
        const bool copied = here.mOk;
        if (pending.size() == 1)
            return copied;
        source.resize(here.mPathLength);
        pending.pop_back();
        if (!from.Leave() || !to.Leave())
            return false;
        pending.back().mOk = copied && pending.back().mOk;
    }
}
} // namespace

bool MatchWildcard(const std::string& pattern, const std::string& name)
{
    if (MatchStars(pattern.c_str(), name.c_str()))
        return true;
    // A trailing ".*" also matches a name without any extension ("*.*" matches "README"), and a
    // trailing "." asks for names without one.
    const size_t n = pattern.size();
    if (n >= 2 && pattern[n - 2] == '.' && pattern[n - 1] == '*')
        return MatchStars(pattern.substr(0, n - 2).c_str(), name.c_str());
    if (n >= 1 && pattern[n - 1] == '.' && name.find('.') == std::string::npos)
        return MatchStars(pattern.substr(0, n - 1).c_str(), name.c_str());
    return false;
}

// ---------------------------------------------------------------------------------------------

struct FileSearch::Impl
{
    std::string mFolder;
    std::vector<FindEntry> mEntries;
    size_t mNext = 0;
};

FileSearch::FileSearch() = default;
FileSearch::~FileSearch() = default;

bool FileSearch::First(const std::string& pathPattern, FindEntry& entry)
{
    Close();
    std::string folder;
    std::string pattern;
    size_t slash = pathPattern.find_last_of('/');
    if (slash == std::string::npos)
    {
        folder = ".";
        pattern = pathPattern;
    }
    else
    {
        folder = slash == 0 ? "/" : pathPattern.substr(0, slash);
        pattern = pathPattern.substr(slash + 1);
    }
    if (pattern.empty())
        return false;

    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return false;
    std::vector<std::string> names;
    while (struct dirent* found = readdir(dir))
    {
        if (MatchWildcard(pattern, found->d_name))
            names.emplace_back(found->d_name);
    }
    int dirFd = dirfd(dir);
    std::sort(names.begin(), names.end(), LessForListing);

    auto impl = std::make_unique<Impl>();
    impl->mFolder = folder;
    for (const std::string& name : names)
    {
        struct stat info;
        if (fstatat(dirFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue; // a name removed meanwhile
        FindEntry item;
        item.mName = name;
        item.mIsLink = S_ISLNK(info.st_mode);
        // A link tells about its target; a dangling one stays listed as a plain entry.
        if (item.mIsLink && fstatat(dirFd, name.c_str(), &info, 0) != 0)
            info.st_mode = S_IFREG | S_IWUSR;
        item.mIsFolder = S_ISDIR(info.st_mode);
        item.mReadOnly = (info.st_mode & S_IWUSR) == 0;
        item.mSize = item.mIsFolder ? 0 : static_cast<uint64_t>(info.st_size);
        item.mWriteTime = ToFileTime(info.st_mtim);
        impl->mEntries.push_back(std::move(item));
    }
    closedir(dir);
    if (impl->mEntries.empty())
        return false;
    mImpl = std::move(impl);
    return Next(entry);
}

bool FileSearch::Next(FindEntry& entry)
{
    if (!mImpl || mImpl->mNext >= mImpl->mEntries.size())
        return false;
    entry = mImpl->mEntries[mImpl->mNext++];
    return true;
}

void FileSearch::Close()
{
    mImpl.reset();
}

// ---------------------------------------------------------------------------------------------

MappedFile::~MappedFile()
{
    Close();
}

bool MappedFile::Open(const std::string& path)
{
    Close();
    int64_t size = 0;
    const int fd = OpenRegular(AT_FDCWD, path.c_str(), 0, &size);
    if (fd < 0)
        return false;
    if (size > 0)
    {
        void* data = mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (data == MAP_FAILED)
        {
            close(fd);
            return false;
        }
        mData = static_cast<const uint8_t*>(data);
        mSize = static_cast<size_t>(size);
    }
    close(fd); // the mapping stays valid without the descriptor
    mOpen = true;
    return true;
}

void MappedFile::Close()
{
    if (mData)
        munmap(const_cast<uint8_t*>(mData), mSize);
    mData = nullptr;
    mSize = 0;
    mOpen = false;
}

// ---------------------------------------------------------------------------------------------

uint64_t FileWriteTime(const std::string& path)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return 0;
    return ToFileTime(info.st_mtim);
}

bool FileExists(const std::string& path)
{
    struct stat info;
    return !path.empty() && stat(path.c_str(), &info) == 0;
}

bool IsLink(const std::string& path)
{
    struct stat info;
    return !path.empty() && lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

bool IsFolder(const std::string& path)
{
    struct stat info;
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool CreateFolder(const std::string& path)
{
    return !path.empty() && mkdir(path.c_str(), 0777) == 0;
}

bool CreateFolderTree(const std::string& path, unsigned mode)
{
    if (path.empty())
        return false;
    if (IsFolder(path))
        return true;
    std::string parent = ParentOf(path);
    if (parent != path && parent != "." && parent != "/" && !CreateFolderTree(parent, mode))
        return false;
    if (mkdir(path.c_str(), static_cast<mode_t>(mode)) == 0)
        return true;
    return errno == EEXIST && IsFolder(path);
}

bool RemoveFolder(const std::string& path)
{
    return !path.empty() && rmdir(path.c_str()) == 0;
}

bool RemoveFile(const std::string& path)
{
    return !path.empty() && unlink(path.c_str()) == 0;
}

bool RenameFile(const std::string& from, const std::string& to)
{
    return rename(from.c_str(), to.c_str()) == 0;
}

bool AtomicFile::Open(const std::string& path, unsigned mode)
{
    Discard();
    if (path.empty() || path.back() == '/')
        return false;
    const int folderFd = open(ParentOf(path).c_str(), kFolderReference);
    if (folderFd < 0)
        return false;
    const bool ok = OpenIn(folderFd, LastName(path), mode);
    close(folderFd);
    return ok;
}

bool AtomicFile::OpenIn(int folderFd, const std::string& name, unsigned mode)
{
    Discard();
    mFailed = false;
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return false;
    static std::atomic<unsigned> sCounter{0};

    struct stat old;
    mHadOld = false;
    if (fstatat(folderFd, name.c_str(), &old, 0) == 0)
    {
        if (!S_ISREG(old.st_mode))
            return false;
        mHadOld = true;
        mOldMode = static_cast<unsigned>(old.st_mode & 07777);
    }
    mFolderFd = fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
    if (mFolderFd < 0)
        return false;
    const std::string stem = TemporaryStem(name);
    for (int attempt = 0; attempt < 100 && mFd < 0; ++attempt)
    {
        mTemp = stem + std::to_string(getpid()) + "-" + std::to_string(sCounter++);
        mFd = openat(mFolderFd, mTemp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                     static_cast<mode_t>(mode));
        if (mFd < 0 && errno != EEXIST)
            break;
    }
    if (mFd < 0)
    {
        close(mFolderFd);
        mFolderFd = -1;
        return false;
    }
    mName = name;
    return true;
}

bool AtomicFile::Write(const void* bytes, size_t count)
{
    if (mFd < 0 || mFailed)
        return false;
    mFailed = !WriteAll(mFd, static_cast<const uint8_t*>(bytes), count);
    return !mFailed;
}

bool AtomicFile::Commit()
{
    if (mFd < 0)
        return false;
    bool ok = !mFailed;
    if (ok && mHadOld)
        ok = fchmod(mFd, static_cast<mode_t>(mOldMode)) == 0;
    ok = ok && fsync(mFd) == 0;
    ok = (close(mFd) == 0) && ok;
    mFd = -1;
    ok = ok && renameat(mFolderFd, mTemp.c_str(), mFolderFd, mName.c_str()) == 0;
    if (!ok)
        unlinkat(mFolderFd, mTemp.c_str(), 0);
    // Make the rename itself durable; a folder that cannot be synced does not undo the write.
    const int syncFd = ok ? openat(mFolderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    if (syncFd >= 0)
    {
        fsync(syncFd);
        close(syncFd);
    }
    close(mFolderFd);
    mFolderFd = -1;
    return ok;
}

void AtomicFile::Discard()
{
    if (mFd < 0)
        return;
    close(mFd);
    mFd = -1;
    unlinkat(mFolderFd, mTemp.c_str(), 0);
    close(mFolderFd);
    mFolderFd = -1;
}

bool WriteFileAtomic(const std::string& path, const void* bytes, size_t count, unsigned mode)
{
    AtomicFile file;
    return file.Open(path, mode) && file.Write(bytes, count) && file.Commit();
}

bool WriteFileAtomic(const std::string& path, const void* bytes, size_t count)
{
    return WriteFileAtomic(path, bytes, count, 0666);
}

bool NameOfEndedProcess(const std::string& name, const std::string& prefix, bool (*ending)(const std::string&))
{
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
        return false;
    const std::string rest = name.substr(prefix.size());
    const size_t dash = rest.find('-');
    if (dash == std::string::npos || !IsProcessNumber(rest.substr(0, dash)) || !ending(rest.substr(dash + 1)))
        return false;
    const long long pid = std::stoll(rest.substr(0, dash));
    return pid > 0 && pid <= 0x7FFFFFFF && pid != getpid() && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

void RemoveStaleTemporaries(const std::string& path)
{
    const std::string prefix = TemporaryStem(LastName(path));
    const std::string folder = ParentOf(path);
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    std::vector<std::string> stale;
    while (const dirent* entry = readdir(dir))
    {
        // Only names of the writer's own form: digits, '-', digits.
        if (NameOfEndedProcess(entry->d_name, prefix, IsProcessNumber))
            stale.push_back(folder + "/" + entry->d_name);
    }
    closedir(dir);
    for (const std::string& file : stale)
        unlink(file.c_str());
}

bool ReadWholeFile(const std::string& path, std::string& bytes)
{
    const int fd = OpenRegular(AT_FDCWD, path.c_str(), 0);
    if (fd < 0)
        return false;
    std::string result;
    const bool ok = ReadAll(fd, [&](const char* chunk, size_t count) {
        result.append(chunk, count);
        return true;
    });
    close(fd);
    if (ok)
        bytes = std::move(result);
    return ok;
}

bool ReadFileUpTo(const std::string& path, int64_t limit, std::string& bytes, int64_t& size)
{
    const int fd = OpenRegular(AT_FDCWD, path.c_str(), 0, &size);
    if (fd < 0)
        return false;
    std::string result;
    bool ok = true;
    if (size <= limit)
    {
        const int64_t most = std::max<int64_t>(limit, 0) + 1;
        result.reserve(static_cast<size_t>(std::min(size, most)));
        char buffer[65536];
        while (static_cast<int64_t>(result.size()) < most)
        {
            const int64_t left = most - static_cast<int64_t>(result.size());
            const size_t want = static_cast<size_t>(std::min<int64_t>(sizeof buffer, left));
            const ssize_t got = read(fd, buffer, want);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
            {
                ok = got == 0;
                break;
            }
            result.append(buffer, static_cast<size_t>(got));
        }
    }
    close(fd);
    if (ok)
        bytes = std::move(result);
    return ok;
}

bool RemoveTree(const std::string& path)
{
    const std::string own = WithoutTrailingSlashes(path);
    struct stat info;
    if (own.empty() || lstat(own.c_str(), &info) != 0)
        return false;
    if (S_ISLNK(info.st_mode))
        return unlink(own.c_str()) == 0;
    if (!S_ISDIR(info.st_mode))
        return false;
    const int folder = open(own.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return false;
    const bool ok = RemoveBelow(folder);
    close(folder);
    return rmdir(own.c_str()) == 0 && ok;
}

bool CopyTree(const std::string& from, const std::string& to, std::vector<std::string>& leftOut)
{
    const std::string source = WithoutTrailingSlashes(from);
    const std::string target = WithoutTrailingSlashes(to);
    if (source.empty() || target.empty())
        return false;
    // The folders above the target are the caller's to choose: made as needed, links followed.
    const std::string above = ParentOf(target);
    if (above != "." && above != "/" && !CreateFolderTree(above))
        return false;
    struct stat info;
    if (lstat(source.c_str(), &info) != 0)
        return false;
    if (S_ISREG(info.st_mode))
    {
        const int sourceFolder = open(ParentOf(source).c_str(), kFolderReference);
        const int targetFolder = open(above.c_str(), kFolderReference);
        const bool ok = sourceFolder >= 0 && targetFolder >= 0 &&
                        CopyFileAt(sourceFolder, LastName(source), targetFolder, LastName(target), source, leftOut);
        if (sourceFolder >= 0)
            close(sourceFolder);
        if (targetFolder >= 0)
            close(targetFolder);
        return ok;
    }
    if (!S_ISDIR(info.st_mode))
    {
        leftOut.push_back(source);
        return true;
    }
    const int sourceFd = open(source.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (sourceFd < 0)
        return false;
    struct stat made;
    const int targetFd = mkdir(target.c_str(), 0777) == 0 ||
                                 (errno == EEXIST && lstat(target.c_str(), &made) == 0 && S_ISDIR(made.st_mode))
                             ? open(target.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                             : -1;
    const bool ok = targetFd >= 0 && CopyBelow(sourceFd, targetFd, source, leftOut);
    close(sourceFd);
    if (targetFd >= 0)
        close(targetFd);
    return ok;
}

std::string ProgramFolder()
{
    std::vector<char> buffer(4096);
    for (;;)
    {
        ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0)
            return "./";
        if (static_cast<size_t>(length) < buffer.size())
        {
            std::string path(buffer.data(), static_cast<size_t>(length));
            size_t slash = path.find_last_of('/');
            return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::string WorkingFolder()
{
    std::vector<char> buffer(4096);
    while (!getcwd(buffer.data(), buffer.size()))
    {
        if (errno != ERANGE)
            return ".";
        buffer.resize(buffer.size() * 2);
    }
    std::string path(buffer.data());
    if (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

bool SetWorkingFolder(const std::string& path)
{
    return !path.empty() && chdir(path.c_str()) == 0;
}
} // namespace Platform

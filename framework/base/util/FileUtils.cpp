/*
 * Path text functions split and join data paths in which either slash separates; the disk
 * functions map each data path through NativePath and then call the platform layer. NativePath
 * swaps a leading application-data folder, as stored by SetAppDataFolder, for the native folder
 * recorded with it; both strings share one mutex, and NativePath copies them under it and resolves
 * outside it. GetPathFrom folds a path's leading dot components into a folder and then unifies the
 * separators.
 */
#include "framework/base/util/FileUtils.h"

#include <mutex>
#include <vector>

#include "platform/Files.h"
#include "platform/Paths.h"

namespace Lumo
{
namespace
{
const char* const kSeparators = "\\/";

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

bool HasDrive(const std::string& path)
{
    // Any ':' as the second character counts as a drive, e.g. "C:" or "x:name".
    return path.size() >= 2 && path[1] == ':';
}

std::mutex gAppDataLock;
std::string gAppDataFolder;  // as the game reads it back, ending in a separator
std::string gAppDataNative;  // as it was given: a native folder, from the environment

} // namespace

std::string GetFileName(const std::string& path, bool noExtension)
{
    const size_t slash = path.find_last_of(kSeparators);
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    std::string name = path.substr(start);
    // The name loses as many characters as its extension has: "a.b.txt" becomes "a.b", and ".cfg"
    // becomes "" since its whole name is the extension.
    if (noExtension)
        name.erase(name.size() - GetFileExtension(name).size());
    return name;
}

std::string GetFileExtension(const std::string& path)
{
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of(kSeparators);
    // A dot before the last separator belongs to a folder, e.g. "dir.v2/readme" gives "".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string();
    return path.substr(dot);
}

bool IsContainedPath(const std::string& path)
{
    if (path.empty() || IsSeparator(path[0]) || HasDrive(path))
        return false;
    int depth = 0;
    size_t start = 0;
    // Using <= visits the empty part after a trailing separator too; the loop ends when start
    // passes the end.
    while (start <= path.size())
    {
        size_t end = path.find_first_of(kSeparators, start);
        if (end == std::string::npos)
            end = path.size();
        const std::string part = path.substr(start, end - start);
        if (part == "..")
        {
            // E.g. "a/../.." reaches depth -1 at its second "..", so it is refused; "a/./b" ends
            // at depth 2 and passes.
            if (--depth < 0)
                return false;
        }
        else if (!part.empty() && part != ".")
        {
            ++depth;
        }
        start = end + 1;
    }
    return true;
}

std::string GetFileNameOnly(const std::string& path)
{
    return GetFileName(path, false);
}

std::string GetFileDir(const std::string& path, bool withSeparator)
{
    const size_t slash = path.find_last_of(kSeparators);
    if (slash == std::string::npos)
        return std::string();
    return path.substr(0, withSeparator ? slash + 1 : slash);
}

std::string RemoveTrailingSlash(const std::string& path)
{
    if (!path.empty() && IsSeparator(path.back()))
        return path.substr(0, path.size() - 1);
    return path;
}

std::string AddTrailingSlash(const std::string& path, bool backslash)
{
    if (path.empty() || IsSeparator(path.back()))
        return path;
    return path + (backslash ? '\\' : '/');
}

std::string GetCurDir()
{
    return Platform::WorkingFolder();
}

std::string GetPathFrom(const std::string& path, const std::string& folder)
{
    if (HasDrive(path))
        return path;

    char separator = '/';
    // One backslash in either input makes every separator of the result a backslash.
    if (path.find('\\') != std::string::npos || folder.find('\\') != std::string::npos)
        separator = '\\';

    std::string drive;
    std::string dir = folder;
    if (HasDrive(dir))
    {
        drive = dir.substr(0, 2);
        dir.erase(0, 2);
    }
    if (!dir.empty() && !IsSeparator(dir.back()))
        dir += separator;

    // Fold the path's leading "." and ".." into the folder, up to its first ordinary component.
    std::string rest = path;
    // Only components followed by a separator are folded, so a final ".." stays in rest; an empty
    // folder folds nothing.
    while (!dir.empty())
    {
        const size_t slash = rest.find_first_of(kSeparators);
        if (slash == std::string::npos)
            break;
        const std::string component = rest.substr(0, slash);
        if (component == "..")
        {
            rest.erase(0, slash + 1);
            // dir ends in a separator here; its last component lies between that and the one
            // before, or starts the text when there is none.
            const size_t previous = dir.size() >= 2 ? dir.find_last_of(kSeparators, dir.size() - 2)
                                                    : std::string::npos;
            const size_t start = previous == std::string::npos ? 0 : previous + 1;
            // E.g. folder "/games/save/" and "../x.dat" give "/games/x.dat"; a folder "../" grows
            // to "../../" since its last component is itself "..".
            if (dir.compare(start, dir.size() - 1 - start, "..") == 0)
                dir += std::string("..") + separator;
            else if (dir.size() > 1) // at the root there is nothing above to remove
                dir.erase(start);
        }
        else if (component == ".")
        {
            rest.erase(0, slash + 1);
        }
        else if (component.empty())
        {
            // A leading separator drops the folder down to its root; the drive split off above is
            // kept.
            rest.erase(0, 1);
            dir.assign(1, separator);
            break;
        }
        else
        {
            // Folding stops at the first ordinary component, so later dots stay as written: folder
            // "/f/" and "a/../b" give "/f/a/../b".
            dir += rest.substr(0, slash + 1);
            rest.erase(0, slash + 1);
            break;
        }
    }

    std::string result = drive + dir + rest;
    const char other = separator == '\\' ? '/' : '\\';
    for (char& c : result)
    {
        if (c == other)
            c = separator;
    }
    return result;
}

std::string NativePath(const std::string& path)
{
    std::string folder;
    std::string native;
    {
        std::lock_guard<std::mutex> lock(gAppDataLock);
        folder = gAppDataFolder;
        native = gAppDataNative;
    }
    // A byte-for-byte prefix match; only the part after the folder is resolved, inside the native
    // folder.
    if (!folder.empty() && path.compare(0, folder.size(), folder) == 0)
        return Platform::ResolvePath(native, path.substr(folder.size()));
    // The folder itself, named without its trailing separator, maps to the native folder likewise.
    if (!folder.empty() && path == RemoveTrailingSlash(folder))
        return RemoveTrailingSlash(native);
    return Platform::ResolvePath(path);
}

std::string GetFullPath(const std::string& path)
{
    return GetPathFrom(path, GetCurDir());
}

void MakeDirs(const std::string& path)
{
    const std::string native = NativePath(path);
    // Creates each prefix ending before a '/', skipping a leading one so no empty name is made:
    // "/a/b/c" creates "/a", "/a/b", then "/a/b/c".
    for (size_t slash = native.find('/'); slash != std::string::npos; slash = native.find('/', slash + 1))
    {
        if (slash > 0)
            Platform::CreateFolder(native.substr(0, slash));
    }
    Platform::CreateFolder(native);
}

bool DeleteTree(const std::string& folder)
{
    // Paths shorter than two characters, such as "" or "/", are refused before anything is
    // resolved.
    if (folder.size() < 2)
        return false;
    const std::string native = NativePath(folder);
    return !native.empty() && Platform::RemoveTree(native);
}

bool CopyFile(const std::string& from, const std::string& to)
{
    std::string bytes;
    // The target is not touched when the source cannot be read.
    return Platform::ReadWholeFile(NativePath(from), bytes) &&
           Platform::WriteFileAtomic(NativePath(to), bytes.data(), bytes.size());
}

bool CopyTree(const std::string& from, const std::string& to)
{
    const std::string source = NativePath(from);
    std::vector<std::string> leftOut;
    // The source must resolve to an existing folder before any copying starts.
    return !source.empty() && Platform::IsFolder(source) &&
           Platform::CopyTree(source, NativePath(to), leftOut);
}

bool SameFileBytes(const std::string& first, const std::string& second)
{
    std::string firstBytes;
    std::string secondBytes;
    return Platform::ReadWholeFile(NativePath(first), firstBytes) &&
           Platform::ReadWholeFile(NativePath(second), secondBytes) && firstBytes == secondBytes;
}

bool PathExists(const std::string& path)
{
    Platform::FileSearch search;
    Platform::FindEntry entry;
    return search.First(NativePath(path), entry);
}

std::vector<std::string> FolderNames(const std::string& folder)
{
    std::vector<std::string> names;
    Platform::FileSearch search;
    Platform::FindEntry entry;
    // Lists through a wildcard search of the native folder; an empty folder name or a failed first
    // search gives no names.
    if (folder.empty() || !search.First(AddTrailingSlash(NativePath(folder)) + "*", entry))
        return names;
    do
    {
        if (entry.mName != "." && entry.mName != "..")
            names.push_back(entry.mName);
    } while (search.Next(entry));
    return names;
}

bool FileExists(const std::string& path) { return Platform::FileExists(path); }

bool IsFolder(const std::string& path) { return Platform::IsFolder(path); }

std::string GetProgramFolder() { return Platform::ProgramFolder(); }

bool GrantSharedAccess(const std::string& path)
{
    const std::string native = RemoveTrailingSlash(NativePath(path));
    if (native.empty())
        return false;
    // Anything already at the path counts as success and is left as it is; otherwise the folder
    // tree is created with mode 0700, owner only.
    if (Platform::FileExists(native))
        return true;
    return Platform::CreateFolderTree(native, 0700);
}

void SetAppDataFolder(const std::string& path)
{
    std::lock_guard<std::mutex> lock(gAppDataLock);
    // An empty folder stays empty: a lone separator would put the players' files at the root.
    gAppDataFolder = (path.empty() || IsSeparator(path.back())) ? path : path + '\\';
    // The native form keeps the path exactly as given, with no separator added.
    gAppDataNative = path;
}

std::string GetAppDataFolder()
{
    std::lock_guard<std::mutex> lock(gAppDataLock);
    return gAppDataFolder;
}

bool IsWin9x()
{
    return false;
}
} // namespace Lumo

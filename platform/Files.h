#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Files and folders with the rules the game's data was written for: wildcard searches as on
// Windows ("*.*" matches every name, comparison ignores ASCII case) and whole-file read-only
// mappings. Paths given here are native paths; Paths.h turns data paths into them.
namespace Platform
{
struct FindEntry
{
    std::string mName;         // the name inside its folder
    bool mIsFolder = false;
    bool mReadOnly = false;
    // A symbolic link: the fields above describe its target, or, when the target is missing, a
    // plain entry. Whoever deletes removes the link itself and never enters it.
    bool mIsLink = false;
    uint64_t mSize = 0;
    uint64_t mWriteTime = 0;   // 100-ns intervals since 1601-01-01 (FILETIME)
};

// Windows wildcard match of one name: '*' any run, '?' one character, "*.*" and "*" match all,
// ASCII case ignored.
bool MatchWildcard(const std::string& pattern, const std::string& name);

// Lists the entries of one folder whose names match the pattern of the last path component,
// "." and ".." included as the system lists them, and links whose target is missing. The
// entries come sorted by name, ASCII case folded, so a search gives the same order on every
// machine.
class FileSearch
{
public:
    FileSearch();
    ~FileSearch();
    FileSearch(const FileSearch&) = delete;
    FileSearch& operator=(const FileSearch&) = delete;

    // Starts a search for "folder/pattern"; false when the folder cannot be read or nothing matches.
    bool First(const std::string& pathPattern, FindEntry& entry);
    bool Next(FindEntry& entry);
    void Close();

private:
    struct Impl;
    std::unique_ptr<Impl> mImpl;
};

// A whole file mapped read-only; empty files map to a null pointer with size 0.
class MappedFile
{
public:
    MappedFile() = default;
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return mOpen; }
    const uint8_t* Data() const { return mData; }
    size_t Size() const { return mSize; }

private:
    const uint8_t* mData = nullptr;
    size_t mSize = 0;
    bool mOpen = false;
};

bool FileExists(const std::string& path);   // a file or a folder
// When a regular file was last written, as a FILETIME; 0 when it is missing or not a file.
uint64_t FileWriteTime(const std::string& path);
bool IsFolder(const std::string& path);
bool IsLink(const std::string& path);       // a symbolic link itself, whatever it points at
bool CreateFolder(const std::string& path); // one level; false when it exists or fails
// Creates the folder and every missing folder above it with the given mode (through the umask);
// true when the folder exists afterwards.
bool CreateFolderTree(const std::string& path, unsigned mode = 0777);
bool RemoveFolder(const std::string& path); // an empty folder
bool RemoveFile(const std::string& path);
// Whole trees. Every name below the given path is taken exactly as its folder lists it: never
// split on '\', matched by case or resolved through "..", and no link is ever followed. Trees of
// any depth are walked with a few open descriptors, never one a level, and a file name as long
// as the disk holds is copied as it stands.
//
// Removes the folder with everything below it; a link at the path goes itself. A read-only file
// refuses deletion, as the game's data was written to expect, and so the folders above it stay;
// every failure makes the result false but the rest still goes. A path that is no folder or link
// fails.
bool RemoveTree(const std::string& path);
// Copies a regular file, or a folder with everything below it, to the target path (folders made
// as needed, files replaced whole). Only what a copy can hold is copied: folders and regular
// files. Links and special files (pipes, devices, sockets) are left out, and their paths added
// to leftOut; nothing is opened in a way that could block. False when anything that a copy can
// hold was not copied.
bool CopyTree(const std::string& from, const std::string& to, std::vector<std::string>& leftOut);
bool RenameFile(const std::string& from, const std::string& to); // replaces an existing target
// The one way the program writes a file: the bytes go to a temporary file beside the target,
// created exclusively under a fresh name (a link planted under any name is never followed),
// every write and the sync checked, then it is renamed into place, so a failure never destroys
// the old file. An existing target keeps its permissions; a new one gets 0666, or the given
// mode, through the umask. A target that exists but is not a regular file (a device, a folder)
// is refused, never replaced. Destroyed uncommitted, the temporary file is removed.
class AtomicFile
{
public:
    AtomicFile() = default;
    ~AtomicFile() { Discard(); }
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    bool Open(const std::string& path, unsigned mode = 0666);
    // The same for a name in an open folder (its descriptor is taken as a copy).
    bool OpenIn(int folderFd, const std::string& name, unsigned mode = 0666);
    bool Write(const void* bytes, size_t count);  // false once anything failed
    bool Commit();                                // false when anything failed; the old file stays
    void Discard();
    bool IsOpen() const { return mFd >= 0; }

private:
    int mFd = -1;
    int mFolderFd = -1;
    bool mFailed = false;
    bool mHadOld = false;
    unsigned mOldMode = 0;
    std::string mName;
    std::string mTemp; // the temporary's name in the folder
};
bool WriteFileAtomic(const std::string& path, const void* bytes, size_t count);
bool WriteFileAtomic(const std::string& path, const void* bytes, size_t count, unsigned mode);
// Removes the temporaries that writers of this path left behind when their process ended before
// the rename (killed mid-write): "<path>.tmp<pid>-<n>" (a name too long for that cut to its first
// 230 bytes) whose process no longer runs. Those of
// running processes, this one included, stay.
void RemoveStaleTemporaries(const std::string& path);
// A name a process marked as its own, "<prefix><pid>-<ending>" with an ending the check accepts,
// whose process has ended (this one never has).
bool NameOfEndedProcess(const std::string& name, const std::string& prefix, bool (*ending)(const std::string&));
// A regular file's bytes; anything else (a folder, a pipe, a device) is refused without waiting
// for it.
bool ReadWholeFile(const std::string& path, std::string& bytes);
// The same, bounded: the size is taken from the opened file (size), and one larger than the
// limit is left unread (bytes empty); a file that grows while it is read is read to limit + 1
// bytes and no further. Either way the caller sees a file too large without holding more of it.
bool ReadFileUpTo(const std::string& path, int64_t limit, std::string& bytes, int64_t& size);

std::string ProgramFolder();  // folder of the running executable, ending in '/'
std::string WorkingFolder();  // current folder, without a trailing '/'
bool SetWorkingFolder(const std::string& path);
} // namespace Platform

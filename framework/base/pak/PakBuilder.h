#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Lumo
{
// Writes pack files in the format the pack interface reads: a table of names, sizes and time
// stamps, then the data of every entry back to back, every byte scrambled with the pass phrase.
// The pack is written under a temporary name and renamed into place when complete.
class PakBuilder
{
public:
    // Adds every file below the folder under its path relative to the folder, with '\' between
    // components, in the case found on disk. Each file's time stamp follows from its bytes, not
    // from the disk: packing the same files again gives the same pack byte for byte, while a
    // changed file still gets a new stamp (decodes cached from packed sounds are renewed by it).
    bool AddFolder(const std::string& folder);
    // Adds a file whose bytes are given; the name uses '\' or '/' between components.
    bool AddFile(const std::string& name, const std::string& bytes, uint64_t fileTime = 0);
    // Adds a file on disk under the given name; its bytes are read when the pack is written.
    bool AddDiskFile(const std::string& name, const std::string& path, uint64_t size, uint64_t fileTime);

    bool Write(const std::string& pakPath, const std::string& passPhrase);

    // The time stamp that AddFolder gives a file of these bytes: a moment in the year 2000.
    static uint64_t ContentTime(const void* bytes, size_t count);

    size_t GetFileCount() const { return mEntries.size(); }
    const std::string& GetErrorText() const { return mError; }

private:
    struct Entry
    {
        std::string mName;
        std::string mDiskPath; // empty when the bytes are held here
        std::string mBytes;
        uint64_t mSize = 0;
        uint64_t mFileTime = 0;
    };

    bool AddEntry(Entry entry);
    bool AddFolderBelow(const std::string& diskFolder, const std::string& namePrefix);
    bool Fail(const std::string& errorText);

    std::vector<Entry> mEntries;
    std::string mError;
};
} // namespace Lumo

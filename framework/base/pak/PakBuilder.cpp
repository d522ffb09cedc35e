/*
 * Entries are collected by AddFile, AddDiskFile or AddFolder, which recurses in name order and
 * stamps each file with ContentTime, and all of them pass through AddEntry, which normalises the
 * name and checks the format's limits. Write builds the whole table in memory, then streams the
 * table and each entry's bytes through one scrambler whose offset runs over the whole pack, into
 * an AtomicFile that is committed only after the last byte. Every failure stores its text in
 * mError for GetErrorText and returns false.
 */
#include "framework/base/pak/PakBuilder.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>

#include "framework/base/pak/PakScrambler.h"
#include "platform/Files.h"
#include "platform/Paths.h"

namespace Lumo
{
namespace
{
// Appends the low `bytes` bytes of value, least significant first; for example 0x0102 with bytes 4
// gives 02 01 00 00, and any higher bytes are dropped.
void PutLE(std::string& out, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

struct FileCloser
{
    void operator()(FILE* file) const
    {
        if (file != nullptr)
            std::fclose(file);
    }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;
} // namespace

bool PakBuilder::Fail(const std::string& errorText)
{
    mError = errorText;
    return false;
}

bool PakBuilder::AddEntry(Entry entry)
{
    // The name length is checked against 255 because Write stores it in a single byte.
    std::replace(entry.mName.begin(), entry.mName.end(), '/', '\\');
    if (entry.mName.empty() || entry.mName.size() > 255)
        return Fail("Name cannot be stored in a pack: '" + entry.mName + "'");
    // Write stores each size in 4 bytes, so a larger file could not be recorded.
    if (entry.mSize > std::numeric_limits<uint32_t>::max())
        return Fail("File too large for a pack: '" + entry.mName + "'");
    mEntries.push_back(std::move(entry));
    return true;
}

bool PakBuilder::AddFile(const std::string& name, const std::string& bytes, uint64_t fileTime)
{
    Entry entry;
    entry.mName = name;
    entry.mBytes = bytes;
    entry.mSize = bytes.size();
    entry.mFileTime = fileTime;
    return AddEntry(std::move(entry));
}

bool PakBuilder::AddDiskFile(const std::string& name, const std::string& path, uint64_t size, uint64_t fileTime)
{
    Entry entry;
    entry.mName = name;
    entry.mDiskPath = path;
    entry.mSize = size;
    entry.mFileTime = fileTime;
    return AddEntry(std::move(entry));
}

uint64_t PakBuilder::ContentTime(const void* bytes, size_t count)
{
    const uint64_t year2000 = 125911584000000000ull; // 2000-01-01 00:00 UTC as a FILETIME
    // One 365-day span counted in 100-nanosecond ticks; the hash picks a point inside it, so equal
    // bytes always get equal stamps.
    const uint64_t year = 365ull * 86400 * 10000000;
    return year2000 + PakHash(bytes, count) % year;
}

bool PakBuilder::AddFolder(const std::string& folder)
{
    std::string diskFolder = Platform::ResolvePath(folder);
    if (!Platform::IsFolder(diskFolder))
        return Fail("Not a folder: " + folder);
    // Top-level names get no prefix, so "a/b.txt" below the folder is stored as "a\\b.txt".
    return AddFolderBelow(diskFolder, "");
}

bool PakBuilder::AddFolderBelow(const std::string& diskFolder, const std::string& namePrefix)
{
    // Names are collected first: a search stays open only for the folder it lists.
    std::vector<Platform::FindEntry> found;
    {
        Platform::FileSearch search;
        Platform::FindEntry entry;
        if (search.First(diskFolder + "/*", entry))
        {
            do
            {
                if (entry.mName != "." && entry.mName != "..")
                    found.push_back(entry);
            } while (search.Next(entry));
        }
    }
    // Sorting makes the entry order independent of the order the disk lists names in, which keeps
    // repeated packs identical.
    std::sort(found.begin(), found.end(),
              [](const Platform::FindEntry& a, const Platform::FindEntry& b) { return a.mName < b.mName; });
    for (const Platform::FindEntry& entry : found)
    {
        std::string path = diskFolder + "/" + entry.mName;
        std::string name = namePrefix + entry.mName;
        if (entry.mIsFolder)
        {
            // A failure in a subfolder ends the whole walk, while the entries added before it stay
            // in mEntries.
            if (!AddFolderBelow(path, name + "\\"))
                return false;
            continue;
        }
        Platform::MappedFile file;
        if (!file.Open(path))
            return Fail("Unable to read file " + path);
        // The size is fixed here; Write later reads exactly that many bytes from the path.
        if (!AddDiskFile(name, path, file.Size(), ContentTime(file.Data(), file.Size())))
            return false;
    }
    return true;
}

bool PakBuilder::Write(const std::string& pakPath, const std::string& passPhrase)
{
    // Table layout: magic, version, then for each entry a zero flag byte, a one-byte name length,
    // the name, a 4-byte size and an 8-byte time, closed by the end flag.
    std::string table;
    PutLE(table, PakMagic, 4);
    PutLE(table, PakVersion, 4);
    uint64_t total = 0;
    for (const Entry& entry : mEntries)
    {
        table += '\0';
        table += static_cast<char>(entry.mName.size());
        table += entry.mName;
        PutLE(table, entry.mSize, 4);
        PutLE(table, entry.mFileTime, 8);
        total += entry.mSize;
    }
    table += static_cast<char>(PakFlagEnd);
    // The reader's offsets are 32-bit, so the table and all the data together must fit within
    // them.
    if (table.size() + total > std::numeric_limits<uint32_t>::max())
        return Fail("Pack would exceed 4 GB");

    // Nothing appears at pakPath until Commit succeeds.
    Platform::AtomicFile out;
    if (!out.Open(Platform::ResolvePath(pakPath)))
        return Fail("Unable to open file " + pakPath);

    const PakScrambler scrambler(passPhrase);
    std::vector<uint8_t> scrambled;
    uint64_t offset = 0;
    // offset counts bytes from the start of the pack, so each byte is scrambled by its absolute
    // position, the position the reader passes when it unscrambles it; a zero count writes nothing
    // and succeeds.
    auto put = [&](const void* bytes, size_t count) {
        scrambled.resize(count);
        scrambler.Apply(scrambled.data(), static_cast<const uint8_t*>(bytes), count, offset);
        offset += count;
        return count == 0 || out.Write(scrambled.data(), count);
    };
    // Discard drops the partial temporary file before the error text is stored.
    auto failWrite = [&](const std::string& errorText) {
        out.Discard();
        return Fail(errorText);
    };

    if (!put(table.data(), table.size()))
        return failWrite("Unable to write file " + pakPath);
    // Disk files stream through this 1 MiB buffer instead of being held whole.
    std::vector<uint8_t> chunk(1 << 20);
    for (const Entry& entry : mEntries)
    {
        if (entry.mDiskPath.empty())
        {
            if (!put(entry.mBytes.data(), entry.mBytes.size()))
                return failWrite("Unable to write file " + pakPath);
            continue;
        }
        FilePtr in(std::fopen(entry.mDiskPath.c_str(), "rb"));
        if (!in)
            return failWrite("Unable to read file " + entry.mDiskPath);
        uint64_t left = entry.mSize;
        while (left > 0)
        {
            size_t want = static_cast<size_t>(std::min<uint64_t>(left, chunk.size()));
            // A short read means the file now holds fewer bytes than the size recorded when it was
            // added.
            if (std::fread(chunk.data(), 1, want, in.get()) != want)
                return failWrite("File changed while packing: " + entry.mDiskPath);
            if (!put(chunk.data(), want))
                return failWrite("Unable to write file " + pakPath);
            left -= want;
        }
    }
    if (!out.Commit())
        return Fail("Unable to write file " + pakPath);
    return true;
}
} // namespace Lumo

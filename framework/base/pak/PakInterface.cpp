#include "framework/base/pak/PakInterface.h"

#include <cstring>
#include <algorithm>
#include <limits>

#include "framework/base/pak/PakFileCalls.h"
#include "framework/base/pak/PakScrambler.h"
#include "framework/base/util/FileUtils.h"
#include "framework/base/util/StringUtils.h"
#include "platform/Files.h"

using Lumo::PakScrambler;

PakCollection::PakCollection() = default;
PakCollection::~PakCollection() = default;
PakFindRecord::PakFindRecord() = default;
PakFindRecord::~PakFindRecord() = default;

namespace
{
bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

char UpperAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool IsReadMode(const char* mode)
{
    if (mode == nullptr)
        return false;
    std::string lower = Lumo::ToLowerCase(mode);
    return lower == "r" || lower == "rb" || lower == "rt";
}

uint32_t LoadLE32(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
           (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

uint64_t LoadLE64(const uint8_t* bytes)
{
    return static_cast<uint64_t>(LoadLE32(bytes)) | (static_cast<uint64_t>(LoadLE32(bytes + 4)) << 32);
}

// The disk side of a search: the pattern's folders resolved against the disk, names matched as
// the system's wildcard search does.
bool StartDiskSearch(PakFindRecord* record, const std::string& pattern, PakFindData& findData);
bool NextDiskMatch(PakFindRecord* record, PakFindData& findData);

void FillFromDisk(const Platform::FindEntry& entry, PakFindData& findData)
{
    findData.mFileAttributes = 0;
    if (entry.mIsFolder)
        findData.mFileAttributes |= PakFindData::AttributeDirectory;
    if (entry.mReadOnly)
        findData.mFileAttributes |= PakFindData::AttributeReadOnly;
    if (findData.mFileAttributes == 0)
        findData.mFileAttributes = PakFindData::AttributeNormal;
    findData.mCreationTime = findData.mLastAccessTime = findData.mLastWriteTime = entry.mWriteTime;
    findData.mFileSizeHigh = static_cast<uint32_t>(entry.mSize >> 32);
    findData.mFileSizeLow = static_cast<uint32_t>(entry.mSize);
    findData.mFileName = entry.mName;
}

// A normalised name the disk may serve: anything spelt absolute (the program's own folders), and
// a relative name only while it stays inside the data folder. Normalising drops every ".." it
// can; one that is left leads above the folder.
bool OnDiskInside(const std::string& normalised)
{
    const bool absolute = (!normalised.empty() && IsSeparator(normalised[0])) ||
                          (normalised.size() >= 2 && normalised[1] == ':');
    return absolute || Lumo::IsContainedPath(normalised);
}

bool StartDiskSearch(PakFindRecord* record, const std::string& pattern, PakFindData& findData)
{
    record->mDiskSearch = std::make_unique<Platform::FileSearch>();
    if (!OnDiskInside(pattern))
        return false;
    Platform::FindEntry entry;
    if (!record->mDiskSearch->First(Lumo::NativePath(pattern), entry))
        return false;
    FillFromDisk(entry, findData);
    return true;
}

bool NextDiskMatch(PakFindRecord* record, PakFindData& findData)
{
    Platform::FindEntry entry;
    if (!record->mDiskSearch->Next(entry))
        return false;
    FillFromDisk(entry, findData);
    return true;
}
} // namespace

// Shared with the file calls, which serve the disk alone while the process has no interface.
PakFile* OpenDiskPakFile(const std::string& name, const char* mode)
{
    // A name read from the disk means the file it would mean in a pack: "a/../../x" is "x",
    // and "../x" is no file at all, never one above the folder. Writing takes the caller's name.
    const bool reading = IsReadMode(mode);
    const std::string path = reading ? PakInterface::NormalizePath(name, false) : name;
    if (reading && !OnDiskInside(path))
        return nullptr;
    FILE* fp = std::fopen(Lumo::NativePath(path).c_str(), mode);
    if (fp == nullptr)
        return nullptr;
    PakFile* file = new PakFile;
    file->mFP = fp;
    return file;
}

PakFindHandle FindFirstOnDisk(const std::string& pattern, PakFindData& findData)
{
    auto record = std::make_unique<PakFindRecord>();
    if (!StartDiskSearch(record.get(), PakInterface::NormalizePath(pattern, false), findData))
        return nullptr;
    return record.release();
}

bool FindNextOnDisk(PakFindHandle handle, PakFindData& findData)
{
    return handle != nullptr && handle->mDiskSearch && NextDiskMatch(handle, findData);
}

namespace
{
// A loose copy saved after its pack was written holds the newer data.
bool LooseFileIsNewer(const std::string& name, const PakRecord& record)
{
    const uint64_t packTime = record.mCollection ? record.mCollection->mWriteTime : 0;
    if (packTime == 0)
        return false;
    return Platform::FileWriteTime(Lumo::NativePath(PakInterface::NormalizePath(name, false))) > packTime;
}
} // namespace

PakInterface::PakInterface(const std::string& passPhrase)
    : mPassPhrase(passPhrase), mScrambler(std::make_unique<PakScrambler>(passPhrase))
{
    RegisterProcessPakInterface(this);
}

PakInterface::~PakInterface()
{
    UnregisterProcessPakInterface(this);
}

std::string PakInterface::NormalizePath(const std::string& name, bool foldCase)
{
    size_t start = 0;
    bool hasDrive = name.size() >= 2 && name[1] == ':';
    if (hasDrive || (!name.empty() && IsSeparator(name[0])))
    {
        // A name under the current folder becomes relative to it; any other absolute name stays
        // absolute and matches no packed name.
        std::string prefix = Platform::WorkingFolder() + "/";
        if (name.size() >= prefix.size())
        {
            bool same = true;
            for (size_t i = 0; i < prefix.size() && same; ++i)
            {
                char a = name[i];
                char b = prefix[i];
                same = (IsSeparator(a) && IsSeparator(b)) || UpperAscii(a) == UpperAscii(b);
            }
            if (same)
                start = prefix.size();
        }
    }

    std::string result;
    result.reserve(name.size() - start);
    bool afterSeparator = false;
    for (size_t i = start; i < name.size();)
    {
        char c = name[i];
        if (IsSeparator(c))
        {
            if (!afterSeparator)
                result += '\\';
            afterSeparator = true;
            ++i;
            continue;
        }
        if (afterSeparator && c == '.' && i + 1 < name.size() && name[i + 1] == '.')
        {
            // Drop the component before the "..", with its separator; the separator after the
            // ".." then joins the run that the result already ends with. A name never climbs
            // above its root (the start of a relative name, the leading separator or "C:\\"):
            // a ".." with nothing before it is dropped itself.
            size_t root = 0;
            if (!result.empty() && result[0] == '\\')
                root = 1;
            else if (start == 0 && hasDrive && result.size() >= 3 && result[2] == '\\')
                root = 3;
            if (result.size() > root)
            {
                result.pop_back();
                size_t previous = result.rfind('\\');
                result.erase(std::max(root, previous == std::string::npos ? size_t(0) : previous + 1));
            }
            i += 2;
            continue;
        }
        afterSeparator = false;
        result += foldCase ? UpperAscii(c) : c;
        ++i;
    }
    return result;
}

bool PakInterface::Reject(const std::string& reason)
{
    mError = reason;
    return false;
}

bool PakInterface::AddPakFile(const std::string& fileName)
{
    auto mapping = std::make_unique<Platform::MappedFile>();
    if (!mapping->Open(Lumo::NativePath(fileName)))
        return false;
    // The format's offsets and sizes are 32-bit.
    if (mapping->Size() == 0 || mapping->Size() > std::numeric_limits<uint32_t>::max())
        return false;

    auto collection = std::make_unique<PakCollection>();
    collection->mWriteTime = Platform::FileWriteTime(Lumo::NativePath(fileName));
    collection->mDataPtr = mapping->Data();
    collection->mSize = static_cast<uint32_t>(mapping->Size());
    collection->mMapping = std::move(mapping);
    PakCollection* pak = collection.get();
    mPakCollectionList.push_back(std::move(collection));

    // The pack's own entry lets its header and table be read through the ordinary entry path.
    // It is keyed by the normalised name so that Open finds it however the name was spelt.
    PakRecord& own = mPakRecordMap[NormalizePath(fileName)];
    own.mCollection = pak;
    own.mFileName = fileName;
    own.mFileTime = 0;
    own.mStartPos = 0;
    own.mSize = pak->mSize;

    PakFile* file = Open(fileName, "rb");
    if (file == nullptr)
        return false;

    uint8_t word[8];
    if (Read(word, 4, 1, file) != 1 || LoadLE32(word) != Lumo::PakMagic)
    {
        Close(file);
        return Reject("Invalid File or Invalid Password.");
    }
    if (Read(word, 4, 1, file) != 1 || LoadLE32(word) != Lumo::PakVersion)
    {
        Close(file);
        return Reject("Invalid Version or Invalid Password.");
    }

    // The whole table is read and checked before any entry is merged, so a damaged pack adds
    // nothing that could point outside its mapping.
    struct Entry
    {
        std::string mName;
        uint32_t mSize;
        uint64_t mFileTime;
        uint64_t mOffset;
    };
    std::vector<Entry> entries;
    uint64_t runningOffset = 0;
    const std::string cutOff = "Damaged Pack File: Entry Table Cut Off.";
    for (;;)
    {
        uint8_t flags = 0;
        if (Read(&flags, 1, 1, file) != 1)
        {
            Close(file);
            return Reject(cutOff);
        }
        if (flags & Lumo::PakFlagEnd)
            break;
        uint8_t nameLength = 0;
        Entry entry;
        entry.mName.resize(0);
        if (Read(&nameLength, 1, 1, file) != 1)
        {
            Close(file);
            return Reject(cutOff);
        }
        // An entry without a name would match every search for ever (an empty key also means
        // "nothing returned yet"), so such a pack counts as damaged.
        if (nameLength == 0)
        {
            Close(file);
            return Reject("Damaged Pack File: Entry Without a Name.");
        }
        entry.mName.resize(nameLength);
        if (Read(&entry.mName[0], 1, nameLength, file) != nameLength)
        {
            Close(file);
            return Reject(cutOff);
        }
        if (Read(word, 4, 1, file) != 1)
        {
            Close(file);
            return Reject(cutOff);
        }
        entry.mSize = LoadLE32(word);
        if (Read(word, 8, 1, file) != 1)
        {
            Close(file);
            return Reject(cutOff);
        }
        entry.mFileTime = LoadLE64(word);
        entry.mOffset = runningOffset;
        runningOffset += entry.mSize;
        entries.push_back(std::move(entry));
    }
    uint64_t dataStart = static_cast<uint64_t>(Tell(file));
    Close(file);

    for (const Entry& entry : entries)
    {
        if (dataStart + entry.mOffset + entry.mSize > pak->mSize)
            return Reject("Damaged Pack File: Entry '" + entry.mName + "' Beyond End of File.");
    }

    // A name seen before keeps its place and takes the later record: the pack added last wins.
    for (Entry& entry : entries)
    {
        PakRecord& record = mPakRecordMap[Lumo::ToUpperCase(entry.mName)];
        record.mCollection = pak;
        record.mFileName = std::move(entry.mName);
        record.mFileTime = entry.mFileTime;
        record.mStartPos = static_cast<uint32_t>(dataStart + entry.mOffset);
        record.mSize = entry.mSize;
    }
    return true;
}

void* PakInterface::StubReturnsNull(void*, void*)
{
    return nullptr;
}

void* PakInterface::StubReturnsFirst(void* first, void*, void*)
{
    return first;
}

PakFile* PakInterface::Open(const std::string& name, const char* mode)
{
    if (IsReadMode(mode))
    {
        auto found = mPakRecordMap.find(NormalizePath(name));
        if (found != mPakRecordMap.end() && !LooseFileIsNewer(name, found->second))
        {
            PakFile* file = new PakFile;
            file->mRecord = &found->second;
            return file;
        }
    }
    return OpenDiskPakFile(name, mode);
}

int PakInterface::Close(PakFile* file)
{
    if (file == nullptr)
        return 0;
    if (file->mFP != nullptr)
        std::fclose(file->mFP);
    delete file;
    return 0;
}

int PakInterface::Seek(PakFile* file, long offset, int origin)
{
    if (file->mRecord == nullptr)
        return std::fseek(file->mFP, offset, origin);
    long long size = file->mRecord->mSize;
    long long position = file->mPos;
    switch (origin)
    {
    case SEEK_SET:
        position = offset;
        break;
    case SEEK_CUR:
        position += offset;
        break;
    case SEEK_END:
        position = size + offset;
        break;
    default:
        break;
    }
    if (position < 0)
        position = 0;
    if (position > size)
        position = size;
    file->mPos = static_cast<int>(position);
    return 0;
}

long PakInterface::Tell(PakFile* file)
{
    if (file->mRecord == nullptr)
        return std::ftell(file->mFP);
    return file->mPos;
}

size_t PakInterface::Read(void* buffer, size_t elementSize, size_t count, PakFile* file)
{
    if (file->mRecord == nullptr)
        return std::fread(buffer, elementSize, count, file->mFP);
    if (elementSize == 0 || count == 0)
        return 0;
    const PakRecord* record = file->mRecord;
    size_t remaining = record->mSize - static_cast<uint32_t>(file->mPos);
    size_t bytes = count > remaining / elementSize ? remaining : elementSize * count;
    if (bytes > 0)
    {
        uint64_t offset = static_cast<uint64_t>(record->mStartPos) + static_cast<uint64_t>(file->mPos);
        mScrambler->Apply(static_cast<uint8_t*>(buffer), record->mCollection->mDataPtr + offset, bytes,
                          offset);
        file->mPos += static_cast<int>(bytes);
    }
    return bytes / elementSize;
}

int PakInterface::GetChar(PakFile* file)
{
    if (file->mRecord == nullptr)
        return std::fgetc(file->mFP);
    const PakRecord* record = file->mRecord;
    while (static_cast<uint32_t>(file->mPos) < record->mSize)
    {
        uint64_t offset = static_cast<uint64_t>(record->mStartPos) + static_cast<uint64_t>(file->mPos);
        uint8_t c = mScrambler->ApplyByte(record->mCollection->mDataPtr[offset], offset);
        ++file->mPos;
        if (c != 13)
            return c;
    }
    return -1;
}

int PakInterface::UngetChar(int c, PakFile* file)
{
    if (file->mRecord == nullptr)
        return std::ungetc(c, file->mFP);
    if (file->mPos > 0)
        --file->mPos;
    return c;
}

char* PakInterface::GetLine(char* buffer, int length, PakFile* file)
{
    if (file->mRecord == nullptr)
        return std::fgets(buffer, length, file->mFP);
    // A buffer without room for the terminator is left untouched.
    if (length < 1)
        return buffer;
    const PakRecord* record = file->mRecord;
    int stored = 0;
    while (stored < length - 1)
    {
        if (static_cast<uint32_t>(file->mPos) >= record->mSize)
        {
            if (stored == 0)
                return nullptr;
            break;
        }
        uint64_t offset = static_cast<uint64_t>(record->mStartPos) + static_cast<uint64_t>(file->mPos);
        char c = static_cast<char>(mScrambler->ApplyByte(record->mCollection->mDataPtr[offset], offset));
        ++file->mPos;
        if (c == 13)
            continue;
        buffer[stored++] = c;
        if (c == 10)
            break;
    }
    buffer[stored] = '\0';
    return buffer;
}

int PakInterface::AtEnd(PakFile* file)
{
    if (file->mRecord == nullptr)
        return std::feof(file->mFP);
    return static_cast<uint32_t>(file->mPos) >= file->mRecord->mSize ? 1 : 0;
}

bool PakInterface::FindEntry(PakFindRecord* record, PakFindData& findData)
{
    const std::string& criteria = record->mFindCriteria;
    size_t star = criteria.find('*');
    if (star == std::string::npos)
        return false;
    const std::string prefix = criteria.substr(0, star);
    const std::string suffix = criteria.substr(star + 1);
    bool anyEnding = suffix.empty() || suffix == ".*";

    // Keys are ordered, so the walk starts where both the prefix and the last match allow and
    // ends with the first key that lacks the prefix.
    auto it = mPakRecordMap.lower_bound(prefix);
    if (!record->mLastFind.empty() && record->mLastFind >= prefix)
        it = mPakRecordMap.upper_bound(record->mLastFind);
    for (; it != mPakRecordMap.end(); ++it)
    {
        const std::string& key = it->first;
        if (key.compare(0, prefix.size(), prefix) != 0)
            break;
        if (!anyEnding &&
            (key.size() < suffix.size() || key.compare(key.size() - suffix.size(), suffix.size(), suffix) != 0))
            continue;

        const PakRecord& entry = it->second;
        findData.mFileAttributes = 0;
        if (key.find('\\', prefix.size()) != std::string::npos)
            findData.mFileAttributes = PakFindData::AttributeDirectory;
        size_t slash = entry.mFileName.rfind('\\');
        findData.mFileName = slash == std::string::npos ? entry.mFileName : entry.mFileName.substr(slash + 1);
        findData.mFileSizeLow = entry.mSize;
        findData.mCreationTime = findData.mLastAccessTime = findData.mLastWriteTime = entry.mFileTime;
        record->mLastFind = key;
        return true;
    }
    return false;
}

PakFindHandle PakInterface::FindFirst(const std::string& pattern, PakFindData& findData)
{
    auto record = std::make_unique<PakFindRecord>();
    record->mFindCriteria = NormalizePath(pattern);
    if (FindEntry(record.get(), findData))
        return record.release();
    if (!StartDiskSearch(record.get(), record->mFindCriteria, findData))
        return nullptr;
    return record.release();
}

bool PakInterface::FindNext(PakFindHandle handle, PakFindData& findData)
{
    if (handle == nullptr)
        return false;
    if (handle->mDiskSearch)
        return NextDiskMatch(handle, findData);
    if (FindEntry(handle, findData))
        return true;
    return StartDiskSearch(handle, handle->mFindCriteria, findData);
}

bool PakInterface::FindEnd(PakFindHandle handle)
{
    delete handle;
    return true;
}

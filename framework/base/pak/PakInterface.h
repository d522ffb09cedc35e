#pragma once

// May include: framework/base and platform/ (the ground).

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Lumo
{
class PakScrambler;
}
namespace Platform
{
class FileSearch;
class MappedFile;
}

// One mapped pack file. It lives until the process ends: entries and open files point into it.
struct PakCollection
{
    std::unique_ptr<Platform::MappedFile> mMapping;
    const uint8_t* mDataPtr = nullptr; // the read-only view of the whole file
    uint32_t mSize = 0;
    uint64_t mWriteTime = 0; // when the pack file was written (FILETIME)

    PakCollection();
    ~PakCollection();
};

// One entry of the table of packed names.
struct PakRecord
{
    PakCollection* mCollection = nullptr;
    std::string mFileName;  // as stored in the pack
    uint64_t mFileTime = 0; // FILETIME: 100-ns intervals since 1601
    uint32_t mStartPos = 0; // absolute offset of the first byte in the pack file
    uint32_t mSize = 0;
};

// An open file: a pack entry (mRecord set) or a disk file (mFP set). Owned by the caller from
// Open to Close.
struct PakFile
{
    PakRecord* mRecord = nullptr;
    int mPos = 0;
    FILE* mFP = nullptr;
};

// What a file search reports for each match, shaped like the system's find record.
struct PakFindData
{
    static constexpr uint32_t AttributeReadOnly = 0x01;
    static constexpr uint32_t AttributeDirectory = 0x10;
    static constexpr uint32_t AttributeNormal = 0x80;

    uint32_t mFileAttributes = 0;
    uint64_t mCreationTime = 0;
    uint64_t mLastAccessTime = 0;
    uint64_t mLastWriteTime = 0;
    uint32_t mFileSizeHigh = 0;
    uint32_t mFileSizeLow = 0;
    std::string mFileName; // the name within its folder
};

// A running search: first through the packed names in key order, then on disk. A null handle
// stands for "no search" (nothing matched).
struct PakFindRecord
{
    std::unique_ptr<Platform::FileSearch> mDiskSearch; // null while the search is in the packs
    std::string mLastFind;                             // key of the last pack match returned
    std::string mFindCriteria;                         // the normalised pattern

    PakFindRecord();
    ~PakFindRecord();
};
using PakFindHandle = PakFindRecord*;

// The file-access interface through which every data file is read.
class PakInterfaceBase
{
public:
    virtual ~PakInterfaceBase() = default;

    virtual void* StubReturnsNull(void* first, void* second) = 0;
    virtual PakFile* Open(const std::string& name, const char* mode) = 0;
    virtual int Close(PakFile* file) = 0;
    virtual int Seek(PakFile* file, long offset, int origin) = 0;
    virtual long Tell(PakFile* file) = 0;
    virtual size_t Read(void* buffer, size_t elementSize, size_t count, PakFile* file) = 0;
    virtual int GetChar(PakFile* file) = 0;
    virtual int UngetChar(int c, PakFile* file) = 0;
    virtual void* StubReturnsFirst(void* first, void* second, void* third) = 0;
    virtual char* GetLine(char* buffer, int length, PakFile* file) = 0;
    virtual int AtEnd(PakFile* file) = 0;
    virtual PakFindHandle FindFirst(const std::string& pattern, PakFindData& findData) = 0;
    virtual bool FindNext(PakFindHandle handle, PakFindData& findData) = 0;
    virtual bool FindEnd(PakFindHandle handle) = 0;
};

// Maps pack files and serves their entries, and loose files on disk, through one C-style file
// interface. Names are looked up ignoring ASCII case, with '/' and '\' alike; loose files are
// resolved the same way against the disk. A packed name is read from its pack unless a loose file
// of that name was written after the pack was: what the program itself saves into its data
// folder (the editor's scenes and hot spots) is what it reads from then on. Packs are added on
// one thread before others read; afterwards reading takes no lock.
class PakInterface : public PakInterfaceBase
{
public:
    explicit PakInterface(const std::string& passPhrase);
    ~PakInterface() override;
    PakInterface(const PakInterface&) = delete;
    PakInterface& operator=(const PakInterface&) = delete;

    // Maps a pack and merges its table; false when it is missing or rejected (see GetErrorText).
    bool AddPakFile(const std::string& fileName);
    // Why the last pack was rejected; empty until one was.
    const std::string& GetErrorText() const { return mError; }

    void* StubReturnsNull(void* first, void* second) override;
    PakFile* Open(const std::string& name, const char* mode) override;
    int Close(PakFile* file) override;
    int Seek(PakFile* file, long offset, int origin) override;
    long Tell(PakFile* file) override;
    size_t Read(void* buffer, size_t elementSize, size_t count, PakFile* file) override;
    int GetChar(PakFile* file) override;
    int UngetChar(int c, PakFile* file) override;
    void* StubReturnsFirst(void* first, void* second, void* third) override;
    char* GetLine(char* buffer, int length, PakFile* file) override;
    int AtEnd(PakFile* file) override;
    PakFindHandle FindFirst(const std::string& pattern, PakFindData& findData) override;
    bool FindNext(PakFindHandle handle, PakFindData& findData) override;
    bool FindEnd(PakFindHandle handle) override;

    // The lookup form of a name: upper-cased, separators as single '\', ".." folded, and the
    // current folder dropped from the front of an absolute name. Without foldCase the letters
    // stay as given: the disk is read by the name the packs were searched for.
    static std::string NormalizePath(const std::string& name, bool foldCase = true);

private:
    bool FindEntry(PakFindRecord* record, PakFindData& findData);
    bool Reject(const std::string& reason);

    std::vector<std::unique_ptr<PakCollection>> mPakCollectionList;
    std::map<std::string, PakRecord> mPakRecordMap;
    std::string mPassPhrase;
    std::string mError;
    std::unique_ptr<Lumo::PakScrambler> mScrambler;
};

// The process's pack interface, made by a static initialiser with the pass-phrase setting. The
// application adds "main.pak" to it during its initialisation.
extern PakInterface* gPakInterface;

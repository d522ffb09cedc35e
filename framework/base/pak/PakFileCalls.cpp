/*
 * The read-side file calls and searches check the single atomic slot for a registered PakInterface
 * and forward to it; while the slot is empty they work on the handle's FILE* directly or on the
 * disk search helpers. The slot holds the first interface registered until that same interface
 * withdraws. PakReadWholeFile is built only from these calls, so it reads through whichever path
 * is current.
 */
#include "framework/base/pak/PakFileCalls.h"

#include <atomic>
#include <climits>
#include <cstdio>

// Defined beside the interface: the disk side that also serves a process without an interface.
PakFile* OpenDiskPakFile(const std::string& name, const char* mode);
PakFindHandle FindFirstOnDisk(const std::string& pattern, PakFindData& findData);
bool FindNextOnDisk(PakFindHandle handle, PakFindData& findData);

namespace
{
// The block that publishes the process's interface: set once by the first interface made, read
// by every call.
std::atomic<PakInterface*>& PakInterfaceBlock()
{
    // A function-local static, so the slot is initialised on first use, whatever the order in
    // which other files' statics are set up.
    static std::atomic<PakInterface*> block{nullptr};
    return block;
}
} // namespace

PakInterface* GetProcessPakInterface()
{
    // Acquire pairs with the exchange in registration, so a caller that sees the pointer also sees
    // the interface as it was when it registered.
    return PakInterfaceBlock().load(std::memory_order_acquire);
}

bool RegisterProcessPakInterface(PakInterface* pakInterface)
{
    PakInterface* expected = nullptr;
    // The exchange succeeds only from null: a second interface leaves the first in place and gets
    // false.
    return PakInterfaceBlock().compare_exchange_strong(expected, pakInterface, std::memory_order_acq_rel);
}

void UnregisterProcessPakInterface(PakInterface* pakInterface)
{
    PakInterface* expected = pakInterface;
    // The slot is cleared only while it still holds this interface; withdrawing any other leaves
    // it unchanged.
    PakInterfaceBlock().compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
}

PakFile* PakFileOpen(const std::string& name, const char* mode)
{
    if (PakInterface* pak = GetProcessPakInterface())
        return pak->Open(name, mode);
    return OpenDiskPakFile(name, mode);
}

int PakFileClose(PakFile* file)
{
    if (PakInterface* pak = GetProcessPakInterface())
        return pak->Close(file);
    if (file == nullptr)
        return 0;
    // Closing a null FILE* is skipped; the result is fclose's, or 0 when there was none.
    int result = file->mFP != nullptr ? std::fclose(file->mFP) : 0;
    delete file;
    return result;
}

int PakFileSeek(PakFile* file, long offset, int origin)
{
    if (PakInterface* pak = GetProcessPakInterface())
        return pak->Seek(file, offset, origin);
    return std::fseek(file->mFP, offset, origin);
}

long PakFileTell(PakFile* file)
{
    if (PakInterface* pak = GetProcessPakInterface())
        return pak->Tell(file);
    return std::ftell(file->mFP);
}

size_t PakFileRead(void* buffer, size_t elementSize, size_t count, PakFile* file)
{
    if (PakInterface* pak = GetProcessPakInterface())
        return pak->Read(buffer, elementSize, count, file);
    return std::fread(buffer, elementSize, count, file->mFP);
}

int PakFileGetChar(PakFile* file)
{
    if (PakInterface* pak = GetProcessPakInterface())
        return pak->GetChar(file);
    return std::fgetc(file->mFP);
}

int PakFileUngetChar(int c, PakFile* file)
{
    if (PakInterface* pak = GetProcessPakInterface())
        return pak->UngetChar(c, file);
    return std::ungetc(c, file->mFP);
}

int PakFileEof(PakFile* file)
{
    if (PakInterface* pak = GetProcessPakInterface())
        return pak->AtEnd(file);
    return std::feof(file->mFP);
}

bool PakReadWholeFile(const std::string& name, std::vector<uint8_t>& bytes, long maxBytes)
{
    PakFile* file = PakFileOpen(name, "rb");
    if (!file)
        return false;
    // The size is found by seeking to the end, and the position is moved back to the start before
    // any read.
    PakFileSeek(file, 0, SEEK_END);
    const long size = PakFileTell(file);
    PakFileSeek(file, 0, SEEK_SET);
    // A failed tell or an oversized file is rejected unread; with maxBytes 100, a 150-byte file
    // returns false and leaves bytes untouched.
    bool ok = size >= 0 && size <= maxBytes;
    if (ok)
    {
        bytes.resize(static_cast<size_t>(size));
        // An empty file succeeds with an empty vector and no read.
        ok = size == 0 || PakFileRead(bytes.data(), 1, bytes.size(), file) == bytes.size();
    }
    PakFileClose(file);
    return ok;
}

PakFindHandle PakFindFirstFile(const std::string& pattern, PakFindData& findData)
{
    if (PakInterface* pak = GetProcessPakInterface())
        return pak->FindFirst(pattern, findData);
    return FindFirstOnDisk(pattern, findData);
}

bool PakFindNextFile(PakFindHandle handle, PakFindData& findData)
{
    if (PakInterface* pak = GetProcessPakInterface())
        return pak->FindNext(handle, findData);
    return FindNextOnDisk(handle, findData);
}

bool PakFindClose(PakFindHandle handle)
{
    if (PakInterface* pak = GetProcessPakInterface())
        return pak->FindEnd(handle);
    // Without an interface the handle came from FindFirstOnDisk and is simply freed; deleting null
    // does nothing.
    delete handle;
    return true;
}

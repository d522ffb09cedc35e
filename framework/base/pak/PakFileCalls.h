#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/base/pak/PakInterface.h"

// The file calls through which all data files are read. Each forwards to the process's pack
// interface (packs first, then the disk) and, while the process has none, goes straight to the
// C runtime on the disk file, so callers never learn where the bytes came from. Writing never
// goes through here.

// The process's pack interface, or null while none has registered.
PakInterface* GetProcessPakInterface();
// Registers an interface when none is registered yet; true when it became the process's one.
bool RegisterProcessPakInterface(PakInterface* pakInterface);
// Withdraws an interface that is being destroyed; another registered interface stays.
void UnregisterProcessPakInterface(PakInterface* pakInterface);

PakFile* PakFileOpen(const std::string& name, const char* mode);
int PakFileClose(PakFile* file);
int PakFileSeek(PakFile* file, long offset, int origin);
long PakFileTell(PakFile* file);
size_t PakFileRead(void* buffer, size_t elementSize, size_t count, PakFile* file);
int PakFileGetChar(PakFile* file);
int PakFileUngetChar(int c, PakFile* file);
int PakFileEof(PakFile* file);
// A whole file into bytes; false when it cannot be opened or read, or is larger than maxBytes
// (by default, too large for an int count). The size is checked before anything is read.
bool PakReadWholeFile(const std::string& name, std::vector<uint8_t>& bytes, long maxBytes = INT_MAX);

// A search over packed and loose files; patterns end in a wildcard name such as "*.*". The
// handle that PakFindFirstFile returns serves the whole search; null when nothing matched.
PakFindHandle PakFindFirstFile(const std::string& pattern, PakFindData& findData);
bool PakFindNextFile(PakFindHandle handle, PakFindData& findData);
bool PakFindClose(PakFindHandle handle);

#pragma once

#include <mutex>

namespace Lumo
{
// A lock the owning thread may take again while it holds it.
class CriticalSection
{
public:
    CriticalSection() = default;
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void Enter() { mMutex.lock(); }
    void Leave() { mMutex.unlock(); }

private:
    std::recursive_mutex mMutex;
};

// Holds a critical section for its own lifetime.
class CriticalSectionLock
{
public:
    explicit CriticalSectionLock(CriticalSection& section) : mSection(&section) { mSection->Enter(); }
    ~CriticalSectionLock() { mSection->Leave(); }
    CriticalSectionLock(const CriticalSectionLock&) = delete;
    CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

private:
    CriticalSection* mSection;
};

// Held by the bitmap-font code while it draws one string: its command pool is shared memory.
CriticalSection& FontDrawLock();
} // namespace Lumo

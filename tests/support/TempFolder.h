#pragma once

#include <map>
#include <string>

namespace TestSupport
{
// A fresh folder under the system's temporary folder, deleted with everything in it when the
// object goes out of scope. A process that the test program starts (a death test's child, above
// all) may end without unwinding: its folders are named for the test program, which deletes them
// when it ends.
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return mPath; }
    // Path of a name inside the folder, joined with '/'.
    std::string operator/(const std::string& name) const { return mPath + "/" + name; }
    // Writes a file (and the folders above it) inside the folder; returns its path.
    std::string WriteFile(const std::string& name, const std::string& bytes) const;
    static std::string ReadFile(const std::string& path);
    // Every file under a folder by its path, with a hash of its bytes: what a run must not change.
    static std::map<std::string, size_t> HashFiles(const std::string& folder);

private:
    std::string mPath;
};

// The given folder as the working folder until the scope ends, then the one before.
class ScopedWorkingFolder
{
public:
    explicit ScopedWorkingFolder(const std::string& path);
    ~ScopedWorkingFolder();
    ScopedWorkingFolder(const ScopedWorkingFolder&) = delete;
    ScopedWorkingFolder& operator=(const ScopedWorkingFolder&) = delete;
    // Whether the folder could be entered.
    bool Entered() const { return mEntered; }

private:
    std::string mOld;
    bool mEntered = false;
};
} // namespace TestSupport

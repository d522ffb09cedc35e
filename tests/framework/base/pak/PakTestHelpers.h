#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "framework/base/pak/PakBuilder.h"
#include "framework/base/pak/PakFileCalls.h"
#include "framework/base/pak/PakScrambler.h"

namespace PakTest
{
const std::string Phrase = "test phrase for pak";

// Builds a pack of (name, bytes) pairs; returns the builder's error text, empty on success.
inline std::string BuildPak(const std::string& path, const std::vector<std::pair<std::string, std::string>>& files,
                            const std::string& phrase = Phrase)
{
    Lumo::PakBuilder builder;
    uint64_t time = 1000;
    for (const auto& file : files)
    {
        if (!builder.AddFile(file.first, file.second, time++))
            return builder.GetErrorText();
    }
    return builder.Write(path, phrase) ? std::string() : builder.GetErrorText();
}

inline std::string Scramble(const std::string& plain, const std::string& phrase = Phrase)
{
    std::string out(plain.size(), '\0');
    Lumo::PakScrambler(phrase).Apply(reinterpret_cast<uint8_t*>(&out[0]),
                                     reinterpret_cast<const uint8_t*>(plain.data()), plain.size(), 0);
    return out;
}

inline void PutLE(std::string& out, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The plain bytes of a table entry.
inline std::string Record(const std::string& name, uint32_t size, uint64_t time = 0)
{
    std::string out(1, '\0');
    out += static_cast<char>(name.size());
    out += name;
    PutLE(out, size, 4);
    PutLE(out, time, 8);
    return out;
}

inline std::string Header(uint32_t magic = Lumo::PakMagic, uint32_t version = Lumo::PakVersion)
{
    std::string out;
    PutLE(out, magic, 4);
    PutLE(out, version, 4);
    return out;
}

// Takes the process's registered interface away for the scope, so the file calls go straight to
// the C runtime, and puts it back afterwards.
class NoProcessInterface
{
public:
    NoProcessInterface() : mSaved(GetProcessPakInterface())
    {
        if (mSaved != nullptr)
            UnregisterProcessPakInterface(mSaved);
    }
    ~NoProcessInterface()
    {
        if (mSaved != nullptr)
            RegisterProcessPakInterface(mSaved);
    }

private:
    PakInterface* mSaved;
};

// An interface registered as the process's one for the scope.
class ProcessInterface
{
public:
    ProcessInterface() : mInterface(Phrase) { RegisterProcessPakInterface(&mInterface); }
    PakInterface& operator*() { return mInterface; }
    PakInterface* operator->() { return &mInterface; }

private:
    NoProcessInterface mNone;
    PakInterface mInterface;
};
} // namespace PakTest

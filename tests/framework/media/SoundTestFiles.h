#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/base/util/FileUtils.h"
#include "platform/Files.h"
#include "support/Programs.h"
#include "support/TempFolder.h"

// Sound files made in the tests, and a data folder to load them from.
namespace SoundTest
{
inline void PutLE(std::string& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

inline void PutBE(std::string& out, uint32_t value)
{
    for (int i = 3; i >= 0; --i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

inline std::string Chunk(const std::string& id, const std::string& body)
{
    std::string out = id;
    PutLE(out, static_cast<uint32_t>(body.size()), 4);
    return out + body;
}

inline std::string FmtChunk(int channels, uint32_t rate, int bits, int formatTag = 1)
{
    std::string body;
    const int align = channels * bits / 8;
    PutLE(body, static_cast<uint32_t>(formatTag), 2);
    PutLE(body, static_cast<uint32_t>(channels), 2);
    PutLE(body, rate, 4);
    PutLE(body, rate * static_cast<uint32_t>(align), 4);
    PutLE(body, static_cast<uint32_t>(align), 2);
    PutLE(body, static_cast<uint32_t>(bits), 2);
    return Chunk("fmt ", body);
}

// A RIFF/WAVE file of the given chunks.
inline std::string Riff(const std::string& chunks)
{
    std::string out = "RIFF";
    PutLE(out, static_cast<uint32_t>(chunks.size() + 4), 4);
    return out + "WAVE" + chunks;
}

inline std::string Samples16(const std::vector<int16_t>& samples)
{
    std::string out;
    for (int16_t s : samples)
        PutLE(out, static_cast<uint16_t>(s), 2);
    return out;
}

inline std::string Wav16(const std::vector<int16_t>& samples, int channels = 1, uint32_t rate = 22050)
{
    return Riff(FmtChunk(channels, rate, 16) + Chunk("data", Samples16(samples)));
}

inline std::string Au(uint32_t encoding, uint32_t rate, uint32_t channels, const std::string& data,
                      uint32_t offset = 24, uint32_t size = UINT32_MAX)
{
    std::string out = ".snd";
    PutBE(out, offset);
    PutBE(out, size == UINT32_MAX ? static_cast<uint32_t>(data.size()) : size);
    PutBE(out, encoding);
    PutBE(out, rate);
    PutBE(out, channels);
    out.resize(offset, '\0');
    return out + data;
}

// A 440 Hz tone written by one of the fixture encoder programs
// (<program> <out> <channels> <rate> <frames> <tone Hz>).
inline bool RunEncoder(const char* program, const std::string& path, int channels, int rate, int frames)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    return TestSupport::RunProgram({program, path, std::to_string(channels), std::to_string(rate), std::to_string(frames),
                                    "440"})
               .mExitCode == 0;
}

// An Ogg Vorbis tone made by the encoder's own program, which the build always makes; false when
// it failed.
inline bool MakeOgg(const std::string& path, int channels, int rate, int frames)
{
    return RunEncoder(LUMO_MAKE_TEST_OGG, path, channels, rate, frames);
}

// A temporary folder that is the working folder and holds the shared data folder "appdata/" for
// the scope.
class DataFolder
{
public:
    DataFolder() : mOldWorking(Platform::WorkingFolder()), mOldAppData(Lumo::GetAppDataFolder())
    {
        Platform::SetWorkingFolder(mFolder.Path());
        Lumo::SetAppDataFolder(mFolder.Path() + "/appdata/");
    }
    ~DataFolder()
    {
        Platform::SetWorkingFolder(mOldWorking);
        Lumo::SetAppDataFolder(mOldAppData);
    }
    DataFolder(const DataFolder&) = delete;
    DataFolder& operator=(const DataFolder&) = delete;

    // The name may use the game's backslash between folders.
    std::string Write(std::string name, const std::string& bytes) const
    {
        for (char& c : name)
            c = c == '\\' ? '/' : c;
        return mFolder.WriteFile(name, bytes);
    }
    std::string operator/(const std::string& name) const { return mFolder / name; }
    std::string CachePath(const std::string& name) const { return mFolder / ("appdata/cached/" + name + ".wav"); }
    const std::string& Path() const { return mFolder.Path(); }

private:
    TestSupport::TempFolder mFolder;
    std::string mOldWorking;
    std::string mOldAppData;
};
} // namespace SoundTest

#pragma once

#include "SoundTestFiles.h"

#include "platform/MusicLibrary.h"

#include <string>

// Music files made in the tests: a tiny tracker module written byte by byte, MPEG audio by the
// encoder's own program.
namespace SoundTest
{
inline void PutBE16(std::string& out, uint32_t value)
{
    out += static_cast<char>((value >> 8) & 0xFF);
    out += static_cast<char>(value & 0xFF);
}

// A four-channel module of `orders` orders, each its own pattern of 4 rows (a pattern break on row
// 3) at speed 6 and 125 BPM: 0.48 s an order. One looping square-wave sample plays on row 0.
inline std::string TinyMod(int orders = 2)
{
    std::string out(20, '\0');
    out.replace(0, 4, "tiny");
    for (int sample = 0; sample < 31; ++sample)
    {
        std::string name(22, '\0');
        out += name;
        const bool used = sample == 0;
        PutBE16(out, used ? 32 : 0);   // length in words
        out += '\0';                   // finetune
        out += static_cast<char>(used ? 64 : 0);
        PutBE16(out, 0);               // repeat start
        PutBE16(out, used ? 32 : 1);   // repeat length
    }
    out += static_cast<char>(orders);
    out += static_cast<char>(127);
    for (int i = 0; i < 128; ++i)
        out += static_cast<char>(i < orders ? i : 0);
    out += "M.K.";
    for (int pattern = 0; pattern < orders; ++pattern)
    {
        for (int row = 0; row < 64; ++row)
        {
            for (int channel = 0; channel < 4; ++channel)
            {
                uint32_t period = 0;
                uint32_t sample = 0;
                uint32_t effect = 0;
                uint32_t param = 0;
                if (row == 0 && channel == 0)
                {
                    period = 428 - 40 * static_cast<uint32_t>(pattern % 4);
                    sample = 1;
                }
                if (row == 3 && channel == 1)
                    effect = 0xD; // pattern break
                out += static_cast<char>((sample & 0xF0) | (period >> 8));
                out += static_cast<char>(period & 0xFF);
                out += static_cast<char>(((sample & 0x0F) << 4) | effect);
                out += static_cast<char>(param);
            }
        }
    }
    for (int i = 0; i < 64; ++i)
        out += static_cast<char>(i < 32 ? 100 : -100);
    return out;
}

// An MPEG audio tone made by the encoder's own program, which the build always makes; false when
// it failed.
inline bool MakeMp3(const std::string& path, int channels, int rate, int frames)
{
    return RunEncoder(LUMO_MAKE_TEST_MP3, path, channels, rate, frames);
}

// For the recording stand-ins of the audio libraries: one logged line per call, name and arguments.
template <typename... Args>
void LogCall(std::vector<std::string>& calls, const char* name, Args... args)
{
    std::string line = name;
    ((line += " " + std::to_string(args)), ...);
    calls.push_back(line);
}

template <typename F>
Platform::MusicProc AsProc(F function)
{
    return reinterpret_cast<Platform::MusicProc>(function);
}
} // namespace SoundTest

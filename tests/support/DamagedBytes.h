#pragma once

#include <string>

// The damages the tests do to a shipped file's bytes, as a disk or a download leaves them.
namespace TestSupport
{
enum class Damage
{
    Cut,          // the second half gone
    FlippedBytes, // a run of bytes in the middle inverted
    LuaError,     // a statement that does not compile appended
};

inline std::string Damaged(const std::string& bytes, Damage damage)
{
    std::string damaged = bytes;
    switch (damage)
    {
    case Damage::Cut: damaged.resize(bytes.size() / 2); break;
    case Damage::FlippedBytes:
        for (size_t i = damaged.size() / 2; i < damaged.size() && i < bytes.size() / 2 + 24; ++i)
            damaged[i] = static_cast<char>(~damaged[i]);
        break;
    case Damage::LuaError: damaged += "\nfunction (\n"; break;
    }
    return damaged;
}

inline const char* DamageName(Damage damage)
{
    switch (damage)
    {
    case Damage::Cut: return "cut short";
    case Damage::FlippedBytes: return "bytes flipped";
    case Damage::LuaError: return "a Lua syntax error";
    }
    return "";
}
} // namespace TestSupport

#pragma once

#include <string>

// Data paths as the game writes them: '\' and '/' both separate, a leading '/' is absolute, and
// names match files on disk regardless of ASCII case.
namespace Platform
{
// Turns a data path into a native path: separators become '/', and each existing component is
// replaced by the on-disk name that matches it case-insensitively (an exact match wins). Parts
// that do not exist yet are kept as written, so the result also serves for creating files.
std::string ResolvePath(const std::string& dataPath);
} // namespace Platform

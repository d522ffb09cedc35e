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
// A data path below a native folder, such as one named by the environment or a listing: the
// folder is taken exactly as it stands (never split on '\', matched by case or resolved through
// ".."), and only the data path is resolved, inside it (".." never climbs above it).
std::string ResolvePath(const std::string& nativeFolder, const std::string& dataPath);
} // namespace Platform

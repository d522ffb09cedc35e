/*
 * Checks a source tree's includes against an ordered list of floors. CheckIncludeLayers gathers
 * the source files under the product folders as sorted, tree-relative paths and passes each to
 * CheckFile. CheckFile places the file on a floor with FloorOf and judges each include line:
 * quoted paths by their own floor, and angle-bracket or floorless names against the standard
 * header set and the library pattern. Violations collect in one vector, and DescribeViolations
 * turns them into text.
 */
#include "layering/IncludeLayers.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

namespace TestSupport
{
namespace
{
namespace fs = std::filesystem;

// The floors, lowest first; a folder may include its own floor and those before it. The shell's
// sub-folders stand below its root: the loop between the application and the crash catcher stays
// broken.
const char* const kFloors[] = {
    "platform",          "framework/base",  "framework/rasteriser", "framework/graphics",
    "framework/media",   "framework/widgets", "framework/app/net",  "framework/app/crash",
    "framework/app",     "scripting",       "animation",            "game/base",
    "editor",            "game/rooms",      "game/minigames",       "game/screens",
    "game/flow",
};

// The folders whose files are product code.
const char* const kProductRoots[] = {"platform", "framework", "scripting", "animation", "game", "editor"};

// Headers of the libraries the game is built on, allowed wherever they are called (the codecs,
// Lua and its binding, Boost), and the compiler's vector intrinsics (SSE2, and AVX2 where the
// processor is asked at run time).
const std::regex kLibraryHeader(
    R"(^(png\.h|jpeglib\.h|jerror\.h|zlib\.h|tremor/.*|luabind/.*|boost/.*|emmintrin\.h|immintrin\.h|)"
    R"((lapi|lauxlib|lcode|ldebug|ldo|lfunc|lgc|llex|llimits|lmem|lobject|lopcodes|lparser|lstate|lstring|ltable|)"
    R"(ltm|lua|luaconf|lualib|lundump|lvm|lzio)\.h)$)");

const std::set<std::string> kStandardHeaders = {
    "algorithm", "any", "array", "atomic", "bitset", "cassert", "cctype", "cerrno", "cfloat", "charconv",
    "chrono", "cinttypes", "climits", "clocale", "cmath", "codecvt", "complex", "condition_variable",
    "csetjmp", "csignal", "cstdarg", "cstddef", "cstdint", "cstdio", "cstdlib", "cstring", "ctime", "cwchar",
    "cwctype", "deque", "exception", "filesystem", "forward_list", "fstream", "functional", "future",
    "initializer_list", "iomanip", "ios", "iosfwd", "iostream", "istream", "iterator", "limits", "list",
    "locale", "map", "memory", "mutex", "new", "numeric", "optional", "ostream", "queue", "random", "ratio",
    "regex", "set", "shared_mutex", "sstream", "stack", "stdexcept", "streambuf", "string", "string_view",
    "system_error", "thread", "tuple", "type_traits", "typeindex", "typeinfo", "unordered_map",
    "unordered_set", "utility", "valarray", "variant", "vector"};

// The floor of a path inside the tree: the longest floor folder it lies in; -1 for none.
int FloorOf(const std::string& path)
{
    // The longest match wins, so a sub-folder floor beats its parent:
    // "framework/app/crash/Crash.cpp" matches "framework/app/crash/" (7) and "framework/app/" (8),
    // and gets 7, below the app root.
    int best = -1;
    size_t bestLength = 0;
    for (int i = 0; i < static_cast<int>(std::size(kFloors)); ++i)
    {
        // The trailing slash keeps a floor from matching a longer sibling name, so
        // "framework/application/x.h" does not land on "framework/app".
        const std::string folder = std::string(kFloors[i]) + "/";
        if (path.compare(0, folder.size(), folder) == 0 && folder.size() > bestLength)
        {
            best = i;
            bestLength = folder.size();
        }
    }
    return best;
}

bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool IsSourceFile(const fs::path& path)
{
    const std::string extension = path.extension().string();
    return extension == ".h" || extension == ".cpp" || extension == ".hpp" || extension == ".inl";
}

void CheckFile(const std::string& root, const std::string& file, std::vector<LayerViolation>& violations)
{
    // Group 1 is the opening delimiter and group 2 the name; spaces are allowed around the "#", so
    // "  #  include" counts, and only the first match on a line is taken.
    static const std::regex kInclude(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
    const int floor = FloorOf(file);
    const bool isPlatform = floor == 0;
    const bool isGame = StartsWith(file, "game/") || StartsWith(file, "editor/");
    if (floor < 0)
    {
        violations.push_back({file, 0, "", "the folder stands on no floor"});
        return;
    }
    // A file that cannot be opened reads no lines and so gives no violation.
    std::ifstream in(fs::path(root) / file);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number)
    {
        std::smatch match;
        if (!std::regex_search(line, match, kInclude))
            continue;
        const std::string included = match[2];
        const bool quoted = match[1] == "\"";
        // Angle-bracket names never get a floor, and a quoted name under no floor folder, such as
        // "lstate.h", also gets -1; both are then judged against the header lists.
        const int includedFloor = quoted ? FloorOf(included) : -1;
        std::string why;
        // The first reason that applies is the only one given. A game file including
        // "platform/Files.h" (floor 0) passes this test, because 0 is below its own floor, and is
        // caught only by the next.
        if (includedFloor > floor)
            why = std::string("a floor above: ") + kFloors[includedFloor];
        else if (includedFloor == 0 && isGame)
            why = "the game reaches the system through the framework";
        else if (includedFloor < 0 && !isPlatform && !kStandardHeaders.count(included) &&
                 !std::regex_match(included, kLibraryHeader))
            why = "only platform/ includes system and platform library headers";
        if (!why.empty())
            violations.push_back({file, number, included, why});
    }
}
} // namespace

std::vector<LayerViolation> CheckIncludeLayers(const std::string& root)
{
    std::vector<std::string> files;
    for (const char* product : kProductRoots)
    {
        const fs::path folder = fs::path(root) / product;
        // A product folder missing from the tree is skipped, so a tree holding only some of the
        // folders is checked as it stands.
        if (!fs::is_directory(folder))
            continue;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        {
            // generic_string gives forward slashes, which the prefix checks in FloorOf and
            // StartsWith compare against.
            if (entry.is_regular_file() && IsSourceFile(entry.path()))
                files.push_back(fs::relative(entry.path(), root).generic_string());
        }
    }
    // Sorting makes the order of violations independent of the order in which the directories are
    // walked.
    std::sort(files.begin(), files.end());
    std::vector<LayerViolation> violations;
    for (const std::string& file : files)
        CheckFile(root, file, violations);
    return violations;
}

std::string DescribeViolations(const std::vector<LayerViolation>& violations)
{
    std::string text;
    // A file on no floor prints as "file:0:  (the folder stands on no floor)", with an empty
    // include.
    for (const LayerViolation& v : violations)
        text += v.mFile + ":" + std::to_string(v.mLine) + ": " + v.mIncluded + " (" + v.mWhy + ")\n";
    return text;
}
} // namespace TestSupport

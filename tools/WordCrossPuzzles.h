#pragma once

#include <string>

// The sample word-cross puzzles, row by row: letters, and '.' for a blank square. The generator
// writes them in the puzzle file format and a test plays them through.
namespace SampleData
{
constexpr const char* kWordCrossPuzzles[2][8] = {
    {"LANTERN", "A.....O", "MAPLE.R", "P...C.T", "....H.H", "RADIO..", nullptr},
    {".S......", ".HARBOUR", ".E...W..", ".L...L..", "CLOVE...", "...A....", "MOSS....", "...E...."},
};

// One row in the file format: each run of letters is a token, each blank an empty one.
inline std::string WordCrossLine(const char* row)
{
    std::string line;
    std::string run;
    for (const char* c = row; *c; ++c)
    {
        if (*c != '.')
        {
            run += *c;
            continue;
        }
        if (!run.empty())
            line += run + ",";
        run.clear();
        line += ",";
    }
    if (!run.empty())
        line += run + ",";
    return line;
}

inline std::string WordCrossFile(int index)
{
    std::string text;
    for (const char* row : kWordCrossPuzzles[index])
        if (row)
            text += WordCrossLine(row) + "\n";
    return text;
}
} // namespace SampleData

#pragma once

#include <string>
#include <vector>

namespace TestSupport
{
// One include that breaks the floors: the file (relative to the tree), its line, what it
// includes and why that is not allowed.
struct LayerViolation
{
    std::string mFile;
    int mLine = 0;
    std::string mIncluded;
    std::string mWhy;
};

// Reads every include of the product folders of a source tree and returns those that break the
// floors: a folder including one above it, a game or editor file including platform/, a file
// outside platform/ including a header that is neither the standard library's nor one of the
// libraries the game is built on, and a product file in a folder that stands on no floor.
// tests/, bench/ and tools/ may include anything and are not read.
std::vector<LayerViolation> CheckIncludeLayers(const std::string& root);

// "file:line: included (why)", one line each.
std::string DescribeViolations(const std::vector<LayerViolation>& violations);
} // namespace TestSupport

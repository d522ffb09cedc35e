/*
 * Builds one command-line text, either from an argument vector or from the kernel's record of this
 * process's arguments, using the same quoting for both.
 */
#include "platform/CommandLine.h"

#include <fstream>
#include <iterator>
#include <vector>

namespace Platform
{
namespace
{
void AppendArgument(std::string& line, const std::string& argument)
{
    // A space goes only between arguments, so the text has no leading space.
    if (!line.empty())
        line += ' ';
    // An empty argument still gets quotes ("") so that it keeps its place when the line is split
    // again.
    if (argument.empty() || argument.find_first_of(" \t") != std::string::npos)
        line += '"' + argument + '"';
    else
        line += argument;
}
} // namespace

std::string JoinCommandLine(int argc, const char* const* argv)
{
    std::string line;
    for (int i = 0; i < argc; ++i)
        AppendArgument(line, argv[i] != nullptr ? argv[i] : "");
    return line;
}

std::string ProcessCommandLine()
{
    // The kernel keeps the argument vector as zero-terminated strings one after the other.
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    // If the file cannot be opened, raw stays empty and the result is an empty text.
    const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string line;
    size_t start = 0;
    while (start < raw.size())
    {
        size_t end = raw.find('\0', start);
        // A final argument with no trailing zero byte is still taken; for example, "game\0-w\0"
        // gives "game -w".
        if (end == std::string::npos)
            end = raw.size();
        AppendArgument(line, raw.substr(start, end - start));
        start = end + 1;
    }
    return line;
}
} // namespace Platform

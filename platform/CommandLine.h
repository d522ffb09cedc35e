#pragma once

#include <string>

// The process's command line as one text, as the original system hands it to a program: the
// program name first, then the arguments separated by single spaces; an argument that is empty or
// holds a space or tab is put in double quotes, so the command-line splitter gives it back whole.
namespace Platform
{
std::string ProcessCommandLine();
// The same joining for a given argument vector (tests and callers that have argv).
std::string JoinCommandLine(int argc, const char* const* argv);
} // namespace Platform

#pragma once

#include <string>
#include <vector>

namespace TestSupport
{
// How a started program ended, with what it wrote to its standard output and error together.
struct ProgramRun
{
    int mExitCode = -1;  // -1 when it could not be started or ended by a signal
    std::string mOutput;
};

// Runs a program with an argument vector (the program first: a name without '/' is looked up on
// PATH) and waits for it. No shell stands between: every argument arrives whole, whatever
// spaces, quotes or '$' it holds. `environment` changes the inherited environment: "NAME=value"
// sets a variable, a plain "NAME" removes it. The program reads nothing (standard input is
// /dev/null).
ProgramRun RunProgram(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {});

// The process command line (`LumoAppBase::ParseProcessCmdLine` reads it) of this test program had
// it been started with these arguments after its name.
std::string CommandLineOf(const std::vector<std::string>& arguments);
} // namespace TestSupport

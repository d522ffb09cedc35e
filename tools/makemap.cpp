// Writes the linker map file that crash reports read names from: one line per function of the
// program, at its section and offset, in the form " SSSS:OOOOOOOO       name f". Put the file
// beside the program as <name>.map and run the program from that folder.
//   makemap <program> [<map file>]
#include "platform/Crash.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: makemap <program> [<map file>]\n");
        return 2;
    }
    const std::string program = argv[1];
    const std::string output = argc > 2 ? argv[2] : program + ".map";
    std::vector<Platform::ModuleSymbol> symbols;
    if (!Platform::ListModuleSymbols(program, &symbols))
    {
        std::fprintf(stderr, "makemap: %s is no readable program file\n", program.c_str());
        return 1;
    }
    std::sort(symbols.begin(), symbols.end(), [](const Platform::ModuleSymbol& a, const Platform::ModuleSymbol& b) {
        return a.mSection != b.mSection ? a.mSection < b.mSection : a.mOffset < b.mOffset;
    });
    std::FILE* file = std::fopen(output.c_str(), "wb");
    if (file == nullptr)
    {
        std::fprintf(stderr, "makemap: cannot write %s\n", output.c_str());
        return 1;
    }
    std::fprintf(file, " %s\r\n\r\n  Address         Publics by Value\r\n\r\n", program.c_str());
    for (const Platform::ModuleSymbol& symbol : symbols)
        // A reader stops at a line longer than 4,095 characters, and a name ends at a blank.
        if (symbol.mSection <= 0xFFFF && symbol.mOffset <= 0xFFFFFFFFu && !symbol.mName.empty() &&
            symbol.mName.size() < 4000 && symbol.mName.find(' ') == std::string::npos)
            std::fprintf(file, " %04X:%08X       %s f\r\n", symbol.mSection, static_cast<unsigned>(symbol.mOffset),
                         symbol.mName.c_str());
    const bool written = std::fclose(file) == 0;
    return written ? 0 : 1;
}

// Builds a pack file from a folder: every file below it is stored under its path relative to the
// folder, scrambled with the pass phrase that the game reads packs with.
//
//   makepak [--phrase TEXT] FOLDER PACK
//
// Without --phrase the setting "LUMO_PAK_PASSPHRASE" or the built-in default is used.

#include <cstdio>
#include <cstring>
#include <string>

#include "framework/base/pak/PakBuilder.h"
#include "framework/base/pak/PakScrambler.h"

int main(int argc, char** argv)
{
    std::string phrase = Lumo::PakPassPhrase();
    std::string folder;
    std::string pack;
    bool tooMany = false;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--phrase") == 0 && i + 1 < argc)
            phrase = argv[++i];
        else if (folder.empty())
            folder = argv[i];
        else if (pack.empty())
            pack = argv[i];
        else
            tooMany = true;
    }
    if (folder.empty() || pack.empty() || tooMany)
    {
        std::fprintf(stderr, "usage: makepak [--phrase TEXT] FOLDER PACK\n");
        return 2;
    }

    Lumo::PakBuilder builder;
    if (!builder.AddFolder(folder) || !builder.Write(pack, phrase))
    {
        std::fprintf(stderr, "makepak: %s\n", builder.GetErrorText().c_str());
        return 1;
    }
    std::printf("makepak: %zu files written to %s\n", builder.GetFileCount(), pack.c_str());
    return 0;
}

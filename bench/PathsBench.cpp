/*
 * Times Platform::ResolvePath against a temporary tree of 200 files under Data/Images/Rooms, built
 * by the first benchmark that calls SharedTree and removed at exit. One path has the on-disk
 * spelling, one names the same file with backslashes and lower case, and one names a file absent
 * from that folder.
 */
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/Files.h"
#include "platform/Paths.h"

// A data load resolves hundreds of paths; most are spelled as on disk, some are not.
namespace
{
struct Tree
{
    std::string mRoot;
    Tree()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "lumo-bench-XXXXXX").string();
        // mkdtemp replaces XXXXXX in place with a unique name and creates the folder.
        mRoot = mkdtemp(pattern.data());
        Platform::CreateFolderTree(mRoot + "/Data/Images/Rooms");
        for (int i = 0; i < 200; ++i)
        {
            std::string name = mRoot + "/Data/Images/Rooms/Room" + std::to_string(i) + ".PNG";
            Platform::WriteFileAtomic(name, "x", 1);
        }
        // Game data is old: make the folders look settled, as an installed game's are.
        for (const char* folder : {"", "/Data", "/Data/Images", "/Data/Images/Rooms"})
        {
            // Access and modification times are both set 60 seconds back on the root and on each
            // folder level below it.
            struct timespec times[2] = {{time(nullptr) - 60, 0}, {time(nullptr) - 60, 0}};
            utimensat(AT_FDCWD, (mRoot + folder).c_str(), times, 0);
        }
    }
    ~Tree() { std::filesystem::remove_all(mRoot); }
};

Tree& SharedTree()
{
    static Tree sTree;
    return sTree;
}

void BM_ResolveExactPath(benchmark::State& state)
{
    const std::string path = SharedTree().mRoot + "/Data/Images/Rooms/Room42.PNG";
    for (auto _ : state)
        benchmark::DoNotOptimize(Platform::ResolvePath(path));
}
BENCHMARK(BM_ResolveExactPath);

void BM_ResolveWindowsSpelling(benchmark::State& state)
{
    const std::string path = SharedTree().mRoot + "\\data\\images\\rooms\\room42.png";
    for (auto _ : state)
        benchmark::DoNotOptimize(Platform::ResolvePath(path));
}
BENCHMARK(BM_ResolveWindowsSpelling);

void BM_ResolveMissingFile(benchmark::State& state)
{
    const std::string path = SharedTree().mRoot + "\\data\\images\\rooms\\missing.png";
    for (auto _ : state)
        benchmark::DoNotOptimize(Platform::ResolvePath(path));
}
BENCHMARK(BM_ResolveMissingFile);
} // namespace

BENCHMARK_MAIN();

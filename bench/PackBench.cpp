// Reading data files from a pack against reading the same files loose from disk, and parsing a
// large XML document. Both sides go through the pack interface, as the game's reads do: the
// packed side finds every name in its pack, the loose side has no pack and opens the disk file.
// After the runs the pack/loose ratio of the read rates is printed; above 1 the pack is faster.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/base/pak/PakBuilder.h"
#include "framework/base/pak/PakFileCalls.h"
#include "framework/base/pak/PakInterface.h"
#include "framework/base/util/StringUtils.h"
#include "framework/base/xml/XMLParser.h"
#include "platform/Files.h"

namespace
{
// Pass phrase given to the builder when it writes main.pak and to both interfaces, so the packed
// side can read what was written.
const std::string Phrase = "benchmark pass word";
// With the sizes chosen in DataSet, the read set is 3,000 files of 512 to 8,703 bytes (512 +
// next() % 8192) and four of 8 MiB (8u << 20).
constexpr int SmallFiles = 3000;
constexpr int LargeFiles = 4;

// The data set, made once in a temporary folder that becomes the working folder.
struct DataSet
{
    // The set's temporary folder, which is also the working folder while the set lives, so
    // relative names such as "main.pak" resolve inside it.
    std::string mRoot;
    // Backslash names as the pack stores them; ReadEveryFile reads them in this order.
    std::vector<std::string> mNames;
    // Sum of the sizes in mNames only; each read pass must return exactly this many bytes.
    size_t mTotalBytes = 0;
    // The XML file is not in mNames, so the read passes skip it and only ParseXML opens it.
    std::string mXMLName = "data\\xml\\big.xml";
    size_t mXMLBytes = 0;
    // Has main.pak added; mLoose is built with the same phrase but no pack.
    std::unique_ptr<PakInterface> mPacked;
    std::unique_ptr<PakInterface> mLoose;

    DataSet()
    {
        std::random_device random;
        // The random suffix keeps separate runs from sharing one folder.
        mRoot = (std::filesystem::temp_directory_path() / ("lumo-packbench-" + std::to_string(random()))).string();
        Platform::CreateFolderTree(mRoot + "/data/small");
        Platform::CreateFolderTree(mRoot + "/data/large");
        Platform::CreateFolderTree(mRoot + "/data/xml");
        // Must come before AddPakFile("main.pak") below, which names the pack relative to this
        // folder.
        Platform::SetWorkingFolder(mRoot);

        // Fixed seed, so file sizes and contents are the same on every run and runs compare.
        uint32_t seed = 12345;
        auto next = [&seed]() {
            // Linear congruential step; uint32_t wraparound gives the modulo 2^32, and the shift
            // drops the low 8 bits.
            seed = seed * 1664525u + 1013904223u;
            return seed >> 8;
        };
        Lumo::PakBuilder builder;
        auto add = [&](const std::string& name, size_t size) {
            std::string bytes(size, '\0');
            for (char& c : bytes)
                c = static_cast<char>(next());
            std::string path = mRoot + "/" + name;
            // The disk copy uses forward slashes while the pack keeps the backslash name, e.g.
            // "data\\small\\file0007.bin" is written to mRoot + "/data/small/file0007.bin".
            for (char& c : path)
                c = c == '\\' ? '/' : c;
            Platform::WriteFileAtomic(path, bytes.data(), bytes.size());
            // The same bytes go into the pack, so both sides read identical content.
            builder.AddFile(name, bytes);
            mNames.push_back(name);
            mTotalBytes += size;
        };
        for (int i = 0; i < SmallFiles; ++i)
            add(Lumo::FormatString("data\\small\\file%04d.bin", i), 512 + next() % 8192);
        for (int i = 0; i < LargeFiles; ++i)
            add(Lumo::FormatString("data\\large\\big%d.bin", i), 8u << 20);

        std::string xml = "<?xml version=\"1.0\"?>\n<Stories>\n";
        // Appends one Page block at a time until the text reaches 4 MiB, so the document ends just
        // past that size plus the closing tag.
        for (int i = 0; xml.size() < (4u << 20); ++i)
        {
            xml += Lumo::FormatString("\t<Page id=\"%d\" name=\"page &amp; number %d\" x=\"12.5\" y=\"-3\">\n", i, i);
            xml += "\t\t<Text>The quick brown fox jumps over the lazy dog, again and again.</Text>\n";
            xml += "\t\t<Image file=\"images\\story\\pic.png\" visible=\"true\"/>\n\t</Page>\n";
        }
        xml += "</Stories>\n";
        Platform::WriteFileAtomic(mRoot + "/data/xml/big.xml", xml.data(), xml.size());
        builder.AddFile(mXMLName, xml);
        mXMLBytes = xml.size();

        // Failures are only printed to stderr; construction goes on.
        if (!builder.Write(mRoot + "/main.pak", Phrase))
            std::fprintf(stderr, "cannot write the pack: %s\n", builder.GetErrorText().c_str());
        mPacked = std::make_unique<PakInterface>(Phrase);
        if (!mPacked->AddPakFile("main.pak"))
            std::fprintf(stderr, "cannot add the pack: %s\n", mPacked->GetErrorText().c_str());
        mLoose = std::make_unique<PakInterface>(Phrase);
    }

    ~DataSet()
    {
        // Leaves the folder first, so it is not the working folder while it is removed.
        Platform::SetWorkingFolder("/");
        std::error_code ignored;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(mRoot, ignored);
    }
};

// The function-local static builds the set on first use by any benchmark, once, and destroys it at
// exit.
DataSet& Data()
{
    static DataSet data;
    return data;
}

// Reads a whole file the way the application's whole-file read does.
size_t ReadWhole(PakInterface& pak, const std::string& name, std::vector<char>& buffer)
{
    // Returns the number of bytes read, or 0 if the name cannot be opened.
    PakFile* file = pak.Open(name, "rb");
    if (file == nullptr)
        return 0;
    // The size comes from seeking to the end and reading the position back, then rewinding before
    // the read.
    pak.Seek(file, 0, SEEK_END);
    long size = pak.Tell(file);
    pak.Seek(file, 0, SEEK_SET);
    // The buffer only grows, so after the first 8 MiB file the passes stop allocating.
    if (buffer.size() < static_cast<size_t>(size))
        buffer.resize(static_cast<size_t>(size));
    size_t got = pak.Read(buffer.data(), 1, static_cast<size_t>(size), file);
    pak.Close(file);
    return got;
}

void ReadEveryFile(benchmark::State& state, PakInterface& pak)
{
    DataSet& data = Data();
    std::vector<char> buffer;
    for (auto _ : state)
    {
        size_t total = 0;
        for (const std::string& name : data.mNames)
            total += ReadWhole(pak, name, buffer);
        // Any file that is missing or read short makes the total differ and marks the run as
        // failed.
        if (total != data.mTotalBytes)
            state.SkipWithError("short read");
        benchmark::DoNotOptimize(buffer.data());
    }
    // Gives the bytes_per_second counter that RatioReporter collects for the ratio.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.mTotalBytes));
    state.counters["files"] = static_cast<double>(data.mNames.size());
}

void BM_ReadPacked(benchmark::State& state)
{
    ReadEveryFile(state, *Data().mPacked);
}

void BM_ReadLoose(benchmark::State& state)
{
    ReadEveryFile(state, *Data().mLoose);
}

void ParseXML(benchmark::State& state, bool packed)
{
    DataSet& data = Data();
    PakInterface* process = GetProcessPakInterface();
    PakInterface* use = packed ? data.mPacked.get() : data.mLoose.get();
    // Swaps the process-wide interface so the parser's OpenFile reads through the chosen side; the
    // previous one is put back after the loop.
    UnregisterProcessPakInterface(process);
    RegisterProcessPakInterface(use);
    for (auto _ : state)
    {
        Lumo::XMLParser parser;
        parser.OpenFile(data.mXMLName);
        Lumo::XMLItem item;
        int items = 0;
        while (parser.NextElement(&item))
            ++items;
        // Checked after the loop, so a failed parse still counts the elements reached before
        // stopping.
        if (parser.HasFailed())
            state.SkipWithError(parser.GetErrorText().c_str());
        benchmark::DoNotOptimize(items);
    }
    UnregisterProcessPakInterface(use);
    RegisterProcessPakInterface(process);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.mXMLBytes));
}

void BM_ParseXMLPacked(benchmark::State& state)
{
    ParseXML(state, true);
}

void BM_ParseXMLLoose(benchmark::State& state)
{
    ParseXML(state, false);
}

BENCHMARK(BM_ReadPacked)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadLoose)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseXMLPacked)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseXMLLoose)->Unit(benchmark::kMillisecond);

// Prints the runs as usual and keeps each one's rate for the ratio.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    // Forwards each batch to the console, then keeps bytes_per_second under the run's name; a
    // later run of the same name overwrites it.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
        {
            auto rate = run.counters.find("bytes_per_second");
            if (rate != run.counters.end())
                mRates[run.benchmark_name()] = rate->second;
        }
    }
    std::map<std::string, double> mRates;
};
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Skips a pair when either rate is absent or the loose rate is not positive. Example: 800e6
    // and 400e6 bytes/s print "packed 800.0 MB/s, loose 400.0 MB/s, pack/loose ratio 2.00".
    auto print = [&reporter](const char* what, const char* packed, const char* loose) {
        auto p = reporter.mRates.find(packed);
        auto l = reporter.mRates.find(loose);
        if (p == reporter.mRates.end() || l == reporter.mRates.end() || l->second <= 0)
            return;
        std::printf("%s: packed %.1f MB/s, loose %.1f MB/s, pack/loose ratio %.2f\n", what, p->second / 1e6,
                    l->second / 1e6, p->second / l->second);
    };
    print("read every file", "BM_ReadPacked", "BM_ReadLoose");
    print("parse XML", "BM_ParseXMLPacked", "BM_ParseXMLLoose");
    return 0;
}

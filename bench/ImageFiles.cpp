// Image files through LoadImageFile from a pack, as the game loads them, against decoding the
// same bytes straight through each format's own library: a 1024x768 RGBA PNG (libpng), a
// 1024x768 photo JPEG (libjpeg), a 256-colour GIF (giflib) and a lossless JPEG 2000 code stream
// (OpenJPEG). After the runs the time per image and the ours/library ratio are printed.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "framework/base/pak/PakBuilder.h"
#include "framework/base/pak/PakFileCalls.h"
#include "framework/base/pak/PakInterface.h"
#include "framework/media/ImageLib.h"
#include "framework/media/J2kCodec.h"
#include "tests/framework/media/ImageFixtures.h"

namespace
{
using namespace ImageFixtures;
// Builds four test images once, stores them in a pack file and times loading each one by name
// through LoadImageFile. Each result is set against a decode of the same bytes straight from
// memory with that format's library. DataSet is built on the first call to Data(), so every
// benchmark shares one temporary folder, one pack and one registered PakInterface. RatioReporter
// records each run's time as the runs finish, and main then pairs those times by benchmark name to
// print one ratio per format.
constexpr int Width = 1024;
constexpr int Height = 768;
const std::string Phrase = "image bench pass word";

struct DataSet
{
    std::string mRoot;
    std::string mPng, mJpeg, mGif, mJ2k;
    std::unique_ptr<PakInterface> mPak;

    DataSet()
    {
        std::random_device random;
        // The random number in the folder name keeps two runs that overlap in time from writing
        // into the same folder.
        mRoot = (std::filesystem::temp_directory_path() / ("lumo-imagebench-" + std::to_string(random()))).string();
        std::filesystem::create_directories(mRoot);

        const Pixels rgba = Photo(Width, Height, 1, true);
        const Pixels photo = Photo(Width, Height, 2);
        mPng = PngOf(Width, Height, rgba);
        mJpeg = EncodeJpeg(Width, Height, photo, JpegKind::Rgb, false, 85);
        GifFixture gif;
        gif.mWidth = Width;
        gif.mHeight = Height;
        // Three bits each for red and green and two for blue, spread to full range: i = 182 gives
        // red 5 * 36 = 180, green 5 * 36 = 180 and blue 2 * 85 = 170, so 0xB4B4AA.
        for (uint32_t i = 0; i < 256; ++i) // 3-3-2 levels of red, green and blue
            gif.mColors.push_back((i >> 5) * 36 << 16 | (i >> 2 & 7) * 36 << 8 | (i & 3) * 85);
        // Takes the top three bits of bits 16 to 23, the top three of bits 8 to 15 and the top two
        // of bits 0 to 7, in the same order the palette above is packed: 0xFF, 0x80, 0x40 gives 7
        // << 5 | 4 << 2 | 1 = 241.
        for (uint32_t p : photo)
            gif.mIndices.push_back(static_cast<uint8_t>((p >> 21 & 7) << 5 | (p >> 13 & 7) << 2 | (p >> 6 & 3)));
        mGif = GifWithGiflib(gif);
        mJ2k = EncodeJ2k(Width, Height, photo, J2kFixture{});

        Lumo::PakBuilder builder;
        // These names, backslashes included, are the ones the BM_Ours benchmarks pass to
        // LoadImageFile.
        builder.AddFile("images\\photo.png", mPng);
        builder.AddFile("images\\photo.jpg", mJpeg);
        builder.AddFile("images\\photo.gif", mGif);
        builder.AddFile("images\\photo.j2k", mJ2k);
        // The pack is written with Phrase and then opened with the same Phrase.
        builder.Write(mRoot + "/main.pak", Phrase);
        mPak = std::make_unique<PakInterface>(Phrase);
        RegisterProcessPakInterface(mPak.get());
        mPak->AddPakFile(mRoot + "/main.pak");
        Lumo::LoadJ2kCodec();
    }
    ~DataSet() { std::filesystem::remove_all(mRoot); }
};

DataSet& Data()
{
    static DataSet data;
    return data;
}

void Ours(benchmark::State& state, const char* name)
{
    // Builds the data set before the timed loop, so encoding and packing are never counted in the
    // first iteration.
    Data();
    for (auto _ : state)
    {
        // The image is loaded and freed inside each iteration, so both the decode and the release
        // are timed.
        std::unique_ptr<Lumo::ImageLib::Image> image(Lumo::LoadImageFile(name, true));
        // A failed run is marked with an error, and RatioReporter then leaves it out of the
        // printed ratios.
        if (!image)
            state.SkipWithError("no image");
        benchmark::DoNotOptimize(image.get());
    }
}

// --- The libraries alone, on the bytes in memory ---

struct PngMemory
{
    // A read cursor over the PNG bytes; mPos is the offset of the next byte that libpng will be
    // given.
    const std::string* mBytes;
    size_t mPos;
};

// libpng calls this each time it needs more input; it copies the next length bytes and moves the
// cursor past them.
void ReadPngMemory(png_structp png, png_bytep data, size_t length)
{
    auto* source = static_cast<PngMemory*>(png_get_io_ptr(png));
    std::memcpy(data, source->mBytes->data() + source->mPos, length);
    source->mPos += length;
}

void BM_LibpngPng(benchmark::State& state)
{
    const std::string& bytes = Data().mPng;
    for (auto _ : state)
    {
        PngMemory source{&bytes, 0};
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_set_read_fn(png, &source, ReadPngMemory);
        png_read_info(png, info);
        // Transforms must be set before png_read_update_info, so that the row layout it computes
        // already includes the swap.
        png_set_bgr(png);
        png_read_update_info(png, info);
        const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
        // One uint32_t per pixel holds a whole row only when the PNG has four bytes per pixel, as
        // the RGBA image built above does.
        std::unique_ptr<uint32_t[]> pixels(new uint32_t[static_cast<size_t>(width) * height]);
        std::vector<png_bytep> rows(height);
        for (png_uint_32 y = 0; y < height; ++y)
            rows[y] = reinterpret_cast<png_bytep>(pixels.get() + static_cast<size_t>(y) * width);
        png_read_image(png, rows.data());
        png_read_end(png, nullptr);
        png_destroy_read_struct(&png, &info, nullptr);
        benchmark::DoNotOptimize(pixels.get());
    }
}

void BM_LibjpegJpeg(benchmark::State& state)
{
    const std::string& bytes = Data().mJpeg;
    for (auto _ : state)
    {
        jpeg_decompress_struct cinfo;
        jpeg_error_mgr errors;
        cinfo.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        jpeg_read_header(&cinfo, TRUE);
        jpeg_start_decompress(&cinfo);
        // For the RGB JPEG, output_components is 3, so a 1024-pixel row is 3072 bytes.
        const size_t stride = static_cast<size_t>(cinfo.output_width) * cinfo.output_components;
        std::unique_ptr<JSAMPLE[]> pixels(new JSAMPLE[stride * cinfo.output_height]);
        while (cinfo.output_scanline < cinfo.output_height)
        {
            // jpeg_read_scanlines advances output_scanline, so each call writes into the next row
            // of the buffer.
            JSAMPROW row = pixels.get() + stride * cinfo.output_scanline;
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        benchmark::DoNotOptimize(pixels.get());
    }
}

void BM_GiflibGif(benchmark::State& state)
{
    const std::string& bytes = Data().mGif;
    for (auto _ : state)
    {
        int width = 0, height = 0;
        Pixels pixels = DecodeGifWithGiflib(bytes, &width, &height);
        benchmark::DoNotOptimize(pixels.data());
    }
}

void BM_OpenJpegJ2k(benchmark::State& state)
{
    const std::string& bytes = Data().mJ2k;
    for (auto _ : state)
    {
        MemoryStream memory{bytes, 0};
        opj_codec_t* codec = opj_create_decompress(OPJ_CODEC_J2K);
        opj_dparameters_t options;
        opj_set_default_decoder_parameters(&options);
        opj_setup_decoder(codec, &options);
        opj_stream_t* stream = OpenMemoryStream(&memory, true);
        opj_image_t* image = nullptr;
        if (!opj_read_header(stream, codec, &image) || !opj_decode(codec, stream, image) ||
            !opj_end_decompress(codec, stream))
            state.SkipWithError("OpenJPEG failed");
        benchmark::DoNotOptimize(image);
        opj_image_destroy(image);
        opj_stream_destroy(stream);
        opj_destroy_codec(codec);
    }
}

// Each of these benchmarks times the same file that its library benchmark decodes from memory.
void BM_OursPng(benchmark::State& state) { Ours(state, "images\\photo.png"); }
void BM_OursJpeg(benchmark::State& state) { Ours(state, "images\\photo.jpg"); }
void BM_OursGif(benchmark::State& state) { Ours(state, "images\\photo.gif"); }
void BM_OursJ2k(benchmark::State& state) { Ours(state, "images\\photo.j2k"); }

// Registered in ours and library pairs, one pair per format, so each pair's results print next to
// each other.
BENCHMARK(BM_OursPng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibpngPng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OursJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibjpegJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OursGif)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GiflibGif)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OursJ2k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenJpegJ2k)->Unit(benchmark::kMillisecond);

// Prints the runs as usual and keeps each one's time per image in milliseconds.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    // Only plain iteration runs without errors are kept, so aggregate rows such as means do not
    // overwrite a result. The time is in the run's own unit, milliseconds here.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
        {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                mMilliseconds[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
    }
    std::map<std::string, double> mMilliseconds;
};
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The lambda prints nothing if either run is missing or the library time is not positive,
    // which avoids dividing by zero. For example, ours at 6.00 ms against libpng at 4.00 ms prints
    // 1.50.
    auto print = [&reporter](const char* what, const char* ours, const char* peer, const char* peerName) {
        auto o = reporter.mMilliseconds.find(ours);
        auto p = reporter.mMilliseconds.find(peer);
        if (o == reporter.mMilliseconds.end() || p == reporter.mMilliseconds.end() || p->second <= 0)
            return;
        std::printf("%s: ours %.2f ms, %s %.2f ms, ours/%s %.2f\n", what, o->second, peerName, p->second, peerName,
                    o->second / p->second);
    };
    print("PNG 1024x768 RGBA", "BM_OursPng", "BM_LibpngPng", "libpng");
    print("JPEG 1024x768 photo", "BM_OursJpeg", "BM_LibjpegJpeg", "libjpeg");
    print("GIF 1024x768 256 colours", "BM_OursGif", "BM_GiflibGif", "giflib");
    print("J2K 1024x768 lossless", "BM_OursJ2k", "BM_OpenJpegJ2k", "OpenJPEG");
    return 0;
}

// Writes the game's sample data: the resource manifest with every id the game binds, images drawn
// by code, glyph strips rendered from the installed DejaVu faces, synthesised sounds and a short
// tracker song. The output depends on nothing but this program and the font files, so two runs
// write the same bytes. The Ogg files come from make_test_ogg (see CMakeLists.txt).
//
//   makedata FOLDER

#include <algorithm>
#include <cstring>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "animation/ParticleFile.h"
#include "framework/media/ImageLib.h"
#include "framework/media/ImageWriters.h"
#include "platform/J2kCodec.h"
#include "platform/SystemFont.h"
#include "tools/SampleGameWalk.h"
#include "tools/WordCrossPuzzles.h"
#include "tools/SampleMovies.h"
#include "tools/Silhouettes.h"
#include "tools/samplegame/SampleGame.h"

namespace
{
namespace fs = std::filesystem;

fs::path gRoot;
bool gOk = true;

void Check(bool ok, const std::string& what)
{
    if (!ok)
    {
        std::fprintf(stderr, "makedata: cannot write %s\n", what.c_str());
        gOk = false;
    }
}

void WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes)
{
    const fs::path path = gRoot / name;
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    Check(static_cast<bool>(out), name);
}

void WriteText(const std::string& name, const std::string& text)
{
    WriteBytes(name, std::vector<uint8_t>(text.begin(), text.end()));
}

void PutLE(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void PutBE(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Pictures

using Rgb = SampleGame::Rgb;

Rgb Mix(Rgb a, Rgb b, double t)
{
    return {static_cast<int>(a.r + (b.r - a.r) * t), static_cast<int>(a.g + (b.g - a.g) * t),
            static_cast<int>(a.b + (b.b - a.b) * t)};
}

uint32_t Argb(int a, Rgb c)
{
    return (uint32_t(a) << 24) | (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | uint32_t(c.b);
}

struct Canvas
{
    int mWidth, mHeight;
    std::vector<uint32_t> mPixels;

    Canvas(int width, int height) : mWidth(width), mHeight(height), mPixels(size_t(width) * height, 0) {}
    uint32_t& At(int x, int y) { return mPixels[size_t(y) * mWidth + x]; }

    // Source-over of one colour with coverage 0..255.
    void Blend(int x, int y, Rgb c, int coverage)
    {
        if (x < 0 || y < 0 || x >= mWidth || y >= mHeight || coverage <= 0)
            return;
        uint32_t& p = At(x, y);
        const int da = p >> 24;
        const int a = coverage + da * (255 - coverage) / 255;
        if (a == 0)
            return;
        auto channel = [&](int shift, int src) {
            const int dst = (p >> shift) & 0xFF;
            return (src * coverage + dst * da * (255 - coverage) / 255) / a;
        };
        p = Argb(a, {channel(16, c.r), channel(8, c.g), channel(0, c.b)});
    }

    void FillRect(int x0, int y0, int w, int h, Rgb c, int alpha = 255)
    {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
                Blend(x, y, c, alpha);
    }

    // A disc with a soft one-pixel edge.
    void FillCircle(double cx, double cy, double radius, Rgb c, int alpha = 255)
    {
        for (int y = int(cy - radius - 1); y <= int(cy + radius + 1); ++y)
            for (int x = int(cx - radius - 1); x <= int(cx + radius + 1); ++x)
            {
                const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
                Blend(x, y, c, static_cast<int>(std::lround(std::clamp(radius - d + 0.5, 0.0, 1.0) * alpha)));
            }
    }

    std::unique_ptr<Lumo::ImageLib::Image> ToImage() const
    {
        auto image = std::make_unique<Lumo::ImageLib::Image>();
        image->mWidth = mWidth;
        image->mHeight = mHeight;
        image->mBits = new uint32_t[mPixels.size()];
        std::copy(mPixels.begin(), mPixels.end(), image->mBits);
        return image;
    }
};

std::shared_ptr<Platform::SystemFont> OpenFace(const char* family, int pixels, bool bold)
{
    Platform::SystemFontDesc desc;
    desc.mFamily = family;
    desc.mPixelHeight = pixels;
    desc.mBold = bold;
    return Platform::SystemFont::Open(desc);
}

// The text's coverage, for a strip or a label.
std::vector<uint8_t> Coverage(Platform::SystemFont& face, const std::string& text, int x, int baseline,
                              int width, int height)
{
    std::vector<uint8_t> pixels(size_t(width) * height, 0);
    Platform::CoverageBitmap bitmap{pixels.data(), width, height, width};
    face.DrawCoverage(text, x, baseline, bitmap);
    return pixels;
}

void DrawLabel(Canvas& canvas, const std::string& text, Rgb colour)
{
    static std::shared_ptr<Platform::SystemFont> face = OpenFace("DejaVu Sans", 13, true);
    if (!face || text.empty())
        return;
    const int x = (canvas.mWidth - face->TextWidth(text)) / 2;
    const int baseline = (canvas.mHeight + face->GetAscent() - face->GetDescent()) / 2;
    const std::vector<uint8_t> cover = Coverage(*face, text, x, baseline, canvas.mWidth, canvas.mHeight);
    for (int y = 0; y < canvas.mHeight; ++y)
        for (int x1 = 0; x1 < canvas.mWidth; ++x1)
            canvas.Blend(x1, y, colour, cover[size_t(y) * canvas.mWidth + x1]);
}

// A rounded panel with a vertical gradient, a frame and a caption.
void DrawPanel(Canvas& canvas, Rgb top, Rgb bottom, Rgb frame, const std::string& caption)
{
    const int radius = std::min(10, std::min(canvas.mWidth, canvas.mHeight) / 4);
    for (int y = 0; y < canvas.mHeight; ++y)
    {
        const Rgb row = Mix(top, bottom, canvas.mHeight > 1 ? double(y) / (canvas.mHeight - 1) : 0);
        for (int x = 0; x < canvas.mWidth; ++x)
        {
            // Distance outside the rounded rectangle decides the coverage of the corner pixels.
            const double dx = std::max({0.0, radius - (x + 0.5), (x + 0.5) - (canvas.mWidth - radius)});
            const double dy = std::max({0.0, radius - (y + 0.5), (y + 0.5) - (canvas.mHeight - radius)});
            const double inside = radius - std::hypot(dx, dy);
            if (inside <= -0.5)
                continue;
            const bool edge = inside < 2.0 || x < 2 || y < 2 || x >= canvas.mWidth - 2 || y >= canvas.mHeight - 2;
            canvas.Blend(x, y, edge ? frame : row,
                         static_cast<int>(std::lround(std::clamp(inside + 0.5, 0.0, 1.0) * 255)));
        }
    }
    DrawLabel(canvas, caption, {255, 255, 255});
}

// An arrow pointer whose tip is the top-left pixel.
void DrawPointer(Canvas& canvas, Rgb fill)
{
    const int size = canvas.mHeight;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x <= y * 2 / 3 && x < canvas.mWidth; ++x)
        {
            const bool edge = x == 0 || x == y * 2 / 3 || y == size - 1;
            canvas.Blend(x, y, edge ? Rgb{0, 0, 0} : fill, 255);
        }
}

// A hidden-object room's thing, drawn as what it is named.
void DrawThing(Canvas& canvas, const SampleGame::Thing& thing)
{
    if (Silhouettes::Draw(canvas, thing.mName, thing.mColour))
        return;
    std::fprintf(stderr, "makedata: no picture of a %s\n", thing.mName.c_str());
    gOk = false;
}

// A row of cels: a ball that travels and changes colour from cel to cel.
void DrawCels(Canvas& canvas, int rows, int cols, Rgb from, Rgb to)
{
    const int celWidth = canvas.mWidth / cols, celHeight = canvas.mHeight / rows;
    const int count = rows * cols;
    for (int cel = 0; cel < count; ++cel)
    {
        const double t = count > 1 ? double(cel) / (count - 1) : 0;
        const int x0 = (cel % cols) * celWidth, y0 = (cel / cols) * celHeight;
        canvas.FillRect(x0, y0, celWidth, celHeight, {30, 30, 40}, 96);
        const double angle = 6.2831853 * cel / count;
        canvas.FillCircle(x0 + celWidth / 2.0 + std::cos(angle) * celWidth / 5.0,
                          y0 + celHeight / 2.0 + std::sin(angle) * celHeight / 5.0, celWidth / 4.0, Mix(from, to, t));
    }
}

// A greyscale picture whose blue channel carries the wanted alpha.
Canvas AlphaMask(int width, int height, int inner)
{
    Canvas mask(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const int border = std::min({x, y, width - 1 - x, height - 1 - y});
            const int value = border >= inner ? 255 : 255 * border / std::max(1, inner);
            mask.At(x, y) = Argb(255, {value, value, value});
        }
    return mask;
}

void WriteTga(const std::string& name, const Canvas& canvas)
{
    std::vector<uint8_t> out = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    PutLE(out, canvas.mWidth, 2);
    PutLE(out, canvas.mHeight, 2);
    out.push_back(32);
    out.push_back(0x28); // top-left origin, 8 alpha bits
    for (uint32_t p : canvas.mPixels)
        PutLE(out, p, 4); // B, G, R, A
    WriteBytes(name, out);
}

// A GIF of up to 255 colours and one transparent index. The LZW stream is kept at 9-bit codes by
// a clear code before the table would grow past them: simple, and every decoder reads it.
void WriteGif(const std::string& name, const Canvas& canvas)
{
    std::vector<uint32_t> palette;
    std::vector<uint8_t> indices;
    for (uint32_t p : canvas.mPixels)
    {
        if ((p >> 24) < 128)
        {
            indices.push_back(255);
            continue;
        }
        const uint32_t rgb = p & 0xFFFFFF;
        size_t i = 0;
        while (i < palette.size() && palette[i] != rgb)
            ++i;
        if (i == palette.size() && palette.size() < 255)
            palette.push_back(rgb);
        indices.push_back(static_cast<uint8_t>(std::min<size_t>(i, palette.size() - 1)));
    }
    palette.resize(256, 0);

    std::vector<uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
    PutLE(out, canvas.mWidth, 2);
    PutLE(out, canvas.mHeight, 2);
    out.insert(out.end(), {0xF7, 0, 0});
    for (uint32_t c : palette)
        PutBE(out, c, 3);
    out.insert(out.end(), {0x21, 0xF9, 4, 1, 0, 0, 255, 0}); // index 255 is transparent
    out.push_back(0x2C);
    PutLE(out, 0, 4);
    PutLE(out, canvas.mWidth, 2);
    PutLE(out, canvas.mHeight, 2);
    out.push_back(0);
    out.push_back(8);

    std::vector<uint8_t> data;
    uint32_t bits = 0;
    int bitCount = 0;
    auto emit = [&](int code) {
        bits |= uint32_t(code) << bitCount;
        for (bitCount += 9; bitCount >= 8; bitCount -= 8, bits >>= 8)
            data.push_back(static_cast<uint8_t>(bits));
    };
    for (size_t i = 0; i < indices.size(); ++i)
    {
        if (i % 250 == 0)
            emit(256);
        emit(indices[i]);
    }
    emit(257);
    if (bitCount > 0)
        data.push_back(static_cast<uint8_t>(bits));
    for (size_t i = 0; i < data.size(); i += 255)
    {
        const size_t n = std::min<size_t>(255, data.size() - i);
        out.push_back(static_cast<uint8_t>(n));
        out.insert(out.end(), data.begin() + i, data.begin() + i + n);
    }
    out.push_back(0);
    out.push_back(0x3B);
    WriteBytes(name, out);
}

enum class Format
{
    Png,
    Jpeg,
    Gif,
    Tga,
    J2k
};

void WriteImage(const std::string& name, const Canvas& canvas, Format format)
{
    const fs::path path = gRoot / name;
    fs::create_directories(path.parent_path());
    switch (format)
    {
    case Format::Png: Check(Lumo::WritePngImage(path.string(), *canvas.ToImage()), name); break;
    case Format::Jpeg: Check(Lumo::WriteJpegImage(path.string(), *canvas.ToImage()), name); break;
    case Format::Gif: WriteGif(name, canvas); break;
    case Format::Tga: WriteTga(name, canvas); break;
    case Format::J2k:
        Check(Platform::WriteJ2kFile(path.string().c_str(), canvas.mPixels.data(), canvas.mWidth, canvas.mHeight), name);
        break;
    }
}

// Sounds

// Tones are seeded by the position in the list, so each sound is told apart by ear.
std::vector<int16_t> Synthesise(int index, int rate)
{
    const double seconds = 0.08 + 0.04 * (index % 6);
    const double pitch = 220.0 * std::pow(2.0, (index * 5 % 24) / 12.0);
    const int kind = index % 4;
    const size_t frames = static_cast<size_t>(seconds * rate);
    std::vector<int16_t> samples(frames);
    uint32_t noise = 0x1234567u + uint32_t(index);
    for (size_t i = 0; i < frames; ++i)
    {
        const double t = double(i) / rate;
        const double envelope = std::min(1.0, t * 200.0) * std::exp(-t * 12.0 / seconds);
        double value;
        switch (kind)
        {
        case 0: value = std::sin(6.2831853 * pitch * t); break;
        case 1: value = std::sin(6.2831853 * pitch * t) > 0 ? 0.6 : -0.6; break;
        case 2: value = std::sin(6.2831853 * pitch * t * (1.0 + 2.0 * t / seconds)); break;
        default:
            noise = noise * 1664525u + 1013904223u;
            value = (int32_t(noise) >> 16) / 32768.0;
            break;
        }
        samples[i] = static_cast<int16_t>(std::lround(value * envelope * 12000.0));
    }
    return samples;
}

void WriteWav(const std::string& name, const std::vector<int16_t>& samples, int rate)
{
    std::vector<uint8_t> out = {'R', 'I', 'F', 'F'};
    PutLE(out, uint32_t(36 + samples.size() * 2), 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutLE(out, 16, 4);
    PutLE(out, 1, 2);
    PutLE(out, 1, 2);
    PutLE(out, rate, 4);
    PutLE(out, rate * 2, 4);
    PutLE(out, 2, 2);
    PutLE(out, 16, 2);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    PutLE(out, uint32_t(samples.size() * 2), 4);
    for (int16_t s : samples)
        PutLE(out, uint16_t(s), 2);
    WriteBytes(name, out);
}

// G.711 mu-law, the encoding every ".au" reader knows.
uint8_t MuLaw(int16_t sample)
{
    const int bias = 0x84;
    int value = sample;
    const int sign = value < 0 ? 0x80 : 0;
    if (value < 0)
        value = -value;
    value = std::min(value, 32635) + bias;
    int exponent = 7;
    for (int mask = 0x4000; exponent > 0 && !(value & mask); mask >>= 1)
        --exponent;
    const int mantissa = (value >> (exponent + 3)) & 0x0F;
    return static_cast<uint8_t>(~(sign | (exponent << 4) | mantissa));
}

void WriteAu(const std::string& name, const std::vector<int16_t>& samples, int rate)
{
    std::vector<uint8_t> out = {'.', 's', 'n', 'd'};
    PutBE(out, 24, 4);
    PutBE(out, uint32_t(samples.size()), 4);
    PutBE(out, 1, 4); // 8-bit mu-law
    PutBE(out, rate, 4);
    PutBE(out, 1, 4);
    for (int16_t s : samples)
        out.push_back(MuLaw(s));
    WriteBytes(name, out);
}

// A four-channel tracker module: one 64-row pattern over two synthesised instruments.
void WriteModule(const std::string& name)
{
    std::vector<uint8_t> out;
    const std::string title = "quarry lane";
    for (int i = 0; i < 20; ++i)
        out.push_back(i < int(title.size()) ? uint8_t(title[i]) : 0);
    const int sampleWords = 32; // one cycle of 64 bytes
    for (int s = 0; s < 31; ++s)
    {
        const std::string sampleName = s < 2 ? (s == 0 ? "square" : "triangle") : "";
        for (int i = 0; i < 22; ++i)
            out.push_back(i < int(sampleName.size()) ? uint8_t(sampleName[i]) : 0);
        PutBE(out, s < 2 ? sampleWords : 0, 2);
        out.push_back(0);                 // finetune
        out.push_back(s < 2 ? 40 : 0);    // volume
        PutBE(out, 0, 2);                 // loop start
        PutBE(out, s < 2 ? sampleWords : 1, 2);
    }
    out.push_back(1);   // song length
    out.push_back(127);
    for (int i = 0; i < 128; ++i)
        out.push_back(0);
    out.insert(out.end(), {'M', '.', 'K', '.'});
    // Amiga periods of C-2 .. B-2 for a short tune.
    const int periods[] = {428, 381, 339, 320, 285, 254, 226, 214};
    const int melody[] = {0, 2, 4, 5, 7, 5, 4, 2};
    for (int row = 0; row < 64; ++row)
        for (int channel = 0; channel < 4; ++channel)
        {
            int sample = 0, period = 0;
            if (channel == 0 && row % 4 == 0)
            {
                sample = 1;
                period = periods[melody[(row / 4) % 8] % 8];
            }
            else if (channel == 1 && row % 16 == 0)
            {
                sample = 2;
                period = periods[0] * 2;
            }
            out.push_back(uint8_t((sample & 0xF0) | (period >> 8)));
            out.push_back(uint8_t(period & 0xFF));
            out.push_back(uint8_t((sample & 0x0F) << 4));
            out.push_back(0);
        }
    for (int i = 0; i < sampleWords * 2; ++i)
        out.push_back(uint8_t(i < sampleWords ? 48 : -48));
    for (int i = 0; i < sampleWords * 2; ++i)
        out.push_back(uint8_t(int8_t(i < sampleWords ? -64 + 4 * i : 64 - 4 * (i - sampleWords))));
    WriteBytes(name, out);
}

// Fonts

// Every character a text or a typed name may hold: the printable bytes of Windows-1252, which
// leaves 0x81, 0x8D, 0x8F, 0x90 and 0x9D without a character. The space is a step of its own.
std::string PrintableChars()
{
    std::string chars;
    for (int c = 0x21; c <= 0xFF; ++c)
        if (c != 0x7F && c != 0x81 && c != 0x8D && c != 0x8F && c != 0x90 && c != 0x9D)
            chars += static_cast<char>(c);
    return chars;
}

const std::string kStripChars = PrintableChars();

struct Strip
{
    Canvas mCanvas{1, 1};
    std::vector<int> mWidths;  // how far each character moves the pen
    std::vector<int> mCells;   // the width of its cell in the picture, the cells side by side
    std::vector<int> mLefts;   // where its cell starts, from the pen: 0 or left of it
    int mAscent = 0;
};

// The characters side by side, white with their coverage as alpha; with a glow, each glyph is
// widened by `spread` pixels on every side first. Each character is drawn alone into a cell of
// its own, so that none shows a piece of its neighbour: with wholeInk the cell holds all of its
// ink and glow (a "j" reaches back under the letter before it) and is placed from the pen by its
// offset; without, as a width file needs, the cell is its step and what lies beyond is cut off.
Strip RenderStrip(const char* family, int pixels, bool bold, const std::string& chars, bool glow, bool wholeInk,
                  int spread = 1)
{
    Strip strip;
    std::shared_ptr<Platform::SystemFont> face = OpenFace(family, pixels, bold);
    if (!face)
    {
        std::fprintf(stderr, "makedata: no face for %s\n", family);
        gOk = false;
        return strip;
    }
    const Platform::GlyphCoverage* glyphs = face->Glyphs(chars);
    const int margin = glow ? spread : 0;
    int width = 0;
    for (char c : chars)
    {
        const Platform::GlyphCoverage& glyph = glyphs[static_cast<unsigned char>(c)];
        const int advance = face->CharAdvance(static_cast<unsigned char>(c));
        int left = 0, right = advance;
        if (wholeInk && glyph.mWidth > 0)
        {
            left = std::min(0, glyph.mLeft) - margin;
            right = std::max(advance, glyph.mLeft + glyph.mWidth) + margin;
        }
        strip.mWidths.push_back(advance);
        strip.mLefts.push_back(left);
        strip.mCells.push_back(right - left);
        width += right - left;
    }
    strip.mAscent = face->GetAscent();
    const int height = face->GetHeight();
    std::vector<uint8_t> cover(size_t(width) * height, 0);
    std::vector<int> cell(size_t(width), 0);
    for (size_t i = 0, start = 0; i < chars.size(); start += size_t(strip.mCells[i++]))
    {
        Platform::CoverageBitmap bitmap{cover.data() + start, strip.mCells[i], height, width};
        face->DrawCoverage(std::string(1, chars[i]), -strip.mLefts[i], strip.mAscent, bitmap);
        std::fill(cell.begin() + long(start), cell.begin() + long(start + size_t(strip.mCells[i])), int(i));
    }
    strip.mCanvas = Canvas(width, height);
    for (int y = 0; y < height; ++y)
        for (int x1 = 0; x1 < width; ++x1)
        {
            int value = cover[size_t(y) * width + x1];
            if (glow)
                for (int dy = -spread; dy <= spread; ++dy)
                    for (int dx = -spread; dx <= spread; ++dx)
                        if (dx * dx + dy * dy <= spread * spread + 1 && y + dy >= 0 && y + dy < height && x1 + dx >= 0 &&
                            x1 + dx < width && cell[size_t(x1 + dx)] == cell[size_t(x1)])
                            value = std::max<int>(value, cover[size_t(y + dy) * width + x1 + dx]);
            strip.mCanvas.At(x1, y) = Argb(value, {255, 255, 255});
        }
    return strip;
}

// Each character quoted for a descriptor: the apostrophe in double quotes, the backslash escaped.
std::string QuotedChars(const std::string& chars)
{
    std::string list = "(";
    for (char c : chars)
    {
        const std::string quoted = c == '\'' ? "\"'\"" : c == '\\' ? "'\\\\'" : "'" + std::string(1, c) + "'";
        list += (list.size() > 1 ? " " : "") + quoted;
    }
    return list + ")";
}

std::string IntList(const std::vector<int>& values)
{
    std::string list = "(";
    for (size_t i = 0; i < values.size(); ++i)
        list += (i ? " " : "") + std::to_string(values[i]);
    return list + ")";
}

// The space steps a third of an "A".
int SpaceStep(const Strip& strip)
{
    return strip.mWidths[kStripChars.find('A')] / 3;
}

// One layer of a descriptor: its image, the cut rectangles, the step widths, the offsets of the
// cells that start left of the pen and the ascent.
std::string LayerCommands(const std::string& layer, const std::string& image, const Strip& strip)
{
    const std::string chars = QuotedChars(kStripChars);
    std::string shifted, offsets;
    for (size_t i = 0; i < kStripChars.size(); ++i)
        if (strip.mLefts[i] != 0)
        {
            shifted += kStripChars[i];
            offsets += (offsets.empty() ? "(" : " (") + std::to_string(strip.mLefts[i]) + " 0)";
        }
    return "CreateLayer " + layer + ";\n" + "LayerSetImage " + layer + " '" + image + "';\n" +
           "CreateHorzSpanRectList " + layer + "Rects (0 0 0 " + std::to_string(strip.mCanvas.mHeight) + ") " +
           IntList(strip.mCells) + ";\n" + "LayerSetImageMap " + layer + " " + chars + " " + layer + "Rects;\n" +
           (shifted.empty() ? ""
                            : "LayerSetCharOffsets " + layer + " " + QuotedChars(shifted) + " (" + offsets + ");\n") +
           "LayerSetCharWidths " + layer + " " + chars + " " + IntList(strip.mWidths) + ";\n" +
           "LayerSetCharWidths " + layer + " (' ') (" + std::to_string(SpaceStep(strip)) + ");\n" +
           "LayerSetAscent " + layer + " " + std::to_string(strip.mAscent) + ";\n";
}

// The glow's colour by default: an orange haze that tints with the text's colour.
const char* const kOrangeGlow = "LayerSetColorMult Glow (1 0.7 0.2 0.8);\n";

void WriteDescriptorFont(const std::string& name, const char* family, int pixels, bool bold, bool withGlow,
                         const char* glowColour = kOrangeGlow, int glowSpread = 1)
{
    const Strip main = RenderStrip(family, pixels, bold, kStripChars, false, true);
    if (main.mWidths.empty())
        return;
    WriteImage("fonts/" + name + ".png", main.mCanvas, Format::Png);
    std::string text = "SetDefaultPointSize " + std::to_string(pixels) + ";\n" + LayerCommands("Main", name + ".png", main) +
                       "LayerSetKerningPairs Main ('AV' 'VA' 'To' 'Ty') (-1 -1 -2 -1);\n";
    if (withGlow)
    {
        // The glow layer draws under the letters, only for fonts that ask for the "glow" tag.
        const Strip glow = RenderStrip(family, pixels, bold, kStripChars, true, true, glowSpread);
        WriteImage("fonts/" + name + "_glow.png", glow.mCanvas, Format::Png);
        text += LayerCommands("Glow", name + "_glow.png", glow) +
                "LayerRequireTags Glow ('glow');\nLayerSetBaseOrder Glow -1;\n" + glowColour;
    }
    WriteText("fonts/" + name + ".txt", text);
}

// The image-and-width-file form: the strip, then "space-width ascent" and one "char width" a line.
void WriteWidthFileFont(const std::string& name, const char* family, int pixels)
{
    // All of them: a typed name may hold any, and the field takes only what the font draws.
    const std::string& chars = kStripChars;
    const Strip strip = RenderStrip(family, pixels, false, chars, false, false);
    if (strip.mWidths.empty())
        return;
    WriteImage("fonts/" + name + ".png", strip.mCanvas, Format::Png);
    std::string text = std::to_string(SpaceStep(strip)) + " " + std::to_string(strip.mAscent) + "\n";
    for (size_t i = 0; i < chars.size(); ++i)
        text += std::string(1, chars[i]) + " " + std::to_string(strip.mWidths[i]) + "\n";
    WriteText("fonts/" + name + "_widths.txt", text);
}

// The manifest and what it names

struct Pic
{
    const char* mId;   // after the group's id prefix
    const char* mFile; // without extension
    int mWidth, mHeight;
    Rgb mColour;
};

std::string gManifest;

void Line(const std::string& text)
{
    gManifest += "    " + text + "\n";
}

// The text properties of "properties/default.xml", written after everything else.
std::string gTexts;

void Text(const std::string& id, const std::string& value)
{
    gTexts += "  <String id=\"" + id + "\">" + value + "</String>\n";
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string Caption(const char* id)
{
    std::string text = id;
    for (char& c : text)
        if (c == '_')
            c = ' ';
    return text;
}

// Plain PNG panels, one manifest line each.
void Panels(const std::string& folder, const std::vector<Pic>& pics, int alpha = 255)
{
    for (const Pic& pic : pics)
    {
        Canvas canvas(pic.mWidth, pic.mHeight);
        const Rgb dark{pic.mColour.r / 3, pic.mColour.g / 3, pic.mColour.b / 3};
        DrawPanel(canvas, pic.mColour, dark, {230, 200, 120}, pic.mHeight >= 20 ? Caption(pic.mId) : "");
        if (alpha < 255)
            for (uint32_t& p : canvas.mPixels)
                p = (p & 0xFFFFFF) | (uint32_t((p >> 24) * alpha / 255) << 24);
        WriteImage(folder + "/" + pic.mFile + ".png", canvas, Format::Png);
        Line(std::string("<Image id=\"") + pic.mId + "\" path=\"" + pic.mFile + "\"/>");
    }
}

// Dialogs: the seven questions of the main menu and the two bonus notices are pictures with their
// text and button captions written in, where the dialogs put their buttons (the Yes and No
// buttons at (37, 418) and (249, 418) of a 350 x 470 picture, OK at (149, 429); the bonus OK at
// (183, 269) of 466 x 330); the menu buttons over them are a clear normal image and translucent
// over and down images. The "Select Action" chooser has its own picture and selected-row image,
// read by file name, so they stay out of the manifest. Called once per group it adds to.

// A line of text centred on cx with its baseline at y, in one of the DejaVu faces.
void DrawTextLine(Canvas& canvas, const std::string& text, int cx, int baseline, int pixels, bool bold, Rgb colour,
                  const char* family = "DejaVu Sans")
{
    const std::shared_ptr<Platform::SystemFont> face = OpenFace(family, pixels, bold);
    if (!face || text.empty())
        return;
    const int x = cx - face->TextWidth(text) / 2;
    const std::vector<uint8_t> cover = Coverage(*face, text, x, baseline, canvas.mWidth, canvas.mHeight);
    for (int y = 0; y < canvas.mHeight; ++y)
        for (int x1 = 0; x1 < canvas.mWidth; ++x1)
            canvas.Blend(x1, y, colour, cover[size_t(y) * canvas.mWidth + x1]);
}

// Words broken into centred lines no wider than width, from the baseline at top down.
void DrawTextBlock(Canvas& canvas, const std::string& text, int top, int width, int pixels, Rgb colour)
{
    const std::shared_ptr<Platform::SystemFont> face = OpenFace("DejaVu Sans", pixels, false);
    if (!face)
        return;
    std::string line, word;
    int baseline = top;
    auto flush = [&]() {
        DrawTextLine(canvas, line, canvas.mWidth / 2, baseline, pixels, false, colour);
        baseline += pixels * 3 / 2;
        line.clear();
    };
    for (size_t i = 0; i <= text.size(); ++i)
    {
        if (i < text.size() && text[i] != ' ')
        {
            word += text[i];
            continue;
        }
        const std::string longer = line.empty() ? word : line + " " + word;
        if (!line.empty() && face->TextWidth(longer) > width)
        {
            flush();
            line = word;
        }
        else
        {
            line = longer;
        }
        word.clear();
    }
    if (!line.empty())
        flush();
}

// A scene's title, drawn into its backdrop below the top 62 pixels: the band of the messages and
// item descriptions lies there, half see-through.
void DrawSceneTitle(Canvas& canvas, const std::string& title, Rgb colour, int centreX = 512)
{
    DrawTextLine(canvas, title, centreX, 96, 28, true, colour, "DejaVu Serif");
}

struct DialogPicture
{
    const char* mId;
    const char* mFile;
    Rgb mColour;
    const char* mTitle;
    const char* mQuestion;
    std::vector<const char*> mCaptions;  // one per button
};

// The menu's buttons take their size from their pictures, 80 x 34, and their slots lie exactly
// there: what lights under the pointer and takes its click is the slot the picture draws. The
// places fixed for a 350-pixel dialog's second button leave it clear of the right edge.
constexpr int kMenuButtonWidth = 80;
constexpr int kMenuButtonHeight = 34;

// A panel with its title, its question and a recessed slot with a caption under each button.
Canvas DrawDialogPicture(int width, int height, const DialogPicture& pic, const int (*buttons)[2])
{
    Canvas canvas(width, height);
    const Rgb dark{pic.mColour.r / 3, pic.mColour.g / 3, pic.mColour.b / 3};
    DrawPanel(canvas, pic.mColour, dark, {230, 200, 120}, "");
    DrawTextLine(canvas, pic.mTitle, width / 2, 52, 24, true, {250, 230, 170});
    canvas.FillRect(40, 68, width - 80, 2, {230, 200, 120});
    DrawTextBlock(canvas, pic.mQuestion, 130, width - 70, 17, {245, 240, 225});
    for (size_t i = 0; i < pic.mCaptions.size(); ++i)
    {
        const int x = buttons[i][0], y = buttons[i][1];
        canvas.FillRect(x, y, kMenuButtonWidth, kMenuButtonHeight, {0, 0, 0}, 110);
        canvas.FillRect(x, y, kMenuButtonWidth, 1, {230, 200, 120});
        canvas.FillRect(x, y + kMenuButtonHeight - 1, kMenuButtonWidth, 1, {230, 200, 120});
        canvas.FillRect(x, y, 1, kMenuButtonHeight, {230, 200, 120});
        canvas.FillRect(x + kMenuButtonWidth - 1, y, 1, kMenuButtonHeight, {230, 200, 120});
        DrawTextLine(canvas, pic.mCaptions[i], x + kMenuButtonWidth / 2, y + 23, 16, true, {255, 240, 200});
    }
    return canvas;
}

void DialogData(const std::string& group)
{
    if (group == "MainMenu")
    {
        const int okButton[][2] = {{149, 429}};
        const int yesNoButtons[][2] = {{37, 418}, {249, 418}};
        const DialogPicture menu[] = {
            {"ABOUT_DLG", "about_dlg", {50, 70, 110}, "About",
             "Vell Ashmund: The Quarry Lane Affair. Every picture and sound here is drawn by the sample "
             "generator.", {"OK"}},
            {"BONUS_DLG", "bonus_dlg", {110, 60, 110}, "Bonus Game",
             "Collect every shell on your way through the case to open the bonus game.", {"OK"}},
            {"EXIT_GAME_DLG", "exit_game_dlg", {110, 50, 50}, "Leave the Game",
             "Do you really want to leave Quarry Lane for now?", {"Yes", "No"}},
            {"NEW_GAME_DLG", "new_game_dlg", {50, 100, 60}, "New Game",
             "Start a new game? The game you have saved will be lost.", {"Yes", "No"}},
            {"NO_PROFILE_DLG", "no_profile_dlg", {90, 90, 90}, "No Player",
             "Choose a player or make a new one before you start.", {"OK"}},
            {"PROFILE_EXISTS_DLG", "profile_exists_dlg", {90, 80, 50}, "Name Taken",
             "A player of that name already exists. Please choose another name.", {"OK"}},
            {"RESTART_DLG", "restart_dlg", {80, 60, 100}, "Play Again?",
             "You have solved the case. Start again from the first scene?", {"Yes", "No"}},
        };
        for (const DialogPicture& pic : menu)
        {
            Canvas canvas = DrawDialogPicture(350, 470, pic, pic.mCaptions.size() == 2 ? yesNoButtons : okButton);
            if (std::string(pic.mId) == "ABOUT_DLG")
            {
                // Its alpha comes from a picture of its own.
                WriteImage("images/menu/about_dlg.png", canvas, Format::Png);
                WriteImage("images/menu/about_dlg_mask.png", AlphaMask(350, 470, 6), Format::Png);
                Line("<Image id=\"ABOUT_DLG\" path=\"about_dlg\" alphaimage=\"about_dlg_mask\" ddsurface=\"\"/>");
                continue;
            }
            WriteImage(std::string("images/menu/") + pic.mFile + ".png", canvas, Format::Png);
            Line(std::string("<Image id=\"") + pic.mId + "\" path=\"" + pic.mFile + "\"/>");
        }
        // Clear, a light glaze, a dark glaze: the caption under the button shows through.
        const struct
        {
            const char* mId;
            Rgb mColour;
            int mAlpha;
        } buttons[] = {{"BUTTON_DOWN", {20, 10, 0}, 110}, {"BUTTON_NONE", {0, 0, 0}, 0},
                       {"BUTTON_OVER", {255, 230, 160}, 90}};
        for (const auto& button : buttons)
        {
            Canvas canvas(kMenuButtonWidth, kMenuButtonHeight);
            canvas.FillRect(0, 2, kMenuButtonWidth, kMenuButtonHeight - 4, button.mColour, button.mAlpha);
            const std::string file = Lower(button.mId);
            WriteImage("images/menu/" + file + ".png", canvas, Format::Png);
            Line(std::string("<Image id=\"") + button.mId + "\" path=\"" + file + "\"/>");
        }
    }
    else if (group == "ROOM_GUI")
    {
        const int okButton[][2] = {{183, 269}};
        const DialogPicture bonus[] = {
            {"BONUS_DIALOG_BG", "bonus_dialog_bg", {70, 50, 90}, "Shells",
             "Every shell you find brings the bonus game closer.", {"OK"}},
            {"BONUS_UNLOCKED_BG", "bonus_unlocked_bg", {90, 70, 40}, "Bonus Unlocked!",
             "You found every shell: play the bonus game from the main menu.", {"OK"}},
        };
        for (const DialogPicture& pic : bonus)
        {
            // The dialog stands at half its size from the corner: 512 x 384 centres it.
            WriteImage(std::string("images/room_gui/") + pic.mFile + ".png", DrawDialogPicture(512, 384, pic, okButton),
                       Format::Png);
            Line(std::string("<Image id=\"") + pic.mId + "\" path=\"" + pic.mFile + "\"/>");
        }
    }
    else if (group == "Game")
    {
        // The chooser: a light panel (its title is drawn in black) with a dark well where its
        // list of light lines lies, at (51, 81, 280, 196).
        Canvas chooser(384, 400);
        DrawPanel(chooser, {236, 222, 192}, {200, 180, 140}, {120, 90, 50}, "");
        chooser.FillRect(45, 75, 292, 208, {40, 30, 45});
        WriteImage("images/User_Dialog/select_action_bg.png", chooser, Format::Png);
        Canvas row(280, 20);
        for (int x = 0; x < 280; ++x)
            row.FillRect(x, 0, 1, 20, Mix({200, 150, 60}, {120, 70, 20}, x / 279.0), 170);
        WriteImage("images/User_Dialog/selected_user_bg.png", row, Format::Png);

        Text("IDS_OK", "OK");
        Text("IDS_CANCEL", "Cancel");
        Text("IDS_CONFIRM_BOX_HEADER", "Please Confirm");
        Text("IDS_MESSAGE_BOX_HEADER", "Notice");
    }
}

void InitGroup()
{
    gManifest += "  <Resources id=\"Init\">\n";
    Line("<SetDefaults path=\"fonts\" idprefix=\"FONT_\"/>");
    const struct
    {
        const char* mId;
        int mSize;
        const char* mFlags;
    } sysFonts[] = {{"ARIAL_12", 12, ""},         {"ARIAL_14", 14, ""},           {"ARIAL_18", 18, ""},
                    {"ARIAL_24", 24, ""},         {"ARIAL_BOLD_12", 12, " bold=\"\""}, {"ARIAL_BOLD_18", 18, " bold=\"\""},
                    {"ARIAL_BOLD_24", 24, " bold=\"\" shadow=\"\""}};
    for (const auto& font : sysFonts)
        Line(std::string("<Font id=\"") + font.mId + "\" path=\"!sys:Liberation Sans\" size=\"" +
             std::to_string(font.mSize) + "\"" + font.mFlags + "/>");
    WriteDescriptorFont("hungarr", "DejaVu Serif", 20, true, true);
    Line("<Font id=\"HUNGARR\" path=\"hungarr.txt\" tags=\"glow\"/>");
    WriteDescriptorFont("item", "DejaVu Sans", 14, false, false);
    Line("<Font id=\"ITEM\" path=\"item.txt\"/>");
    WriteWidthFileFont("profile", "DejaVu Sans", 16);
    Line("<Font id=\"PROFILE\" path=\"profile_widths.txt\" image=\"fonts/profile\"/>");
    Line("<Font id=\"PROFILE_LARGE\" path=\"!ref:FONT_PROFILE\"/>");
    WriteDescriptorFont("wordcross", "DejaVu Sans Mono", 18, true, true);
    Line("<Font id=\"WORDCROSS\" path=\"wordcross.txt\"/>");
    // The mini-games' hints and the dealer's lines are written in black over the dark play fields:
    // plain letters with room between them, ringed by a pale halo that fades with the text.
    WriteDescriptorFont("wordcross_large", "DejaVu Sans", 19, false, true,
                        "LayerSetColorMult Glow (0 0 0 0.9);\nLayerSetColorAdd Glow (0.97 0.92 0.78 0);\n", 2);
    Line("<Font id=\"WORDCROSS_LARGE\" path=\"wordcross_large.txt\" tags=\"glow\"/>");

    // The pointer as a GIF with its transparency; the skip button as a GIF whose alpha comes
    // from its companion "name_".
    Line("<SetDefaults path=\"images\" idprefix=\"IMAGE_\"/>");
    Canvas pointer(32, 32);
    DrawPointer(pointer, {250, 240, 200});
    WriteImage("images/CUSTOM_POINTER.gif", pointer, Format::Gif);
    Line("<Image path=\"CUSTOM_POINTER\" nopal=\"\"/>");
    Canvas skip(96, 32);
    DrawPanel(skip, {70, 90, 140}, {30, 40, 70}, {230, 200, 120}, "SKIP");
    for (uint32_t& p : skip.mPixels)
        p |= 0xFF000000;
    WriteImage("images/skip_button.gif", skip, Format::Gif);
    WriteImage("images/skip_button_.png", AlphaMask(96, 32, 4), Format::Png);
    Line("<Image id=\"SKIP_BUTTON\" path=\"skip_button\"/>");
    gManifest += "  </Resources>\n";
}

const char* const kGameSounds[] = {
    "ADDED_TO_INVENTORY", "ALCHEMY_BG_LOOP", "ALCHEMY_CLOCK_TICK", "ALCHEMY_CLOCK_TICK_URGENT",
    "ALCHEMY_EXPERIMENT_COMPLETE", "ALCHEMY_EXPLOSION", "ALCHEMY_NEW_EXPERIMENT", "ALCHEMY_TEST_TUBE_SELECT",
    "ALL_ITEMS_FOUND", "CNB_CORRECT_GUESS", "CNB_CUP_SWAP_SLIDE", "CNB_INCORRECT_GUESS", "CNB_MOUSE_OVER",
    "CNB_MOUSE_UP", "CODE_BREAKER_CLEAR", "CODE_BREAKER_KEY_PRESS", "CODE_BREAKER_NUMBER_CORRECT",
    "CODE_BREAKER_NUMBER_CYCLE", "CODE_BREAKER_NUMBER_INCORRECT", "CODE_BREAKER_SPARKS",
    "FUSE_MOUSE_DOWN_SOCKET", "FUSE_MOUSE_DOWN_SWITCH", "FUSE_MOUSE_DRAG_SOCKET", "FUSE_MOUSE_OVER_SOCKET",
    "FUSE_MOUSE_OVER_SWITCH", "FUSE_MOUSE_UP_SOCKET", "FUSE_SWITCH_CLICK_OFF", "FUSE_SWITCH_CLICK_ON",
    "FUSE_TEST_FUSE_FAIL", "FUSE_TEST_FUSE_PASS", "FUSE_WIRE_CONNECT_SOCKET", "GANSTER_APPEAR", "GANSTER_DEAD",
    "GANSTER_GUN_SHOT", "GANSTER_HIT", "GANSTER_HIT_2", "GANSTER_HIT_3", "HINT", "HINT_REFILLED", "ITEM_FOUND",
    "ITEM_MISS", "VELL_GUN_COCK", "VELL_GUN_MISS", "VELL_GUN_RELOAD", "VELL_GUN_SHOT", "VELL_HIT",
    "JOURNAL_PAGE_TURN", "LEVEL_COMPLETE", "LOCK_PICK_PIN_FALL", "LOCK_PICK_PIN_TOP", "LOCK_PICK_PIN_UP",
    "MINI_GAME_OVER_LOSE", "MINI_GAME_OVER_WIN", "MOUSE_CLICK", "MOUSE_OVER", "MOUSE_UP", "NAV_MOUSE_BONUS_FOUND",
    "NAV_MOUSE_CLICK_HOTSPOT", "NAV_MOUSE_OVER_HOTSPOT", "NO_MORE_HINTS", "PLAY_GAME", "PUZZLE_PIECE_BAD",
    "PUZZLE_PIECE_GOOD", "PUZZLE_PIECE_SELECT", "RANDOM_CLICK_PENALTY", "ROOM_COMPLETE", "SILHOUETTE_BAD_GUESS",
    "SILHOUETTE_CORRECT_GUESS", "SILHOUETTE_MOUSE_DOWN", "SILHOUETTE_MOUSE_OVER", "SILHOUETTE_TURN_PAGE",
    "SILHOUETTE_TV_STATIC"};

void GameGroup()
{
    gManifest += "  <Resources id=\"Game\">\n";
    Line("<SetDefaults path=\"images\" idprefix=\"IMAGE_\"/>");

    // Animations: a looping strip, a grid played back and forth in a given order, and a strip
    // whose cels share one alpha cel.
    Canvas tessan(8 * 48, 48);
    DrawCels(tessan, 1, 8, {240, 200, 80}, {200, 60, 40});
    WriteImage("images/tessan_anim.png", tessan, Format::Png);
    Line("<Image id=\"TESSAN_ANIM\" path=\"tessan_anim\" cols=\"8\" anim=\"loop\" framedelay=\"6\"/>");
    Canvas hint(4 * 40, 2 * 40);
    DrawCels(hint, 2, 4, {120, 220, 255}, {255, 255, 255});
    WriteImage("images/hint_anim.png", hint, Format::Png);
    Line("<Image id=\"HINT_ANIM\" path=\"hint_anim\" rows=\"2\" cols=\"4\" total=\"7\" anim=\"PingPong\" "
         "framedelay=\"5\" begindelay=\"20\" framemap=\"0,1,2,3,4,5,6\"/>");
    Canvas eye(6 * 40, 40);
    DrawCels(eye, 1, 6, {90, 160, 90}, {20, 60, 20});
    for (uint32_t& p : eye.mPixels)
        p |= 0xFF000000;
    WriteImage("images/eye_anim.jpg", eye, Format::Jpeg);
    WriteImage("images/eye_anim_grid.png", AlphaMask(40, 40, 12), Format::Png);
    Line("<Image id=\"EYE_ANIM\" path=\"eye_anim\" cols=\"6\" alphagrid=\"eye_anim_grid\" anim=\"once\" "
         "perframedelay=\"8,4,4,4,4,30\"/>");

    // The dialog box as a JPEG with its alpha in the companion "_name"; its button as a TGA.
    Canvas box(420, 260);
    DrawPanel(box, {70, 60, 50}, {30, 25, 20}, {230, 200, 120}, "");
    for (uint32_t& p : box.mPixels)
        p |= 0xFF000000;
    WriteImage("images/dialog_box.jpg", box, Format::Jpeg);
    WriteImage("images/_dialog_box.png", AlphaMask(420, 260, 6), Format::Png);
    Line("<Image id=\"DIALOG_BOX\" path=\"dialog_box\"/>");
    Canvas button(140, 36);
    // No caption: the dialogs write theirs on it.
    DrawPanel(button, {120, 90, 50}, {60, 40, 20}, {230, 200, 120}, "");
    WriteImage("images/dialog_button.tga", button, Format::Tga);
    Line("<Image id=\"DIALOG_BUTTON\" path=\"dialog_button\" nobits2d=\"\"/>");
    DialogData("Game");

    Line("<SetDefaults path=\"sounds\" idprefix=\"SOUND_\"/>");
    const int rate = 22050;
    int index = 0;
    for (const char* id : kGameSounds)
    {
        const std::string file = Lower(id);
        std::string attributes;
        // Two sounds are Ogg files (written by make_test_ogg), every ninth a Sun audio file.
        if (std::string(id) == "ALCHEMY_BG_LOOP" || std::string(id) == "LEVEL_COMPLETE")
            attributes = " volume=\"0.6\"";
        else if (index % 9 == 4)
            WriteAu("sounds/" + file + ".au", Synthesise(index, rate), rate);
        else
            WriteWav("sounds/" + file + ".wav", Synthesise(index, rate), rate);
        if (index % 7 == 3)
            attributes += index % 2 ? " pan=\"-400\"" : " pan=\"400\"";
        if (index % 5 == 1 && attributes.find("volume") == std::string::npos)
            attributes += " volume=\"0.8\"";
        Line("<Sound id=\"" + std::string(id) + "\" path=\"" + file + "\"" + attributes + "/>");
        ++index;
    }
    gManifest += "  </Resources>\n";
}

void MenuGroups()
{
    gManifest += "  <Resources id=\"MainMenu\">\n";
    // A trailing backslash on the path and the file name as the id.
    Line("<SetDefaults path=\"images\\menu\\\" idprefix=\"IMAGE_MENU_\"/>");
    DialogData("MainMenu");
    // The profile screen's glazes are drawn with its pages (MenuScreensData).
    for (const char* id : {"PROFILE_CHANGE_DOWN", "PROFILE_CHANGE_OVER", "PROFILE_DELETE_DOWN", "PROFILE_DELETE_OVER",
                           "PROFILE_NEW_DOWN", "PROFILE_NEW_OVER"})
        Line(std::string("<Image id=\"") + id + "\" path=\"" + Lower(id) + "\"/>");
    gManifest += "  </Resources>\n";

    gManifest += "  <Resources id=\"OptionsDlg\">\n";
    Line("<SetDefaults path=\"images/options/\" idprefix=\"IMAGE_OPT_\"/>");
    // The checked box as a JPEG 2000 code stream.
    Canvas checked(24, 24);
    DrawPanel(checked, {60, 160, 60}, {20, 53, 20}, {230, 200, 120}, "");
    checked.FillCircle(12, 12, 5, {250, 250, 230});
    WriteImage("images/options/check_box_checked.j2k", checked, Format::J2k);
    Line("<Image id=\"CHECK_BOX_CHECKED\" path=\"check_box_checked\"/>");
    Panels("images/options", {{"SLIDER_TRACK", "slider_track", 200, 12, {40, 40, 40}}});
    // The options picture and the empty box are drawn with the menu screens (MenuScreensData).
    Line("<Image id=\"CHECK_BOX_UNCHECKED\" path=\"check_box_unchecked\"/>");
    Line("<Image id=\"DIALOG_BOX\" path=\"dialog_box\"/>");
    Canvas thumb(20, 28);
    DrawPanel(thumb, {230, 200, 120}, {150, 120, 60}, {60, 40, 20}, "");
    WriteImage("images/options/slider_thumb.tga", thumb, Format::Tga);
    Line("<Image id=\"SLIDER_THUMB\" path=\"slider_thumb\" a8r8g8b8=\"\" minsubdivide=\"\"/>");
    gManifest += "  </Resources>\n";
}

// A magnifying glass over a brass frame: the Hint button's face, and the picture the hint
// dissolves into sand (centred on the button, at (59, 699)). The HUD writes two words on the
// glass: the recharge percentage centred 14 pixels left of the button's middle and, at full
// charge under the pointer, the caption centred on it; so the glass lies between the two
// (centre x 52) and is wide enough for both, and dark, so that the white letters read on it.
// The button's glass lets through the percentage, which the HUD writes beneath the charged
// part of the picture. The handle points down to the left: the button stands over the drawer,
// whose list of things to find begins right of the glass.
Canvas Magnifier(Rgb glass, Rgb rim, int glassAlpha = 255)
{
    const double cx = 52, cy = 35;
    Canvas canvas(118, 72);
    for (int i = 0; i < 17; ++i)
        canvas.FillCircle(cx - 24 - i * 1.25, cy + 17 + i * 0.75, 5, {110, 70, 35});
    canvas.FillCircle(cx, cy, 32, rim);
    for (int y = 0; y < 72; ++y)
        for (int x = 0; x < 118; ++x)
            if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) < 27)
                canvas.At(x, y) = 0;
    canvas.FillCircle(cx, cy, 27, glass, glassAlpha);
    canvas.FillCircle(cx - 13, cy - 15, 4, {240, 250, 255}, glassAlpha);
    return canvas;
}

// The HUD's buttons and the corner behind them, at sizes where the HUD's fixed places fall on
// them: the Menu button fits between y 601 and the bonus counter at 684, both 5 pixels from the
// right edge; the corner (drawn in inventory mode, lowered like the buttons) lies under both, so
// that lowered by 78 pixels it still backs the Menu button while the counter hides below the
// screen. The Hint button is the magnifier, centred where the hint's magnifier dissolves.
void HudPictures()
{
    // The list pane carries no caption: the list's names are written over it.
    const struct
    {
        const char* mId;
        Rgb mColour;
    } panes[] = {{"VELL_HO_LIST_PANE", {70, 55, 40}}, {"VELL_HO_LIST_PANE_MOUSEOVER", {100, 80, 60}}};
    for (const auto& pane : panes)
    {
        Canvas canvas(854, 141);
        const Rgb dark{pane.mColour.r / 3, pane.mColour.g / 3, pane.mColour.b / 3};
        DrawPanel(canvas, pane.mColour, dark, {230, 200, 120}, "");
        WriteImage("images/room_gui/" + Lower(pane.mId) + ".png", canvas, Format::Png);
        Line(std::string("<Image id=\"") + pane.mId + "\" path=\"" + Lower(pane.mId) + "\"/>");
    }

    Canvas corner(180, 167);
    DrawPanel(corner, {86, 66, 46}, {40, 30, 20}, {230, 200, 120}, "");
    // Its top-left is cut round, so the room shows there (and clicks reach it); the frame follows
    // the cut, from the top edge round to the left one.
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x)
        {
            const double distance = std::hypot(60.0 - x, 60.0 - y);
            if (distance > 60.0)
                corner.At(x, y) = 0;
            else if (distance > 58.0)
                corner.At(x, y) = Argb(255, {230, 200, 120});
        }
    WriteImage("images/room_gui/vell_hud_corner_right.png", corner, Format::Png);
    Line("<Image id=\"VELL_HUD_CORNER_RIGHT\" path=\"vell_hud_corner_right\"/>");

    const struct
    {
        const char* mId;
        int mWidth, mHeight;
        Rgb mColour;
    } buttons[] = {{"VELL_MENU_BUTTON", 120, 52, {120, 86, 44}},  {"VELL_MENU_BUTTON_MOUSEOVER", 120, 52, {170, 126, 64}},
                   {"VELL_MENU_BUTTON_MOUSEDOWN", 120, 52, {70, 48, 24}}, {"MAP_BUTTON", 120, 64, {50, 86, 70}},
                   {"MAP_BUTTON_OVER", 120, 64, {80, 136, 106}},    {"MAP_BUTTON_DOWN", 120, 64, {30, 54, 42}}};
    for (const auto& button : buttons)
    {
        Canvas canvas(button.mWidth, button.mHeight);
        const Rgb dark{button.mColour.r / 3, button.mColour.g / 3, button.mColour.b / 3};
        // No words on the pictures: the buttons write their captions while the mouse is over them.
        DrawPanel(canvas, button.mColour, dark, {230, 200, 120}, "");
        if (std::string(button.mId).rfind("MAP", 0) == 0)
        {
            // A small shell at the left: the count is written in white across the middle, which
            // stays dark under it.
            canvas.FillCircle(22, 32, 12, {240, 214, 190});
            for (int i = -2; i <= 2; ++i)
                canvas.FillRect(21 + 4 * i, 23, 2, 19 - 2 * std::abs(i), {200, 160, 130});
        }
        else
        {
            // The menu's three bars, at the left as the shell is: the caption is written across
            // the middle.
            for (int i = 0; i < 3; ++i)
                canvas.FillRect(10, 16 + 8 * i, 20, 4, {240, 220, 170});
        }
        WriteImage("images/room_gui/" + Lower(button.mId) + ".png", canvas, Format::Png);
        Line(std::string("<Image id=\"") + button.mId + "\" path=\"" + Lower(button.mId) + "\"/>");
    }

    const struct
    {
        const char* mId;
        Rgb mGlass, mRim;
    } hints[] = {{"VELL_HINT_BUTTON", {40, 72, 110}, {200, 166, 80}},
                 {"VELL_HINT_BUTTON_MOUSEOVER", {56, 96, 140}, {236, 204, 110}},
                 {"VELL_HINT_BUTTON_MOUSEDOWN", {28, 50, 80}, {150, 120, 50}}};
    for (const auto& hint : hints)
    {
        WriteImage("images/room_gui/" + Lower(hint.mId) + ".png", Magnifier(hint.mGlass, hint.mRim, 120), Format::Png);
        Line(std::string("<Image id=\"") + hint.mId + "\" path=\"" + Lower(hint.mId) + "\"/>");
    }
}

void RoomGuiGroup()
{
    gManifest += "  <Resources id=\"ROOM_GUI\">\n";
    // A copy of a font of the group "Init", loaded before this one.
    Line("<SetDefaults path=\"fonts\" idprefix=\"FONT_\"/>");
    Line("<Font id=\"ROOM_GUI_LIST\" path=\"!ref:FONT_ITEM\"/>");

    Line("<SetDefaults path=\"images/cursors\" idprefix=\"IMAGE_CURSOR_\"/>");
    const struct
    {
        const char* mId;
        Rgb mColour;
    } cursors[] = {{"BACK", {200, 120, 60}},     {"DISABLED", {120, 120, 120}}, {"DOWN", {120, 200, 120}},
                   {"FORWARD", {120, 200, 220}}, {"INTERACT", {240, 200, 80}},  {"LEFT", {120, 160, 240}},
                   {"PICKUP", {240, 140, 200}},  {"POINTER", {250, 240, 200}},  {"RIGHT", {160, 120, 240}},
                   {"UP", {200, 240, 120}}};
    for (const auto& cursor : cursors)
    {
        // Every pointer is drawn centred on the mouse: the plain arrow's tip lies in the middle of
        // the picture; the others are shapes that tell what a click there does.
        Canvas canvas(64, 64);
        if (!Silhouettes::DrawCursor(canvas, cursor.mId, cursor.mColour))
        {
            Canvas arrow(32, 32);
            DrawPointer(arrow, cursor.mColour);
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x)
                    canvas.At(32 + x, 32 + y) = arrow.At(x, y);
        }
        WriteImage("images/cursors/" + Lower(cursor.mId) + ".png", canvas, Format::Png);
        Line(std::string("<Image id=\"") + cursor.mId + "\" path=\"" + Lower(cursor.mId) + "\"/>");
    }

    Line("<SetDefaults path=\"images/room_gui\" idprefix=\"IMAGE_ROOM_GUI_\"/>");
    DialogData("ROOM_GUI");
    Panels("images/room_gui", {{"INV_SCROLL_LEFT", "inv_scroll_left", 28, 56, {90, 70, 50}},
                               {"INV_SCROLL_LEFT_MOUSE_OVER", "inv_scroll_left_mouse_over", 28, 56, {150, 120, 80}},
                               {"INV_SCROLL_RIGHT", "inv_scroll_right", 28, 56, {90, 70, 50}},
                               {"INV_SCROLL_RIGHT_MOUSE_OVER", "inv_scroll_right_mouse_over", 28, 56, {150, 120, 80}}});
    // The drop shadow exists only as an alpha file: the colour comes from the manifest.
    // A soft round shadow, darkest under the item's middle: the cell reads as a thing lying on the
    // panel rather than as a dark square.
    Canvas shadow(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
        {
            const double d = std::hypot(x - 31.5, y - 31.5) / 32.0;
            const int value = d < 1 ? static_cast<int>(150 * (1 - d * d)) : 0;
            shadow.At(x, y) = Argb(255, {value, value, value});
        }
    WriteImage("images/room_gui/_item_drop_shadow.png", shadow, Format::Png);
    Line("<Image id=\"ITEM_DROP_SHADOW\" path=\"item_drop_shadow\" alphacolor=\"202020\"/>");
    // The cross-out: a red pen stroke, thinning towards its left end where it stops growing.
    Canvas stroke(160, 10);
    for (int x = 0; x < 160; ++x)
    {
        const double half = 1.5 + 2.5 * x / 159.0;
        for (int y = 0; y < 10; ++y)
            stroke.Blend(x, y, {200, 30, 30}, static_cast<int>(std::clamp(half - std::fabs(y + 0.5 - 5.0), 0.0, 1.0) * 230));
    }
    WriteImage("images/room_gui/item_mark_out.png", stroke, Format::Png);
    Line("<Image id=\"ITEM_MARK_OUT\" path=\"item_mark_out\"/>");
    Panels("images/room_gui", {{"VELL_CLOCK_BUTTON", "vell_clock_button", 64, 64, {80, 70, 50}},
                               {"VELL_CLOCK_BUTTON_DOWN", "vell_clock_button_down", 64, 64, {50, 40, 30}},
                               {"VELL_CLOCK_BUTTON_OVER", "vell_clock_button_over", 64, 64, {130, 110, 80}},
                               {"JOURNAL_BUTTON", "journal_button", 64, 64, {90, 60, 40}},
                               {"JOURNAL_BUTTON_MOUSE_DOWN", "journal_button_mouse_down", 64, 64, {60, 40, 25}},
                               {"JOURNAL_BUTTON_MOUSE_OVER", "journal_button_mouse_over", 64, 64, {140, 100, 60}}});
    HudPictures();
    gManifest += "  </Resources>\n";

    gManifest += "  <Resources id=\"User_TopPlayers\">\n";
    Line("<SetDefaults path=\"images/user\" idprefix=\"IMAGE_USER_\"/>");
    Panels("images/user", {{"DELETE", "delete", 24, 24, {150, 50, 50}},
                           {"DELETE_MOUSE_OVER", "delete_mouse_over", 24, 24, {220, 80, 80}}});
    gManifest += "  </Resources>\n";
}

// What the start-up shows and reads: its texts, the logo scene, the loading screen and
// its clock hand, the title picture, the window icon and the music list.
void StartupData()
{
    Text("FATAL_ERROR", "FATAL ERROR");
    Text("IDS_CLICK_TO_CONTINUE", "Click to continue");
    WriteText("properties/music.xml",
              "<?xml version=\"1.0\"?>\n<!-- Written by tools/makedata.cpp: do not edit. -->\n<Music>\n"
              "  <Song id=\"0\" path=\"music/maintheme.ogg\"/>\n</Music>\n");

    const struct
    {
        const char* mFile;
        int mWidth, mHeight;
        Rgb mTop, mBottom;
        const char* mCaption;
    } pictures[] = {
        {"splash_1024x768.png", 1024, 768, {30, 60, 120}, {10, 20, 50}, "QUIVGAMES"},
        {"images/logo.png", 512, 256, {120, 80, 40}, {50, 30, 15}, "VELL ASHMUND"},
        {"images/Menu_graphics/titlescreen.png", 1024, 768, {60, 40, 80}, {20, 10, 30}, "THE QUARRY LANE AFFAIR"},
        {"images/loading_screen.png", 1024, 768, {40, 50, 40}, {10, 15, 10}, "LOADING"},
        {"images/icon.png", 64, 64, {200, 150, 60}, {90, 60, 20}, "VA"},
    };
    for (const auto& picture : pictures)
    {
        Canvas canvas(picture.mWidth, picture.mHeight);
        DrawPanel(canvas, picture.mTop, picture.mBottom, {230, 200, 120}, picture.mCaption);
        WriteImage(picture.mFile, canvas, Format::Png);
    }
    // The hand turns about its top-left corner.
    Canvas hand(8, 56);
    hand.FillRect(0, 0, 8, 56, {240, 220, 160});
    WriteImage("images/loading_clock_hand.png", hand, Format::Png);
}

// The game stores' dictionaries, from the game's description: the display name and a line about
// every inventory item and every object of the game's rooms and scenes, by its key (the picture's
// path; a room's objects without the extension, as its layout names them).
void StoreDictionaries()
{
    std::string names;
    std::string quips;
    auto add = [&](const std::string& key, const std::string& name, const std::string& quip) {
        names += "<DBITEM id=\"" + Lower(key) + "\">" + name + "</DBITEM>\n";
        quips += "<QUIP id=\"" + key + "\">" + quip + "</QUIP>\n";
    };
    for (const SampleGame::Item& item : SampleGame::Items())
        add(item.mKey, item.mName, item.mQuip);
    auto things = [&](const std::string& folder, const std::vector<SampleGame::Thing>& list) {
        std::vector<std::string> seen;
        for (const SampleGame::Thing& thing : list)
            if (std::find(seen.begin(), seen.end(), thing.mName) == seen.end())
            {
                seen.push_back(thing.mName);
                const std::string lower = Lower(thing.mDisplayName);
                add(folder + thing.mName, thing.mDisplayName,
                    (std::string("aeiou").find(lower[0]) == std::string::npos ? "A " : "An ") + lower + ".");
            }
    };
    for (const SampleGame::HORoom& room : SampleGame::HORooms())
        things("images/rooms/" + room.mName + "/", room.mThings);
    for (const SampleGame::REPRoom& room : SampleGame::REPRooms())
        things("images/rooms/" + room.mName + "/", room.mObjects);
    for (const SampleGame::Scene& scene : SampleGame::QuarryLane().mScenes)
        things("images/levels/" + SampleGame::QuarryLane().mName + "/", scene.mObjects);
    // The loft's beam is decoration, not to be found; a script may still name it.
    add("images/rooms/net_loft/beam", "Roof Beam", "A roof beam, black with tar.");
    WriteText("properties/namedb.xml", names);
    WriteText("properties/quipdb.xml", quips);
}

// The level sequence "data/game" from the game's description: each level shows its movie or the
// credits, then opens its rooms, the one played first opened last (it lies on top of the stack).
void GameScript()
{
    std::string script = "-- Written by tools/makedata.cpp: do not edit.\n"
                         "-- The sample game: each entry of the table Game is one level, played in order.\n"
                         "RequireModule(\"MasterLogic\")\n"
                         "\n"
                         "Game = {\n";
    bool first = true;
    for (const SampleGame::Level& level : SampleGame::Levels())
    {
        script += "  -- " + level.mTitle + "\n  function()\n";
        if (first)
            script += "    ClearPlayList()\n"
                      "    AddToPlayList(\"music/maintheme.ogg\")\n"
                      "    FadeInJukeBox()\n"
                      "    SetHUD_InvMode()\n";
        first = false;
        // A level continued from its save goes straight back to its rooms: the movie was seen when
        // the level began.
        if (!level.mMovie.empty())
            script += "    if not GetProfileBool(\"USER_HAS_SAVE\") then ShowFlashMovie(\"" + level.mMovie + "\") end\n";
        if (!level.mCredits.empty())
            script += "    if not GetProfileBool(\"USER_HAS_SAVE\") then ShowFlashCredits(\"" + level.mCredits + "\") end\n";
        for (auto room = level.mRooms.rbegin(); room != level.mRooms.rend(); ++room)
        {
            if (room->mKey == "NavLevel")
                script += "    OpenNavLevel(\"" + room->mFile + "\")\n";
            else if (room->mKey == "HORoom")
                script += "    OpenHORoom(\"" + room->mFile + "\")\n";
            else if (room->mKey == "REPRoom")
                script += "    OpenREPRoom(\"" + room->mFile + "\")\n";
            else
                script += "    OpenRoom(\"" + room->mKey + "\", \"" + room->mFile + "\")\n";
        }
        script += "  end,\n";
    }
    WriteText("data/game.lua", script + "}\n");
}
} // namespace

namespace
{
// The title menu, the profile screen and the options box: their layouts, the pictures the layouts
// and the fixed places of those screens' controls fall on, and the texts they read. The right
// side of the screen is a parchment page (674..1024 x 60..530, where the menu's dialogs sit) with
// tabs above it; every caption is drawn on a picture and the buttons over it show a glaze.

// The source drawn over the canvas with its top-left corner at (x, y).
void MenuPaste(Canvas& canvas, const Canvas& source, int x, int y)
{
    for (int sy = 0; sy < source.mHeight; ++sy)
        for (int sx = 0; sx < source.mWidth; ++sx)
        {
            const uint32_t p = source.mPixels[size_t(sy) * source.mWidth + sx];
            canvas.Blend(x + sx, y + sy, {int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)}, int(p >> 24));
        }
}

// A frame one pixel wide.
void MenuFrame(Canvas& canvas, int x, int y, int w, int h, Rgb colour, int alpha = 255)
{
    canvas.FillRect(x, y, w, 1, colour, alpha);
    canvas.FillRect(x, y + h - 1, w, 1, colour, alpha);
    canvas.FillRect(x, y, 1, h, colour, alpha);
    canvas.FillRect(x + w - 1, y, 1, h, colour, alpha);
}

const Rgb kInk{60, 40, 20};
const Rgb kParchmentTop{236, 222, 188};
const Rgb kParchmentBottom{214, 194, 150};

// A button's caption on the page: a recessed box, the caption centred in it.
void MenuCaption(Canvas& canvas, int x, int y, int w, int h, const std::string& text)
{
    canvas.FillRect(x, y, w, h, {120, 90, 50}, 40);
    MenuFrame(canvas, x, y, w, h, {120, 90, 50});
    DrawTextLine(canvas, text, x + w / 2, y + h / 2 + 6, 17, true, kInk);
}

// The parchment page, in screen coordinates on a full-screen canvas.
void MenuPage(Canvas& canvas, int x0 = 674, int y0 = 60, int w = 350, int h = 470)
{
    Canvas page(w, h);
    DrawPanel(page, kParchmentTop, kParchmentBottom, {120, 90, 50}, "");
    for (int y = 12; y < h - 12; y += 24)
        page.FillRect(14, y, w - 28, 1, {190, 170, 130});
    MenuPaste(canvas, page, x0, y0);
}

// A tab above the page; lit when it is the open one.
void MenuTab(Canvas& canvas, int x, int y, const std::string& text, bool open)
{
    Canvas tab(113, 34);
    DrawPanel(tab, open ? kParchmentTop : Rgb{150, 130, 95}, open ? kParchmentTop : Rgb{120, 100, 70}, {120, 90, 50}, "");
    DrawTextLine(tab, text, 56, 23, 15, true, open ? kInk : Rgb{250, 240, 215});
    MenuPaste(canvas, tab, x, y);
}

// A translucent glaze the size of a button: what a button shows while the mouse is over it.
Canvas MenuGlaze(int w, int h, Rgb colour, int alpha)
{
    Canvas glaze(w, h);
    glaze.FillRect(2, 2, w - 4, h - 4, colour, alpha);
    MenuFrame(glaze, 1, 1, w - 2, h - 2, {255, 250, 230}, 160);
    return glaze;
}

// The night street behind the menu and the profile screen, with the game's title.
Canvas MenuStreet()
{
    Canvas street(1024, 768);
    for (int y = 0; y < 768; ++y)
        street.FillRect(0, y, 1024, 1, Mix({14, 18, 40}, {40, 34, 60}, y / 767.0));
    // Roofs of the lane and their lit windows, a street lamp and its light.
    const int roofs[][3] = {{0, 430, 140}, {140, 470, 110}, {250, 400, 150}, {400, 450, 120}, {520, 420, 154}};
    for (const auto& roof : roofs)
    {
        street.FillRect(roof[0], roof[1], roof[2], 768 - roof[1], {10, 10, 20});
        for (int wy = roof[1] + 30; wy < 700; wy += 60)
            for (int wx = roof[0] + 20; wx < roof[0] + roof[2] - 30; wx += 45)
                if ((wx * 7 + wy * 3) % 5 < 2)
                    street.FillRect(wx, wy, 16, 22, {230, 190, 100}, 200);
    }
    street.FillRect(606, 360, 6, 408, {30, 30, 36});
    for (int y = 232; y < 472; ++y)
        for (int x = 489; x < 729; ++x)
        {
            const double d = std::hypot(x - 609.0, y - 352.0) / 120.0;
            if (d < 1)
                street.Blend(x, y, {255, 210, 120}, int(90 * (1 - d) * (1 - d)));
        }
    street.FillCircle(609, 352, 10, {255, 235, 180});
    DrawTextLine(street, "Vell Ashmund", 330, 150, 64, true, {240, 210, 140}, "DejaVu Serif");
    DrawTextLine(street, "The Quarry Lane Affair", 330, 200, 26, false, {210, 200, 180}, "DejaVu Serif");
    return street;
}

std::string MenuSprite(const std::string& name, const std::string& path, double x, double y, bool visible = true)
{
    char position[64];
    std::snprintf(position, sizeof position, "%g,%g", x, y);
    return "<Sprite name=\"" + name + "\" path=\"" + path + "\" position=\"" + position + "\"" +
           (visible ? "" : " visible=\"false\"") + "/>";
}

std::string MenuLayer(const std::string& id, const std::vector<std::string>& sprites)
{
    std::string layer = "  <Layer id=\"" + id + "\" coordsystem=\"Screen\"><Layout>\n";
    for (const std::string& sprite : sprites)
        layer += "    " + sprite + "\n";
    return layer + "  </Layout></Layer>\n";
}

// The menu's label under the player's name. The screens laid over the menu that write the name
// again (the options box, the profile pages) leave it undimmed: the name's white outline is only
// hidden on the light label.
const struct
{
    int mX, mY, mWidth, mHeight;
} kPlayerLabel = {720, 684, 290, 58};

void ClearPlayerLabel(Canvas& veil)
{
    for (int y = kPlayerLabel.mY; y < kPlayerLabel.mY + kPlayerLabel.mHeight; ++y)
        for (int x = kPlayerLabel.mX; x < kPlayerLabel.mX + kPlayerLabel.mWidth; ++x)
            veil.At(x, y) = 0;
}

std::string MenuDisplay(const std::string& layers)
{
    return "<?xml version=\"1.0\"?>\n<!-- Written by tools/makedata.cpp: do not edit. -->\n<AnimationDisplay>\n" +
           layers + "  <CustomDrawLayer id=\"ProfileName\"/>\n</AnimationDisplay>\n";
}

// A picture of its own, written as a PNG; the path without its extension is what layouts name.
std::string MenuPicture(const std::string& path, const Canvas& canvas)
{
    WriteImage(path + ".png", canvas, Format::Png);
    return path + ".png";
}

void MainMenuData()
{
    // The menu's picture: the street, the page with the captions of its buttons, the player's
    // corner and the exit's place below the page.
    Canvas menu = MenuStreet();
    MenuPage(menu);
    DrawTextLine(menu, "Case Files", 849, 110, 24, true, kInk, "DejaVu Serif");
    const struct
    {
        const char* mSprite;
        const char* mFile;
        const char* mCaption;
        int mCentreY;
    } buttons[] = {{"ContinueGameButton", "menu_continue_over", "Continue", 180},
                   {"NewGameButton", "menu_new_game_over", "New Game", 260},
                   {"BonusButton", "menu_bonus_over", "Bonus Game", 340},
                   {"CreditsButton", "menu_credits_over", "Credits", 420}};
    std::vector<std::string> overs;
    for (const auto& button : buttons)
    {
        MenuCaption(menu, 849 - 110, button.mCentreY - 25, 220, 50, button.mCaption);
        overs.push_back(MenuSprite(button.mSprite,
                                   MenuPicture(std::string("images/menu/") + button.mFile,
                                               MenuGlaze(220, 50, {255, 230, 160}, 90)),
                                   849, button.mCentreY, false));
    }
    DrawTextLine(menu, "Solve the case of the missing", 849, 485, 15, false, kInk);
    DrawTextLine(menu, "quarry ledgers, one scene at a time.", 849, 507, 15, false, kInk);
    // The player's name is written in black over a white outline: a light label carries it.
    // It ends clear above the copyright line along the screen's bottom edge.
    Canvas corner(kPlayerLabel.mWidth, kPlayerLabel.mHeight);
    DrawPanel(corner, kParchmentTop, kParchmentBottom, {120, 90, 50}, "");
    DrawTextLine(corner, "Player", 40, 18, 12, true, {120, 90, 50});
    MenuPaste(menu, corner, kPlayerLabel.mX, kPlayerLabel.mY);
    const std::string background = MenuPicture("images/menu/mainmenu_bg", menu);

    Canvas exit(160, 44);
    DrawPanel(exit, {120, 50, 40}, {70, 25, 20}, {230, 200, 120}, "");
    DrawTextLine(exit, "Exit", 80, 29, 19, true, {250, 235, 210});
    const std::string exitPicture = MenuPicture("images/menu/menu_exit", exit);
    overs.push_back(MenuSprite("ExitButton", MenuPicture("images/menu/menu_exit_over",
                                                          MenuGlaze(160, 44, {255, 220, 180}, 80)),
                               849, 610, false));

    Canvas optionsTab(113, 34), profileTab(113, 34);
    MenuTab(optionsTab, 0, 0, "Options", false);
    MenuTab(profileTab, 0, 0, "Profile", false);
    Canvas stamp(136, 34);
    stamp.FillRect(0, 0, 136, 34, {160, 20, 20}, 60);
    MenuFrame(stamp, 0, 0, 136, 34, {170, 20, 20});
    MenuFrame(stamp, 3, 3, 130, 28, {170, 20, 20});
    DrawTextLine(stamp, "CASE CLOSED", 68, 23, 15, true, {170, 20, 20});
    Canvas progress(96, 22);
    DrawPanel(progress, {70, 110, 60}, {40, 70, 30}, {230, 220, 160}, "");
    DrawTextLine(progress, "in progress", 48, 15, 11, true, {250, 250, 230});
    Canvas lock(34, 40);
    lock.FillCircle(17, 14, 11, {90, 80, 60});
    lock.FillCircle(17, 14, 6, {0, 0, 0});
    for (uint32_t& p : lock.mPixels)
        if (p == Argb(255, {0, 0, 0}))
            p = 0;
    lock.FillRect(4, 17, 26, 22, {200, 160, 60});
    lock.FillCircle(17, 26, 3, {60, 40, 10});
    Canvas glow(160, 160);
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 160; ++x)
        {
            const double d = std::hypot(x - 79.5, y - 79.5) / 80.0;
            if (d < 1)
                glow.Blend(x, y, {255, 230, 170}, int(40 * (1 - d) * (1 - d)));
        }

    const std::string layers =
        MenuLayer("Background", {MenuSprite("MenuPicture", background, 512, 384)}) +
        MenuLayer("Options", {MenuSprite("OptionsTab", MenuPicture("images/menu/tab_options", optionsTab), 853.5, 56)}) +
        MenuLayer("Profile", {MenuSprite("ProfileTab", MenuPicture("images/menu/tab_profile", profileTab), 966.5, 57)}) +
        MenuLayer("Buttons", overs) + MenuLayer("Exit", {MenuSprite("ExitImage", exitPicture, 849, 610)}) +
        // The stamp sits in the gap between the page's title (its letters end at y 111) and the
        // first caption (from y 155), clear of both.
        MenuLayer("CaseClosed", {MenuSprite("Stamp", MenuPicture("images/menu/case_closed", stamp), 930, 134)}) +
        MenuLayer("InProgress", {MenuSprite("Tag", MenuPicture("images/menu/in_progress", progress), 955, 152)}) +
        MenuLayer("BonusLock", {MenuSprite("Lock", MenuPicture("images/menu/bonus_lock", lock), 940, 340)}) +
        MenuLayer("Mouse", {MenuSprite("Glow", MenuPicture("images/menu/mouse_glow", glow), 0, 0)});
    WriteText("data/layouts/mainmenu_layout.xml", MenuDisplay(layers));
}

void ProfileMenuData()
{
    // Standalone, the street stands in for the menu below; owned, a veil dims the menu but for
    // its exit button.
    Canvas stage = MenuStreet();
    Canvas veil(1024, 768);
    veil.FillRect(0, 0, 1024, 768, {0, 0, 0}, 120);
    for (int y = 588; y < 632; ++y)
        for (int x = 769; x < 929; ++x)
            veil.At(x, y) = 0;
    ClearPlayerLabel(veil);

    // Each mode's page, with the captions where its buttons are placed (in page coordinates:
    // the page's corner is (674, 60)).
    struct Caption
    {
        int mX, mY, mW, mH;
        const char* mText;
    };
    struct Line
    {
        const char* mText;
        int mBaseline;  // in page coordinates
    };
    auto page = [&](const char* title, const std::vector<Caption>& captions, const std::vector<Line>& lines) {
        Canvas canvas(350, 470);
        DrawPanel(canvas, kParchmentTop, kParchmentBottom, {120, 90, 50}, "");
        if (title)
            DrawTextLine(canvas, title, 175, 40, 20, true, kInk, "DejaVu Serif");
        for (const Caption& c : captions)
            MenuCaption(canvas, c.mX - 674, c.mY - 60, c.mW, c.mH, c.mText);
        for (const Line& line : lines)
            DrawTextLine(canvas, line.mText, 175, line.mBaseline, 15, false, kInk);
        return canvas;
    };
    const Caption back0{896, 452, kMenuButtonWidth, kMenuButtonHeight, "Back"};
    const Caption create{692, 476, kMenuButtonWidth, kMenuButtonHeight, "Create"};
    const Caption slots[] = {{756, 190, 200, 40, ""}, {756, 239, 200, 40, ""}, {756, 288, 200, 40, ""},
                             {756, 337, 200, 40, ""}, {756, 386, 200, 40, ""}};
    auto withSlots = [&](std::vector<Caption> captions) {
        captions.insert(captions.end(), std::begin(slots), std::end(slots));
        return captions;
    };
    // The player's name is written in white over a black outline (a shadow either side): it
    // stands on a dark label of its own.
    auto nameLabel = [](Canvas canvas, int centreX, int centreY, int height) {
        Canvas label(250, height);
        DrawPanel(label, {70, 50, 30}, {40, 28, 16}, {150, 120, 70}, "");
        MenuPaste(canvas, label, centreX - 125, centreY - height / 2);
        return canvas;
    };
    auto nameLine = [](Canvas canvas) {
        canvas.FillRect(782 - 674, 300 - 60, 220, 2, kInk);
        return canvas;
    };
    const struct
    {
        const char* mLayer;
        Canvas mPage;
        bool mTabs;
    } modes[] = {
        {"Main",
         nameLabel(page(nullptr,
                        {{773, 120, 200, 40, "Change Player"}, {797, 240, 150, 40, "New Player"},
                         {755, 359, 200, 40, "Delete Player"}, back0},
                        {}),
                   // Below the tabs (they end at y 73 on the screen) with rows clear between,
                   // around the name written from y 81.
                   187, 31, 26),
         true},
        {"New", nameLine(page("New Player", {create, {899, 476, kMenuButtonWidth, kMenuButtonHeight, "Back"}}, {{"Type your name:", 180}})), true},
        {"ForceNew",
         nameLine(page("Welcome!", {create}, {{"Who is taking the case?", 150}, {"Type your name:", 180}})), false},
        {"ProfileDelete",
         nameLabel(page("Delete Player", {{700, 473, kMenuButtonWidth, kMenuButtonHeight, "Yes"}, {906, 473, kMenuButtonWidth, kMenuButtonHeight, "No"}},
                        {{"Do you really want to delete", 150}, {"and every game saved for", 250}, {"this player?", 272}}),
                   175, 187, 36),
         true},
        {"Change", page("Choose a Player", withSlots({{701, 476, kMenuButtonWidth, kMenuButtonHeight, "Accept"}, {902, 476, kMenuButtonWidth, kMenuButtonHeight, "Back"}}), {}),
         true},
        {"ForceChange", page("Who is playing?", withSlots({{701, 476, kMenuButtonWidth, kMenuButtonHeight, "Accept"}}), {}), false},
    };
    // The veil lies under the pages.
    std::string layers =
        MenuLayer("StageBG", {MenuSprite("Street", MenuPicture("images/menu/profile_stage", stage), 512, 384)}) +
        MenuLayer("ExitLayer", {MenuSprite("Veil", MenuPicture("images/menu/profile_veil", veil), 512, 384)});
    Canvas tabs(340, 36);
    MenuTab(tabs, 0, 0, "Close", false);
    MenuTab(tabs, 113, 0, "Options", false);
    MenuTab(tabs, 226, 1, "Profile", true);
    const std::string tabsPicture = MenuPicture("images/menu/profile_tabs", tabs);
    for (const auto& mode : modes)
    {
        std::vector<std::string> sprites{
            MenuSprite("Page", MenuPicture("images/menu/profile_" + Lower(mode.mLayer), mode.mPage), 849, 295)};
        if (mode.mTabs)
            sprites.push_back(MenuSprite("Tabs", tabsPicture, 684 + 170, 39 + 18));
        layers += MenuLayer(mode.mLayer, sprites);
    }
    WriteText("data/layouts/profilemenu_layout.xml", MenuDisplay(layers));

    // The profile buttons' glazes: their captions are on the pages.
    const struct
    {
        const char* mFile;
        int mW, mH;
        Rgb mColour;
        int mAlpha;
    } glazes[] = {{"profile_change_over", 200, 40, {255, 230, 160}, 90}, {"profile_change_down", 200, 40, {60, 40, 10}, 90},
                  {"profile_new_over", 150, 40, {200, 255, 180}, 90},    {"profile_new_down", 150, 40, {20, 60, 10}, 90},
                  {"profile_delete_over", 200, 40, {255, 180, 160}, 90}, {"profile_delete_down", 200, 40, {70, 20, 10}, 90}};
    for (const auto& glaze : glazes)
        MenuPicture(std::string("images/menu/") + glaze.mFile, MenuGlaze(glaze.mW, glaze.mH, glaze.mColour, glaze.mAlpha));
}

void OptionsPictureData()
{
    // Full screen: the menu dimmed, the page with the labels of the controls placed over it, and
    // the tabs, the options one open.
    Canvas box(1024, 768);
    box.FillRect(0, 0, 1024, 768, {0, 0, 0}, 150);
    for (int y = 39; y < 530; ++y)
        for (int x = 674; x < 1024; ++x)
            box.At(x, y) = 0;
    ClearPlayerLabel(box);
    MenuPage(box);
    MenuTab(box, 684, 39, "Close", false);
    MenuTab(box, 797, 39, "Options", true);
    MenuTab(box, 910, 40, "Profile", false);
    auto label = [&](const char* text, int right, int centreY) {
        const std::shared_ptr<Platform::SystemFont> face = OpenFace("DejaVu Sans", 16, true);
        if (face)
            DrawTextLine(box, text, right - face->TextWidth(text) / 2, centreY + 6, 16, true, kInk);
    };
    label("Sound effects", 880, 104);
    label("Music", 880, 156);
    label("Windowed", 880, 210);
    label("Sounds", 762, 277);
    label("Music", 762, 317);
    label("Aspect correction", 880, 443);
    box.FillRect(690, 350, 320, 1, {150, 120, 80});
    MenuCaption(box, 693, 384, 200, 40, "About");
    MenuCaption(box, 695, 480, kMenuButtonWidth, kMenuButtonHeight, "OK");
    MenuCaption(box, 894, 480, kMenuButtonWidth, kMenuButtonHeight, "Cancel");
    WriteImage("images/options/dialog_box.png", box, Format::Png);
    Canvas unchecked(24, 24);
    DrawPanel(unchecked, {90, 85, 80}, {50, 45, 40}, {230, 200, 120}, "");
    WriteImage("images/options/check_box_unchecked.png", unchecked, Format::Png);

    Text("IDS_COPYRIGHT", "Copyright (c) QuivGames. Every picture and sound drawn by the sample generator.");
    Text("IDS_NO_WINDOWED_MODE", "No Windowed Mode");
    Text("IDS_NO_WINDOWED_MODE_RES",
         "The window for Vell Ashmund is too large for your&cr; current Desktop Resolution.");
    Text("IDS_NO_WINDOWED_MODE_UNKNOWN", "Vell Ashmund has detected a problem while switching to windowed mode.&cr; "
                                         "Try resetting your desktop color depth to 16 or 32 bpp.");
    Text("IDS_NO_WINDOWED_MODE_RES_FORCE", "Would you like to FORCE the game to WINDOWED MODE?");
}

void MenuScreensData()
{
    MainMenuData();
    ProfileMenuData();
    OptionsPictureData();
}

// The room tests' own small room, apart from the game's data: a study with a lantern, a sea
// chest and a globe, and a script that moves the lantern along the shelf ten ticks at a time.
void RoomTestData()
{
    fs::remove_all(gRoot / "data/roomtest");
    Canvas backdrop(1024, 768);
    backdrop.FillRect(0, 0, 1024, 500, {52, 64, 88});
    backdrop.FillRect(0, 500, 1024, 268, {90, 66, 44});
    backdrop.FillRect(0, 452, 1024, 12, {120, 90, 60});  // the shelf
    WriteImage("images/roomtest/backdrop.png", backdrop, Format::Png);
    Canvas lantern(48, 72);
    lantern.FillRect(4, 8, 40, 60, {230, 190, 90});
    lantern.FillRect(14, 0, 20, 8, {60, 50, 40});
    lantern.FillCircle(24, 38, 12, {255, 240, 200});
    WriteImage("images/roomtest/lantern.png", lantern, Format::Png);
    Canvas chest(160, 96);
    DrawPanel(chest, {140, 90, 50}, {80, 50, 25}, {200, 170, 110}, "CHEST");
    WriteImage("images/roomtest/chest.png", chest, Format::Png);
    Canvas globe(96, 96);
    globe.FillCircle(48, 48, 46, {60, 120, 170});
    globe.FillCircle(36, 40, 16, {90, 160, 90});
    WriteImage("images/roomtest/globe.png", globe, Format::Png);

    WriteText("data/roomtest/roomtest.xml",
              "<?xml version=\"1.0\"?>\n<!-- Written by tools/makedata.cpp: do not edit. -->\n"
              "<Room background_path=\"images/roomtest/backdrop\" items_needed=\"2\">\n"
              "  <CAnimationObject name=\"lantern\" path=\"images/roomtest/lantern\" position=\"200,416\"/>\n"
              "  <CAnimationObject name=\"chest\" path=\"images/roomtest/chest\" position=\"700,600\"/>\n"
              "  <CAnimationObject name=\"globe\" path=\"images/roomtest/globe\" position=\"480,300\"/>\n"
              "</Room>\n");
    WriteText("data/roomtest/roomtest.lua",
              "-- Written by tools/makedata.cpp: do not edit.\n"
              "RequireModule('Timers')\n"
              "SetLayout('data/roomtest/roomtest.xml')\n"
              "steps = 0\n"
              "function Drift()\n"
              "  steps = steps + 1\n"
              "  AnimateItem('lantern', function(lantern, time)\n"
              "    local at = lantern:GetPosition()\n"
              "    lantern:SetPosition(FPoint(at.mX + 4, at.mY))\n"
              "  end)\n"
              "  return true -- again in ten ticks\n"
              "end\n"
              "AddTimer(10, Drift)\n"
              "SetMouseEnterTable{ ['images/roomtest/chest'] = function() PlayMessage('An old sea chest') end }\n"
              "function SaveState() return tostring(steps) end\n"
              "function LoadState(saved) steps = tonumber(saved) or 0 end\n");
}
} // namespace

namespace
{
// The sample level's rooms: a hidden-object loft of fishing gear and the harbour office, a REP
// room run by its click table; the hint's magnifier and sand grain; the inventory curve.
void HintAndInventoryData()
{
    WriteImage("images/Room_GUI/magnifier.png", Magnifier({150, 196, 220}, {200, 166, 80}), Format::Png);
    Canvas grain(4, 4);
    grain.FillRect(0, 0, 4, 4, {255, 255, 255});
    WriteImage("images/particles/sand_particle.png", grain, Format::Png);
    // The curve the inventory cells ride on: a shallow smile along the middle of the raised panel
    // (141 pixels show), where even a swollen cell (100 pixels) stays on it. The cells of the first
    // two slots, the ones a short inventory fills, keep clear of the panel's handle (358..494 x
    // 54..96), swollen too, so that selecting one never lowers the panel: the five slots' middles
    // (path indices from the middle -260, -140, 0, 140, 260) lie 1.25 pixels apart per index, and
    // the rest of the path runs on to the panel's ends, where cells come in and go.
    std::vector<uint8_t> path;
    const int count = 1400;
    const int middle = count / 2;
    PutLE(path, static_cast<uint32_t>(count), 4);
    for (int i = 0; i < count; ++i)
    {
        const double d = i - middle;
        const double reach = std::min(std::abs(d), 260.0) * 1.25 + std::max(std::abs(d) - 260.0, 0.0) * 0.17;
        const double x = 427.0 + (d < 0 ? -reach : reach);
        const double t = (x - 427.0) / 400.0;
        const double xy[2] = {x, 64.0 + 8.0 * t * t};
        for (double v : xy)
        {
            uint64_t bits;
            std::memcpy(&bits, &v, sizeof bits);
            PutLE(path, static_cast<uint32_t>(bits), 4);
            PutLE(path, static_cast<uint32_t>(bits >> 32), 4);
        }
    }
    WriteBytes("data/HUD/InventoryPath.dat", path);
    // The sample level's inventory item.
    Canvas key(64, 64);
    key.FillCircle(20, 32, 14, {214, 170, 70});
    for (int y = 24; y < 40; ++y)
        for (int x = 12; x < 28; ++x)
            if (std::hypot(x + 0.5 - 20, y + 0.5 - 32) < 6)
                key.At(x, y) = 0;  // the bow's hole
    key.FillRect(32, 29, 26, 6, {214, 170, 70});
    key.FillRect(48, 35, 4, 9, {214, 170, 70});
    key.FillRect(55, 35, 3, 7, {214, 170, 70});
    WriteImage("images/items/brass_key.png", key, Format::Png);
}

// The loft's particle effects: dust drifting in the light (under the objects) and a glint that
// wanders along the beam (over them, on a path).
std::string NetLoftParticles()
{
    Canvas mote(8, 8);
    mote.FillCircle(4, 4, 3.5, {255, 240, 200});
    WriteImage("images/particles/mote.png", mote, Format::Png);
    LumoAnimation::ParticleParams dust;
    dust.mRate = 12;
    dust.mLifetime = -1.0f;
    dust.mLifeMin = 3.0f;
    dust.mLifeMax = 6.0f;
    dust.mDirection = 3.1415927f;
    dust.mSpread = 6.2831853f;
    dust.mSpeedMin = 0.5f;
    dust.mSpeedMax = 1.5f;
    dust.mSizeStart = 0.6f;
    dust.mSizeEnd = 0.3f;
    dust.mRedStart = dust.mGreenStart = dust.mBlueStart = 1.0f;
    dust.mRedEnd = dust.mGreenEnd = dust.mBlueEnd = 0.9f;
    dust.mAlphaStart = 0.7f;
    LumoAnimation::ParticleFileWriter dustFile(dust);
    dustFile.AddAdditive(true);
    dustFile.AddPosition(512.0f, 160.0f);
    dustFile.AddImageName("images/particles/mote.png");
    dustFile.AddClipPolygon({{300, 40}, {724, 40}, {724, 520}, {300, 520}});
    WriteBytes("data/particles/loft_dust.psi", dustFile.GetBytes());

    LumoAnimation::ParticleParams glint = dust;
    glint.mRate = 40;
    glint.mLifeMin = 0.3f;
    glint.mLifeMax = 0.8f;
    glint.mSpread = 6.2831853f;
    glint.mSpeedMin = 0.2f;
    glint.mSpeedMax = 0.8f;
    glint.mSizeStart = 1.0f;
    glint.mSizeEnd = 0.1f;
    glint.mRedEnd = 1.0f;
    glint.mGreenEnd = 0.8f;
    glint.mBlueEnd = 0.4f;
    glint.mAlphaStart = 1.0f;
    LumoAnimation::ParticleFileWriter glintFile(glint);
    glintFile.AddAdditive(true);
    glintFile.AddPosition(380.0f, 40.0f);
    glintFile.AddImageName("images/particles/mote.png");
    glintFile.AddPath({{380, 40}, {512, 34}, {644, 40}});
    glintFile.AddPathTiming(4.0f, 2);
    WriteBytes("data/particles/loft_glint.psi", glintFile.GetBytes());
    return "  <Particle path=\"data/particles/loft_dust.psi\" layer=\"1\"/>\n"
           "  <Particle path=\"data/particles/loft_glint.psi\" layer=\"2\" animated=\"true\"/>\n";
}

void NetLoftData()
{
    Canvas backdrop(1024, 768);
    backdrop.FillRect(0, 0, 1024, 768, {70, 58, 44});
    backdrop.FillRect(0, 520, 1024, 248, {98, 76, 52});
    for (int x = 0; x < 1024; x += 128)
        backdrop.FillRect(x, 0, 10, 520, {54, 42, 30});
    // Left of the middle: a compass lies at the top of the middle.
    DrawSceneTitle(backdrop, SampleGame::HORooms()[1].mTitle, {230, 220, 200}, 300);
    WriteImage("images/rooms/net_loft/backdrop.png", backdrop, Format::Png);
    std::string objects;
    int i = 0;
    for (const SampleGame::Thing& thing : SampleGame::HORooms()[1].mThings)
    {
        Canvas canvas(thing.mWidth, thing.mHeight);
        DrawThing(canvas, thing);
        WriteImage("images/rooms/net_loft/" + thing.mName + ".png", canvas, Format::Png);
        const char* turn = i++ % 3 == 0 ? " rotation=\"25\"" : "";
        objects += "  <CAnimationObject name=\"" + thing.mName + "\" path=\"images/rooms/net_loft/" + thing.mName +
                   "\" position=\"" + std::to_string(thing.mAt.x) + "," + std::to_string(thing.mAt.y) + "\"" + turn + "/>\n";
    }
    Canvas beam(300, 26);
    beam.FillRect(0, 0, 300, 26, {60, 46, 32});
    WriteImage("images/rooms/net_loft/beam.png", beam, Format::Png);
    objects += "  <CAnimationObject name=\"beam\" path=\"images/rooms/net_loft/beam\" position=\"512,40\" decoration=\"true\"/>\n";
    objects += NetLoftParticles();
    WriteText("data/rooms/net_loft.xml", "<?xml version=\"1.0\"?>\n<!-- Written by tools/makedata.cpp: do not edit. -->\n"
                                         "<Room background_path=\"images/rooms/net_loft/backdrop\" items_needed=\"" +
                                             std::to_string(SampleGame::HORooms()[1].mItemsNeeded) + "\">\n" +
                                             objects + "</Room>\n");
    // The clue: a folded note; the first click reveals its writing ("Layer2"), the next one closes it.
    // Each says what it is and what a click does; the writing covers the folded note whole.
    Canvas clue(400, 200);
    DrawPanel(clue, {220, 200, 160}, {170, 150, 110}, {90, 70, 40}, "");
    // The fold runs across, between the two lines, clear of their letters.
    clue.FillRect(14, 119, 372, 2, {150, 128, 90});
    DrawTextLine(clue, "A folded note lay under the nets.", 200, 90, 20, false, {60, 40, 30}, "DejaVu Serif");
    DrawTextLine(clue, "Click to unfold it", 200, 150, 16, false, {110, 80, 50});
    WriteImage("images/rooms/net_loft/clue.png", clue, Format::Png);
    Canvas writing(400, 200);
    DrawPanel(writing, {220, 200, 160}, {170, 150, 110}, {90, 70, 40}, "");
    DrawTextLine(writing, "The tide tables lie", 200, 80, 22, false, {60, 40, 30}, "DejaVu Serif");
    DrawTextLine(writing, "in the harbour office.", 200, 110, 22, false, {60, 40, 30}, "DejaVu Serif");
    DrawTextLine(writing, "Click to go on", 200, 165, 16, false, {110, 80, 50});
    WriteImage("images/rooms/net_loft/clue_writing.png", writing, Format::Png);
    WriteText("data/rooms/net_loft_clue.xml",
              "<?xml version=\"1.0\"?>\n<!-- Written by tools/makedata.cpp: do not edit. -->\n<AnimationDisplay>\n" +
                  MenuLayer("Layer1", {MenuSprite("Note", "images/rooms/net_loft/clue.png", 512, 330)}) +
                  MenuLayer("Layer2", {MenuSprite("Writing", "images/rooms/net_loft/clue_writing.png", 512, 330)}) +
                  "</AnimationDisplay>\n");
    WriteText("data/rooms/net_loft.lua", "-- Written by tools/makedata.cpp: do not edit.\n"
                                         "SetLayout('data/rooms/net_loft.xml')\n"
                                         "SetRequiredItem('compass')\n"
                                         "AddClue('note', 'data/rooms/net_loft_clue.xml')\n"
                                         "found_note = false\n"
                                         "function SaveState() return found_note and 'note' or '' end\n"
                                         "function LoadState(s) found_note = (s == 'note') end\n");
}

// The Lua that finds a place's shells once per player: the profile marks the place, the count
// grows, and the fortieth shell brings the bonus notice.
std::string ShellsLua()
{
    return "-- A place's shells are found once per player; the profile remembers the place.\n"
           "function FindShells(place, count)\n"
           "  if GetProfileInt('Shells_Found_' .. place) > 0 then return false end\n"
           "  SetProfileInt('Shells_Found_' .. place, count)\n"
           "  SetProfileInt('User_Shells_Collected', GetProfileInt('User_Shells_Collected') + count)\n"
           "  OnBulletIncrement()\n"
           "  return true\n"
           "end\n";
}

std::string ShellsFound(const std::string& place)
{
    return "FindShells('" + place + "', " + std::to_string(SampleGame::ShellsAt(place)) + ")";
}

// A REP room's backdrop, pictures and layout from the game's description: panels with their
// captions, or a round shape where the caption is empty.
void REPRoomPictures(const SampleGame::REPRoom& room, const std::string& extra = "")
{
    const std::string folder = "images/rooms/" + room.mName + "/";
    Canvas backdrop(1024, 768);
    backdrop.FillRect(0, 0, 1024, 768, room.mWall);
    backdrop.FillRect(0, 560, 1024, 208, room.mFloor);
    DrawSceneTitle(backdrop, room.mTitle, {230, 220, 200});
    WriteImage(folder + "backdrop.png", backdrop, Format::Png);
    std::string objects;
    for (const SampleGame::Thing& thing : room.mObjects)
    {
        Canvas canvas(thing.mWidth, thing.mHeight);
        if (thing.mCaption.empty())
            canvas.FillCircle(thing.mWidth / 2.0, thing.mHeight / 2.0, std::min(thing.mWidth, thing.mHeight) / 2.0 - 2, thing.mColour);
        else
        {
            // The caption as large as the panel allows, dark on a light panel and white on a dark one.
            DrawPanel(canvas, thing.mColour, Mix(thing.mColour, {0, 0, 0}, 0.4), Mix(thing.mColour, {255, 255, 255}, 0.4), "");
            int pixels = std::clamp(std::min(thing.mHeight / 4, thing.mWidth * 3 / 2 / int(thing.mCaption.size() + 1)), 13, 30);
            // Clear of the frame: a margin of 12 pixels either side.
            for (auto face = OpenFace("DejaVu Sans", pixels, true);
                 pixels > 13 && face && face->TextWidth(thing.mCaption) > thing.mWidth - 24;
                 face = OpenFace("DejaVu Sans", pixels, true))
                --pixels;
            const bool light = thing.mColour.r * 3 + thing.mColour.g * 6 + thing.mColour.b > 1500;
            DrawTextLine(canvas, thing.mCaption, thing.mWidth / 2, (thing.mHeight + pixels * 3 / 4) / 2, pixels, true,
                         light ? Mix(thing.mColour, {0, 0, 0}, 0.8) : Rgb{255, 255, 255});
        }
        WriteImage(folder + thing.mName + ".png", canvas, Format::Png);
        objects += "  <CAnimationObject name=\"" + thing.mName + "\" path=\"" + folder + thing.mName + "\" position=\"" +
                   std::to_string(thing.mAt.x) + "," + std::to_string(thing.mAt.y) + "\"/>\n";
    }
    WriteText("data/rooms/" + room.mName + ".xml", "<?xml version=\"1.0\"?>\n<!-- Written by tools/makedata.cpp: do not edit. -->\n"
                                                  "<Room background_path=\"" + folder + "backdrop\">\n" + objects + extra +
                                                      "</Room>\n");
}

void HarbourOfficeData()
{
    REPRoomPictures(SampleGame::REPRooms()[0], "  <Particle path=\"data/particles/loft_dust.psi\" layer=\"1\"/>\n");
    // The click table's sounds: a ringing bell, a knock and rustling papers.
    const int rate = 22050;
    WriteWav("sounds/harbour_office/bell.wav", Synthesise(0, rate), rate);
    WriteWav("sounds/harbour_office/knock.wav", Synthesise(3, rate), rate);
    WriteWav("sounds/harbour_office/papers.wav", Synthesise(7, rate), rate);
    // The room says nothing on hover: its messages queue, so a text per object passed over would
    // hold the answer to the next click back by seconds.
    WriteText("data/rooms/harbour_office.lua",
              "-- Written by tools/makedata.cpp: do not edit.\n"
              "-- The harbour office: ring, and nobody comes; the brass key from the archive opens the door\n"
              "-- out to the quay, which ends the lane's walk.\n"
              "RequireModule('MasterLogic')\n"
              "SetLayout('data/rooms/harbour_office.xml')\n" +
                  ShellsLua() +
                  "-- The door's entry is keyed by this global's name: the click resolves it to 'door'.\n"
                  "front_door = 'door'\n"
                  "rings = 0\n"
                  "unlocked = false\n"
                  "ClickTable = {\n"
                  "  bell = function() rings = rings + 1; PlaySound('sounds/harbour_office/bell'); PlayMessage('The bell rings; nobody comes.') end,\n"
                  "  front_door = function()\n"
                  "    PlaySound('sounds/harbour_office/knock')\n"
                  "    local key = isSelected('images/items/brass_key.png')\n"
                  "    if rings == 0 and not key and not unlocked then PlayMessage('The office door is locked. Ring, or try a key.') return end\n"
                  "    if not unlocked then\n"
                  "      unlocked = true\n"
                  "      RemoveFromInventory('images/items/brass_key.png')\n"
                  "      if rings > 0 then PlayMessage('Nobody answers. The brass key turns in the lock.')\n"
                  "      else PlayMessage('The brass key turns in the lock.') end\n"
                  "      return\n"
                  "    end\n"
                  "    RoomComplete()\n"
                  "  end,\n"
                  "  desk = function()\n"
                  "    PlaySound('sounds/harbour_office/papers')\n"
                  "    PlayMessage('Papers about the tides. You empty your pockets beside them.')\n"
                  "    OpenInventory()\n"
                  "  end,\n"
                  "  jar = function()\n"
                  "    if " + ShellsFound("office") + " then PlayMessage('Shells in a jar: you take them.')\n"
                  "    else PlayMessage('The jar is empty.') end\n"
                  "  end,\n"
                  "}\n");
}

// The resting places at the end of the mini-game levels: shells to find, then the logbook's story,
// which ends the level; and the farewell card after the credits, whose lantern ends the game.
void RestRoomsData()
{
    const auto& rooms = SampleGame::REPRooms();
    for (size_t r = 1; r + 1 < rooms.size(); ++r)
    {
        const SampleGame::REPRoom& room = rooms[r];
        REPRoomPictures(room);
        const std::string shells = room.mObjects[0].mName;
        const std::string& story = SampleGame::Stories()[r].mFile;
        WriteText("data/rooms/" + room.mName + ".lua",
                  "-- Written by tools/makedata.cpp: do not edit.\n"
                  "RequireModule('MasterLogic')\n"
                  "SetLayout('data/rooms/" + room.mName + ".xml')\n" +
                      ShellsLua() +
                      "ClickTable = {\n"
                      "  " + shells + " = function()\n"
                      "    if " + ShellsFound(room.mName) + " then PlayMessage('Shells in the " + Lower(room.mObjects[0].mDisplayName) +
                      ".') end\n"
                      "  end,\n"
                      "  logbook = function()\n"
                      "    if told then return end\n"
                      "    if GetProfileInt('Shells_Found_" + room.mName + "') == 0 then PlayMessage('Something glints in the " +
                      Lower(room.mObjects[0].mDisplayName) + ".') return end\n"
                      "    told = true\n"
                      "    ShowStoryDialog('data/stories/" + story + "')\n"
                      "  end,\n"
                      "}\n");
    }
    const SampleGame::REPRoom& farewell = rooms.back();
    REPRoomPictures(farewell);
    WriteText("data/rooms/" + farewell.mName + ".lua",
              "-- Written by tools/makedata.cpp: do not edit.\n"
              "RequireModule('MasterLogic')\n"
              "SetLayout('data/rooms/" + farewell.mName + ".xml')\n"
              "PlayMessage('The lantern lights the way home.')\n"
              "-- Once: a second click would complete the next room.\n"
              "ClickTable = { lantern = function() if not home then home = true; RoomComplete() end end }\n");
}

// The editor's pictures: the hot-spot editor's ribbon tools and the layer pane's z-order buttons,
// 32 x 32 on a light bevel; and a ledger in the harbour office's script for the Lua console's
// globals browser: tables nested deeper than it opens, a number key, a table key, a table holding
// itself.
void EditorToolsData()
{
    auto icon = [](const std::string& name, auto draw) {
        Canvas canvas(32, 32);
        canvas.FillRect(0, 0, 32, 32, {222, 222, 222});
        canvas.FillRect(0, 0, 32, 1, {255, 255, 255});
        canvas.FillRect(0, 0, 1, 32, {255, 255, 255});
        canvas.FillRect(0, 31, 32, 1, {90, 90, 90});
        canvas.FillRect(31, 0, 1, 32, {90, 90, 90});
        draw(canvas);
        WriteImage("images/" + name + ".png", canvas, Format::Png);
    };
    const Rgb ink = {30, 40, 70};
    const Rgb accent = {40, 150, 60};
    icon("selection", [&](Canvas& c) {
        Canvas arrow(16, 22);
        DrawPointer(arrow, {250, 250, 250});
        for (int y = 0; y < 22; ++y)
            for (int x = 0; x < 16; ++x)
                if (arrow.At(x, y) >> 24)
                    c.At(9 + x, 5 + y) = arrow.At(x, y);
    });
    icon("point", [&](Canvas& c) {
        for (int i = 0; i < 20; ++i)
            c.FillRect(6 + i, 24 - i * 16 / 20, 2, 2, ink);
        c.FillRect(13, 14, 6, 6, {255, 17, 17});
    });
    icon("new", [&](Canvas& c) {
        c.FillRect(14, 6, 4, 20, accent);
        c.FillRect(6, 14, 20, 4, accent);
    });
    // Two stacked sheets; the arrow tells where the chosen one goes.
    auto sheets = [&](Canvas& c, bool front) {
        c.FillRect(5, 5, 14, 14, front ? Rgb{170, 170, 255} : Rgb{120, 200, 120});
        c.FillRect(13, 13, 14, 14, front ? Rgb{120, 200, 120} : Rgb{170, 170, 255});
    };
    auto arrow = [&](Canvas& c, bool up, bool twice) {
        for (int step = 0; step < (twice ? 2 : 1); ++step)
        {
            const int tip = up ? 3 + step * 6 : 28 - step * 6;
            for (int row = 0; row < 5; ++row)
                c.FillRect(27 - row, up ? tip + row : tip - row, 1 + row * 2, 1, ink);
        }
    };
    icon("sendback", [&](Canvas& c) { sheets(c, false); arrow(c, false, true); });
    icon("sendbackward", [&](Canvas& c) { sheets(c, false); arrow(c, false, false); });
    icon("bringfront", [&](Canvas& c) { sheets(c, true); arrow(c, true, true); });
    icon("movefront", [&](Canvas& c) { sheets(c, true); arrow(c, true, false); });

    std::ofstream script(gRoot / "data/rooms/harbour_office.lua", std::ios::app);
    script << "-- The tide ledger, for the developer console's globals browser.\n"
              "ledger = {\n"
              "  clerk = 'on leave',\n"
              "  open = true,\n"
              "  [7] = 'spring tide',\n"
              "  [{}] = 'a table for a key',\n"
              "  berths = { north = { depth = 7, crane = { lift = 12, hook = { rope = 'hemp' } } } },\n"
              "  count = function() return rings end,\n"
              "}\n"
              "ledger.self = ledger\n";
    Check(static_cast<bool>(script), "data/rooms/harbour_office.lua");
}
} // namespace

namespace
{
// The mini-games' data: the alchemy bench and the combination lock with their intro pictures,
// the particle effects they start, the movie room's scene with its two bell cues, and their
// texts. Layout coordinates are the places the rooms' rules name (the tubes rest at y 435, the
// smoke rises at (576, 520), the fire burns at (741, 281), the keypad's fixed rectangles).
const char* const kMiniGameDir = "images/minigames/";

std::string MiniGameSprite(const std::string& name, const std::string& path, double x, double y,
                           const std::string& extra = "")
{
    char position[64];
    std::snprintf(position, sizeof position, "%g,%g", x, y);
    return "<Sprite name=\"" + name + "\"" + (path.empty() ? "" : " path=\"" + path + "\"") + " position=\"" +
           position + "\"" + extra + "/>";
}

// A picture written as a PNG under images/minigames/; the path layouts name.
std::string MiniGamePicture(const std::string& name, const Canvas& canvas)
{
    return MenuPicture(kMiniGameDir + name, canvas);
}

// The intro picture: a parchment with a title and the rules in a few lines.
std::string MiniGameStory(const std::string& name, const std::string& title, const std::string& text,
                          const std::string& footer = "Click to begin")
{
    Canvas story(640, 400);
    DrawPanel(story, {226, 208, 168}, {180, 160, 118}, {96, 70, 40}, "");
    DrawTextLine(story, title, 320, 70, 30, true, {70, 44, 20}, "DejaVu Serif");
    DrawTextBlock(story, text, 130, 540, 20, {60, 40, 24});
    DrawTextLine(story, footer, 320, 370, 16, false, {110, 80, 50});
    return MiniGamePicture(name, story);
}

// The rules of a game that opens without an intro picture, on a parchment card pasted beside the
// board, where they stay for the whole game.
void RulesCard(Canvas& backdrop, int x, int y, int width, int height, const std::string& title,
               const std::string& text)
{
    Canvas card(width, height);
    DrawPanel(card, {226, 208, 168}, {180, 160, 118}, {96, 70, 40}, "");
    DrawTextLine(card, title, width / 2, 44, 22, true, {70, 44, 20}, "DejaVu Serif");
    DrawTextBlock(card, text, 84, width - 40, 15, {60, 40, 24});
    MenuPaste(backdrop, card, x, y);
}

void MiniGameParticle(const std::string& name, LumoAnimation::ParticleParams params, float x, float y)
{
    LumoAnimation::ParticleFileWriter writer(params);
    writer.AddAdditive(true);
    writer.AddPosition(x, y);
    writer.AddImageName("images/particles/minigame_spark.png");
    const fs::path path = gRoot / ("data/particles/" + name);
    fs::create_directories(path.parent_path());
    Check(writer.Save(path.string()), name);
}

void MiniGameParticles()
{
    Canvas spark(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
        {
            const double d = std::hypot(x - 7.5, y - 7.5) / 8.0;
            spark.Blend(x, y, {255, 255, 255}, static_cast<int>(255 * std::clamp(1.0 - d, 0.0, 1.0)));
        }
    WriteImage("images/particles/minigame_spark.png", spark, Format::Png);

    LumoAnimation::ParticleParams fire;
    fire.mRate = 60;
    fire.mLifetime = -1.0f;
    fire.mLifeMin = 0.4f;
    fire.mLifeMax = 0.9f;
    fire.mSpread = 0.6f;
    fire.mSpeedMin = 0.8f;
    fire.mSpeedMax = 1.6f;
    fire.mSizeStart = 1.4f;
    fire.mSizeEnd = 0.3f;
    fire.mRedStart = 1.0f;
    fire.mGreenStart = 0.7f;
    fire.mBlueStart = 0.2f;
    fire.mAlphaStart = 0.9f;
    fire.mRedEnd = 0.8f;
    fire.mGreenEnd = 0.1f;
    fire.mAlphaEnd = 0.0f;
    MiniGameParticle("alchemy_fire.psi", fire, 741, 281);

    LumoAnimation::ParticleParams sparks = fire;
    sparks.mRate = 300;
    sparks.mLifetime = 0.3f;
    sparks.mSpread = 6.28f;
    sparks.mSpeedMin = 2.0f;
    sparks.mSpeedMax = 4.0f;
    sparks.mGravityMin = sparks.mGravityMax = 0.1f;
    sparks.mSizeStart = 0.8f;
    sparks.mSizeEnd = 0.2f;
    sparks.mRedStart = 1.0f;
    sparks.mGreenStart = 0.95f;
    sparks.mBlueStart = 0.6f;
    sparks.mRedEnd = 1.0f;
    sparks.mGreenEnd = 0.6f;
    sparks.mBlueEnd = 0.1f;
    MiniGameParticle("alchemy_sparks.psi", sparks, 0, 0);

    LumoAnimation::ParticleParams smoke = fire;
    smoke.mRate = 40;
    smoke.mLifetime = 2.0f;
    smoke.mLifeMin = 1.5f;
    smoke.mLifeMax = 2.5f;
    smoke.mSpread = 0.9f;
    smoke.mSpeedMin = 0.5f;
    smoke.mSpeedMax = 1.0f;
    smoke.mSizeStart = 1.5f;
    smoke.mSizeEnd = 4.0f;
    smoke.mRedStart = smoke.mGreenStart = smoke.mBlueStart = 0.45f;
    smoke.mRedEnd = smoke.mGreenEnd = smoke.mBlueEnd = 0.25f;
    smoke.mAlphaStart = 0.7f;
    MiniGameParticle("alchemy_smoke.psi", smoke, 0, 0);

    LumoAnimation::ParticleParams code = sparks;
    code.mLifetime = 1.0f;
    code.mRedStart = 0.4f;
    code.mGreenStart = 1.0f;
    code.mBlueStart = 0.4f;
    code.mRedEnd = 0.1f;
    code.mGreenEnd = 0.8f;
    code.mBlueEnd = 0.2f;
    MiniGameParticle("code_sparks.psi", code, 562, 130);

    // The skip button's sparkle places its own particles.
    LumoAnimation::ParticleParams sparkle = sparks;
    sparkle.mRate = 40;
    sparkle.mLifetime = -1.0f;
    sparkle.mLifeMin = 0.3f;
    sparkle.mLifeMax = 0.7f;
    sparkle.mSpeedMin = 0.1f;
    sparkle.mSpeedMax = 0.3f;
    sparkle.mGravityMin = sparkle.mGravityMax = 0.0f;
    MiniGameParticle("nav_ho_scene.psi", sparkle, 0, 0);
}

const Rgb kAlchemyColours[] = {{220, 40, 40},  {40, 170, 170}, {200, 40, 200}, {240, 240, 240},
                               {240, 140, 30}, {240, 220, 40}, {40, 180, 60},  {50, 80, 220}};
const char* const kAlchemyColourNames[] = {"Red", "Teal", "Magenta", "White", "Orange", "Yellow", "Green", "Blue"};
const std::vector<int> kAlchemyRecipes[] = {{6, 2, 5}, {3, 4, 2}, {0, 7, 1}, {4, 6, 0}, {6, 2, 5, 4, 1},
                                            {7, 0, 7, 3}, {3, 4, 1, 7, 0}, {2, 6, 5, 0}, {6, 0, 4, 1, 7, 5, 2},
                                            {0, 7, 5, 1, 4}, {3, 0, 6, 1, 5, 7, 4}, {4, 7, 0, 6, 5, 2, 3}};

void AlchemyData()
{
    Canvas backdrop(1024, 768);
    for (int y = 0; y < 768; ++y)
        backdrop.FillRect(0, y, 1024, 1, Mix({58, 44, 36}, {30, 22, 18}, y / 767.0));
    backdrop.FillRect(0, 500, 1024, 20, {96, 70, 44});                 // the bench top
    backdrop.FillRect(290, 470, 640, 14, {120, 90, 56});               // the rack
    backdrop.FillRect(690, 250, 110, 120, {70, 60, 56});               // the burner
    backdrop.FillCircle(741, 300, 30, {40, 30, 26});
    // Beside the flask, the place of each pour, numbered as the cards number their colours: the
    // n-th colour poured shows as the n-th band from the bottom.
    for (int i = 0; i < 7; ++i)
        DrawTextLine(backdrop, std::to_string(i + 1), 634, 611 - 12 * i, 11, true, {236, 224, 196});
    std::string back = MiniGameSprite("backdrop", MiniGamePicture("alchemy/backdrop", backdrop), 512, 384);

    // The flask stands under the rack, above the HUD's panel; the smoke rises from its neck.
    Canvas flask(150, 120);
    flask.FillRect(55, 0, 40, 40, {200, 220, 230});
    flask.FillCircle(75, 75, 44, {200, 220, 230});
    for (uint32_t& p : flask.mPixels)
        p = (p & 0xFFFFFF) | (uint32_t((p >> 24) * 110 / 255) << 24);
    back += "\n    " + MiniGameSprite("Flask", MiniGamePicture("alchemy/flask", flask), 576, 565);
    Canvas broken(150, 120);
    broken.FillCircle(75, 75, 44, {90, 90, 90});
    for (int i = 0; i < 6; ++i)
        broken.FillRect(20 + i * 20, 40 + (i % 3) * 14, 6, 50, {30, 30, 30});
    back += "\n    " + MiniGameSprite("FailedBeaker", MiniGamePicture("alchemy/failed_beaker", broken), 576, 565,
                                      " alpha=\"0\"");
    // The clock: 21 cels showing 0 to 20.
    Canvas clock(21 * 80, 80);
    for (int cel = 0; cel <= 20; ++cel)
    {
        clock.FillCircle(cel * 80 + 40, 40, 36, cel <= 3 ? Rgb{170, 50, 40} : Rgb{220, 200, 150});
        clock.FillCircle(cel * 80 + 40, 40, 30, {40, 30, 24});
        DrawTextLine(clock, std::to_string(cel), cel * 80 + 40, 52, 32, true, {240, 220, 170});
    }
    back += "\n    " + MiniGameSprite("Clock", MiniGamePicture("alchemy/clock", clock), 900, 110, " cols=\"21\"");
    for (int i = 0; i < 7; ++i)
        back += "\n    " + MiniGameSprite("Color" + std::to_string(i + 1), "", 576, 606 - 12 * i);
    for (int k = 0; k < 3; ++k)
        back += "\n    " + MiniGameSprite("ExperimentPos" + std::to_string(k + 1), "", 150, 150 + 180 * k);

    std::string rack;
    for (int i = 0; i < 8; ++i)
    {
        // A poured tube is lifted 40 pixels and stays up until the mix ends: an invisible grip as
        // deep as the lift hangs under the glass, so a click where the tube stood still takes it.
        // A clear band as deep above keeps the glass centred on the tube's place.
        Canvas tube(40, 200);
        tube.FillRect(6, 40, 28, 120, {210, 225, 235}, 90);
        tube.FillRect(9, 80, 22, 76, kAlchemyColours[i]);
        tube.FillCircle(20, 152, 11, kAlchemyColours[i]);
        tube.FillRect(6, 160, 28, 40, {210, 225, 235}, 1);
        rack += (i ? "\n    " : "") + MiniGameSprite("Button" + std::to_string(i + 1),
                                                    MiniGamePicture("alchemy/tube" + std::to_string(i + 1), tube),
                                                    330 + 80 * i, 435);
    }

    std::string repository;
    for (int i = 0; i < 8; ++i)
    {
        Canvas band(64, 12);
        band.FillRect(0, 0, 64, 12, kAlchemyColours[i]);
        repository += "    " + MiniGameSprite(kAlchemyColourNames[i],
                                              MiniGamePicture("alchemy/colour_" + Lower(kAlchemyColourNames[i]), band),
                                              0, 0) + "\n";
    }
    for (int e = 0; e < 12; ++e)
    {
        Canvas card(220, 150);
        DrawPanel(card, {236, 224, 196}, {200, 186, 150}, {110, 80, 40}, "");
        DrawTextLine(card, "Experiment " + std::to_string(e + 1), 110, 30, 18, true, {80, 50, 20});
        const std::vector<int>& recipe = kAlchemyRecipes[e];
        for (size_t i = 0; i < recipe.size(); ++i)
        {
            const int x = 110 - static_cast<int>(recipe.size()) * 14 + 14 + static_cast<int>(i) * 28;
            card.FillCircle(x, 80, 12, {60, 40, 20});
            card.FillCircle(x, 80, 10, kAlchemyColours[recipe[i]]);
            DrawTextLine(card, std::to_string(i + 1), x, 118, 12, false, {80, 50, 20});
        }
        repository += "    " + MiniGameSprite("Exp" + std::to_string(e + 1),
                                              MiniGamePicture("alchemy/exp" + std::to_string(e + 1), card), 0, 0) +
                      "\n";
    }
    repository += "    " + MiniGameSprite("StoryOverlay",
                                          MiniGameStory("alchemy/story", "The Apothecary's Bench",
                                                        "Pour the tubes into the flask in the order a card shows. "
                                                        "A wrong colour spoils the mix. When the clock runs out a new "
                                                        "card is dealt. Finish every card to win."),
                                          512, 384) + "\n";

    Canvas glow(48, 48);
    glow.FillCircle(24, 24, 22, {255, 230, 160});
    for (uint32_t& p : glow.mPixels)
        p = (p & 0xFFFFFF) | (uint32_t((p >> 24) * 60 / 255) << 24);
    const std::string mouse = MiniGameSprite("glow", MiniGamePicture("alchemy/glow", glow), 0, 0);

    WriteText("data/layouts/alchemy_layout.xml",
              "<?xml version=\"1.0\"?>\n<!-- Written by tools/makedata.cpp: do not edit. -->\n<AnimationDisplay>\n"
              "  <Repository>\n" + repository + "  </Repository>\n" +
                  MenuLayer("Background", {back}) + "  <CustomDrawLayer id=\"GameLayer\"/>\n" +
                  MenuLayer("Rack", {rack}) + MenuLayer("Mouse", {mouse}) + "</AnimationDisplay>\n");
    Text("IDS_ALCHEMY_GAME_HINT", "Read the first card: its first colour goes in first. A card you cannot "
                                  "start yet will wait.");
}

// The keypad picture's keys lie on the lock's fixed rectangles: 1 2 3 / 4 5 6 / 7 8 9 / 0 C.
void CodeBreakerData()
{
    Canvas backdrop(1024, 768);
    for (int y = 0; y < 768; ++y)
        backdrop.FillRect(0, y, 1024, 1, Mix({40, 46, 56}, {18, 20, 26}, y / 767.0));
    backdrop.FillRect(330, 60, 460, 200, {70, 74, 80});   // the lock's face
    backdrop.FillRect(340, 70, 440, 180, {30, 32, 36});
    backdrop.FillRect(470, 295, 180, 230, {90, 86, 78});  // the keypad
    const struct
    {
        const char* mLabel;
        int mX, mY, mW, mH;
    } keys[] = {{"0", 496, 465, 79, 38}, {"1", 496, 316, 30, 33}, {"2", 546, 314, 30, 33}, {"3", 598, 313, 30, 33},
                {"4", 496, 365, 30, 33}, {"5", 546, 364, 30, 33}, {"6", 598, 365, 30, 33}, {"7", 496, 415, 30, 33},
                {"8", 547, 416, 30, 33}, {"9", 598, 414, 30, 33}, {"C", 597, 465, 30, 33}};
    for (const auto& key : keys)
    {
        Canvas face(key.mW, key.mH);
        DrawPanel(face, {200, 196, 186}, {150, 144, 130}, {60, 56, 50}, "");
        DrawTextLine(face, key.mLabel, key.mW / 2, key.mH / 2 + 7, 18, true, {40, 36, 30});
        MenuPaste(backdrop, face, key.mX, key.mY);
    }
    std::string back = MiniGameSprite("backdrop", MiniGamePicture("codebreaker/backdrop", backdrop), 512, 384);

    // Digits 0..9 in white, so that the lock's tint gives their colour.
    Canvas digits(10 * 44, 56);
    for (int d = 0; d < 10; ++d)
        DrawTextLine(digits, std::to_string(d), d * 44 + 22, 46, 44, true, {255, 255, 255}, "DejaVu Sans Mono");
    const std::string digitPath = MiniGamePicture("codebreaker/digits", digits);
    Canvas lamp(28, 14);
    lamp.FillCircle(14, 7, 6, {90, 255, 110});
    const std::string lampPath = MiniGamePicture("codebreaker/lamp", lamp);
    std::string dial;
    for (int i = 0; i < 5; ++i)
    {
        const int x = 440 + 60 * i;
        dial += (i ? "\n    " : "") + MiniGameSprite("LastTry" + std::to_string(i + 1), digitPath, x, 120,
                                                    " cols=\"10\"");
        dial += "\n    " + MiniGameSprite("LED" + std::to_string(i + 1), lampPath, x, 165);
        dial += "\n    " + MiniGameSprite("CurrentEntry" + std::to_string(i + 1), digitPath, x, 215, " cols=\"10\"");
    }
    // The glow of the opened lock over the dial's face, and on the face, where the entry row
    // stood (it is hidden once the lock opens), what the next click does.
    Canvas spark(460, 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 460; ++x)
        {
            const double d = std::hypot((x - 230) / 230.0, (y - 100) / 100.0);
            spark.Blend(x, y, {80, 255, 120}, static_cast<int>(90 * std::clamp(1.0 - d, 0.0, 1.0)));
        }
    DrawTextLine(spark, "The lock is open", 230, 155, 24, true, {160, 255, 180});
    DrawTextLine(spark, "Click to go on", 230, 183, 18, false, {200, 255, 210});
    dial += "\n    " + MiniGameSprite("GreenSpark", MiniGamePicture("codebreaker/green_spark", spark), 560, 160,
                                      " visible=\"false\" additive=\"true\"");
    const std::string story = MiniGameSprite(
        "StoryOverlay",
        MiniGameStory("codebreaker/story", "The Harbour Master's Lock",
                      "Type five digits on the keypad. Green: right digit, right place. Yellow: the digit is "
                      "elsewhere in the code. Red: not there. C clears your entry."),
        512, 384);
    WriteText("data/layouts/coder_breaker_layout.xml",
              "<?xml version=\"1.0\"?>\n<!-- Written by tools/makedata.cpp: do not edit. -->\n<AnimationDisplay>\n"
              "  <Repository>\n    " + story + "\n  </Repository>\n" +
                  MenuLayer("Background", {back}) + MenuLayer("Dial", {dial}) +
                  "  <CustomDrawLayer id=\"GameLayer\"/>\n</AnimationDisplay>\n");
    Text("IDS_CODEBREAKER_GAME_HINT", "Lamps light under the right places. Keep those digits and move the "
                                      "yellow ones.");
}

// The movie room's scene: the sun rises over the quay and a boat crosses; a bell rings twice,
// the second cue spelt in capitals (the room's sound cache is blind to case).
void MovieData()
{
    Canvas sky(1024, 768);
    for (int y = 0; y < 768; ++y)
        sky.FillRect(0, y, 1024, 1, y < 520 ? Mix({40, 50, 100}, {240, 170, 120}, y / 519.0) : Rgb{30, 50, 80});
    sky.FillRect(0, 600, 1024, 168, {70, 60, 50});
    const std::string skyPath = MiniGamePicture("movie/dawn_sky", sky);
    Canvas sun(120, 120);
    sun.FillCircle(60, 60, 56, {255, 220, 120});
    const std::string sunPath = MiniGamePicture("movie/sun", sun);
    Canvas boat(200, 90);
    boat.FillRect(20, 50, 160, 30, {90, 50, 30});
    boat.FillRect(96, 0, 8, 50, {60, 40, 30});
    boat.FillRect(104, 6, 60, 40, {230, 220, 200});
    const std::string boatPath = MiniGamePicture("movie/boat", boat);
    Canvas caption(600, 60);
    DrawTextLine(caption, "Dawn over the Quarry Lane quay", 300, 40, 26, true, {250, 240, 220}, "DejaVu Serif");
    const std::string captionPath = MiniGamePicture("movie/caption", caption);
    WriteWav("sounds/movie_bell.wav", Synthesise(5, 22050), 22050);

    WriteText("data/movies/quay_at_dawn.xml",
              "<?xml version=\"1.0\"?>\n<!-- Written by tools/makedata.cpp: do not edit. -->\n<AnimationDisplay>\n"
              "  <Layer id=\"Scene\" coordsystem=\"Screen\"><Layout>\n"
              "    " + MiniGameSprite("sky", skyPath, 512, 384) + "\n"
              "    <Animation id=\"_root\">\n"
              "      <Sequences><Sequence id=\"Idle\">\n"
              "        <KeyFrame time=\"0\"><Frame target=\"sun\" position=\"820,640\" alpha=\"0\"/>"
              "<Frame target=\"boat\" position=\"-150,560\"/><Frame target=\"caption\" position=\"512,80\" alpha=\"0\"/>"
              "</KeyFrame>\n"
              "        <KeyFrame time=\"1.5\"><Frame target=\"sun\" position=\"820,330\" alpha=\"255\"/>"
              "<Frame target=\"caption\" alpha=\"255\"/><Sound id=\"sounds/movie_bell\"/></KeyFrame>\n"
              "        <KeyFrame time=\"3\"><Frame target=\"boat\" position=\"520,560\"/>"
              "<Sound id=\"SOUNDS/MOVIE_BELL\"/></KeyFrame>\n"
              "        <KeyFrame time=\"4\"><Frame target=\"boat\" position=\"700,560\"/>"
              "<Frame target=\"caption\" alpha=\"0\"/><Directive>!stop</Directive></KeyFrame>\n"
              "      </Sequence></Sequences>\n"
              "      <Sprite name=\"_root\">\n"
              "        " + MiniGameSprite("sun", sunPath, 820, 640) + "\n"
              "        " + MiniGameSprite("boat", boatPath, -150, 560) + "\n"
              "        " + MiniGameSprite("caption", captionPath, 512, 80) + "\n"
              "      </Sprite>\n"
              "    </Animation>\n"
              "  </Layout></Layer>\n</AnimationDisplay>\n");
}

// The word games: a story file is a dimmed "Background" layer and one parchment page per layer.
// Each page but the last says that a click turns it; the last says what its click leads to.
void WordGameStory(const std::string& name, const std::string& title, const std::vector<std::string>& pages,
                   const std::string& lastFooter)
{
    Canvas dim(1024, 768);
    dim.FillRect(0, 0, 1024, 768, {0, 0, 0}, 150);
    std::string layers = MenuLayer("Background", {MiniGameSprite("dim", MiniGamePicture("stories/dim", dim), 512, 384)});
    for (size_t i = 0; i < pages.size(); ++i)
    {
        const std::string page = "stories/" + name + "_" + std::to_string(i + 1);
        layers += MenuLayer("Page" + std::to_string(i + 1),
                            {MiniGameSprite("page",
                                            MiniGameStory(page, title, pages[i],
                                                          i + 1 < pages.size() ? "Click to read on" : lastFooter),
                                            512, 360)});
    }
    WriteText("data/story/" + name + ".xml",
              "<?xml version=\"1.0\"?>\n<!-- Written by tools/makedata.cpp: do not edit. -->\n<AnimationDisplay>\n" +
                  layers + "</AnimationDisplay>\n");
}

// The word cross: a slate backdrop, the list and grid tiles, and the two sample puzzles.
void WordCrossData()
{
    Canvas backdrop(1024, 768);
    for (int y = 0; y < 768; ++y)
        backdrop.FillRect(0, y, 1024, 1, Mix({60, 70, 64}, {28, 34, 30}, y / 767.0));
    backdrop.FillRect(240, 132, 524, 490, {210, 200, 170});  // the board under the grid
    backdrop.FillRect(790, 64, 220, 540, {90, 80, 60});      // the word list's shelf
    DrawTextLine(backdrop, "Words", 900, 50, 22, true, {230, 220, 190}, "DejaVu Serif");
    const std::string back = MiniGameSprite("backdrop", MiniGamePicture("wordcross/backdrop", backdrop), 512, 384);
    auto tile = [](int size) {
        Canvas canvas(size, size);
        canvas.FillRect(0, 0, size, size, {90, 80, 60});
        canvas.FillRect(1, 1, size - 2, size - 2, {250, 246, 232});
        return canvas;
    };
    const std::string cel = MiniGamePicture("wordcross/cel", tile(24));
    const std::string cel2 = MiniGamePicture("wordcross/cel2", tile(34));
    Canvas glow(24, 24);
    glow.FillCircle(12, 12, 10, {255, 240, 160});
    WriteText("data/layouts/wordcross_layout.xml",
              "<?xml version=\"1.0\"?>\n<!-- Written by tools/makedata.cpp: do not edit. -->\n<AnimationDisplay>\n"
              "  <Repository>\n    " + MiniGameSprite("Cel", cel, 0, 0) + "\n    " + MiniGameSprite("Cel2", cel2, 0, 0) +
                  "\n  </Repository>\n" + MenuLayer("Background", {back}) +
                  "  <CustomDrawLayer id=\"GameLayer\"/>\n" +
                  MenuLayer("Mouse", {MiniGameSprite("glow", MiniGamePicture("wordcross/glow", glow), 0, 0)}) +
                  "</AnimationDisplay>\n");
    for (int i = 0; i < 2; ++i)
        WriteText("data/wordcross/puzzle_" + std::to_string(i + 1) + ".txt", SampleData::WordCrossFile(i));
    WordGameStory("11_CrossWordIntro", "The Harbour Crossword",
                  {"The old crossword on the harbour wall has lost its words.",
                   "Drag each word from the list into a row or column that shows one of its letters. "
                   "Every letter must match."},
                  "Click to begin");
    WordGameStory("11_CrossWordOutro", "Filled In", {"Every word is back in its place. The wall reads true again."},
                  "Click to go on");
    Text("IDS_WORDCROSS_GAME_HINT", "Start with the words whose letters already show in the grid.");
}

// The picture puzzle: a harbour scene cut in sixteen pieces of 120 x 96, each placed where it
// belongs in the 480 x 384 frame centred at (512, 312). Every piece shows something of its own
// (no two are plain sky or plain water), and the frame holds a faint print of the scene with the
// cuts marked, so a piece's place can be found and hit within the few pixels that snap it in.
void PuzzleData()
{
    Canvas picture(480, 384);
    for (int y = 0; y < 384; ++y)
        picture.FillRect(0, y, 480, 1, y < 230 ? Mix({90, 140, 210}, {250, 200, 150}, y / 229.0) : Mix({40, 80, 120}, {20, 44, 70}, (y - 230) / 153.0));
    // A triangle by its three corners, filled row by row.
    auto triangle = [&picture](double ax, double ay, double bx, double by, double cx, double cy, Rgb colour) {
        for (int y = 0; y < 384; ++y)
            for (int x = 0; x < 480; ++x)
            {
                const double px = x + 0.5, py = y + 0.5;
                const double d1 = (px - bx) * (ay - by) - (ax - bx) * (py - by);
                const double d2 = (px - cx) * (by - cy) - (bx - cx) * (py - cy);
                const double d3 = (px - ax) * (cy - ay) - (cx - ax) * (py - ay);
                if (!((d1 < 0 || d2 < 0 || d3 < 0) && (d1 > 0 || d2 > 0 || d3 > 0)))
                    picture.Blend(x, y, colour, 255);
            }
    };
    // Row 0: two clouds, a pair of gulls, the sun.
    for (const auto& [cx, cy] : {std::pair{60, 40}, std::pair{235, 62}})
    {
        picture.FillCircle(cx - 22, cy + 4, 16, {250, 250, 255});
        picture.FillCircle(cx, cy - 6, 22, {250, 250, 255});
        picture.FillCircle(cx + 24, cy + 4, 16, {250, 250, 255});
    }
    for (const auto& [gx, gy] : {std::pair{150, 30}, std::pair{176, 44}})
        for (int i = 0; i < 10; ++i)
        {
            picture.FillRect(gx - i, gy + i / 2, 2, 2, {40, 40, 50});
            picture.FillRect(gx + i, gy + i / 2, 2, 2, {40, 40, 50});
        }
    picture.FillCircle(330, 60, 34, {255, 230, 140});
    // The lighthouse at the right, on its rocks: red and white bands, a lamp at the top.
    picture.FillCircle(430, 280, 48, {90, 84, 80});
    picture.FillCircle(395, 300, 30, {110, 102, 96});
    for (int band = 0; band < 8; ++band)
        picture.FillRect(414 + band, 70 + band * 22, 36 - 2 * band, 22, band % 2 ? Rgb{240, 236, 226} : Rgb{190, 40, 40});
    picture.FillRect(418, 48, 28, 22, {255, 236, 150});
    triangle(410, 48, 454, 48, 432, 24, {60, 40, 40});
    // The warehouse at the left, on the quay: a red roof, windows, a door.
    triangle(10, 140, 190, 140, 100, 92, {150, 50, 40});
    picture.FillRect(20, 140, 160, 100, {150, 100, 66});
    for (int x = 34; x < 170; x += 36)
        picture.FillRect(x, 156, 20, 22, {250, 220, 120});
    picture.FillRect(84, 196, 32, 44, {80, 50, 30});
    // The quay: planks and posts along the waterline.
    picture.FillRect(0, 238, 230, 14, {120, 86, 52});
    for (int x = 8; x < 230; x += 44)
        picture.FillRect(x, 252, 8, 40, {90, 62, 36});
    // The boat: a hull, a mast and two sails, a flag.
    triangle(200, 250, 380, 250, 350, 292, {110, 60, 30});
    triangle(200, 250, 230, 292, 350, 292, {110, 60, 30});
    picture.FillRect(200, 250, 180, 6, {200, 170, 90});
    picture.FillRect(286, 118, 6, 134, {70, 50, 30});
    triangle(294, 124, 294, 240, 366, 240, {240, 236, 220});
    triangle(284, 140, 284, 240, 226, 240, {220, 214, 196});
    triangle(292, 104, 292, 118, 318, 111, {40, 110, 60});
    // Row 3: a rowboat, a red buoy, far sails, rocks in the water.
    triangle(30, 330, 110, 330, 96, 348, {160, 120, 70});
    triangle(30, 330, 44, 348, 96, 348, {160, 120, 70});
    picture.FillRect(60, 312, 3, 18, {200, 190, 160});
    picture.FillCircle(180, 350, 14, {200, 40, 40});
    picture.FillRect(178, 324, 4, 14, {60, 60, 60});
    triangle(300, 300, 300, 344, 330, 344, {236, 232, 220});
    picture.FillRect(288, 344, 50, 6, {90, 60, 40});
    picture.FillCircle(420, 360, 22, {70, 66, 64});
    picture.FillCircle(448, 372, 16, {84, 78, 74});
    for (int x = 0; x < 480; x += 40)
        picture.FillRect(x + (x / 40) % 2 * 12, 300 + (x / 40) % 3 * 26, 24, 3, {150, 190, 220});
    Canvas backdrop(1024, 768);
    for (int y = 0; y < 768; ++y)
        backdrop.FillRect(0, y, 1024, 1, Mix({70, 56, 44}, {34, 26, 20}, y / 767.0));
    backdrop.FillRect(266, 114, 492, 396, {30, 22, 16});
    backdrop.FillRect(272, 120, 480, 384, {200, 190, 170});
    for (int y = 0; y < 384; ++y)
        for (int x = 0; x < 480; ++x)
        {
            const uint32_t p = picture.mPixels[size_t(y) * 480 + x];
            backdrop.Blend(272 + x, 120 + y, {int(p >> 16 & 0xFF), int(p >> 8 & 0xFF), int(p & 0xFF)}, 64);
        }
    for (int i = 1; i < 4; ++i)
    {
        backdrop.FillRect(272 + i * 120, 120, 1, 384, {120, 108, 90});
        backdrop.FillRect(272, 120 + i * 96, 480, 1, {120, 108, 90});
    }
    const std::string back = MiniGameSprite("backdrop", MiniGamePicture("puzzle/backdrop", backdrop), 512, 384);
    std::string pieces;
    for (int n = 0; n < 16; ++n)
    {
        const int col = n % 4;
        const int row = n / 4;
        Canvas piece(120, 96);
        for (int y = 0; y < 96; ++y)
            for (int x = 0; x < 120; ++x)
                piece.mPixels[size_t(y) * 120 + x] = picture.mPixels[size_t(row * 96 + y) * 480 + col * 120 + x];
        pieces += "\n    " + MiniGameSprite("Piece" + std::to_string(n + 1),
                                            MiniGamePicture("puzzle/piece" + std::to_string(n + 1), piece),
                                            272 + col * 120 + 60, 120 + row * 96 + 48);
    }
    WriteText("data/layouts/puzzle_picture_layout.xml",
              "<?xml version=\"1.0\"?>\n<!-- Written by tools/makedata.cpp: do not edit. -->\n<AnimationDisplay>\n"
              "  <Repository>" + pieces + "\n  </Repository>\n" + MenuLayer("Background", {back}) +
                  "  <CustomDrawLayer id=\"GameLayer\"/>\n</AnimationDisplay>\n");
    WordGameStory("18_PuzzleIntro", "The Torn Postcard",
                  {"A postcard of the harbour lies torn in sixteen pieces.",
                   "Drag each piece onto its place in the frame; close enough, it snaps in."},
                  "Click to begin");
    Text("IDS_PUZZLE_GAME_HINT", "Corners first: their straight edges meet the frame.");
    Text("IDS_PUZZLE_GAME_DONE", "Click to go on");
}

// The shoot-out: a night street with seven gangsters behind cover, their muzzles, the heroine at
// the bottom left, and a "Hud" layer with the seven cartridges and the health bar (clipped).
void ShootOutData()
{
    Canvas backdrop(1024, 768);
    for (int y = 0; y < 768; ++y)
        backdrop.FillRect(0, y, 1024, 1, Mix({20, 24, 48}, {50, 44, 50}, y / 767.0));
    for (int i = 0; i < 6; ++i)
        backdrop.FillRect(20 + i * 170, 120 + (i % 3) * 30, 140, 420 - (i % 3) * 30, {40 + i * 4, 36, 44});
    backdrop.FillRect(0, 540, 1024, 90, {70, 64, 60});  // the street
    const std::string back = MiniGameSprite("backdrop", MiniGamePicture("shootout/backdrop", backdrop), 512, 384);
    Canvas crate(130, 70);
    crate.FillRect(0, 0, 130, 70, {120, 84, 44});
    crate.FillRect(6, 6, 118, 58, {150, 108, 60});
    const std::string cratePath = MiniGamePicture("shootout/crate", crate);
    Canvas gangster(70, 110);
    gangster.FillRect(12, 0, 46, 12, {20, 20, 24});      // the hat's crown
    gangster.FillRect(2, 12, 66, 6, {20, 20, 24});       // its brim
    gangster.FillCircle(35, 32, 16, {220, 180, 150});    // the face
    gangster.FillRect(10, 50, 50, 60, {60, 60, 70});     // the coat
    gangster.FillRect(56, 60, 14, 8, {30, 30, 30});      // the gun hand
    const std::string gangsterPath = MiniGamePicture("shootout/gangster", gangster);
    Canvas muzzle(8, 8);
    muzzle.FillCircle(4, 4, 3, {60, 60, 60});
    const std::string muzzlePath = MiniGamePicture("shootout/muzzle", muzzle);
    std::string repository;
    std::string street = back;
    std::string cover;  // drawn over the gangsters
    for (int n = 1; n <= 7; ++n)
    {
        const int x = 90 + (n - 1) * 140;
        const int y = 400 + (n % 2) * 60;
        repository += "\n    " + MiniGameSprite("Gangster" + std::to_string(n), gangsterPath, x, y - 40);
        street += "\n    " + MiniGameSprite("Gun" + std::to_string(n), muzzlePath, x + 33, y - 24);
        cover += (n > 1 ? "\n    " : "") + MiniGameSprite("Crate" + std::to_string(n), cratePath, x, y + 30);
    }
    Canvas heroine(120, 130);
    heroine.FillCircle(60, 40, 30, {230, 190, 160});
    heroine.FillRect(20, 70, 80, 60, {150, 40, 50});
    const std::string heroinePath = MiniGamePicture("shootout/heroine", heroine);
    Canvas bullet(14, 36);
    bullet.FillRect(2, 10, 10, 26, {200, 160, 60});
    bullet.FillCircle(7, 10, 5, {230, 200, 120});
    const std::string bulletPath = MiniGamePicture("shootout/bullet", bullet);
    Canvas bar(200, 12);
    for (int x = 0; x < 200; ++x)
        bar.FillRect(x, 0, 1, 12, Mix({200, 40, 40}, {60, 200, 60}, x / 199.0));
    std::string hud = MiniGameSprite("Vell", heroinePath, 80, 700) + "\n    " + MiniGameSprite("HealthBar", MiniGamePicture("shootout/health_bar", bar), 260, 700,
                                     " clip_rect=\"160,694,200,12\"");
    for (int n = 1; n <= 7; ++n)
        hud += "\n    " + MiniGameSprite("Bullet" + std::to_string(n), bulletPath, 420 + n * 22, 700);
    WriteText("data/layouts/shootout_layout.xml",
              "<?xml version=\"1.0\"?>\n<!-- Written by tools/makedata.cpp: do not edit. -->\n<AnimationDisplay>\n"
              "  <Repository>" + repository + "\n  </Repository>\n" + MenuLayer("Street", {street}) +
                  "  <CustomDrawLayer id=\"GameLayer\"/>\n" + MenuLayer("Cover", {cover}) + MenuLayer("Hud", {hud}) + "</AnimationDisplay>\n");

    LumoAnimation::ParticleParams smoke;
    smoke.mRate = 80;
    smoke.mLifetime = 0.2f;
    smoke.mLifeMin = 0.6f;
    smoke.mLifeMax = 1.2f;
    smoke.mSpread = 1.2f;
    smoke.mSpeedMin = 0.3f;
    smoke.mSpeedMax = 0.8f;
    smoke.mSizeStart = 0.6f;
    smoke.mSizeEnd = 2.0f;
    smoke.mRedStart = smoke.mGreenStart = smoke.mBlueStart = 0.6f;
    smoke.mRedEnd = smoke.mGreenEnd = smoke.mBlueEnd = 0.3f;
    smoke.mAlphaStart = 0.6f;
    smoke.mAlphaEnd = 0.0f;
    MiniGameParticle("small_shot_smoke.psi", smoke, 0, 0);
    LumoAnimation::ParticleParams fire = smoke;
    fire.mRate = 200;
    fire.mLifetime = 0.1f;
    fire.mLifeMin = 0.1f;
    fire.mLifeMax = 0.25f;
    fire.mSpeedMin = 1.5f;
    fire.mSpeedMax = 3.0f;
    fire.mSizeStart = 1.0f;
    fire.mSizeEnd = 0.2f;
    fire.mRedStart = 1.0f;
    fire.mGreenStart = 0.85f;
    fire.mBlueStart = 0.3f;
    fire.mRedEnd = 1.0f;
    fire.mGreenEnd = 0.3f;
    fire.mBlueEnd = 0.0f;
    fire.mAlphaStart = 1.0f;
    MiniGameParticle("shot_fire.psi", fire, 0, 0);

    WordGameStory("21_BonusIntro", "Showdown on Tallow Street",
                  {"The Ferrow gang waits behind the crates of Tallow Street.",
                   "Click a gangster to shoot before he fires. Seven shots, then the gun reloads by itself."},
                  "Click to begin");
    WordGameStory("22_BonusOutro", "Tallow Street Is Quiet", {"All seven are down. The street is safe again."},
                  "Click to return to the menu");
    WordGameStory("22_BonusLose", "Outgunned", {"The gang got the better of you this time. Try again from the menu."},
                  "Click to return to the menu");
    Text("IDS_SHOOTOUT_GAME_HINT", "Shoot the gangster who came up first: his shot comes soonest.");
}

void MiniGamesData()
{
    MiniGameParticles();
    AlchemyData();
    CodeBreakerData();
    MovieData();
    WordCrossData();
    PuzzleData();
    ShootOutData();
}
} // namespace

namespace
{
// The sample navigation level, Quarry Lane: three scenes (the lane, the gate, the yard), their
// hot spots, a crowbar to pick up and use on the gate, the archive behind it (a hidden-object
// room opened through a sparkle), a story of three pages and the sparkle's particle file.
// The size of the hot spots' labels painted on the backdrops.
constexpr int kSpotLabelPixels = 16;

// Even-odd fill of a polygon, with a frame where it meets the outside.
void FillPolygon(Canvas& canvas, const std::vector<SampleGame::Point>& points, Rgb colour)
{
    auto inside = [&points](double x, double y) {
        bool in = false;
        for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++)
        {
            const double xi = points[i].x, yi = points[i].y, xj = points[j].x, yj = points[j].y;
            if ((yi > y) != (yj > y) && x < xi + (xj - xi) * (y - yi) / (yj - yi))
                in = !in;
        }
        return in;
    };
    int minX = canvas.mWidth, maxX = 0, minY = canvas.mHeight, maxY = 0;
    for (const auto& [px, py] : points)
    {
        minX = std::max(0, std::min(minX, px));
        maxX = std::min(canvas.mWidth, std::max(maxX, px));
        minY = std::max(0, std::min(minY, py));
        maxY = std::min(canvas.mHeight, std::max(maxY, py));
    }
    for (int y = minY; y < maxY; ++y)
        for (int x = minX; x < maxX; ++x)
            if (inside(x + 0.5, y + 0.5))
            {
                const bool edge = !inside(x - 2.5, y + 0.5) || !inside(x + 3.5, y + 0.5) || !inside(x + 0.5, y - 2.5) ||
                                  !inside(x + 0.5, y + 3.5);
                canvas.Blend(x, y, edge ? Mix(colour, {0, 0, 0}, 0.5) : colour, 255);
            }
}

// The label's place, its centre: the middle of the polygon's box, or, where the label would not
// lie wholly on the polygon there (a bow tie crosses at its middle), the nearest place where it
// does, so that a click on the label is a click on the hot spot.
std::pair<int, int> LabelPlace(const std::vector<SampleGame::Point>& points, const std::string& label)
{
    int minX = 1 << 20, maxX = -(1 << 20), minY = 1 << 20, maxY = -(1 << 20);
    for (const auto& [x, y] : points)
    {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    const std::shared_ptr<Platform::SystemFont> face = OpenFace("DejaVu Sans", kSpotLabelPixels, true);
    const int halfWidth = (face ? face->TextWidth(label) : 0) / 2 + 3;
    const int halfHeight = kSpotLabelPixels / 2 + 2;
    auto fits = [&](int cx, int cy) {
        for (int y = cy - halfHeight; y <= cy + halfHeight; y += 2)
            for (int x = cx - halfWidth; x <= cx + halfWidth; x += 2)
                if (!SampleGame::HotSpotContains(points, x, y))
                    return false;
        return true;
    };
    const std::pair<int, int> middle = {(minX + maxX) / 2, (minY + maxY) / 2};
    if (fits(middle.first, middle.second))
        return middle;
    std::pair<int, int> best = middle;
    long long bestDistance = -1;
    for (int y = minY; y <= maxY; y += 2)
        for (int x = minX; x <= maxX; x += 2)
        {
            const long long distance = 1LL * (x - middle.first) * (x - middle.first) + 1LL * (y - middle.second) * (y - middle.second);
            if ((bestDistance < 0 || distance < bestDistance) && fits(x, y))
            {
                best = {x, y};
                bestDistance = distance;
            }
        }
    return best;
}

std::string NavLayerXML(const std::vector<SampleGame::HotSpot>& spots)
{
    std::string text = "<?xml version=\"1.0\"?>\n<!-- Written by tools/makedata.cpp: do not edit. -->\n<NavLayer>\n  <HotSpots>\n";
    for (const SampleGame::HotSpot& spot : spots)
    {
        text += "    <HotSpot action=\"" + spot.mAction + "\" mouseover_text=\"" + spot.mText + "\" cursor=\"" + spot.mCursor + "\">\n";
        for (const auto& [x, y] : spot.mPoints)
            text += "      <Point x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\"/>\n";
        text += "    </HotSpot>\n";
    }
    return text + "  </HotSpots>\n</NavLayer>\n";
}

std::string NavObject(const SampleGame::Thing& thing)
{
    Canvas canvas(thing.mWidth, thing.mHeight);
    DrawPanel(canvas, thing.mColour, Mix(thing.mColour, {0, 0, 0}, 0.4), Mix(thing.mColour, {255, 255, 255}, 0.4), thing.mCaption);
    WriteImage("images/levels/quarry_lane/" + thing.mName + ".png", canvas, Format::Png);
    return "  <CAnimationObject name=\"" + thing.mName + "\" path=\"images/levels/quarry_lane/" + thing.mName + "\" position=\"" +
           std::to_string(thing.mAt.x) + "," + std::to_string(thing.mAt.y) + "\"/>\n";
}

// A scene: its backdrop (sky, ground and the hot spots' features), its layout with its objects and
// its hot spots, written to the file the layout names or, without one, to "navlayers/<scene>.xml".
void NavScene(const SampleGame::Scene& scene)
{
    const std::string& name = scene.mName;
    Canvas backdrop(1024, 768);
    for (int y = 0; y < 768; ++y)
        backdrop.FillRect(0, y, 1024, 1,
                          y < 430 ? Mix(scene.mSky, {250, 200, 150}, y / 430.0) : Mix(scene.mGround, {20, 16, 12}, (y - 430) / 338.0));
    // Drawn last to first: where two overlap, the one the file lists first (which the hit
    // test picks) lies on top.
    for (auto it = scene.mSpots.rbegin(); it != scene.mSpots.rend(); ++it)
    {
        if (it->mLabel.empty())
            continue;
        FillPolygon(backdrop, it->mPoints, it->mColour);
        const auto [cx, cy] = LabelPlace(it->mPoints, it->mLabel);
        DrawTextLine(backdrop, it->mLabel, cx, cy + 6, kSpotLabelPixels, true, {250, 245, 230});
    }
    DrawSceneTitle(backdrop, "Quarry Lane: the " + name, {250, 240, 210});
    WriteImage("images/levels/quarry_lane/" + name + ".png", backdrop, Format::Png);
    const std::string spotsFile = scene.mNamesItsLayer ? "data/levels/" + name + "_spots.xml" : "navlayers/" + name + ".xml";
    WriteText(spotsFile, NavLayerXML(scene.mSpots));
    std::string objects;
    for (const SampleGame::Thing& thing : scene.mObjects)
        objects += NavObject(thing);
    WriteText("data/levels/" + name + ".xml",
              "<?xml version=\"1.0\"?>\n<!-- Written by tools/makedata.cpp: do not edit. -->\n<Room background_path=\"images/levels/quarry_lane/" +
                  name + "\"" + (scene.mNamesItsLayer ? " navlayer_path=\"" + spotsFile + "\"" : "") + ">\n" + objects + "</Room>\n");
}

void QuarryLaneStory()
{
    Canvas background(760, 520);
    DrawPanel(background, {236, 222, 190}, {206, 186, 146}, {120, 90, 50}, "");
    DrawTextLine(background, "The Tale of the Quarry Archive", 380, 56, 26, true, {90, 60, 30}, "DejaVu Serif");
    WriteImage("images/story/quarry_tale/background.png", background, Format::Png);
    const std::vector<std::string>& pages = SampleGame::SignStory();
    std::string layers = "  <Layer id=\"Background\" coordsystem=\"Screen\"><Layout>\n"
                         "    <Sprite name=\"Parchment\" path=\"images/story/quarry_tale/background.png\" position=\"512,330\"/>\n"
                         "  </Layout></Layer>\n";
    for (int page = 0; page < static_cast<int>(pages.size()); ++page)
    {
        Canvas text(640, 160);
        DrawTextBlock(text, pages[page], 40, 600, 22, {70, 46, 20});
        const std::string path = "images/story/quarry_tale/page" + std::to_string(page + 1) + ".png";
        WriteImage(path, text, Format::Png);
        layers += "  <Layer id=\"Page" + std::to_string(page + 1) + "\" coordsystem=\"Screen\"><Layout>\n"
                  "    <Sprite name=\"Text\" path=\"" + path + "\" position=\"512,420\"/>\n";
        if (page == 0)
        {
            // The first page's lantern flickers: its flame swells and dims in a loop.
            Canvas lantern(60, 90);
            lantern.FillRect(6, 10, 48, 74, {90, 70, 40});
            lantern.FillRect(12, 18, 36, 58, {40, 32, 24});
            WriteImage("images/story/quarry_tale/lantern.png", lantern, Format::Png);
            Canvas flame(40, 40);
            flame.FillCircle(20, 20, 16, {255, 190, 80});
            flame.FillCircle(20, 22, 9, {255, 245, 200});
            WriteImage("images/story/quarry_tale/flame.png", flame, Format::Png);
            auto frame = [](const char* time, const char* alpha, const char* scale, const char* extra) {
                return std::string("        <KeyFrame time=\"") + time + "\"><Frame target=\"Flame\" position=\"512,226\" alpha=\"" +
                       alpha + "\" scale_x=\"" + scale + "\" scale_y=\"" + scale + "\"/>" + extra + "</KeyFrame>\n";
            };
            layers += "    <Sprite name=\"Lantern\" path=\"images/story/quarry_tale/lantern.png\" position=\"512,220\"/>\n"
                      "    <Animation name=\"Flicker\">\n      <Sequences>\n      <Sequence id=\"Idle\">\n" +
                      frame("0", "255", "0.8", "") + frame("0.35", "150", "1.2", "") +
                      frame("0.7", "255", "0.8", "<Directive>!loop</Directive>") +
                      "      </Sequence>\n      </Sequences>\n"
                      "      <Sprite name=\"Flame\" path=\"images/story/quarry_tale/flame.png\" position=\"512,226\"/>\n"
                      "    </Animation>\n";
        }
        layers += "  </Layout></Layer>\n";
    }
    WriteText("data/story/quarry_tale.xml",
              "<?xml version=\"1.0\"?>\n<!-- Written by tools/makedata.cpp: do not edit. -->\n<AnimationDisplay>\n" + layers +
                  "</AnimationDisplay>\n");
}

// The sparkle of hot spots: small gold glints drifting up and fading.
void NavSparkle()
{
    Canvas glint(16, 16);
    glint.FillCircle(8, 8, 3, {255, 250, 220});
    glint.FillRect(7, 0, 2, 16, {255, 230, 150}, 160);
    glint.FillRect(0, 7, 16, 2, {255, 230, 150}, 160);
    WriteImage("images/particles/sparkle.png", glint, Format::Png);
    LumoAnimation::ParticleParams p;
    p.mRate = 20;
    p.mLifetime = -1.0f;
    p.mLifeMin = 0.6f;
    p.mLifeMax = 1.2f;
    p.mSpread = 1.2f;
    p.mSpeedMin = 0.2f;
    p.mSpeedMax = 0.6f;
    p.mSizeStart = 1.2f;
    p.mSizeEnd = 0.3f;
    p.mSizeVariation = 0.3f;
    p.mRedStart = p.mGreenStart = p.mAlphaStart = 1.0f;
    p.mBlueStart = 0.7f;
    p.mRedEnd = 1.0f;
    p.mGreenEnd = 0.8f;
    p.mBlueEnd = 0.3f;
    p.mAlphaEnd = 0.0f;
    LumoAnimation::ParticleFileWriter writer(p);
    writer.AddAdditive(true);
    writer.AddImageName("images/particles/sparkle");
    fs::create_directories(gRoot / "data/particles");
    Check(writer.Save((gRoot / "data/particles/nav_ho_scene.psi").string()), "data/particles/nav_ho_scene.psi");
}

// The archive behind the gate: a small hidden-object room of papers and tools.
void ArchiveRoomData()
{
    Canvas backdrop(1024, 768);
    backdrop.FillRect(0, 0, 1024, 768, {62, 60, 70});
    backdrop.FillRect(0, 540, 1024, 228, {84, 72, 60});
    for (int y = 120; y < 540; y += 140)
        backdrop.FillRect(60, y, 904, 14, {100, 80, 56});
    DrawSceneTitle(backdrop, SampleGame::HORooms()[0].mTitle, {230, 220, 200});
    WriteImage("images/rooms/archive_room/backdrop.png", backdrop, Format::Png);
    std::string objects;
    for (const SampleGame::Thing& thing : SampleGame::HORooms()[0].mThings)
    {
        Canvas canvas(thing.mWidth, thing.mHeight);
        DrawThing(canvas, thing);
        WriteImage("images/rooms/archive_room/" + thing.mName + ".png", canvas, Format::Png);
        objects += "  <CAnimationObject name=\"" + thing.mName + "\" path=\"images/rooms/archive_room/" + thing.mName +
                   "\" position=\"" + std::to_string(thing.mAt.x) + "," + std::to_string(thing.mAt.y) + "\"/>\n";
    }
    WriteText("data/rooms/archive_room.xml", "<?xml version=\"1.0\"?>\n<!-- Written by tools/makedata.cpp: do not edit. -->\n"
                                             "<Room background_path=\"images/rooms/archive_room/backdrop\" items_needed=\"" +
                                                 std::to_string(SampleGame::HORooms()[0].mItemsNeeded) + "\">\n" +
                                                 objects + "</Room>\n");
    WriteText("data/rooms/archive_room.lua", "-- Written by tools/makedata.cpp: do not edit.\n"
                                             "SetLayout('data/rooms/archive_room.xml')\n");
}

void QuarryLaneData()
{
    fs::remove_all(gRoot / "navlayers");
    // The caption is written from the screen's left edge: the text keeps its distance from it with
    // spaces of its own (held by the properties file as "&nbsp;").
    Text("LOC_QUARRY_LANE", "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;Quarry Lane, at dusk");
    const SampleGame::NavLevel& level = SampleGame::QuarryLane();
    std::string scenes;
    for (const SampleGame::Scene& scene : level.mScenes)
    {
        NavScene(scene);
        scenes += std::string(scenes.empty() ? "" : ", ") + scene.mName + " = 'data/levels/" + scene.mName + ".xml'";
    }
    Canvas crowbar(64, 64);
    crowbar.FillRect(8, 28, 48, 8, {140, 140, 150});
    crowbar.FillRect(48, 16, 8, 20, {140, 140, 150});
    WriteImage("images/items/crowbar.png", crowbar, Format::Png);
    QuarryLaneStory();
    NavSparkle();
    ArchiveRoomData();
    const std::string crowbarKey = SampleGame::Items()[0].mKey;
    const std::string keyKey = SampleGame::Items()[1].mKey;
    WriteText("data/levels/quarry_lane.lua",
              "-- Written by tools/makedata.cpp: do not edit.\n"
              "-- Quarry Lane: walk between the lane, the gate and the yard; read the signpost; take the crowbar\n"
              "-- from the yard and use it on the gate; the archive behind it and the net loft down the steps are\n"
              "-- hidden-object rooms. The archive's brass key opens the harbour office, whose door ends the\n"
              "-- level with the story of the quay.\n"
              "RequireModule('MasterLogic')\n"
              "ParseSceneTable{ " + scenes + " }\n" +
                  ShellsLua() +
                  "have_crowbar, gate_open, told, archive_done, loft_done = false, false, false, false, false\n"
                  "\n"
                  "-- What the scene shows of the level's progress; every scene load calls it.\n"
                  "function OnNavSceneLoaded()\n"
                  "  HideItem('gull')\n"
                  "  ActivateHotSpot('PickCrowbar', not have_crowbar)\n"
                  "  if have_crowbar then HideItem('crowbar') end\n"
                  "  -- What the player carries shows whenever the lane is shown again (after a room, on Continue).\n"
                  "  if (have_crowbar and not gate_open) or archive_done then OpenInventory() end\n"
                  "  ActivateHotSpot('OpenGate', not gate_open)\n"
                  "  -- The archive's door, the steps and the harbour say what a click does there now.\n"
                  "  ActivateHotSpot('EnterArchive', gate_open and not archive_done)\n"
                  "  ActivateHotSpot('ArchiveDone', archive_done)\n"
                  "  ActivateHotSpot('Steps', not loft_done)\n"
                  "  ActivateHotSpot('LoftDone', loft_done)\n"
                  "  ActivateHotSpot('HarbourShut', not (archive_done and loft_done))\n"
                  "  ActivateHotSpot('Harbour', archive_done and loft_done)\n"
                  "  if gate_open then HideItem('bars') end\n"
                  "  SetHOParticles('EnterArchive', gate_open and not archive_done)\n"
                  "  local lane, yard = GetProfileInt('Shells_Found_lane') > 0, GetProfileInt('Shells_Found_yard') > 0\n"
                  "  ActivateHotSpot('LaneShells', not lane)\n"
                  "  if lane then HideItem('lane_shells') end\n"
                  "  ActivateHotSpot('YardShells', not yard)\n"
                  "  if yard then HideItem('yard_shells') end\n"
                  "end\n"
                  "\n"
                  "Actions = {}\n"
                  "ParseActionTable{\n"
                  "  GoGate = function() SetScene('gate') end,\n"
                  "  GoYard = function() SetScene('yard') end,\n"
                  "  GoLane = function() SetScene('lane') end,\n"
                  "  ReadSign = function() OpenNavStory('data/story/quarry_tale.xml') end,\n"
                  "  Lookout = function() PlayMessage('The boards are nailed fast: no way up.') end,\n"
                  "  Steps = function() OpenHORoomEx('data/rooms/net_loft', BackFromLoft) end,\n"
                  "  LaneShells = function() " + ShellsFound("lane") + "; PlayMessage('Shells by the wall.'); OnNavSceneLoaded() end,\n"
                  "  YardShells = function() " + ShellsFound("yard") + "; PlayMessage('A heap of shells.'); OnNavSceneLoaded() end,\n"
                  "  PickCrowbar = function()\n"
                  "    have_crowbar = true\n"
                  "    AddToInventory('" + crowbarKey + "')\n"
                  "    OpenInventory()\n"
                  "    OnNavSceneLoaded()\n"
                  "  end,\n"
                  "  OpenGate = function()\n"
                  "    if not isSelected('" + crowbarKey + "') then\n"
                  "      PlayMessage('The gate is rusted shut.')\n"
                  "      if have_crowbar then OpenInventory() end\n"
                  "      return\n"
                  "    end\n"
                  "    gate_open = true\n"
                  "    RemoveFromInventory('" + crowbarKey + "')\n"
                  "    PlayMessage('The gate gives way.')\n"
                  "    OnNavSceneLoaded()\n"
                  "  end,\n"
                  "  EnterArchive = function() OpenHORoomEx('data/rooms/archive_room', 'BackFromArchive') end,\n"
                  "  Harbour = function() OpenREPRoomEx('data/rooms/harbour_office', BackFromOffice) end,\n"
                  "}\n"
                  "SetAction('Bell', function() PlayMessage('The bell only rattles.') end)\n"
                  "SetMouseEnterTable{ GoYard = function() ShowItem('gull') end }\n"
                  "SetMouseLeaveTable{ GoYard = function() HideItem('gull') end }\n"
                  "\n"
                  "function OnNavStoryFinished() told = true; PlayMessage('A crowbar in the yard...') end\n"
                  "-- Back from the rooms the level opened: their return messages name these.\n"
                  "function BackFromArchive()\n"
                  "  archive_done = true\n"
                  "  AddToInventory('" + keyKey + "')\n"
                  "  OpenInventory()\n"
                  "  " + ShellsFound("archive") + "\n"
                  "  PlayMessage('Among the papers: a brass key, and shells.')\n"
                  "  OnNavSceneLoaded()\n"
                  "end\n"
                  "function BackFromLoft()\n"
                  "  loft_done = true\n"
                  "  " + ShellsFound("loft") + "\n"
                  "  PlayMessage('The loft gave up its shells too.')\n"
                  "  OnNavSceneLoaded()\n"
                  "end\n"
                  "function BackFromOffice() ShowStoryDialog('data/stories/" + SampleGame::Stories()[0].mFile + "') end\n"
                  "function SaveState()\n"
                  "  return (have_crowbar and 'c' or '-') .. (gate_open and 'g' or '-') .. (told and 't' or '-') ..\n"
                  "    (archive_done and 'a' or '-') .. (loft_done and 'l' or '-')\n"
                  "end\n"
                  "function LoadState(s)\n"
                  "  have_crowbar, gate_open = s:sub(1, 1) == 'c', s:sub(2, 2) == 'g'\n"
                  "  told, archive_done, loft_done = s:sub(3, 3) == 't', s:sub(4, 4) == 'a', s:sub(5, 5) == 'l'\n"
                  "end\n"
                  "\n"
                  "SetLocationBug('LOC_QUARRY_LANE')\n"
                  "SetStartScene('" + level.mStart + "')\n");
}
} // namespace

namespace
{
// The second set of mini-games: the fuse box, cups and balls, lock picking and the line-up, each
// with every sprite its room binds at the places its rules name (the terminals' fixed centres,
// the pins' row at y 301, the pick at (555, 419)), their particle effects and texts.

// A soft round stroke from (x0, y0) to (x1, y1) on the canvas.
void MiniGameStroke(Canvas& canvas, double x0, double y0, double x1, double y1, double width, Rgb colour)
{
    const double dx = x1 - x0;
    const double dy = y1 - y0;
    const double length2 = std::max(dx * dx + dy * dy, 1e-9);
    for (int y = 0; y < canvas.mHeight; ++y)
        for (int x = 0; x < canvas.mWidth; ++x)
        {
            const double t = std::clamp(((x - x0) * dx + (y - y0) * dy) / length2, 0.0, 1.0);
            const double d = std::hypot(x - (x0 + t * dx), y - (y0 + t * dy));
            const double cover = std::clamp(width / 2 - d + 0.5, 0.0, 1.0);
            if (cover > 0)
                canvas.Blend(x, y, colour, static_cast<int>(255 * cover));
        }
}

std::string MiniGameLayout(const std::string& repository, const std::string& layers)
{
    return "<?xml version=\"1.0\"?>\n<!-- Written by tools/makedata.cpp: do not edit. -->\n<AnimationDisplay>\n"
           "  <Repository>\n" + repository + "  </Repository>\n" + layers + "</AnimationDisplay>\n";
}

void MiniGamesTwoParticles()
{
    LumoAnimation::ParticleParams sparks;
    sparks.mRate = 200;
    sparks.mLifetime = 0.4f;
    sparks.mLifeMin = 0.2f;
    sparks.mLifeMax = 0.6f;
    sparks.mSpread = 6.28f;
    sparks.mSpeedMin = 1.5f;
    sparks.mSpeedMax = 3.5f;
    sparks.mSizeStart = 0.8f;
    sparks.mSizeEnd = 0.2f;
    sparks.mRedStart = 0.7f;
    sparks.mGreenStart = 0.9f;
    sparks.mBlueStart = 1.0f;
    sparks.mAlphaStart = 1.0f;
    sparks.mRedEnd = 0.3f;
    sparks.mGreenEnd = 0.5f;
    sparks.mBlueEnd = 1.0f;
    sparks.mAlphaEnd = 0.0f;
    MiniGameParticle("fuse_sparks.psi", sparks, 0, 0);
    LumoAnimation::ParticleParams burn = sparks;
    burn.mRate = 50;
    burn.mLifetime = -1.0f;
    burn.mSpread = 0.8f;
    burn.mSpeedMin = 0.5f;
    burn.mSpeedMax = 1.2f;
    burn.mSizeStart = 1.2f;
    burn.mSizeEnd = 2.5f;
    burn.mRedStart = 1.0f;
    burn.mGreenStart = 0.5f;
    burn.mBlueStart = 0.1f;
    burn.mRedEnd = burn.mGreenEnd = burn.mBlueEnd = 0.2f;
    MiniGameParticle("burning_fuse.psi", burn, 0, 0);
    LumoAnimation::ParticleParams motes = sparks;
    motes.mRate = 8;
    motes.mLifetime = -1.0f;
    motes.mLifeMin = 3.0f;
    motes.mLifeMax = 6.0f;
    // Fast enough to drift apart over their life: slower, the additive motes pile up on the
    // emitter into one bright spot.
    motes.mSpeedMin = 0.3f;
    motes.mSpeedMax = 0.8f;
    motes.mSizeStart = motes.mSizeEnd = 0.3f;
    motes.mRedStart = motes.mGreenStart = motes.mBlueStart = 1.0f;
    motes.mRedEnd = motes.mGreenEnd = motes.mBlueEnd = 0.9f;
    motes.mAlphaStart = 0.35f;
    MiniGameParticle("cupsnballs_dust_motes.psi", motes, 512, 300);
    MiniGameParticle("silhuoette_dust_motes.psi", motes, 300, 400);
    LumoAnimation::ParticleParams smoke = motes;
    smoke.mRate = 12;
    smoke.mSpread = 0.5f;
    smoke.mSizeStart = 1.0f;
    smoke.mSizeEnd = 3.0f;
    smoke.mSpeedMin = 0.6f;
    smoke.mSpeedMax = 1.2f;
    smoke.mRedStart = smoke.mGreenStart = smoke.mBlueStart = 0.6f;
    smoke.mAlphaStart = 0.08f;
    // Above the table's far corner, clear of the HUD's Menu button.
    MiniGameParticle("cupsnballs_smoke.psi", smoke, 900, 250);
}

// Terminal centres and the twenty wires, straight ones first, then the diagonals.
const int kFuseTerminals[9][2] = {{483, 185}, {589, 185}, {693, 187}, {485, 316}, {591, 314},
                                  {694, 312}, {486, 446}, {592, 447}, {692, 444}};
const char* const kFuseWires[20] = {"c12", "c23", "c45", "c56", "c78", "c89", "c14", "c47", "c25", "c58",
                                    "c36", "c69", "c15", "c26", "c48", "c59", "c24", "c35", "c57", "c68"};

void FuseBoxData()
{
    Canvas backdrop(1024, 768);
    for (int y = 0; y < 768; ++y)
        backdrop.FillRect(0, y, 1024, 1, Mix({52, 56, 60}, {28, 30, 34}, y / 767.0));
    backdrop.FillRect(420, 120, 340, 390, {86, 90, 96});
    backdrop.FillRect(430, 130, 320, 370, {40, 44, 50});
    for (const auto& t : kFuseTerminals)
    {
        // A light face: the terminal's number stands on it, clear of the wires, which end at the ring.
        backdrop.FillCircle(t[0], t[1], 27, {150, 130, 90});
        backdrop.FillCircle(t[0], t[1], 19, {236, 226, 200});
    }
    RulesCard(backdrop, 24, 110, 372, 420, "The Fuse Box",
              "Lay a wire between two neighbouring terminals, along a row, a column or a diagonal: "
              "drag from one to the other, or click one and then the other. Click a wire to take it "
              "off. Each number says how many wires must end at its terminal. The switch tests the "
              "terminals one by one: a terminal with a wrong count burns out and loses all its wires, "
              "and that can spoil its neighbours too. So count every terminal before you throw the "
              "switch.");
    std::string back = MiniGameSprite("backdrop", MiniGamePicture("fusebox/backdrop", backdrop), 512, 384);
    Canvas scorch(340, 390);
    for (int i = 0; i < 9; ++i)
        scorch.FillCircle(kFuseTerminals[i][0] - 420, kFuseTerminals[i][1] - 120, 34, {20, 12, 6});
    back += "\n    " + MiniGameSprite("BurntFuses", MiniGamePicture("fusebox/burnt", scorch), 590, 315, " alpha=\"0\"");
    std::string wires;
    for (const char* name : kFuseWires)
    {
        const int* a = kFuseTerminals[name[1] - '1'];
        const int* b = kFuseTerminals[name[2] - '1'];
        const int x0 = std::min(a[0], b[0]) - 8;
        const int y0 = std::min(a[1], b[1]) - 8;
        Canvas wire(std::abs(a[0] - b[0]) + 16, std::abs(a[1] - b[1]) + 16);
        const double length = std::hypot(b[0] - a[0], b[1] - a[1]);
        const double ux = (b[0] - a[0]) / length * 21, uy = (b[1] - a[1]) / length * 21;
        const double ax = a[0] - x0 + ux, ay = a[1] - y0 + uy, bx = b[0] - x0 - ux, by = b[1] - y0 - uy;
        MiniGameStroke(wire, ax, ay, bx, by, 7, {200, 60, 40});
        MiniGameStroke(wire, ax, ay, bx, by, 3, {240, 150, 110});
        wires += (wires.empty() ? "" : "\n    ") +
                 MiniGameSprite(name, MiniGamePicture(std::string("fusebox/") + name, wire), x0 + wire.mWidth / 2.0,
                                y0 + wire.mHeight / 2.0, " visible=\"false\"");
    }
    std::string numbers;
    for (int i = 0; i < 9; ++i)
        numbers += (i ? "\n    " : "") + std::string("<TextSprite name=\"t") + std::to_string(i + 1) +
                   "\" position=\"" + std::to_string(kFuseTerminals[i][0] - 4) + "," +
                   std::to_string(kFuseTerminals[i][1] + 5) + "\" text=\"0\"/>";
    Canvas lever(60, 120);
    lever.FillRect(22, 10, 16, 100, {170, 170, 180});
    lever.FillCircle(30, 100, 20, {200, 40, 40});
    Canvas leverUp(60, 120);
    leverUp.FillRect(22, 10, 16, 100, {170, 170, 180});
    leverUp.FillCircle(30, 20, 20, {40, 200, 60});
    Canvas lamp(40, 40);
    lamp.FillCircle(20, 20, 16, {255, 40, 30});
    Canvas green(40, 40);
    green.FillCircle(20, 20, 16, {60, 255, 90});
    std::string panel = MiniGameSprite("Switch", MiniGamePicture("fusebox/switch", lever), 860, 320);
    panel += "\n    " + MiniGameSprite("SwitchOn", MiniGamePicture("fusebox/switch_on", leverUp), 860, 320,
                                       " visible=\"false\"");
    panel += "\n    " + MiniGameSprite("RedIncorrect", MiniGamePicture("fusebox/red", lamp), 860, 200,
                                       " visible=\"false\"");
    panel += "\n    " + MiniGameSprite("GreenCorrect", MiniGamePicture("fusebox/green", green), 860, 440,
                                       " visible=\"false\"");
    Canvas loose(100, 8);
    loose.FillRect(0, 1, 100, 6, {240, 200, 80});
    const std::string repository =
        "    " + MiniGameSprite("HorzWire", MiniGamePicture("fusebox/horz_wire", loose), 0, 0) + "\n";
    WriteText("data/layouts/connect_fuse_box_layout.xml",
              MiniGameLayout(repository, MenuLayer("Background", {back}) + MenuLayer("Wires", {wires}) +
                                             MenuLayer("Numbers", {numbers}) + MenuLayer("Panel", {panel}) +
                                             "  <CustomDrawLayer id=\"GameLayer\"/>\n"));
    Text("IDS_FUSEBOX_GAME_HINT", "Each number tells how many wires end at that terminal; the centre one "
                                  "reaches all eight neighbours. One wrong count burns its terminal and its wires.");
}

void CupsData()
{
    Canvas table(1024, 768);
    for (int y = 0; y < 768; ++y)
        table.FillRect(0, y, 1024, 1, Mix({70, 40, 24}, {30, 16, 10}, y / 767.0));
    table.FillRect(200, 300, 624, 200, {40, 90, 50});
    const std::string back = MiniGameSprite("backdrop", MiniGamePicture("cups/table", table), 512, 384);
    Canvas closed(90, 100);
    closed.FillRect(15, 10, 60, 80, {170, 110, 60});
    closed.FillRect(8, 84, 74, 12, {140, 90, 50});
    Canvas ball(30, 30);
    ball.FillCircle(15, 15, 13, {230, 40, 40});
    std::string repository = "    " + MiniGameSprite("CupClosed", MiniGamePicture("cups/cup_closed", closed), 0, 0) +
                             "\n    " + MiniGameSprite("Ball", MiniGamePicture("cups/ball", ball), 0, 0) + "\n";
    const char* const tilts[] = {"CupOpenLeft", "CupOpenMiddle", "CupOpenRight"};
    for (int i = 0; i < 3; ++i)
    {
        Canvas open(90, 100);
        open.FillRect(15 + (i - 1) * 8, 0, 60, 70, {180, 120, 70});
        repository += "    " + MiniGameSprite(tilts[i], MiniGamePicture("cups/" + Lower(tilts[i]), open), 0, 0) + "\n";
    }
    repository += "    " + MiniGameSprite("StoryOverlay",
                                          MiniGameStory("cups/story", "The Fairground Dealer",
                                                        "Watch the cup with the ball. Click to start a round, then "
                                                        "click the cup you think hides it. Three right in a row win; "
                                                        "three wrong end the game."),
                                          512, 384) + "\n";
    repository += "    " + MiniGameSprite("StoryOverlay2",
                                          MiniGameStory("cups/closing", "The Dealer Packs Up",
                                                        "The dealer folds his table and tips his hat.",
                                                        "Click to go on"),
                                          512, 384) + "\n";
    // The dealer stands between the Hint button (to x 118) and his line, which the room writes in
    // black into (212, 670, 598, 69) over the drawer: his speech panel lies under it.
    Canvas dealer(700, 180);
    dealer.FillCircle(40, 30, 28, {220, 180, 150});
    dealer.FillRect(6, 64, 68, 116, {60, 40, 90});
    dealer.FillRect(84, 84, 616, 84, {120, 90, 50});
    dealer.FillRect(86, 86, 612, 80, {236, 222, 188});
    for (int i = 0; i < 10; ++i)
        dealer.FillRect(76 + i, 116 - i, 1, 2 * i + 2, {236, 222, 188});
    const std::string dealerSprite = MiniGameSprite("dealer", MiniGamePicture("cups/dealer", dealer), 472, 670);
    WriteText("data/layouts/cupsnballs_layout.xml",
              MiniGameLayout(repository, MenuLayer("Background", {back}) + "  <CustomDrawLayer id=\"GameLayer\"/>\n" +
                                             MenuLayer("Dealer", {dealerSprite})));
    Text("IDS_CUPSNBALLS_GAME_HINT", "Keep your eye on one cup only; the ball never jumps.");
    Text("CNB_GAME_START", "Step up! Click when you are ready and watch the ball.");
    Text("CNB_GAME_WATCH_CLOSELY", "Watch closely now...");
    Text("CNB_GAME_WIN_1", "Lucky guess. Again?");
    Text("CNB_GAME_WIN_2", "Two in a row! Once more.");
    Text("CNB_GAME_WIN_3", "Three! You have sharp eyes.");
    Text("CNB_GAME_LOSE_1", "Not that one. Try again.");
    Text("CNB_GAME_LOSE_2", "Wrong again! Slower this time.");
    Text("CNB_GAME_LOSE_3", "Three misses. The game is over.");
}

void LockPickingData()
{
    Canvas lock(1024, 768);
    for (int y = 0; y < 768; ++y)
        lock.FillRect(0, y, 1024, 1, Mix({60, 50, 36}, {24, 20, 14}, y / 767.0));
    lock.FillRect(560, 180, 240, 200, {170, 150, 90});
    lock.FillRect(570, 300, 220, 40, {90, 76, 50});
    // The line a set pin's band stands at: 48 or 50 pixels above its rest at 301.
    lock.FillRect(560, 249, 240, 5, {240, 200, 80});
    DrawTextLine(lock, "set", 536, 257, 14, true, {240, 200, 80});
    RulesCard(lock, 24, 140, 372, 400, "The Pin Lock",
              "Each of the seven pins must stand with its dark band on the gold line. Click a pin to "
              "push it one step up; click it once more when it is set and it drops. Pushing a pin "
              "knocks down every pin that must be set after it, so the pins go up in one order: the "
              "first knocks all the others down, the last knocks none. Set all seven in that order "
              "and the lock opens.");
    const std::string back = MiniGameSprite("backdrop", MiniGamePicture("lockpicking/lock", lock), 512, 384);
    Canvas pin(18, 60);
    pin.FillRect(3, 0, 12, 60, {210, 200, 160});
    pin.FillRect(3, 28, 12, 3, {90, 80, 60});
    // The pick is drawn centred 178 pixels left of the pointer at y 419, clear of the rules: it
    // rises from its grip, right of the rules card, to its tip under the pin at the pointer
    // (just below the pins' rest, which ends at y 331).
    Canvas pick(360, 240);
    auto stroke = [&pick](double x0, double y0, double x1, double y1, double radius, Rgb colour) {
        for (int i = 0; i <= 200; ++i)
            pick.FillCircle(x0 + (x1 - x0) * i / 200.0, y0 + (y1 - y0) * i / 200.0, radius, colour);
    };
    stroke(206, 226, 262, 154, 7, {90, 60, 40});       // the grip
    stroke(262, 154, 350, 42, 3, {190, 190, 200});     // the shaft
    stroke(350, 42, 356, 30, 3, {210, 210, 220});      // the hook
    const std::string repository =
        "    " + MiniGameSprite("Pin", MiniGamePicture("lockpicking/pin", pin), 0, 0) + "\n    " +
        MiniGameSprite("Pick", MiniGamePicture("lockpicking/pick", pick), 0, 0) + "\n";
    WriteText("data/layouts/lockpicking_layout.xml",
              MiniGameLayout(repository, MenuLayer("Background", {back}) + "  <CustomDrawLayer id=\"GameLayer\"/>\n"));
    Text("IDS_LOCKPICKING_GAME_HINT", "A pin only counts with its band on the gold line, not above or below. "
                                      "Push a pin while others stand raised: the ones that fall come after it.");
}

// Sixteen figures, each its own head, hair and shoulders, on a clear ground so that drawn in black
// they make a silhouette.
void LineUpData()
{
    Canvas desk(1024, 768);
    for (int y = 0; y < 768; ++y)
        desk.FillRect(0, y, 1024, 1, Mix({50, 44, 40}, {20, 18, 16}, y / 767.0));
    desk.FillRect(60, 60, 300, 260, {30, 30, 30});    // the monitor
    desk.FillRect(90, 340, 840, 270, {230, 222, 200}); // the book, above the HUD
    desk.FillRect(508, 340, 4, 270, {120, 110, 90});
    RulesCard(desk, 400, 40, 560, 270, "The Line-up",
              "The screen shows the shape of the one we are after. Turn the pages of the book with the "
              "arrows at its edges and click the photograph that matches the shape. A wrong pick "
              "makes the shape darker and easier to read.");
    std::string back = MiniGameSprite("backdrop", MiniGamePicture("lineup/desk", desk), 512, 384);
    const char* const names[] = {"Suspect1", "Suspect2", "Suspect3", "Suspect4", "Suspect5", "Suspect6",
                                 "Suspect7", "Andrew",   "Vell",     "PoliceMan", "Chief",   "RandSuspect1",
                                 "RandSuspect2", "RandSuspect3", "RandSuspect4", "RandSuspect5"};
    std::string repository;
    for (int i = 0; i < 16; ++i)
    {
        Canvas mug(160, 200);
        const int head = 30 + (i * 7) % 16;
        const int neck = 100 - (i * 5) % 20;
        const Rgb skin = Mix({230, 190, 160}, {140, 100, 70}, (i % 5) / 4.0);
        mug.FillRect(20 + (i % 4) * 5, neck + 30, 120 - (i % 4) * 10, 200 - neck - 30, Mix({40, 60, 120}, {120, 40, 40}, (i % 3) / 2.0));
        mug.FillCircle(80, neck - head / 2, head, skin);
        if (i % 3 == 0)
            mug.FillRect(80 - head, neck - head * 3 / 2 - 6, head * 2, 14, {40, 30, 20});  // a hat brim
        if (i % 4 == 1)
            mug.FillCircle(80 - head, neck - head / 2, 10, {90, 60, 30});  // an ear of hair
        repository += "    " + MiniGameSprite(names[i], MiniGamePicture("lineup/" + Lower(names[i]), mug), 0, 0) + "\n";
    }
    for (int s = 0; s < 3; ++s)
    {
        Canvas screen(300, 260);
        for (int y = 0; y < 260; y += 2)
            screen.FillRect(0, y, 300, 1, {80 + 20 * s, 120 + 20 * s, 90 + 10 * s}, 60);
        repository += "    " + MiniGameSprite("Screen" + std::to_string(s + 1),
                                              MiniGamePicture("lineup/screen" + std::to_string(s + 1), screen), 0, 0) +
                      "\n";
    }
    std::string marks = MiniGameSprite("SilhouettePos", "", 210, 190, " clip_rect=\"60,60,300,260\"");
    marks += "\n    " + MiniGameSprite("ScreenPos", "", 210, 190);
    const int places[4][2] = {{200, 475}, {400, 475}, {620, 475}, {820, 475}};
    for (int i = 0; i < 4; ++i)
        marks += "\n    " + MiniGameSprite("MugPos" + std::to_string(i + 1), "", places[i][0], places[i][1]);
    marks += "\n    " + MiniGameSprite("LeftPageRect", "", 60, 475, " clip_rect=\"30,395,50,160\"");
    marks += "\n    " + MiniGameSprite("RightPageRect", "", 960, 475, " clip_rect=\"944,395,50,160\"");
    Canvas arrow(40, 60);
    for (int y = 0; y < 60; ++y)
        arrow.FillRect(0, y, 40 - std::abs(30 - y) * 40 / 30, 1, {200, 170, 90});
    Canvas leftArrow(40, 60);
    for (int y = 0; y < 60; ++y)
    {
        const int w = 40 - std::abs(30 - y) * 40 / 30;
        leftArrow.FillRect(40 - w, y, w, 1, {200, 170, 90});
    }
    marks += "\n    " + MiniGameSprite("LeftButton", MiniGamePicture("lineup/left", leftArrow), 55, 475);
    marks += "\n    " + MiniGameSprite("RightButton", MiniGamePicture("lineup/right", arrow), 969, 475);
    WriteText("data/layouts/silhouette_layout.xml",
              MiniGameLayout(repository, MenuLayer("Background", {back, marks}) +
                                             "  <CustomDrawLayer id=\"GameLayer\"/>\n"));
    Text("IDS_SILHOUETTE_GAME_HINT", "Compare the hat, the hair and the shoulders. Each wrong pick makes the "
                                     "shape on the screen clearer.");
}

void MiniGamesTwoData()
{
    MiniGamesTwoParticles();
    FuseBoxData();
    CupsData();
    LockPickingData();
    LineUpData();
}
} // namespace

namespace
{
// Between the levels: the story folder's layout and pages, the journal of every level's pages,
// two movies, and the credits' picture, burning-letter effect, titles and names.

// A parchment page with a little scene and its caption.
Canvas StoryPage(int number, const std::string& caption, Rgb sky)
{
    Canvas page(420, 600);
    DrawPanel(page, kParchmentTop, kParchmentBottom, {120, 90, 50}, "");
    Canvas scene(360, 300);
    for (int y = 0; y < 300; ++y)
        scene.FillRect(0, y, 360, 1, Mix(sky, {20, 20, 40}, y / 299.0));
    scene.FillCircle(60 + number * 45, 70, 22, {250, 235, 180});
    for (int i = 0; i < 5; ++i)
        scene.FillRect(20 + i * 68, 180 - (i * 37 + number * 11) % 60, 50, 120 + (i * 37 + number * 11) % 60, {30, 26, 36});
    scene.FillRect(0, 270, 360, 30, {60, 70, 90});
    MenuFrame(scene, 0, 0, 360, 300, {90, 70, 40});
    MenuPaste(page, scene, 30, 40);
    DrawTextLine(page, "Page " + std::to_string(number), 210, 390, 18, true, kInk, "DejaVu Serif");
    DrawTextBlock(page, caption, 430, 340, 16, kInk);
    return page;
}

std::string StorySprite(const std::string& name, const std::string& path, int x, int y, const std::string& children = "")
{
    std::string sprite = "<Sprite name=\"" + name + "\"" + (path.empty() ? "" : " path=\"" + path + "\"") +
                         " position=\"" + std::to_string(x) + "," + std::to_string(y) + "\"";
    return children.empty() ? sprite + "/>" : sprite + ">" + children + "</Sprite>";
}

// Key frame of the page turn: the front leaf folds to the spine, the back leaf unfolds from it.
std::string TurnFrame(const char* time, const char* front, const char* back, const char* extra = "")
{
    return std::string("<KeyFrame time=\"") + time + "\"><Frame target=\"FrontPage\" scale_x=\"" + front +
           "\"/><Frame target=\"BackPage\" scale_x=\"" + back + "\"/>" + extra + "</KeyFrame>";
}

void StoryFolderData()
{
    // Each story's pages, numbered through the game; the journal holds them all by level.
    const Rgb skies[] = {{40, 60, 110}, {70, 50, 90}, {30, 70, 80}, {90, 70, 60}, {50, 40, 70}, {60, 60, 60}};
    const std::string header = "<?xml version=\"1.0\"?>\n<!-- Written by tools/makedata.cpp: do not edit. -->\n";
    std::string journal;
    int number = 1;
    for (const SampleGame::Story& entry : SampleGame::Stories())
    {
        std::string story;
        for (const std::string& caption : entry.mPages)
        {
            const std::string path = "images/story/page_" + std::to_string(number);
            WriteImage(path + ".png", StoryPage(number, caption, skies[(number - 1) % 6]), Format::Png);
            // The pages are written in varied letter case: the dialog takes any.
            story += std::string("  <") + (number % 2 == 0 ? "page" : "Page") + " path=\"" + path + "\"/>\n";
            journal += "  <Page level=\"" + std::to_string(entry.mLevel) + "\" path=\"" + path + "\"/>\n";
            ++number;
        }
        WriteText("data/stories/" + entry.mFile, header + "<Story>\n" + story + "</Story>\n");
    }
    WriteText("data/dialogs/MasterStoryFile.xml", header + "<Journal>\n" + journal + "</Journal>\n");

    Canvas folder(960, 680);
    DrawPanel(folder, {110, 70, 40}, {60, 36, 20}, {200, 160, 90}, "");
    folder.FillRect(476, 20, 8, 640, {40, 24, 12});
    const std::string folderPicture = MenuPicture("images/story/folder", folder);
    Canvas blank(420, 600);
    DrawPanel(blank, kParchmentTop, kParchmentBottom, {120, 90, 50}, "");
    const std::string blankPage = MenuPicture("images/story/blank_page", blank);
    // The folder shows one page at a time, on the right; the left holds the backs of the leaves
    // already turned, and the leaf that turns over lands there looking the same.
    Canvas lining(420, 600);
    DrawPanel(lining, kParchmentTop, kParchmentBottom, {120, 90, 50}, "");
    MenuFrame(lining, 40, 40, 340, 520, {160, 130, 90});
    DrawTextLine(lining, "Vell Ashmund", 210, 270, 30, true, {120, 90, 50}, "DejaVu Serif");
    DrawTextLine(lining, "from the harbour casebook", 210, 310, 16, false, {130, 100, 60}, "DejaVu Serif");
    const std::string liningPage = MenuPicture("images/story/lining_page", lining);
    auto button = [](const char* file, const char* caption) {
        Canvas canvas(120, 40);
        DrawPanel(canvas, {120, 90, 50}, {70, 50, 25}, {240, 210, 140}, "");
        DrawTextLine(canvas, caption, 60, 26, 16, true, {250, 240, 215});
        return MenuPicture(std::string("images/story/") + file, canvas);
    };
    const std::string next = button("next_button", "Next"), back = button("back_button", "Back"),
                      skip = button("skip_button", "Skip");

    // Pages sit 225 pixels either side of the spine; the leaves turn about it. The page being read
    // and the pages under it lie on the right; the turning leaf's back (no page of the story on it)
    // unfolds on the left over the lining. The skip button lies below the folder (its rim ends at
    // y 724 on the screen): the margin under the pages is no taller than the button.
    const std::string placeholder = StorySprite("_placeholder", blankPage, 225, 0);
    const std::string tree = StorySprite(
        "_root", "", 512, 384,
        StorySprite("Folder", folderPicture, 0, 0,
                    StorySprite("Lining", liningPage, -225, 0) + StorySprite("innerPage", "", 0, 0, placeholder) +
                        StorySprite("SkipButton", skip, 380, 362)) +
            StorySprite("NextPage", "", 0, 0, placeholder) +
            StorySprite("BackPage", "", 0, 0, StorySprite("Leaf", liningPage, -225, 0)) +
            StorySprite("FrontPage", "", 0, 0,
                        placeholder + StorySprite("NextButton", next, 365, 250) +
                            StorySprite("BackButton", back, 85, 250)));
    // "Idle" stops at once: the folder lies still from the start. "next" swaps the page under the
    // fold half way and ends with "anim_done" on its stopping frame.
    const std::string sequences =
        "<Sequences>"
        "<Sequence id=\"Idle\">" + TurnFrame("0", "1", "0") + TurnFrame("0.01", "1", "0", "<Directive>!stop</Directive>") +
        "</Sequence>"
        "<Sequence id=\"next\">" + TurnFrame("0", "1", "0") + TurnFrame("0.3", "0", "0", "<Script>swap</Script>") +
        TurnFrame("0.6", "0", "1") +
        TurnFrame("0.61", "1", "0", "<Script>anim_done</Script><Directive>!stop</Directive>") +
        "</Sequence></Sequences>";
    WriteText("data/layouts/story_dialog_layout.xml",
              header + "<AnimationDisplay>\n  <Layer id=\"FolderLayer\" coordsystem=\"Screen\"><Layout>\n    "
                       "<Animation id=\"folder\">" + sequences + tree + "</Animation>\n  </Layout></Layer>\n" +
                  "</AnimationDisplay>\n");
}

void MoviesData()
{
    // Drawn in the part of the movie format our player plays (tools/SampleMovies.h).
    WriteBytes("data/movies/harbour_intro.swf", SampleMovies::HarbourIntro());  // 4 s
    WriteBytes("data/movies/end_credits.swf", SampleMovies::EndCredits());      // 9 s
}

void CreditsData()
{
    Canvas back(1024, 768);
    for (int y = 0; y < 768; ++y)
        back.FillRect(0, y, 1024, 1, Mix({10, 8, 20}, {40, 20, 16}, y / 767.0));
    // The names fly in from beyond the right edge and out beyond the left one, through the middle
    // of the screen: a band runs there from edge to edge, and the frames stand above and below it.
    const Rgb gilt = {150, 110, 60};
    MenuFrame(back, 40, 40, 944, 260, gilt);
    MenuFrame(back, 40, 468, 944, 260, gilt);
    back.FillRect(0, 318, 1024, 132, {60, 36, 22}, 110);
    back.FillRect(0, 316, 1024, 2, gilt);
    back.FillRect(0, 450, 1024, 2, gilt);
    DrawTextLine(back, "Vell Ashmund", 512, 130, 48, true, {200, 160, 90}, "DejaVu Serif");
    DrawTextLine(back, "Click to return", 512, 700, 16, false, {150, 130, 110});
    WriteImage("images/credits.png", back, Format::Png);

    // Letter-shaped sparks: the letter itself, tinted from pale gold to a dying red, rising.
    std::vector<uint8_t> psi(4, 0);
    auto putFloat = [&psi](float value) {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        PutLE(psi, bits, 4);
    };
    PutLE(psi, 20, 4);  // particles per second
    for (float value : {-1.0f, 0.6f, 1.2f, 0.0f, 0.6f})  // endless; life; straight up, a narrow cone
        putFloat(value);
    PutLE(psi, 0, 4);  // not aligned
    for (float value : {0.4f, 1.2f, -0.05f, -0.02f, 0.0f, 0.0f, 0.0f, 0.0f,  // speed, gravity, radial, tangential
                        1.0f, 0.6f, 0.3f, 0.0f, 0.0f, 0.0f,                   // size, spin
                        1.0f, 0.85f, 0.45f, 0.9f, 0.9f, 0.15f, 0.0f, 0.0f,    // colour and alpha, start and end
                        0.2f, 0.1f})
        putFloat(value);
    WriteBytes("data/particles/burning_letter.psi", psi);

    const char* const titles[][3] = {{"IDS_GAME_PRODUCER", "Producer", "Orla Venmarch"},
                                     {"IDS_GAME_DESIGN", "Game Design", "Tobin Quillsby"},
                                     {"IDS_GAME_ARTIST", "Art", "Maren Ashdowe"},
                                     {"IDS_GAME_PROGRAMMER", "Programming", "Pell Harrowgate"},
                                     {"IDS_GAME_TESTER", "Testing", "Idris Fenwoole"}};
    for (const auto& line : titles)
    {
        Text(line[0], line[1]);
        Text(std::string(line[0]) + "_NAME", line[2]);
    }
    const char* const thanks[] = {"The Lamplighters", "Quarry Lane Choir", "Harbour Gulls", "Net Loft Crew",
                                  "Tide Table Club", "Wren Oddmarsh"};
    int index = 1;
    for (const char* name : thanks)
        Text("IDS_CREDITS_HIDDEN_NAME_" + std::to_string(index++), name);
}

void BetweenLevelsData()
{
    StoryFolderData();
    MoviesData();
    CreditsData();
}
} // namespace

namespace
{
// The texts the code reads that no screen's own data writes: the navigation rooms' directive
// words, the room buttons' captions, the framework dialogs' buttons and the framework's error
// and question texts. A text that ends where a name or a cause is appended keeps its blank
// ("&nbsp;": the reader trims plain blanks at the ends).
void SharedTextsData()
{
    Text("GO_DIRECTIVE", "Go");
    Text("USE_DIRECTIVE", "Use");
    Text("ON_DIRECTIVE", "on");
    Text("PICKUP_DIRECTIVE", "Pick up");
    Text("IDS_MENU_BUTTON_OVER", "Menu");
    Text("IDS_HINT_BUTTON_OVER", "Hint");
    Text("IDS_PAUSED", "Paused!");
    Text("ID_OK", "OK");
    Text("ID_CANCEL", "Cancel");
    Text("ID_YES", "Yes");
    Text("ID_NO", "No");
    Text("FAILED_INIT_DIRECTDRAW", "The display could not be set up:&nbsp;");
    Text("PLEASE_SET_COLOR_DEPTH", "Please set your desktop colour depth to 16 bit.");
    Text("UNABLE_OPEN_PROPERTIES", "Unable to open the properties file&nbsp;");
    Text("PROPERTIES_SIG_FAILED", "Signature check failed on&nbsp;");
    Text("INVALID_COMMANDLINE_PARAM", "Invalid command line parameter:&nbsp;");
    Text("HARDWARE_ACCEL_CONFIRMATION", "Hardware Acceleration Confirmation");
    Text("HARDWARE_ACCEL_SWITCHED_ON", "Hardware Acceleration was switched on during this session.&cr;"
                                       "If this made the game slower, it should be switched off.&cr;"
                                       "Would you like to keep Hardware Acceleration switched on?");
    Text("HARDWARE_ACCEL_NOT_WORKING", "Hardware Acceleration may not have worked correctly during this session.&cr;"
                                       "If you noticed drawing faults, you may want to switch it off.&cr;"
                                       "Would you like to keep Hardware Acceleration switched on?");
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    gRoot = argv[1];
    // The folders are the generator's own: what an older run wrote and this one does not goes.
    for (const char* folder : {"images", "sounds", "fonts", "music", "data"})
        fs::remove_all(gRoot / folder);
    fs::remove(gRoot / "splash_1024x768.png");

    gManifest = "<?xml version=\"1.0\"?>\n<!-- Written by tools/makedata.cpp: do not edit. -->\n<ResourceManifest>\n";
    InitGroup();
    GameGroup();
    MenuGroups();
    RoomGuiGroup();
    gManifest += "</ResourceManifest>\n";
    WriteText("properties/resources.xml", gManifest);
    WriteModule("music/title.mod");
    StartupData();
    StoreDictionaries();
    GameScript();
    MenuScreensData();
    RoomTestData();
    HintAndInventoryData();
    NetLoftData();
    HarbourOfficeData();
    RestRoomsData();
    MiniGamesData();
    QuarryLaneData();
    EditorToolsData();
    MiniGamesTwoData();
    BetweenLevelsData();
    SharedTextsData();
    WriteText("properties/default.xml", "<?xml version=\"1.0\"?>\n<!-- Written by tools/makedata.cpp: do not edit. -->\n"
                                        "<Properties>\n" + gTexts + "</Properties>\n");
    return gOk ? 0 : 1;
}

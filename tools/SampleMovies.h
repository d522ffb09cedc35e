#pragma once

#include "tools/MovieWriter.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

// The sample game's movies: a harbour at dusk before the mini-games, and the closing credits.
// Both hold shapes in motion, a bitmap, text drawn as shapes, a sprite with its own timeline and
// one command to the host.
namespace SampleMovies
{
using MovieWriter::ColorTransform;
using MovieWriter::Matrix;
using MovieWriter::Shape;
using MovieWriter::Timeline;

constexpr int kTwips = 20;

// Capital letters on a 5 × 7 grid, rows from the top.
inline const char* Glyph(char c)
{
    static const char* const kLetters[26] = {
        "01110100011000111111100011000110001", "11110100011000111110100011000111110",
        "01110100011000010000100001000101110", "11110100011000110001100011000111110",
        "11111100001000011110100001000011111", "11111100001000011110100001000010000",
        "01110100011000010111100011000101111", "10001100011000111111100011000110001",
        "01110001000010000100001000010001110", "00111000100001000010000101001001100",
        "10001100101010011000101001001010001", "10000100001000010000100001000011111",
        "10001110111010110101100011000110001", "10001100011100110101100111000110001",
        "01110100011000110001100011000101110", "11110100011000111110100001000010000",
        "01110100011000110001101011001001101", "11110100011000111110101001001010001",
        "01111100001000001110000010000111110", "11111001000010000100001000010000100",
        "10001100011000110001100011000101110", "10001100011000110001100010101000100",
        "10001100011000110101101011010101010", "10001100010101000100010101000110001",
        "10001100010101000100001000010000100", "11111000010001000100010001000011111",
    };
    return c >= 'A' && c <= 'Z' ? kLetters[c - 'A'] : nullptr;
}

// The text's lit cells as bars of one fill, its top left at (x, y), `cell` twips a square.
inline void Text(Shape& shape, const std::string& text, int x, int y, int cell)
{
    for (char c : text)
    {
        if (const char* glyph = Glyph(c))
        {
            // Each run of lit cells in a row is one bar.
            for (int row = 0; row < 7; ++row)
            {
                for (int column = 0; column < 5;)
                {
                    int end = column;
                    while (end < 5 && glyph[row * 5 + end] == '1')
                        ++end;
                    if (end > column)
                        shape.Rect(x + column * cell, y + row * cell, (end - column) * cell, cell);
                    column = end + 1;
                }
            }
        }
        x += 6 * cell;
    }
}

inline int TextWidth(const std::string& text, int cell)
{
    return static_cast<int>(text.size()) * 6 * cell - cell;
}

// A harbour crest: a gold ring and anchor-like bar on blue, with a fading rim.
inline std::vector<uint32_t> CrestPixels(int size)
{
    std::vector<uint32_t> pixels;
    for (int y = 0; y < size; ++y)
    {
        for (int x = 0; x < size; ++x)
        {
            const double dx = x + 0.5 - size / 2.0, dy = y + 0.5 - size / 2.0;
            const double r = std::sqrt(dx * dx + dy * dy) / (size / 2.0);
            uint32_t color = 0xFF22467A;
            if ((r > 0.55 && r < 0.75) || (std::fabs(dx) < size / 16.0 && std::fabs(dy) < size / 3.0))
                color = 0xFFE8B84A;
            if (r > 0.95)
                color = 0x80102030;
            pixels.push_back(color);
        }
    }
    return pixels;
}

// A rectangle of width × height pixels filled with the crest, `scale` pixels a crest pixel.
inline int CrestShape(MovieWriter::Movie& movie, int scale, bool repeat, int width, int height)
{
    const int crestId = movie.DefineBitmap(32, 32, CrestPixels(32));
    Shape shape;
    Matrix matrix;
    matrix.mA = matrix.mD = scale * kTwips;
    shape.Styles(0, shape.BitmapFill(crestId, matrix, repeat), 0);
    shape.Rect(0, 0, width * kTwips, height * kTwips);
    return movie.DefineShape(shape);
}

inline std::vector<uint8_t> HarbourIntro(bool compressed = false)
{
    const int frames = 96;  // 4 s at 24 frames a second
    MovieWriter::Movie movie(640, 480, 24 << 8);
    movie.Background(0x1B2A4A);

    Shape sun;
    sun.Styles(0, sun.Solid(0xFFF2C14E), 0);
    sun.Ellipse(0, 0, 60 * kTwips, 60 * kTwips);
    const int sunId = movie.DefineShape(sun);

    Shape sea;
    sea.Styles(0, sea.Solid(0xFF1F5F8B), 0);
    sea.MoveTo(-40 * kTwips, 0);
    for (int i = 0; i < 9; ++i)
        sea.CurveTo((i * 90 - 40 + 45) * kTwips, (i % 2 ? 14 : -14) * kTwips, (i * 90 + 50) * kTwips, 0);
    sea.LineTo(770 * kTwips, 200 * kTwips);
    sea.LineTo(-40 * kTwips, 200 * kTwips);
    sea.LineTo(-40 * kTwips, 0);
    const int seaId = movie.DefineShape(sea);

    Shape hull;
    hull.Styles(0, hull.Solid(0xFF6B3E26), hull.Line(2 * kTwips, 0xFF2A170E));
    hull.MoveTo(-70 * kTwips, 0);
    hull.LineTo(70 * kTwips, 0);
    hull.CurveTo(55 * kTwips, 30 * kTwips, 0, 30 * kTwips);
    hull.CurveTo(-55 * kTwips, 30 * kTwips, -70 * kTwips, 0);
    const int hullId = movie.DefineShape(hull);
    Shape sail;
    sail.Styles(0, sail.Solid(0xFFEDE3C8), 0);
    sail.MoveTo(0, -110 * kTwips);
    sail.LineTo(50 * kTwips, -8 * kTwips);
    sail.LineTo(0, -8 * kTwips);
    sail.LineTo(0, -110 * kTwips);
    const int sailId = movie.DefineShape(sail);
    // The boat rocks on its own timeline: the sail leans and the hull rides the swell.
    Timeline boat;
    boat.Place(1, hullId, Matrix());
    boat.Place(2, sailId, Matrix());
    for (int f = 0; f < 12; ++f)
    {
        const double lean = 0.08 * std::sin(f * 3.14159265 / 6);
        Matrix m;
        m.mB = lean, m.mC = -lean;
        m.mTy = static_cast<int>(std::lround(4 * kTwips * std::sin(f * 3.14159265 / 6)));
        if (f > 0)
        {
            boat.Move(2, m);
            Matrix ride = Matrix::At(0, m.mTy);
            boat.Move(1, ride);
        }
        boat.ShowFrame();
    }
    const int boatId = movie.DefineSprite(boat);

    const int crestShapeId = CrestShape(movie, 3, false, 96, 96);

    const std::string title = "VELL ASHMUND";
    const int cell = 5 * kTwips;
    Shape words;
    words.Styles(0, words.Solid(0xFFFFFFFF), 0);
    Text(words, title, 0, 0, cell);
    const int titleId = movie.DefineShape(words);

    movie.Place(1, sunId, Matrix::At(470 * kTwips, 330 * kTwips));
    movie.Place(3, seaId, Matrix::At(0, 340 * kTwips));
    movie.Place(4, boatId, Matrix::At(-80 * kTwips, 350 * kTwips));
    for (int f = 0; f < frames; ++f)
    {
        if (f > 0)
        {
            movie.Move(1, Matrix::At(470 * kTwips, (330 - f * 2) * kTwips));
            movie.Move(3, Matrix::At(static_cast<int>(std::lround(12 * kTwips * std::sin(f * 0.2))), 340 * kTwips));
            movie.Move(4, Matrix::At((-80 + f * 8) * kTwips, 350 * kTwips));
        }
        if (f == 10)
            movie.Place(6, titleId, Matrix::At((320 * kTwips - TextWidth(title, cell) / 2), 60 * kTwips));
        if (f >= 10 && f <= 34)
        {
            // The title comes up out of the dusk, gold.
            ColorTransform gold = ColorTransform::Tint(232, 184, 74, (f - 10) * 256 / 24);
            movie.Recolor(6, gold);
        }
        if (f == 30)
            movie.Place(5, crestShapeId, Matrix::At(24 * kTwips, 24 * kTwips));
        if (f == 48)
            movie.FsCommand("intro_shown", "harbour");
        if (f == 84)
            movie.Remove(5);
        movie.ShowFrame();
    }
    return movie.Finish(compressed);
}

inline std::vector<uint8_t> EndCredits(bool compressed = true)
{
    // The roll rises 5 pixels a frame until its last line has passed the middle of the screen:
    // 9 s at 20 frames a second.
    const int frames = 180;
    MovieWriter::Movie movie(800, 600, 20 << 8);
    movie.Background(0x0C0A14);

    const int cell = 4 * kTwips;
    const std::vector<std::string> lines = {"THE END", "", "A TALE OF VELL ASHMUND", "", "WORDS", "ORLA VENMARCH",
                                            "", "PICTURES", "TOMAS REDWILLOW", "", "THANK YOU FOR PLAYING"};
    Timeline roll;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        if (lines[i].empty())
            continue;
        Shape words;
        words.Styles(0, words.Solid(i == 0 ? 0xFFE8B84A : 0xFFDDD6C8), 0);
        Text(words, lines[i], 0, 0, i == 0 ? 2 * cell : cell);
        const int width = TextWidth(lines[i], i == 0 ? 2 * cell : cell);
        roll.Place(static_cast<int>(i) + 1, movie.DefineShape(words),
                   Matrix::At(-width / 2, static_cast<int>(i) * 50 * kTwips));
    }
    roll.ShowFrame();
    const int rollId = movie.DefineSprite(roll);

    // A lantern that flickers through its own frames and then burns steady.
    Shape flame;
    flame.Styles(0, flame.Solid(0xFFFFB040), 0);
    flame.Ellipse(0, 0, 14 * kTwips, 22 * kTwips);
    const int flameId = movie.DefineShape(flame);
    Timeline lantern;
    lantern.Place(1, flameId, Matrix());
    for (int f = 0; f < 8; ++f)
    {
        if (f > 0)
            lantern.Recolor(1, ColorTransform::Tint(255, 140 + 14 * f, 40 + 10 * (f % 3)));
        if (f == 7)
            lantern.Stop();
        lantern.ShowFrame();
    }
    const int lanternId = movie.DefineSprite(lantern);

    const int borderId = CrestShape(movie, 2, true, 800, 64);

    // The roll rises from behind the border: the border lies above it, so no name crosses it.
    movie.Place(1, rollId, Matrix::At(400 * kTwips, 600 * kTwips));
    movie.Place(2, borderId, Matrix::At(0, 536 * kTwips));
    movie.Place(3, lanternId, Matrix::At(80 * kTwips, 80 * kTwips));
    for (int f = 0; f < frames; ++f)
    {
        if (f > 0)
            movie.Move(1, Matrix::At(400 * kTwips, (600 - f * 5) * kTwips));
        if (f == frames - 10)
            movie.FsCommand("credits_done", "");
        movie.ShowFrame();
    }
    return movie.Finish(compressed);
}
} // namespace SampleMovies

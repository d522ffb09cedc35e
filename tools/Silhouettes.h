#pragma once

// Pictures of the hidden-object rooms' things: each drawn as a recognisable silhouette of what it
// is named (a candle with its flame, a ledger with its spine and pages, a key, an anchor...), with
// a dark rim so that it stands out from the room behind it. Simple vector shapes, anti-aliased by
// sampling each pixel sixteen times; the canvas only needs Blend (x, y, colour, coverage 0..255),
// At (x, y) as 0xAARRGGBB and its size.

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "tools/samplegame/SampleGame.h"

namespace Silhouettes
{
using Rgb = SampleGame::Rgb;

inline Rgb Shade(Rgb c, double t)
{
    // t < 0 darkens towards black, t > 0 lightens towards white.
    const int target = t < 0 ? 0 : 255;
    const double k = std::abs(t);
    return {static_cast<int>(c.r + (target - c.r) * k), static_cast<int>(c.g + (target - c.g) * k),
            static_cast<int>(c.b + (target - c.b) * k)};
}

// Shapes in the unit square of the picture: (0, 0) top left, (1, 1) bottom right; lengths that
// must stay round (radii, strokes) are in units of the shorter side.
template <class Canvas>
class Painter
{
public:
    explicit Painter(Canvas& canvas) : mCanvas(canvas), mW(canvas.mWidth), mH(canvas.mHeight), mS(std::min(mW, mH)) {}

    template <class Inside>
    void Fill(Rgb colour, Inside inside)
    {
        for (int y = 0; y < mH; ++y)
            for (int x = 0; x < mW; ++x)
            {
                int hits = 0;
                for (int sy = 0; sy < 4; ++sy)
                    for (int sx = 0; sx < 4; ++sx)
                        hits += inside((x + (sx + 0.5) / 4.0) / mW, (y + (sy + 0.5) / 4.0) / mH) ? 1 : 0;
                mCanvas.Blend(x, y, colour, hits * 255 / 16);
            }
    }

    void Ellipse(double cx, double cy, double rx, double ry, Rgb colour)
    {
        Fill(colour, [&](double u, double v) { return Sq((u - cx) / rx) + Sq((v - cy) / ry) <= 1.0; });
    }

    // An elliptic band of the given thickness (in short-side units), within the angles a0..a1
    // (radians, 0 to the right, growing downwards).
    void Arc(double cx, double cy, double rx, double ry, double thickness, Rgb colour, double a0 = -10, double a1 = 10)
    {
        const double tu = thickness * mS / mW, tv = thickness * mS / mH;
        Fill(colour, [&](double u, double v) {
            const double outer = Sq((u - cx) / rx) + Sq((v - cy) / ry);
            const double inner = Sq((u - cx) / std::max(1e-6, rx - tu)) + Sq((v - cy) / std::max(1e-6, ry - tv));
            if (outer > 1.0 || inner < 1.0)
                return false;
            const double a = std::atan2((v - cy) * mH, (u - cx) * mW);
            return (a >= a0 && a <= a1) || (a + 6.2831853 >= a0 && a + 6.2831853 <= a1);
        });
    }

    // A stroke with round ends, radius in short-side units.
    void Line(double x1, double y1, double x2, double y2, double radius, Rgb colour)
    {
        Fill(colour, [&](double u, double v) {
            const double ax = x1 * mW, ay = y1 * mH, bx = x2 * mW, by = y2 * mH, px = u * mW, py = v * mH;
            const double dx = bx - ax, dy = by - ay;
            const double len = dx * dx + dy * dy;
            const double t = len > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / len, 0.0, 1.0) : 0.0;
            return Sq(px - ax - t * dx) + Sq(py - ay - t * dy) <= Sq(radius * mS);
        });
    }

    void Polygon(const std::vector<std::pair<double, double>>& points, Rgb colour)
    {
        Fill(colour, [&](double u, double v) {
            bool inside = false;
            for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++)
            {
                const auto& [xi, yi] = points[i];
                const auto& [xj, yj] = points[j];
                if ((yi > v) != (yj > v) && u < xj + (xi - xj) * (v - yj) / (yi - yj))
                    inside = !inside;
            }
            return inside;
        });
    }

    void Rect(double x0, double y0, double x1, double y1, Rgb colour) { Polygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, colour); }

    // A dark rim around everything drawn so far: the thing stays readable on any floor.
    void Rim(Rgb colour)
    {
        std::vector<int> alpha(static_cast<size_t>(mW) * mH);
        for (int y = 0; y < mH; ++y)
            for (int x = 0; x < mW; ++x)
                alpha[static_cast<size_t>(y) * mW + x] = static_cast<int>(mCanvas.At(x, y) >> 24);
        for (int y = 0; y < mH; ++y)
            for (int x = 0; x < mW; ++x)
            {
                int near = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        if (x + dx >= 0 && y + dy >= 0 && x + dx < mW && y + dy < mH)
                            near = std::max(near, alpha[static_cast<size_t>(y + dy) * mW + x + dx]);
                const int own = alpha[static_cast<size_t>(y) * mW + x];
                if (near > own)
                    mCanvas.Blend(x, y, colour, near - own);
            }
    }

private:
    static double Sq(double v) { return v * v; }

    Canvas& mCanvas;
    int mW, mH, mS;
};

// Draws the thing named `name` (a room's object name) filling the canvas; the colour is its body's.
// Returns false for a name it has no picture of (the canvas is left as it was).
template <class Canvas>
bool Draw(Canvas& canvas, const std::string& name, Rgb c)
{
    Painter<Canvas> p(canvas);
    const Rgb dark = Shade(c, -0.55), light = Shade(c, 0.45);
    const Rgb ink = {30, 26, 24};
    if (name == "ledger")
    {
        p.Rect(0.06, 0.08, 0.94, 0.92, Shade(c, -0.25));         // cover
        p.Rect(0.16, 0.14, 0.94, 0.86, {236, 228, 206});         // page block
        p.Rect(0.06, 0.08, 0.2, 0.92, c);                        // spine
        for (double y : {0.3, 0.45, 0.6, 0.75})
            p.Rect(0.28, y, 0.86, y + 0.04, {150, 140, 120});   // ruled lines
        p.Rect(0.08, 0.2, 0.18, 0.25, light);
        p.Rect(0.08, 0.75, 0.18, 0.8, light);
    }
    else if (name == "scroll")
    {
        p.Rect(0.12, 0.18, 0.88, 0.82, c);
        p.Ellipse(0.1, 0.5, 0.09, 0.48, Shade(c, -0.2));
        p.Ellipse(0.9, 0.5, 0.09, 0.48, Shade(c, -0.2));
        p.Ellipse(0.1, 0.5, 0.03, 0.16, dark);
        p.Ellipse(0.9, 0.5, 0.03, 0.16, dark);
        p.Rect(0.25, 0.42, 0.75, 0.5, Shade(c, -0.35));
        p.Rect(0.25, 0.6, 0.6, 0.66, Shade(c, -0.35));
        p.Rect(0.44, 0.1, 0.56, 0.9, {170, 40, 40});              // ribbon
    }
    else if (name == "inkpot")
    {
        p.Polygon({{0.08, 0.95}, {0.92, 0.95}, {0.85, 0.45}, {0.15, 0.45}}, c);
        p.Rect(0.3, 0.22, 0.7, 0.47, c);
        p.Rect(0.22, 0.14, 0.78, 0.26, Shade(c, 0.3));
        p.Ellipse(0.35, 0.7, 0.1, 0.15, light);
        p.Line(0.55, 0.2, 0.95, 0.02, 0.05, {240, 240, 240});   // a quill dipped in it
    }
    else if (name == "quill")
    {
        p.Polygon({{0.5, 0.02}, {0.95, 0.2}, {0.8, 0.55}, {0.55, 0.75}, {0.3, 0.55}, {0.1, 0.2}}, c);
        p.Line(0.5, 0.05, 0.5, 0.98, 0.07, Shade(c, -0.35));    // the shaft
        for (int i = 0; i < 5; ++i)
            p.Line(0.5, 0.15 + i * 0.1, 0.2 + (i % 2) * 0.55, 0.12 + i * 0.1, 0.04, Shade(c, -0.15));
    }
    else if (name == "chisel")
    {
        p.Rect(0.02, 0.2, 0.45, 0.8, Shade(c, -0.45));           // wooden handle
        p.Rect(0.02, 0.2, 0.45, 0.35, {150, 100, 60});
        p.Rect(0.43, 0.3, 0.52, 0.7, dark);                       // ferrule
        p.Polygon({{0.52, 0.38}, {0.85, 0.38}, {0.98, 0.5}, {0.85, 0.62}, {0.52, 0.62}}, c);  // blade
    }
    else if (name == "hammer")
    {
        p.Rect(0.43, 0.3, 0.57, 0.98, {150, 100, 60});           // handle
        p.Polygon({{0.05, 0.08}, {0.7, 0.08}, {0.95, 0.18}, {0.7, 0.38}, {0.05, 0.38}}, {150, 150, 160});  // head
        p.Rect(0.05, 0.08, 0.16, 0.38, {120, 120, 130});
    }
    else if (name == "candle")
    {
        p.Ellipse(0.5, 0.14, 0.2, 0.13, {255, 200, 60});         // flame
        p.Ellipse(0.5, 0.18, 0.09, 0.07, {255, 250, 210});
        p.Line(0.5, 0.2, 0.5, 0.3, 0.05, ink);                   // wick
        p.Rect(0.22, 0.3, 0.78, 0.92, c);                        // wax
        p.Ellipse(0.32, 0.42, 0.08, 0.1, c);                     // a drip
        p.Rect(0.3, 0.3, 0.38, 0.75, light);
        p.Rect(0.05, 0.88, 0.95, 0.98, {150, 120, 60});          // holder
    }
    else if (name == "seal")
    {
        for (int i = 0; i < 10; ++i)
        {
            const double a = i * 0.6283185;
            p.Ellipse(0.5 + std::cos(a) * 0.34, 0.5 + std::sin(a) * 0.34, 0.14, 0.14, c);  // the wax's blobby edge
        }
        p.Ellipse(0.5, 0.5, 0.4, 0.4, c);
        p.Arc(0.5, 0.5, 0.28, 0.28, 0.06, dark);
        p.Polygon({{0.5, 0.3}, {0.56, 0.45}, {0.7, 0.45}, {0.58, 0.55}, {0.63, 0.7}, {0.5, 0.6}, {0.37, 0.7}, {0.42, 0.55},
                   {0.3, 0.45}, {0.44, 0.45}}, dark);
    }
    else if (name == "spectacles")
    {
        p.Ellipse(0.26, 0.55, 0.2, 0.38, {200, 220, 230});
        p.Ellipse(0.74, 0.55, 0.2, 0.38, {200, 220, 230});
        p.Arc(0.26, 0.55, 0.22, 0.42, 0.12, c);
        p.Arc(0.74, 0.55, 0.22, 0.42, 0.12, c);
        p.Rect(0.42, 0.35, 0.58, 0.6, c);                        // the bridge
        p.Line(0.04, 0.45, 0.0, 0.15, 0.07, c);
        p.Line(0.96, 0.45, 1.0, 0.15, 0.07, c);
    }
    else if (name == "float")
    {
        p.Ellipse(0.5, 0.5, 0.46, 0.46, c);
        p.Rect(0.04, 0.4, 0.96, 0.6, {240, 240, 230});          // white band
        p.Ellipse(0.35, 0.3, 0.1, 0.08, light);
        p.Line(0.5, 0.0, 0.5, 0.08, 0.06, ink);
    }
    else if (name == "hook")
    {
        p.Arc(0.5, 0.25, 0.22, 0.12, 0.09, c);                   // the eye
        p.Line(0.5, 0.3, 0.5, 0.72, 0.1, c);                     // shank
        p.Arc(0.42, 0.7, 0.34, 0.22, 0.12, c, 0.0, 3.14159);     // the bend
        p.Polygon({{0.08, 0.72}, {0.02, 0.5}, {0.22, 0.62}}, c);  // barb point
    }
    else if (name == "rope")
    {
        for (int i = 0; i < 4; ++i)
            p.Arc(0.5, 0.5, 0.48 - i * 0.1, 0.46 - i * 0.1, 0.09, i % 2 ? Shade(c, -0.15) : c);
        p.Ellipse(0.5, 0.5, 0.12, 0.12, Shade(c, -0.15));
        p.Line(0.85, 0.6, 1.0, 0.95, 0.08, c);                   // a loose end
    }
    else if (name == "oar")
    {
        p.Line(0.03, 0.5, 0.62, 0.5, 0.17, c);                   // loom
        p.Rect(0.0, 0.25, 0.12, 0.75, dark);                     // grip
        p.Polygon({{0.6, 0.35}, {0.7, 0.05}, {0.98, 0.1}, {0.98, 0.9}, {0.7, 0.95}, {0.6, 0.65}}, light);  // blade
    }
    else if (name == "bucket")
    {
        p.Arc(0.5, 0.38, 0.4, 0.36, 0.06, ink, 3.14159, 6.2831853);  // handle
        p.Polygon({{0.1, 0.35}, {0.9, 0.35}, {0.78, 0.97}, {0.22, 0.97}}, c);
        p.Rect(0.08, 0.33, 0.92, 0.42, light);
        p.Rect(0.15, 0.62, 0.85, 0.68, dark);
    }
    else if (name == "crab")
    {
        for (int side = -1; side <= 1; side += 2)
        {
            for (int i = 0; i < 3; ++i)
                p.Line(0.5 + side * 0.25, 0.62 + i * 0.09, 0.5 + side * 0.46, 0.75 + i * 0.1, 0.05, dark);  // legs
            p.Line(0.5 + side * 0.22, 0.45, 0.5 + side * 0.36, 0.22, 0.06, c);                            // arm
            p.Ellipse(0.5 + side * 0.36, 0.18, 0.13, 0.16, c);                                            // claw
            p.Line(0.5 + side * 0.36, 0.04, 0.5 + side * 0.36, 0.16, 0.03, dark);                          // its pincers' gap
            p.Ellipse(0.5 + side * 0.1, 0.38, 0.04, 0.07, ink);                                         // eyes
        }
        p.Ellipse(0.5, 0.62, 0.3, 0.25, c);
        p.Ellipse(0.44, 0.54, 0.08, 0.06, light);
    }
    else if (name == "lantern")
    {
        p.Arc(0.5, 0.14, 0.2, 0.12, 0.08, ink, 3.14159, 6.2831853);  // ring
        p.Polygon({{0.2, 0.22}, {0.8, 0.22}, {0.66, 0.12}, {0.34, 0.12}}, dark);  // top
        p.Rect(0.16, 0.22, 0.84, 0.86, Shade(c, -0.4));          // frame
        p.Rect(0.24, 0.28, 0.76, 0.8, {255, 236, 160});          // glass
        p.Ellipse(0.5, 0.56, 0.12, 0.18, {255, 170, 40});        // flame
        p.Rect(0.47, 0.28, 0.53, 0.8, Shade(c, -0.4));
        p.Rect(0.1, 0.86, 0.9, 0.97, dark);                      // base
    }
    else if (name == "boot")
    {
        p.Polygon({{0.2, 0.02}, {0.62, 0.02}, {0.62, 0.6}, {0.96, 0.72}, {0.96, 0.96}, {0.12, 0.96}, {0.2, 0.6}}, c);
        p.Rect(0.12, 0.88, 0.96, 0.98, Shade(c, -0.5));          // sole
        p.Rect(0.2, 0.02, 0.62, 0.12, light);                    // top rim
    }
    else if (name == "anchor")
    {
        p.Arc(0.5, 0.1, 0.1, 0.08, 0.07, c);                     // ring
        p.Line(0.5, 0.17, 0.5, 0.9, 0.08, c);                    // shank
        p.Line(0.25, 0.3, 0.75, 0.3, 0.06, c);                   // stock
        p.Arc(0.5, 0.5, 0.44, 0.44, 0.12, c, 0.35, 2.79);        // arms
        p.Polygon({{0.0, 0.62}, {0.14, 0.52}, {0.18, 0.78}}, c);  // flukes
        p.Polygon({{1.0, 0.62}, {0.86, 0.52}, {0.82, 0.78}}, c);
    }
    else if (name == "shell")
    {
        std::vector<std::pair<double, double>> fan = {{0.5, 0.98}};
        for (int i = 0; i <= 16; ++i)
        {
            const double a = 3.14159 + i * 3.14159 / 16;
            const double r = i % 2 ? 0.46 : 0.5;
            fan.push_back({0.5 + std::cos(a) * r, 0.72 + std::sin(a) * r * 1.4});
        }
        p.Polygon(fan, c);
        for (int i = 1; i < 6; ++i)
        {
            const double a = 3.14159 + i * 3.14159 / 6;
            p.Line(0.5, 0.95, 0.5 + std::cos(a) * 0.42, 0.72 + std::sin(a) * 0.6, 0.03, Shade(c, -0.3));
        }
        p.Rect(0.36, 0.86, 0.64, 0.98, c);
    }
    else if (name == "bottle")
    {
        p.Rect(0.38, 0.0, 0.62, 0.1, {150, 110, 70});            // cork
        p.Rect(0.36, 0.08, 0.64, 0.36, c);                       // neck
        p.Ellipse(0.5, 0.42, 0.4, 0.12, c);                      // shoulder
        p.Rect(0.1, 0.42, 0.9, 0.98, c);
        p.Rect(0.2, 0.55, 0.8, 0.8, {236, 228, 206});            // label
        p.Rect(0.18, 0.45, 0.26, 0.95, light);
    }
    else if (name == "compass")
    {
        p.Ellipse(0.5, 0.5, 0.48, 0.48, c);
        p.Ellipse(0.5, 0.5, 0.38, 0.38, {240, 236, 220});
        p.Polygon({{0.5, 0.14}, {0.58, 0.5}, {0.42, 0.5}}, {190, 30, 30});  // north
        p.Polygon({{0.5, 0.86}, {0.58, 0.5}, {0.42, 0.5}}, ink);
        p.Ellipse(0.5, 0.5, 0.05, 0.05, c);
    }
    else if (name == "map")
    {
        p.Polygon({{0.02, 0.08}, {0.35, 0.02}, {0.65, 0.08}, {0.98, 0.02}, {0.98, 0.92}, {0.65, 0.98}, {0.35, 0.92}, {0.02, 0.98}}, c);
        p.Rect(0.33, 0.04, 0.37, 0.94, Shade(c, -0.2));          // folds
        p.Rect(0.63, 0.06, 0.67, 0.96, Shade(c, -0.2));
        p.Polygon({{0.12, 0.3}, {0.3, 0.22}, {0.4, 0.4}, {0.28, 0.6}, {0.1, 0.55}}, {120, 160, 100});  // an island
        for (int i = 0; i < 4; ++i)
            p.Rect(0.42 + i * 0.09, 0.62 - i * 0.06, 0.47 + i * 0.09, 0.66 - i * 0.06, {150, 40, 40});  // the way
        p.Line(0.8, 0.28, 0.9, 0.42, 0.04, {190, 30, 30});       // X marks the spot
        p.Line(0.9, 0.28, 0.8, 0.42, 0.04, {190, 30, 30});
    }
    else if (name == "kettle")
    {
        p.Arc(0.5, 0.35, 0.28, 0.3, 0.08, ink, 3.14159, 6.2831853);  // handle
        p.Polygon({{0.78, 0.62}, {0.98, 0.3}, {1.0, 0.38}, {0.86, 0.8}}, c);  // spout
        p.Ellipse(0.48, 0.64, 0.38, 0.34, c);
        p.Rect(0.14, 0.86, 0.82, 0.98, dark);
        p.Ellipse(0.48, 0.32, 0.16, 0.06, dark);                 // lid
        p.Ellipse(0.36, 0.56, 0.08, 0.1, light);
    }
    else if (name == "net")
    {
        for (int i = 0; i <= 6; ++i)
        {
            p.Line(0.05 + i * 0.15, 0.05, 0.2 + i * 0.1, 0.95, 0.03, c);
            p.Line(0.05, 0.05 + i * 0.15, 0.95, 0.1 + i * 0.14, 0.03, c);
        }
        p.Line(0.05, 0.05, 0.95, 0.05, 0.05, Shade(c, -0.3));     // the rope it hangs from
        for (double x : {0.2, 0.5, 0.8})
            p.Ellipse(x, 0.05, 0.06, 0.08, {220, 80, 60});        // floats on it
        p.Rect(0.45, 0.45, 0.55, 0.55, c);                       // a knot in the middle
    }
    else if (name == "starfish")
    {
        std::vector<std::pair<double, double>> star;
        for (int i = 0; i < 10; ++i)
        {
            const double a = -1.5707963 + i * 0.6283185;
            const double r = i % 2 ? 0.2 : 0.5;
            star.push_back({0.5 + std::cos(a) * r, 0.53 + std::sin(a) * r});
        }
        p.Polygon(star, c);
        for (int i = 0; i < 5; ++i)
        {
            const double a = -1.5707963 + i * 1.2566371;
            p.Ellipse(0.5 + std::cos(a) * 0.2, 0.53 + std::sin(a) * 0.2, 0.04, 0.04, light);
        }
    }
    else
        return false;
    p.Rim(Shade(c, -0.8));
    return true;
}

// The pointers over a navigation scene, one shape per kind of hot spot, centred on the mouse
// (the picture's middle): arrows for the ways to go, a U-turn back, an open hand to pick up, a
// pointing hand to use and a barred circle where nothing can be done. Returns false for an id it
// has no shape for.
template <class Canvas>
bool DrawCursor(Canvas& canvas, const std::string& id, Rgb c)
{
    Painter<Canvas> p(canvas);
    // An arrow along the unit vector (dx, dy) through the middle, 0.56 long.
    auto arrow = [&](double dx, double dy) {
        const double nx = -dy, ny = dx;
        const double tip = 0.3, back = 0.26, neck = 0.02;
        p.Polygon({{0.5 + dx * tip, 0.5 + dy * tip},
                   {0.5 - dx * neck + nx * 0.22, 0.5 - dy * neck + ny * 0.22},
                   {0.5 - dx * neck + nx * 0.09, 0.5 - dy * neck + ny * 0.09},
                   {0.5 - dx * back + nx * 0.09, 0.5 - dy * back + ny * 0.09},
                   {0.5 - dx * back - nx * 0.09, 0.5 - dy * back - ny * 0.09},
                   {0.5 - dx * neck - nx * 0.09, 0.5 - dy * neck - ny * 0.09},
                   {0.5 - dx * neck - nx * 0.22, 0.5 - dy * neck - ny * 0.22}},
                  c);
    };
    if (id == "LEFT")
        arrow(-1, 0);
    else if (id == "RIGHT")
        arrow(1, 0);
    else if (id == "UP")
        arrow(0, -1);
    else if (id == "DOWN")
        arrow(0, 1);
    else if (id == "FORWARD")
    {
        // Ahead, into the scene: an arrow that narrows as it goes.
        p.Polygon({{0.5, 0.18}, {0.76, 0.46}, {0.6, 0.46}, {0.64, 0.8}, {0.36, 0.8}, {0.4, 0.46}, {0.24, 0.46}}, c);
    }
    else if (id == "BACK")
    {
        // Turn round: a U bending down from the left, its head pointing down on the right.
        p.Arc(0.5, 0.5, 0.24, 0.22, 0.1, c, 3.14159, 6.2831853);
        p.Rect(0.26, 0.49, 0.36, 0.7, c);
        p.Polygon({{0.58, 0.5}, {0.84, 0.5}, {0.71, 0.74}}, c);
    }
    else if (id == "PICKUP")
    {
        // An open hand.
        p.Ellipse(0.52, 0.62, 0.17, 0.17, c);
        for (int i = 0; i < 4; ++i)
            p.Line(0.4 + i * 0.08, 0.6, 0.39 + i * 0.085, 0.3 + std::abs(i - 1.5) * 0.04, 0.038, c);
        p.Line(0.4, 0.66, 0.27, 0.5, 0.04, c);  // thumb
    }
    else if (id == "INTERACT")
    {
        // A hand pointing up with its fingertip at the middle.
        p.Line(0.5, 0.52, 0.5, 0.76, 0.045, c);  // index finger
        p.Polygon({{0.44, 0.7}, {0.68, 0.68}, {0.7, 0.92}, {0.46, 0.94}}, c);
        for (int i = 0; i < 3; ++i)
            p.Line(0.56 + i * 0.05, 0.72, 0.56 + i * 0.05, 0.78, 0.035, c);
        p.Line(0.46, 0.8, 0.38, 0.72, 0.035, c);  // thumb
    }
    else if (id == "DISABLED")
    {
        p.Arc(0.5, 0.5, 0.26, 0.26, 0.07, c);
        p.Line(0.34, 0.34, 0.66, 0.66, 0.04, c);
    }
    else
        return false;
    p.Rim({20, 20, 20});
    return true;
}
} // namespace Silhouettes

// The navigation scene's hit test: the first of 50 hot spots of 30 points under a point, beside
// Boost.Geometry's point-in-polygon over the same polygons in the same order. Ten sparkles of 30
// points placing and moving their particles, one update tick each.
#include "animation/ParticleEmitter.h"
#include "animation/ParticleFile.h"
#include "game/rooms/nav/HOParticleSpot.h"
#include "game/rooms/nav/NavRoomModel.h"

#include <benchmark/benchmark.h>
#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace
{
using Point = Lumo::TPoint<int>;
using BoostPoint = boost::geometry::model::d2::point_xy<int>;
using BoostPolygon = boost::geometry::model::polygon<BoostPoint, false, false>;

constexpr int kHotSpots = 50;
constexpr int kPoints = 30;

// Star-like polygons of 30 points spread over a 1024 x 768 scene.
std::vector<std::vector<Point>> Polygons()
{
    // A fixed seed, so every call, and so both hit-test benchmarks, builds the same polygons.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> radius(20.0f, 60.0f);
    std::vector<std::vector<Point>> polygons;
    for (int h = 0; h < kHotSpots; ++h)
    {
        // Centres sit on a 10 x 5 grid, 95 apart across and 140 down. Hot spot 23 is centred at
        // (365, 360).
        const int cx = 80 + (h % 10) * 95;
        const int cy = 80 + (h / 10) * 140;
        std::vector<Point> points;
        for (int i = 0; i < kPoints; ++i)
        {
            const float angle = 6.2831853f * i / kPoints;
            // A new random radius at each of the 30 angles gives the star-like outline; the
            // coordinates are truncated to int.
            const float r = radius(random);
            points.emplace_back(cx + static_cast<int>(std::cos(angle) * r), cy + static_cast<int>(std::sin(angle) * r));
        }
        polygons.push_back(points);
    }
    return polygons;
}

std::vector<Point> Queries()
{
    // A separate seed gives 1024 query points spread over the whole scene.
    std::mt19937 random(11);
    std::uniform_int_distribution<int> x(0, 1023), y(0, 767);
    std::vector<Point> queries;
    for (int i = 0; i < 1024; ++i)
        queries.emplace_back(x(random), y(random));
    return queries;
}

void HotSpotAt(benchmark::State& state)
{
    GameState::NavRoomModel model;
    for (const auto& polygon : Polygons())
    {
        GameState::HotSpot spot;
        spot.mPolygon = polygon;
        model.GetHotSpots().push_back(spot);
    }
    const std::vector<Point> queries = Queries();
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(model.HotSpotAt(queries[i++ & 1023]));
}
BENCHMARK(HotSpotAt);

void BoostWithin(benchmark::State& state)
{
    // Declared counter-clockwise and open, so the first point is not repeated at the end of each
    // ring.
    std::vector<BoostPolygon> polygons;
    for (const auto& polygon : Polygons())
    {
        BoostPolygon p;
        for (const Point& point : polygon)
            p.outer().emplace_back(point.mX, point.mY);
        polygons.push_back(p);
    }
    const std::vector<Point> queries = Queries();
    size_t i = 0;
    for (auto _ : state)
    {
        const Point& q = queries[i++ & 1023];
        int hit = -1;
        // Scans in the model's order and stops at the first hit, giving the same first-match
        // result; -1 means no polygon holds the point.
        for (size_t h = 0; h < polygons.size() && hit < 0; ++h)
            if (boost::geometry::within(BoostPoint(q.mX, q.mY), polygons[h]))
                hit = static_cast<int>(h);
        benchmark::DoNotOptimize(hit);
    }
}
BENCHMARK(BoostWithin);

void TenSparklesUpdating(benchmark::State& state)
{
    LumoAnimation::ParticleParams params;
    params.mRate = 100;
    params.mLifetime = -1.0f;
    params.mLifeMin = params.mLifeMax = 2.0f;
    params.mSpeedMin = params.mSpeedMax = 0.5f;
    params.mSpread = 6.28f;
    params.mSizeStart = params.mSizeEnd = 8.0f;
    params.mAlphaStart = 1.0f;
    const std::string file = "/tmp/nav_bench_sparkle.psi";
    // The particle file is written to /tmp for the sparkles to load, and it is removed after the
    // run.
    LumoAnimation::ParticleFileWriter(params).Save(file);
    std::vector<std::unique_ptr<GameState::HOParticleSpot>> sparkles;
    const auto polygons = Polygons();
    for (int i = 0; i < 10; ++i)
        sparkles.push_back(std::make_unique<GameState::HOParticleSpot>(polygons[static_cast<size_t>(i)], file));
    // 300 untimed ticks per sparkle, so particles already exist when timing starts.
    for (int warm = 0; warm < 300; ++warm)
        for (auto& sparkle : sparkles)
            sparkle->Update(1.0f);
    for (auto _ : state)
        for (auto& sparkle : sparkles)
            sparkle->Update(1.0f);
    std::remove(file.c_str());
}
BENCHMARK(TenSparklesUpdating);
} // namespace

BENCHMARK_MAIN();

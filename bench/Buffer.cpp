// The serialiser packs the demo's event stream bit by bit every update and writes whole save
// files; the random source feeds particles. Compared with a plain byte vector and the standard
// library's generator of the same algorithm.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "framework/base/util/Buffer.h"
#include "framework/base/util/MersenneTwister.h"

static void BM_BufferWriteReadLongs(benchmark::State& state)
{
    Lumo::Buffer buffer;
    for (auto _ : state)
    {
        buffer.Clear();
        for (int i = 0; i < 1024; ++i)
            buffer.WriteLong(i);
        int32_t sum = 0;
        for (int i = 0; i < 1024; ++i)
            sum += buffer.ReadLong();
        // Consuming the sum keeps the compiler from dropping the read loop.
        benchmark::DoNotOptimize(sum);
    }
    // Bytes processed counts 1024 longs of four bytes each, so 4096 per iteration, the same figure
    // the byte-vector reference reports.
    state.SetBytesProcessed(state.iterations() * 4096);
}
BENCHMARK(BM_BufferWriteReadLongs);

// The reference stores each value low byte first in four bytes, e.g. 258 becomes 2, 1, 0, 0, and
// reassembles it as 2 | 1 << 8 = 258.
static void BM_ReferenceVectorLongs(benchmark::State& state)
{
    std::vector<uint8_t> bytes;
    for (auto _ : state)
    {
        bytes.clear();
        for (int i = 0; i < 1024; ++i)
            for (int k = 0; k < 4; ++k)
                bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(i) >> (8 * k)));
        int32_t sum = 0;
        // The top byte is widened to uint32_t before the 24-bit shift, so a byte of 128 or more is
        // not shifted into the sign bit of an int.
        for (size_t i = 0; i < bytes.size(); i += 4)
            sum += static_cast<int32_t>(bytes[i] | bytes[i + 1] << 8 | bytes[i + 2] << 16 |
                                        static_cast<uint32_t>(bytes[i + 3]) << 24);
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * 4096);
}
BENCHMARK(BM_ReferenceVectorLongs);

// The values 0 to 1023 all fit in 11 bits, whose largest value is 2047. This case reports no byte
// count.
static void BM_BufferBitFields(benchmark::State& state)
{
    Lumo::Buffer buffer;
    for (auto _ : state)
    {
        buffer.Clear();
        for (int i = 0; i < 1024; ++i)
            buffer.WriteNumBits(i, 11);
        int32_t sum = 0;
        for (int i = 0; i < 1024; ++i)
            sum += buffer.ReadNumBits(11, true);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_BufferBitFields);

static void BM_MersenneTwister(benchmark::State& state)
{
    Lumo::MersenneTwister mt;
    for (auto _ : state)
        benchmark::DoNotOptimize(mt.Next());
}
BENCHMARK(BM_MersenneTwister);

static void BM_ReferenceMt19937(benchmark::State& state)
{
    std::mt19937 mt(4357);
    for (auto _ : state)
        benchmark::DoNotOptimize(mt());
}
BENCHMARK(BM_ReferenceMt19937);

BENCHMARK_MAIN();

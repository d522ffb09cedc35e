#pragma once

// May include: framework/rasteriser, framework/base, platform/.

#include <cstdint>

namespace Lumo
{
// How large triangle lists share their rows among threads.
struct RasterWorkerSettings
{
    // Threads that draw one list, the calling one included; 0 takes LUMO_RASTER_WORKERS from the
    // environment, else the processors this process may run on.
    int mWorkers = 0;
    // Lists expected to cover fewer pixels than this stay on the calling thread: below it, waking
    // another thread costs more than it draws.
    int mMinPixels = 24576;
    // Rows a band at most; 0 cuts a list into a few bands a thread.
    int mBandRows = 0;
};

// Takes effect at the next list; waits for a list being drawn on the workers to finish first.
void SetRasterWorkerSettings(const RasterWorkerSettings& settings);
// The settings with mWorkers resolved to the number in use.
RasterWorkerSettings GetRasterWorkerSettings();

// Draws one band: the rows firstRow <= y < endRow of a list.
using RasterBandDraw = void (*)(const void* list, int32_t firstRow, int32_t endRow);

// Cuts the rows into `bands` bands, the first reaching up and the last down without end, so that
// every row is in exactly one, and draws them on up to `threads` threads, the calling one included;
// returns when all are drawn. The workers are made at the first call and block while nothing is
// drawn. False, with nothing drawn, while another thread's list holds them.
bool DrawRasterBands(RasterBandDraw draw, const void* list, int32_t top, int32_t bottom, int bands, int threads);
} // namespace Lumo

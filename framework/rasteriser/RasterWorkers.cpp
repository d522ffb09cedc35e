#include "framework/rasteriser/RasterWorkers.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/Thread.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace Lumo
{
namespace
{
// A worker that has drawn its bands watches this long for the next list before it blocks, and a
// caller this long for the workers to finish: the lists of one frame follow each other closely,
// and waking a blocked thread costs more, most of all on a busy machine.
constexpr std::chrono::microseconds kWatch(100);

// More workers than this would only share the same memory bandwidth.
constexpr int kMostWorkers = 64;

void Pause()
{
#ifdef __SSE2__
    _mm_pause();
#endif
}

int WorkersFromEnvironment()
{
    const char* value = std::getenv("LUMO_RASTER_WORKERS");
    if (value == nullptr)
        return 0;
    char* end = nullptr;
    const long workers = std::strtol(value, &end, 10);
    return end != value && *end == '\0' && workers > 0 ? static_cast<int>(std::min<long>(workers, kMostWorkers)) : 0;
}

int ResolveWorkers(int asked)
{
    if (asked <= 0)
        asked = WorkersFromEnvironment();
    if (asked <= 0)
        asked = Platform::Thread::ProcessorCount();
    return std::clamp(asked, 1, kMostWorkers);
}

// The calling thread hands a list to the workers through tickets: a worker that takes one draws
// bands until none is left. The caller waits until no worker is active before the list's fields
// change, so a worker never sees half of one list and half of the next.
class RasterWorkerPool
{
public:
    ~RasterWorkerPool() { StopWorkers(); }

    void SetSettings(const RasterWorkerSettings& settings)
    {
        std::lock_guard<std::mutex> caller(mCaller);
        const int workers = ResolveWorkers(settings.mWorkers);
        mMinPixels.store(std::max(settings.mMinPixels, 0), std::memory_order_relaxed);
        mBandRows.store(std::max(settings.mBandRows, 0), std::memory_order_relaxed);
        mWorkerCount.store(workers, std::memory_order_relaxed);
        if (static_cast<int>(mWorkers.size()) != workers - 1)
            StopWorkers();
    }

    // Read for every list without a lock, so that a list never waits for another thread's.
    RasterWorkerSettings Settings() const
    {
        RasterWorkerSettings settings;
        settings.mWorkers = mWorkerCount.load(std::memory_order_relaxed);
        settings.mMinPixels = mMinPixels.load(std::memory_order_relaxed);
        settings.mBandRows = mBandRows.load(std::memory_order_relaxed);
        return settings;
    }

    bool Draw(RasterBandDraw draw, const void* list, int32_t top, int32_t bottom, int bands, int threads)
    {
        std::unique_lock<std::mutex> caller(mCaller, std::try_to_lock);
        if (!caller.owns_lock())
            return false;
        const int workers = mWorkerCount.load(std::memory_order_relaxed);
        if (mWorkers.empty() && workers > 1)
            StartWorkers(workers - 1);
        mDraw = draw;
        mList = list;
        mTop = top;
        mBottom = std::max(top, bottom);
        mBands = std::max(bands, 1);
        const int helpers = std::clamp(std::min(threads, mBands) - 1, 0, static_cast<int>(mWorkers.size()));
        {
            std::lock_guard<std::mutex> lock(mLock);
            mNextBand.store(0, std::memory_order_relaxed);
            mTickets.store(helpers, std::memory_order_relaxed);
        }
        if (helpers == static_cast<int>(mWorkers.size()))
            mWake.notify_all();
        else
            for (int k = 0; k < helpers; ++k)
                mWake.notify_one();
        DrawBands();
        // No worker joins once the tickets are gone; then wait for those that did, watching a
        // while first, as a blocked caller would wait once more to be woken.
        std::unique_lock<std::mutex> lock(mLock);
        mTickets.store(0, std::memory_order_relaxed);
        if (mActive.load(std::memory_order_relaxed) > 0)
        {
            lock.unlock();
            Watch([this] { return mActive.load(std::memory_order_relaxed) == 0; });
            lock.lock();
        }
        mDone.wait(lock, [this] { return mActive.load(std::memory_order_relaxed) == 0; });
        return true;
    }

private:
    // Spins until done() or for kWatch, whichever comes first; the lock is then taken to block.
    template <typename Done>
    static void Watch(Done done)
    {
        const auto until = std::chrono::steady_clock::now() + kWatch;
        while (!done() && std::chrono::steady_clock::now() < until)
            for (int k = 0; k < 64; ++k)
                Pause();
    }

    void DrawBands()
    {
        const int64_t rows = static_cast<int64_t>(mBottom) - mTop;
        for (int band = mNextBand.fetch_add(1, std::memory_order_relaxed); band < mBands;
             band = mNextBand.fetch_add(1, std::memory_order_relaxed))
        {
            const int32_t first = band == 0 ? INT32_MIN : static_cast<int32_t>(mTop + rows * band / mBands);
            const int32_t end = band + 1 == mBands ? INT32_MAX : static_cast<int32_t>(mTop + rows * (band + 1) / mBands);
            mDraw(mList, first, end);
        }
    }

    void Work()
    {
        for (;;)
        {
            Watch([this] { return mTickets.load(std::memory_order_relaxed) > 0 || mStop.load(std::memory_order_relaxed); });
            {
                std::unique_lock<std::mutex> lock(mLock);
                mWake.wait(lock, [this] {
                    return mStop.load(std::memory_order_relaxed) || mTickets.load(std::memory_order_relaxed) > 0;
                });
                if (mStop.load(std::memory_order_relaxed))
                    return;
                mTickets.fetch_sub(1, std::memory_order_relaxed);
                mActive.fetch_add(1, std::memory_order_relaxed);
            }
            DrawBands();
            std::lock_guard<std::mutex> lock(mLock);
            if (mActive.fetch_sub(1, std::memory_order_release) == 1)
                mDone.notify_one();
        }
    }

    void StartWorkers(int count)
    {
        mStop.store(false);
        for (int k = 0; k < count; ++k)
        {
            auto worker = std::make_unique<Platform::Thread>();
            if (!worker->Start([this] { Work(); }))
                break;
            mWorkers.push_back(std::move(worker));
        }
    }

    void StopWorkers()
    {
        {
            std::lock_guard<std::mutex> lock(mLock);
            mStop.store(true);
        }
        mWake.notify_all();
        for (auto& worker : mWorkers)
            worker->Join();
        mWorkers.clear();
    }

    std::mutex mCaller; // held by the thread whose list the workers draw
    std::atomic<int> mWorkerCount{ResolveWorkers(0)};
    std::atomic<int> mMinPixels{RasterWorkerSettings().mMinPixels};
    std::atomic<int> mBandRows{RasterWorkerSettings().mBandRows};
    std::vector<std::unique_ptr<Platform::Thread>> mWorkers;

    // The list being drawn: written by its caller while no worker is active.
    RasterBandDraw mDraw = nullptr;
    const void* mList = nullptr;
    int32_t mTop = 0, mBottom = 0;
    int mBands = 0;
    std::atomic<int> mNextBand{0};

    std::mutex mLock; // tickets, stop and the active count change under it; watched without it
    std::condition_variable mWake, mDone;
    std::atomic<int> mTickets{0};
    std::atomic<bool> mStop{false};
    std::atomic<int> mActive{0};
};

RasterWorkerPool& Pool()
{
    static RasterWorkerPool pool;
    return pool;
}
} // namespace

void SetRasterWorkerSettings(const RasterWorkerSettings& settings)
{
    Pool().SetSettings(settings);
}

RasterWorkerSettings GetRasterWorkerSettings()
{
    return Pool().Settings();
}

bool DrawRasterBands(RasterBandDraw draw, const void* list, int32_t top, int32_t bottom, int bands, int threads)
{
    return Pool().Draw(draw, list, top, bottom, bands, threads);
}
} // namespace Lumo

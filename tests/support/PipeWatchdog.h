#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace TestSupport
{
// Watches a named pipe for as long as it lives: a reader that still waits on the pipe after the
// patience is let go (the pipe is opened and closed for writing, so the reader sees its end), and
// Released() tells that it had to be. A test that must not block stays a test that fails.
class PipeWatchdog
{
public:
    explicit PipeWatchdog(std::string pipe, std::chrono::milliseconds patience = std::chrono::seconds(5))
        : mPipe(std::move(pipe)), mThread([this, patience]() {
              const auto start = std::chrono::steady_clock::now();
              while (!mDone)
              {
                  std::this_thread::sleep_for(std::chrono::milliseconds(20));
                  if (std::chrono::steady_clock::now() - start < patience)
                      continue;
                  const int writer = ::open(mPipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                  if (writer >= 0)
                  {
                      mReleased = true;
                      ::close(writer);
                  }
              }
          })
    {
    }
    ~PipeWatchdog() { Stop(); }
    PipeWatchdog(const PipeWatchdog&) = delete;
    PipeWatchdog& operator=(const PipeWatchdog&) = delete;

    // Ends the watch; true when a reader had to be let go.
    bool Released()
    {
        Stop();
        return mReleased;
    }

private:
    void Stop()
    {
        mDone = true;
        if (mThread.joinable())
            mThread.join();
    }

    const std::string mPipe;
    std::atomic<bool> mDone{false};
    std::atomic<bool> mReleased{false};
    std::thread mThread;
};
} // namespace TestSupport

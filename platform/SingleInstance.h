#pragma once

#include <string>

#include <atomic>
#include <thread>

// One running copy of the game per user: the first instance holds a lock file, and a later one
// finds it held, wakes the first through a local socket and leaves. The first instance polls for
// wakes from its main loop, answers them and brings its window to the front. The lock and the
// socket stay out of the processes of message boxes.
namespace Platform
{
class SingleInstance
{
public:
    SingleInstance() = default;
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Claims the name ("<name>.lock" and "<name>.socket" in the folder, which is created with mode
    // 0700 when missing). True when this is the first instance (ErrorText says so when it cannot
    // listen for wakes). False when another instance holds the name (AnotherRunning), and when
    // the lock cannot be held: no folder is given (none is known), the folder cannot be made, or the lock is no regular file (a
    // link is never followed) or cannot be opened or locked; ErrorText then says why.
    bool Claim(const std::string& folder, const std::string& name);
    bool IsFirst() const { return mFirst; }
    bool AnotherRunning() const { return mClaimed && !mFirst; }

    // For a later instance: asks the first to come to the front; true when the request was
    // delivered (or one is already waiting for it).
    bool WakeFirst();
    // For a later instance, after WakeFirst: true when the first answered within the time.
    bool FirstAnswered(int timeoutMs);
    // For the first instance, without blocking: true when a wake arrived since the last call.
    // Each wake is answered.
    bool PollWoken();
    // For the first instance: true when the socket may hold a wake, as a watching thread saw it
    // arrive. Costs no system call, so a loop may ask every pass and call PollWoken only then.
    bool WakePending() const { return mWakePending.load() || !mWatched.load(); }
    // How often the socket has been read (tests count them).
    int SocketReads() const { return mSocketReads; }

    // The lock file ("" before a claim), and for a later instance the processes that hold it
    // open, as "process <id> (<name>)" joined by ", "; "" when none can be seen.
    std::string LockPath() const;
    std::string LockHolders() const;

    // Gives the name up (also done on destruction); a new Claim may follow.
    void Release();
    const std::string& ErrorText() const { return mErrorText; }

private:
    // A claim without the lock: false, with the reason kept.
    bool Refuse(const std::string& reason);
    // The thread that waits for wakes to arrive, and its end.
    void StartWatching();
    void StopWatching();

    std::string mFolder;
    std::string mLeafName;
    std::string mErrorText;
    int mLockFd = -1;
    int mSocketFd = -1;
    int mFolderFd = -1;
    int mWakeFd = -1;  // a later instance's socket, where the first's answer arrives
    int mWatchFd = -1; // the watcher's epoll set: the socket, edge-triggered, and the stop event
    int mStopFd = -1;
    std::thread mWatcher;
    std::atomic<bool> mWakePending{false};
    std::atomic<bool> mWatched{false}; // without a watcher every pass may find a wake
    int mSocketReads = 0;
    bool mClaimed = false;
    bool mFirst = false;
};
} // namespace Platform

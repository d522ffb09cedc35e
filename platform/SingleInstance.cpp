#include "platform/SingleInstance.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/Clock.h"
#include "platform/DesktopBox.h"
#include "platform/UserFolders.h"

namespace Platform
{
namespace
{
const char kWake[] = "wake";
const char kAwake[] = "awake";
// Enough processes to name in a message.
constexpr size_t kMostHolders = 8;

// Socket addresses hold little more than a hundred bytes; a deeper folder is reached through the
// process's open descriptor of it instead.
bool MakeAddress(const std::string& folder, int folderFd, const std::string& leaf, struct sockaddr_un& address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    std::string path = folder + "/" + leaf;
    if (path.size() >= sizeof address.sun_path)
    {
        if (folderFd < 0)
            return false;
        path = "/proc/self/fd/" + std::to_string(folderFd) + "/" + leaf;
        if (path.size() >= sizeof address.sun_path)
            return false;
    }
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

std::string SafeName(const std::string& name)
{
    std::string safe = name.empty() ? std::string("instance") : name;
    for (char& c : safe)
    {
        if (c == '/' || c == '\\' || c == 0)
            c = '_';
    }
    return safe;
}

void CloseFd(int& fd)
{
    if (fd >= 0)
    {
        SetClosedInBoxProcesses(fd, false);
        close(fd);
    }
    fd = -1;
}

bool IsNumber(const char* name)
{
    if (*name == '\0')
        return false;
    for (; *name != '\0'; ++name)
        if (*name < '0' || *name > '9')
            return false;
    return true;
}

// What stands where a regular file was expected, for a message.
const char* KindOfFile(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISLNK(mode))
        return "a symbolic link";
    if (S_ISFIFO(mode))
        return "a named pipe";
    if (S_ISSOCK(mode))
        return "a socket";
    return "a device";
}

// Whether the process has the file open: one of its descriptors leads to the same file.
bool HoldsOpen(const std::string& process, const struct stat& file)
{
    const std::string folder = "/proc/" + process + "/fd";
    DIR* fds = opendir(folder.c_str());
    if (fds == nullptr)
        return false;
    bool holds = false;
    while (const struct dirent* entry = readdir(fds))
    {
        struct stat target;
        if (IsNumber(entry->d_name) && stat((folder + "/" + entry->d_name).c_str(), &target) == 0 &&
            target.st_dev == file.st_dev && target.st_ino == file.st_ino)
        {
            holds = true;
            break;
        }
    }
    closedir(fds);
    return holds;
}
} // namespace

SingleInstance::~SingleInstance()
{
    Release();
}

bool SingleInstance::Claim(const std::string& folder, const std::string& name)
{
    Release();
    mErrorText.clear();
    mClaimed = true;
    mFirst = true;
    mFolder = folder;
    while (mFolder.size() > 1 && mFolder.back() == '/')
        mFolder.pop_back();
    mLeafName = SafeName(name);
    if (mFolder.empty())
        return Refuse("no folder for its lock file is known: neither $XDG_RUNTIME_DIR nor $XDG_CONFIG_HOME is set, "
                      "and there is no home folder");
    if (!CreatePrivateFolder(mFolder))
        return Refuse("the folder " + mFolder + " cannot be made");
    mFolderFd = open(mFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Whoever can write the folder may have put something else in the lock's place: a link is
    // not followed (its target is neither made nor touched), and only a regular file locks.
    // Without the lock nothing keeps a second copy out, so no lock means no start.
    const std::string lockPath = LockPath();
    mLockFd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600);
    const int openError = errno;
    struct stat info;
    const bool seen = mLockFd >= 0 ? fstat(mLockFd, &info) == 0 : lstat(lockPath.c_str(), &info) == 0;
    if (seen && !S_ISREG(info.st_mode))
        return Refuse("the lock file " + lockPath + " is " + KindOfFile(info.st_mode) + ", not a regular file");
    if (mLockFd < 0)
        return Refuse("the lock file " + lockPath + " cannot be opened (" + std::strerror(openError) + ")");
    SetClosedInBoxProcesses(mLockFd, true);
    int locked;
    while ((locked = flock(mLockFd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR)
    {
    }
    if (locked != 0)
    {
        if (errno != EWOULDBLOCK)
            return Refuse("the lock file " + lockPath + " cannot be locked (" + std::strerror(errno) + ")");
        CloseFd(mLockFd);
        mFirst = false;
        return false;
    }

    // The lock is ours, so a socket file left here belongs to an instance that has died.
    const std::string socketLeaf = mLeafName + ".socket";
    const std::string socketPath = mFolder + "/" + socketLeaf;
    struct sockaddr_un address;
    unlink(socketPath.c_str());
    mSocketFd = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (mSocketFd < 0 || !MakeAddress(mFolder, mFolderFd, socketLeaf, address) ||
        bind(mSocketFd, reinterpret_cast<const struct sockaddr*>(&address), sizeof address) != 0)
    {
        CloseFd(mSocketFd);
        mErrorText = "Cannot listen on " + socketPath + " for a second instance";
        return true;
    }
    SetClosedInBoxProcesses(mSocketFd, true);
    chmod(socketPath.c_str(), 0600);
    StartWatching();
    return true;
}

void SingleInstance::StartWatching()
{
    mWakePending.store(false);
    mWatched.store(false);
    mWatchFd = epoll_create1(EPOLL_CLOEXEC);
    // Left open in the boxes' processes: neither keeps the socket or the lock alive there.
    mStopFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // Edge-triggered: each datagram that arrives is seen once, and one already waiting at the
    // start is seen too, so the thread sleeps until the next one whether or not it was read.
    struct epoll_event onSocket{};
    onSocket.events = EPOLLIN | EPOLLET;
    onSocket.data.fd = mSocketFd;
    struct epoll_event onStop{};
    onStop.events = EPOLLIN;
    onStop.data.fd = mStopFd;
    if (mWatchFd < 0 || mStopFd < 0 || epoll_ctl(mWatchFd, EPOLL_CTL_ADD, mSocketFd, &onSocket) != 0 ||
        epoll_ctl(mWatchFd, EPOLL_CTL_ADD, mStopFd, &onStop) != 0)
    {
        CloseFd(mWatchFd);
        CloseFd(mStopFd);
        return;
    }
    mWatched.store(true);
    const int watchFd = mWatchFd, stopFd = mStopFd;
    try
    {
        mWatcher = std::thread([this, watchFd, stopFd]() {
            for (;;)
            {
                struct epoll_event events[2];
                const int count = epoll_wait(watchFd, events, 2, -1);
                if (count < 0 && errno == EINTR)
                    continue;
                if (count < 0)
                {
                    mWatched.store(false);
                    return;
                }
                for (int i = 0; i < count; ++i)
                {
                    if (events[i].data.fd == stopFd)
                        return;
                    mWakePending.store(true);
                }
            }
        });
    }
    catch (const std::system_error&)
    {
        mWatched.store(false);
    }
}

void SingleInstance::StopWatching()
{
    if (mWatcher.joinable())
    {
        const uint64_t one = 1;
        (void)!write(mStopFd, &one, sizeof one);
        mWatcher.join();
    }
    CloseFd(mWatchFd);
    CloseFd(mStopFd);
    mWatched.store(false);
    mWakePending.store(false);
}

bool SingleInstance::Refuse(const std::string& reason)
{
    CloseFd(mLockFd);
    mErrorText = reason;
    mClaimed = false;
    mFirst = false;
    return false;
}

bool SingleInstance::WakeFirst()
{
    if (!AnotherRunning())
        return false;
    CloseFd(mWakeFd);
    mWakeFd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    struct sockaddr_un address;
    if (mWakeFd < 0 || !MakeAddress(mFolder, mFolderFd, mLeafName + ".socket", address))
    {
        CloseFd(mWakeFd);
        return false;
    }
    // An address of the kernel's choosing, for the answer.
    struct sockaddr_un self;
    std::memset(&self, 0, sizeof self);
    self.sun_family = AF_UNIX;
    bind(mWakeFd, reinterpret_cast<const struct sockaddr*>(&self), sizeof self.sun_family);
    // The first instance may hold the lock and not yet listen: give it a moment.
    bool delivered = false;
    for (int attempt = 0; attempt < 50 && !delivered; ++attempt)
    {
        ssize_t sent = sendto(mWakeFd, kWake, sizeof kWake - 1, MSG_DONTWAIT,
                              reinterpret_cast<const struct sockaddr*>(&address), sizeof address);
        if (sent >= 0 || errno == EAGAIN || errno == EWOULDBLOCK)
            delivered = true; // a full queue already holds a wake
        else if (errno == EINTR)
            continue;
        else if (errno == ECONNREFUSED || errno == ENOENT)
            SleepMs(10);
        else
            break;
    }
    return delivered;
}

bool SingleInstance::FirstAnswered(int timeoutMs)
{
    if (mWakeFd < 0)
        return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;)
    {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        struct pollfd wait{mWakeFd, POLLIN, 0};
        const int ready = poll(&wait, 1, static_cast<int>(std::max<long long>(0, left)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        char buffer[16];
        if (recv(mWakeFd, buffer, sizeof buffer, MSG_DONTWAIT) >= 0)
            return true;
        if (errno != EINTR && errno != EAGAIN)
            return false;
    }
}

bool SingleInstance::PollWoken()
{
    if (mSocketFd < 0)
        return false;
    // Cleared before the socket is read: a wake arriving meanwhile marks it again.
    mWakePending.store(false);
    bool woken = false;
    char buffer[64];
    for (;;)
    {
        struct sockaddr_un sender;
        socklen_t senderSize = sizeof sender;
        ++mSocketReads;
        ssize_t got = recvfrom(mSocketFd, buffer, sizeof buffer, MSG_DONTWAIT,
                               reinterpret_cast<struct sockaddr*>(&sender), &senderSize);
        if (got >= 0)
        {
            woken = true;
            // A sender that gave an address waits for the answer; one that has gone gets none.
            if (senderSize > sizeof sender.sun_family && senderSize <= sizeof sender)
                sendto(mSocketFd, kAwake, sizeof kAwake - 1, MSG_DONTWAIT,
                       reinterpret_cast<const struct sockaddr*>(&sender), senderSize);
        }
        else if (errno != EINTR)
            break;
    }
    return woken;
}

std::string SingleInstance::LockPath() const
{
    return mLeafName.empty() ? std::string() : mFolder + "/" + mLeafName + ".lock";
}

std::string SingleInstance::LockHolders() const
{
    struct stat file;
    if (!AnotherRunning() || stat(LockPath().c_str(), &file) != 0)
        return std::string();
    DIR* processes = opendir("/proc");
    if (processes == nullptr)
        return std::string();
    const std::string self = std::to_string(getpid());
    std::string holders;
    size_t count = 0;
    while (const struct dirent* entry = readdir(processes))
    {
        if (!IsNumber(entry->d_name) || self == entry->d_name || !HoldsOpen(entry->d_name, file))
            continue;
        std::string name;
        std::ifstream comm(std::string("/proc/") + entry->d_name + "/comm");
        std::getline(comm, name);
        holders += (holders.empty() ? "process " : ", process ") + std::string(entry->d_name) +
                   (name.empty() ? "" : " (" + name + ")");
        if (++count == kMostHolders)
            break;
    }
    closedir(processes);
    return holders;
}

void SingleInstance::Release()
{
    StopWatching();
    if (mSocketFd >= 0)
    {
        // Removed while the lock is still held, so it cannot be a successor's socket.
        CloseFd(mSocketFd);
        unlink((mFolder + "/" + mLeafName + ".socket").c_str());
    }
    CloseFd(mLockFd);
    CloseFd(mFolderFd);
    CloseFd(mWakeFd);
    mClaimed = false;
    mFirst = false;
}
} // namespace Platform

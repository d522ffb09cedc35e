#include "platform/SingleInstance.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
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
} // namespace

SingleInstance::~SingleInstance()
{
    Release();
}

bool SingleInstance::Claim(const std::string& folder, const std::string& name)
{
    Release();
    mClaimed = true;
    mFirst = true;
    mFolder = folder;
    while (mFolder.size() > 1 && mFolder.back() == '/')
        mFolder.pop_back();
    mLeafName = SafeName(name);
    if (!CreatePrivateFolder(mFolder))
    {
        mErrorText = "Cannot create the folder " + mFolder;
        return true;
    }
    mFolderFd = open(mFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const std::string lockPath = mFolder + "/" + mLeafName + ".lock";
    mLockFd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (mLockFd < 0)
    {
        mErrorText = "Cannot open the lock file " + lockPath;
        return true;
    }
    SetClosedInBoxProcesses(mLockFd, true);
    int locked;
    while ((locked = flock(mLockFd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR)
    {
    }
    if (locked != 0)
    {
        const int error = errno;
        CloseFd(mLockFd);
        if (error != EWOULDBLOCK)
        {
            mErrorText = "Cannot lock " + lockPath;
            return true;
        }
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
    return true;
}

bool SingleInstance::WakeFirst()
{
    if (!AnotherRunning())
        return false;
    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    struct sockaddr_un address;
    if (fd < 0 || !MakeAddress(mFolder, mFolderFd, mLeafName + ".socket", address))
    {
        CloseFd(fd);
        return false;
    }
    // The first instance may hold the lock and not yet listen: give it a moment.
    bool delivered = false;
    for (int attempt = 0; attempt < 50 && !delivered; ++attempt)
    {
        ssize_t sent = sendto(fd, kWake, sizeof kWake - 1, MSG_DONTWAIT,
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
    CloseFd(fd);
    return delivered;
}

bool SingleInstance::PollWoken()
{
    if (mSocketFd < 0)
        return false;
    bool woken = false;
    char buffer[64];
    for (;;)
    {
        ssize_t got = recv(mSocketFd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got >= 0)
            woken = true;
        else if (errno != EINTR)
            break;
    }
    return woken;
}

void SingleInstance::Release()
{
    if (mSocketFd >= 0)
    {
        // Removed while the lock is still held, so it cannot be a successor's socket.
        CloseFd(mSocketFd);
        unlink((mFolder + "/" + mLeafName + ".socket").c_str());
    }
    CloseFd(mLockFd);
    CloseFd(mFolderFd);
    mClaimed = false;
    mFirst = false;
}
} // namespace Platform

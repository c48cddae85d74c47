/*
 * Finds this process's sockets to a PostgreSQL port by scanning /proc/self/fd and reading each
 * socket's peer, and shuts down those that were not there when the watch began. A ServerWatch
 * registers itself with its ServerStop and runs a thread that sleeps on the stop's condition
 * variable until the earlier of the stop's deadline and the current call's deadline, then hangs
 * up. callStarts and callEnds set and clear the call deadline, and stop() hangs up at once. The
 * stop's mutex guards all of this shared state.
 */
#include "journal/server_watch.h"

#include <QByteArray>
#include <algorithm>
#include <arpa/inet.h>
#include <cstdlib>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <utility>
#include <vector>

namespace {

// Whether ADDRESS is a PostgreSQL server's on PORT: TCP on any address, or
// its Unix socket ".s.PGSQL.PORT" in any folder.
bool isServerAddress(const sockaddr_storage& address, socklen_t size, int port)
{
    switch (address.ss_family) {
    case AF_INET: return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port) == port;
    case AF_INET6: return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port) == port;
    case AF_UNIX: {
        const auto& unix = reinterpret_cast<const sockaddr_un&>(address);
        // sun_path need not end in a zero byte, so its length is capped by the address size
        // getpeername reported, less the offset of sun_path.
        const QByteArray path(unix.sun_path, qsizetype(strnlen(unix.sun_path, size - offsetof(sockaddr_un, sun_path))));
        return path.endsWith(".s.PGSQL." + QByteArray::number(port));
    }
    default: return false;
    }
}

struct OpenSocket {
    int descriptor;
    // The inode tells sockets apart when a closed descriptor's number is reused for a new socket.
    ino_t inode;
};

// This process's sockets connected to the server on PORT.
std::vector<OpenSocket> socketsTo(int port)
{
    std::vector<OpenSocket> found;
    DIR* folder = ::opendir("/proc/self/fd");
    if (!folder) return found;
    while (const dirent* entry = ::readdir(folder)) {
        char* end = nullptr;
        const long descriptor = std::strtol(entry->d_name, &end, 10);
        struct stat facts {};
        sockaddr_storage peer{};
        socklen_t size = sizeof peer;
        // Entries such as "." and ".." fail the number check, and the folder's own descriptor
        // fails the socket check.
        if (*end != '\0' || end == entry->d_name || ::fstat(int(descriptor), &facts) != 0 || !S_ISSOCK(facts.st_mode)
            || ::getpeername(int(descriptor), reinterpret_cast<sockaddr*>(&peer), &size) != 0
            || !isServerAddress(peer, size, port))
            continue;
        found.push_back({int(descriptor), facts.st_ino});
    }
    ::closedir(folder);
    return found;
}

std::set<ino_t> inodesOf(const std::vector<OpenSocket>& sockets)
{
    std::set<ino_t> inodes;
    for (const OpenSocket& socket : sockets) inodes.insert(socket.inode);
    return inodes;
}

}  // namespace

void ServerStop::stop()
{
    std::lock_guard lock(mutex_);
    stopped_ = true;
    // The hang-up happens here under the mutex rather than waiting for the watching thread to
    // wake.
    if (watch_) watch_->hangUp();
    changed_.notify_all();
}

bool ServerStop::over() const
{
    std::lock_guard lock(mutex_);
    return stopped_ || ServerClock::now() >= deadline_;
}

// before_ is taken before the connection opens, so sockets to the same port that are already open
// are never shut down.
ServerWatch::ServerWatch(int port, ServerStop& stop) : port_(port), stop_(stop), before_(inodesOf(socketsTo(port)))
{
    {
        std::lock_guard lock(stop_.mutex_);
        // Overwrites any earlier watch, which is why only one watch at a time is allowed per stop.
        stop_.watch_ = this;
    }
    thread_ = std::thread([this] { watch(); });
}

ServerWatch::~ServerWatch()
{
    {
        std::lock_guard lock(stop_.mutex_);
        // Set and notified under the mutex so the thread cannot miss it; join happens after the
        // lock is released because the thread needs the mutex to leave its loop.
        ending_ = true;
        stop_.watch_ = nullptr;
        stop_.changed_.notify_all();
    }
    thread_.join();
}

void ServerWatch::callStarts(ServerClock::duration limit)
{
    std::lock_guard lock(stop_.mutex_);
    // The notify makes the thread recompute its wait_until with the new deadline.
    callDeadline_ = ServerClock::now() + limit;
    stop_.changed_.notify_all();
}

void ServerWatch::callEnds()
{
    std::lock_guard lock(stop_.mutex_);
    // There is no notify here: the thread wakes at the old deadline at the latest, recomputes, and
    // finds no call running.
    callDeadline_ = ServerClock::time_point::max();
}

bool ServerWatch::hungUp() const
{
    std::lock_guard lock(stop_.mutex_);
    return hungUp_;
}

void ServerWatch::watch()
{
    std::unique_lock lock(stop_.mutex_);
    while (!ending_) {
        const ServerClock::time_point until = std::min(stop_.deadline_, callDeadline_);
        // Hangs up at most once; after that the loop only waits until ending_ is set.
        if (!hungUp_ && (stop_.stopped_ || ServerClock::now() >= until)) {
            hangUp();
        } else if (hungUp_ || until == ServerClock::time_point::max()) {
            stop_.changed_.wait(lock);
        } else {
            stop_.changed_.wait_until(lock, until);
        }
    }
}

void ServerWatch::hangUp()
{
    // Not closed: the descriptor stays the library's until it closes it.
    for (const OpenSocket& socket : socketsTo(port_))
        if (!before_.contains(socket.inode)) ::shutdown(socket.descriptor, SHUT_RDWR);
    hungUp_ = true;
}

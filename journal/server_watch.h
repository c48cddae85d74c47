// Time limits on a connection to a PostgreSQL server that the client library
// cannot keep itself: libpq under Qt's QPSQL waits for an answer forever,
// and TCP keepalives do not help when the server's machine answers but the
// server does not. A watching thread hangs the connection up (shutdown(2) on
// its socket), and the call blocked on it returns with an error.
//
// The library keeps its socket to itself, also while it connects and sends
// statements of its own, so the socket is found by its peer: the sockets of
// this process connected to the server's port that were not there when the
// watch began.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <sys/types.h>
#include <thread>

using ServerClock = std::chrono::steady_clock;

class ServerWatch;

// When work with a server gives up as a whole: at its deadline, or once
// stop() was called from any thread; the connection watched then is hung up.
class ServerStop {
public:
    explicit ServerStop(ServerClock::time_point deadline = ServerClock::time_point::max()) : deadline_(deadline) {}
    ServerStop(const ServerStop&) = delete;
    ServerStop& operator=(const ServerStop&) = delete;

    void stop();
    // Stopped, or past the deadline.
    bool over() const;

private:
    friend class ServerWatch;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    const ServerClock::time_point deadline_;
    bool stopped_ = false;
    ServerWatch* watch_ = nullptr;  // the one watching now
};

// Watches the connection this process opens to the server on PORT while it
// lives (one at a time per ServerStop): it is hung up when a call on it
// takes longer than the call's limit, at STOP's deadline, or when STOP is
// stopped. Make it before the connection, and end it before the connection
// is closed.
class ServerWatch {
public:
    ServerWatch(int port, ServerStop& stop);
    ~ServerWatch();
    ServerWatch(const ServerWatch&) = delete;
    ServerWatch& operator=(const ServerWatch&) = delete;

    // A call on the connection starts, which may take LIMIT; it has ended.
    void callStarts(ServerClock::duration limit);
    void callEnds();
    // Whether the connection was hung up: nothing more goes over it.
    bool hungUp() const;

private:
    friend class ServerStop;
    void watch();
    // With the stop's mutex held.
    void hangUp();

    const int port_;
    ServerStop& stop_;
    const std::set<ino_t> before_;  // the sockets to the port already there
    ServerClock::time_point callDeadline_ = ServerClock::time_point::max();
    bool ending_ = false;
    bool hungUp_ = false;
    std::thread thread_;
};

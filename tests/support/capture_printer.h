// A loopback listener that plays the printer of a raw CUPS queue: every
// connection the socket backend makes is one job, captured whole.
#pragma once

#include <QByteArray>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

// A listening TCP socket on 127.0.0.1 at a port the system picks, which goes
// into PORT. Throws std::runtime_error when none can be had.
int listenOnLoopback(int& port);

class CapturePrinter {
public:
    CapturePrinter();  // listens on 127.0.0.1 at a free port
    ~CapturePrinter();
    CapturePrinter(const CapturePrinter&) = delete;
    CapturePrinter& operator=(const CapturePrinter&) = delete;

    int port() const { return port_; }
    QString deviceUri() const;

    // Waits until COUNT jobs have arrived complete, or the timeout passes.
    bool waitForJobs(std::size_t count, int timeoutMs = 20000);
    std::vector<QByteArray> jobs() const;
    // The bytes of the only job; fails the wait when none arrives.
    QByteArray waitForOneJob(int timeoutMs = 20000);
    // Forgets the jobs received so far.
    void clear();

private:
    void serve();
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<QByteArray> jobs_;
    std::thread thread_;
};

/*
 * Runs a loopback TCP server on its own thread that keeps all the bytes of each connection the
 * peer closes cleanly as one job. Tests wait on arrived_ for jobs and read them under mutex_. The
 * constructor binds the socket before it starts the thread, and the destructor sets stopping_ and
 * joins the thread before it closes the listener, so serve never polls a closed descriptor.
 */
#include "capture_printer.h"

#include <QString>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

int listenOnLoopback(int& port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("socket() failed");
    int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // addr keeps port 0 from its zero initialisation, so bind takes any free port and getsockname
    // writes the chosen one back into addr.
    socklen_t len = sizeof addr;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 8) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(fd);
        throw std::runtime_error("cannot listen on loopback");
    }
    port = ntohs(addr.sin_port);
    return fd;
}

CapturePrinter::CapturePrinter()
{
    listenFd_ = listenOnLoopback(port_);
    thread_ = std::thread([this] { serve(); });
}

CapturePrinter::~CapturePrinter()
{
    stopping_ = true;
    thread_.join();
    ::close(listenFd_);
}

QString CapturePrinter::deviceUri() const { return QStringLiteral("socket://127.0.0.1:%1").arg(port_); }

void CapturePrinter::serve()
{
    // One connection at a time, as a receipt printer takes one job at a time.
    while (!stopping_) {
        pollfd pfd{listenFd_, POLLIN, 0};
        // The 100 ms timeout bounds how long the destructor's join waits after stopping_ is set.
        if (::poll(&pfd, 1, 100) <= 0) continue;
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        QByteArray job;
        char buffer[65536];
        bool complete = false;
        while (!stopping_) {
            pollfd cfd{fd, POLLIN, 0};
            if (::poll(&cfd, 1, 100) <= 0) continue;
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0) {
                // Only end of file counts as a finished job. A read error drops the bytes, and so
                // does a stop in mid-connection, because complete stays false.
                complete = (n == 0);
                break;
            }
            job.append(buffer, n);
        }
        ::close(fd);
        if (complete) {
            std::lock_guard lock(mutex_);
            jobs_.push_back(job);
            arrived_.notify_all();
        }
    }
}

bool CapturePrinter::waitForJobs(std::size_t count, int timeoutMs)
{
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return jobs_.size() >= count; });
}

std::vector<QByteArray> CapturePrinter::jobs() const
{
    std::lock_guard lock(mutex_);
    return jobs_;
}

QByteArray CapturePrinter::waitForOneJob(int timeoutMs)
{
    if (!waitForJobs(1, timeoutMs)) return {};
    std::lock_guard lock(mutex_);
    // Gives the first job captured since the last clear(), even when more have arrived.
    return jobs_.front();
}

void CapturePrinter::clear()
{
    std::lock_guard lock(mutex_);
    jobs_.clear();
}

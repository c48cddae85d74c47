/*
 * Runs one thread that polls the listener and both ends of every open link, answers each new
 * client by dialing the server, and copies bytes both ways. Client bytes are checked for the
 * marker under the mutex that hangOn() and waitForHang() also take; a match parks the link instead
 * of forwarding the bytes. Links are only ever appended, never erased, so indices into links_ stay
 * valid across a round. The destructor stops the loop, joins the thread, then closes every
 * descriptor, held ones included.
 */
#include "loopback_proxy.h"

#include "capture_printer.h"

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// How often the serving thread looks whether the proxy ends.
constexpr int TickMs = 50;

// Gives -1 when the socket cannot be made or the server refuses; accept() then drops the client.
int connectToLoopback(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(std::uint16_t(port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool sendAll(int fd, const char* data, ssize_t size)
{
    for (ssize_t done = 0; done < size;) {
        // MSG_NOSIGNAL makes a vanished peer give an error instead of SIGPIPE; partial sends are
        // resumed until all is out.
        const ssize_t n = ::send(fd, data + done, std::size_t(size - done), MSG_NOSIGNAL);
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

}  // namespace

LoopbackProxy::LoopbackProxy(int serverPort) : serverPort_(serverPort)
{
    listenFd_ = listenOnLoopback(port_);
    thread_ = std::thread([this] { serve(); });
}

LoopbackProxy::~LoopbackProxy()
{
    // The serving loop tests this between polls, each of which times out after TickMs, so the join
    // below does not wait on an idle poll.
    stopping_ = true;
    thread_.join();
    for (const Link& link : links_) {
        ::close(link.client);
        ::close(link.server);
    }
    ::close(listenFd_);
}

void LoopbackProxy::hangOn(const QByteArray& marker)
{
    std::lock_guard lock(mutex_);
    marker_ = marker;
}

bool LoopbackProxy::waitForHang(int timeoutMs)
{
    std::unique_lock lock(mutex_);
    // The predicate also counts a hold that happened before the call; false means the timeout
    // passed with nothing held.
    return held_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return heldCount_ > 0; });
}

void LoopbackProxy::serve()
{
    while (!stopping_) {
        // The listener first, then both sides of every link still passing bytes.
        std::vector<pollfd> fds{{listenFd_, POLLIN, 0}};
        // linkOf maps each pollfd to the index of its link; the entry for the listener is never
        // used.
        std::vector<std::size_t> linkOf{0};
        for (std::size_t i = 0; i < links_.size(); ++i) {
            if (links_[i].held || links_[i].client < 0) continue;
            fds.push_back({links_[i].client, POLLIN, 0});
            fds.push_back({links_[i].server, POLLIN, 0});
            linkOf.push_back(i);
            linkOf.push_back(i);
        }
        if (::poll(fds.data(), fds.size(), TickMs) <= 0) continue;
        // A link accepted here joins the poll only in the next round.
        if (fds[0].revents) accept();
        for (std::size_t k = 1; k < fds.size(); ++k) {
            Link& link = links_[linkOf[k]];
            // held is tested again because the client side of this same link may have been held
            // earlier in this round.
            if (!fds[k].revents || link.held || link.client < 0) continue;
            if (!pass(link, fds[k].fd == link.client)) {
                ::close(link.client);
                ::close(link.server);
                // Closed links stay in links_ with -1 so that indices stay put; the next round
                // skips them.
                link.client = link.server = -1;
            }
        }
    }
}

void LoopbackProxy::accept()
{
    const int client = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) return;
    const int server = connectToLoopback(serverPort_);
    if (server < 0) {
        ::close(client);
        return;
    }
    links_.push_back({client, server, false, {}});
}

bool LoopbackProxy::pass(Link& link, bool fromClient)
{
    char buffer[65536];
    const ssize_t n = ::recv(fromClient ? link.client : link.server, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    if (fromClient) {
        std::lock_guard lock(mutex_);
        // Prepending the tail finds a marker split across reads: with "INSERT INTO", a read ending
        // in "INS" followed by one starting with "ERT INTO" still matches.
        const QByteArray seen = link.tail + QByteArray(buffer, n);
        if (!marker_.isEmpty() && seen.contains(marker_)) {
            link.held = true;
            ++heldCount_;
            held_.notify_all();
            // The bytes holding the marker are dropped, and returning true keeps both sides open.
            return true;
        }
        // Keeping marker_.size() bytes covers any split; with no marker, the tail stays empty.
        link.tail = seen.right(marker_.size());
    }
    return sendAll(fromClient ? link.server : link.client, buffer, n);
}

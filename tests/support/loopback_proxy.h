// A TCP proxy on 127.0.0.1 in front of a server on 127.0.0.1, for tests of a
// server that takes a request and never answers while its machine still
// does (TCP keeps the connection alive; only the program is stuck). Every
// connection is passed on both ways until the client sends bytes holding
// the marker given to hangOn(): from then on that connection is held, both
// of its sides open, and nothing more passes either way (the bytes with the
// marker never reach the server). The held connections end with the proxy.
//
//     LoopbackProxy proxy(server.port());
//     proxy.hangOn("INSERT INTO");          // the first insert is never answered
//     ... program connects to 127.0.0.1:proxy.port() ...
//     ASSERT_TRUE(proxy.waitForHang());
#pragma once

#include <QByteArray>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

class LoopbackProxy {
public:
    // Listens on a free port of 127.0.0.1; throws std::runtime_error when it cannot.
    explicit LoopbackProxy(int serverPort);
    ~LoopbackProxy();
    LoopbackProxy(const LoopbackProxy&) = delete;
    LoopbackProxy& operator=(const LoopbackProxy&) = delete;

    int port() const { return port_; }

    // Holds every connection, from now on, whose client sends MARKER.
    void hangOn(const QByteArray& marker);
    // Waits until a connection is held, or the timeout passes.
    bool waitForHang(int timeoutMs = 10000);

private:
    struct Link {
        int client = -1;
        int server = -1;
        bool held = false;
        QByteArray tail;  // the client's last bytes, for a marker split between two reads
    };
    void serve();
    // Passes what arrived on FROM of LINK on; false when that side has ended.
    bool pass(Link& link, bool fromClient);
    void accept();

    int serverPort_;
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::condition_variable held_;
    QByteArray marker_;
    int heldCount_ = 0;
    std::vector<Link> links_;  // the serving thread's alone
    std::thread thread_;
};

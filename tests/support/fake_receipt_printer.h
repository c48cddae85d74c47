// A network receipt printer on 127.0.0.1 for tests: it takes connections as
// an AppSocket printer does, captures the bytes of each, and answers the
// status requests DLE EOT 1, 2 and 4 found in the stream with the replies of
// its scripted state. The requests are answered but also captured, so a
// test can compare the stream with the status requests taken out.
#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

class FakeReceiptPrinter {
public:
    enum class State {
        Ready,
        PaperOut,
        CoverOpen,
        NearEnd,
        Offline,
        NeverAnswers,  // reads everything, answers nothing
        WrongBytes,    // answers every request with 00, which is no status reply
        ClosesMidJob,  // answers ready, then hangs up early in the receipt's data
    };

    explicit FakeReceiptPrinter(State state = State::Ready);  // a free port on 127.0.0.1
    ~FakeReceiptPrinter();
    FakeReceiptPrinter(const FakeReceiptPrinter&) = delete;
    FakeReceiptPrinter& operator=(const FakeReceiptPrinter&) = delete;

    int port() const { return port_; }
    // "socket://127.0.0.1:PORT"
    QString name() const;

    // Changes the state for the requests that come from now on, e.g. paper
    // that runs out while the receipt prints: setStateAfterData(PaperOut).
    void setState(State state);
    // The state to answer with once data other than status requests arrived
    // in the connection (the paper ran out while printing).
    void setStateAfterData(State state);

    // The reply byte for request N (1, 2 or 4) in STATE; -1 for no reply.
    static int replyFor(State state, int request);

    // Every connection that ended, its bytes exactly as received.
    std::vector<QByteArray> connections() const;
    // Waits until COUNT connections ended, or the timeout passes.
    bool waitForConnections(std::size_t count, int timeoutMs = 10000);
    // What was printed: the bytes of each ended connection that carried
    // data, with the status requests it answered (or ignored) taken out.
    std::vector<QByteArray> jobs() const;
    // The number of status requests seen so far.
    int statusRequests() const;

private:
    void serve();
    void serveConnection(int fd);
    // The reply to REQUEST (1, 2, 4) now, and the state change data brings.
    int replyNow(int request, bool sawData);
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::condition_variable ended_;
    State state_;
    State stateAfterData_;
    bool changeAfterData_ = false;
    int statusRequests_ = 0;
    std::vector<QByteArray> connections_;
    std::vector<QByteArray> jobs_;
    std::thread thread_;
};

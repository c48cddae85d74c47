// A receipt printer for tests, on one of two links: a network printer on
// 127.0.0.1 that takes connections as an AppSocket printer does, or a
// pseudo-terminal standing in for a USB or serial device (its slave is the
// printer's device path). It captures the bytes, and answers the status
// requests DLE EOT 1, 2 and 4 that end a burst of bytes with the replies of
// its scripted state, and, once given an identity, GS I 1, 66 and 67. The
// requests are answered but kept apart, so a test can compare what was
// printed with the requests taken out.
#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstdint>
#include <chrono>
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

    enum class Link {
        Socket,          // a free port on 127.0.0.1
        PseudoTerminal,  // a pty, its slave held open so it outlives the program's use
    };

    explicit FakeReceiptPrinter(State state = State::Ready, Link link = Link::Socket);
    ~FakeReceiptPrinter();
    FakeReceiptPrinter(const FakeReceiptPrinter&) = delete;
    FakeReceiptPrinter& operator=(const FakeReceiptPrinter&) = delete;

    int port() const { return port_; }
    // "socket://127.0.0.1:PORT", or the pty's slave path ("/dev/pts/N").
    QString name() const;

    // Changes the state for the requests that come from now on, e.g. paper
    // that runs out while the receipt prints: setStateAfterData(PaperOut).
    void setState(State state);
    // The state to answer with once data other than status requests arrived
    // in the connection (the paper ran out while printing).
    void setStateAfterData(State state);

    // Answers GS I 1 with MODELID, GS I 66 with MAKER and GS I 67 with MODEL
    // (each 5F, the text, 00) from now on; until then they go unanswered.
    void setIdentity(std::uint8_t modelId, const QByteArray& maker, const QByteArray& model);
    // The number of GS I requests seen so far.
    int identityRequests() const;

    // The drawer switch, bit 2 of the reply to DLE EOT 1: SET from the start,
    // then LATER from DELAYMS after the first data of a connection arrived
    // (the drawer opening or closing once the kick came).
    void setDrawerSwitch(bool set, bool later, int delayMs);
    // Misbehaviour for the connections that come from now on (set before
    // the print): stop reading for MS after AFTERBYTES bytes (once the
    // status request they end with is answered), as a printer whose paper
    // is being changed; answer the status requests before the receipt, then
    // read nothing until resumeReading() or the end of the printer (with a
    // small receive buffer the receipt is not all taken; with the usual one
    // it is, and the request after it goes unanswered); read N bytes and
    // hang up LATERMS after, leaving what came beyond them unread; answer
    // each status request DELAYMS late; a receive buffer of BYTES (set
    // before the printer is made, through the constructor's listening socket).
    void stallAfter(qsizetype afterBytes, int ms);
    void stopReadingAfterStatus();
    // Ends the stall, as the paper is changed: what the printer holds is read.
    void resumeReading();
    void closeAfter(qsizetype n, int laterMs = 0);
    void replyLate(int delayMs);
    void setReceiveBuffer(int bytes);
    // A network printer serving another counter: a connection made now and
    // held for MS, sending nothing. The printer serves one connection at a
    // time, so later ones wait until it ends; it counts among connections().
    void busyWithAnotherCounter(int ms);
    // The receive buffer a connection had, as the system reports it.
    int receiveBuffer() const;

    // The reply byte for request N (1, 2 or 4) in STATE; -1 for no reply.
    static int replyFor(State state, int request);

    // Every connection that ended, its bytes exactly as received. A
    // pseudo-terminal is one connection that ends with the printer.
    std::vector<QByteArray> connections() const;
    // Waits until COUNT connections ended, or the timeout passes.
    bool waitForConnections(std::size_t count, int timeoutMs = 10000);
    // What was printed: the bytes of each ended connection that carried
    // data, with the status requests it answered (or ignored) taken out.
    std::vector<QByteArray> jobs() const;
    // The number of status requests seen so far.
    int statusRequests() const;
    // Waits until the printed bytes of the pseudo-terminal reach COUNT.
    bool waitForPrinted(qsizetype count, int timeoutMs = 10000);
    // The printed bytes of the pseudo-terminal so far.
    QByteArray printedSoFar() const;

private:
    void serve();
    void serveConnection(int fd);
    // Sleeps MS, or less when reading resumes or the printer is being destroyed.
    void pause(int ms) const;
    // The reply to REQUEST (1, 2, 4) now, and the state change data brings.
    int replyNow(int request, bool sawData);
    // The reply to GS I REQUEST (1, 66, 67); empty for none.
    QByteArray identityReplyNow(int request);
    int listenFd_ = -1;
    int port_ = 0;
    int masterFd_ = -1;
    int slaveFd_ = -1;
    QString slavePath_;
    QByteArray ptyPrinted_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> resumed_{false};
    mutable std::mutex mutex_;
    std::condition_variable ended_;
    State state_;
    State stateAfterData_;
    bool changeAfterData_ = false;
    bool drawerSwitch_ = false;
    bool drawerSwitchLater_ = false;
    int drawerDelayMs_ = 0;
    std::chrono::steady_clock::time_point dataSeen_{};
    int statusRequests_ = 0;
    // The replies to GS I 1, 66 and 67; empty while it has no identity.
    QByteArray modelIdReply_, makerReply_, modelReply_;
    int identityRequests_ = 0;
    qsizetype stallAfter_ = -1;
    int stallMs_ = 0;
    qsizetype closeAfter_ = -1;
    int closeLaterMs_ = 0;
    int replyDelayMs_ = 0;
    int receiveBuffer_ = 0;
    std::vector<QByteArray> connections_;
    std::vector<QByteArray> jobs_;
    std::thread thread_;
    std::thread otherCounter_;
};

// A two-way byte link to a printer the program talks to itself: a TCP socket
// or a character device. A write fails when the printer takes no byte for
// the timeout; status requests go one at a time, each waiting for its reply
// byte. Failures throw LinkFailure naming the printer. Inside the printing
// layer only.
#pragma once

#include "printers/printer_name.h"
#include "printers/printer_status.h"
#include "tolvane_error.h"

#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

// A failure of the link itself; REASON in words ("koneksi diputus oleh
// printer"), for the outcome of a receipt that was on its way. HUNGUP: the
// printer closed or reset the connection.
class LinkFailure : public TolvaneError {
public:
    LinkFailure(const QString& message, const QString& reason, bool hungUp = false)
        : TolvaneError(message), reason_(reason), hungUp_(hungUp)
    {
    }
    const QString& reason() const { return reason_; }
    bool hungUp() const { return hungUp_; }

private:
    QString reason_;
    bool hungUp_;
};

// How long the first status request of a job waits for its reply. A printer
// known to answer may be busy with another counter's receipt: it gets long.
// One never heard from gets a while, for a printer that answers slowly; a
// network printer then gets the rest of the long wait to show whether it
// is busy or has nothing to say (DirectLink::endAndAwaitAnswer).
inline constexpr int BusyPrinterWaitMs = 15000;
inline constexpr int UnknownPrinterWaitMs = 2000;

class DirectLink {
public:
    // Takes FD (non-blocking). CANREAD: whether replies can come back at all.
    DirectLink(int fd, const QString& printer, double timeoutSeconds, bool canRead);
    ~DirectLink();
    DirectLink(const DirectLink&) = delete;
    DirectLink& operator=(const DirectLink&) = delete;

    // Called with words for the cashier while the printer takes nothing:
    // each second from the fifth on.
    void tellStalls(std::function<void(const QString& words)> tell) { tellStall_ = std::move(tell); }
    // Writes all of BYTES or throws.
    void writeAll(QByteArrayView bytes);
    // Bytes the system took from writeAll so far.
    qint64 written() const { return written_; }
    // Of those, the bytes the printer has taken: acknowledged (a socket) or
    // sent down the line (a terminal). Still right after a failure.
    qint64 acknowledged() const { return written_ - unsent(); }
    // Sends DLE EOT 1, 2 and 4, the next only after the previous one was
    // answered: the replies carry no request id. The first waits FIRSTWAITMS,
    // the others 500 ms more than the one before took (a slow printer is
    // slow for each), never more than the first; WAITING is called once the
    // first wait goes past 500 ms. An unanswered request ends the asking. A
    // link that cannot read gives no replies.
    StatusReplyBytes askStatus(int firstWaitMs = status_request::ReplyTimeoutMs,
                               const std::function<void()>& waiting = {});
    // What a network printer did once told, after an unanswered status
    // request, that nothing more comes: one that read the request and has
    // no answer closes the connection at once, one that answers late sends
    // its reply first, one busy with another connection does neither.
    struct LateAnswer {
        std::optional<std::uint8_t> reply;  // the first byte it sent
        bool closed = false;                // it closed without a byte
    };
    // Ends our side of a socket and waits up to WAITMS for the printer's
    // reply or end; WAITING is called once the wait goes past 500 ms. The
    // link takes nothing more afterwards.
    LateAnswer endAndAwaitAnswer(int waitMs, const std::function<void()>& waiting = {});
    // Sends one status REQUEST and waits WAITMS for its reply byte; WAITING
    // as for askStatus.
    std::optional<std::uint8_t> ask(std::string_view request, int waitMs = status_request::ReplyTimeoutMs,
                                    const std::function<void()>& waiting = {});
    // Sends REQUEST and reads its reply of several bytes until ENDED says it
    // is whole or 500 ms are over: what came by then. Empty where the link
    // cannot read.
    QByteArray askReply(std::string_view request, const std::function<bool(QByteArrayView)>& ended);
    // Waits until the printer acknowledged every byte written (a socket) or
    // the line sent them (a terminal); throws when nothing moves for the
    // timeout, or when the printer hung up.
    void waitSent();
    // For a socket: says that nothing more comes and waits for the printer
    // to close its side, which it does once it has read everything; one
    // that keeps the connection open is left after a moment. Then closes.
    // A printer that hung up instead (a reset, a pending error, its end
    // before it acknowledged everything) is a failure.
    void finishSocket();
    void close() noexcept;
    // After a failure: drops what the system still holds for the printer
    // (a reset instead of a close, a flushed terminal), then closes.
    void abortNow() noexcept;

private:
    // Drops what the printer sent on its own; a socket it closed is a
    // failure DURING ("ditanya statusnya").
    void discardInput(const QString& during);
    // Bytes written but not yet acknowledged or sent; 0 where unknown.
    int unsent() const;
    // Throws for an error the system holds for a socket (a reset).
    void failOnPendingError() const;
    [[noreturn]] void failWith(int error, const QString& during) const;
    int fd_;
    QString printer_;
    int timeoutMs_;
    bool canRead_;
    bool socket_ = false;
    bool shutDown_ = false;  // our end was sent
    qint64 written_ = 0;
    std::function<void(const QString&)> tellStall_;
};

// A non-blocking TCP connection to HOST:PORT; the name lookup and the
// connect each fail after the timeout, and never take longer than
// ConnectSeconds (printers/host_lookup.h).
int connectSocket(const QString& printer, const QString& host, int port, double timeoutSeconds);

// What ADDRESS (an ipp:// or ipps:// printer) is when asked DLE EOT 1, which
// a plain network receipt printer answers within 500 ms and never prints.
enum class ReceiptPrinterProbe {
    ReceiptPrinter,  // a status reply came
    NoReceiptPrinter,  // it took the connection and gave no status reply
    Unreachable,     // no connection: the IPP connection reports that
};
// A name not found is thrown (NameNotFoundError) at once: the IPP connection
// would only look it up again.
ReceiptPrinterProbe probeForReceiptPrinter(const PrinterAddress& address, double timeoutSeconds);

// Opens PATH, which must be a character device, for writing and, where the
// device allows, reading. A terminal is set raw at BAUD (8N1), so that no
// byte is changed on the way. Sets CANREAD.
int openCharacterDevice(const QString& path, int baud, bool& canRead);

// Whether a terminal device can be set to BAUD; openCharacterDevice sets any
// other to DefaultSerialBaud.
bool isSerialBaud(int baud);
// The line speeds a terminal device can be set to, slowest first.
std::vector<int> serialBauds();

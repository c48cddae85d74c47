#include "printers/direct_link.h"

#include "byte_view.h"
#include "printers/host_lookup.h"
#include "printers/print_job.h"
#include "system_reason.h"
#include "tolvane_error.h"

#include <QElapsedTimer>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <algorithm>
#include <fcntl.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

QString systemError(int error) { return systemReason(error); }

UnreachableError linkError(const QString& printer, const QString& reason)
{
    return UnreachableError(unreachableMessage(printer, reason));
}

// Waits until FD is ready for EVENTS or MS milliseconds pass. False on timeout.
bool waitFor(int fd, short events, int ms)
{
    pollfd pfd{fd, events, 0};
    for (;;) {
        const int n = ::poll(&pfd, 1, ms);
        if (n >= 0) return n > 0;
        if (errno != EINTR) return false;
    }
}

// Every line speed a terminal device is set to, with its termios constant.
struct SerialSpeed {
    int baud;
    speed_t speed;
};
constexpr SerialSpeed SerialSpeeds[] = {
    {1200, B1200}, {2400, B2400}, {4800, B4800}, {9600, B9600},
    {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200},
};

constexpr bool listed(int baud)
{
    for (const SerialSpeed& row : SerialSpeeds)
        if (row.baud == baud) return true;
    return false;
}
static_assert(listed(DefaultSerialBaud), "the default line speed is one of the list");

// A printer that took no byte for this long is said to, each second on:
// its paper may be out or being changed.
constexpr int StallWordsAfterMs = 5000;

// The time a printer takes nothing: the cashier is told from
// StallWordsAfterMs on, and at LIMITMS the link fails.
class StallWatch {
public:
    StallWatch(const QString& printer, int limitMs, const std::function<void(const QString&)>& tell)
        : printer_(printer), limitMs_(limitMs), tell_(tell)
    {
        clock_.start();
    }
    // The printer took something: the stall, if any, is over.
    void moved() { clock_.restart(); }
    // How long to wait for the printer before looking again; throws at the limit.
    int nextWaitMs()
    {
        const qint64 stalled = clock_.elapsed();
        if (stalled >= limitMs_) {
            const QString reason = QStringLiteral("printer tidak menerima data selama %1 detik").arg(limitMs_ / 1000.0);
            throw LinkFailure(QStringLiteral("Printer \"%1\": %2.").arg(printer_, reason), reason);
        }
        const int seconds = int(stalled / 1000);
        if (tell_ && stalled >= StallWordsAfterMs && seconds > toldSeconds_) {
            toldSeconds_ = seconds;
            tell_(QStringLiteral("printer belum menerima data (%1 detik) — periksa kertas").arg(seconds));
        }
        return int(std::min<qint64>(limitMs_ - stalled, 1000 - stalled % 1000));
    }

private:
    const QString& printer_;
    const int limitMs_;
    const std::function<void(const QString&)>& tell_;
    QElapsedTimer clock_;
    int toldSeconds_ = 0;
};

// How long a printer that acknowledged the whole receipt has to close its
// side once it got our end: one that reads to the end closes at once.
constexpr int PrinterCloseWaitMs = 1000;

speed_t speedFor(int baud)
{
    for (const SerialSpeed& row : SerialSpeeds)
        if (row.baud == baud) return row.speed;
    return speedFor(DefaultSerialBaud);
}

}  // namespace

bool isSerialBaud(int baud) { return listed(baud); }

std::vector<int> serialBauds()
{
    std::vector<int> bauds;
    for (const SerialSpeed& row : SerialSpeeds) bauds.push_back(row.baud);
    return bauds;
}

DirectLink::DirectLink(int fd, const QString& printer, double timeoutSeconds, bool canRead)
    : fd_(fd), printer_(printer), timeoutMs_(int(timeoutSeconds * 1000)), canRead_(canRead)
{
    struct stat info{};
    socket_ = ::fstat(fd, &info) == 0 && S_ISSOCK(info.st_mode);
}

DirectLink::~DirectLink() { close(); }

void DirectLink::close() noexcept
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void DirectLink::abortNow() noexcept
{
    if (fd_ < 0) return;
    if (socket_) {
        // A reset, not a close: the system would otherwise go on sending the
        // rest of the receipt after we told the cashier it failed.
        const linger reset{1, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    } else if (::isatty(fd_)) {
        ::tcflush(fd_, TCOFLUSH);
    }
    close();
}

void DirectLink::failWith(int error, const QString& during) const
{
    const bool hungUp = error == ECONNRESET || error == EPIPE || error == ECONNABORTED;
    const QString reason = hungUp ? QStringLiteral("koneksi diputus oleh printer") : systemError(error);
    throw LinkFailure(QStringLiteral("Printer \"%1\" terputus saat %2: %3.").arg(printer_, during, reason), reason,
                      hungUp);
}

void DirectLink::failOnPendingError() const
{
    int error = 0;
    socklen_t size = sizeof error;
    if (socket_ && ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error != 0)
        failWith(error, QStringLiteral("mengirim struk"));
}

int DirectLink::unsent() const
{
    int count = 0;
    if (::ioctl(fd_, socket_ ? SIOCOUTQ : TIOCOUTQ, &count) != 0) return 0;
    // Our end, once sent, counts as one byte until acknowledged.
    return shutDown_ ? std::max(count - 1, 0) : count;
}

void DirectLink::writeAll(QByteArrayView bytes)
{
    qsizetype done = 0;
    StallWatch stall(printer_, timeoutMs_, tellStall_);
    while (done < bytes.size()) {
        // send() with MSG_NOSIGNAL: a printer that hung up is an error, not the end of the program.
        ssize_t n = ::send(fd_, bytes.data() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (n < 0 && errno == ENOTSOCK) n = ::write(fd_, bytes.data() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
            written_ += n;
            stall.moved();  // the timeout is for a printer that takes nothing, not for a slow line
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) failWith(errno, QStringLiteral("mengirim struk"));
        waitFor(fd_, POLLOUT, stall.nextWaitMs());
    }
}

void DirectLink::waitSent()
{
    StallWatch stall(printer_, timeoutMs_, tellStall_);
    int before = unsent();
    while (before > 0) {
        waitFor(fd_, POLLERR, std::min(10, stall.nextWaitMs()));
        failOnPendingError();
        const int now = unsent();
        if (now < before) stall.moved();
        before = now;
    }
}

void DirectLink::discardInput(const QString& during)
{
    // Bounded: a printer that keeps talking cannot hold the job here.
    constexpr qsizetype MostBytes = 4096;
    char buffer[256];
    qsizetype dropped = 0;
    ssize_t n = 0;
    while (dropped < MostBytes && (n = ::read(fd_, buffer, sizeof buffer)) > 0) dropped += n;
    // A device without a way back reads as empty; a socket that ends was closed by the printer.
    if (socket_ && (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)))
        failWith(n == 0 ? ECONNRESET : errno, during);
}

StatusReplyBytes DirectLink::askStatus(int firstWaitMs, const std::function<void()>& waiting)
{
    StatusReplyBytes replies;
    const std::pair<std::string_view, std::optional<std::uint8_t>*> requests[] = {
        {status_request::Printer, &replies.printer},
        {status_request::OfflineCause, &replies.offlineCause},
        {status_request::PaperSensor, &replies.paperSensor},
    };
    int waitMs = firstWaitMs;
    QElapsedTimer clock;
    for (const auto& [request, reply] : requests) {
        clock.start();
        *reply = ask(request, waitMs, waiting);
        // Unanswered: a later reply could be this one's, so nothing more is asked.
        if (!*reply) break;
        waitMs = int(std::min<qint64>(firstWaitMs, status_request::ReplyTimeoutMs + clock.elapsed()));
    }
    return replies;
}

DirectLink::LateAnswer DirectLink::endAndAwaitAnswer(int waitMs, const std::function<void()>& waiting)
{
    LateAnswer answer;
    ::shutdown(fd_, SHUT_WR);
    shutDown_ = true;
    QElapsedTimer clock;
    clock.start();
    bool toldWaiting = !waiting;
    for (;;) {
        const int elapsed = int(clock.elapsed());
        if (elapsed >= waitMs) return answer;
        // A printer with nothing to say closes at once: only a longer wait is told.
        if (!toldWaiting && elapsed >= status_request::ReplyTimeoutMs) {
            toldWaiting = true;
            waiting();
        }
        const int slice = toldWaiting ? waitMs - elapsed : status_request::ReplyTimeoutMs - elapsed;
        if (!waitFor(fd_, POLLIN, slice)) continue;
        std::uint8_t byte = 0;
        const ssize_t n = ::read(fd_, &byte, 1);
        if (n == 1) {
            answer.reply = byte;
            return answer;
        }
        if (n == 0) {
            answer.closed = true;
            return answer;
        }
        if (errno != EAGAIN && errno != EINTR) failWith(errno, QStringLiteral("ditanya statusnya"));
    }
}

std::optional<std::uint8_t> DirectLink::ask(std::string_view request, int waitMs, const std::function<void()>& waiting)
{
    if (!canRead_) return std::nullopt;
    // A late reply to the previous request, or anything else the printer
    // sent on its own, must not pass for this reply.
    discardInput(QStringLiteral("ditanya statusnya"));
    writeAll(byteView(request));
    QElapsedTimer clock;
    clock.start();
    bool toldWaiting = false;
    for (;;) {
        const int elapsed = int(clock.elapsed());
        if (elapsed >= waitMs) return std::nullopt;
        int slice = waitMs - elapsed;
        if (waiting && !toldWaiting) {
            // Past the usual wait: say that the printer is awaited.
            if (elapsed >= status_request::ReplyTimeoutMs) {
                toldWaiting = true;
                waiting();
                continue;
            }
            slice = std::min(slice, status_request::ReplyTimeoutMs - elapsed);
        }
        if (!waitFor(fd_, POLLIN, slice)) continue;
        std::uint8_t byte = 0;
        const ssize_t n = ::read(fd_, &byte, 1);
        if (n == 1) return byte;
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
            // A device without a way back reads as empty; a socket that
            // ends here was closed by the printer.
            if (!socket_) return std::nullopt;
            failWith(n == 0 ? ECONNRESET : errno, QStringLiteral("ditanya statusnya"));
        }
    }
}

QByteArray DirectLink::askReply(std::string_view request, const std::function<bool(QByteArrayView)>& ended)
{
    QByteArray reply;
    if (!canRead_) return reply;
    discardInput(QStringLiteral("ditanya statusnya"));
    writeAll(byteView(request));
    QElapsedTimer clock;
    clock.start();
    while (!ended(reply)) {
        const int left = status_request::ReplyTimeoutMs - int(clock.elapsed());
        if (left <= 0) break;
        if (!waitFor(fd_, POLLIN, left)) break;
        char buffer[256];
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n > 0) reply.append(buffer, n);
        else if (n == 0 || (errno != EAGAIN && errno != EINTR)) break;  // no way back, or hung up
    }
    return reply;
}

ReceiptPrinterProbe probeForReceiptPrinter(const PrinterAddress& address, double timeoutSeconds)
{
    int fd = -1;
    try {
        fd = connectSocket(address.name, address.host, address.port, timeoutSeconds);
    } catch (const NameNotFoundError&) {
        throw;  // the IPP connection would only look the name up again
    } catch (const TolvaneError&) {
        return ReceiptPrinterProbe::Unreachable;
    }
    try {
        DirectLink link(fd, address.name, timeoutSeconds, true);
        const std::optional<std::uint8_t> reply = link.ask(status_request::Printer);
        return reply && isStatusReply(*reply) ? ReceiptPrinterProbe::ReceiptPrinter : ReceiptPrinterProbe::NoReceiptPrinter;
    } catch (const TolvaneError&) {
        return ReceiptPrinterProbe::NoReceiptPrinter;  // it hung up on the request: no receipt printer does
    }
}

void DirectLink::finishSocket()
{
    // A printer that closed before our end hung up on the receipt.
    discardInput(QStringLiteral("mengirim struk"));
    ::shutdown(fd_, SHUT_WR);
    shutDown_ = true;
    // Its end of file is the proof that the printer read everything: one
    // that hangs up with bytes unread resets the connection instead. Input
    // still unread at our close would reset it too, and a reset can throw
    // away bytes the printer has not read yet: read it first.
    QElapsedTimer clock;
    clock.start();
    char buffer[256];
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n == 0) {
            // The printer closed: complete only if it acknowledged everything.
            if (unsent() > 0) failWith(ECONNRESET, QStringLiteral("mengirim struk"));
            break;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) failWith(errno, QStringLiteral("mengirim struk"));
        if (n > 0) continue;
        // One that keeps the connection open has acknowledged the receipt (waitSent).
        const int left = PrinterCloseWaitMs - int(clock.elapsed());
        if (left <= 0) break;
        waitFor(fd_, POLLIN, left);
    }
    // A reset that came in meanwhile is still a cut receipt.
    failOnPendingError();
    close();
}

int connectSocket(const QString& printer, const QString& host, int port, double timeoutSeconds)
{
    const AddressList found = lookUpHost(printer, host, port, timeoutSeconds);
    const int timeoutMs = int(std::min(timeoutSeconds, ConnectSeconds) * 1000);
    int lastError = ECONNREFUSED;
    for (addrinfo* a = found.get(); a; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            lastError = errno;
            continue;
        }
        // The status requests are three bytes each and wait for their reply:
        // they must not wait for the data before them to be acknowledged.
        const int noDelay = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
        if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0) return fd;
        lastError = errno;
        if (errno == EINPROGRESS) {
            if (waitFor(fd, POLLOUT, timeoutMs)) {
                int error = 0;
                socklen_t size = sizeof error;
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
                if (error == 0) return fd;
                lastError = error;
            } else {
                lastError = ETIMEDOUT;
            }
        }
        ::close(fd);
    }
    throw linkError(printer, systemError(lastError));
}

int openCharacterDevice(const QString& path, int baud, bool& canRead)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info{};
    if (::stat(native.constData(), &info) != 0)
        throw linkError(path, QStringLiteral("perangkat tidak ada (%1)").arg(systemError(errno)));
    if (!S_ISCHR(info.st_mode))
        throw TolvaneError(QStringLiteral("Printer \"%1\" tidak dapat dihubungi: bukan perangkat karakter (printer USB, "
                                          "Bluetooth atau serial).")
                               .arg(path));

    canRead = true;
    int fd = ::open(native.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EINVAL)) {
        // Some devices take writes only: the receipt goes out, its status stays unknown.
        canRead = false;
        fd = ::open(native.constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    }
    if (fd < 0) throw linkError(path, systemError(errno));

    termios settings{};
    if (::isatty(fd) && ::tcgetattr(fd, &settings) == 0) {
        ::cfmakeraw(&settings);
        settings.c_cflag &= ~tcflag_t(CSTOPB | PARENB | CSIZE | CRTSCTS);
        settings.c_cflag |= CS8 | CLOCAL | CREAD;
        settings.c_cc[VMIN] = 0;
        settings.c_cc[VTIME] = 0;
        ::cfsetispeed(&settings, speedFor(baud));
        ::cfsetospeed(&settings, speedFor(baud));
        if (::tcsetattr(fd, TCSANOW, &settings) != 0) {
            const int error = errno;
            ::close(fd);
            throw linkError(path, QStringLiteral("tidak dapat diatur sebagai terminal mentah (%1)").arg(systemError(error)));
        }
    }
    return fd;
}

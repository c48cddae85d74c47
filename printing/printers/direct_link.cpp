#include "printers/direct_link.h"

#include "byte_view.h"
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
#include <netdb.h>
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
    return UnreachableError(QStringLiteral("Printer \"%1\" tidak dapat dihubungi: %2.").arg(printer, reason));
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

speed_t speedFor(int baud)
{
    for (const SerialSpeed& row : SerialSpeeds)
        if (row.baud == baud) return row.speed;
    return speedFor(DefaultSerialBaud);
}

}  // namespace

bool isSerialBaud(int baud) { return listed(baud); }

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

void DirectLink::writeAll(QByteArrayView bytes)
{
    qsizetype done = 0;
    QElapsedTimer clock;
    clock.start();
    while (done < bytes.size()) {
        // send() with MSG_NOSIGNAL: a printer that hung up is an error, not the end of the program.
        ssize_t n = ::send(fd_, bytes.data() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (n < 0 && errno == ENOTSOCK) n = ::write(fd_, bytes.data() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
            clock.restart();  // the timeout is for a printer that takes nothing, not for a slow line
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            throw TolvaneError(QStringLiteral("Printer \"%1\" terputus saat mengirim struk: %2.")
                                   .arg(printer_, systemError(errno)));
        const int left = timeoutMs_ - int(clock.elapsed());
        if (left <= 0 || !waitFor(fd_, POLLOUT, left))
            throw TolvaneError(QStringLiteral("Printer \"%1\" tidak menerima data dalam %2 detik.")
                                   .arg(printer_)
                                   .arg(timeoutMs_ / 1000.0));
    }
}

void DirectLink::discardInput()
{
    char buffer[256];
    while (::read(fd_, buffer, sizeof buffer) > 0) {
    }
}

StatusReplyBytes DirectLink::askStatus()
{
    StatusReplyBytes replies;
    const std::pair<std::string_view, std::optional<std::uint8_t>*> requests[] = {
        {status_request::Printer, &replies.printer},
        {status_request::OfflineCause, &replies.offlineCause},
        {status_request::PaperSensor, &replies.paperSensor},
    };
    for (const auto& [request, reply] : requests) *reply = ask(request);
    return replies;
}

std::optional<std::uint8_t> DirectLink::ask(std::string_view request)
{
    if (!canRead_) return std::nullopt;
    // A late reply to the previous request, or anything else the printer
    // sent on its own, must not pass for this reply.
    discardInput();
    writeAll(byteView(request));
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const int left = status_request::ReplyTimeoutMs - int(clock.elapsed());
        if (left <= 0 || !waitFor(fd_, POLLIN, left)) return std::nullopt;
        std::uint8_t byte = 0;
        const ssize_t n = ::read(fd_, &byte, 1);
        if (n == 1) return byte;
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
            // A device without a way back reads as empty; a socket that
            // ends here was closed by the printer.
            if (!socket_) return std::nullopt;
            throw TolvaneError(QStringLiteral("Printer \"%1\" terputus saat ditanya statusnya.").arg(printer_));
        }
    }
}

bool answersLikeReceiptPrinter(const PrinterAddress& address, double timeoutSeconds)
{
    try {
        DirectLink link(connectSocket(address.name, address.host, address.port, timeoutSeconds), address.name,
                        timeoutSeconds, true);
        const std::optional<std::uint8_t> reply = link.ask(status_request::Printer);
        return reply && isStatusReply(*reply);
    } catch (const TolvaneError&) {
        return false;
    }
}

void DirectLink::finishSocket()
{
    ::shutdown(fd_, SHUT_WR);
    // The receipt is the printer's once its side has acknowledged every
    // byte. Input still unread at close would reset the connection, and a
    // reset can throw away bytes the printer has not read yet: read it first.
    QElapsedTimer clock;
    clock.start();
    char buffer[256];
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n == 0) break;  // the printer closed after taking everything
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            throw TolvaneError(QStringLiteral("Printer \"%1\" terputus saat mengirim struk: %2.")
                                   .arg(printer_, systemError(errno)));
        int unacknowledged = 0;
        if (n < 0 && ::ioctl(fd_, SIOCOUTQ, &unacknowledged) == 0 && unacknowledged == 0) break;
        const int left = timeoutMs_ - int(clock.elapsed());
        if (left <= 0)
            throw TolvaneError(QStringLiteral("Printer \"%1\" tidak menerima seluruh struk dalam %2 detik.")
                                   .arg(printer_)
                                   .arg(timeoutMs_ / 1000.0));
        waitFor(fd_, POLLIN, std::min(left, 1));
    }
    close();
}

int connectSocket(const QString& printer, const QString& host, int port, double timeoutSeconds)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const QByteArray service = QByteArray::number(port);
    const int looked = ::getaddrinfo(host.toUtf8().constData(), service.constData(), &hints, &found);
    if (looked != 0)
        throw linkError(printer, QStringLiteral("alamat \"%1\" tidak ditemukan (%2)")
                                     .arg(host, libraryReason(QString::fromLocal8Bit(::gai_strerror(looked)))));
    int lastError = ECONNREFUSED;
    for (addrinfo* a = found; a; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            lastError = errno;
            continue;
        }
        // The status requests are three bytes each and wait for their reply:
        // they must not wait for the data before them to be acknowledged.
        const int noDelay = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
        if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
            ::freeaddrinfo(found);
            return fd;
        }
        lastError = errno;
        if (errno == EINPROGRESS) {
            if (waitFor(fd, POLLOUT, int(timeoutSeconds * 1000))) {
                int error = 0;
                socklen_t size = sizeof error;
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
                if (error == 0) {
                    ::freeaddrinfo(found);
                    return fd;
                }
                lastError = error;
            } else {
                lastError = ETIMEDOUT;
            }
        }
        ::close(fd);
    }
    ::freeaddrinfo(found);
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

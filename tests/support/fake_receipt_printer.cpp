#include "fake_receipt_printer.h"

#include "capture_printer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <initializer_list>
#include <limits>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace {

// Quiet on the line for this long after a request: the sender waits for the reply.
constexpr int PauseMs = 5;

bool quiet(int fd, int ms)
{
    pollfd pfd{fd, POLLIN, 0};
    // A poll error returns -1, not 0, so it counts as not quiet, the same as an arriving byte.
    return ::poll(&pfd, 1, ms) == 0;
}

// N when BYTES (from FROM on) end with the two bytes of COMMAND and N, one
// of the NUMBERS the printer answers; 0 otherwise. DLE EOT n asks the status
// (1, 2, 4), GS I n who the printer is (1, 66, 67).
int trailingRequest(const QByteArray& bytes, qsizetype from, const char (&command)[3], std::initializer_list<int> numbers)
{
    // Bytes before FROM are already sorted, so a request must lie wholly in the unsorted tail.
    // With fewer than 3 new bytes nothing matches.
    if (bytes.size() - from < 3) return 0;
    const qsizetype at = bytes.size() - 3;
    if (bytes[at] != command[0] || bytes[at + 1] != command[1]) return 0;
    // n comes from a char, which may be signed. Every number sought is under 128, so the match
    // holds either way.
    const int n = bytes[at + 2];
    return std::find(numbers.begin(), numbers.end(), n) != numbers.end() ? n : 0;
}

}  // namespace

FakeReceiptPrinter::FakeReceiptPrinter(State state, Link link) : state_(state), stateAfterData_(state)
{
    // With a pseudo-terminal the worker serves the master end as one lasting connection, and
    // name() gives the slave path for the sender to open.
    if (link == Link::PseudoTerminal) {
        masterFd_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (masterFd_ < 0 || ::grantpt(masterFd_) != 0 || ::unlockpt(masterFd_) != 0)
            throw std::runtime_error("no pseudo-terminal");
        slavePath_ = QString::fromLocal8Bit(::ptsname(masterFd_));
        // Held open, so that the master never reads the end of the line.
        slaveFd_ = ::open(::ptsname(masterFd_), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (slaveFd_ < 0) throw std::runtime_error("cannot open the pseudo-terminal's slave");
        thread_ = std::thread([this] { serveConnection(masterFd_); });
        return;
    }
    // Otherwise the worker accepts TCP connections one after another on a free loopback port.
    listenFd_ = listenOnLoopback(port_);
    thread_ = std::thread([this] { serve(); });
}

FakeReceiptPrinter::~FakeReceiptPrinter()
{
    stopping_ = true;
    // otherCounter_ also watches stopping_ in 20 ms steps, so it ends early instead of waiting out
    // its time.
    if (otherCounter_.joinable()) otherCounter_.join();
    thread_.join();
    if (listenFd_ >= 0) ::close(listenFd_);
    if (slaveFd_ >= 0) ::close(slaveFd_);
}

QString FakeReceiptPrinter::name() const
{
    return !slavePath_.isEmpty() ? slavePath_ : QStringLiteral("socket://127.0.0.1:%1").arg(port_);
}

void FakeReceiptPrinter::setState(State state)
{
    std::lock_guard lock(mutex_);
    state_ = state;
    // Setting the state directly cancels any change still pending from setStateAfterData.
    changeAfterData_ = false;
}

void FakeReceiptPrinter::setIdentity(std::uint8_t modelId, const QByteArray& maker, const QByteArray& model)
{
    std::lock_guard lock(mutex_);
    modelIdReply_ = QByteArray(1, char(modelId));
    // The maker and model replies are framed as 0x5F, the text, then a NUL. The model ID reply is
    // the single byte.
    makerReply_ = '\x5F' + maker + '\0';
    modelReply_ = '\x5F' + model + '\0';
}

int FakeReceiptPrinter::identityRequests() const
{
    std::lock_guard lock(mutex_);
    return identityRequests_;
}

QByteArray FakeReceiptPrinter::identityReplyNow(int request)
{
    std::lock_guard lock(mutex_);
    ++identityRequests_;
    // Request 1 gets the model ID and 66 the maker. Anything else gets the model, and only 67
    // reaches here.
    return request == 1 ? modelIdReply_ : request == 66 ? makerReply_ : modelReply_;
}

void FakeReceiptPrinter::stallAfter(qsizetype afterBytes, int ms)
{
    std::lock_guard lock(mutex_);
    stallAfter_ = afterBytes;
    stallMs_ = ms;
}

// A stall of the largest int in ms ends only when resumeReading or the destructor sets a flag that
// pause checks.
void FakeReceiptPrinter::stopReadingAfterStatus()
{
    // DLE EOT 1, 2 and 4, three bytes each.
    stallAfter(9, std::numeric_limits<int>::max());
}

void FakeReceiptPrinter::resumeReading() { resumed_ = true; }

void FakeReceiptPrinter::pause(int ms) const
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // Sleeping in 20 ms steps lets stopping_ or resumed_ end the pause early. Nothing here resets
    // resumed_, so once resumeReading is called every later pause returns at once.
    while (!stopping_ && !resumed_ && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

void FakeReceiptPrinter::closeAfter(qsizetype n, int laterMs)
{
    std::lock_guard lock(mutex_);
    closeAfter_ = n;
    closeLaterMs_ = laterMs;
}

void FakeReceiptPrinter::replyLate(int delayMs)
{
    std::lock_guard lock(mutex_);
    replyDelayMs_ = delayMs;
}

void FakeReceiptPrinter::busyWithAnotherCounter(int ms)
{
    // The worker accepts this connection and is held by it until the thread closes the socket. A
    // sender that connects meanwhile waits in the listen backlog.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(std::uint16_t(port_));
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error("the other counter cannot connect");
    otherCounter_ = std::thread([this, fd, ms] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!stopping_ && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ::close(fd);
    });
}

void FakeReceiptPrinter::setReceiveBuffer(int bytes)
{
    // Accepted connections take the listening socket's buffer size.
    ::setsockopt(listenFd_, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
}

// Updated as each connection starts, with the size the kernel gave that connection. On Linux this
// is twice the value set.
int FakeReceiptPrinter::receiveBuffer() const
{
    std::lock_guard lock(mutex_);
    return receiveBuffer_;
}

void FakeReceiptPrinter::setStateAfterData(State state)
{
    std::lock_guard lock(mutex_);
    stateAfterData_ = state;
    // The change takes effect in replyNow, at the first status request that follows data in a
    // connection.
    changeAfterData_ = true;
}

int FakeReceiptPrinter::replyFor(State state, int request)
{
    // Every reply has bits 1 and 4 set and bits 0 and 7 clear.
    constexpr int Base = 0x12;
    switch (state) {
    case State::Ready:
    case State::ClosesMidJob: return Base;
    // -1 makes endOfBurst send no byte at all.
    case State::NeverAnswers: return -1;
    case State::WrongBytes: return 0x00;
    // For example, NearEnd answers DLE EOT 4 with 0x12 | 0x0C = 0x1E and the other requests with
    // 0x12.
    case State::NearEnd: return request == 4 ? Base | 0x0C : Base;
    case State::PaperOut: return request == 1 ? Base | 0x08 : request == 2 ? Base | 0x20 : Base | 0x60;
    case State::CoverOpen: return request == 1 ? Base | 0x08 : request == 2 ? Base | 0x04 : Base;
    case State::Offline: return request == 1 ? Base | 0x08 : Base;
    }
    // Reached only for a value outside the enumerators.
    return -1;
}

void FakeReceiptPrinter::setDrawerSwitch(bool set, bool later, int delayMs)
{
    std::lock_guard lock(mutex_);
    drawerSwitch_ = set;
    drawerSwitchLater_ = later;
    drawerDelayMs_ = delayMs;
}

int FakeReceiptPrinter::replyNow(int request, bool sawData)
{
    std::lock_guard lock(mutex_);
    // Every status request is counted, including those the state leaves unanswered.
    ++statusRequests_;
    if (sawData && changeAfterData_) {
        state_ = stateAfterData_;
        changeAfterData_ = false;
    }
    const auto now = std::chrono::steady_clock::now();
    // dataSeen_ marks when the first request after data came. A request before any data resets it.
    if (!sawData) dataSeen_ = {};
    else if (dataSeen_ == std::chrono::steady_clock::time_point{}) dataSeen_ = now;
    const int reply = replyFor(state_, request);
    if (request != 1 || reply < 0) return reply;
    // The drawer bit 0x04, only in the reply to request 1, comes from drawerSwitchLater_ once data
    // has been seen for at least drawerDelayMs_. Otherwise it comes from drawerSwitch_.
    const bool later = sawData && now - dataSeen_ >= std::chrono::milliseconds(drawerDelayMs_);
    return (later ? drawerSwitchLater_ : drawerSwitch_) ? reply | 0x04 : reply;
}

void FakeReceiptPrinter::serve()
{
    // One connection at a time, as a receipt printer takes one job at a time.
    while (!stopping_) {
        pollfd pfd{listenFd_, POLLIN, 0};
        if (::poll(&pfd, 1, 100) <= 0) continue;
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) serveConnection(fd);
    }
}

void FakeReceiptPrinter::serveConnection(int fd)
{
    // The settings are copied once under the lock, so changes made during a connection apply only
    // to the next one. The status state is read again at each request in replyNow.
    State state;
    qsizetype stallAfter, closeAfter;
    int stallMs, replyDelayMs, closeLaterMs;
    {
        std::lock_guard lock(mutex_);
        state = state_;
        stallAfter = stallAfter_;
        stallMs = stallMs_;
        closeAfter = closeAfter_;
        closeLaterMs = closeLaterMs_;
        replyDelayMs = replyDelayMs_;
        int size = 0;
        socklen_t length = sizeof size;
        if (::getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, &length) == 0) receiveBuffer_ = size;
    }
    QByteArray all;   // as received
    QByteArray data;  // without the status requests
    qsizetype taken = 0;  // bytes of ALL sorted into DATA or requests
    // The sender stopped: a status request at the end waits for its reply.
    const auto endOfBurst = [&] {
        const int request = trailingRequest(all, taken, "\x10\x04", {1, 2, 4});
        const int identityRequest = trailingRequest(all, taken, "\x1DI", {1, 66, 67});
        // A trailing request is cut off the data. For example, 10 new bytes ending in DLE EOT 1
        // put bytes 0 to 6 in data and answer the request. A request followed by more bytes before
        // the pause is not matched and stays in data.
        const qsizetype dataEnd = request || identityRequest ? all.size() - 3 : all.size();
        data.append(all.mid(taken, dataEnd - taken));
        // Marking the request as taken too keeps it from being answered twice or added to data
        // later.
        taken = all.size();
        // On the pseudo-terminal the connection does not end, so the data so far is published
        // after each burst for waitForPrinted.
        if (fd == masterFd_) {
            std::lock_guard lock(mutex_);
            ptyPrinted_ = data;
            ended_.notify_all();
        }
        if (identityRequest) {
            const QByteArray reply = identityReplyNow(identityRequest);
            // On the pseudo-terminal master, send fails with ENOTSOCK and the reply is written
            // instead.
            if (!reply.isEmpty() && ::send(fd, reply.data(), size_t(reply.size()), MSG_NOSIGNAL) < 0 && errno == ENOTSOCK)
                (void)!::write(fd, reply.data(), size_t(reply.size()));
        }
        if (request) {
            // The data seen so far in this connection decides a pending state change and the
            // drawer timing.
            const int reply = replyNow(request, !data.isEmpty());
            if (reply >= 0 && replyDelayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(replyDelayMs));
            if (reply >= 0) {
                const char byte = char(reply);
                if (::send(fd, &byte, 1, MSG_NOSIGNAL) < 0 && errno == ENOTSOCK) (void)!::write(fd, &byte, 1);
            }
        }
    };
    char buffer[65536];
    while (!stopping_) {
        // Stalled only now, so that a status request it ended with was answered first.
        if (stallAfter >= 0 && all.size() >= stallAfter) {
            pause(stallMs);
            stallAfter = -1;
        }
        pollfd cfd{fd, POLLIN, 0};
        if (::poll(&cfd, 1, 100) <= 0) continue;
        // Hanging up mid-job: read a little, so that unread bytes remain.
        const bool hangUp = state == State::ClosesMidJob;
        qsizetype want = hangUp ? 16 : qsizetype(sizeof buffer);
        // A pending stall caps the read so that it stops exactly at stallAfter bytes, but at least
        // 1 byte is read. For example, with a stall after 9 bytes and 4 received, at most 5 are
        // read.
        if (stallAfter >= 0) want = std::min(want, std::max<qsizetype>(1, stallAfter - all.size()));
        // closeAfter caps the read in the same way. A closeAfter of 0 makes want 0, so the
        // connection closes before anything is read.
        if (closeAfter >= 0) want = std::min(want, closeAfter - all.size());
        const ssize_t n = want > 0 ? ::read(fd, buffer, size_t(want)) : 0;
        // A read error also ends the connection, but it answers no pending request.
        if (n <= 0) {
            // The sender's end ends its burst too: a request that came with
            // it is answered, as a printer answers what it read before it closes.
            if (n == 0 && want > 0 && taken < all.size()) endOfBurst();
            break;
        }
        all.append(buffer, n);
        // The socket stays open for closeLaterMs after the limit and then closes with any later
        // bytes unread.
        if (closeAfter >= 0 && all.size() >= closeAfter) {
            pause(closeLaterMs);
            break;
        }

        // In ClosesMidJob, once more than 3 unsorted bytes arrive (at most 16 per read), they are
        // kept as data and the connection closes without answering any request.
        if (hangUp && all.size() - taken > 3) {
            data.append(all.mid(taken));
            taken = all.size();
            break;
        }
        // More bytes within PauseMs continue the same burst, so a request is answered only when
        // the sender then falls silent.
        if (!quiet(fd, PauseMs)) continue;
        endOfBurst();
    }
    // Bytes left unsorted, as after closeAfter or a stop, are kept as data, requests included.
    data.append(all.mid(taken));
    ::close(fd);
    std::lock_guard lock(mutex_);
    connections_.push_back(all);
    // connections_ records every connection, even one that sent nothing, while jobs_ takes only
    // those with data.
    if (!data.isEmpty()) jobs_.push_back(data);
    ended_.notify_all();
}

std::vector<QByteArray> FakeReceiptPrinter::connections() const
{
    std::lock_guard lock(mutex_);
    return connections_;
}

bool FakeReceiptPrinter::waitForConnections(std::size_t count, int timeoutMs)
{
    std::unique_lock lock(mutex_);
    return ended_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return connections_.size() >= count; });
}

std::vector<QByteArray> FakeReceiptPrinter::jobs() const
{
    std::lock_guard lock(mutex_);
    return jobs_;
}

bool FakeReceiptPrinter::waitForPrinted(qsizetype count, int timeoutMs)
{
    std::unique_lock lock(mutex_);
    // Counts the bytes that endOfBurst publishes on the pseudo-terminal link.
    return ended_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return ptyPrinted_.size() >= count; });
}

QByteArray FakeReceiptPrinter::printedSoFar() const
{
    std::lock_guard lock(mutex_);
    return ptyPrinted_;
}

int FakeReceiptPrinter::statusRequests() const
{
    std::lock_guard lock(mutex_);
    return statusRequests_;
}

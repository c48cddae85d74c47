// Network receipt printers and character devices: the program writes the
// bytes itself and asks the printer's status before and after.
#include "printers/print_outcome.h"
#include "printers/printer_kinds.h"
#include "tolvane_error.h"

#include <QElapsedTimer>
#include <algorithm>
#include <thread>

namespace {

DirectJob::Opened openSocket(const PrintRequest& request, const PrinterAddress& address)
{
    return {connectSocket(address.name, address.host, address.port, request.timeoutSeconds), true};
}

DirectJob::Opened openDevice(const PrintRequest& request, const PrinterAddress& address)
{
    bool canRead = false;
    const int fd = openCharacterDevice(address.path, request.serialBaud, canRead);
    return {fd, canRead};
}

// Why a receipt is uncertain after FAILURE. Of a printer that hung up, it
// says whether the printer had taken every byte (TOOKALL) or cut it short.
QString uncertainReason(const LinkFailure& failure, bool tookAll)
{
    if (!failure.hungUp()) return failure.reason();
    return QString::fromUtf8(tookAll ? HungUpAfterWholeReceiptWords : CutInTheMiddleWords);
}

}  // namespace

DirectJob::DirectJob(const PrintRequest& request, const PrinterAddress& address, Open open)
    : PrintJob(request, address), open_(std::move(open)), replies_(request.statusReplies)
{
    openLink();
    if (replies_ == StatusReplies::Off || !canRead_) return;  // status stays unknown
    statusBefore_ = askStatusBefore();
    if (!statusBefore_.ready()) throw NotReadyError(address.name, statusBefore_);
}

void DirectJob::openLink()
{
    const Opened opened = open_();
    canRead_ = opened.canRead;
    link_.emplace(opened.fd, address_.name, request_.timeoutSeconds, opened.canRead);
    link_->tellStalls(request_.onProgress);
}

PrinterStatus DirectJob::askStatusBefore()
{
    const auto tellWaiting = [this] {
        if (request_.onProgress) request_.onProgress(QString::fromUtf8(BusyPrinterWords));
    };
    const bool network = address_.kind == PrinterKind::Socket;
    if (replies_ == StatusReplies::Answers) {
        // Known to answer: silence means it serves another counter, and only after the long wait.
        const StatusReplyBytes replies = link_->askStatus(BusyPrinterWaitMs, tellWaiting);
        if (!replies.printer && network) throw BusyPrinterError(address_.name);
        return decodeStatus(replies, replies_);
    }
    const StatusReplyBytes replies = link_->askStatus(UnknownPrinterWaitMs);
    PrinterStatus status = decodeStatus(replies, replies_);
    status.silent = !status.known;
    // A byte came, or a device (nobody else's) took the request: any silence is its own.
    if (replies.printer || !network) return status;
    const DirectLink::LateAnswer late =
        link_->endAndAwaitAnswer(BusyPrinterWaitMs - UnknownPrinterWaitMs, tellWaiting);
    link_.reset();  // ours is ended: the receipt, if any, goes on a new link
    if (late.reply && isStatusReply(*late.reply)) {
        // It answers, only late: asked whole again as a printer that answers.
        replies_ = StatusReplies::Answers;
        openLink();
        return askStatusBefore();
    }
    if (!late.reply && !late.closed) throw BusyPrinterError(address_.name);
    return status;  // it read the request and had nothing (valid) to say
}

void DirectJob::send(const QByteArray& document, PrintResult& result)
{
    if (!link_) openLink();
    const qint64 before = link_->written();
    const qint64 receiptEnd = before + document.size();
    try {
        link_->writeAll(document);
        // Every byte taken before the outcome is decided; a printer that
        // stops taking them is waited for up to the timeout.
        link_->waitSent();
        // Asked again only of a printer that answered a moment ago. Silence
        // now is no failure: the receipt is sent, its status unconfirmed.
        if (statusBefore_.known) {
            // It answers once it has read the receipt, which may take a while.
            result.statusAfter = decodeStatus(link_->askStatus(firstReplyWaitMs()), StatusReplies::Unknown);
            if (!result.statusAfter.ready()) {
                link_->abortNow();
                throw UncertainPrintError(address_.name,
                                          statusWords(result.statusAfter).toLower() + QStringLiteral(" saat mencetak"));
            }
        }
        result.warning = nearEndWarning(result.statusAfter.known ? result.statusAfter : statusBefore_);
        if (request_.drawer.watch && canRead_ && replies_ != StatusReplies::Off)
            result.drawerOpen = watchDrawer();
        finish();
    } catch (const LinkFailure& e) {
        const bool tookAll = link_->acknowledged() >= receiptEnd;
        link_->abortNow();
        // Bytes the system took may reach the paper: never "not printed" then.
        if (link_->written() > before) throw UncertainPrintError(address_.name, uncertainReason(e, tookAll));
        throw;
    }
}

int DirectJob::firstReplyWaitMs() const
{
    return replies_ == StatusReplies::Answers ? BusyPrinterWaitMs : UnknownPrinterWaitMs;
}

std::optional<bool> DirectJob::watchDrawer()
{
    std::optional<bool> open;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const auto reply = link_->ask(status_request::Printer);
        if (reply && isStatusReply(*reply)) {
            open = drawerOpen(*reply, request_.drawer.sensorInverted);
            if (*open) return open;
        }
        if (clock.elapsed() + status_request::DrawerPollMs > status_request::DrawerWatchMs) return open;
        std::this_thread::sleep_for(std::chrono::milliseconds(status_request::DrawerPollMs));
    }
}

void DirectJob::close() noexcept { link_.reset(); }

SocketPrinterJob::SocketPrinterJob(const PrintRequest& request, const PrinterAddress& address)
    : DirectJob(request, address, [this] { return openSocket(request_, address_); })
{
}

void SocketPrinterJob::finish() { link_->finishSocket(); }

DevicePrinterJob::DevicePrinterJob(const PrintRequest& request, const PrinterAddress& address)
    : DirectJob(request, address, [this] { return openDevice(request_, address_); })
{
}

void DevicePrinterJob::finish() { link_->close(); }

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

DirectJob::DirectJob(const PrintRequest& request, const PrinterAddress& address, Opened link)
    : PrintJob(request, address), canRead_(link.canRead)
{
    link_.emplace(link.fd, address.name, request.timeoutSeconds, link.canRead);
    link_->tellStalls(request_.onProgress);
    if (request.statusReplies == StatusReplies::Off || !canRead_) return;  // status stays unknown
    // A printer known to answer may be serving another counter: its silence
    // means offline only after a long wait. One never heard from gets the short one.
    std::function<void()> waiting;
    if (request.statusReplies == StatusReplies::Answers && request.onProgress)
        waiting = [&request] { request.onProgress(QString::fromUtf8(BusyPrinterWords)); };
    statusBefore_ = decodeStatus(link_->askStatus(firstReplyWaitMs(), waiting), request.statusReplies);
    if (!statusBefore_.ready()) throw NotReadyError(address.name, statusBefore_);
}

void DirectJob::send(const QByteArray& document, PrintResult& result)
{
    const qint64 before = link_->written();
    const qint64 receiptEnd = before + document.size();
    try {
        link_->writeAll(document);
        // Every byte taken before the outcome is decided; a printer that
        // stops taking them is waited for up to the timeout.
        link_->waitSent();
        // Asked again only of a printer that answered a moment ago. Silence
        // now is no failure: the receipt is sent, its status unconfirmed.
        if (statusBefore_.known && request_.statusReplies != StatusReplies::Off) {
            // It answers once it has read the receipt, which may take a while.
            result.statusAfter = decodeStatus(link_->askStatus(firstReplyWaitMs()), StatusReplies::Unknown);
            if (!result.statusAfter.ready()) {
                link_->abortNow();
                throw UncertainPrintError(address_.name,
                                          statusWords(result.statusAfter).toLower() + QStringLiteral(" saat mencetak"));
            }
        }
        result.warning = nearEndWarning(result.statusAfter.known ? result.statusAfter : statusBefore_);
        if (request_.drawer.watch && canRead_ && request_.statusReplies != StatusReplies::Off)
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
    return request_.statusReplies == StatusReplies::Answers ? BusyPrinterWaitMs : status_request::ReplyTimeoutMs;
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
    : DirectJob(request, address, openSocket(request, address))
{
}

void SocketPrinterJob::finish() { link_->finishSocket(); }

DevicePrinterJob::DevicePrinterJob(const PrintRequest& request, const PrinterAddress& address)
    : DirectJob(request, address, openDevice(request, address))
{
}

void DevicePrinterJob::finish() { link_->close(); }

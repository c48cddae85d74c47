#include "printers/print_job.h"

#include "printers/direct_link.h"
#include "printers/host_lookup.h"
#include "printers/ipp_link.h"
#include "printers/printer_kinds.h"
#include "tolvane_error.h"

#include <algorithm>

namespace {

std::unique_ptr<PrintJob> openJob(const PrintRequest& request, const PrinterAddress& address)
{
    switch (address.kind) {
    case PrinterKind::CupsQueue: return std::make_unique<CupsQueueJob>(request, address);
    case PrinterKind::Ipp: return std::make_unique<IppPrinterJob>(request, address);
    case PrinterKind::Socket: return std::make_unique<SocketPrinterJob>(request, address);
    case PrinterKind::Device: return std::make_unique<DevicePrinterJob>(request, address);
    }
    throw TolvaneError(QStringLiteral("Printer \"%1\" tidak dikenal.").arg(address.name));
}

}  // namespace

QString notReadyMessage(const QString& printer, const PrinterStatus& status)
{
    // The words CUPS' own refusal gets, whoever finds the queue rejecting.
    if (status.problem == PrinterProblem::QueueRejecting)
        return cupsRefusalWords(IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS, printer);
    return QStringLiteral("Printer \"%1\" tidak siap: %2.").arg(printer, statusWords(status));
}

PrintJob::PrintJob(const PrintRequest& request, const PrinterAddress& address)
    : request_(request), address_(address)
{
}

// The connections of the kinds close themselves: nothing was sent unless
// end() ran, so dropping them is the abort.
PrintJob::~PrintJob() = default;

std::unique_ptr<PrintJob> PrintJob::begin(const PrintRequest& request)
{
    return openJob(request, parsePrinterName(request.printer));
}

void PrintJob::write(QByteArrayView bytes)
{
    if (!open_) throw TolvaneError(QStringLiteral("Pekerjaan cetak pada printer \"%1\" sudah ditutup.").arg(address_.name));
    document_.append(bytes);
}

PrintResult PrintJob::end()
{
    if (!open_) throw TolvaneError(QStringLiteral("Pekerjaan cetak pada printer \"%1\" sudah ditutup.").arg(address_.name));
    PrintResult result;
    result.printer = address_.name;
    result.kind = address_.kind;
    result.statusBefore = statusBefore_;
    try {
        send(document_, result);
    } catch (...) {
        abort();
        throw;
    }
    open_ = false;
    close();
    document_.clear();
    return result;
}

void PrintJob::abort()
{
    open_ = false;
    document_.clear();
    close();
}

namespace {

// Refuses ADDRESS when the probe found a receipt printer there; returns what it found.
ReceiptPrinterProbe probeAndRefuse(const PrinterAddress& address, double timeoutSeconds)
{
    const ReceiptPrinterProbe found = probeForReceiptPrinter(address, timeoutSeconds);
    if (found == ReceiptPrinterProbe::ReceiptPrinter)
        throw TolvaneError(QStringLiteral("\"%1\" bukan printer IPP (printer struk jaringan biasa: pakai socket://%2)")
                               .arg(address.name, QStringLiteral("%1:%2")
                                                       .arg(address.host.contains(u':') ? u'[' + address.host + u']' : address.host)
                                                       .arg(address.port)));
    return found;
}

// How long a printer just chosen has to answer in IPP: an IPP printer
// answers at once, and one that does not is probed again at its first print.
constexpr double IppAnswerSeconds = 2.0;

// Whether ADDRESS answers Get-Printer-Attributes in IPP. Taking the
// connection is no proof: a busy receipt printer takes it and stays silent.
bool answersInIpp(const PrinterAddress& address, double timeoutSeconds)
{
    try {
        IppConnection http(address, std::min(timeoutSeconds, IppAnswerSeconds));
        queueAttributes(http);
        return true;
    } catch (const TolvaneError&) {
        return false;
    }
}

}  // namespace

void refuseReceiptPrinterAsIpp(const PrinterAddress& address, double timeoutSeconds)
{
    probeAndRefuse(address, timeoutSeconds);
}

bool checkIppPrinter(const QString& printer, double timeoutSeconds)
{
    const PrinterAddress address = parsePrinterName(printer);
    try {
        return address.kind == PrinterKind::Ipp
               && probeAndRefuse(address, timeoutSeconds) == ReceiptPrinterProbe::NoReceiptPrinter
               && answersInIpp(address, timeoutSeconds);
    } catch (const NameNotFoundError&) {
        return false;  // not reached now, as a printer switched off: it may be chosen
    }
}

PrinterStatus queryPrinterStatus(const QString& printer, StatusReplies replies, double timeoutSeconds, bool ippChecked)
{
    const PrinterAddress address = parsePrinterName(printer);
    if (address.kind == PrinterKind::Ipp && !ippChecked) refuseReceiptPrinterAsIpp(address, timeoutSeconds);
    if (printerKindRow(address.kind).queue) {
        IppConnection http(address, timeoutSeconds);
        return queueStatus(queueAttributes(http));
    }
    // Opening a job asks the status and refuses a printer that is not ready;
    // here the status itself is the answer, so ask without the refusal.
    PrintRequest request;
    request.printer = address.name;
    request.statusReplies = replies;
    request.timeoutSeconds = timeoutSeconds;
    try {
        auto job = PrintJob::begin(request);
        return job->statusBefore();
    } catch (const NotReadyError& notReady) {
        return notReady.status();
    }
}

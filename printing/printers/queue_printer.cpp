// CUPS queues and IPP printers: one Print-Job each, after a look at the queue.
#include "printers/printer_kinds.h"
#include "printers/printer_list.h"
#include "tolvane_error.h"

namespace {

bool hasReason(const QStringList& reasons, const char* reason)
{
    const QString name = QString::fromLatin1(reason);
    for (const QString& r : reasons)
        if (r == name || r == name + QStringLiteral("-error") || r == name + QStringLiteral("-warning")
            || r == name + QStringLiteral("-report"))
            return true;
    return false;
}

bool hasErrorReason(const QStringList& reasons, const char* reason)
{
    const QString name = QString::fromLatin1(reason);
    return reasons.contains(name) || reasons.contains(name + QStringLiteral("-error"));
}

}  // namespace

PrinterStatus queueStatus(const QueueAttributes& queue)
{
    PrinterStatus status;
    status.known = true;
    // A stopped queue would take the job and hold it without a word.
    if (queue.state == IPP_PSTATE_STOPPED)
        status.problem = PrinterProblem::QueueStopped;
    else if (!queue.accepting)
        status.problem = PrinterProblem::QueueRejecting;
    // What an IPP printer says of its paper and cover, as the receipt printer's
    // own status would.
    else if (hasErrorReason(queue.reasons, "cover-open") || hasErrorReason(queue.reasons, "door-open"))
        status.problem = PrinterProblem::CoverOpen;
    else if (hasErrorReason(queue.reasons, "media-empty") || hasErrorReason(queue.reasons, "media-needed"))
        status.problem = PrinterProblem::PaperEnd;
    status.nearEnd = hasReason(queue.reasons, "media-low");
    return status;
}

QueueJob::QueueJob(const PrintRequest& request, const PrinterAddress& address) : PrintJob(request, address)
{
    http_.emplace(address, request.timeoutSeconds);
}

void QueueJob::checkReady()
{
    const QueueAttributes queue = queueAttributes(*http_);
    statusBefore_ = queueStatus(queue);
    if (!statusBefore_.ready()) throw NotReadyError(address_.name, statusBefore_);
    // Raw receipt bytes on a page printer come out as pages of garbage.
    if (request_.cupsFormat == QLatin1String(document_format::Raw) && isPagePrinter(queue))
        throw TolvaneError(pagePrinterWords(address_.name, pagePaperName(queue.mediaDefault))
                           + QStringLiteral("; struk tidak dikirim. Pilih printer struk lewat Seting → Printer."));
    format_ = documentFormat(queue);
}

void QueueJob::send(const QByteArray& document, PrintResult& result)
{
    const CupsLibrary& cups = cupsLibrary();
    IppMessage request = http_->request(IPP_OP_PRINT_JOB);
    const QByteArray title = request_.title.toUtf8();
    const QByteArray format = format_.toUtf8();
    cups.ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, title.constData());
    cups.ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr,
                      format.constData());
    const IppMessage response = http_->call(std::move(request), QStringLiteral("mengirim struk"), &document);
    ipp_attribute_t* jobId = cups.ippFindAttribute(response.get(), "job-id", IPP_TAG_INTEGER);
    if (!jobId)
        throw TolvaneError(QStringLiteral("Printer \"%1\" tidak memberi nomor pekerjaan cetak.").arg(address_.name));
    result.jobId = cups.ippGetInteger(jobId, 0);
    result.warning = nearEndWarning(statusBefore_);
}

void QueueJob::close() noexcept { http_.reset(); }

CupsQueueJob::CupsQueueJob(const PrintRequest& request, const PrinterAddress& address) : QueueJob(request, address)
{
    checkReady();
}

QString CupsQueueJob::documentFormat(const QueueAttributes&) const { return request_.cupsFormat; }

namespace {

// Probed before the IPP connection is made: an ipps:// connection sends its
// TLS hello at once.
const PrintRequest& probed(const PrintRequest& request, const PrinterAddress& address)
{
    if (!request.ippChecked) refuseReceiptPrinterAsIpp(address, request.timeoutSeconds);
    return request;
}

}  // namespace

IppPrinterJob::IppPrinterJob(const PrintRequest& request, const PrinterAddress& address)
    : QueueJob(probed(request, address), address)
{
    checkReady();
}

QString IppPrinterJob::documentFormat(const QueueAttributes& queue) const
{
    // The receipt is ESC/POS; a printer that does not list that takes the
    // bytes as they are.
    if (request_.cupsFormat == QLatin1String(document_format::Raw)) {
        return queue.formats.contains(QLatin1String(document_format::EscPos))
                   ? QString::fromLatin1(document_format::EscPos)
                   : QString::fromLatin1(document_format::OctetStream);
    }
    return request_.cupsFormat;
}

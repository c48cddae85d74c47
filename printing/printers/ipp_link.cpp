#include "printers/ipp_link.h"

#include "printers/host_lookup.h"
#include "tolvane_error.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/socket.h>

namespace {

// The addresses of an ipp:// printer in libcups' own list, looked up with
// the time limit of every printer's name: libcups' lookup has none.
struct HttpAddresses {
    http_addrlist_t* first = nullptr;
    HttpAddresses() = default;
    HttpAddresses(const HttpAddresses&) = delete;
    HttpAddresses& operator=(const HttpAddresses&) = delete;
    ~HttpAddresses()
    {
        if (first) cupsLibrary().httpAddrFreeList(first);
    }
};

void lookUpIppPrinter(const PrinterAddress& printer, double timeoutSeconds, HttpAddresses& addresses)
{
    const AddressList found = lookUpHost(printer.name, printer.host, printer.port, timeoutSeconds);
    http_addrlist_t** tail = &addresses.first;
    for (const addrinfo* a = found.get(); a; a = a->ai_next) {
        // An address that does not fit in libcups' address type is skipped, not cut short.
        if (a->ai_addrlen > sizeof(http_addr_t)) continue;
        // calloc: the list is libcups' and httpAddrFreeList frees it.
        auto* node = static_cast<http_addrlist_t*>(std::calloc(1, sizeof(http_addrlist_t)));
        // Nodes already linked are freed by the HttpAddresses destructor as this unwinds.
        if (!node) throw std::bad_alloc();
        std::memcpy(&node->addr, a->ai_addr, a->ai_addrlen);
        *tail = node;
        // Linking through the tail pointer keeps the list in the order getaddrinfo returned.
        tail = &node->next;
    }
}

}  // namespace

IppConnection::IppConnection(const PrinterAddress& printer, double timeoutSeconds)
    : printer_(printer.name), timeout_(timeoutSeconds)
{
    const bool remote = printer.kind == PrinterKind::Ipp;
    const QByteArray host = remote ? printer.host.toUtf8() : QByteArray(cups_.cupsServer());
    const int port = remote ? printer.port : cups_.ippPort();
    const http_encryption_t encryption =
        remote ? (printer.tls ? HTTP_ENCRYPTION_ALWAYS : HTTP_ENCRYPTION_IF_REQUESTED) : cups_.cupsEncryption();
    // The name stays the connection's host: the Host field and the
    // certificate of an ipps:// printer are checked against it.
    HttpAddresses addresses;
    if (remote) lookUpIppPrinter(printer, timeoutSeconds, addresses);
    // A remote connect is capped like the lookup: a timeout of 8 seconds gives 5000 ms, one of 3
    // seconds gives 3000 ms. A local connect gets the whole timeout.
    const int connectMs = int((remote ? std::min(timeoutSeconds, ConnectSeconds) : timeoutSeconds) * 1000);
    http_ = cups_.httpConnect2(host.constData(), port, addresses.first, AF_UNSPEC, encryption, 1, connectMs, nullptr);
    if (!http_) {
        throw UnreachableError(remote ? QStringLiteral("Printer \"%1\" tidak dapat dihubungi.").arg(printer.name)
                                      : cupsRefusalWords(IPP_STATUS_ERROR_SERVICE_UNAVAILABLE, printer.name));
    }
    // From here on, a wait longer than the timeout calls giveUpWaiting, which marks this
    // connection as timed out.
    cups_.httpSetTimeout(http_, timeoutSeconds, giveUpWaiting, this);

    if (remote) {
        printerUri_ = printer.name.toUtf8();
        // The scheme is lower case already; libcups takes the URI as it is.
        resource_ = printer.path.toUtf8();
    } else {
        char uri[HTTP_MAX_URI];
        cups_.httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", cups_.ippPort(),
                         "/printers/%s", printer.name.toUtf8().constData());
        printerUri_ = uri;
        // A local printer named Kasir gets the resource /printers/Kasir and a printer URI on
        // localhost at the IPP port.
        resource_ = "/printers/" + printer.name.toUtf8();
    }
}

IppConnection::~IppConnection() { cups_.httpClose(http_); }

int IppConnection::giveUpWaiting(http_t*, void* connection)
{
    static_cast<IppConnection*>(connection)->timedOut_ = true;
    // Returning 0 tells libcups to stop waiting, so the pending call fails rather than waiting
    // again.
    return 0;
}

QString IppConnection::failure() const
{
    // A timed-out wait is described with the timeout in seconds; any other failure uses libcups'
    // text for its last error.
    return timedOut_ ? QStringLiteral("tidak menjawab dalam %1 detik").arg(timeout_)
                     : QString::fromUtf8(cups_.cupsLastErrorString());
}

IppMessage IppConnection::request(ipp_op_t operation, const QByteArray& printerUri) const
{
    IppMessage message(cups_.ippNewRequest(operation));
    cups_.ippAddString(message.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                       (printerUri.isEmpty() ? printerUri_ : printerUri).constData());
    cups_.ippAddString(message.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                       cups_.cupsUser());
    return message;
}

bool ippSucceeded(ipp_status_t status) { return status <= IPP_STATUS_OK_EVENTS_COMPLETE; }

QString cupsRefusalWords(ipp_status_t status, const QString& printer)
{
    switch (status) {
    case IPP_STATUS_ERROR_FORBIDDEN: return QStringLiteral("CUPS tidak mengizinkan mencetak ke \"%1\"").arg(printer);
    case IPP_STATUS_ERROR_NOT_FOUND: return QStringLiteral("Printer \"%1\" tidak ada di CUPS").arg(printer);
    case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS: return QStringLiteral("Antrean \"%1\" sedang menolak struk").arg(printer);
    case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE:
        return QStringLiteral("Layanan cetak CUPS sedang tidak tersedia (printer \"%1\")").arg(printer);
    // Any other status gives an empty string, which call takes as the sign to use its own general
    // message.
    default: return {};
    }
}

IppMessage IppConnection::call(IppMessage request, const QString& step, const QByteArray* document)
{
    notFound_ = false;
    IppMessage response;
    // With a document, the body is sent in chunks because its length is not given ahead; without
    // one, only the request is sent.
    const size_t length = document ? CUPS_LENGTH_VARIABLE : 0;
    http_status_t sent = cups_.cupsSendRequest(http_, request.get(), resource_.constData(), length);
    // Each step runs only while the server still answers HTTP_STATUS_CONTINUE, so the first step
    // that fails ends the sending.
    if (sent == HTTP_STATUS_CONTINUE && document && !document->isEmpty())
        sent = cups_.cupsWriteRequestData(http_, document->constData(), size_t(document->size()));
    if (sent == HTTP_STATUS_CONTINUE && document) cups_.httpFlushWrite(http_);
    if (sent == HTTP_STATUS_CONTINUE) response.reset(cups_.cupsGetResponse(http_, resource_.constData()));
    const ipp_status_t status = cups_.cupsLastError();
    if (response && ippSucceeded(status)) return response;
    // Cleared at the start of each call, so afterwards it tells the caller whether this call
    // failed for a printer or queue that was not found.
    notFound_ = status == IPP_STATUS_ERROR_NOT_FOUND;
    // A timeout leaves the status of the request before; it says nothing.
    if (QString words = timedOut_ ? QString() : cupsRefusalWords(status, printer_); !words.isEmpty()) {
        // An unavailable CUPS service counts as unreachable, like a printer that does not answer;
        // the other refusals are plain errors.
        if (status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE) throw UnreachableError(words);
        throw TolvaneError(words);
    }
    const QString message = QStringLiteral("Gagal %1 pada printer \"%2\": %3").arg(step, printer_, failure());
    // A timeout of 10 seconds ends up in the message as "tidak menjawab dalam 10 detik" and is
    // thrown as UnreachableError.
    if (timedOut_) throw UnreachableError(message);
    throw TolvaneError(message);
}

QStringList ippStrings(ipp_t* message, const char* name)
{
    const CupsLibrary& cups = cupsLibrary();
    QStringList values;
    // IPP_TAG_ZERO matches the attribute whatever its value tag; a missing attribute gives an
    // empty list.
    ipp_attribute_t* attribute = cups.ippFindAttribute(message, name, IPP_TAG_ZERO);
    for (int i = 0; attribute && i < cups.ippGetCount(attribute); ++i)
        values.append(QString::fromUtf8(cups.ippGetString(attribute, i, nullptr)));
    return values;
}

QueueAttributes queueAttributes(IppConnection& http, const QByteArray& printerUri)
{
    const CupsLibrary& cups = cupsLibrary();
    static const char* const wanted[] = {"printer-state", "printer-is-accepting-jobs", "printer-state-reasons",
                                         "document-format-supported", "printer-make-and-model", "printer-info",
                                         "printer-state-message", "media-default"};
    IppMessage request = http.request(IPP_OP_GET_PRINTER_ATTRIBUTES, printerUri);
    // The reply is limited to these attributes; any of them the printer leaves out keeps its
    // QueueAttributes default.
    cups.ippAddStrings(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                       int(std::size(wanted)), nullptr, wanted);
    const IppMessage response = http.call(std::move(request), QStringLiteral("menanyakan keadaan printer"));
    QueueAttributes queue;
    if (ipp_attribute_t* a = cups.ippFindAttribute(response.get(), "printer-state", IPP_TAG_ENUM))
        queue.state = cups.ippGetInteger(a, 0);
    if (ipp_attribute_t* a = cups.ippFindAttribute(response.get(), "printer-is-accepting-jobs", IPP_TAG_BOOLEAN))
        queue.accepting = cups.ippGetBoolean(a, 0);
    queue.reasons = ippStrings(response.get(), "printer-state-reasons");
    queue.formats = ippStrings(response.get(), "document-format-supported");
    const QStringList model = ippStrings(response.get(), "printer-make-and-model");
    queue.makeAndModel = model.value(0);
    queue.info = ippStrings(response.get(), "printer-info").value(0);
    queue.stateMessage = ippStrings(response.get(), "printer-state-message").value(0);
    queue.mediaDefault = ippStrings(response.get(), "media-default").value(0);
    return queue;
}

QString pagePaperName(const QString& media)
{
    // The first entry whose mediaStart begins MEDIA wins, so the order of PagePapers decides
    // between overlapping prefixes.
    for (const PagePaper& paper : PagePapers)
        if (media.startsWith(QLatin1String(paper.mediaStart))) return QString::fromLatin1(paper.name);
    return {};
}

bool isPagePrinter(const QueueAttributes& queue)
{
    // A raw queue is never a page printer, whatever its default media; any other queue is one when
    // its default media names a known page paper.
    return queue.makeAndModel != QLatin1String("Local Raw Printer") && !pagePaperName(queue.mediaDefault).isEmpty();
}

bool deviceUnreachable(const QStringList& reasons)
{
    // One matching reason is enough: connecting-to-device, offline-report, or any reason ending in
    // -error, such as media-empty-error. A reason ending in -warning is not enough.
    for (const QString& reason : reasons)
        if (reason == QLatin1String("connecting-to-device") || reason == QLatin1String("offline-report")
            || reason.endsWith(QLatin1String("-error")))
            return true;
    return false;
}

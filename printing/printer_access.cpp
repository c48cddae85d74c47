#include "printer_access.h"

#include "tolvane_error.h"

#include <cups/cups.h>

#include <sys/socket.h>

// Every call below talks to the scheduler through a connection of its own
// with a timeout, so that a stopped or hung scheduler ends in an error
// instead of a frozen window. (libcups itself ignores SIGPIPE, so a write to
// a scheduler that has gone away fails instead of ending the program.)
//
// A raw document is one Create-Job plus one streamed Send-Document. The
// scheduler holds the job until the document request arrives complete, so
// bytes written so far never reach the printer before endDocument; an abort
// cancels the job and drops the unfinished request.

namespace {

constexpr double DefaultTimeoutSeconds = 30.0;

struct HttpCloser {
    void operator()(http_t* http) const { httpClose(http); }
};

QString lastCupsError() { return QString::fromUtf8(cupsLastErrorString()); }

// A connection to the scheduler that gives up waiting after the timeout and
// remembers that it did, for the message. Not movable: libcups keeps its address.
class Connection {
public:
    Connection(const QString& printer, double timeoutSeconds) : timeout_(timeoutSeconds)
    {
        http_.reset(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                 int(timeoutSeconds * 1000), nullptr));
        if (!http_)
            throw TolvaneError(QStringLiteral("Penjadwal cetak CUPS (%1) tidak dapat dihubungi untuk printer \"%2\".")
                                   .arg(QString::fromUtf8(cupsServer()), printer));
        httpSetTimeout(http_.get(), timeoutSeconds, giveUpWaiting, this);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    http_t* get() const { return http_.get(); }
    // Why the last call on this connection failed.
    QString failure() const
    {
        return timedOut_ ? QStringLiteral("penjadwal cetak tidak menjawab dalam %1 detik").arg(timeout_)
                         : lastCupsError();
    }

private:
    static int giveUpWaiting(http_t*, void* connection)
    {
        static_cast<Connection*>(connection)->timedOut_ = true;
        return 0;
    }
    std::unique_ptr<http_t, HttpCloser> http_;
    double timeout_;
    bool timedOut_ = false;
};

// The request libcups would build for a queue of this scheduler. Built here
// because libcups' own helpers for it look the printer up again through a
// shared connection without our timeout.
ipp_t* printerRequest(ipp_op_t operation, const QByteArray& printer)
{
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                     printer.constData());
    ipp_t* request = ippNewRequest(operation);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    return request;
}

struct IppDeleter {
    void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using Response = std::unique_ptr<ipp_t, IppDeleter>;

bool succeeded(ipp_status_t status) { return status <= IPP_STATUS_OK_EVENTS_COMPLETE; }

struct Destinations {
    cups_dest_t* list = nullptr;
    int count = 0;
    explicit Destinations(double timeoutSeconds)
    {
        try {
            const Connection http(QString(), timeoutSeconds);
            count = cupsGetDests2(http.get(), &list);
        } catch (const TolvaneError&) {
            // No scheduler: no printers.
        }
    }
    ~Destinations() { cupsFreeDests(count, list); }
    Destinations(const Destinations&) = delete;
    Destinations& operator=(const Destinations&) = delete;
};

// Cancels JOB on a fresh connection. False only when the scheduler could not
// be reached: a job it answered for (cancelled, or already gone) is settled.
bool cancelJob(const QString& printer, int job, double timeoutSeconds)
{
    try {
        const Connection http(printer, timeoutSeconds);
        cupsCancelJob2(http.get(), printer.toUtf8().constData(), job, 0);
        return cupsLastError() != IPP_STATUS_ERROR_SERVICE_UNAVAILABLE && cupsLastError() != IPP_STATUS_ERROR_INTERNAL;
    } catch (const TolvaneError&) {
        return false;
    }
}

TolvaneError jobError(const QString& step, const QString& printer, const QString& reason)
{
    return TolvaneError(QStringLiteral("Gagal %1 pada printer \"%2\": %3").arg(step, printer, reason));
}

}  // namespace

struct PrinterAccess::State {
    QString selected;
    QString title;
    bool raw = false;
    double timeout = DefaultTimeoutSeconds;
    // The open raw document.
    std::unique_ptr<Connection> http;
    QString printer;
    int job = 0;
    // Failed jobs whose cancel did not reach the scheduler (it was down): a
    // restarted scheduler would keep them, held without their document, so
    // they are cancelled as soon as it answers again.
    std::vector<std::pair<QString, int>> uncancelled;

    void cancel(const QString& onPrinter, int failedJob)
    {
        if (!cancelJob(onPrinter, failedJob, timeout)) uncancelled.emplace_back(onPrinter, failedJob);
    }
    void cancelLeftovers()
    {
        std::erase_if(uncancelled, [this](const auto& left) { return cancelJob(left.first, left.second, timeout); });
    }

    void close()
    {
        http.reset();
        printer.clear();
        job = 0;
    }
};

PrinterAccess::PrinterAccess() : state_(std::make_shared<State>()) {}

PrinterAccess& PrinterAccess::instance()
{
    static PrinterAccess access;
    return access;
}

QStringList PrinterAccess::printers() const
{
    const Destinations dests(state_->timeout);
    QStringList names;
    for (int i = 0; i < dests.count; ++i) {
        const cups_dest_t& dest = dests.list[i];
        if (dest.instance) continue;  // instances share their printer's queue
        const QString name = QString::fromUtf8(dest.name);
        if (dest.is_default)
            names.prepend(name);
        else
            names.append(name);
    }
    return names;
}

QString PrinterAccess::defaultPrinter() const
{
    const Destinations dests(state_->timeout);
    const cups_dest_t* dest = cupsGetDest(nullptr, nullptr, dests.count, dests.list);
    return dest ? QString::fromUtf8(dest->name) : QString();
}

QString PrinterAccess::currentPrinter() const
{
    return state_->selected.isEmpty() ? defaultPrinter() : state_->selected;
}

void PrinterAccess::selectPrinter(const QString& name)
{
    const QString unknown = QStringLiteral("Printer \"%1\" tidak dikenal oleh CUPS.").arg(name);
    if (name.isEmpty()) throw TolvaneError(unknown);
    const Connection http(name, state_->timeout);
    ipp_t* request = printerRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, name.toUtf8());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-name");
    ippDelete(cupsDoRequest(http.get(), request, "/"));
    if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND) throw TolvaneError(unknown);
    if (!succeeded(cupsLastError())) throw jobError(QStringLiteral("mencari printer"), name, http.failure());
    state_->selected = name;
}

void PrinterAccess::clearSelection() { state_->selected.clear(); }

void PrinterAccess::setTimeout(double seconds) { state_->timeout = seconds; }

void PrinterAccess::setTitle(const QString& title) { state_->title = title; }

void PrinterAccess::setRawMode(bool raw) { state_->raw = raw; }

bool PrinterAccess::rawMode() const { return state_->raw; }

void PrinterAccess::beginDocument()
{
    State& s = *state_;
    const QString printer = currentPrinter();
    if (s.http)
        throw TolvaneError(QStringLiteral("Dokumen cetak pada printer \"%1\" masih terbuka.").arg(s.printer));
    if (printer.isEmpty())
        throw TolvaneError(QStringLiteral("Tidak ada printer yang dipilih, dan CUPS tidak punya printer default."));

    auto http = std::make_unique<Connection>(printer, s.timeout);
    s.cancelLeftovers();
    const QByteArray name = printer.toUtf8();
    const QByteArray title = s.title.toUtf8();
    ipp_t* request = printerRequest(IPP_OP_CREATE_JOB, name);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, title.constData());
    const Response created(cupsDoRequest(http->get(), request, ("/printers/" + name).constData()));
    ipp_attribute_t* jobId = ippFindAttribute(created.get(), "job-id", IPP_TAG_INTEGER);
    if (!succeeded(cupsLastError()) || !jobId)
        throw jobError(QStringLiteral("membuat pekerjaan cetak"), printer, http->failure());
    const int job = ippGetInteger(jobId, 0);
    const http_status_t started =
        cupsStartDocument(http->get(), name.constData(), job, title.constData(), CUPS_FORMAT_RAW, 1);
    if (started != HTTP_STATUS_CONTINUE) {
        const QString reason = http->failure();
        http.reset();
        s.cancel(printer, job);
        throw jobError(QStringLiteral("memulai dokumen cetak"), printer, reason);
    }
    s.http = std::move(http);
    s.printer = printer;
    s.job = job;
}

void PrinterAccess::write(QByteArrayView bytes)
{
    State& s = *state_;
    if (!s.http) throw TolvaneError(QStringLiteral("Tidak ada dokumen cetak yang terbuka."));
    // A zero-length chunk would end the document early.
    if (bytes.isEmpty()) return;
    const http_status_t status = cupsWriteRequestData(s.http->get(), bytes.data(), size_t(bytes.size()));
    if (status != HTTP_STATUS_CONTINUE)
        throw jobError(QStringLiteral("mengirim data cetak"), s.printer, s.http->failure());
}

void PrinterAccess::endDocument()
{
    State& s = *state_;
    if (!s.http) throw TolvaneError(QStringLiteral("Tidak ada dokumen cetak yang terbuka."));
    const QString printer = s.printer;
    const int job = s.job;
    const ipp_status_t status = cupsFinishDocument(s.http->get(), printer.toUtf8().constData());
    const QString reason = s.http->failure();
    s.close();
    if (!succeeded(status)) {
        // Whatever the scheduler kept of the job must not print on its own later.
        s.cancel(printer, job);
        throw jobError(QStringLiteral("menyelesaikan dokumen cetak"), printer, reason);
    }
}

void PrinterAccess::abortDocument()
{
    State& s = *state_;
    if (!s.http) return;
    // Cancel first: even if the scheduler took the cut-off request for a whole
    // document, a cancelled job no longer accepts it. Then drop the request
    // without its closing chunk.
    s.cancel(s.printer, s.job);
    httpShutdown(s.http->get());
    s.close();
}

bool PrinterAccess::documentOpen() const { return bool(state_->http); }

// The printing interface: one print job on any kind of printer (CUPS queue,
// network socket, character device, IPP), behind one object.
//
//   auto job = PrintJob::begin(request);  // checks the printer; may throw
//   job->write(bytes) ...                 // kept in memory, nothing sent yet
//   PrintResult sent = job->end();        // sends the whole document at once
//
// A receipt leaves only when it is complete: a direct printer cannot take
// back what it printed, so write() only collects. A job that is destroyed
// without end() is aborted and nothing of it prints. Every failure throws
// TolvaneError naming the printer.
//
// Before sending, a two-way printer (socket, device) is asked DLE EOT 1, 2
// and 4 (unless its settings turned that off) and a CUPS or IPP queue for
// its state; a printer that is not ready gets nothing. After sending, a
// two-way printer is asked once more: near end is a warning, paper end a
// failure ("Kertas habis saat mencetak"). Status requests never go inside a
// CUPS job.
#pragma once

#include "printers/printer_name.h"
#include "printers/printer_status.h"
#include "tolvane_error.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

// Document formats, named here rather than taken from a library macro.
namespace document_format {
inline constexpr char Raw[] = "application/vnd.cups-raw";          // a local CUPS queue
inline constexpr char EscPos[] = "application/vnd.epson-escpos";   // IPP, when listed
inline constexpr char OctetStream[] = "application/octet-stream";  // IPP otherwise
inline constexpr char Pdf[] = "application/pdf";                   // the page print
}  // namespace document_format

// The title of every raw receipt job.
inline constexpr char ReceiptJobTitle[] = "Tolvane";
// How long one call to a printer or scheduler may wait before it fails.
inline constexpr double DefaultPrintTimeoutSeconds = 30.0;
inline constexpr int DefaultSerialBaud = 9600;

// Whether to read the drawer's switch after the send, on a two-way printer.
struct DrawerWatch {
    bool watch = false;
    bool sensorInverted = false;
};

struct PrintRequest {
    QString printer;                                 // any name form
    QString title = QString::fromLatin1(ReceiptJobTitle);
    // The format for a CUPS queue; the page print sends document_format::Pdf.
    // IPP printers choose EscPos or OctetStream themselves for raw bytes.
    QString cupsFormat = QString::fromLatin1(document_format::Raw);
    StatusReplies statusReplies = StatusReplies::Unknown;
    double timeoutSeconds = DefaultPrintTimeoutSeconds;
    int serialBaud = DefaultSerialBaud;  // a terminal device: its line speed, 8N1
    DrawerWatch drawer{};
    // Called, on the printing thread, with words for the cashier while the
    // job waits on the printer ("Menunggu printer ...").
    std::function<void(const QString& words)> onProgress;
    // An ipp:// printer already found to speak IPP: no probe for a plain
    // receipt printer before the first request.
    bool ippChecked = false;
};

// While a printer keeps the first status request waiting longer than one
// that answers at once would.
inline constexpr char BusyPrinterWords[] = "Menunggu printer (mungkin sedang mencetak struk lain)";
// What a network printer is that kept the first status request waiting for
// the whole long wait: it serves another counter (one switched off does not
// take the connection), and gets this send later if it is tried again.
inline constexpr char BusyPrinterReason[] = "sedang dipakai (mungkin oleh kasir lain)";

// What happened to a sent job, for the status bar and the command line.
struct PrintResult {
    QString printer;  // the normalised name
    PrinterKind kind = PrinterKind::CupsQueue;
    int jobId = 0;        // CUPS and IPP; 0 for a direct printer
    PrinterStatus statusBefore;
    PrinterStatus statusAfter;  // two-way printers; unknown otherwise
    QString warning;  // one Indonesian line (near end; a logo to store again), empty when none
    // Read after the send when the request watched the drawer; nullopt when
    // the printer did not say.
    std::optional<bool> drawerOpen;
};

class PrintJob {
public:
    // Checks that the printer exists and is ready, and opens the way to it.
    // Throws TolvaneError naming the printer when it is unknown, unreachable,
    // not ready (the cause in words) or a stopped or rejecting queue.
    static std::unique_ptr<PrintJob> begin(const PrintRequest& request);

    virtual ~PrintJob();
    PrintJob(const PrintJob&) = delete;
    PrintJob& operator=(const PrintJob&) = delete;

    // Adds BYTES to the document, unchanged and in call order. Only memory.
    void write(QByteArrayView bytes);
    // Sends the whole document and closes the job. Throws TolvaneError naming
    // the printer when the printer or scheduler did not take it all, or when
    // the paper ran out while printing; the job is aborted then.
    PrintResult end();
    // Drops the document; nothing more is sent and nothing of it prints.
    // Safe to call more than once, and after end().
    void abort();

    const PrinterAddress& address() const { return address_; }
    // The status asked before the job began.
    const PrinterStatus& statusBefore() const { return statusBefore_; }
    bool open() const { return open_; }

protected:
    PrintJob(const PrintRequest& request, const PrinterAddress& address);
    // Sends DOCUMENT whole; fills jobId and statusAfter.
    virtual void send(const QByteArray& document, PrintResult& result) = 0;
    // Releases the connection without sending anything more.
    virtual void close() noexcept = 0;

    const PrintRequest request_;
    const PrinterAddress address_;
    PrinterStatus statusBefore_;

private:
    QByteArray document_;
    bool open_ = true;
};

// The printer's status now, for "Tes" and `tolvane-cli status`: DLE EOT for a
// two-way printer (unknown when REPLIES is Off), the queue state for CUPS and
// IPP. Throws TolvaneError naming the printer when it is unknown or
// unreachable.
PrinterStatus queryPrinterStatus(const QString& printer, StatusReplies replies,
                                 double timeoutSeconds = DefaultPrintTimeoutSeconds, bool ippChecked = false);

// Throws TolvaneError when ADDRESS, an ipp:// or ipps:// printer, answers as a
// plain network receipt printer, before anything of IPP (HTTP text, a TLS
// hello) can reach its paper: "NAME bukan printer IPP (...)".
void refuseReceiptPrinterAsIpp(const PrinterAddress& address, double timeoutSeconds);

// The same probe when an ipp:// or ipps:// PRINTER is chosen: true when it
// gave no status reply and then answered an IPP request, so that it is not
// probed again (its ippChecked setting); false when it could not be reached,
// did not answer in IPP (a busy or silent receipt printer) or is no IPP name.
// Throws the same TolvaneError for a receipt printer. Waits up to the
// timeout, so never on a window's thread.
bool checkIppPrinter(const QString& printer, double timeoutSeconds = DefaultPrintTimeoutSeconds);

// The error for a printer that is not ready: "Printer \"Kasir58\" tidak siap:
// Kertas habis."
QString notReadyMessage(const QString& printer, const PrinterStatus& status);

// Thrown by PrintJob::begin for a network printer busy past the long wait:
// "Printer \"Kasir\" sedang dipakai (mungkin oleh kasir lain)." No status
// came, so it is unreachable for now.
class BusyPrinterError : public UnreachableError {
public:
    explicit BusyPrinterError(const QString& printer)
        : UnreachableError(QStringLiteral("Printer \"%1\" %2.").arg(printer, QString::fromUtf8(BusyPrinterReason)))
    {
    }
};

// Thrown by PrintJob::begin for a printer that answered but is not ready.
class NotReadyError : public TolvaneError {
public:
    NotReadyError(const QString& printer, const PrinterStatus& status)
        : TolvaneError(notReadyMessage(printer, status)), status_(status) {}
    const PrinterStatus& status() const { return status_; }

private:
    PrinterStatus status_;
};

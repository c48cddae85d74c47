// IPP requests to the local CUPS scheduler or to an IPP printer elsewhere,
// each on a connection of its own with a timeout, so that a stopped or hung
// scheduler ends in an error instead of a frozen window. Inside the printing
// layer only.
#pragma once

#include "printers/cups_library.h"
#include "printers/printer_name.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

struct IppDeleter {
    void operator()(ipp_t* ipp) const { cupsLibrary().ippDelete(ipp); }
};
using IppMessage = std::unique_ptr<ipp_t, IppDeleter>;

// A connection that gives up waiting after the timeout and remembers that it
// did, for the message. Not movable: libcups keeps its address.
class IppConnection {
public:
    // To the local scheduler (CUPS queue) or the host of an ipp:// printer.
    // Throws UnreachableError naming PRINTER when it cannot connect.
    IppConnection(const PrinterAddress& printer, double timeoutSeconds);
    ~IppConnection();
    IppConnection(const IppConnection&) = delete;
    IppConnection& operator=(const IppConnection&) = delete;

    http_t* get() const { return http_; }
    // The printer-uri of the printer on this connection.
    const QByteArray& printerUri() const { return printerUri_; }
    // The resource path requests go to.
    const QByteArray& resource() const { return resource_; }

    // A request for the printer with printer-uri and requesting-user-name;
    // for the printer at PRINTERURI instead, when given (one the scheduler
    // on this connection serves).
    IppMessage request(ipp_op_t operation, const QByteArray& printerUri = {}) const;
    // Sends REQUEST (and DOCUMENT, if any) and returns the response; throws
    // TolvaneError naming the printer when the call fails or the printer
    // answers with an error. STEP says what was being done, for the message.
    IppMessage call(IppMessage request, const QString& step, const QByteArray* document = nullptr);
    // Whether the last call failed because the printer or queue is unknown.
    bool lastWasNotFound() const { return notFound_; }

    // Why the last call failed.
    QString failure() const;

private:
    static int giveUpWaiting(http_t*, void* connection);
    const CupsLibrary& cups_ = cupsLibrary();  // first: a missing libcups stops here
    http_t* http_ = nullptr;
    QString printer_;
    QByteArray printerUri_;
    QByteArray resource_;
    double timeout_;
    bool timedOut_ = false;
    bool notFound_ = false;
};

bool ippSucceeded(ipp_status_t status);

// The cashier's words for the refusals of CUPS a cashier meets (forbidden,
// not found, not accepting jobs, service unavailable), matched by STATUS
// since CUPS may translate its own texts; empty for any other status.
QString cupsRefusalWords(ipp_status_t status, const QString& printer);

// What the printer says about its queue.
struct QueueAttributes {
    int state = IPP_PSTATE_IDLE;
    bool accepting = true;
    QStringList reasons;
    QStringList formats;
    QString makeAndModel;
    QString info;
    QString stateMessage;  // printer-state-message
    QString mediaDefault;  // media-default, e.g. "iso_a4_210x297mm"
};

// The papers a page printer is told by: how its media-default keyword
// starts, and the paper's name as the cashier knows it.
struct PagePaper {
    const char* mediaStart;
    const char* name;
};
inline constexpr PagePaper PagePapers[] = {
    {"iso_a4_", "A4"},
    {"iso_a5_", "A5"},
    {"na_letter_", "Letter"},
    {"na_legal_", "Legal"},
};
// The page paper MEDIA is: "A4" for "iso_a4_210x297mm"; empty for a paper
// no page printer is told by.
QString pagePaperName(const QString& media);

// A queue that prints pages (A4, A5, Letter, Legal by default), where raw
// receipt bytes would come out as pages of garbage. A raw queue never is.
bool isPagePrinter(const QueueAttributes& queue);
// Reasons that say the queue cannot reach its device: connecting-to-device,
// offline-report or any "...-error". Other reports and warnings are benign.
bool deviceUnreachable(const QStringList& reasons);
// Get-Printer-Attributes for the queue, or for the one at PRINTERURI when
// given. Throws TolvaneError naming the printer when it is unknown ("tidak
// dikenal") or cannot be asked.
QueueAttributes queueAttributes(IppConnection& http, const QByteArray& printerUri = {});

// The strings of attribute NAME in MESSAGE.
QStringList ippStrings(ipp_t* message, const char* name);

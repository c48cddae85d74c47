// The kinds of printer behind PrintJob, one class each. Inside the printing
// wing only: everything else goes through printers/print_job.h.
#pragma once

#include "printers/direct_link.h"
#include "printers/ipp_link.h"
#include "printers/print_job.h"

#include <functional>
#include <optional>

// A CUPS queue on this machine's scheduler, or an IPP printer (a printer
// application, or a queue on another machine's scheduler). Nothing reaches
// the printer before send(): the document goes as one Print-Job, which the
// scheduler takes whole or not at all.
class QueueJob : public PrintJob {
protected:
    QueueJob(const PrintRequest& request, const PrinterAddress& address);
    void send(const QByteArray& document, PrintResult& result) override;
    void close() noexcept override;
    // The format to send, from what the queue lists.
    virtual QString documentFormat(const QueueAttributes& queue) const = 0;
    void checkReady();

    std::optional<IppConnection> http_;
    QString format_;
};

class CupsQueueJob final : public QueueJob {
public:
    CupsQueueJob(const PrintRequest& request, const PrinterAddress& address);
protected:
    QString documentFormat(const QueueAttributes& queue) const override;
};

class IppPrinterJob final : public QueueJob {
public:
    IppPrinterJob(const PrintRequest& request, const PrinterAddress& address);
protected:
    QString documentFormat(const QueueAttributes& queue) const override;
};

// A printer the program talks to itself, two-way where it answers.
class DirectJob : public PrintJob {
public:
    struct Opened {
        int fd;
        bool canRead;
    };
    using Open = std::function<Opened()>;

protected:
    // Opens the link with OPEN and asks the status before anything is sent.
    DirectJob(const PrintRequest& request, const PrinterAddress& address, Open open);
    void send(const QByteArray& document, PrintResult& result) override;
    void close() noexcept override;
    // How the link is ended after the last byte.
    virtual void finish() = 0;
    // Asks DLE EOT 1 until the drawer reads open or the time is up; nullopt
    // when the printer never answered.
    std::optional<bool> watchDrawer();
    // A printer known to answer may be busy: its first reply gets long.
    int firstReplyWaitMs() const;
    std::optional<DirectLink> link_;
    bool canRead_ = false;

private:
    void openLink();
    // The status before the receipt. A network printer that keeps the
    // request waiting past the long wait is busy (BusyPrinterError); one
    // never heard from that answers only late is asked again on a new link,
    // and one that has nothing to say is silent, its link spent.
    PrinterStatus askStatusBefore();
    Open open_;
    StatusReplies replies_;  // whether the printer answers, as known so far
};

class SocketPrinterJob final : public DirectJob {
public:
    SocketPrinterJob(const PrintRequest& request, const PrinterAddress& address);
protected:
    void finish() override;
};

class DevicePrinterJob final : public DirectJob {
public:
    DevicePrinterJob(const PrintRequest& request, const PrinterAddress& address);
protected:
    void finish() override;
};

// The status of a queue from its attributes.
PrinterStatus queueStatus(const QueueAttributes& queue);

// A private CUPS scheduler for tests: its own configuration, spool and Unix
// socket in a temporary folder, and CUPS_SERVER pointing at it for this
// process. Raw queues send their jobs to a CapturePrinter on loopback.
// The machine's own CUPS configuration is never read or touched.
#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cups/cups.h>
#include <memory>
#include <sys/types.h>
#include <vector>

class QProcess;

// Whether something accepts connections on the Unix socket PATH; with PEER,
// the process that serves it.
bool socketAnswers(const QString& path, pid_t* peer = nullptr);

// A port on 127.0.0.1 that nobody listens on now: a queue whose device is
// there waits, a printer address there is unreachable.
int freeLoopbackPort();

// Starts cupsd on the configuration a PrivateCups wrote in FOLDER, its output
// in FOLDER/log/OUTPUTNAME, and waits until it answers on SOCKETPATH. Throws
// std::runtime_error when it does not start or stops before it answers.
void startCupsd(QProcess& cupsd, const QString& folder, const QString& socketPath, const QString& outputName);

// One job as the current scheduler (CUPS_SERVER) lists it.
struct SpoolerJob {
    int id = 0;
    QString printer;
    QString title;
    ipp_jstate_t state = IPP_JSTATE_PENDING;
};

// The jobs of the current scheduler, oldest first: those of QUEUE (of every
// queue when null), WHICH one of CUPS_WHICHJOBS_ALL, _ACTIVE or _COMPLETED.
// Empty when the scheduler does not answer. Opens a connection of its own,
// so it may be called from any thread and after a restart.
std::vector<SpoolerJob> spoolerJobs(const char* queue = nullptr, int which = CUPS_WHICHJOBS_ALL);

class PrivateCups {
public:
    struct Options {
        // Declares application/vnd.epson-escpos in the scheduler's own .types
        // and .convs, so that its raw queues list and take it.
        bool escPosType = false;
    };
    // Starts cupsd and waits until it answers; throws std::runtime_error on failure.
    PrivateCups() : PrivateCups(Options{}) {}
    explicit PrivateCups(Options options);
    ~PrivateCups();
    PrivateCups(const PrivateCups&) = delete;
    PrivateCups& operator=(const PrivateCups&) = delete;

    QString socketPath() const;
    QString folder() const;
    // The scheduler also serves IPP on 127.0.0.1 at this port, as a CUPS
    // server on another machine would on the shop's network.
    int ippPort() const { return ippPort_; }
    // "ipp://127.0.0.1:PORT/printers/QUEUE"
    QString ippUri(const QString& queue) const;

    // A raw queue (no driver) whose device is socket://127.0.0.1:PORT.
    void addRawQueue(const QString& name, int port);
    // A queue with a page driver, make and model "Tolvane Halaman": it takes
    // pages (PDF) and sends them on as PDF to socket://127.0.0.1:PORT.
    void addPageQueue(const QString& name, int port);
    // A raw queue whose printer is never reached: its backend keeps it
    // "connecting-to-device", as a switched-off USB or network printer does.
    void addUnreachableQueue(const QString& name);
    void removeQueue(const QString& name);
    void setDefault(const QString& name);
    // Runs a CUPS admin command (lpadmin, cupsdisable, cupsreject, ...) against
    // this scheduler; throws when it fails.
    void admin(const QString& program, const QStringList& arguments);

    // Stops the scheduler at once (SIGKILL), as a crash would.
    void kill();
    bool running() const;

    // Text of the scheduler's error log, for failure messages.
    QString errorLog() const;

private:
    QTemporaryDir dir_;
    std::unique_ptr<QProcess> cupsd_;
    int ippPort_ = 0;
};

// The printer access layer while the spooler fails under an open raw
// document: the scheduler killed, the queue stopped, rejecting or deleted,
// the job cancelled. Whatever happens, a receipt comes out whole or not at
// all, a failure names the printer, and no call hangs.
#include "deadline.h"
#include "error_of.h"
#include "printer_access.h"
#include "private_queues.h"
#include "scheduler_faults.h"
#include "tolvane_error.h"

#include <QThread>
#include <cups/cups.h>
#include <functional>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace SchedulerFaults;

namespace {

PrinterAccess& access() { return PrinterAccess::instance(); }

// A receipt big enough to span many writes; every piece differs.
QByteArray receiptPiece(int n)
{
    return QByteArray("baris ") + QByteArray::number(n) + QByteArray(200, char('a' + n % 26)) + "\n";
}
constexpr int ReceiptPieces = 400;

QByteArray wholeReceipt()
{
    QByteArray bytes;
    for (int n = 0; n < ReceiptPieces; ++n) bytes += receiptPiece(n);
    return bytes;
}

// A scheduler of its own with the queue Kasir, current, for each case: a
// case may kill it.
struct Spooler {
    Spooler()
    {
        access().selectPrinter("Kasir");
        access().setTitle("Tolvane");
        access().setRawMode(true);
    }
    ~Spooler() { access().abortDocument(); }
    PrivateQueues queues;
    PrivateCups& cups = queues.cups;
    CapturePrinter& kasir = queues.printer("Kasir");
};

// Begins a document and writes the receipt's first COUNT pieces; the rest
// and the end follow in writeRestAndEnd.
void beginAndWrite(int count)
{
    access().beginDocument();
    for (int n = 0; n < count; ++n) access().write(receiptPiece(n));
}
void writeRestAndEnd(int from)
{
    for (int n = from; n < ReceiptPieces; ++n) access().write(receiptPiece(n));
    access().endDocument();
}

}  // namespace

// The scheduler dies with the document open, after its first write or with
// every byte written but the end not yet sent. The program hears of it at
// once; and when the scheduler comes back, the job the user was told had
// failed does not print after all, neither half nor whole.
TEST(SpoolerFaults, SchedulerKilledDuringThePrint)
{
    for (const int writtenBeforeKill : {1, ReceiptPieces}) {
        SCOPED_TRACE(writtenBeforeKill);
        Spooler spooler;
        beginAndWrite(writtenBeforeKill);
        spooler.cups.kill();
        std::string message;
        {
            const Deadline bound("the print after the scheduler died", 60s);
            message = errorOf([&] { writeRestAndEnd(writtenBeforeKill); });
            access().abortDocument();
        }
        EXPECT_NE(message.find("\"Kasir\""), std::string::npos) << message;
        EXPECT_FALSE(access().documentOpen());

        // The killed scheduler kept the job, held without its document. The
        // next print cancels it first, so nothing of it lingers or prints.
        const RestartedScheduler again(spooler.cups);
        EXPECT_FALSE(spooler.kasir.waitForJobs(1, 3000)) << "the failed job printed after the restart";
        access().beginDocument();
        access().write("next");
        access().endDocument();
        ASSERT_TRUE(spooler.kasir.waitForJobs(1));
        EXPECT_FALSE(spooler.kasir.waitForJobs(2, 2000));
        EXPECT_EQ(spooler.kasir.jobs().front(), "next");
        EXPECT_TRUE(unfinishedJobs().empty());
    }
}

// The administrator changes the queue while a receipt is being sent. The
// end either fails, naming the printer, and nothing of the job ever prints;
// or it succeeds and the receipt prints whole once the queue runs again; or,
// for a job the administrator cancelled, it succeeds and nothing prints, as
// when the cancel comes a moment after the print.
TEST(SpoolerFaults, QueueChangedWhileTheDocumentIsOpen)
{
    enum class Outcome { PrintsWhole, FailsNamingThePrinter, Cancelled };
    struct Case {
        const char* name;
        QString program;
        QStringList arguments;
        Outcome outcome;
    };
    const Case cases[] = {
        // A stopped queue holds the whole job until it is started again.
        {"stopped", "cupsdisable", {"Kasir"}, Outcome::PrintsWhole},
        // Rejecting refuses new jobs; this one was accepted already.
        {"rejecting", "cupsreject", {"Kasir"}, Outcome::PrintsWhole},
        {"job cancelled by the administrator", "cancel", {"-a", "Kasir"}, Outcome::Cancelled},
        {"queue deleted", "lpadmin", {"-x", "Kasir"}, Outcome::FailsNamingThePrinter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Spooler spooler;
        beginAndWrite(ReceiptPieces / 2);
        spooler.cups.admin(c.program, c.arguments);
        std::string message;
        {
            const Deadline bound(std::string("the print on a queue ") + c.name, 60s);
            message = errorOf([&] { writeRestAndEnd(ReceiptPieces / 2); });
            access().abortDocument();
        }
        EXPECT_FALSE(access().documentOpen());
        if (c.outcome == Outcome::FailsNamingThePrinter)
            EXPECT_NE(message.find("\"Kasir\""), std::string::npos) << message;
        else
            EXPECT_EQ(message, "(no error)");
        if (c.program != "lpadmin") {
            spooler.cups.admin("cupsenable", {"Kasir"});
            spooler.cups.admin("cupsaccept", {"Kasir"});
        }
        if (c.outcome == Outcome::PrintsWhole) {
            ASSERT_TRUE(spooler.kasir.waitForJobs(1));
            EXPECT_EQ(spooler.kasir.jobs().front(), wholeReceipt());
        }
        const std::size_t printed = c.outcome == Outcome::PrintsWhole ? 1 : 0;
        EXPECT_FALSE(spooler.kasir.waitForJobs(printed + 1, 3000)) << "a failed, cancelled or second copy printed";
        EXPECT_TRUE(unfinishedJobs().empty());
    }
}

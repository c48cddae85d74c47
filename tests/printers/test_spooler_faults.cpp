// Print jobs on a CUPS queue while the spooler fails under an open job: the
// scheduler killed, the queue stopped, rejecting or deleted, its jobs
// cancelled. Whatever happens, a receipt comes out whole or not at all, a
// failure names the printer, and no call hangs.
#include "capture_printer.h"
#include "deadline.h"
#include "error_of.h"
#include "printers/print_job.h"
#include "private_cups.h"
#include "scheduler_faults.h"
#include "tolvane_error.h"

#include <QThread>
#include <cups/cups.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using namespace SchedulerFaults;

namespace {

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

// A scheduler of its own with the queue Kasir for each case: a case may kill it.
struct Spooler {
    Spooler() { cups.addRawQueue("Kasir", kasir.port()); }
    PrivateCups cups;
    CapturePrinter kasir;
};

std::unique_ptr<PrintJob> beginKasir()
{
    PrintRequest request;
    request.printer = "Kasir";
    return PrintJob::begin(request);
}

// Begins a job and writes the receipt's first COUNT pieces; the rest and the
// end follow in writeRestAndEnd.
std::unique_ptr<PrintJob> beginAndWrite(int count)
{
    auto job = beginKasir();
    for (int n = 0; n < count; ++n) job->write(receiptPiece(n));
    return job;
}
void writeRestAndEnd(PrintJob& job, int from)
{
    for (int n = from; n < ReceiptPieces; ++n) job.write(receiptPiece(n));
    job.end();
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
        auto job = beginAndWrite(writtenBeforeKill);
        spooler.cups.kill();
        std::string message;
        {
            const Deadline bound("the print after the scheduler died", 60s);
            message = errorOf([&] { writeRestAndEnd(*job, writtenBeforeKill); });
        }
        EXPECT_THAT(message, HasSubstr("\"Kasir\""));
        EXPECT_FALSE(job->open());

        // Nothing of the failed job lingers in the restarted scheduler.
        const RestartedScheduler again(spooler.cups);
        EXPECT_FALSE(spooler.kasir.waitForJobs(1, 3000)) << "the failed job printed after the restart";
        auto next = beginKasir();
        next->write("next");
        next->end();
        ASSERT_TRUE(spooler.kasir.waitForJobs(1));
        EXPECT_FALSE(spooler.kasir.waitForJobs(2, 2000));
        EXPECT_EQ(spooler.kasir.jobs().front(), "next");
        EXPECT_TRUE(unfinishedJobs().empty());
    }
}

// The administrator changes the queue while a receipt is being written.
// The receipt reaches the spooler only at the end, whole: a queue stopped
// meanwhile holds it whole until it runs again, as CUPS does with any job
// once the check before it passed; a queue that now rejects jobs or was
// deleted refuses it, naming the printer, and nothing of it ever prints; a
// cancel of the queue's jobs finds nothing of ours to cancel.
TEST(SpoolerFaults, QueueChangedWhileTheJobIsOpen)
{
    enum class Outcome { PrintsWhole, FailsNamingThePrinter };
    struct Case {
        const char* name;
        QString program;
        QStringList arguments;
        Outcome outcome;
    };
    const Case cases[] = {
        {"stopped", "cupsdisable", {"Kasir"}, Outcome::PrintsWhole},
        {"rejecting", "cupsreject", {"Kasir"}, Outcome::FailsNamingThePrinter},
        {"jobs cancelled by the administrator", "cancel", {"-a", "Kasir"}, Outcome::PrintsWhole},
        {"queue deleted", "lpadmin", {"-x", "Kasir"}, Outcome::FailsNamingThePrinter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Spooler spooler;
        auto job = beginAndWrite(ReceiptPieces / 2);
        spooler.cups.admin(c.program, c.arguments);
        std::string message;
        {
            const Deadline bound(std::string("the print on a queue ") + c.name, 60s);
            message = errorOf([&] { writeRestAndEnd(*job, ReceiptPieces / 2); });
        }
        EXPECT_FALSE(job->open());
        if (c.outcome == Outcome::FailsNamingThePrinter)
            EXPECT_THAT(message, HasSubstr("\"Kasir\""));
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
        EXPECT_FALSE(spooler.kasir.waitForJobs(printed + 1, 3000)) << "a failed or second copy printed";
        EXPECT_TRUE(unfinishedJobs().empty());
    }
}

// The printer access layer against a real, private CUPS scheduler whose raw
// queues deliver to loopback listeners: what arrives is what the printer
// would print.
#include "hex.h"
#include "printer_access.h"
#include "private_queues.h"
#include "scheduler_faults.h"
#include "tolvane_error.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <algorithm>
#include <cups/cups.h>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using SchedulerFaults::schedulerPid;

namespace {

PrinterAccess& access() { return PrinterAccess::instance(); }

// Waits until the newest job of the scheduler reaches STATE.
bool newestJobReaches(ipp_jstate_t state)
{
    for (int i = 0; i < 100; ++i) {
        const auto jobs = spoolerJobs();
        if (!jobs.empty() && jobs.back().state == state) return true;
        QThread::msleep(100);
    }
    return false;
}

// Throws unless the call fails with a message naming PRINTER.
template <typename Call>
::testing::AssertionResult failsNaming(const QString& printer, Call call)
{
    try {
        call();
    } catch (const TolvaneError& error) {
        if (error.message().contains('"' + printer + '"')) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "message does not name the printer: " << error.what();
    }
    return ::testing::AssertionFailure() << "no error";
}

QByteArray everyByteValue()
{
    QByteArray bytes;
    for (int i = 0; i < 256; ++i) bytes.append(char(i));
    return bytes;
}

}  // namespace

class PrinterAccessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // libcups remembers the server it read first; each test has its own.
        cupsSetServer(nullptr);
        cups.setDefault("Kasir");
        access().clearSelection();
        access().setTitle("Tolvane");
        access().setRawMode(true);
    }
    void TearDown() override { access().abortDocument(); }

    // A whole job on the current printer.
    static void print(const QByteArray& bytes)
    {
        access().beginDocument();
        access().write(bytes);
        access().endDocument();
    }

    PrivateQueues queues{{"Kasir", "Dapur"}};
    PrivateCups& cups = queues.cups;
    CapturePrinter& kasir = queues.printer("Kasir");
    CapturePrinter& dapur = queues.printer("Dapur");
};

TEST_F(PrinterAccessTest, PrintersAndTheCurrentOne)
{
    EXPECT_EQ(access().printers(), QStringList({"Kasir", "Dapur"}));
    EXPECT_EQ(access().defaultPrinter(), "Kasir");
    EXPECT_EQ(access().currentPrinter(), "Kasir");

    cups.setDefault("Dapur");
    EXPECT_EQ(access().printers(), QStringList({"Dapur", "Kasir"}));
    EXPECT_EQ(access().currentPrinter(), "Dapur") << "follows the CUPS default until one is selected";

    access().selectPrinter("Kasir");
    EXPECT_EQ(access().currentPrinter(), "Kasir");
    EXPECT_TRUE(access().rawMode());
    access().setRawMode(false);
    EXPECT_FALSE(access().rawMode());
}

TEST_F(PrinterAccessTest, DocumentArrivesUnchangedInCallOrderUnderItsTitle)
{
    access().selectPrinter("Dapur");
    const QByteArray pieces[] = {hexBytes("1B 21 00"), QByteArray(), hexBytes("00 00 0A"), everyByteValue(),
                                 QByteArray(70000, '\0'), hexBytes("1D 56 42 00")};
    QByteArray expected;
    access().beginDocument();
    EXPECT_TRUE(access().documentOpen());
    for (const QByteArray& piece : pieces) {
        access().write(piece);  // the empty write must not end the document early
        expected += piece;
    }
    access().endDocument();
    EXPECT_FALSE(access().documentOpen());

    EXPECT_EQ(dapur.waitForOneJob(), expected) << cups.errorLog().toStdString();
    EXPECT_TRUE(kasir.jobs().empty());
    const auto jobs = spoolerJobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].printer, "Dapur");
    EXPECT_EQ(jobs[0].title, "Tolvane");
}

TEST_F(PrinterAccessTest, UnknownPrinterIsRefusedBeforeAnythingIsSent)
{
    access().selectPrinter("Dapur");
    EXPECT_TRUE(failsNaming("Gudang Belakang", [] { access().selectPrinter("Gudang Belakang"); }));
    EXPECT_TRUE(failsNaming("", [] { access().selectPrinter(""); }));
    EXPECT_EQ(access().currentPrinter(), "Dapur") << "a failed selection keeps the previous one";
    EXPECT_TRUE(spoolerJobs().empty());
}

// The job is cancelled at the spooler and not one byte of it reaches the
// printer, however much was written; the next job prints normally.
TEST_F(PrinterAccessTest, AbortPrintsNothingAndCancelsTheJob)
{
    for (const int written : {0, 1 << 20}) {
        SCOPED_TRACE(written);
        access().beginDocument();
        for (int sent = 0; sent < written; sent += 4096) access().write(QByteArray(4096, 'X'));
        access().abortDocument();
        EXPECT_FALSE(access().documentOpen());

        EXPECT_TRUE(newestJobReaches(IPP_JOB_CANCELED)) << cups.errorLog().toStdString();
        EXPECT_FALSE(kasir.waitForJobs(1, 3000)) << "bytes reached the printer";

        print("next");
        EXPECT_EQ(kasir.waitForOneJob(), "next");
        kasir.clear();
    }
}

TEST_F(PrinterAccessTest, RejectingQueueRefusesTheJob)
{
    cups.admin("cupsreject", {"Kasir"});
    EXPECT_TRUE(failsNaming("Kasir", [] { access().beginDocument(); }));
    EXPECT_FALSE(access().documentOpen());
    EXPECT_TRUE(spoolerJobs().empty());
}

// A stopped queue is the spooler's normal waiting state: the job is accepted
// whole and prints, whole, once the queue runs again.
TEST_F(PrinterAccessTest, DisabledQueueKeepsTheWholeJobUntilEnabled)
{
    cups.admin("cupsdisable", {"Kasir"});
    print("whole receipt");
    EXPECT_FALSE(kasir.waitForJobs(1, 2000));
    cups.admin("cupsenable", {"Kasir"});
    EXPECT_EQ(kasir.waitForOneJob(), "whole receipt");
}

TEST_F(PrinterAccessTest, SchedulerGoneFailsNamingThePrinter)
{
    access().selectPrinter("Kasir");
    access().beginDocument();
    access().write("half a receipt");
    cups.kill();
    // The write may still fit in the socket buffer; the end cannot succeed.
    EXPECT_TRUE(failsNaming("Kasir", [] {
        for (int i = 0; i < 64; ++i) access().write(QByteArray(4096, 'X'));
        access().endDocument();
    }));
    access().abortDocument();
    EXPECT_FALSE(access().documentOpen());
    EXPECT_TRUE(failsNaming("Kasir", [] { access().beginDocument(); }));
    EXPECT_TRUE(kasir.jobs().empty());
}

// A scheduler that no longer answers (stopped here with SIGSTOP) turns every
// call into an error after the timeout instead of a frozen program.
TEST_F(PrinterAccessTest, HungSchedulerEndsInAnErrorAfterTheTimeout)
{
    access().selectPrinter("Kasir");
    const pid_t cupsd = schedulerPid(cups);
    ASSERT_GT(cupsd, 0);
    access().setTimeout(1.0);
    struct Resume {
        pid_t pid;
        ~Resume()
        {
            ::kill(pid, SIGCONT);
            PrinterAccess::instance().setTimeout(30.0);
        }
    } resume{cupsd};

    ASSERT_EQ(::kill(cupsd, SIGSTOP), 0);
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(failsNaming("Kasir", [] { access().beginDocument(); }));
    EXPECT_FALSE(access().documentOpen());

    ::kill(cupsd, SIGCONT);
    access().beginDocument();
    ASSERT_EQ(::kill(cupsd, SIGSTOP), 0);
    // Enough to fill the socket buffers, so that a write must wait.
    EXPECT_TRUE(failsNaming("Kasir", [] {
        for (int i = 0; i < 1024; ++i) access().write(QByteArray(16384, 'X'));
        access().endDocument();
    }));
    access().abortDocument();
    EXPECT_LT(clock.elapsed(), 20000);
    ::kill(cupsd, SIGCONT);
    EXPECT_FALSE(kasir.waitForJobs(1, 2000));
}

// CUPS queues, on this machine's scheduler and over IPP as on another
// machine's, against a real, private scheduler whose raw queues deliver to
// loopback listeners: what arrives is what the printer would print.
#include "capture_printer.h"
#include "error_of.h"
#include "hex.h"
#include "printers/job_follow.h"
#include "printers/ipp_link.h"
#include "printers/print_outcome.h"
#include "printers/print_job.h"
#include "printers/printer_list.h"
#include "private_queues.h"
#include "scheduler_faults.h"

#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <cups/cups.h>
#include <gtest/gtest.h>

using SchedulerFaults::schedulerPid;

namespace {

// The document format the client named for JOB, before the scheduler typed it.
QString formatSupplied(int job)
{
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/jobs/%d", job);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    ipp_attribute_t* format = ippFindAttribute(response, "document-format-supplied", IPP_TAG_MIMETYPE);
    const QString result = format ? QString::fromUtf8(ippGetString(format, 0, nullptr)) : QString();
    ippDelete(response);
    return result;
}

bool names(const std::string& message, const QString& printer)
{
    return message.find(('"' + printer + '"').toStdString()) != std::string::npos;
}

QByteArray everyByteValue()
{
    QByteArray bytes;
    for (int i = 0; i < 256; ++i) bytes.append(char(i));
    return bytes;
}

PrintRequest requestFor(const QString& printer)
{
    PrintRequest request;
    request.printer = printer;
    return request;
}

PrintResult print(const QString& printer, const QByteArray& bytes)
{
    auto job = PrintJob::begin(requestFor(printer));
    job->write(bytes);
    return job->end();
}

// Polls as the window's timer would, until the job settles or LIMIT passes.
JobProgress followUntilSettled(JobFollower& follower, int limitMs = 30000)
{
    QElapsedTimer clock;
    clock.start();
    JobProgress progress = follower.poll();
    while (!progress.finished() && progress.outcome != JobState::WaitingForDevice && clock.elapsed() < limitMs) {
        QThread::msleep(200);
        progress = follower.poll();
    }
    return progress;
}

}  // namespace

class CupsPrinting : public ::testing::Test {
protected:
    void SetUp() override
    {
        cups.setDefault("Kasir");
        clearPrinterSelection();
    }

    PrivateQueues queues{{"Kasir", "Dapur"}};
    PrivateCups& cups = queues.cups;
    CapturePrinter& kasir = queues.printer("Kasir");
    CapturePrinter& dapur = queues.printer("Dapur");
};

TEST_F(CupsPrinting, QueuesTheCurrentOneAndTheirDrivers)
{
    auto queues = listCupsQueues();
    ASSERT_EQ(queues.size(), 2u);
    EXPECT_EQ(queues[0].name, "Kasir");
    EXPECT_TRUE(queues[0].isDefault);
    EXPECT_EQ(queues[1].name, "Dapur");
    EXPECT_EQ(queues[1].kind, PrinterKind::CupsQueue);
    EXPECT_TRUE(queues[0].description.startsWith("Antrean CUPS")) << queues[0].description.toStdString();
    EXPECT_TRUE(queues[0].description.endsWith("(bawaan)")) << queues[0].description.toStdString();
    EXPECT_EQ(currentPrinter(), "Kasir");

    cups.setDefault("Dapur");
    EXPECT_EQ(listCupsQueues()[0].name, "Dapur");
    EXPECT_EQ(defaultCupsQueue(), "Dapur");
    EXPECT_EQ(currentPrinter(), "Dapur") << "follows the CUPS default until one is selected";
    selectPrinter("Kasir");
    EXPECT_EQ(currentPrinter(), "Kasir");
    EXPECT_TRUE(names(errorOf([] { selectPrinter("Gudang"); }), "Gudang"));
    EXPECT_EQ(currentPrinter(), "Kasir") << "a failed selection keeps the previous one";
    selectPrinter("socket://127.0.0.1");
    EXPECT_EQ(currentPrinter(), "socket://127.0.0.1:9100");

    // Raw queues and direct printers have no driver that makes dots of a page.
    EXPECT_FALSE(hasPageDriver("Kasir"));
    EXPECT_FALSE(hasPageDriver("socket://127.0.0.1:9100"));
    EXPECT_FALSE(hasPageDriver(cups.ippUri("Kasir")));
    EXPECT_TRUE(names(errorOf([] { hasPageDriver("Gudang"); }), "Gudang"));
}

TEST_F(CupsPrinting, ReceiptArrivesUnchangedAsOneRawJobUnderItsTitle)
{
    const QByteArray pieces[] = {hexBytes("1B 21 00"), QByteArray(), hexBytes("00 00 0A 10 04 01"), everyByteValue(),
                                 QByteArray(70000, '\0'), hexBytes("1D 56 42 00")};
    auto job = PrintJob::begin(requestFor("Dapur"));
    QByteArray expected;
    for (const QByteArray& piece : pieces) {
        job->write(piece);
        expected += piece;
    }
    EXPECT_TRUE(spoolerJobs().empty()) << "the spooler saw the receipt before it was complete";
    const PrintResult sent = job->end();

    EXPECT_EQ(dapur.waitForOneJob(), expected) << cups.errorLog().toStdString();
    EXPECT_TRUE(kasir.jobs().empty());
    const auto jobs = spoolerJobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].id, sent.jobId);
    EXPECT_EQ(jobs[0].printer, "Dapur");
    EXPECT_EQ(jobs[0].title, "Tolvane");
    EXPECT_EQ(formatSupplied(sent.jobId), "application/vnd.cups-raw");
    EXPECT_EQ(sentOutcome(sent).words(), QStringLiteral("Struk masuk antrean Dapur (antrean nomor %1)").arg(sent.jobId));
}

// Nothing reaches the spooler from a job that did not end, an unknown
// printer, or a queue that would hold or refuse the receipt.
TEST_F(CupsPrinting, RefusedAndAbortedJobsLeaveNothing)
{
    EXPECT_TRUE(names(errorOf([] { PrintJob::begin(requestFor("Gudang Belakang")); }), "Gudang Belakang"));
    {
        auto job = PrintJob::begin(requestFor("Kasir"));
        job->write(QByteArray(1 << 20, 'X'));
        job->abort();
    }
    {
        auto job = PrintJob::begin(requestFor("Kasir"));
        job->write("tidak selesai");
    }
    struct Case {
        const char* program;
        const char* undo;
        const char* words;
    };
    for (const Case& c : {Case{"cupsdisable", "cupsenable", "dihentikan"}, Case{"cupsreject", "cupsaccept", "menolak"}}) {
        cups.admin(c.program, {"Kasir"});
        const std::string error = errorOf([] { print("Kasir", "struk"); });
        EXPECT_TRUE(names(error, "Kasir")) << error;
        EXPECT_NE(error.find(c.words), std::string::npos) << error;
        EXPECT_EQ(statusWords(queryPrinterStatus("Kasir", StatusReplies::Unknown)).contains(c.words), true);
        cups.admin(c.undo, {"Kasir"});
    }
    EXPECT_TRUE(spoolerJobs().empty());
    EXPECT_FALSE(kasir.waitForJobs(1, 2000));
    EXPECT_EQ(statusWords(queryPrinterStatus("Kasir", StatusReplies::Unknown)), "Siap");
}

TEST_F(CupsPrinting, SchedulerGoneFailsNamingThePrinter)
{
    auto job = PrintJob::begin(requestFor("Kasir"));
    job->write("half a receipt");
    cups.kill();
    EXPECT_TRUE(names(errorOf([&] { job->end(); }), "Kasir"));
    EXPECT_FALSE(job->open());
    EXPECT_TRUE(names(errorOf([] { PrintJob::begin(requestFor("Kasir")); }), "Kasir"));
    EXPECT_TRUE(listCupsQueues().empty());
    EXPECT_TRUE(kasir.jobs().empty());
}

// A scheduler that no longer answers (stopped here with SIGSTOP) turns every
// call into an error after the timeout instead of a frozen program.
TEST_F(CupsPrinting, HungSchedulerEndsInAnErrorAfterTheTimeout)
{
    const pid_t cupsd = schedulerPid(cups);
    ASSERT_GT(cupsd, 0);
    struct Resume {
        pid_t pid;
        ~Resume() { ::kill(pid, SIGCONT); }
    } resume{cupsd};
    PrintRequest request = requestFor("Kasir");
    request.timeoutSeconds = 1.0;

    ASSERT_EQ(::kill(cupsd, SIGSTOP), 0);
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(names(errorOf([&] { PrintJob::begin(request); }), "Kasir"));

    ::kill(cupsd, SIGCONT);
    auto job = PrintJob::begin(request);
    job->write(QByteArray(16 << 20, 'X'));  // more than the socket buffers take
    ASSERT_EQ(::kill(cupsd, SIGSTOP), 0);
    EXPECT_TRUE(names(errorOf([&] { job->end(); }), "Kasir"));
    EXPECT_LT(clock.elapsed(), 20000);
    ::kill(cupsd, SIGCONT);
    EXPECT_FALSE(kasir.waitForJobs(1, 2000));
}

// After a receipt went to the queue, the window and --wait follow it.
TEST_F(CupsPrinting, JobFollowedToItsEnd)
{
    const PrintResult sent = print("Kasir", "struk");
    JobFollower follower(sent);
    const JobProgress done = followUntilSettled(follower);
    EXPECT_EQ(done.outcome, JobState::Completed) << done.words.toStdString();
    // Completed only means delivered: no outcome says "printed".
    EXPECT_EQ(done.words, QStringLiteral("Struk terkirim ke Kasir (antrean nomor %1 selesai)").arg(sent.jobId));
    ASSERT_TRUE(done.ended);
    EXPECT_EQ(done.ended->kind, OutcomeKind::SentReady);
    EXPECT_EQ(kasir.waitForOneJob(), "struk");

    // A direct printer's job is done once it took the bytes.
    PrintResult direct;
    direct.printer = "socket://127.0.0.1:9100";
    EXPECT_EQ(JobFollower(direct).poll().outcome, JobState::Completed);
}

// A queue whose printer is switched off: the job waits, the cashier is told
// after five seconds, and a cancel ends it so that it never prints later.
TEST_F(CupsPrinting, JobWaitingOnAnUnreachableDeviceThenCancelled)
{
    cups.addUnreachableQueue("Mati");
    const PrintResult sent = print("Mati", "struk");
    JobFollower follower(sent);
    const JobProgress waiting = followUntilSettled(follower, 60000);
    EXPECT_EQ(waiting.outcome, JobState::WaitingForDevice) << waiting.words.toStdString();
    EXPECT_EQ(waiting.words,
              QStringLiteral("Printer Mati tidak dapat dihubungi; struk antrean nomor %1 menunggu di antrean").arg(sent.jobId));

    follower.cancel();
    const JobProgress cancelled = follower.poll();
    EXPECT_EQ(cancelled.outcome, JobState::Stopped);
    ASSERT_TRUE(cancelled.ended);
    EXPECT_EQ(cancelled.ended->kind, OutcomeKind::Cancelled);
    EXPECT_EQ(cancelled.words, QStringLiteral("Struk dibatalkan: struk antrean nomor %1 dibatalkan di antrean Mati").arg(sent.jobId));
    follower.cancel();  // twice is harmless: it cannot print twice anyway

    // A job the scheduler no longer knows has stopped too.
    cups.removeQueue("Mati");
    EXPECT_EQ(follower.poll().outcome, JobState::Stopped);
}

// The same scheduler reached over IPP on 127.0.0.1, as a counter reaches the
// shared printer room's CUPS server. Unchanged it does not know the ESC/POS
// type, so the receipt goes as application/octet-stream; a scheduler that
// declares the type gets application/vnd.epson-escpos.
// Raw receipt bytes never go to a page printer (a PostScript driver, A4
// paper): refused before anything is queued, naming the queue and the way
// out. A raw queue is a receipt printer whatever its paper.
TEST(PagePrinter, RawReceiptRefusedWithNothingQueued)
{
    PrivateQueues queues{{"Kasir"}, {"Halaman"}};
    const auto receiptTo = [](const QString& queue) {
        PrintRequest request;
        request.printer = queue;
        return sendReceipt(request, "Struk\r\n");
    };
    const PrintOutcome refused = receiptTo("Halaman");
    EXPECT_EQ(refused.kind, OutcomeKind::NotPrinted);
    const QString words = refused.words();
    EXPECT_TRUE(words.startsWith("Struk tidak dicetak: ")) << words.toStdString();
    EXPECT_TRUE(names(words.toStdString(), "Halaman")) << words.toStdString();
    EXPECT_TRUE(words.contains("(kertas A4)")) << words.toStdString();
    EXPECT_TRUE(words.contains("Seting → Printer")) << words.toStdString();
    EXPECT_TRUE(spoolerJobs("Halaman").empty());
    EXPECT_EQ(receiptTo("Kasir").kind, OutcomeKind::SentUnconfirmed);
    EXPECT_EQ(queues.printer("Kasir").waitForOneJob(), "Struk\r\n");
}

// The paper a queue prints on by default tells a page printer; a raw queue
// never is one.
TEST(PagePrinter, ByDefaultPaper)
{
    struct Case {
        const char* model;
        const char* media;
        bool page;
    };
    const Case cases[] = {
        {"Generic PostScript", "iso_a4_210x297mm", true},
        {"Generic PostScript", "iso_a5_148x210mm", true},
        {"Generic PostScript", "na_letter_8.5x11in", true},
        {"Generic PostScript", "na_legal_8.5x14in", true},
        {"EPSON TM-T20", "roll_max_80x3276mm", false},
        {"EPSON TM-T20", "", false},
        {"Local Raw Printer", "iso_a4_210x297mm", false},
        {"Generic PostScript", "iso_a6_105x148mm", false},
    };
    for (const Case& c : cases) {
        QueueAttributes queue;
        queue.makeAndModel = c.model;
        queue.mediaDefault = c.media;
        EXPECT_EQ(isPagePrinter(queue), c.page) << c.model << " " << c.media;
    }
}

// The printer list names a page queue's paper in words and says it is no
// receipt printer; a raw queue is listed as before.
TEST(PagePrinter, ListedAsNoReceiptPrinter)
{
    PrivateQueues queues{{"Kasir"}, {"Halaman"}};
    const std::vector<PrinterListing> listed = listCupsQueues();
    const auto find = [&](const QString& name) {
        return std::find_if(listed.begin(), listed.end(), [&](const PrinterListing& p) { return p.name == name; });
    };
    ASSERT_NE(find("Halaman"), listed.end());
    ASSERT_NE(find("Kasir"), listed.end());
    const QString page = find("Halaman")->description;
    EXPECT_TRUE(page.endsWith("kertas A4 — printer halaman — tidak untuk struk")) << page.toStdString();
    EXPECT_FALSE(page.contains("iso_")) << page.toStdString();
    EXPECT_FALSE(find("Kasir")->description.contains("halaman")) << find("Kasir")->description.toStdString();
}

TEST(IppPrinting, ReceiptArrivesUnchangedInTheFormatThePrinterLists)
{
    for (const bool declared : {false, true}) {
        SCOPED_TRACE(declared);
        PrivateCups cups(PrivateCups::Options{declared});
        CapturePrinter room;
        cups.addRawQueue("Bersama", room.port());
        const QString uri = cups.ippUri("Bersama");
        const QByteArray bytes = hexBytes("1B 40 1B 21 00") + everyByteValue() + hexBytes("1D 56 42 00");

        const PrintResult sent = print(uri, bytes);
        EXPECT_EQ(sent.printer, uri);
        EXPECT_EQ(sent.kind, PrinterKind::Ipp);
        EXPECT_EQ(room.waitForOneJob(), bytes) << cups.errorLog().toStdString();
        const auto jobs = spoolerJobs();
        ASSERT_EQ(jobs.size(), 1u);
        EXPECT_EQ(jobs[0].id, sent.jobId);
        EXPECT_EQ(jobs[0].title, "Tolvane");
        EXPECT_EQ(formatSupplied(sent.jobId), declared ? "application/vnd.epson-escpos" : "application/octet-stream");

        JobFollower follower(sent);
        EXPECT_EQ(followUntilSettled(follower).outcome, JobState::Completed);
        EXPECT_EQ(statusWords(queryPrinterStatus(uri, StatusReplies::Unknown)), "Siap");
    }
}

TEST(IppPrinting, RefusalsNameThePrinter)
{
    PrivateCups cups;
    CapturePrinter room;
    cups.addRawQueue("Bersama", room.port());
    const QString unknown = cups.ippUri("TidakAda");
    EXPECT_TRUE(names(errorOf([&] { print(unknown, "struk"); }), unknown));

    cups.admin("cupsdisable", {"Bersama"});
    const QString uri = cups.ippUri("Bersama");
    const std::string stopped = errorOf([&] { print(uri, "struk"); });
    EXPECT_TRUE(names(stopped, uri)) << stopped;
    EXPECT_NE(stopped.find("dihentikan"), std::string::npos) << stopped;
    EXPECT_TRUE(spoolerJobs().empty());

    const QString nobody = QStringLiteral("ipp://127.0.0.1:%1/printers/Bersama").arg(room.port() == 1 ? 2 : 1);
    PrintRequest request = requestFor(nobody);
    request.timeoutSeconds = 3;
    EXPECT_TRUE(names(errorOf([&] { PrintJob::begin(request); }), nobody));
}

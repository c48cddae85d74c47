// How each print ends, against fake network printers that misbehave as real
// ones do: hanging up mid-receipt, stalling with a small receive buffer,
// answering late, serving one counter at a time. Each case checks the
// outcome, its words and exit code, and how much reached the printer.
#include "fake_receipt_printer.h"
#include "printers/print_outcome.h"

#include <QDateTime>
#include <atomic>
#include <future>
#include <gtest/gtest.h>

namespace {

using State = FakeReceiptPrinter::State;

// A receipt large enough to outlast every buffer on the way.
QByteArray bigReceipt(qsizetype size)
{
    QByteArray bytes;
    bytes.reserve(size);
    while (bytes.size() < size) bytes += "Kopi susu 1 x Rp 12.000 ....................\r\n";
    return bytes.left(size);
}

PrintRequest requestFor(const FakeReceiptPrinter& printer, StatusReplies replies, double timeoutSeconds = 5)
{
    PrintRequest request;
    request.printer = printer.name();
    request.statusReplies = replies;
    request.timeoutSeconds = timeoutSeconds;
    return request;
}

qsizetype received(const FakeReceiptPrinter& printer)
{
    qsizetype total = 0;
    for (const QByteArray& c : printer.connections()) total += c.size();
    return total;
}

TEST(PrintOutcome, WordsJournalWordsAndExitCodes)
{
    PrintResult direct;
    direct.printer = QStringLiteral("socket://kasir:9100");
    direct.statusAfter = {true, PrinterProblem::None, false};
    PrintResult queued;
    queued.printer = QStringLiteral("Kasir");
    queued.jobId = 12;
    PrintResult silent;
    silent.printer = direct.printer;
    PrintResult silentAfter = silent;  // it answered before the receipt, not after it
    silentAfter.statusBefore = {true, PrinterProblem::None, false};

    struct Case {
        PrintOutcome outcome;
        const char* words;
        const char* journal;
        int exit;
    };
    const Case cases[] = {
        {sentOutcome(direct), "Struk terkirim ke socket://kasir:9100; printer siap", "terkirim", 0},
        {sentOutcome(silent),
         "Struk terkirim ke socket://kasir:9100; printer tidak menjawab status, periksa struknya", "terkirim", 0},
        {sentOutcome(silentAfter),
         "Struk terkirim ke socket://kasir:9100; printer berhenti menjawab setelah struk — mungkin kertas habis atau "
         "macet; periksa sebelum mencetak ulang",
         "terkirim", 0},
        {sentOutcome(queued), "Struk masuk antrean Kasir (nomor 12)", "terkirim", 0},
        {failedOutcome(OutcomeKind::NotPrinted, "Kasir", "Printer \"Kasir\" tidak siap: Kertas habis."),
         "Struk tidak dicetak: Printer \"Kasir\" tidak siap: Kertas habis", "tidak dicetak", 1},
        // Busy with another counter: no printer fault, only a later try.
        {failedOutcome(OutcomeKind::NotPrinted, "Kasir", BusyPrinterError("Kasir").message(), SendKind::DrawerKick),
         "Printer \"Kasir\" sedang dipakai (mungkin oleh kasir lain); laci tidak dibuka, coba lagi", "tidak dicetak", 1},
        {failedOutcome(OutcomeKind::Cancelled, "Kasir", "struk nomor 12 dibatalkan di antrean Kasir"),
         "Struk dibatalkan: struk nomor 12 dibatalkan di antrean Kasir", "dibatalkan", 1},
        {failedOutcome(OutcomeKind::Uncertain, "Kasir", "koneksi diputus oleh printer"),
         "Struk mungkin terpotong atau sudah tercetak sebagian: koneksi diputus oleh printer. Periksa printer sebelum "
         "mencetak ulang.",
         "tidak pasti", 5},
        // The printer hung up: these say what to do themselves.
        {failedOutcome(OutcomeKind::Uncertain, "Kasir", "Struk terputus di tengah — cetak ulang (printer \"Kasir\")"),
         "Struk terputus di tengah — cetak ulang (printer \"Kasir\")", "tidak pasti", 5},
        {failedOutcome(OutcomeKind::Uncertain, "Kasir",
                       "Seluruh struk terkirim, lalu printer memutus sambungan — periksa apakah struk keluar sebelum "
                       "mencetak ulang"),
         "Seluruh struk terkirim, lalu printer memutus sambungan — periksa apakah struk keluar sebelum mencetak ulang",
         "tidak pasti", 5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.outcome.words().toStdString(), c.words);
        EXPECT_EQ(c.outcome.journalWord().toStdString(), c.journal);
        EXPECT_EQ(c.outcome.exitCode(), c.exit);
        EXPECT_FALSE(c.outcome.words().contains(QStringLiteral("tercetak ")) && c.exit == 0);
    }
    PrintOutcome timed = sentOutcome(direct);
    timed.at = QDateTime(QDate(2024, 5, 1), QTime(14, 3, 27));
    EXPECT_EQ(timed.statusLine().toStdString(), "14:03:27 Struk terkirim ke socket://kasir:9100; printer siap");
}

// Ready, silent, refused: what the status before and after says.
TEST(PrintOutcome, StatusDecidesSentReadyUnconfirmedOrNotPrinted)
{
    struct Case {
        State state;
        OutcomeKind kind;
        int requests;
        bool printed;
    };
    const Case cases[] = {
        {State::Ready, OutcomeKind::SentReady, 6, true},
        // One unanswered request ends the asking: no later byte can pass for its answer.
        {State::NeverAnswers, OutcomeKind::SentUnconfirmed, 1, true},
        {State::CoverOpen, OutcomeKind::NotPrinted, 3, false},
    };
    for (const Case& c : cases) {
        FakeReceiptPrinter printer(c.state);
        SCOPED_TRACE(int(c.state));
        const PrintOutcome outcome = sendReceipt(requestFor(printer, StatusReplies::Unknown), bigReceipt(2000));
        EXPECT_EQ(outcome.kind, c.kind) << outcome.words().toStdString();
        ASSERT_TRUE(printer.waitForConnections(1));
        EXPECT_EQ(printer.statusRequests(), c.requests);
        EXPECT_EQ(printer.jobs().size(), c.printed ? 1u : 0u);
    }
}

// A silent printer that reads 500 bytes and hangs up, the rest of the
// receipt already in its buffer: never "sent".
TEST(PrintOutcome, EarlyCloseIsUncertain)
{
    FakeReceiptPrinter printer(State::NeverAnswers);
    printer.closeAfter(500);
    const PrintOutcome outcome = sendReceipt(requestFor(printer, StatusReplies::Unknown), bigReceipt(11636));
    EXPECT_EQ(outcome.kind, OutcomeKind::Uncertain) << outcome.words().toStdString();
    EXPECT_EQ(outcome.exitCode(), 5);
    EXPECT_TRUE(outcome.words().startsWith(QStringLiteral("Seluruh struk terkirim, lalu printer memutus sambungan")))
        << outcome.words().toStdString();
    EXPECT_FALSE(outcome.words().contains(QStringLiteral("nomor"))) << "no system error number reaches the cashier";
    // Its silence was heard on a connection of its own, then the receipt went on the next.
    ASSERT_TRUE(printer.waitForConnections(2));
    EXPECT_LE(printer.connections().back().size(), 500);
}

// A printer that stops reading (paper change) with a 4 KB receive buffer:
// the print ends "uncertain" after the limit, and what reaches the printer
// afterwards is at most what it had read plus its buffer: the rest of the
// receipt is dropped, not sent later.
TEST(PrintOutcome, StalledPrinterGetsNoMoreThanItsBufferAfterTheFailure)
{
    FakeReceiptPrinter printer(State::NeverAnswers);
    printer.setReceiveBuffer(4096);
    constexpr qsizetype ReadBeforeStall = 8192;
    printer.stallAfter(ReadBeforeStall, 3000);
    const PrintOutcome outcome =
        sendReceipt(requestFor(printer, StatusReplies::Off, 1.0), bigReceipt(1024 * 1024));
    EXPECT_EQ(outcome.kind, OutcomeKind::Uncertain) << outcome.words().toStdString();
    EXPECT_TRUE(outcome.words().contains(QStringLiteral("tidak menerima data"))) << outcome.words().toStdString();
    ASSERT_TRUE(printer.waitForConnections(1));
    EXPECT_LE(received(printer), ReadBeforeStall + printer.receiveBuffer());
}

// A printer that answered "Siap" and then stops reading (a paper change)
// before it took the whole receipt: a network printer with a small buffer
// and a short receipt, a device whose line is full. The print waits, says
// each second from the fifth on that the printer takes nothing, and ends
// uncertain at the limit; the rest of the receipt is dropped, so the
// printer gets no more of it when it reads again.
TEST(PrintOutcome, StalledReceiptIsToldEachSecondThenUncertain)
{
    using Link = FakeReceiptPrinter::Link;
    struct Case {
        const char* name;
        Link link;
        int receiveBuffer;  // 0: the system's
        qsizetype size;
    };
    const Case cases[] = {
        {"network printer, short receipt", Link::Socket, 2048, 3106},
        {"device", Link::PseudoTerminal, 0, 256 * 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeReceiptPrinter printer(State::Ready, c.link);
        if (c.receiveBuffer > 0) printer.setReceiveBuffer(c.receiveBuffer);
        printer.stopReadingAfterStatus();
        QStringList told;
        PrintRequest request = requestFor(printer, StatusReplies::Unknown, 7);
        request.onProgress = [&](const QString& words) { told << words; };
        const PrintOutcome outcome = sendReceipt(request, bigReceipt(c.size));
        EXPECT_EQ(outcome.kind, OutcomeKind::Uncertain) << outcome.words().toStdString();
        EXPECT_EQ(outcome.exitCode(), 5);
        EXPECT_TRUE(outcome.words().contains(QStringLiteral("printer tidak menerima data selama 7 detik")))
            << outcome.words().toStdString();
        ASSERT_FALSE(told.isEmpty());
        EXPECT_EQ(told.first(), QStringLiteral("printer belum menerima data (5 detik) — periksa kertas"));
        EXPECT_TRUE(told.contains(QStringLiteral("printer belum menerima data (6 detik) — periksa kertas")))
            << told.join(u'|').toStdString();
        if (c.link == Link::Socket) {
            printer.resumeReading();
            ASSERT_TRUE(printer.waitForConnections(1));
            EXPECT_LT(received(printer), 9 + c.size) << "the status requests and the whole receipt";
        }
    }
}

// Nothing sent yet when the printer hangs up on the status request: not printed.
TEST(PrintOutcome, FailureBeforeTheFirstReceiptByteIsNotPrinted)
{
    QString name;
    {
        FakeReceiptPrinter gone;
        name = gone.name();
    }
    PrintRequest request;
    request.printer = name;
    const PrintOutcome outcome = sendReceipt(request, bigReceipt(100));
    EXPECT_EQ(outcome.kind, OutcomeKind::NotPrinted);
    EXPECT_TRUE(outcome.words().contains(name)) << outcome.words().toStdString();
}

// A cover-open printer answering 0.6 s late, known to answer or never
// heard from: its replies are waited for, the receipt refused in its own
// words, and no late byte passes for the answer to a later request.
TEST(PrintOutcome, LateReplyIsWaitedFor)
{
    for (const StatusReplies replies : {StatusReplies::Answers, StatusReplies::Unknown}) {
        SCOPED_TRACE(int(replies));
        FakeReceiptPrinter printer(State::CoverOpen);
        printer.replyLate(600);
        const PrintOutcome outcome = sendReceipt(requestFor(printer, replies), bigReceipt(1000));
        EXPECT_EQ(outcome.kind, OutcomeKind::NotPrinted);
        EXPECT_TRUE(outcome.words().contains(QStringLiteral("Tutup printer terbuka"))) << outcome.words().toStdString();
        ASSERT_TRUE(printer.waitForConnections(1));
        EXPECT_TRUE(printer.jobs().empty());
        EXPECT_EQ(printer.statusRequests(), 3);
    }
}

// Two counters, one network printer that serves one connection at a time:
// the second waits, says so, and is not called offline.
TEST(PrintOutcome, BusyPrinterIsWaitedForNotCalledOffline)
{
    FakeReceiptPrinter printer(State::Ready);
    printer.stallAfter(2000, 1500);
    auto first = std::async(std::launch::async, [&] {
        return sendReceipt(requestFor(printer, StatusReplies::Answers), bigReceipt(4000));
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::atomic<bool> told{false};
    PrintRequest second = requestFor(printer, StatusReplies::Answers);
    second.onProgress = [&](const QString& words) { told = words == QLatin1String(BusyPrinterWords); };
    const PrintOutcome later = sendReceipt(second, bigReceipt(4000));
    EXPECT_EQ(first.get().kind, OutcomeKind::SentReady);
    EXPECT_EQ(later.kind, OutcomeKind::SentReady) << later.words().toStdString();
    EXPECT_TRUE(told);
    ASSERT_TRUE(printer.waitForConnections(2));
    EXPECT_EQ(printer.jobs().size(), 2u);
}

// A printer never heard from, held by another counter for 3 s: past the
// first wait the cashier is told it is awaited, and once it answers it is
// asked whole and gets the receipt, not before.
TEST(PrintOutcome, PrinterNeverHeardFromIsAwaitedWhileBusy)
{
    FakeReceiptPrinter printer(State::Ready);
    printer.busyWithAnotherCounter(3000);
    std::atomic<bool> told{false};
    PrintRequest request = requestFor(printer, StatusReplies::Unknown);
    request.onProgress = [&](const QString& words) { told = told || words == QLatin1String(BusyPrinterWords); };
    const PrintOutcome outcome = sendReceipt(request, bigReceipt(4000));
    EXPECT_EQ(outcome.kind, OutcomeKind::SentReady) << outcome.words().toStdString();
    EXPECT_TRUE(told);
    ASSERT_TRUE(printer.waitForConnections(3));  // the other counter's, the answer's, the receipt's
    EXPECT_EQ(printer.jobs().size(), 1u);
}

}  // namespace

// tolvane-cli print, status and printers on every kind of printer: a network
// receipt printer and a pseudo-terminal device answering DLE EOT, a CUPS
// queue and the same scheduler reached over IPP. What is printed must equal
// what `tolvane-cli job` writes, with the status requests taken out.
#include "capture_printer.h"
#include "cli_run.h"
#include "documents/document_files.h"
#include "documents/printer_settings.h"
#include "escpos/stored_logo.h"
#include "fake_receipt_printer.h"
#include "hex.h"
#include "journal/journal.h"
#include "private_cups.h"
#include "private_folders.h"
#include "scheduler_faults.h"

#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QUrl>
#include <QTemporaryDir>
#include <chrono>
#include <csignal>
#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <thread>

using ::testing::HasSubstr;
using ::testing::Not;
using State = FakeReceiptPrinter::State;

namespace {

class CliPrinters : public ::testing::Test {
protected:
    static void SetUpTestSuite() { cups = new PrivateCups; }
    static void TearDownTestSuite()
    {
        delete cups;
        cups = nullptr;
    }

    void SetUp() override
    {
        QImage logo(40, 30, QImage::Format_RGB32);
        logo.fill(Qt::white);
        for (int i = 0; i < 30; ++i) logo.setPixel(i, i, qRgb(0, 0, 0));
        ASSERT_TRUE(logo.save(dir.filePath("logo.png"), "PNG"));
        ReceiptDocument doc;
        for (int p = 0; p < PanelCount; ++p) doc.panelTexts[p] = QStringLiteral("Panel %1\r\nRp 5.000").arg(p + 1);
        doc.flags[0] = {true, false, true, false, true};
        doc.autoCut = true;
        doc.spacingLine = QStringLiteral("60");
        doc.logoCaption = "Logo=" + dir.filePath("logo.png");
        saveDocument(document, doc);
        cups->addRawQueue("Kasir", kasir.port());
        cups->setDefault("Kasir");
    }
    void TearDown() override { cups->removeQueue("Kasir"); }

    CliRun cli(const QStringList& arguments) { return runTolvaneCli(dir.path(), arguments); }

    // What `tolvane-cli job` writes for the document with ARGS.
    QByteArray jobBytes(const QStringList& args = {"--with-logo", "--extra"})
    {
        const CliRun run = cli(QStringList{"job", document} + args);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        return run.out;
    }

    static void expectOneErrorLine(const CliRun& run, int exitCode, const QString& naming, const char* why)
    {
        EXPECT_EQ(run.exitCode, exitCode);
        EXPECT_EQ(run.out, QByteArray());
        EXPECT_EQ(run.err.count('\n'), 1) << run.err.toStdString();
        EXPECT_THAT(run.err.toStdString(), HasSubstr(naming.toStdString()));
        EXPECT_THAT(run.err.toStdString(), HasSubstr(why));
    }

    static inline PrivateCups* cups = nullptr;
    PrivateFolders folders;  // the learned printer settings, for this test alone
    QTemporaryDir dir;
    QString document = dir.filePath("struk.zqk");
    CapturePrinter kasir;
};

TEST_F(CliPrinters, EveryKindOfPrinterPrintsTheJobBytes)
{
    const QByteArray expected = jobBytes();
    ASSERT_GT(expected.size(), 200);
    const QStringList args = {"--with-logo", "--extra"};
    {
        FakeReceiptPrinter network(State::Ready);
        const CliRun run = cli(QStringList{"print", document, "--printer", network.name()} + args);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.err, QByteArray());
        ASSERT_TRUE(network.waitForConnections(1));
        EXPECT_EQ(network.jobs(), std::vector<QByteArray>{expected});
        EXPECT_EQ(network.statusRequests(), 6);
    }
    {
        FakeReceiptPrinter device(State::Ready, FakeReceiptPrinter::Link::PseudoTerminal);
        const CliRun run = cli(QStringList{"print", document, "--printer", device.name()} + args);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        ASSERT_TRUE(device.waitForPrinted(expected.size()));
        EXPECT_EQ(device.printedSoFar(), expected);
    }
    for (const QString& name : {QStringLiteral("Kasir"), cups->ippUri("Kasir")}) {
        SCOPED_TRACE(name.toStdString());
        const CliRun run = cli(QStringList{"print", document, "--printer", name, "--wait"} + args);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(kasir.waitForOneJob(), expected) << cups->errorLog().toStdString();
        kasir.clear();
    }
}

// Each outcome in the words the window shows and its exit code: sent on
// standard output, the rest as one line on standard error. A receipt cut
// after its first byte is "uncertain", exit 5, never "sent".
TEST_F(CliPrinters, PrinterStatesDecideTheOutcomeAndExit)
{
    struct Case {
        State state;
        qsizetype closeAfter;  // -1: reads everything
        int exitCode;
        const char* words;
        bool printed;
    };
    const Case cases[] = {
        {State::Ready, -1, 0, "; printer siap", true},
        {State::NearEnd, -1, 0, "Kertas hampir habis", true},
        {State::NeverAnswers, -1, 0, "printer tidak menjawab status, periksa struknya", true},
        {State::PaperOut, -1, 1, "Struk tidak dicetak: Printer", false},
        {State::CoverOpen, -1, 1, "Tutup printer terbuka", false},
        {State::Offline, -1, 1, "Printer offline", false},
    };
    for (const Case& c : cases) {
        FakeReceiptPrinter printer(c.state);
        printer.closeAfter(c.closeAfter);
        SCOPED_TRACE(c.words);
        const CliRun run = cli({"print", document, "--printer", printer.name()});
        if (c.exitCode != 0) {
            expectOneErrorLine(run, c.exitCode, printer.name(), c.words);
        } else {
            EXPECT_EQ(run.exitCode, 0);
            EXPECT_EQ(run.err, QByteArray());
            EXPECT_THAT(run.out.toStdString(), HasSubstr("Struk terkirim ke " + printer.name().toStdString()));
            EXPECT_THAT(run.out.toStdString(), HasSubstr(c.words));
        }
        ASSERT_TRUE(printer.waitForConnections(1));
        EXPECT_EQ(printer.jobs().size(), c.printed ? 1u : 0u);
        if (c.closeAfter >= 0) {
            EXPECT_LE(printer.connections()[0].size(), c.closeAfter);
        }
    }
}

// Printers that hang up or stop reading once the receipt is on its way: the
// receipt is "terkirim" only when the printer took every byte and kept the
// connection; a printer that hung up after all of it is told from one that
// cut it in the middle, and both exit 5. A printer that hung up got no more
// than it read.
TEST_F(CliPrinters, PrinterThatHangsUpOrStopsReadingIsNeverSentUnlessItTookEverything)
{
    const auto receiptOf = [&](const QString& name, qsizetype size) {
        ReceiptDocument doc;
        while (doc.panelTexts[0].size() < size) doc.panelTexts[0] += QStringLiteral("Kopi susu 1 x Rp 12.000\r\n");
        const QString path = dir.filePath(name);
        saveDocument(path, doc);
        return path;
    };
    const QString small = receiptOf(QStringLiteral("kecil.zqk"), 3000);
    const QString large = receiptOf(QStringLiteral("panjang.zqk"), 64 * 1024);
    // The status requests before the receipt and the receipt itself.
    const qsizetype wholeSmall = 9 + cli({"job", small}).out.size();
    constexpr char wholeThenHungUp[] =
        "Seluruh struk terkirim, lalu printer memutus sambungan — periksa apakah struk keluar sebelum mencetak ulang";
    constexpr char cut[] = "Struk terputus di tengah — cetak ulang";
    struct Case {
        const char* name;
        State state;
        qsizetype closeAfter;  // -1: does not hang up
        int closeLaterMs;      // a moment after reading them, when the receipt may seem sent
        bool stopsReading;     // answers the status before the receipt, then reads nothing
        int receiveBuffer;     // 0: the system's; a small one holds less than the receipt
        const QString& document;
        int exitCode;
        const char* words;
    };
    const Case cases[] = {
        {"silent, 500 bytes read of a small receipt", State::NeverAnswers, 500, 200, false, 0, small, 5,
         wholeThenHungUp},
        {"answering, hangs up once it read the receipt", State::Ready, wholeSmall, 0, false, 0, small, 5,
         wholeThenHungUp},
        {"hangs up with the receipt partly untaken", State::NeverAnswers, 500, 0, false, 2048, small, 5, cut},
        {"hangs up early in a long receipt", State::NeverAnswers, 500, 0, false, 2048, large, 5, cut},
        {"stops reading, the receipt in its buffer", State::Ready, -1, 0, true, 0, small, 0,
         "; printer berhenti menjawab setelah struk — mungkin kertas habis atau macet; periksa sebelum mencetak ulang"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeReceiptPrinter printer(c.state);
        if (c.receiveBuffer > 0) printer.setReceiveBuffer(c.receiveBuffer);
        printer.closeAfter(c.closeAfter, c.closeLaterMs);
        if (c.stopsReading) printer.stopReadingAfterStatus();
        const CliRun run = cli({"print", c.document, "--printer", printer.name()});
        if (c.exitCode != 0) {
            expectOneErrorLine(run, c.exitCode, printer.name(), c.words);
        } else {
            EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
            EXPECT_THAT(run.out.toStdString(),
                        HasSubstr("Struk terkirim ke " + printer.name().toStdString() + c.words));
        }
        if (c.closeAfter >= 0) {
            ASSERT_TRUE(printer.waitForConnections(1));
            EXPECT_LE(printer.connections()[0].size(), c.closeAfter);
        }
    }
}

// Three silent prints in a row turn the status requests off, said once;
// later prints ask nothing. Each silence is heard on a connection of its
// own (the printer closes it, having read the request), the receipt goes
// on the next.
TEST_F(CliPrinters, SilentPrinterStopsBeingAsked)
{
    FakeReceiptPrinter printer(State::NeverAnswers);
    for (int n = 1; n <= 3; ++n) {
        const CliRun run = cli({"print", document, "--printer", printer.name()});
        ASSERT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.err.contains("status tidak ditanya lagi"), n == 3) << run.err.toStdString();
    }
    ASSERT_TRUE(printer.waitForConnections(6));
    EXPECT_EQ(printer.statusRequests(), 3);
    EXPECT_EQ(printer.jobs().size(), 3u);
    const CliRun later = cli({"print", document, "--printer", printer.name()});
    EXPECT_EQ(later.err, QByteArray());
    ASSERT_TRUE(printer.waitForConnections(7));
    EXPECT_EQ(printer.statusRequests(), 3);
}

// The first answer is remembered in the program's own settings file; from
// then on a network printer silent through the long wait serves another
// counter: the receipt is not printed, and it is not called offline.
TEST_F(CliPrinters, AnsweringPrinterIsRememberedSoLongSilenceMeansBusy)
{
    FakeReceiptPrinter printer(State::Ready);
    ASSERT_EQ(cli({"print", document, "--printer", printer.name()}).exitCode, 0);
    ASSERT_TRUE(printer.waitForConnections(1));
    printer.busyWithAnotherCounter(40000);
    const CliRun busy = cli({"print", document, "--printer", printer.name()});
    expectOneErrorLine(busy, 1, printer.name(),
                       "sedang dipakai (mungkin oleh kasir lain); struk tidak dicetak, coba lagi");
    EXPECT_THAT(busy.err.toStdString(), Not(HasSubstr("offline")));
    const CliRun status = cli({"status", "--printer", printer.name()});
    EXPECT_EQ(status.exitCode, 3);
    EXPECT_THAT(status.err.toStdString(), HasSubstr("sedang dipakai (mungkin oleh kasir lain)"));
    EXPECT_EQ(printer.jobs().size(), 1u);

    QSettings settings(folders.settings() + "/tolvane/tolvane.ini", QSettings::IniFormat);
    EXPECT_EQ(settings.value(QString::fromLatin1(QUrl::toPercentEncoding(printer.name())) + "/statusReplies"),
              "answers");
}

// A printer never heard from is waited for as long as it may be answering
// late or serving another counter; it is never taken for a silent one
// then, never gets the receipt in a queue behind the other counter, and a
// late answer makes it a printer that answers.
TEST_F(CliPrinters, PrinterNeverHeardFromIsNotGuessedSilent)
{
    struct Case {
        const char* name;
        State state;
        int replyLateMs;
        int busyMs;  // held by another counter for this long; 0: free
        int exitCode;
        const char* words;
        bool printed;
        StatusReplies learned;
    };
    const Case cases[] = {
        {"answers 0.6 s late with its cover open", State::CoverOpen, 600, 0, 1, "Tutup printer terbuka", false,
         StatusReplies::Unknown},
        {"busy past the long wait", State::Ready, 0, 20000, 1,
         "sedang dipakai (mungkin oleh kasir lain); struk tidak dicetak, coba lagi", false, StatusReplies::Unknown},
        {"busy for 3 s, then answers", State::Ready, 0, 3000, 0, "; printer siap", true, StatusReplies::Answers},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeReceiptPrinter printer(c.state);
        printer.replyLate(c.replyLateMs);
        if (c.busyMs > 0) printer.busyWithAnotherCounter(c.busyMs);
        const CliRun run = cli({"print", document, "--printer", printer.name()});
        if (c.exitCode != 0) {
            expectOneErrorLine(run, c.exitCode, printer.name(), c.words);
        } else {
            EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
            EXPECT_THAT(run.out.toStdString(), HasSubstr("Struk terkirim ke " + printer.name().toStdString() + c.words));
        }
        // Whatever the other counter does next, no receipt of ours follows.
        ASSERT_TRUE(printer.waitForConnections(c.busyMs > 0 ? 2 : 1, c.busyMs + 10000));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(printer.jobs().size(), c.printed ? 1u : 0u);
        const PrinterSettings settings = loadPrinterSettings(printer.name());
        EXPECT_EQ(settings.silentPrints, 0);
        EXPECT_EQ(settings.statusReplies, c.learned);
    }
    // A reply later than the first wait still comes on the same connection:
    // the printer answers, and is asked whole.
    FakeReceiptPrinter late(State::CoverOpen);
    late.replyLate(2200);
    const CliRun status = cli({"status", "--printer", late.name()});
    EXPECT_EQ(status.exitCode, 1) << status.err.toStdString();
    EXPECT_EQ(status.out, late.name().toUtf8() + ": Tutup printer terbuka\n");
    EXPECT_EQ(loadPrinterSettings(late.name()).statusReplies, StatusReplies::Answers);
}

// A logo stored in the printer goes as its 11-byte reference only while
// the printer at the address names itself as the one that stored it ("Tes");
// another one gets the picture itself, and the cashier hears that the logo
// needs storing again, before the receipt (check) and after it (print).
TEST_F(CliPrinters, StoredLogoGoesAsItsPictureToAnotherPrinterAtTheAddress)
{
    const QByteArray reference = hexBytes("1D 28 4C 06 00 30 45 54 4C 01 01");
    const QString logo = dir.filePath("logo.png");
    const PrinterIdentity storing{0x20, QStringLiteral("EPSON"), QStringLiteral("TM-T20II")};
    struct Case {
        const char* name;
        PrinterIdentity now;
        bool inPrinter;
    };
    const Case cases[] = {
        {"the printer that stored it", storing, true},
        {"another printer at its address", {0x21, QStringLiteral("EPSON"), QStringLiteral("TM-T82")}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeReceiptPrinter printer(State::Ready);
        rememberPrinterIdentity(printer.name(), storing);
        saveStoredLogo(printer.name(), {StoredLogoKey, fileSha256(logo), QSize(40, 30), logo});
        rememberPrinterIdentity(printer.name(), c.now);
        const QStringList args = {document, "--with-logo", "--printer", printer.name()};

        const CliRun check = cli(QStringList{"check"} + args);
        EXPECT_EQ(check.out.contains("logo: logo di printer perlu disimpan ulang"), !c.inPrinter) << check.out.toStdString();
        const CliRun run = cli(QStringList{"print"} + args);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_THAT(run.out.toStdString(), HasSubstr("; printer siap"));
        EXPECT_EQ(run.out.contains("— logo di printer perlu disimpan ulang"), !c.inPrinter) << run.out.toStdString();
        ASSERT_TRUE(printer.waitForConnections(1));
        ASSERT_EQ(printer.jobs().size(), 1u);
        EXPECT_EQ(printer.jobs()[0].contains(reference), c.inPrinter);
        EXPECT_EQ(printer.jobs()[0], cli(QStringList{"job"} + args).out);
    }
}

TEST_F(CliPrinters, QueuesThatWouldHoldOrRefuseTheReceipt)
{
    for (const char* program : {"cupsdisable", "cupsreject"}) {
        cups->admin(program, {"Kasir"});
        for (const QString& name : {QStringLiteral("Kasir"), cups->ippUri("Kasir")})
            expectOneErrorLine(cli({"print", document, "--printer", name}), 1, name, "Antrean");
        cups->admin("cupsenable", {"Kasir"});
        cups->admin("cupsaccept", {"Kasir"});
    }
    expectOneErrorLine(cli({"print", document, "--printer", "socket://127.0.0.1:1"}), 1, "socket://127.0.0.1:1",
                       "tidak dapat dihubungi");
    expectOneErrorLine(cli({"print", document, "--printer", document}), 1, document, "bukan perangkat karakter");
    EXPECT_FALSE(kasir.waitForJobs(1, 2000));
}

// --wait at its limit cancels the job, so that a retry cannot print twice;
// the journal says so too.
TEST_F(CliPrinters, WaitCancelsAJobThatDoesNotPrintInTime)
{
    PrivateFolders journalFolder(PrivateFolders::Data);
    cups->addUnreachableQueue("Mati");
    const CliRun run = cli({"print", document, "--printer", "Mati", "--wait=2"});
    expectOneErrorLine(run, 1, "Mati", "dibatalkan");
    EXPECT_TRUE(SchedulerFaults::unfinishedJobs().empty());
    const std::vector<JournalEntry> newest = Journal().list(1);
    ASSERT_EQ(newest.size(), 1u);
    EXPECT_EQ(newest[0].outcome, journalWordOf(OutcomeKind::Cancelled));
    EXPECT_TRUE(newest[0].message.contains(QStringLiteral("belum selesai dalam 2 detik"))) << newest[0].message.toStdString();
    cups->removeQueue("Mati");

    for (const char* bad : {"--wait=0", "--wait=abc", "--wait="}) {
        const CliRun refused = cli({"print", document, "--printer", "Kasir", bad});
        EXPECT_NE(refused.exitCode, 0) << bad;
        EXPECT_THAT(refused.err.toStdString(), HasSubstr("--wait")) << bad;
    }
    EXPECT_FALSE(kasir.waitForJobs(1, 1000));
}

// A cancel at --wait's limit that the scheduler never answers does not make
// the receipt "not printed": the scheduler may print it once it runs again.
TEST_F(CliPrinters, AWaitWhoseCancelTheSchedulerNeverTookIsUncertain)
{
    PrivateFolders journalFolder(PrivateFolders::Data);
    cups->addUnreachableQueue("Mati");
    const pid_t scheduler = SchedulerFaults::schedulerPid(*cups);
    ASSERT_GT(scheduler, 0);
    // The scheduler stops answering once it holds the job.
    std::thread stopper([scheduler] {
        for (int i = 0; i < 200 && SchedulerFaults::unfinishedJobs().empty(); ++i) QThread::msleep(50);
        ::kill(scheduler, SIGSTOP);
    });
    const CliRun run = cli({"print", document, "--printer", "Mati", "--wait=3"});
    stopper.join();
    ::kill(scheduler, SIGCONT);
    expectOneErrorLine(run, 5, "Mati", "tidak dapat dibatalkan dan mungkin masih tercetak");
    const std::vector<JournalEntry> newest = Journal().list(1);
    ASSERT_EQ(newest.size(), 1u);
    EXPECT_EQ(newest[0].outcome, journalWordOf(OutcomeKind::Uncertain));
    cups->admin("cancel", {"-a", "Mati"});
    cups->removeQueue("Mati");
}

TEST_F(CliPrinters, StatusIsOneLineAndTheExitCode)
{
    struct Case {
        State state;
        const char* words;
        int exitCode;
    };
    for (const Case& c : {Case{State::Ready, "Siap", 0}, Case{State::NearEnd, "Kertas hampir habis", 0},
                          Case{State::CoverOpen, "Tutup printer terbuka", 1},
                          Case{State::NeverAnswers, "tidak diketahui", 3}}) {
        FakeReceiptPrinter printer(c.state);
        const CliRun run = cli({"status", "--printer", printer.name()});
        EXPECT_EQ(run.exitCode, c.exitCode) << c.words;
        EXPECT_EQ(run.out, printer.name().toUtf8() + ": " + c.words + "\n");
        EXPECT_TRUE(printer.jobs().empty());
    }
    // The printer is picked as print picks it: here the CUPS default.
    const CliRun queue = cli({"status"});
    EXPECT_EQ(queue.exitCode, 0) << queue.err.toStdString();
    EXPECT_EQ(queue.out, "Kasir: Siap\n");
    cups->admin("cupsdisable", {"Kasir"});
    EXPECT_EQ(cli({"status", "--printer", "Kasir"}).exitCode, 1);
    cups->admin("cupsenable", {"Kasir"});
    // Not a printer: exit 1. No status came: exit 3.
    expectOneErrorLine(cli({"status", "--printer", "Gudang"}), 1, "\"Gudang\"", "tidak ada di CUPS");
    expectOneErrorLine(cli({"status", "--printer", "socket://127.0.0.1:99999"}), 1, "socket://127.0.0.1:99999",
                       "tidak sah");
    const CliRun refused = cli({"status", "--printer", "socket://127.0.0.1:1"});
    EXPECT_EQ(refused.exitCode, 3);
    EXPECT_THAT(refused.err.toStdString(), HasSubstr("\"socket://127.0.0.1:1\" tidak dapat dihubungi"));
}

TEST_F(CliPrinters, PrintersListsNameTabDescription)
{
    CapturePrinter other;
    cups->addRawQueue("Dapur", other.port());
    const CliRun run = cli({"printers"});
    cups->removeQueue("Dapur");
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QList<QByteArray> lines = run.out.split('\n');
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith("Kasir\tAntrean CUPS")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith("Dapur\tAntrean CUPS")) << lines[1].toStdString();
    for (const QByteArray& line : lines.mid(0, lines.size() - 1)) EXPECT_EQ(line.count('\t'), 1);
    EXPECT_TRUE(run.out.endsWith('\n'));
}

// libcups is loaded at the first print to a queue, not linked: without it the
// program still starts and prints to a network printer, and a print to a CUPS
// queue fails in words that name the library.
TEST_F(CliPrinters, WithoutLibcupsOnlyQueuesFailNamingTheLibrary)
{
    if (QProcess::execute(QStringLiteral("unshare"), {"--mount", "true"}) != 0)
        GTEST_SKIP() << "no mount namespace of our own (the tests must run as root)";
    Dl_info libcups{};
    ASSERT_NE(::dladdr(reinterpret_cast<void*>(&cupsServer), &libcups), 0);
    // The program alone sees an empty file where libcups lies.
    const auto withoutLibcups = [&](const QStringList& arguments) {
        QProcess process;
        process.setWorkingDirectory(dir.path());
        process.start(QStringLiteral("unshare"),
                      QStringList{"--mount", "sh", "-c", "mount --bind /dev/null \"$0\" && exec \"$@\"",
                                  QString::fromLocal8Bit(libcups.dli_fname), QStringLiteral(TOLVANE_CLI)}
                          + arguments);
        EXPECT_TRUE(process.waitForFinished(60000));
        return CliRun{process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
    };

    FakeReceiptPrinter network(State::Ready);
    const CliRun printed = withoutLibcups({"print", document, "--printer", network.name()});
    EXPECT_EQ(printed.exitCode, 0) << printed.err.toStdString();
    ASSERT_TRUE(network.waitForConnections(1));
    EXPECT_EQ(network.jobs().size(), 1u);

    const CliRun refused = withoutLibcups({"print", document, "--printer", "Kasir"});
    expectOneErrorLine(refused, 1, QStringLiteral("libcups.so.2"), "tidak ditemukan atau rusak. Pasang paket libcups2");
    // The loader's own English stays out of the cashier's message.
    for (const char* english : {"cannot", "file", "No such", "too short"})
        EXPECT_THAT(refused.err.toStdString(), Not(HasSubstr(english)));
    EXPECT_TRUE(kasir.jobs().empty());
}

}  // namespace

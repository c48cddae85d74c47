// The cash drawer at a network receipt printer on 127.0.0.1: the kick bytes
// of `tolvane-cli drawer`, the kick at the end of a printed receipt in the
// same connection, and the drawer's switch read after the kick.
#include "cli_run.h"
#include "documents/document_files.h"
#include "documents/printer_settings.h"
#include "exit_codes.h"
#include "fake_receipt_printer.h"
#include "hex.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using State = FakeReceiptPrinter::State;

namespace {

class Drawer : public ::testing::Test {
protected:
    // The settings file's place is read once per process: one folder for all.
    static void SetUpTestSuite()
    {
        // The folder is created once and lives for the whole suite, so the settings saved by every
        // test in it share one place.
        config = new QTemporaryDir;
        // The variable is set before any test runs, so it is already in the environment when
        // settings are first read or written.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config->path()));
    }
    static void TearDownTestSuite()
    {
        delete config;
        config = nullptr;
    }

    // Settings are keyed by the fake printer's name, so each new FakeReceiptPrinter needs its own
    // call before the CLI can find its drawer.
    void setDrawer(const FakeReceiptPrinter& printer, CashDrawer drawer, bool afterReceipt = false,
                   bool inverted = false, int endFeedLines = 0)
    {
        PrinterSettings settings;
        // Status replies are set to Answers here, which the kick tests depend on for the "printer
        // siap" wording; StateReadUntilTheDrawerOpens leaves this setting at its default instead.
        settings.statusReplies = StatusReplies::Answers;
        settings.profile.drawer = drawer;
        settings.profile.kickAfterReceipt = afterReceipt;
        settings.profile.endFeedLines = endFeedLines;
        settings.drawerSensorInverted = inverted;
        savePrinterSettings(printer.name(), settings);
    }

    CliRun cli(const QStringList& arguments) { return runTolvaneCli(dir.path(), arguments); }

    // The pointer is static because SetUpTestSuite and TearDownTestSuite are static; it is null
    // outside the suite.
    static inline QTemporaryDir* config = nullptr;
    QTemporaryDir dir;
};

}  // namespace

TEST_F(Drawer, KickBytesForEachPinAndTime)
{
    struct Row {
        const char* name;
        CashDrawer drawer;
        const char* kick;
    };
    // Each time in milliseconds appears halved as one byte: 100 gives 0x32 = 50, 2 gives 0x01, 510
    // gives 0xFF = 255, 250 gives 0x7D = 125 and 50 gives 0x19 = 25. The pin is given by the third
    // byte, 00 for pin 2 and 01 for pin 5.
    const Row rows[] = {
        {"pin 2 with the default times", {DrawerPin::Pin2, 100, 100}, "1B 70 00 32 32"},
        {"pin 5 with the shortest and longest times", {DrawerPin::Pin5, 2, 510}, "1B 70 01 01 FF"},
        {"pin 2 with its own times", {DrawerPin::Pin2, 250, 50}, "1B 70 00 7D 19"},
    };
    for (const Row& row : rows) {
        // A new printer per row keeps each row's job list to its own single kick.
        FakeReceiptPrinter printer;
        setDrawer(printer, row.drawer);
        const CliRun run = cli({"drawer", "--printer", printer.name()});
        EXPECT_EQ(run.exitCode, exit_code::Success) << row.name << ": " << run.err.toStdString();
        // The CLI may return before the fake printer has recorded the connection, so the test
        // waits for it before reading jobs.
        ASSERT_TRUE(printer.waitForConnections(1)) << row.name;
        EXPECT_EQ(printer.jobs(), std::vector<QByteArray>{hexBytes(row.kick)}) << row.name;
        EXPECT_EQ(run.out, ("Buka laci terkirim ke " + printer.name() + "; printer siap — Laci terbuka\n").toUtf8()) << row.name;
    }
}

TEST_F(Drawer, NoDrawerSetUpSendsNothing)
{
    FakeReceiptPrinter printer;
    // A default-constructed CashDrawer means no drawer is set up for this printer.
    setDrawer(printer, {});
    const CliRun run = cli({"drawer", "--printer", printer.name()});
    EXPECT_EQ(run.exitCode, exit_code::Failure);
    EXPECT_TRUE(run.err.contains(printer.name().toUtf8())) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("Laci uang")) << run.err.toStdString();
    // The refusal happens before any connection is made, so the printer is never contacted.
    EXPECT_EQ(printer.connections().size(), 0u);

    // --printer with no value, and an unknown option, are both argument errors (Usage), not drawer
    // failures.
    EXPECT_EQ(cli({"drawer", "--printer"}).exitCode, exit_code::Usage);
    EXPECT_EQ(cli({"drawer", "--laci"}).exitCode, exit_code::Usage);
}

TEST_F(Drawer, KickAfterTheReceiptInTheSameConnection)
{
    struct Row {
        const char* name;
        bool autoCut;
        int endFeedLines;
        const char* end;  // the job's last bytes
    };
    // In every row the job ends with the pin 5 kick of 100/100 ms; only the bytes just before it
    // change with the cut and the feed.
    const Row rows[] = {
        {"after the cut", true, 0, "1D 56 42 00 1B 70 01 32 32"},
        {"after the feed", false, 3, "1B 21 00 1B 64 03 1B 70 01 32 32"},
        {"without cut or feed", false, 0, "1B 61 00 1B 21 00 1B 70 01 32 32"},
    };
    for (const Row& row : rows) {
        ReceiptDocument doc;
        doc.panelTexts[0] = QStringLiteral("Total[KANAN]45.000");
        doc.autoCut = row.autoCut;
        const QString document = dir.filePath("struk.zqk");
        saveDocument(document, doc);

        FakeReceiptPrinter printer;
        // kickAfterReceipt is true here, and the document's cut and the profile's end feed vary
        // per row.
        setDrawer(printer, {DrawerPin::Pin5, 100, 100}, true, false, row.endFeedLines);
        const CliRun job = cli({"job", document, "--printer", printer.name()});
        ASSERT_EQ(job.exitCode, exit_code::Success) << job.err.toStdString();
        // job writes to standard output without a printer connection, so its bytes can be compared
        // with what print sends.
        EXPECT_TRUE(job.out.endsWith(hexBytes(row.end))) << row.name << ": " << hexDump(job.out).toStdString();

        const CliRun print = cli({"print", document, "--printer", printer.name()});
        EXPECT_EQ(print.exitCode, exit_code::Success) << row.name << ": " << print.err.toStdString();
        ASSERT_TRUE(printer.waitForConnections(1)) << row.name;
        // One connection carries both the receipt and the kick; a second connection for the kick
        // would fail this.
        EXPECT_EQ(printer.connections().size(), 1u) << row.name;
        // print must send exactly the bytes job wrote for the same document and printer.
        EXPECT_EQ(printer.jobs(), std::vector<QByteArray>{job.out}) << row.name;
        EXPECT_TRUE(print.out.contains("Laci terbuka")) << row.name << ": " << print.out.toStdString();
    }
}

// A printer answers at once, before the drawer moved: the switch is read
// again until it reads open, or for 3 seconds. A drawer that stays closed
// did not open: exit 1, and no word of the kick going.
TEST_F(Drawer, StateReadUntilTheDrawerOpens)
{
    struct Row {
        const char* name;
        State state;
        bool inverted;
        bool switchBefore, switchAfter;
        const char* words;  // nullptr: nothing claimed
        int atLeastMs;
        int exitCode = exit_code::Success;
    };
    // With an inverted switch the raw readings are flipped, so false before and true after still
    // means closed then open. The 2800 ms minimum for the closed and silent rows allows a little
    // slack under the 3 second reading window.
    const Row rows[] = {
        {"opens after a while", State::Ready, false, true, false, " — Laci terbuka", 600},
        {"opens after a while, inverted switch", State::Ready, true, false, true, " — Laci terbuka", 600},
        {"stays closed", State::Ready, false, true, true, nullptr, 2800, exit_code::Failure},
        {"stays closed, inverted switch", State::Ready, true, false, false, nullptr, 2800, exit_code::Failure},
        {"a printer that never answers", State::NeverAnswers, false, false, false, nullptr, 2800},
    };
    for (const Row& row : rows) {
        FakeReceiptPrinter printer(row.state);
        // The switch reads switchBefore and, 600 ms later, switchAfter, so an open drawer is only
        // seen by reading again after that moment.
        printer.setDrawerSwitch(row.switchBefore, row.switchAfter, 600);
        PrinterSettings settings;
        // statusReplies is left at its default here, unlike in setDrawer.
        settings.profile.drawer = {DrawerPin::Pin2, 100, 100};
        settings.drawerSensorInverted = row.inverted;
        savePrinterSettings(printer.name(), settings);

        QElapsedTimer clock;
        clock.start();
        const CliRun run = cli({"drawer", "--printer", printer.name()});
        EXPECT_EQ(run.exitCode, row.exitCode) << row.name << ": " << run.err.toStdString();
        // The minimum elapsed time shows the CLI waited for the switch instead of reporting after
        // the first reading.
        EXPECT_GE(clock.elapsed(), row.atLeastMs) << row.name;
        EXPECT_TRUE(printer.waitForConnections(1));
        // The kick goes out once, however many times the switch is read.
        EXPECT_EQ(printer.jobs(), std::vector<QByteArray>{hexBytes("1B 70 00 32 32")}) << row.name;
        if (row.exitCode != exit_code::Success) {
            // A drawer that stays closed prints nothing on standard output, so nothing claims the
            // kick was sent.
            EXPECT_EQ(run.out, QByteArray()) << row.name;
            EXPECT_EQ(run.err, "tolvane-cli: Laci tidak terbuka — periksa kabel laci atau kuncinya\n") << row.name;
            continue;
        }
        // A printer that never answers still exits Success, but it gets no "Laci terbuka", only
        // the hint to check the receipt.
        const QString status = row.state == State::NeverAnswers ? "; printer tidak menjawab status, periksa struknya"
                                                                : "; printer siap";
        const QString line = "Buka laci terkirim ke " + printer.name() + status + (row.words ? row.words : "") + "\n";
        EXPECT_EQ(run.out, line.toUtf8()) << row.name;
    }
}

// A kick a silent printer stays silent through counts with its silent
// prints: the third in a row, whichever command it is, turns the status
// requests off, and the drawer is then opened without asking.
TEST_F(Drawer, SilentKickCountsAsSilentPrint)
{
    ReceiptDocument doc;
    doc.panelTexts[0] = QStringLiteral("Kopi susu");
    const QString document = dir.filePath("struk.zqk");
    saveDocument(document, doc);
    // NeverAnswers makes each print and kick one with no status reply.
    FakeReceiptPrinter printer(State::NeverAnswers);
    PrinterSettings settings;
    settings.profile.drawer = {DrawerPin::Pin2, 100, 100};
    savePrinterSettings(printer.name(), settings);

    const QStringList print{"print", document, "--printer", printer.name()};
    const QStringList drawer{"drawer", "--printer", printer.name()};
    // A drawer command in the middle shows that kicks and prints count toward the same run of
    // silent commands.
    const QStringList inARow[] = {print, drawer, print};
    for (int n = 0; n < 3; ++n) {
        const CliRun run = cli(inARow[n]);
        ASSERT_EQ(run.exitCode, exit_code::Success) << run.err.toStdString();
        // Only the third run, n == 2, reports that status requests are switched off.
        EXPECT_EQ(run.err.contains("status tidak ditanya lagi"), n == 2) << n << ": " << run.err.toStdString();
    }
    ASSERT_TRUE(printer.waitForConnections(3));
    // The switch-off is stored in the printer's settings, so later runs of the CLI start without
    // status requests.
    EXPECT_EQ(loadPrinterSettings(printer.name()).statusReplies, StatusReplies::Off);
    // The request count is taken after the three runs, so only the later drawer command is
    // measured against it.
    const int asked = printer.statusRequests();

    const CliRun later = cli(drawer);
    EXPECT_EQ(later.exitCode, exit_code::Success) << later.err.toStdString();
    // With status requests off there is nothing to warn about, so standard error is empty.
    EXPECT_EQ(later.err, QByteArray());
    ASSERT_TRUE(printer.waitForConnections(4));
    // An unchanged count shows the later kick asked for no status.
    EXPECT_EQ(printer.statusRequests(), asked);
}

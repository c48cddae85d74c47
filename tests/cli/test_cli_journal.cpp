// The print journal through the real tolvane-cli: every print an entry with
// its exact bytes and a receipt number, reprints byte for byte, a program
// killed mid-send, several programs printing at once, and a journal that
// cannot be written, which never stops a receipt.
#include "cli_run.h"
#include "documents/document_files.h"
#include "byte_view.h"
#include "escpos.h"
#include "fake_receipt_printer.h"
#include "file_fixtures.h"
#include "hex.h"
#include "journal/journal.h"
#include "journal/journal_settings.h"
#include "private_folders.h"
#include "private_mounts.h"

#include <QDir>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <csignal>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <fcntl.h>
#include <set>
#include <thread>
#include <unistd.h>

using ::testing::HasSubstr;
using State = FakeReceiptPrinter::State;

namespace {

// Each test gets fresh settings and data folders from `folders` and a temporary working folder
// `dir`. The CLI and the test share the settings file and the journal database through these
// folders. Member order matters: `dir` is built before `document`, whose initialiser calls
// `dir.filePath`.
class CliJournal : public ::testing::Test {
protected:
    void SetUp() override
    {
        // `[NOSTRUK]` is where the receipt number goes: with prefix `K1-` the first print reads
        // `Struk K1-1`, and with no prefix it reads `Struk 1`. The tests match on the `Struk
        // <number>\r\n` line.
        saveReceipt(QStringLiteral("Toko Maju\r\nStruk [NOSTRUK]\r\nRp 5.000"));
    }

    // Overwrites `document`, so the next `print` run uses the new text. Only the first panel is
    // set.
    void saveReceipt(const QString& panel1)
    {
        ReceiptDocument doc;
        doc.panelTexts[0] = panel1;
        saveDocument(document, doc);
    }

    static void setSetting(const QString& key, const QVariant& value)
    {
        // The temporary QSettings is destroyed at the end of this statement, and its destructor
        // writes the value to the ini file. That happens before the next CLI run starts, and the
        // CLI reads the same organisation and application file.
        QSettings(QSettings::IniFormat, QSettings::UserScope, "tolvane", "tolvane").setValue(key, value);
    }

    // Runs the real CLI with `dir` as its working folder and returns its exit code with its
    // captured stdout and stderr.
    CliRun cli(const QStringList& arguments) { return runTolvaneCli(dir.path(), arguments); }

    // `tolvane-cli journal` split into lines of fields.
    std::vector<QStringList> journalLines(const QStringList& extra = {})
    {
        // Extra arguments such as `--limit` are passed straight to `journal`. A nonzero exit is
        // recorded as a failure, but the lines parsed so far are still returned.
        const CliRun run = cli(QStringList{"journal"} + extra);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        std::vector<QStringList> lines;
        // The trailing newline leaves an empty last piece, which is skipped. Fields are
        // tab-separated and indexed by `Field`.
        for (const QByteArray& line : run.out.split('\n'))
            if (!line.isEmpty()) lines.push_back(QString::fromUtf8(line).split(u'\t'));
        return lines;
    }

    QByteArray storedBytes(int id)
    {
        // Each id gets its own output file, so calling this again for another id in the same test
        // never reads a stale file.
        const QString out = dir.filePath(QStringLiteral("entry-%1.bin").arg(id));
        const CliRun run = cli({"journal", "show", QString::number(id), "-o", out});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        return readBytes(out);
    }

    // This is the same place the CLI keeps its journal, so the test can open it directly or damage
    // it.
    QString journalPath() const { return folders.data() + "/tolvane/journal.sqlite"; }

    PrivateFolders folders{PrivateFolders::Settings | PrivateFolders::Data};
    QTemporaryDir dir;
    QString document = dir.filePath("struk.zqk");
};

// The fields of a list line.
enum Field { Id, Time, Number, Printer, Outcome, Bytes };

// Two prints with prefix `K1-` must take `K1-1` and `K1-2` in order. The listing must hold both,
// and the stored bytes of entry 1 must equal the first job byte for byte.
TEST_F(CliJournal, EveryPrintIsAnEntryWithItsBytesAndNumber)
{
    setSetting("journalPrefix", "K1-");
    FakeReceiptPrinter printer(State::Ready);
    for (int i = 0; i < 2; ++i) {
        const CliRun run = cli({"print", document, "--printer", printer.name()});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.err, QByteArray());
    }
    ASSERT_TRUE(printer.waitForConnections(2));
    const std::vector<QByteArray> printed = printer.jobs();
    ASSERT_EQ(printed.size(), 2u);
    EXPECT_THAT(printed[0].toStdString(), HasSubstr("Struk K1-1\r\n"));
    EXPECT_THAT(printed[1].toStdString(), HasSubstr("Struk K1-2\r\n"));

    const auto lines = journalLines();
    ASSERT_EQ(lines.size(), 2u);
    // The listing puts the newest entry first, so row 0 is the second print.
    EXPECT_EQ(lines[0][Id], "2");  // newest first
    EXPECT_EQ(lines[0][Number], "K1-2");
    EXPECT_EQ(lines[0][Printer], printer.name());
    EXPECT_EQ(lines[0][Outcome], "terkirim");
    // The byte count is what was sent, so it is compared with the length of the second job the
    // printer received.
    EXPECT_EQ(lines[0][Bytes], QString::number(printed[1].size()));
    // The time is a local ISO date and time to the second, with no zone or fraction.
    EXPECT_TRUE(QRegularExpression("\\A\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\z").match(lines[0][Time]).hasMatch())
        << lines[0][Time].toStdString();
    EXPECT_EQ(lines[1][Number], "K1-1");
    EXPECT_EQ(storedBytes(1), printed[0]) << hexDump(printed[0]).toStdString();

    // job shows the next number and does not take it.
    const CliRun job = cli({"job", document});
    // If `job` had taken number 3, the next print would carry `K1-4`, so the next assertion checks
    // that it carries `K1-3`.
    EXPECT_THAT(job.out.toStdString(), HasSubstr("Struk K1-3\r\n"));
    ASSERT_EQ(cli({"print", document, "--printer", printer.name()}).exitCode, 0);
    ASSERT_TRUE(printer.waitForConnections(3));
    EXPECT_THAT(printer.jobs().back().toStdString(), HasSubstr("Struk K1-3\r\n"));
    // The settings keep the numbers given, written ahead a block at a time.
    EXPECT_EQ(QSettings(QSettings::IniFormat, QSettings::UserScope, "tolvane", "tolvane").value("journalLastNumber").toInt(),
              NumberBlock);
}

// Leaving the inner block destroys the paper-out printer before the ready one exists. The refused
// print exits 1, takes no number, and so the next print on the ready printer is `Struk 1`.
TEST_F(CliJournal, ARefusedReceiptIsAnEntryWithoutANumber)
{
    {
        FakeReceiptPrinter paperOut(State::PaperOut);
        EXPECT_EQ(cli({"print", document, "--printer", paperOut.name()}).exitCode, 1);
    }
    FakeReceiptPrinter ready(State::Ready);
    ASSERT_EQ(cli({"print", document, "--printer", ready.name()}).exitCode, 0);
    ASSERT_TRUE(ready.waitForConnections(1));
    EXPECT_THAT(ready.jobs().at(0).toStdString(), HasSubstr("Struk 1\r\n"));

    const auto lines = journalLines();
    ASSERT_EQ(lines.size(), 2u);
    // The refused attempt is the older row. It is still an entry, but it has an empty number and
    // zero stored bytes.
    EXPECT_EQ(lines[1][Outcome], "tidak dicetak");
    EXPECT_EQ(lines[1][Number], "");
    EXPECT_EQ(lines[1][Bytes], "0");
    EXPECT_EQ(lines[0][Number], "1");
}

// Every reprint is a new entry whose stored bytes are exactly what was sent, and it keeps the
// original's number.
TEST_F(CliJournal, AReprintSendsTheStoredBytes)
{
    FakeReceiptPrinter printer(State::Ready);
    ASSERT_EQ(cli({"print", document, "--printer", printer.name()}).exitCode, 0);
    ASSERT_TRUE(printer.waitForConnections(1));
    const QByteArray stored = storedBytes(1);
    ASSERT_EQ(printer.jobs().at(0), stored);

    const QByteArray copyMark = byteView(escpos::CopyMark).toByteArray();
    struct Case {
        const char* name;
        QStringList options;
        QByteArray expected;
    };
    const Case cases[] = {
        {"with the copy mark", {}, copyMark + stored},
        {"without it", {"--no-copy-mark"}, stored},
    };
    // Counts printer connections so far: one from the original print, plus one per reprint.
    std::size_t sent = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun run = cli(QStringList{"reprint", "1", "--printer", printer.name()} + c.options);
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        ASSERT_TRUE(printer.waitForConnections(++sent));
        EXPECT_EQ(printer.jobs().back(), c.expected) << hexDump(printer.jobs().back()).toStdString();
        const auto lines = journalLines({"--limit", "1"});
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0][Number], "1");  // the original's number
        EXPECT_EQ(lines[0][Outcome], "terkirim");
        EXPECT_EQ(storedBytes(lines[0][Id].toInt()), c.expected);
    }
    // One original and two reprints make three entries.
    EXPECT_THAT(journalLines(), ::testing::SizeIs(3));

    // A copy of the marked copy carries one mark, not two.
    const CliRun copyOfCopy = cli({"reprint", "2", "--printer", printer.name()});
    ASSERT_EQ(copyOfCopy.exitCode, 0) << copyOfCopy.err.toStdString();
    ASSERT_TRUE(printer.waitForConnections(++sent));
    EXPECT_EQ(printer.jobs().back(), copyMark + stored) << hexDump(printer.jobs().back()).toStdString();

    const CliRun unknown = cli({"reprint", "99", "--printer", printer.name()});
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_THAT(unknown.err.toStdString(), HasSubstr("Entri riwayat 99 tidak ada"));
    // `journal show` fails in the same way for an unknown id and does not write the output file.
    EXPECT_EQ(cli({"journal", "show", "99", "-o", dir.filePath("x")}).exitCode, 1);
}

// A receipt is found by the number printed on it as well as by its entry:
// --no takes the number with its prefix and names the entry that took it,
// never a copy that carries it too.
TEST_F(CliJournal, TheReceiptNumberNamesItsEntry)
{
    // Both prints carry the prefix, so the numbers to look up are `K1-1` and `K1-2`, spelled in
    // full.
    setSetting("journalPrefix", "K1-");
    FakeReceiptPrinter printer(State::Ready);
    for (int i = 0; i < 2; ++i) ASSERT_EQ(cli({"print", document, "--printer", printer.name()}).exitCode, 0);
    ASSERT_TRUE(printer.waitForConnections(2));
    const QByteArray first = storedBytes(1);

    // Entry 3, made by this reprint, also carries `K1-1`. The `show --no K1-1` below must still
    // return entry 1's bytes without the copy mark.
    const CliRun again = cli({"reprint", "--no", "K1-1", "--printer", printer.name()});
    ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
    ASSERT_TRUE(printer.waitForConnections(3));
    const QByteArray copyMark = byteView(escpos::CopyMark).toByteArray();
    EXPECT_EQ(printer.jobs().back(), copyMark + first);

    struct Case {
        const char* number;
        QByteArray bytes;
    };
    // The stored bytes of entry 2 are read once, before the loop runs.
    for (const Case& c : {Case{"K1-1", first}, Case{"K1-2", storedBytes(2)}}) {
        const QString out = dir.filePath(QStringLiteral("%1.bin").arg(c.number));
        const CliRun show = cli({"journal", "show", "--no", c.number, "-o", out});
        ASSERT_EQ(show.exitCode, 0) << c.number << ": " << show.err.toStdString();
        EXPECT_EQ(readBytes(out), c.bytes) << c.number;
    }

    // A number no receipt took: nothing sent, the number named.
    for (const QStringList& command : {QStringList{"reprint", "--no", "K1-9", "--printer", printer.name()},
                                       QStringList{"journal", "show", "--no", "K1-9", "-o", dir.filePath("x")},
                                       QStringList{"reprint", "--no", "1", "--printer", printer.name()}}) {
        const CliRun unknown = cli(command);
        EXPECT_EQ(unknown.exitCode, 1) << command.join(' ').toStdString();
        const QString number = command.at(command.indexOf("--no") + 1);
        EXPECT_THAT(unknown.err.toStdString(), HasSubstr("Struk No. " + number.toStdString() + " tidak ada di riwayat"));
    }
    // Only the original two prints and the one reprint reached the printer, so none of the three
    // failed lookups connected.
    EXPECT_EQ(printer.connections().size(), 3u);

    // One entry, named once.
    for (const QStringList& command :
         {QStringList{"reprint", "1", "--no", "K1-1"}, QStringList{"reprint", "--no"}, QStringList{"reprint"},
          QStringList{"journal", "show", "--no", "K1-1"}, QStringList{"journal", "show", "1", "--no", "K1-1", "-o", "x"}})
        EXPECT_EQ(cli(command).exitCode, 2) << command.join(' ').toStdString();
}

// A receipt made for 80 mm paper, reprinted on a printer set to 58 mm: the
// warning comes before it prints. The same paper prints without a word.
TEST_F(CliJournal, AReprintOnAnotherPaperIsWarnedOf)
{
    FakeReceiptPrinter printer(State::Ready);
    // The first receipt is made for 80 mm paper. The second uses the printer's setting, which the
    // warning below reports as 58 mm.
    ASSERT_EQ(cli({"print", document, "--printer", printer.name(), "--paper", "80"}).exitCode, 0);
    ASSERT_EQ(cli({"print", document, "--printer", printer.name()}).exitCode, 0);
    ASSERT_TRUE(printer.waitForConnections(2));

    const CliRun other = cli({"reprint", "1", "--printer", printer.name()});
    // The warning does not stop the reprint: it exits 0, and the fourth connection below shows it
    // was sent.
    EXPECT_EQ(other.exitCode, 0) << other.err.toStdString();
    EXPECT_EQ(other.err.toStdString(), "tolvane-cli: peringatan: Struk No. 1 dibuat untuk kertas 80 mm, printer "
                                           + printer.name().toStdString()
                                           + " memakai kertas 58 mm; baris dan gambarnya tidak akan pas\n");
    const CliRun same = cli({"reprint", "2", "--printer", printer.name()});
    EXPECT_EQ(same.exitCode, 0) << same.err.toStdString();
    // Entry 2 was made for the paper the printer uses, so stderr stays empty.
    EXPECT_EQ(same.err, QByteArray());
    ASSERT_TRUE(printer.waitForConnections(4));
}

// A device whose reader never reads: the kernel's buffer fills and the send
// hangs, as with a printer that stalled.
class StalledDevice {
public:
    // Opens a pseudo-terminal pair and hands out the path of its slave side. Nothing ever reads
    // the master, so a writer on the slave blocks once the kernel buffer is full. If any step
    // fails, `path_` stays empty, and the test checks for that.
    StalledDevice()
    {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ >= 0 && ::grantpt(master_) == 0 && ::unlockpt(master_) == 0)
            path_ = QString::fromLocal8Bit(::ptsname(master_));
        // The test itself also holds the slave side open.
        if (!path_.isEmpty()) slave_ = ::open(QFile::encodeName(path_).constData(), O_RDWR | O_NOCTTY);
    }
    // Closes whichever ends were opened. A value of -1 marks an end that never opened.
    ~StalledDevice()
    {
        if (slave_ >= 0) ::close(slave_);
        if (master_ >= 0) ::close(master_);
    }
    const QString& path() const { return path_; }

private:
    int master_ = -1;
    int slave_ = -1;
    QString path_;
};

TEST_F(CliJournal, AProgramKilledWhileSendingLeavesAnUncertainEntry)
{
    // Far more than a pseudo-terminal buffers.
    saveReceipt(QString("Struk [NOSTRUK] " + QString(60, u'x') + "\r\n").repeated(4000));
    StalledDevice device;
    ASSERT_FALSE(device.path().isEmpty());
    QProcess sending;
    sending.setWorkingDirectory(dir.path());
    sending.start(QStringLiteral(TOLVANE_CLI), {"print", document, "--printer", device.path()});
    ASSERT_TRUE(sending.waitForStarted());

    // Opens the CLI's own database directly, so the test can see the entry while the CLI is still
    // blocked writing.
    Journal journal(journalPath());
    bool recorded = false;
    // Polls every 50 ms for up to 1200 rounds, about a minute in total, until the newest entry
    // holds `SendingJournalWord`.
    for (int i = 0; i < 1200 && !recorded; ++i) {
        const auto entries = journal.list(1);
        recorded = !entries.empty() && entries[0].outcome == QString::fromLatin1(SendingJournalWord);
        if (!recorded) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(recorded) << sending.readAllStandardError().toStdString() << " "
                          << (journal.list(1).empty() ? "" : journal.list(1)[0].outcome.toStdString());
    // Another program still sending is never touched.
    EXPECT_EQ(journalLines().at(0)[Outcome], "mengirim");

    ::kill(pid_t(sending.processId()), SIGKILL);
    ASSERT_TRUE(sending.waitForFinished());
    const auto lines = journalLines();
    ASSERT_EQ(lines.size(), 1u);
    // Once its program is gone, the same entry is listed as `tidak pasti`. The number it took is
    // kept.
    EXPECT_EQ(lines[0][Outcome], "tidak pasti");
    EXPECT_EQ(lines[0][Number], "1");
}

TEST_F(CliJournal, FourProgramsPrintingAtOnceTakeDistinctNumbers)
{
    // Four shells each print 50 times, so the journal and the printer must each hold exactly the
    // numbers 1 to 200.
    constexpr int Programs = 4, Prints = 50;
    FakeReceiptPrinter printer(State::Ready);
    std::vector<std::unique_ptr<QProcess>> programs;
    // In `bash -c`, `$0` is the CLI path and `$1` and `$2` are the document and printer. `|| exit
    // 1` ends a loop at its first failed print, so the shell's exit code reports it.
    const QString loop = QStringLiteral("for i in $(seq %1); do \"$0\" print \"$1\" --printer \"$2\" || exit 1; done").arg(Prints);
    for (int p = 0; p < Programs; ++p) {
        programs.push_back(std::make_unique<QProcess>());
        programs.back()->setWorkingDirectory(dir.path());
        programs.back()->start("bash", {"-c", loop, TOLVANE_CLI, document, printer.name()});
    }
    for (auto& program : programs) {
        // Five minutes for 50 sequential prints per shell.
        ASSERT_TRUE(program->waitForFinished(300000));
        EXPECT_EQ(program->exitCode(), 0) << program->readAllStandardError().toStdString();
    }
    ASSERT_TRUE(printer.waitForConnections(Programs * Prints));

    std::set<QString> listed;
    // The limit is well above the 200 entries, so the whole journal is listed.
    for (const QStringList& line : journalLines({"--limit", "1000"})) {
        EXPECT_EQ(line[Outcome], "terkirim");
        listed.insert(line[Number]);
    }
    std::set<QString> printed;
    static const QRegularExpression Number("Struk (\\d+)\r\n");
    for (const QByteArray& job : printer.jobs()) printed.insert(Number.match(QString::fromLatin1(job)).captured(1));
    std::set<QString> expected;
    for (int n = 1; n <= Programs * Prints; ++n) expected.insert(QString::number(n));
    // The sets are compared with 1 to 200, and there were 200 entries and 200 jobs. A number given
    // twice would therefore leave another number missing and fail both comparisons.
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(printed, expected);
}

// The journal's faults never stop a receipt; the note says what happened.
TEST_F(CliJournal, AJournalThatCannotBeWrittenNeverStopsAReceipt)
{
    // Both parts need private mounts, so without them the test is skipped rather than run.
    if (!PrivateMounts::available()) GTEST_SKIP() << PrivateMounts::SkipReason;
    const QString folder = folders.data() + "/tolvane";
    ASSERT_TRUE(QDir().mkpath(folder));
    // With the last number at 41, the next receipt must be `Struk 42` even though the journal
    // itself is lost.
    setSetting("journalLastNumber", 41);

    // A damaged file: renamed aside, a new journal goes on from the last number.
    writeBytes(journalPath(), QByteArray("bukan basis data ").repeated(400));
    FakeReceiptPrinter printer(State::Ready);
    CliRun run = cli({"print", document, "--printer", printer.name()});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_THAT(run.err.toStdString(), HasSubstr("File riwayat rusak dan disimpan sebagai"));
    const QStringList aside = QDir(folder).entryList({"journal.sqlite.rusak-*"});
    ASSERT_EQ(aside.size(), 1);
    // The aside name ends in a date and time, `YYYYMMDD-HHMMSS`, and stderr quotes that name.
    EXPECT_TRUE(QRegularExpression("\\Ajournal\\.sqlite\\.rusak-\\d{8}-\\d{6}\\z").match(aside[0]).hasMatch());
    EXPECT_THAT(run.err.toStdString(), HasSubstr(aside[0].toStdString()));
    // The damaged file is moved aside unchanged, not rewritten.
    EXPECT_EQ(readBytes(QDir(folder).filePath(aside[0])), QByteArray("bukan basis data ").repeated(400));
    ASSERT_TRUE(printer.waitForConnections(1));
    EXPECT_THAT(printer.jobs().at(0).toStdString(), HasSubstr("Struk 42\r\n"));
    EXPECT_EQ(journalLines().at(0)[Number], "42");

    // A read-only folder: the receipt prints, numbered on after the block the
    // settings hold (number 42 wrote it ahead), so no number is given twice.
    QFile::remove(journalPath());
    const auto readOnly = PrivateMounts::Mount::readOnly(folder);
    ASSERT_TRUE(readOnly.ok());
    run = cli({"print", document, "--printer", printer.name()});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_THAT(run.err.toStdString(), HasSubstr("Riwayat tidak tersimpan: "));
    // The only note on stderr is the one line saying the journal was not saved.
    EXPECT_EQ(run.err.count('\n'), 1) << run.err.toStdString();
    ASSERT_TRUE(printer.waitForConnections(2));
    // Number 42 wrote the settings ahead to 41 + `NumberBlock`. Without a journal the CLI goes on
    // from there, so this receipt is `42 + NumberBlock`.
    EXPECT_THAT(printer.jobs().at(1).toStdString(), HasSubstr(QStringLiteral("Struk %1\r\n").arg(42 + NumberBlock).toStdString()));
}

// A receipt whose number cannot be made or recorded is not printed, and the
// line says why; the journal's list keeps one line per entry.
TEST_F(CliJournal, AReceiptWithoutASoundNumberIsNotPrinted)
{
    if (!PrivateMounts::available()) GTEST_SKIP() << PrivateMounts::SkipReason;
    const QString journalFolder = folders.data() + "/tolvane", settingsFolder = folders.settings() + "/tolvane";
    struct Case {
        const char* name;
        // Sets up the fault and returns the mounts that keep it in place. Those mounts stay alive
        // only until the inner block ends.
        std::function<std::vector<PrivateMounts::Mount>()> fault;
        const char* said;
    };
    const Case cases[] = {
        {"a prefix with a line end",
         [] {
             setSetting("journalPrefix", "K\n");
             return std::vector<PrivateMounts::Mount>();
         },
         "tidak dicetak: nomor struk tidak dapat dibuat: nilai journalPrefix \"K\\x0A\" di file pengaturan"},
        {"the journal and the settings on full disks",
         [&] {
             setSetting("journalPrefix", "");
             std::vector<PrivateMounts::Mount> disks;
             for (const QString& folder : {journalFolder, settingsFolder}) {
                 QDir().mkpath(folder);
                 // Both folders get a 256 KiB tmpfs, which `fillUp` then fills. A mount that
                 // failed is caught by the `ok()` check after `fault` returns.
                 disks.push_back(PrivateMounts::Mount::tmpfs(folder, "size=256k"));
                 if (disks.back().ok()) PrivateMounts::fillUp(folder + "/pengisi");
             }
             return disks;
         },
         "tidak dicetak: nomor struk tidak dapat dicatat: riwayat tidak dapat ditulis"},
    };
    FakeReceiptPrinter printer(State::Ready);
    // Each refused print still connects once, to ask the printer's status, so this count rises by
    // one per case while no job arrives.
    std::size_t connections = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // When this block ends, the mounts are released, so the `journalLines` call below can
            // read the journal again.
            const auto disks = c.fault();
            for (const auto& disk : disks) ASSERT_TRUE(disk.ok());
            const CliRun run = cli({"print", document, "--printer", printer.name()});
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_THAT(run.err.toStdString(), HasSubstr(c.said));
            // A refused receipt writes nothing to stdout.
            EXPECT_EQ(run.out, QByteArray());
            ASSERT_TRUE(printer.waitForConnections(++connections));  // the status asked before
            EXPECT_THAT(printer.jobs(), ::testing::IsEmpty());
        }
        for (const QStringList& line : journalLines()) {
            // Six fields per line: a reason containing a tab or a line end would show up here as
            // extra fields or extra lines.
            EXPECT_EQ(line.size(), Bytes + 1);
            // Neither refused attempt may show a number.
            EXPECT_EQ(line[Number], "");
        }
    }
}

// Folders whose names are not UTF-8 hold the journal and the settings as any
// other folder: the numbers go on, and no folder of another name appears.
TEST_F(CliJournal, FoldersWhoseNamesAreNotUtf8)
{
    // The byte names `0xFF` and `0xFE` are not valid UTF-8, so these folders cannot be named
    // through a QString without conversion.
    const QByteArray base = QFile::encodeName(dir.path());
    const QByteArray data = base + "/data\xFF", config = base + "/conf\xFE";
    // The programs started from here take these bytes as they are.
    qputenv("XDG_DATA_HOME", data);
    // These take effect for every CLI run started later in this test.
    qputenv("XDG_CONFIG_HOME", config);
    // Renamed at the end, so that the temporary folder, which Qt removes by
    // name, can go.
    const std::shared_ptr<void> renamed(nullptr, [&](void*) {
        ::rename(data.constData(), (base + "/data").constData());
        ::rename(config.constData(), (base + "/conf").constData());
    });
    FakeReceiptPrinter printer(State::Ready);
    for (int i = 0; i < 2; ++i) {
        const CliRun run = cli({"print", document, "--printer", printer.name()});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.err, QByteArray());
    }
    ASSERT_TRUE(printer.waitForConnections(2));
    // The second print continues from the settings it found in these folders, so it carries number
    // 2.
    EXPECT_THAT(printer.jobs().at(1).toStdString(), HasSubstr("Struk 2\r\n"));
    const auto lines = journalLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0][Number], "2");

    // The paths are checked with raw bytes through POSIX calls, so no name conversion can hide a
    // file written somewhere else.
    struct stat info {};
    EXPECT_EQ(::stat((data + "/tolvane/journal.sqlite").constData(), &info), 0);
    const int settings = ::open((config + "/tolvane/tolvane.ini").constData(), O_RDONLY);
    ASSERT_GE(settings, 0);
    // One byte is kept back for the terminating zero, because `HasSubstr` reads `text` as a C
    // string.
    char text[4096] = {};
    EXPECT_GT(::read(settings, text, sizeof text - 1), 0);
    ::close(settings);
    // Two numbers fit in the first block, so the settings hold `NumberBlock`.
    EXPECT_THAT(text, HasSubstr("journalLastNumber=" + std::to_string(NumberBlock)));
    // Each spelling differs from the real folder only in its last bytes. `stat` must fail, so
    // nothing was written under a converted name.
    for (const char* replaced : {"/data\xEF\xBF\xBD", "/conf\xEF\xBF\xBD"})
        EXPECT_NE(::stat((base + replaced).constData(), &info), 0) << replaced;
}

}  // namespace

// `PrivateMounts::enter` must run before any thread starts.
int main(int argc, char** argv)
{
    // Before any thread: the read-only mount is this test's and its programs' alone.
    PrivateMounts::enter();
    // Uses `offscreen` only when no platform is already set, so the tests run without a display. A
    // value chosen by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // Exits with the result of all tests, which is nonzero if any failed.
    return RUN_ALL_TESTS();
}

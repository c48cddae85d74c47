// The shared journal on a private PostgreSQL server, through the real
// tolvane-cli of counters that each have their own settings, data and home
// folders: every counter's entries arrive once, whether the server was up
// at the time of the print or not.
#include "cli_run.h"
#include "documents/document_files.h"
#include "fake_receipt_printer.h"
#include "journal/journal_settings.h"
#include "loopback_proxy.h"
#include "private_postgres.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>

using ::testing::HasSubstr;
using State = FakeReceiptPrinter::State;

namespace {

// One counter: its own settings, journal and home (for ~/.pgpass).
class Counter {
public:
    // Each counter gets its own settings file, and its receipt numbers carry the prefix name plus
    // "-", so counter "kasir1" numbers its receipts "kasir1-1", "kasir1-2" and so on, as the
    // expected shared rows show. The receipt document is saved once into the work folder, so every
    // print sends the same file.
    Counter(const QString& name, const QString& sharedUrl)
    {
        // The file sits under config_, which environment() hands the CLI as XDG_CONFIG_HOME, so a
        // counter never sees another counter's settings.
        QSettings settings(config_.filePath("tolvane/tolvane.ini"), QSettings::IniFormat);
        settings.setValue("journalShared", sharedUrl);
        settings.setValue("journalCounter", name);
        settings.setValue("journalPrefix", name + "-");
        ReceiptDocument doc;
        doc.panelTexts[0] = QStringLiteral("Toko Maju\r\nStruk [NOSTRUK]");
        // The document lives in work_, which is also the CLI's working directory, so print() can
        // pass its full path.
        saveDocument(document(), doc);
    }

    QString home() const { return home_.path(); }
    QString journalPath() const { return data_.filePath("tolvane/journal.sqlite"); }
    QString document() const { return work_.filePath("struk.zqk"); }

    // Only journalShared is rewritten. The temporary QSettings is destroyed at the end of the
    // statement, which writes the change to disk before the next CLI run reads it.
    void setShared(const QString& url) const
    {
        QSettings(config_.filePath("tolvane/tolvane.ini"), QSettings::IniFormat).setValue("journalShared", url);
    }

    // This runs the CLI to completion in work_, with this counter's folders in its environment.
    CliRun cli(const QStringList& arguments) const { return runTolvaneCli(work_.path(), arguments, environment()); }

    // tolvane-cli started with ARGUMENTS in PROCESS, not waited for.
    void start(QProcess& process, const QStringList& arguments) const
    {
        // Unlike cli(), this returns at once. The caller must wait on PROCESS and read its output,
        // and PROCESS must outlive the run.
        process.setWorkingDirectory(work_.path());
        process.setProcessEnvironment(environment());
        process.start(QStringLiteral(TOLVANE_CLI), arguments);
    }

    CliRun print(const FakeReceiptPrinter& printer) const { return cli({"print", document(), "--printer", printer.name()}); }

private:
    QProcessEnvironment environment() const
    {
        // The system environment is kept as a base, and only the folders that make a counter
        // separate are replaced.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_CONFIG_HOME", config_.path());
        environment.insert("XDG_DATA_HOME", data_.path());
        environment.insert("HOME", home_.path());
        // With PGPASSFILE gone, libpq falls back to ~/.pgpass under the HOME set above. The
        // password then comes only from the file that writePgpass puts in this counter's home.
        environment.remove("PGPASSFILE");
        return environment;
    }

    // All four folders are removed when the Counter is destroyed, so a Counter must outlive every
    // run made through it.
    QTemporaryDir config_, data_, home_, work_;
};

class SharedJournal : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp stops the test body from running, so the tests can use server
        // without checking it for null.
        try {
            server = std::make_unique<PrivatePostgres>();
        } catch (const std::exception& e) {
            FAIL() << "the private PostgreSQL server did not start: " << e.what();
        }
    }

    // A counter whose .pgpass holds the test role's password.
    std::unique_ptr<Counter> counter(const QString& name)
    {
        // Counters made here point straight at the server and hold its password. Tests that build
        // a Counter directly skip the password on purpose.
        auto made = std::make_unique<Counter>(name, server->url());
        server->writePgpass(made->home());
        return made;
    }

    // The shared rows as "counter local_id number outcome", in key order.
    QStringList sharedRows()
    {
        // The rows are ordered by the primary key columns, so entries from two journal files of
        // one counter stay grouped by journal_uuid. Each row comes back as one tab-separated
        // string.
        return server->query("SELECT counter, local_id, number, outcome FROM tolvane_journal "
                             "ORDER BY counter, journal_uuid, local_id");
    }

    std::unique_ptr<PrivatePostgres> server;
    // Every test shares one printer that accepts jobs. The hang test makes its own printer when it
    // needs a different state.
    FakeReceiptPrinter printer{State::Ready};
};

TEST_F(SharedJournal, TwoCountersPrintAndTheSharedJournalHoldsBoth)
{
    // The print order kasir1, kasir2, kasir1 shows that each counter numbers on its own: kasir1
    // gets local ids 1 and 2, and kasir2 gets only 1.
    const auto one = counter("kasir1");
    const auto two = counter("kasir2");
    for (const Counter* c : {one.get(), two.get(), one.get()}) {
        const CliRun run = c->print(printer);
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.err, QByteArray());
    }
    // The rows are compared only after the printer has taken all three jobs.
    ASSERT_TRUE(printer.waitForConnections(3));
    EXPECT_EQ(sharedRows(), (QStringList{"kasir1\t1\tkasir1-1\tterkirim", "kasir1\t2\tkasir1-2\tterkirim",
                                         "kasir2\t1\tkasir2-1\tterkirim"}));
    // The exact bytes the printer took are kept on the server too.
    EXPECT_EQ(server->query("SELECT encode(bytes, 'hex') FROM tolvane_journal WHERE counter = 'kasir2'"),
              QStringList{QString::fromLatin1(printer.jobs().at(1).toHex())});

    // Either counter lists every counter's entries, newest first.
    const CliRun listed = two->cli({"journal", "--shared"});
    // Each listed entry is one line of seven tab-separated fields. Newest first means the third
    // print, kasir1 local id 2, comes first even though it is asked for through kasir2.
    ASSERT_EQ(listed.exitCode, 0) << listed.err.toStdString();
    QStringList lines = QString::fromUtf8(listed.out).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    const QStringList newest = lines[0].split('\t');
    ASSERT_EQ(newest.size(), 7) << lines[0].toStdString();
    EXPECT_EQ(newest[0], "kasir1");
    EXPECT_EQ(newest[1], "2");
    EXPECT_EQ(newest[3], "kasir1-2");
    EXPECT_EQ(newest[4], printer.name());
    EXPECT_EQ(newest[5], "terkirim");
    // The last field is the byte count of the third job, jobs().at(2), which matches the first
    // line.
    EXPECT_EQ(newest[6], QString::number(printer.jobs().at(2).size()));
    // Asking through the other counter with a limit of 1 gives exactly the newest line, so the
    // limit applies to the shared list and not to one counter's entries.
    const CliRun limited = one->cli({"journal", "--shared", "--limit", "1"});
    EXPECT_EQ(QString::fromUtf8(limited.out).split('\n', Qt::SkipEmptyParts), QStringList{lines[0]});
}

TEST_F(SharedJournal, EntriesWaitWhileTheServerIsDownAndThenArriveOnce)
{
    const auto one = counter("kasir1");
    // The server stops after the counter is made, so the password file exists and the only failure
    // left is the connection itself.
    server->stop();
    CliRun run = one->print(printer);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_THAT(run.err.toStdString(),
                HasSubstr(QStringLiteral("1 entri riwayat belum terkirim ke server: server riwayat bersama 127.0.0.1:%1 "
                                         "tidak dapat dihubungi")
                              .arg(server->port())
                              .toStdString()));
    ASSERT_TRUE(printer.waitForConnections(1));  // the receipt printed all the same
    // Listing needs the server, so it fails instead of falling back to the local journal.
    EXPECT_EQ(one->cli({"journal", "--shared"}).exitCode, 1);

    // The next print sends the entry that waited together with its own, so both rows appear at
    // once and each appears only once.
    server->start();
    run = one->print(printer);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, QByteArray());
    EXPECT_EQ(sharedRows(), (QStringList{"kasir1\t1\tkasir1-1\tterkirim", "kasir1\t2\tkasir1-2\tterkirim"}));

    // A copy the server took but the counter did not mark (a counter switched
    // off between the two) is sent again, and stays one row.
    {
        // The connection lives inside the block so it is closed and destroyed before
        // removeDatabase. Otherwise Qt would report that the connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "unmark");
        db.setDatabaseName(one->journalPath());
        ASSERT_TRUE(db.open());
        // Clearing copied_at on every entry makes the counter treat all of them as unsent. The
        // next print re-sends ids 1 and 2, and the check after it proves the server keeps a single
        // row per key.
        ASSERT_TRUE(QSqlQuery(db).exec("UPDATE entries SET copied_at = NULL"));
    }
    QSqlDatabase::removeDatabase("unmark");
    ASSERT_EQ(one->print(printer).exitCode, 0);
    EXPECT_EQ(sharedRows(), (QStringList{"kasir1\t1\tkasir1-1\tterkirim", "kasir1\t2\tkasir1-2\tterkirim",
                                         "kasir1\t3\tkasir1-3\tterkirim"}));
}

// A shared table made by the version before, which kept no paper, takes
// the entries all the same, with the paper their bytes were made for.
TEST_F(SharedJournal, ATableFromBeforeThePaperWasKeptGainsIt)
{
    // The table has no paper_dots column, but it has the same primary key, so the CLI has to add
    // the column rather than create the table.
    server->query("CREATE TABLE tolvane_journal("
                  "counter TEXT NOT NULL, journal_uuid TEXT NOT NULL, local_id BIGINT NOT NULL, "
                  "time TIMESTAMPTZ NOT NULL, number TEXT NOT NULL, kind TEXT NOT NULL, printer TEXT NOT NULL, "
                  "printer_kind TEXT NOT NULL, document TEXT NOT NULL, byte_count BIGINT NOT NULL, "
                  "status_before TEXT NOT NULL, outcome TEXT NOT NULL, message TEXT NOT NULL, "
                  "job_id INTEGER NOT NULL, reprint_of BIGINT, version TEXT NOT NULL, text TEXT NOT NULL, "
                  "bytes BYTEA NOT NULL, drawer_kick BYTEA, copied_at TIMESTAMPTZ NOT NULL DEFAULT now(), "
                  "PRIMARY KEY(counter, journal_uuid, local_id))");
    // Adding a column needs ownership of the table in PostgreSQL, so the table is handed to the
    // role the CLI connects as.
    server->query(QStringLiteral("ALTER TABLE tolvane_journal OWNER TO %1").arg(PrivatePostgres::Role));
    const auto one = counter("kasir1");
    const CliRun run = one->print(printer);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.err.toStdString(), "");
    EXPECT_EQ(sharedRows(), QStringList{"kasir1\t1\tkasir1-1\tterkirim"});
    // This passes only if the CLI added the column and filled it from the document.
    EXPECT_EQ(server->query("SELECT paper_dots FROM tolvane_journal"), QStringList{"384"});
    EXPECT_EQ(one->cli({"journal", "--shared"}).exitCode, 0);
}

TEST_F(SharedJournal, AJournalStartedAnewStillCopiesItsNewEntries)
{
    const auto one = counter("kasir1");
    ASSERT_EQ(one->print(printer).exitCode, 0);
    // The journal file is damaged: renamed aside, a new one starts at local id 1 again.
    for (const char* suffix : {"-wal", "-shm"}) QFile::remove(one->journalPath() + suffix);
    QFile file(one->journalPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // This writes the 17-byte text 400 times, 6800 bytes, which is not an SQLite file.
    file.write(QByteArray("bukan basis data ").repeated(400));
    file.close();

    const CliRun run = one->print(printer);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_THAT(run.err.toStdString(), HasSubstr("File riwayat rusak dan disimpan sebagai"));
    // The damage is reported, but nothing about the server, so the new journal's entry was copied
    // without trouble.
    EXPECT_THAT(run.err.toStdString(), ::testing::Not(HasSubstr("server")));
    // The new journal numbers on after the block the settings kept.
    EXPECT_EQ(server->query("SELECT local_id, number FROM tolvane_journal ORDER BY local_id, number"),
              (QStringList{"1\tkasir1-1", QStringLiteral("1\tkasir1-%1").arg(1 + NumberBlock)}));
    EXPECT_EQ(server->query("SELECT count(DISTINCT journal_uuid) FROM tolvane_journal"), QStringList{"2"});
}

TEST_F(SharedJournal, ThePasswordComesFromThePgpassFileAlone)
{
    // This counter is built without writePgpass, so it has no password anywhere.
    const auto one = std::make_unique<Counter>("kasir1", server->url());
    // Nowhere to find it: the entry waits.
    CliRun run = one->print(printer);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_THAT(run.err.toStdString(), HasSubstr("menolak pengguna \"kasir\"; periksa kata sandi di ~/.pgpass"));

    // libpq ignores a password file that others may read.
    server->writePgpass(one->home());
    const QString pgpass = one->home() + "/.pgpass";
    // The ReadOther bit makes the file readable by others. The message then counts 2 entries: the
    // first one still waiting plus the new one.
    ASSERT_TRUE(QFile::setPermissions(pgpass, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    run = one->print(printer);
    EXPECT_THAT(run.err.toStdString(), HasSubstr("2 entri riwayat belum terkirim ke server"));

    // Once the file is owner-only, this print sends all three entries, so nothing is written to
    // stderr.
    ASSERT_TRUE(QFile::setPermissions(pgpass, QFile::ReadOwner | QFile::WriteOwner));
    run = one->print(printer);
    EXPECT_EQ(run.err, QByteArray());
    EXPECT_EQ(sharedRows().size(), 3);
}

TEST_F(SharedJournal, APasswordInTheAddressIsRefusedAndNeverShown)
{
    QString withPassword = server->url();
    // The password is spliced into the address after the user name.
    withPassword.replace("kasir@", QStringLiteral("kasir:%1@").arg(PrivatePostgres::Password));
    const auto one = std::make_unique<Counter>("kasir1", withPassword);
    const CliRun run = one->print(printer);
    EXPECT_EQ(run.exitCode, 0);
    // The address is shown with the password masked, and the masking holds for both the print and
    // the listing.
    EXPECT_THAT(run.err.toStdString(), HasSubstr("kasir:***@127.0.0.1"));
    EXPECT_THAT(run.err.toStdString(), HasSubstr("memuat kata sandi"));
    EXPECT_THAT(run.err.toStdString(), ::testing::Not(HasSubstr(PrivatePostgres::Password)));
    const CliRun listed = one->cli({"journal", "--shared"});
    EXPECT_EQ(listed.exitCode, 1);
    EXPECT_THAT(listed.err.toStdString(), ::testing::Not(HasSubstr(PrivatePostgres::Password)));
}

TEST_F(SharedJournal, AServerThatHangsMidStatementHoldsNoCommandLongerThanItsLimit)
{
    // Each case names the statement on which the proxy stops answering, and what must already be
    // written out before the shared copy gives up.
    struct Case {
        const char* name;
        State printerState;
        QStringList command;  // a print's document and printer follow
        const char* marker;   // the statement the server takes and never answers
        int exitCode;
        const char* outcome;  // on standard output, or standard error
        bool outcomeOnStandardOutput;
        const char* waiting;  // the entries left waiting, before why
    };
    const QString noAnswer = QStringLiteral("server riwayat bersama 127.0.0.1:%1 tidak menjawab dalam 5 detik");
    // The PaperOut case exits 1 and prints its outcome to stderr. Its entry is journaled all the
    // same and waits for the server.
    const Case cases[] = {
        {"a receipt printed", State::Ready, {"print"}, "INSERT INTO", 0, "Struk terkirim", true,
         "1 entri riwayat belum terkirim ke server: "},
        {"a receipt not printed", State::PaperOut, {"print"}, "INSERT INTO", 1, "Struk tidak dicetak", false,
         "1 entri riwayat belum terkirim ke server: "},
        {"while connecting", State::Ready, {"print"}, "SET DATESTYLE", 0, "Struk terkirim", true,
         "1 entri riwayat belum terkirim ke server: "},
        {"the shared journal listed", State::Ready, {"journal", "--shared"}, "SELECT counter", 1, nullptr, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackProxy proxy(server->port());
        proxy.hangOn(c.marker);
        // The case name with hyphens is used as the counter name, for example "a-receipt-printed",
        // so the row count at the end is taken per case.
        const QString name = QString::fromUtf8(c.name).replace(' ', '-');
        // The address goes through the proxy, whose own port then shows up in the message expected
        // at the end.
        const QString throughProxy = QStringLiteral("postgresql://kasir@127.0.0.1:%1/toko").arg(proxy.port());
        const auto one = std::make_unique<Counter>(name, throughProxy);
        server->writePgpass(one->home());
        FakeReceiptPrinter receiptPrinter(c.printerState);
        QStringList arguments = c.command;
        if (arguments[0] == "print") arguments << one->document() << "--printer" << receiptPrinter.name();

        QProcess process;
        QElapsedTimer clock;
        clock.start();
        one->start(process, arguments);
        // The proxy gets up to 20 s to catch the marked statement. On a miss, continue skips the
        // rest of this case only.
        if (!proxy.waitForHang(20000)) {
            ADD_FAILURE() << "the proxy held nothing";
            continue;
        }
        // The outcome is out while the copy still waits for its answer.
        QByteArray err;
        if (c.outcome) {
            process.setReadChannel(c.outcomeOnStandardOutput ? QProcess::StandardOutput : QProcess::StandardError);
            // The outcome must be readable within 3 s while the copy is still held. This shows the
            // print reports its result before the shared copy finishes.
            process.waitForReadyRead(3000);
            const QByteArray early = process.readAll();
            EXPECT_THAT(early.toStdString(), HasSubstr(c.outcome)) << "before the copy ended";
            // readAll consumed these stderr bytes, so they are kept here and joined to the rest of
            // stderr below.
            if (!c.outcomeOnStandardOutput) err = early;
        }
        // The 20 s wait is a cap for a stuck CLI. The 15 s bound is the limit this test enforces.
        const bool ended = process.waitForFinished(20000);
        const qint64 elapsedMs = clock.elapsed();
        if (!ended) {
            ADD_FAILURE() << "still running after 20 s";
            continue;
        }
        EXPECT_LT(elapsedMs, 15000);
        EXPECT_EQ(process.exitCode(), c.exitCode);
        err += process.readAllStandardError();
        // The waiting prefix is empty for the listing, so only the no-answer message is required
        // there.
        EXPECT_THAT(err.toStdString(), HasSubstr((c.waiting + noAnswer.arg(proxy.port())).toStdString()));
        if (arguments[0] != "print") continue;

        // The entry waited, and goes with the next print's copy.
        one->setShared(server->url());
        const CliRun next = one->print(printer);
        EXPECT_EQ(next.err, QByteArray());
        EXPECT_EQ(server->query(QStringLiteral("SELECT count(*) FROM tolvane_journal WHERE counter = '%1'").arg(name)),
                  QStringList{"2"});
    }
}

}  // namespace

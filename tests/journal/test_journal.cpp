// The print journal on real SQLite files in a folder of each test's own.
#include "journal/journal.h"
#include "journal/shared_journal.h"
#include "private_folders.h"
#include "tolvane_error.h"

#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <future>

namespace {

class JournalTest : public ::testing::Test {
protected:
    // A receipt attempt whose bytes carry the number they were composed with.
    StartedEntry print(const QString& text, bool takesNumber = true)
    {
        JournalAttempt attempt;
        attempt.printer = QStringLiteral("socket://127.0.0.1:9100");
        attempt.takesNumber = takesNumber;
        return journal.start(attempt, [text](const QString& number) {
            return ComposedReceipt{("\x1B@" + text + " " + number + "\r\n").toUtf8(), text};
        });
    }

    // What another thread, on its own connection, reads of entry ID now.
    std::optional<JournalEntry> readElsewhere(qint64 id)
    {
        return std::async(std::launch::async, [path = journal.path(), id] { return Journal(path).entry(id); }).get();
    }

    PrivateFolders folders;  // the last receipt number lives in the settings
    QTemporaryDir dir;
    Journal journal{dir.filePath("data/tolvane/journal.sqlite")};
};

TEST_F(JournalTest, AnEntryIsRecordedBeforeSendingAndUpdatedAfter)
{
    const StartedEntry started = print("Toko Maju");
    ASSERT_TRUE(started.id) << journal.takeNotes().join("\n").toStdString();
    EXPECT_EQ(started.number, "1");
    EXPECT_EQ(started.receipt.bytes, QByteArray("\x1B@Toko Maju 1\r\n"));

    // Committed before the first byte: another connection already sees it.
    const auto sending = readElsewhere(*started.id);
    ASSERT_TRUE(sending);
    EXPECT_EQ(sending->outcome, QString::fromLatin1(SendingJournalWord));
    EXPECT_EQ(sending->byteCount, started.receipt.bytes.size());
    EXPECT_EQ(journal.bytes(*started.id), started.receipt.bytes);

    PrintResult queued;
    queued.printer = QStringLiteral("Kasir");
    queued.jobId = 7;
    journal.finish(started.id, sentOutcome(queued));
    const auto sent = readElsewhere(*started.id);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->outcome, journalWordOf(OutcomeKind::SentUnconfirmed));
    EXPECT_EQ(sent->jobId, 7);
    EXPECT_EQ(sent->number, "1");
    EXPECT_LE(qAbs(sent->time.secsTo(QDateTime::currentDateTimeUtc())), 60);
    EXPECT_TRUE(journal.takeNotes().isEmpty());
}

TEST_F(JournalTest, OnlyReceiptsThatPrintTakeNumbers)
{
    QSettings(QSettings::IniFormat, QSettings::UserScope, "tolvane", "tolvane").setValue("journalPrefix", "B-");
    EXPECT_EQ(print("satu").number, "B-1");
    EXPECT_EQ(print("tes", /*takesNumber=*/false).number, "");
    // A receipt that cannot be composed records nothing and takes no number.
    JournalAttempt attempt;
    attempt.takesNumber = true;
    EXPECT_THROW(journal.start(attempt, [](const QString&) -> ComposedReceipt { throw TolvaneError("logo rusak"); }),
                 TolvaneError);
    EXPECT_EQ(journal.nextNumber(), "B-2");
    EXPECT_EQ(journal.nextNumber(), "B-2");  // shown, not taken
    EXPECT_EQ(print("dua").number, "B-2");
    EXPECT_EQ(journal.list(10).size(), 3u);
}

// A drawer kick sends no receipt: its entry keeps the kick apart and no bytes.
TEST_F(JournalTest, ADrawerKickAloneIsRecorded)
{
    JournalAttempt attempt;
    attempt.kind = SendKind::DrawerKick;
    attempt.printer = QStringLiteral("socket://127.0.0.1:9100");
    attempt.drawerKick = QByteArray("\x1B\x70\x00\x19\xFA", 5);
    const StartedEntry started = journal.start(attempt, [](const QString&) { return ComposedReceipt{}; });
    ASSERT_TRUE(started.id);
    EXPECT_EQ(journal.bytes(*started.id), QByteArray());
    EXPECT_EQ(journal.entry(*started.id)->byteCount, 0);
    EXPECT_TRUE(journal.takeNotes().isEmpty());
}

// A journal written before the paper was kept opens with its entries of
// unknown paper; every entry after it keeps the paper its bytes were made for.
TEST_F(JournalTest, AJournalFromBeforeThePaperWasKeptGainsIt)
{
    const StartedEntry old = print("lama");
    ASSERT_TRUE(old.id);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "before");
        db.setDatabaseName(journal.path());
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec("ALTER TABLE entries DROP COLUMN paper_dots"));
        ASSERT_TRUE(query.exec("PRAGMA user_version = 2"));
    }
    QSqlDatabase::removeDatabase("before");

    // A thread of its own opens the file anew, as the next program would.
    const auto entries = std::async(std::launch::async, [path = journal.path()] {
                             Journal later(path);
                             JournalAttempt attempt;
                             attempt.paperDots = 576;
                             later.start(attempt, [](const QString&) { return ComposedReceipt{"baru\r\n", "baru"}; });
                             return later.list(10);
                         }).get();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].paperDots, 576);
    EXPECT_EQ(entries[1].id, *old.id);
    EXPECT_EQ(entries[1].paperDots, 0);
}

TEST_F(JournalTest, SearchMatchesANumberExactlyOrTheText)
{
    print("Kopi susu");        // 1
    print("Teh 100% manis");   // 2
    for (int i = 0; i < 9; ++i) print("Air");  // 3..11
    struct Case {
        const char* search;
        std::vector<qint64> ids;
    };
    const Case cases[] = {
        {"3", {3}},                 // the number 3 alone
        {"10", {10, 2}},            // number 10, and "100%" in the text
        {"susu", {1}},
        {"%", {2}},                 // "%" and "_" are characters, not wildcards
        {"_", {}},
        {"", {11, 10, 9, 8, 7}},   // newest first, up to the limit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search);
        std::vector<qint64> ids;
        for (const JournalEntry& e : journal.list(5, QString::fromUtf8(c.search))) ids.push_back(e.id);
        EXPECT_EQ(ids, c.ids);
    }
}

// Entries the shared journal has not got yet stay, whatever their age, while
// one is set up: they are nowhere else.
TEST_F(JournalTest, PruningRemovesOnlyEntriesOlderThanTheKeptDays)
{
    struct Case {
        const char* name;
        bool keepUncopied;
        bool oldUncopiedKept;
    };
    const Case cases[] = {
        {"no shared journal", false, false},
        {"a shared journal", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto oldCopied = print("lama, tersalin").id;
        const auto oldUncopied = print("lama, belum tersalin").id;
        const auto recent = print("baru").id;
        journal.markCopied({*oldCopied});
        {
            // Age the first two entries, as a year on the counter would.
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "aging");
            db.setDatabaseName(journal.path());
            ASSERT_TRUE(db.open());
            QSqlQuery(db).exec(QStringLiteral("UPDATE entries SET time = '%1' WHERE id IN (%2, %3)")
                                   .arg(QDateTime::currentDateTimeUtc().addDays(-401).toString(Qt::ISODateWithMs))
                                   .arg(*oldCopied)
                                   .arg(*oldUncopied));
        }
        QSqlDatabase::removeDatabase("aging");
        journal.prune(400, c.keepUncopied);
        EXPECT_FALSE(journal.entry(*oldCopied));
        EXPECT_FALSE(journal.bytes(*oldCopied));
        EXPECT_EQ(bool(journal.entry(*oldUncopied)), c.oldUncopiedKept);
        EXPECT_EQ(bool(journal.bytes(*oldUncopied)), c.oldUncopiedKept);
        EXPECT_TRUE(journal.entry(*recent));
        EXPECT_TRUE(journal.bytes(*recent));
        EXPECT_EQ(journal.waitingCount(), c.oldUncopiedKept ? 2 : 1);
        journal.markCopied({*oldUncopied, *recent});
    }
}

// A journalLastNumber that is no number or leaves none after it, and a
// journalPrefix that would break a receipt line, are refused as damaged,
// named as they are: nothing is printed with a number made of them.
TEST_F(JournalTest, DamagedNumberSettingsAreRefused)
{
    struct Case {
        const char* key;
        const char* value;
        const char* shown;  // in the message
    };
    const Case cases[] = {
        {"journalLastNumber", "9223372036854775807", "nilai journalLastNumber \"9223372036854775807\" di file pengaturan"},
        {"journalLastNumber", "99999999999999999999", "nilai journalLastNumber \"99999999999999999999\""},
        {"journalLastNumber", "-3", "nilai journalLastNumber \"-3\""},
        {"journalLastNumber", "12abc", "nilai journalLastNumber \"12abc\""},
        {"journalLastNumber", "999999999999999999", "nomor sudah mencapai batas 999999999999999999"},
        {"journalPrefix", "K\t", "nilai journalPrefix \"K\\x09\""},
        {"journalPrefix", "K\n", "nilai journalPrefix \"K\\x0A\""},
        {"journalPrefix", "K\x1B[2J", "nilai journalPrefix \"K\\x1B[2J\""},
    };
    QSettings file(QSettings::IniFormat, QSettings::UserScope, "tolvane", "tolvane");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        file.setValue(c.key, QString::fromUtf8(c.value));
        file.sync();
        for (const auto& take : std::vector<std::function<void()>>{[&] { print("struk"); }, [&] { journal.nextNumber(); }}) {
            try {
                take();
                ADD_FAILURE() << "a number was made";
            } catch (const TolvaneError& e) {
                EXPECT_TRUE(e.message().startsWith("nomor struk tidak dapat dibuat: ")) << e.message().toStdString();
                EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.shown))) << e.message().toStdString();
            }
        }
        // A test receipt takes no number.
        EXPECT_TRUE(print("tes", /*takesNumber=*/false).id);
        file.remove(c.key);
    }
    for (const JournalEntry& entry : journal.list(100)) EXPECT_EQ(entry.number, "");
}

TEST(SharedAddress, APostgresqlUrlGivesTheDriversPartsAndEveryWaitALimit)
{
    // After the address's own parameters, so that libpq takes these.
    const std::string limits = "connect_timeout=2;keepalives_idle=5;keepalives_interval=1;keepalives_count=3;"
                               "tcp_user_timeout=5000;options='-c statement_timeout=5000'";
    struct Case {
        const char* url;
        const char* host;
        int port;
        const char* database;
        const char* user;
        std::string options;
    };
    const Case cases[] = {
        {"postgresql://kasir@server-toko:5432/toko", "server-toko", 5432, "toko", "kasir", limits},
        {"postgres://kasir@10.0.0.5/toko", "10.0.0.5", 5432, "toko", "kasir", limits},
        {"postgresql://kasir@[::1]:6543/toko", "::1", 6543, "toko", "kasir", limits},
        {"postgresql://kasir@server/toko?sslmode=require", "server", 5432, "toko", "kasir",
         "sslmode='require';" + limits},
        // The server's own options keep the statement limit.
        {"postgresql://kasir@server/toko?options=-c%20search_path%3Dkas&connect_timeout=30", "server", 5432, "toko",
         "kasir",
         "connect_timeout='30';connect_timeout=2;keepalives_idle=5;keepalives_interval=1;keepalives_count=3;"
         "tcp_user_timeout=5000;options='-c search_path=kas -c statement_timeout=5000'"},
        {"postgresql://kasir@server/toko?port=6543", "server", 6543, "toko", "kasir", limits},
        {"postgresql:///toko", "", 5432, "toko", "", limits},  // the local socket, the login name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const SharedAddress address = sharedAddress(QString::fromUtf8(c.url));
        EXPECT_EQ(address.host, c.host);
        EXPECT_EQ(address.port, c.port);
        EXPECT_EQ(address.database, c.database);
        EXPECT_EQ(address.user, c.user);
        EXPECT_EQ(address.options.toStdString(), c.options);
    }
}

TEST(SharedAddress, APasswordOrAnotherKindOfAddressIsRefusedAndNoPasswordShown)
{
    struct Case {
        const char* url;
        const char* shown;  // what the message shows of it
    };
    const Case cases[] = {
        {"postgresql://kasir:rahasia@server/toko", "\"postgresql://kasir:***@server/toko\" memuat kata sandi"},
        {"postgresql://kasir%3Arahasia@server/toko", "\"postgresql://kasir:***@server/toko\" memuat kata sandi"},
        {"postgresql://kasir@server/toko?password=rahasia", "password=***\" memuat kata sandi"},
        // A password parameter in any spelling libpq or a reader may take for one.
        {"postgresql://kasir@server/toko?PassWord=rahasia", "PassWord=***\" memuat kata sandi"},
        {"postgresql://kasir@server/toko?password%20=rahasia", "password =***\" memuat kata sandi"},
        {"postgresql://kasir@server/toko?%20password=rahasia", "=***\" memuat kata sandi"},
        {"postgresql://kasir@server/toko?pass%77ord=rahasia", "=***\" memuat kata sandi"},
        {"postgresql://kasir@server/toko?pass%2577ord=rahasia", "=***\" memuat kata sandi"},
        {"postgresql://kasir@server/toko?sslmode=require;password=rahasia", "password=***\" memuat kata sandi"},
        {"postgresql://kasir@server/toko?sslmode=require&sslpassword=rahasia", "sslpassword=***\" memuat kata sandi"},
        {"mysql://kasir:rahasia@server/toko", "\"mysql://kasir:***@server/toko\" memuat kata sandi"},
        // Qt cannot read it: not shown at all.
        {"postgresql://kasir:rahasia@server:99999/toko", "(journalShared) tidak dapat dibaca"},
        {"postgresql://kasir:rahasia@ser ver/toko", "(journalShared) tidak dapat dibaca"},
        {"postgresql://kasir:rahasia%zz@server/toko", "(journalShared) tidak dapat dibaca"},
        // A parameter libpq would read as more than one.
        {"postgresql://kasir@server/toko?sslmode%3Ddisable%20host=rahasia",
         "parameter \"sslmode=disable host\" yang tidak dikenal"},
        {"postgresql://kasir@server/toko?port=65536", "port \"65536\" tidak sah"},
        {"mysql://kasir@server/toko", "\"mysql://kasir@server/toko\" tidak dikenal"},
        {"server-toko", "\"server-toko\" tidak dikenal"},
        {"postgresql://kasir@server/toko/lain", "tidak dikenal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        try {
            sharedAddress(QString::fromUtf8(c.url));
            ADD_FAILURE() << "accepted";
        } catch (const TolvaneError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.shown))) << e.message().toStdString();
            EXPECT_FALSE(e.message().contains("rahasia")) << e.message().toStdString();
            EXPECT_FALSE(e.message().contains("server:99999")) << e.message().toStdString();
        }
    }
}

}  // namespace

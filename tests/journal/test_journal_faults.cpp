// The print journal on real SQLite files against a disk that refuses: full,
// read-only, locked by another program, files left unwritable, and files or
// folders of another user's put in its place. A receipt number is recorded
// before its receipt goes, or the receipt is not composed; the journal is
// written again once the fault is over, and never writes what is not its own.
#include "file_fixtures.h"
#include "journal/journal.h"
#include "journal/journal_settings.h"
#include "private_folders.h"
#include "private_mounts.h"
#include "tolvane_error.h"
#include "unprivileged_user.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <functional>
#include <future>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using ::testing::HasSubstr;
using ::testing::StartsWith;
using PrivateMounts::Mount;

namespace {

// One print as the print path makes it: what start() gave or threw, whether
// the receipt was composed, and the notes it left.
struct Printed {
    StartedEntry started;
    bool composed = false;
    std::string error;
    std::string notes;
};

Printed print(Journal& journal, bool takesNumber = true)
{
    Printed printed;
    JournalAttempt attempt;
    attempt.printer = QStringLiteral("socket://127.0.0.1:9100");
    attempt.takesNumber = takesNumber;
    try {
        printed.started = journal.start(attempt, [&](const QString& number) {
            printed.composed = true;
            return ComposedReceipt{("Struk " + number).toUtf8(), QStringLiteral("Struk")};
        });
    } catch (const TolvaneError& e) {
        printed.error = e.message().toStdString();
    }
    printed.notes = journal.takeNotes().join(u'\n').toStdString();
    return printed;
}

// A print on a connection of its own that ends with its thread, as a print
// by another program would be: a journal open here stays writable through a
// read-only mount made later.
Printed printElsewhere(const QString& path)
{
    return std::async(std::launch::async, [path] {
        Journal journal(path);
        return print(journal);
    }).get();
}

mode_t modeOf(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Another program with the journal at PATH open, in the middle of a write
// when WRITING.
class OtherProgram {
public:
    OtherProgram(const QString& path, bool writing)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), Name);
        db.setDatabaseName(path);
        const QString statement = writing ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("SELECT count(*) FROM entries");
        if (!db.open() || !QSqlQuery(db).exec(statement)) ADD_FAILURE() << "not opened";
    }
    ~OtherProgram()
    {
        QSqlDatabase::database(Name).close();
        QSqlDatabase::removeDatabase(Name);
    }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

private:
    static constexpr const char* Name = "other-program";
};

std::shared_ptr<Mount> readOnly(const QString& folder)
{
    auto mount = std::make_shared<Mount>(Mount::readOnly(folder));
    if (!mount->ok()) ADD_FAILURE() << "mount failed over " << folder.toStdString();
    return mount;
}

// The folder read-only while another program has the journal open: its -wal
// and -shm are there, so a connection opened now opens, read-only.
std::shared_ptr<void> readOnlyWhileOpen(const QString& folder)
{
    auto other = std::make_shared<OtherProgram>(folder + QStringLiteral("/journal.sqlite"), /*writing=*/false);
    auto mount = readOnly(folder);
    // The mount ends first, then the other program.
    return std::shared_ptr<void>(nullptr, [other, mount](void*) mutable { mount.reset(); });
}

// Fills the small file system at FOLDER while the value lives.
std::shared_ptr<void> full(const QString& folder)
{
    const QString filler = folder + QStringLiteral("/pengisi");
    PrivateMounts::fillUp(filler);
    return std::shared_ptr<void>(nullptr, [filler](void*) { QFile::remove(filler); });
}

class JournalFaults : public ::testing::Test {
protected:
    QString settingsFolder() const { return folders.settings() + QStringLiteral("/tolvane"); }
    // journalLastNumber as the file on disk holds it.
    std::string numberOnDisk() const
    {
        static const QRegularExpression Number(QStringLiteral("journalLastNumber=(\\d+)"));
        return Number.match(QString::fromUtf8(readBytes(settingsFolder() + QStringLiteral("/tolvane.ini"))))
            .captured(1)
            .toStdString();
    }
    // A journal folder of each case's own.
    QString newFolder()
    {
        const QString folder = dir.filePath(QStringLiteral("kasus%1/tolvane").arg(++cases_));
        QDir().mkpath(folder);
        return folder;
    }

    PrivateFolders folders;  // the settings, where receipt numbers are written ahead
    QTemporaryDir dir;

private:
    int cases_ = 0;
};

// While the journal cannot be written, each receipt's number is on disk in
// the settings file before the receipt is composed; every such print says so.
// Once the journal can be written, its numbers go on above them.
TEST_F(JournalFaults, NumbersNeverRepeatWhileTheJournalCannotBeWritten)
{
    if (!PrivateMounts::available()) GTEST_SKIP() << PrivateMounts::SkipReason;
    struct Case {
        const char* name;
        bool smallDisk;  // the journal's folder on a file system of its own
        std::function<std::shared_ptr<void>(const QString& folder)> fault;  // over when its value ends
    };
    const Case cases[] = {
        {"folder read-only", false, readOnly},
        {"folder read-only while the journal is open elsewhere", false, readOnlyWhileOpen},
        {"disk full", true, full},
        {"locked by another program", false,
         [](const QString& folder) { return std::make_shared<OtherProgram>(folder + QStringLiteral("/journal.sqlite"), true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QSettings(QSettings::IniFormat, QSettings::UserScope, "tolvane", "tolvane").remove("journalLastNumber");
        const QString folder = newFolder();
        std::optional<Mount> disk;
        if (c.smallDisk) disk.emplace(Mount::tmpfs(folder, "size=512k"));
        ASSERT_TRUE(!disk || disk->ok());
        const QString path = folder + QStringLiteral("/journal.sqlite");
        ASSERT_EQ(printElsewhere(path).started.number, "1");

        Journal journal(path);
        {
            const auto fault = c.fault(folder);
            for (const qint64 expected : {NumberBlock + 1, NumberBlock + 2}) {
                const Printed during = print(journal);
                EXPECT_EQ(during.error, "");
                EXPECT_FALSE(during.started.id);
                EXPECT_TRUE(during.composed);
                EXPECT_EQ(during.started.number, QString::number(expected));
                EXPECT_EQ(numberOnDisk(), std::to_string(expected));
                EXPECT_THAT(during.notes, HasSubstr("Riwayat tidak tersimpan: "));
            }
        }
        const Printed after = print(journal);
        EXPECT_TRUE(after.started.id) << after.notes;
        EXPECT_EQ(after.started.number, QString::number(NumberBlock + 3));
    }
}

// Neither the journal nor the settings file can be written: a receipt that
// takes a number is refused before it is composed; one that takes none
// prints without its entry.
TEST_F(JournalFaults, AReceiptWhoseNumberCannotBeRecordedIsNotComposed)
{
    if (!PrivateMounts::available()) GTEST_SKIP() << PrivateMounts::SkipReason;
    struct Case {
        const char* name;
        bool smallDisks;
        std::function<std::shared_ptr<void>(const QString& folder)> fault;
    };
    const Case cases[] = {
        {"both folders read-only", false, readOnly},
        {"both disks full", true, full},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = newFolder();
        QDir().mkpath(settingsFolder());
        std::vector<Mount> disks;
        if (c.smallDisks)
            for (const QString& each : {folder, settingsFolder()}) disks.push_back(Mount::tmpfs(each, "size=512k"));
        for (const Mount& disk : disks) ASSERT_TRUE(disk.ok());
        const QString path = folder + QStringLiteral("/journal.sqlite");
        QSettings(QSettings::IniFormat, QSettings::UserScope, "tolvane", "tolvane").remove("journalLastNumber");
        ASSERT_EQ(printElsewhere(path).started.number, "1");
        ASSERT_EQ(numberOnDisk(), std::to_string(NumberBlock));

        Journal journal(path);
        const auto journalFault = c.fault(folder);
        const auto settingsFault = c.fault(settingsFolder());
        const Printed refused = print(journal);
        EXPECT_THAT(refused.error, StartsWith("nomor struk tidak dapat dicatat: "));
        EXPECT_THAT(refused.error, HasSubstr(fullName(settingsFolder() + QStringLiteral("/tolvane.ini")).toStdString()));
        EXPECT_FALSE(refused.composed);
        EXPECT_EQ(numberOnDisk(), std::to_string(NumberBlock));

        const Printed test = print(journal, /*takesNumber=*/false);
        EXPECT_EQ(test.error, "");
        EXPECT_TRUE(test.composed);
        EXPECT_FALSE(test.started.id);
        EXPECT_THAT(test.notes, HasSubstr("Riwayat tidak tersimpan: "));
    }
}

// The settings file could not be written while the journal could, then the
// other way round: the numbers the journal alone recorded are not given again.
TEST_F(JournalFaults, TheJournalAndTheSettingsFileTakeTurns)
{
    if (!PrivateMounts::available()) GTEST_SKIP() << PrivateMounts::SkipReason;
    const QString folder = newFolder();
    const QString path = folder + QStringLiteral("/journal.sqlite");
    QDir().mkpath(settingsFolder());
    {
        const auto settingsFault = readOnly(settingsFolder());
        for (const char* expected : {"1", "2"}) {
            const Printed printed = printElsewhere(path);
            EXPECT_TRUE(printed.started.id);
            EXPECT_EQ(printed.started.number, expected);
            EXPECT_THAT(printed.notes, HasSubstr(std::string("Nomor struk ") + expected + " hanya tercatat di riwayat: "));
        }
    }
    const auto journalFault = readOnly(folder);
    Journal journal(path);
    const Printed printed = print(journal);
    EXPECT_FALSE(printed.started.id);
    EXPECT_EQ(printed.started.number, "3");
    EXPECT_EQ(numberOnDisk(), "3");
}

// After a read-only spell the journal's files were left 0444: the next print
// repairs them and says so once, and every print is in the journal again.
// As nobody, since root writes whatever the modes say.
TEST_F(JournalFaults, FilesLeftReadOnlyAreRepaired)
{
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0711), 0);
    struct Case {
        const char* name;
        bool walLeft;  // the spell began while the journal was open: -wal and -shm stayed
    };
    const Case cases[] = {
        {"the journal, its -wal and its -shm", true},
        {"the journal alone", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString own = dir.filePath(QStringLiteral("kasir-%1").arg(c.walLeft));
        ASSERT_TRUE(QDir().mkpath(own));
        ASSERT_EQ(::chown(QFile::encodeName(own).constData(), NobodyId, NobodyId), 0);
        const std::string outcome = asUnprivilegedUser([&] {
            const QString folder = own + QStringLiteral("/tolvane");
            const QString path = folder + QStringLiteral("/journal.sqlite");
            const QByteArray encodedFolder = QFile::encodeName(folder);
            std::async(std::launch::async, [&] {
                Journal journal(path);
                print(journal, false);
                // The folder turns read-only with the journal open: SQLite
                // cannot remove the -wal and -shm when it closes.
                if (c.walLeft) ::chmod(encodedFolder.constData(), 0500);
            }).get();
            ::chmod(encodedFolder.constData(), 0700);
            std::string result;
            for (const char* suffix : {"", "-wal", "-shm"}) {
                const QByteArray file = QFile::encodeName(path + QLatin1String(suffix));
                if (::chmod(file.constData(), 0444) == 0) result += std::string(suffix) + " left 0444; ";
            }
            return std::async(std::launch::async, [&] {
                Journal journal(path);
                for (int i = 1; i <= 3; ++i) {
                    const Printed printed = print(journal, false);
                    result += "\nprint " + std::to_string(i) + (printed.started.id ? " recorded" : " NOT RECORDED") +
                              (printed.notes.empty() ? "" : ": " + printed.notes);
                }
                for (const char* suffix : {"", "-wal", "-shm"})
                    result += "\n" + std::string(suffix) + " " + QString::number(modeOf(path + QLatin1String(suffix)), 8).toStdString();
                return result;
            }).get();
        });
        const std::string repaired = fullName(own + QStringLiteral("/tolvane/journal.sqlite")).toStdString();
        EXPECT_THAT(outcome, HasSubstr(c.walLeft ? " left 0444; -wal left 0444; -shm left 0444; " : " left 0444; ")) << outcome;
        EXPECT_THAT(outcome, HasSubstr("\nprint 1 recorded: Izin riwayat \"" + repaired + "\" diperbaiki dari 0444 menjadi 0600"))
            << outcome;
        EXPECT_THAT(outcome, HasSubstr("\nprint 2 recorded\nprint 3 recorded\n")) << outcome;
        EXPECT_THAT(outcome, HasSubstr("\n 600\n-wal 600\n-shm 600")) << outcome;
    }
}

// The folder 0700 and the files 0600, whatever the umask or an earlier
// version made them.
TEST_F(JournalFaults, TheJournalIsItsUsersAlone)
{
    const QString folder = newFolder();
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    const QString path = folder + QStringLiteral("/journal.sqlite");
    writeBytes(path, {});
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    Journal journal(path);
    const Printed printed = print(journal);
    ASSERT_TRUE(printed.started.id) << printed.notes;
    EXPECT_EQ(printed.notes, "");  // made stricter without a word
    // This thread's connection is open: the -wal and -shm are there.
    for (const auto& [name, mode] : {std::pair(folder, 0700), std::pair(path, 0600), std::pair(path + "-wal", 0600),
                                     std::pair(path + "-shm", 0600)}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(modeOf(name), mode_t(mode));
    }
    const QString fresh = newFolder() + QStringLiteral("/baru/journal.sqlite");
    ASSERT_TRUE(printElsewhere(fresh).started.id);
    EXPECT_EQ(modeOf(QFileInfo(fresh).path()), mode_t(0700));
    EXPECT_EQ(modeOf(fresh), mode_t(0600));
}

// A symbolic link or another user's file in the journal's place is never
// opened, let alone written: the print goes on with its number from the
// settings file.
TEST_F(JournalFaults, TheJournalNeverOpensWhatIsNotItsOwn)
{
    if (::geteuid() != 0) GTEST_SKIP() << "files of another user are made as root";
    const QByteArray othersBytes = "milik pengguna lain";
    struct Case {
        const char* name;
        std::function<void(const QString& folder, const QString& others)> place;  // OTHERS: another user's file
        const char* named;  // what the note names, after the folder
    };
    const auto link = [](const QString& target, const QString& name) {
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(name).constData()), 0);
    };
    const Case cases[] = {
        {"the journal a link to another user's file",
         [&](const QString& folder, const QString& others) { link(others, folder + "/journal.sqlite"); },
         "/journal.sqlite\" bukan file biasa milik pengguna ini"},
        {"another user's file as the journal",
         [&](const QString& folder, const QString&) {
             writeBytes(folder + "/journal.sqlite", {});
             ASSERT_EQ(::chown(QFile::encodeName(folder + "/journal.sqlite").constData(), NobodyId, NobodyId), 0);
         },
         "/journal.sqlite\" bukan file biasa milik pengguna ini"},
        {"the -wal a link",
         [&](const QString& folder, const QString& others) {
             printElsewhere(folder + "/journal.sqlite");
             link(others, folder + "/journal.sqlite-wal");
         },
         "/journal.sqlite-wal\" bukan file biasa milik pengguna ini"},
        {"the folder a link to another user's folder",
         [&](const QString& folder, const QString& others) {
             ASSERT_TRUE(QDir(folder).removeRecursively());
             link(QFileInfo(others).path(), folder);
         },
         "\" bukan folder milik pengguna ini"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = newFolder();
        const QString others = QFileInfo(folder).path() + QStringLiteral("/lain/data.db");
        QDir().mkpath(QFileInfo(others).path());
        writeBytes(others, othersBytes);
        for (const QString& each : {QFileInfo(others).path(), others})
            ASSERT_EQ(::chown(QFile::encodeName(each).constData(), NobodyId, NobodyId), 0);
        c.place(folder, others);
        const QString both = QFileInfo(folder).path();  // the journal's folder and the other user's
        const auto before = snapshot(both);

        Journal journal(folder + QStringLiteral("/journal.sqlite"));
        const Printed printed = print(journal);
        EXPECT_FALSE(printed.started.id);
        EXPECT_TRUE(printed.composed);  // numbered from the settings file
        EXPECT_EQ(printed.error, "");
        EXPECT_THAT(printed.notes, HasSubstr(fullName(folder).toStdString() + c.named));
        EXPECT_TRUE(snapshot(both) == before) << "a file changed";
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // Before any thread: the mounts are this test's alone.
    PrivateMounts::enter();
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

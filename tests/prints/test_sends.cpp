// Every send a cashier can make, against fake receipt printers that are
// ready, silent, stalled or refuse the connection: each ends in the same
// way whatever it sent: one journal entry for what reaches paper or the
// drawer (naming it and its outcome), what the printer's answers teach kept
// in its settings, and words that name what was sent.
#include "fake_receipt_printer.h"
#include "escpos/stored_logo.h"
#include "journal/journal.h"
#include "private_cups.h"
#include "private_folders.h"
#include "prints/sends.h"

#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using State = FakeReceiptPrinter::State;

// A loopback address where nothing listens: the connection is refused.
QString refusingPrinter()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return QStringLiteral("socket://127.0.0.1:%1").arg(ntohs(address.sin_port));
}

Receipt smallReceipt()
{
    Receipt receipt;
    receipt.panels.push_back({{QStringLiteral("Kopi susu   12.000")}, {}, 1});
    receipt.profile.drawer.pin = DrawerPin::Pin2;
    return receipt;
}

struct Send {
    const char* name;
    SendKind kind;
    bool journalled;  // reaches paper or the drawer
    std::function<SendResult(const QString& printer, const QString& logo)> run;
};

const Send AllSends[] = {
    {"struk", SendKind::Receipt, true,
     [](const QString& printer, const QString&) { return printReceipt({printer, smallReceipt(), {}}); }},
    {"cetak ulang", SendKind::Reprint, true,
     [](const QString& printer, const QString&) {
         Journal journal;
         JournalAttempt original;
         original.printer = printer;
         const StartedEntry started = journal.start(original, [](const QString&) {
             return ComposedReceipt{QByteArrayLiteral("Soto ayam\r\n"), QStringLiteral("Soto ayam")};
         });
         PrintOutcome sent;
         sent.kind = OutcomeKind::SentReady;
         journal.finish(started.id, sent);
         return reprint(*started.id, true, printer);
     }},
    {"laci", SendKind::DrawerKick, true, [](const QString& printer, const QString&) { return kickDrawer(printer); }},
    {"struk tes", SendKind::TestReceipt, true,
     [](const QString& printer, const QString&) { return printTestReceipt(printer, loadPrinterSettings(printer)); }},
    {"simpan logo", SendKind::LogoUpload, true,
     [](const QString& printer, const QString& logo) {
         return storeLogo(printer, loadPrinterSettings(printer), logo).sent;
     }},
    {"hapus logo", SendKind::LogoDelete, false,
     [](const QString& printer, const QString&) { return deleteStoredLogo(printer, loadPrinterSettings(printer)); }},
};

class Sends : public ::testing::TestWithParam<Send> {
protected:
    void SetUp() override
    {
        QImage logo(24, 8, QImage::Format_RGB32);
        logo.fill(Qt::black);
        ASSERT_TRUE(logo.save(dir.filePath(QStringLiteral("logo.png")), "PNG"));
    }

    // Runs the send to PRINTER, whose settings name a drawer and a short
    // time limit; the newest journal entry after it, if the send added one.
    SendResult run(const QString& printer, std::optional<JournalEntry>& entry)
    {
        PrinterSettings settings = loadPrinterSettings(printer);
        settings.profile.drawer.pin = DrawerPin::Pin2;
        savePrinterSettings(printer, settings);
        Journal journal;
        const qint64 before = journal.list(1).empty() ? 0 : journal.list(1).front().id;
        const SendResult result = GetParam().run(printer, dir.filePath(QStringLiteral("logo.png")));
        const std::vector<JournalEntry> newest = journal.list(1);
        if (!newest.empty() && newest.front().id > before && newest.front().kind == GetParam().kind) entry = newest.front();
        return result;
    }

    // The journal entry and the words every send gets alike.
    void expectRecorded(const SendResult& result, const std::optional<JournalEntry>& entry)
    {
        const Send& send = GetParam();
        const SendKindRow& row = sendKindRow(send.kind);
        EXPECT_EQ(result.outcome.what, send.kind);
        const QString words = result.outcome.words();
        const char* start = result.outcome.sentWhole() ? row.noun : row.notDone;
        EXPECT_TRUE(words.startsWith(QString::fromUtf8(start))) << words.toStdString();
        EXPECT_TRUE(result.journalNotes.isEmpty()) << result.journalNotes.join(u'\n').toStdString();
        if (!send.journalled) {
            EXPECT_FALSE(entry) << "not journalled";
            EXPECT_FALSE(result.outcome.entry);
            return;
        }
        ASSERT_TRUE(entry) << "no journal entry";
        EXPECT_EQ(entry->outcome, result.outcome.journalWord());
        EXPECT_EQ(entry->printer, result.outcome.printer);
        if (result.outcome.sentWhole()) {
            EXPECT_EQ(result.outcome.entry, entry->id);
        }
    }

    PrivateFolders folders{PrivateFolders::Settings | PrivateFolders::Data};
    QTemporaryDir dir;
};

TEST_P(Sends, ToAReadyPrinter)
{
    FakeReceiptPrinter printer(State::Ready);
    std::optional<JournalEntry> entry;
    const SendResult result = run(printer.name(), entry);
    EXPECT_EQ(result.outcome.kind, OutcomeKind::SentReady) << result.outcome.words().toStdString();
    expectRecorded(result, entry);
    // It answered: its silence means offline from now on.
    EXPECT_EQ(loadPrinterSettings(printer.name()).statusReplies, StatusReplies::Answers);
}

TEST_P(Sends, ToASilentPrinter)
{
    FakeReceiptPrinter printer(State::NeverAnswers);
    std::optional<JournalEntry> entry;
    const SendResult result = run(printer.name(), entry);
    EXPECT_EQ(result.outcome.kind, OutcomeKind::SentUnconfirmed) << result.outcome.words().toStdString();
    expectRecorded(result, entry);
    EXPECT_EQ(loadPrinterSettings(printer.name()).silentPrints, 1);
    EXPECT_TRUE(result.learned.isEmpty());  // said only when its requests are turned off
}

TEST_P(Sends, ToAPrinterThatStallsAWhile)
{
    FakeReceiptPrinter printer(State::Ready);
    printer.stallAfter(3, 1500);  // takes the first request, then nothing for 1.5 s
    std::optional<JournalEntry> entry;
    const SendResult result = run(printer.name(), entry);
    EXPECT_TRUE(result.outcome.sentWhole()) << result.outcome.words().toStdString();
    expectRecorded(result, entry);
}

TEST_P(Sends, ToAPrinterThatRefusesTheConnection)
{
    const QString printer = refusingPrinter();
    std::optional<JournalEntry> entry;
    const SendResult result = run(printer, entry);
    EXPECT_EQ(result.outcome.kind, OutcomeKind::NotPrinted);
    EXPECT_TRUE(result.outcome.reason.contains(QStringLiteral("tidak dapat dihubungi"))) << result.outcome.reason.toStdString();
    expectRecorded(result, entry);
    EXPECT_EQ(loadPrinterSettings(printer).silentPrints, 0);
}

INSTANTIATE_TEST_SUITE_P(EverySend, Sends, ::testing::ValuesIn(AllSends), [](const auto& info) {
    std::string name = info.param.name;
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
});

// A logo upload that did not reach the printer whole leaves the printer's
// memory unknown: receipts send the picture again until it is stored anew.
TEST(StoreLogo, AnUploadCutShortForgetsTheStoredLogo)
{
    PrivateFolders folders{PrivateFolders::Settings | PrivateFolders::Data};
    QTemporaryDir dir;
    QImage logo(2000, 2304, QImage::Format_RGB32);  // far more than the buffers on the way hold
    logo.fill(Qt::black);
    ASSERT_TRUE(logo.save(dir.filePath(QStringLiteral("logo.png")), "PNG"));
    FakeReceiptPrinter printer(State::Ready);
    saveStoredLogo(printer.name(), {StoredLogoKey, QStringLiteral("abc"), QSize(8, 8), QStringLiteral("/lama.png")});
    printer.closeAfter(600);

    const LogoStored stored = storeLogo(printer.name(), loadPrinterSettings(printer.name()),
                                        dir.filePath(QStringLiteral("logo.png")));
    EXPECT_EQ(stored.sent.outcome.kind, OutcomeKind::Uncertain) << stored.sent.outcome.words().toStdString();
    EXPECT_TRUE(loadPrinterSettings(printer.name()).profile.storedLogo.key.isEmpty());
}

// The logo is kept with the name of the printer that stored it: once "Tes"
// hears another name at the address, receipts send the picture itself
// until it is stored again.
TEST(StoreLogo, IsKeptWithThePrinterThatStoredIt)
{
    PrivateFolders folders{PrivateFolders::Settings | PrivateFolders::Data};
    QTemporaryDir dir;
    const QString logo = dir.filePath(QStringLiteral("logo.png"));
    QImage picture(24, 8, QImage::Format_RGB32);
    picture.fill(Qt::black);
    ASSERT_TRUE(picture.save(logo, "PNG"));
    FakeReceiptPrinter printer(State::Ready);
    printer.setIdentity(0x20, "EPSON", "TM-T20II");
    const auto storeIt = [&] {
        const LogoStored stored = storeLogo(printer.name(), loadPrinterSettings(printer.name()), logo);
        ASSERT_TRUE(stored.sent.outcome.sentWhole()) << stored.sent.outcome.words().toStdString();
        saveStoredLogo(printer.name(), stored.logo);  // the cashier saw it print
    };
    const auto tes = [&] { askPrinter(printer.name(), loadPrinterSettings(printer.name()), true, true); };
    const auto inPrinter = [&] { return storedLogoMatches(loadPrinterSettings(printer.name()).profile.storedLogo, logo); };

    storeIt();
    EXPECT_TRUE(inPrinter());
    tes();
    EXPECT_TRUE(inPrinter()) << "the same printer";
    printer.setIdentity(0x21, "EPSON", "TM-T82");
    tes();
    EXPECT_TRUE(loadPrinterSettings(printer.name()).profile.storedLogo.otherPrinter);
    EXPECT_FALSE(inPrinter()) << "another printer at the address";
    storeIt();
    EXPECT_TRUE(inPrinter()) << "stored again in this one";
}

// A queued job that is gone from its queue when it is followed: whether it
// printed is not known, and the journal says so.
TEST(QueuedJob, AJobGoneFromItsQueueIsUncertainInTheJournal)
{
    PrivateFolders folders{PrivateFolders::Settings | PrivateFolders::Data};
    PrivateCups cups;
    cups.addUnreachableQueue(QStringLiteral("Mati"));
    Journal journal;
    JournalAttempt attempt;
    attempt.printer = QStringLiteral("Mati");
    const StartedEntry started =
        journal.start(attempt, [](const QString&) { return ComposedReceipt{QByteArrayLiteral("Teh\r\n"), {}}; });
    PrintResult queued;
    queued.printer = QStringLiteral("Mati");
    queued.jobId = 987654;  // no such job
    PrintOutcome sent = sentOutcome(queued);
    sent.entry = started.id;
    journal.finish(started.id, sent);
    ASSERT_EQ(journal.entry(*started.id)->outcome, journalWordOf(OutcomeKind::SentUnconfirmed));

    QStringList notes;
    const PrintOutcome ended = followQueuedJob(sent, 10, notes);
    EXPECT_EQ(ended.kind, OutcomeKind::Uncertain) << ended.words().toStdString();
    EXPECT_TRUE(notes.isEmpty()) << notes.join(u'\n').toStdString();
    const std::optional<JournalEntry> settled = journal.entry(*started.id);
    EXPECT_EQ(settled->outcome, journalWordOf(OutcomeKind::Uncertain));
    EXPECT_EQ(settled->message, ended.words());
    // Settled once: a later end never replaces it.
    PrintOutcome later = ended;
    later.kind = OutcomeKind::SentReady;
    journal.settle(later);
    EXPECT_EQ(journal.entry(*started.id)->outcome, journalWordOf(OutcomeKind::Uncertain));
}

}  // namespace

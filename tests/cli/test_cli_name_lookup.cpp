// A printer whose name no name server answers for costs the limit of a
// connect (5 s), not the resolver's own ten seconds, and the cashier reads
// which printer and which name. tolvane-cli runs through tolvane_silent_dns:
// in namespaces of its own with only the loopback, where the name server
// reads every question and answers none.
#include "cli_run.h"
#include "documents/document_files.h"
#include "documents/printer_settings.h"
#include "private_folders.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::HasSubstr;

namespace {

// Not in any hosts file; the final dot keeps it from any search domain.
constexpr const char* Host = "printer.invalid-test.";
// Well under the ten seconds glibc takes (two tries of five) with a name
// server that does not answer.
constexpr qint64 DeadlineMs = 9000;

struct SilentRun {
    CliRun cli;
    qint64 elapsedMs = 0;
    int questions = 0;  // read by the silent name server
};

class CliNameLookup : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ReceiptDocument doc;
        doc.panelTexts[0] = QStringLiteral("Toko Maju\r\nRp 5.000");
        saveDocument(document, doc);
    }

    SilentRun runSilent(const QStringList& arguments)
    {
        QElapsedTimer clock;
        clock.start();
        SilentRun run;
        run.cli = runTolvaneCli(dir.path(), QStringList{dir.path(), QStringLiteral(TOLVANE_CLI)} + arguments,
                                QProcessEnvironment::systemEnvironment(), QStringLiteral(TOLVANE_SILENT_DNS));
        run.elapsedMs = clock.elapsed();
        QFile questions(dir.filePath(QStringLiteral("questions")));
        if (questions.open(QIODevice::ReadOnly)) run.questions = questions.readAll().toInt();
        return run;
    }

    PrivateFolders folders{PrivateFolders::Settings | PrivateFolders::Data};
    QTemporaryDir dir;
    QString document = dir.filePath(QStringLiteral("struk.zqk"));
};

TEST_F(CliNameLookup, UnansweredNameEndsWithinTheConnectLimit)
{
    const QString socketPrinter = QStringLiteral("socket://%1:9100").arg(QLatin1String(Host));
    const QString ippPrinter = QStringLiteral("ipp://%1:631/ipp/print").arg(QLatin1String(Host));
    // Once found to speak IPP, a printer is no longer probed as a receipt
    // printer first: the IPP connection itself looks the name up.
    const QString knownIppPrinter = QStringLiteral("ipp://%1:631/ipp/kasir").arg(QLatin1String(Host));
    PrinterSettings known;
    known.ippChecked = true;
    savePrinterSettings(knownIppPrinter, known);
    struct Case {
        const char* what;
        QStringList arguments;
        QString printer;
        int exitCode;
        const char* outcome;  // besides the lookup's words
    };
    const Case cases[] = {
        {"status of a network printer", {"status", "--printer", socketPrinter}, socketPrinter, 3, ""},
        {"print to a network printer", {"print", document, "--printer", socketPrinter}, socketPrinter, 1,
         "Struk tidak dicetak"},
        {"status of an IPP printer", {"status", "--printer", ippPrinter}, ippPrinter, 3, ""},
        {"print to an IPP printer", {"print", document, "--printer", ippPrinter}, ippPrinter, 1,
         "Struk tidak dicetak"},
        {"status of a known IPP printer", {"status", "--printer", knownIppPrinter}, knownIppPrinter, 3, ""},
        {"print to a known IPP printer", {"print", document, "--printer", knownIppPrinter}, knownIppPrinter, 1,
         "Struk tidak dicetak"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SilentRun run = runSilent(c.arguments);
        if (run.cli.exitCode == 77 && run.cli.err.startsWith("tolvane_silent_dns:"))
            GTEST_SKIP() << "no network and mount namespace of our own: " << run.cli.err.trimmed().toStdString();
        const std::string said = run.cli.err.toStdString();
        EXPECT_EQ(run.cli.exitCode, c.exitCode) << said;
        EXPECT_THAT(said, HasSubstr(QStringLiteral("Printer \"%1\" tidak dapat dihubungi: alamat \"%2\" tidak "
                                                   "ditemukan dalam 5 detik")
                                        .arg(c.printer, QLatin1String(Host))
                                        .toStdString()));
        EXPECT_THAT(said, HasSubstr(c.outcome));
        EXPECT_LT(run.elapsedMs, DeadlineMs);
        // The name was asked for, and only the silent name server heard it.
        EXPECT_GT(run.questions, 0);
    }
}

}  // namespace

// The command line and the printer's settings: job, print, preview and check
// take the printer from --printer or param.cfg and use its paper, character
// table and QR form, which --paper, --code-page and --qr-as-image override;
// check lists the warnings and exits 4 when there are some.
#include "cli_args.h"
#include "cli_job.h"
#include "cli_run.h"
#include "documents/document_files.h"
#include "error_of.h"
#include "hex.h"
#include "documents/printer_settings.h"
#include "private_folders.h"
#include "private_queues.h"
#include "escpos/receipt.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::HasSubstr;

namespace {

class CliSettings : public ::testing::Test {
protected:
    // A settings file of these tests alone, for this process and the
    // tolvane-cli it starts. One for the whole suite: the toolkit finds the
    // settings folder once per process.
    static void SetUpTestSuite()
    {
        folders = new PrivateFolders;
    }
    static void TearDownTestSuite()
    {
        delete folders;
        folders = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        doc.panelTexts[0] = QString::fromUtf8("Café\r\n[QR]ABC[ENDQR]");
        saveDocument(document, doc);
        savePrinterSettings("Kasir", {{PaperDots80mm, CodePage::Wpc1252, true}, StatusReplies::Unknown});
    }
    CliRun cli(const QStringList& arguments) { return runTolvaneCli(dir.path(), arguments); }

    void writeParam(const QByteArray& printer)
    {
        QByteArray param;
        for (int line = 0; line < 19; ++line) param += (line == 18 ? printer : QByteArray()) + "\r\n";
        QFile file(dir.filePath("param.cfg"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(param);
    }

    // The bytes of the document as a fresh program prints it for PROFILE.
    QByteArray expectedBytes(const PrintProfile& profile) const
    {
        Receipt job;
        for (int panel = 1; panel <= 5; ++panel) job.panels.push_back({panelLines(doc.panelTexts[panel - 1]), {}, panel});
        job.profile = profile;
        return receiptBytes(job);
    }

    static inline PrivateFolders* folders = nullptr;
    QTemporaryDir dir;
    QString document = dir.filePath(QStringLiteral("struk.zqk"));
    ReceiptDocument doc;
};

const PrintProfile kasir{PaperDots80mm, CodePage::Wpc1252, true};

}  // namespace

TEST(CliProfileOptions, ParsedForEveryJobCommand)
{
    for (const CliJobCommand command : {CliJobCommand::Job, CliJobCommand::Print, CliJobCommand::Preview, CliJobCommand::Check}) {
        const CliReceiptOptions options = parseJobOptions(
            args({"a.zqk", "--printer", "Kasir 2", "--paper", "80", "--code-page", "858", "--qr-as-image"}), command);
        EXPECT_EQ(options.printer, "Kasir 2");
        EXPECT_EQ(options.paperDots, PaperDots80mm);
        EXPECT_EQ(options.codePage, CodePage::Cp858);
        EXPECT_TRUE(options.qrAsImage);
    }
    const CliReceiptOptions none = parseJobOptions(args({"a.zqk"}), CliJobCommand::Check);
    EXPECT_EQ(none.paperDots, std::nullopt);
    EXPECT_EQ(none.codePage, std::nullopt);
    EXPECT_FALSE(none.qrAsImage);

    struct Case {
        QStringList arguments;
        const char* named;
    };
    const Case cases[] = {
        {{"a.zqk", "--paper", "57"}, "--paper"},
        {{"a.zqk", "--paper", "384"}, "--paper"},
        {{"a.zqk", "--paper"}, "--paper"},
        {{"a.zqk", "--paper", "58", "--paper", "80"}, "--paper"},
        {{"a.zqk", "--code-page", "cp437"}, "--code-page"},
        {{"a.zqk", "--code-page", "UTF8"}, "--code-page"},
        {{"a.zqk", "--code-page", "437", "--code-page", "437"}, "--code-page"},
        {{"a.zqk", "--qr-as-picture"}, "--qr-as-picture"},
        {{"a.zqk", "-o", "x"}, "-o"},
    };
    for (const Case& c : cases)
        EXPECT_THAT(errorOf([&] { parseJobOptions(args(c.arguments), CliJobCommand::Check); }), HasSubstr(c.named))
            << c.arguments.join(' ').toStdString();
}

TEST_F(CliSettings, JobUsesTheSettingsOfItsPrinter)
{
    struct Case {
        const char* name;
        QByteArray paramPrinter;  // empty: no param.cfg
        QStringList options;
        PrintProfile profile;
    };
    const Case cases[] = {
        {"no printer: the defaults", "", {}, {}},
        {"the printer of param.cfg", "Kasir", {}, kasir},
        {"--printer over param.cfg", "Kasir", {"--printer", "Lain"}, {}},
        {"--printer with settings", "", {"--printer", "Kasir"}, kasir},
        {"overrides", "Kasir", {"--paper", "58", "--code-page", "437"}, {PaperDots58mm, CodePage::Cp437, true}},
        {"overrides without a printer", "", {"--paper", "80", "--code-page", "utf8", "--qr-as-image"},
         {PaperDots80mm, CodePage::Utf8AsIs, true}},
    };
    for (const Case& c : cases) {
        QFile::remove(dir.filePath("param.cfg"));
        if (!c.paramPrinter.isEmpty()) writeParam(c.paramPrinter);
        const CliRun run = cli(QStringList{"job", document} + c.options);
        EXPECT_EQ(run.exitCode, 0) << c.name << ": " << run.err.toStdString();
        EXPECT_EQ(run.out, expectedBytes(c.profile)) << c.name;
    }
    // Guards the comparison: the profiles really differ in their bytes.
    EXPECT_TRUE(expectedBytes(kasir).contains(hexBytes("1B 21 00 1B 74 10")));
    EXPECT_FALSE(expectedBytes(kasir).contains(hexBytes("1D 28 6B")));
    EXPECT_TRUE(expectedBytes({}).contains(hexBytes("1D 28 6B 03 00 31 43 08")));
}

TEST_F(CliSettings, PreviewIsAsWideAsThePrintersPaper)
{
    const QString png = dir.filePath("out.png");
    const QString raw = dir.filePath("struk.bin");
    QFile rawFile(raw);
    ASSERT_TRUE(rawFile.open(QIODevice::WriteOnly));
    rawFile.write("Halo\r\n");
    rawFile.close();
    writeParam("Kasir");
    struct Case {
        QStringList arguments;
        int width;
    };
    const Case cases[] = {
        {{"preview", document, "-o", png}, PaperDots80mm},
        {{"preview", document, "-o", png, "--paper", "58"}, PaperDots58mm},
        {{"preview", document, "-o", png, "--width", "384"}, PaperDots58mm},
        {{"preview", document, "-o", png, "--printer", "Lain"}, PaperDots58mm},
        {{"preview", "--raw", raw, "-o", png}, PaperDots80mm},
        {{"preview", "--raw", raw, "-o", png, "--paper", "58"}, PaperDots58mm},
    };
    for (const Case& c : cases) {
        QFile::remove(png);
        const CliRun run = cli(c.arguments);
        EXPECT_EQ(run.exitCode, 0) << c.arguments.join(' ').toStdString() << ": " << run.err.toStdString();
        EXPECT_EQ(QImage(png).width(), c.width) << c.arguments.join(' ').toStdString();
    }
    const CliRun both = cli({"preview", document, "-o", png, "--width", "384", "--paper", "80"});
    EXPECT_EQ(both.exitCode, 2);
    EXPECT_THAT(both.err.toStdString(), HasSubstr("--width dan --paper"));
}

// Text that would not reach the paper is said before paper is used: hidden
// panels 4 to 9 (--panels), panels 10 to 15 without --extra, and a receipt
// with nothing on it.
TEST_F(CliSettings, CheckWarnsOfHiddenTextAndAnEmptyReceipt)
{
    doc.panelTexts[0] = QStringLiteral("Nasi goreng");
    doc.panelTexts[4] = QStringLiteral("Teh manis");
    doc.panelTexts[5] = QStringLiteral(" \r\n ");  // only blanks: nothing to lose
    doc.panelTexts[9] = QStringLiteral("Diskon 10%");
    doc.autoCut = true;  // the receipt's end warns of nothing
    saveDocument(document, doc);
    const QString hidden = QStringLiteral("panel %1 berisi teks tetapi tidak dicetak (panel disembunyikan)\n");
    struct Case {
        QStringList options;
        QString out;
    };
    const Case cases[] = {
        {{}, hidden.arg(10)},
        {{"--panels", "none"}, hidden.arg(5) + hidden.arg(10)},
        {{"--panels", "4-9", "--extra"}, ""},
        {{"--panels", "4,6", "--extra"}, hidden.arg(5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        const CliRun run = cli(QStringList{"check", document} + c.options);
        EXPECT_EQ(QString::fromUtf8(run.out), c.out);
        EXPECT_EQ(run.exitCode, c.out.isEmpty() ? 0 : 4) << run.err.toStdString();
    }

    ReceiptDocument nothing;
    nothing.autoCut = true;
    saveDocument(document, nothing);
    const CliRun empty = cli({"check", document, "--extra"});
    EXPECT_EQ(empty.out, "struk kosong\n");
    EXPECT_EQ(empty.exitCode, 4);
}

TEST_F(CliSettings, CheckListsTheWarningsAndExits4)
{
    doc.panelTexts[1] = QString(40, u'x') + "\r\n\r\n[BAREAN13]5901234123450[ENDBAR]";
    doc.autoCut = true;
    saveDocument(document, doc);

    const CliRun run = cli({"check", document});
    EXPECT_EQ(run.exitCode, 4) << run.err.toStdString();
    EXPECT_EQ(run.err, QByteArray());
    const QStringList lines = QString::fromUtf8(run.out).split('\n');
    ASSERT_EQ(lines.size(), 4) << run.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith(QString::fromUtf8("panel 1, baris 1: karakter di luar ASCII (é)"))) << lines[0].toStdString();
    EXPECT_EQ(lines[1], "panel 2, baris 1: baris 40 karakter, lebih dari 32 yang muat di kertas 58 mm; printer "
                        "melanjutkan sisanya di baris berikutnya");
    EXPECT_EQ(lines[2], "panel 2, baris 3: angka periksa kode batang EAN-13 \"5901234123450\" salah, seharusnya 7; "
                        "printer melewatinya");
    EXPECT_EQ(lines[3], "");

    // On the printer's 80 mm paper in its table, the line and the accent are fine.
    const CliRun onKasir = cli({"check", document, "--printer", "Kasir"});
    EXPECT_EQ(onKasir.exitCode, 4);
    EXPECT_EQ(onKasir.out.count('\n'), 1) << onKasir.out.toStdString();

    doc.panelTexts[1] = QStringLiteral("Terima kasih");
    doc.panelTexts[2].clear();
    saveDocument(document, doc);
    const CliRun clean = cli({"check", document, "--code-page", "1252"});
    EXPECT_EQ(clean.exitCode, 0) << clean.out.toStdString() << clean.err.toStdString();
    EXPECT_EQ(clean.out, QByteArray());
    doc.autoCut = false;
    saveDocument(document, doc);
    const CliRun uncut = cli({"check", document, "--code-page", "1252"});
    EXPECT_EQ(uncut.exitCode, 4);
    EXPECT_EQ(QString::fromUtf8(uncut.out), QStringLiteral("struk berakhir tanpa potong dan tanpa umpan; baris terakhir "
                                                            "tertahan di printer (Seting → Printer: Umpan kertas)\n"));

    const CliRun failed = cli({"check", dir.filePath("tidak-ada.zqk")});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_EQ(failed.out, QByteArray());
    EXPECT_THAT(failed.err.toStdString(), HasSubstr("tidak-ada.zqk"));
    EXPECT_EQ(cli({"check", document, "--paper", "57"}).exitCode, 2) << "a usage error";

    const CliRun help = cli({"--help"});
    EXPECT_THAT(help.out.toStdString(), HasSubstr("check DOKUMEN.zqk"));
    EXPECT_THAT(help.out.toStdString(), HasSubstr("4  pemeriksaan menemukan peringatan (check)"));
    EXPECT_THAT(help.out.toStdString(), HasSubstr("--code-page utf8|437|858|1252"));
}

TEST_F(CliSettings, PrintUsesTheQueuesSettings)
{
    PrivateQueues queues;
    CapturePrinter& printer = queues.printer(QStringLiteral("Kasir"));
    writeParam("Kasir");
    const CliRun run = cli({"print", document});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(printer.waitForOneJob(), expectedBytes(kasir)) << queues.cups.errorLog().toStdString();
    printer.clear();

    // The CUPS default printer's settings, when neither --printer nor param.cfg names one.
    QFile::remove(dir.filePath("param.cfg"));
    queues.cups.setDefault(QStringLiteral("Kasir"));
    ASSERT_EQ(cli({"print", document, "--code-page", "858"}).exitCode, 0);
    EXPECT_EQ(printer.waitForOneJob(), expectedBytes({PaperDots80mm, CodePage::Cp858, true}));
}

// tolvane-cli job and print: a saved document printed with the bytes the
// print command sends after opening it in a freshly started program; bad
// files end in one line on standard error and exit 1, bad arguments in one
// line and exit 2.
#include "cli_run.h"
#include "capture_printer.h"
#include "cli_args.h"
#include "cli_job.h"
#include "documents/document_files.h"
#include "error_of.h"
#include "exit_codes.h"
#include "hex.h"
#include "journal/journal.h"
#include "private_cups.h"
#include "escpos/receipt.h"
#include "tolvane_error.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::HasSubstr;

namespace {

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // ASSERT in a void helper only returns from this helper; the calling test goes on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class CliJob : public ::testing::Test {
protected:
    void SetUp() override
    {
        // One black pixel in the far corner makes the encoder handle the partial last byte and the
        // partial last band.
        QImage image(9, 25, QImage::Format_RGB32);  // past a byte and past a band
        image.fill(Qt::white);
        image.setPixel(8, 24, qRgb(0, 0, 0));
        ASSERT_TRUE(image.save(logo, "PNG"));
        ASSERT_TRUE(image.save(otherLogo, "PNG"));

        // Every panel gets its own text and its own mix of flags, so a wrong panel order or wrong
        // flags would show as a byte difference.
        for (int p = 0; p < PanelCount; ++p) {
            saved.panelTexts[p] = QStringLiteral("Panel %1\r\nRp 5.000").arg(p + 1);
            saved.flags[p] = {p % 2 == 0, p % 3 == 0, p == 4, p == 9, p >= 7};
        }
        saved.autoCut = true;
        // A spacing line of "24" should load as a custom spacing of 24, as expectedJob assumes.
        saved.spacingLine = QStringLiteral("24");
        // The caption holds the logo path after "Logo=", and this path contains a space.
        saved.logoCaption = "Logo=" + logo;
        saveDocument(document, saved);
    }

    CliRun cli(const QStringList& arguments) { return runTolvaneCli(dir.path(), arguments); }

    // The job a fresh program prints: panels 1 to 5 unless told otherwise.
    Receipt expectedJob(std::initializer_list<int> panels) const
    {
        Receipt job;
        // Panel numbers are 1-based, so panel n reads index n - 1 of the saved texts and flags.
        for (int panel : panels) job.panels.push_back({panelLines(saved.panelTexts[panel - 1]), saved.flags[panel - 1]});
        job.spacing = {SpacingChoice::Custom, QStringLiteral("24")};
        job.autoCut = true;
        return job;
    }

    // Static, so it works on any CliRun; the single newline checks that the error is exactly one
    // line.
    static void expectOneErrorLine(const CliRun& run, const QString& naming, int exitCode = exit_code::Failure)
    {
        EXPECT_EQ(run.exitCode, exitCode);
        EXPECT_EQ(run.out, QByteArray());
        EXPECT_EQ(run.err.count('\n'), 1) << run.err.toStdString();
        EXPECT_TRUE(run.err.endsWith('\n'));
        EXPECT_THAT(run.err.toStdString(), HasSubstr(naming.toStdString()));
    }

    QTemporaryDir dir;
    QString document = dir.filePath(QStringLiteral("struk.zqk"));
    QString logo = dir.filePath(QStringLiteral("logo toko.png"));
    QString otherLogo = dir.filePath(QStringLiteral("lain.png"));
    ReceiptDocument saved;
};

}  // namespace

TEST(CliReceiptOptions, ParsesEveryOption)
{
    const CliReceiptOptions job = parseJobOptions(
        args({"a.zqk", "-o", "out.bin", "--panels", "4,6-9", "--extra", "--small-font", "--with-logo"}), CliJobCommand::Job);
    EXPECT_EQ(job.document, "a.zqk");
    EXPECT_EQ(job.output, "out.bin");
    // Entries map to panels 4 to 9 in order, so "4,6-9" leaves only the second entry, panel 5,
    // off.
    EXPECT_EQ(job.choices.shownPanels, (ShownPanels{true, false, true, true, true, true}));
    EXPECT_TRUE(job.choices.extraPanelsShown);
    EXPECT_TRUE(job.choices.smallFont);
    EXPECT_EQ(job.choices.logo, LogoRequest::Document);

    const CliReceiptOptions print = parseJobOptions(args({"--printer", "Kasir 2", "--logo", "l.png", "b.zqk"}), CliJobCommand::Print);
    EXPECT_EQ(print.document, "b.zqk");
    EXPECT_EQ(print.printer, "Kasir 2");
    EXPECT_EQ(print.choices.shownPanels, PanelsShownAtStart);
    EXPECT_FALSE(print.choices.extraPanelsShown);
    EXPECT_EQ(print.choices.logo, LogoRequest::File);
    // A relative --logo is made absolute against the current folder when the options are parsed.
    EXPECT_EQ(print.choices.logoFile, QDir::current().absoluteFilePath("l.png"));
}

TEST(CliReceiptOptions, PanelLists)
{
    struct Case {
        const char* list;
        ShownPanels shown;
    };
    // "none" turns off all optional panels, the order of the list does not matter, and a
    // one-number range like 5-5 is allowed.
    const Case cases[] = {
        {"none", {}},
        {"4", {true, false, false, false, false, false}},
        {"9,4", {true, false, false, false, false, true}},
        {"4-9", {true, true, true, true, true, true}},
        {"5-5,7", {false, true, false, true, false, false}},
    };
    for (const Case& c : cases) EXPECT_EQ(parsePanelList(QString::fromUtf8(c.list)), c.shown) << c.list;

    // The refused lists are: empty, numbers outside 4 to 9, open or reversed ranges, empty items,
    // a wrong separator, words, a trailing space, uppercase NONE, and none mixed with numbers.
    for (const char* bad : {"", "3", "10", "1-3", "4-", "-4", "9-4", "4,,5", "4;5", "empat", "4 ", "NONE", "none,4"})
        EXPECT_THAT(errorOf([&] { parsePanelList(QString::fromUtf8(bad)); }), HasSubstr("--panels")) << '"' << bad << '"';
}

TEST(CliReceiptOptions, BadArgumentsNameTheOption)
{
    struct Case {
        QStringList arguments;
        CliJobCommand command;
        const char* named;
    };
    // The cases cover an unknown option, options with no value, -o given to print, an empty
    // printer name, repeated options, --with-logo together with --logo, two documents, and no
    // document.
    const Case cases[] = {
        {{"a.zqk", "--bold"}, CliJobCommand::Job, "--bold"},
        {{"a.zqk", "--printer"}, CliJobCommand::Job, "--printer"},
        {{"a.zqk", "-o", "x"}, CliJobCommand::Print, "-o"},
        {{"a.zqk", "-o"}, CliJobCommand::Job, "-o"},
        {{"a.zqk", "--panels"}, CliJobCommand::Job, "--panels"},
        {{"a.zqk", "--logo"}, CliJobCommand::Print, "--logo"},
        {{"a.zqk", "--printer", ""}, CliJobCommand::Print, "--printer"},
        {{"a.zqk", "--panels", "4", "--panels", "5"}, CliJobCommand::Job, "--panels"},
        {{"a.zqk", "-o", "x", "-o", "y"}, CliJobCommand::Job, "-o"},
        {{"a.zqk", "--with-logo", "--logo", "l.png"}, CliJobCommand::Job, "--logo"},
        {{"a.zqk", "b.zqk"}, CliJobCommand::Job, "DOKUMEN"},
        {{"--extra"}, CliJobCommand::Job, "dokumen"},
        {{}, CliJobCommand::Print, "dokumen"},
    };
    for (const Case& c : cases)
        EXPECT_THAT(errorOf([&] { parseJobOptions(args(c.arguments), c.command); }), HasSubstr(c.named))
            << c.arguments.join(' ').toStdString();
}

TEST_F(CliJob, BytesAreThoseOfTheFreshlyOpenedDocument)
{
    // familyMember(document, 8) is panel 8's companion file; without it, a fresh load leaves panel
    // 8 empty instead of failing.
    QFile::remove(familyMember(document, 8));  // a fresh program has panel 8 empty
    struct Case {
        const char* name;
        QStringList options;
        Receipt job;
    };
    Receipt shownAndExtra = expectedJob({1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
    // Index 6 of the list 1, 2, 3, 4, 6, 7, 8 is panel 8, so only that panel's lines are cleared.
    shownAndExtra.panels[6].lines.clear();  // panel 8
    Receipt small = expectedJob({1, 2, 3});
    // With --panels none only the fixed panels 1 to 3 remain.
    small.smallFont = true;
    Receipt withDocumentLogo = expectedJob({1, 2, 3, 4, 5});
    withDocumentLogo.pendingLogo = logo;
    Receipt withChosenLogo = expectedJob({1, 2, 3, 4, 5});
    withChosenLogo.pendingLogo = otherLogo;

    const Case cases[] = {
        {"after start-up", {}, expectedJob({1, 2, 3, 4, 5})},
        {"panels 4 and 6 to 9 with the extra window", {"--panels", "4,6-9", "--extra"}, shownAndExtra},
        {"no optional panel, small font", {"--panels", "none", "--small-font"}, small},
        {"the document's logo", {"--with-logo"}, withDocumentLogo},
        {"a chosen logo, relative to the working folder", {"--logo", "lain.png"}, withChosenLogo},
    };
    for (const Case& c : cases) {
        // The expected bytes come from the same receiptBytes the print path uses, built from the
        // Receipt a fresh program would hold.
        const QByteArray expected = receiptBytes(c.job);
        const CliRun toStdout = cli(QStringList{"job", document} + c.options);
        EXPECT_EQ(toStdout.exitCode, 0) << c.name << ": " << toStdout.err.toStdString();
        EXPECT_EQ(toStdout.out, expected) << c.name;

        const QString out = dir.filePath(QStringLiteral("out.bin"));
        const CliRun toFile = cli(QStringList{"job", document, "-o", out} + c.options);
        EXPECT_EQ(toFile.exitCode, 0) << c.name;
        EXPECT_EQ(toFile.out, QByteArray()) << c.name;
        QFile written(out);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_EQ(written.readAll(), expected) << c.name;
    }
    // Guards the comparison itself: the logo and the cut are really there.
    EXPECT_TRUE(receiptBytes(withDocumentLogo).startsWith(hexBytes("1B 40")));
    EXPECT_TRUE(receiptBytes(small).endsWith(hexBytes("1D 56 42 00")));
}

TEST_F(CliJob, FailuresLeaveNoOutputFile)
{
    const QString out = dir.filePath(QStringLiteral("out.bin"));
    struct Case {
        const char* name;
        std::function<void()> prepare;
        QStringList arguments;
        QString naming;
        int exitCode = exit_code::Failure;
    };
    // This copy keeps every panel but has the bare caption "Logo" with no path, so --with-logo has
    // no file to use.
    ReceiptDocument noLogo = saved;
    noLogo.logoCaption = QStringLiteral("Logo");
    const QString bare = dir.filePath(QStringLiteral("polos.zqk"));
    saveDocument(bare, noLogo);
    const QString missing = dir.filePath(QStringLiteral("hilang.png"));

    // The cases break one piece each: a panel file, the document itself with its companions still
    // there, or a short settings file. They also cover a missing logo and a bad option, which
    // exits with Usage instead of Failure.
    const Case cases[] = {
        {"missing panel file", [&] { QFile::remove(familyMember(document, 11)); }, {"job", document, "-o", out},
         familyMember(document, 11)},
        // By the name the user gave, not by the first companion file read.
        {"no such document", [] {}, {"job", dir.filePath("tidak-ada.zqk"), "-o", out},
         '"' + dir.filePath("tidak-ada.zqk") + '"'},
        {"document gone, its companions there", [&] { QFile::remove(document); }, {"job", document, "-o", out},
         '"' + document + '"'},
        {"short settings file", [&] { writeBytes(familyMember(document, 0), "1\r\n0\r\n"); }, {"job", document, "-o", out},
         familyMember(document, 0)},
        {"document without a logo", [] {}, {"job", bare, "--with-logo", "-o", out}, "File logo tidak ada"},
        {"chosen logo missing", [] {}, {"job", document, "--logo", missing, "-o", out}, missing},
        {"bad option", [] {}, {"job", document, "--panels", "2", "-o", out}, "--panels", exit_code::Usage},
    };
    for (const Case& c : cases) {
        // The document is saved again before each case, which undoes the previous case's damage so
        // each case breaks exactly one thing.
        saveDocument(document, saved);
        c.prepare();
        SCOPED_TRACE(c.name);
        expectOneErrorLine(cli(c.arguments), c.naming, c.exitCode);
        EXPECT_FALSE(QFile::exists(out));
    }
}

// One scheduler for the print tests: starting cupsd takes a moment.
class CliPrint : public CliJob {
protected:
    // The suite creates one scheduler and shares it, because starting cupsd takes a moment.
    static void SetUpTestSuite() { cups = new PrivateCups; }
    static void TearDownTestSuite()
    {
        delete cups;
        cups = nullptr;
    }
    void SetUp() override
    {
        CliJob::SetUp();
        // Each test gets a fresh raw queue named Kasir that feeds this test's CapturePrinter port;
        // TearDown removes it so queues do not pile up.
        cups->addRawQueue(QStringLiteral("Kasir"), printer.port());
    }
    void TearDown() override { cups->removeQueue(QStringLiteral("Kasir")); }

    // Titles of the jobs the queue has seen, newest last.
    static QStringList jobTitles(const char* queue)
    {
        QStringList titles;
        for (const SpoolerJob& job : spoolerJobs(queue)) titles << job.title;
        return titles;
    }

    static inline PrivateCups* cups = nullptr;
    CapturePrinter printer;
};

TEST_F(CliPrint, SendsTheJobBytesAsOneRawJob)
{
    const CliRun run = cli({"print", document, "--printer", "Kasir", "--extra"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // --extra adds panels 10 to 15 to the start-up panels 1 to 5, and the whole receipt arrives as
    // one job. The scheduler's error log is printed if it does not.
    EXPECT_EQ(printer.waitForOneJob(), receiptBytes(expectedJob({1, 2, 3, 4, 5, 10, 11, 12, 13, 14, 15})))
        << cups->errorLog().toStdString();
    // The spooler job title is checked only for containing "Tolvane".
    EXPECT_THAT(jobTitles("Kasir").join(',').toStdString(), HasSubstr("Tolvane"));
}

TEST_F(CliPrint, PrinterFromParamFileThenTheDefault)
{
    QByteArray param;
    // The file has 19 CRLF lines and only the 19th holds the printer name, which is read when
    // --printer is absent.
    for (int line = 0; line < 19; ++line) param += (line == 18 ? "Kasir" : "") + QByteArray("\r\n");
    writeBytes(dir.filePath("param.cfg"), param);
    ASSERT_EQ(cli({"print", document}).exitCode, 0);
    EXPECT_EQ(printer.waitForOneJob(), receiptBytes(expectedJob({1, 2, 3, 4, 5})));
    // The capture is emptied so the next waitForOneJob sees only the second print.
    printer.clear();

    param.replace("Kasir", "");
    writeBytes(dir.filePath("param.cfg"), param);
    cups->setDefault(QStringLiteral("Kasir"));
    ASSERT_EQ(cli({"print", document, "--panels", "none"}).exitCode, 0);
    EXPECT_EQ(printer.waitForOneJob(), receiptBytes(expectedJob({1, 2, 3})));
}

TEST_F(CliPrint, FailuresPrintNothing)
{
    expectOneErrorLine(cli({"print", document, "--printer", "Tidak-Ada"}), "Tidak-Ada");

    writeBytes(dir.filePath("param.cfg"), "pendek\r\n");
    // A one-line param.cfg is too short, and the error names the file by its absolute path.
    expectOneErrorLine(cli({"print", document}), QDir(dir.path()).absoluteFilePath("param.cfg"));

    QFile::remove(familyMember(document, 13));
    expectOneErrorLine(cli({"print", document, "--printer", "Kasir"}), familyMember(document, 13));

    // Waiting 3 seconds for a job shows none of the three failures reached the printer, and the
    // queue's job list shows none was even submitted.
    EXPECT_FALSE(printer.waitForJobs(1, 3000));
    EXPECT_EQ(jobTitles("Kasir"), QStringList());
}

// A receipt with nothing to print is refused, sends nothing and takes no
// number, also when its only text is in panels not printed.
TEST_F(CliPrint, EmptyReceiptIsRefused)
{
    // Three ways to be empty: no text at all, only spaces and blank lines in panel 1, and text
    // only in panel 6, which is not printed by default.
    const std::vector<std::pair<int, QString>> rows[] = {
        {},
        {{1, QStringLiteral(" \r\n\r\n")}},
        {{6, QStringLiteral("Teh")}},
    };
    for (const auto& texts : rows) {
        ReceiptDocument doc;
        for (const auto& [panel, text] : texts) doc.panelTexts[panel - 1] = text;
        saveDocument(document, doc);
        expectOneErrorLine(cli({"print", document, "--printer", "Kasir"}), QStringLiteral("Struk tidak dicetak: struk kosong"));
    }
    EXPECT_FALSE(printer.waitForJobs(1, 1000));
    // The journal's newest entries, one per refused print, are read back to check that each
    // refusal was recorded.
    const std::vector<JournalEntry> refused = Journal().list(int(std::size(rows)));
    ASSERT_EQ(refused.size(), std::size(rows));
    for (const JournalEntry& entry : refused) {
        EXPECT_EQ(entry.outcome, journalWordOf(OutcomeKind::NotPrinted));
        // A refused receipt takes no receipt number, so the number field stays empty.
        EXPECT_EQ(entry.number, QString());
    }
}

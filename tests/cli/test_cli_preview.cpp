// tolvane-cli preview: the PNG shows the paper of exactly the bytes that
// "tolvane-cli job" would send, or of any raw stream; bad files end in one
// line naming the file, exit 1 and no picture; bad arguments likewise with
// exit 2.
#include "cli_run.h"
#include "documents/document_files.h"
#include "preview/escpos_renderer.h"
#include "exit_codes.h"
#include "hex.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::HasSubstr;

namespace {

// Each test gets a fresh temporary folder holding struk.zqk, built from doc in SetUp. The preview
// PNG is always written to pratinjau.png in that folder.
class CliPreview : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Panel 1 has two lines with the tengah and gemuk flags, and panel 2 holds a barcode tag.
        // autoCut is set so that the job bytes end with the document's cut setting.
        doc.panelTexts[0] = QStringLiteral("TOKO MAJU\r\n^^^^^^^^");
        doc.flags[0].tengah = true;
        doc.flags[0].gemuk = true;
        doc.panelTexts[1] = QStringLiteral("[BAREAN8]9638507[ENDBAR]");
        doc.panelTexts[9] = QStringLiteral("Panel sepuluh");  // printed only with --extra
        doc.autoCut = true;
        saveDocument(document, doc);
    }

    CliRun cli(const QStringList& arguments) { return runTolvaneCli(dir.path(), arguments); }

    // The picture the renderer draws for what "job" writes with the same options.
    QImage paperOfJob(QStringList jobOptions, int width = PaperDots58mm)
    {
        // Runs "job" with -o into job.bin and draws those bytes with renderPaper at WIDTH (58 mm
        // by default). A preview matches only if it shows exactly the paper of what "job" writes.
        const QString bytes = dir.filePath(QStringLiteral("job.bin"));
        const CliRun job = cli(QStringList{QStringLiteral("job"), document, QStringLiteral("-o"), bytes} + jobOptions);
        EXPECT_EQ(job.exitCode, 0) << job.err.toStdString();
        QFile file(bytes);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return renderPaper(file.readAll(), width).image;
    }

    static void expectSamePicture(const QString& png, const QImage& expected)
    {
        // The PNG on disk is converted to Grayscale8 before it is compared with the renderer's
        // picture. A file that fails to load stops only this helper.
        const QImage actual(png);
        ASSERT_FALSE(actual.isNull()) << png.toStdString();
        EXPECT_EQ(actual.convertToFormat(QImage::Format_Grayscale8), expected);
    }

    // Declared before document and png, whose initialisers call dir.filePath.
    QTemporaryDir dir;
    QString document = dir.filePath(QStringLiteral("struk.zqk"));
    QString png = dir.filePath(QStringLiteral("pratinjau.png"));
    ReceiptDocument doc;
};

TEST_F(CliPreview, DocumentShowsTheBytesTheJobWouldPrint)
{
    struct Case {
        QStringList options;
        int width;
    };
    // The three cases are the defaults, --extra with --panels none, and --width 576 with
    // --small-font rendered at the 80 mm width.
    for (const Case& c : {Case{{}, PaperDots58mm}, Case{{"--extra", "--panels", "none"}, PaperDots58mm},
                          Case{{"--width", "576", "--small-font"}, PaperDots80mm}}) {
        QStringList jobOptions = c.options;
        // "job" is given no width. The arguments "--width" and "576" are dropped, and the width
        // goes to the renderer instead. For example, {"--width", "576", "--small-font"} becomes
        // {"--small-font"} for the job, drawn at PaperDots80mm.
        jobOptions.removeAll(QStringLiteral("--width"));
        jobOptions.removeAll(QStringLiteral("576"));
        const CliRun run = cli(QStringList{QStringLiteral("preview"), document, QStringLiteral("-o"), png} + c.options);
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.err, QByteArray());
        expectSamePicture(png, paperOfJob(jobOptions, c.width));
    }
    // --extra adds panel 10: the paper grows by its line.
    ASSERT_EQ(cli({"preview", document, "-o", png}).exitCode, 0);
    const int without = QImage(png).height();
    // --extra is placed before the document here, so option order is checked as well.
    ASSERT_EQ(cli({"preview", "--extra", document, "-o", png}).exitCode, 0);
    EXPECT_GT(QImage(png).height(), without);
}

TEST_F(CliPreview, RawStreamIsDrawnAsItIs)
{
    // The stream is assembled from hex bytes and plain text and written unchanged. The file name
    // contains a space, so a path with a space must pass through unsplit.
    const QByteArray stream = hexBytes("1B 61 01 1B 21 30") + "Halo\r\n" + hexBytes("1D 56 42 00");
    const QString raw = dir.filePath(QStringLiteral("struk mentah.bin"));
    QFile file(raw);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(stream);
    file.close();
    // --width 576 comes after -o; the expected picture is drawn from the same stream at
    // PaperDots80mm.
    const CliRun run = cli({"preview", "--raw", raw, "-o", png, "--width", "576"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    expectSamePicture(png, renderPaper(stream, PaperDots80mm).image);
}

TEST_F(CliPreview, PaperLongerThanTheLimitIsDrawnWithAWarning)
{
    const QString raw = dir.filePath(QStringLiteral("panjang.bin"));
    QFile file(raw);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A byte group repeated three times after one leading group, long enough that the drawn paper
    // reaches the length limit.
    file.write(hexBytes("1B 33 FF") + hexBytes("1B 64 FF").repeated(3));
    file.close();
    // Reaching the limit is not a failure: the run exits 0 with exactly one warning line, and the
    // picture is cut at MaxPaperLengthDots.
    const CliRun run = cli({"preview", "--raw", raw, "-o", png});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err.count('\n'), 1);
    EXPECT_THAT(run.err.toStdString(), HasSubstr("peringatan"));
    EXPECT_EQ(QImage(png).height(), MaxPaperLengthDots);
}

TEST_F(CliPreview, ErrorsNameTheFileAndLeaveNoPicture)
{
    // Neither of these files exists, and the folder in noFolder is never created, so each case
    // fails before any picture is written.
    const QString missing = dir.filePath(QStringLiteral("tidak ada.bin"));
    const QString noFolder = dir.filePath(QStringLiteral("tidak ada/pratinjau.png"));
    const QString missingDoc = dir.filePath(QStringLiteral("hilang.zqk"));
    struct Case {
        QStringList args;
        QString naming;
        QString output;
        int exitCode;
    };
    const int failure = exit_code::Failure, usage = exit_code::Usage;
    // Each case pairs the words the one line must contain with the file that must not exist
    // afterwards. Usage errors name the option or the missing part, such as "-o" when no output is
    // given, or "--raw" given together with a document.
    const Case cases[] = {
        {{"preview", "--raw", missing, "-o", png}, missing, png, failure},
        {{"preview", missingDoc, "-o", png}, missingDoc, png, failure},
        {{"preview", document, "-o", noFolder}, noFolder, noFolder, failure},
        {{"preview", document}, "-o", png, usage},
        {{"preview", "-o", png}, "DOKUMEN", png, usage},
        {{"preview", document, "-o", png, "--width", "500"}, "--width", png, usage},
        {{"preview", document, "-o", png, "--lebar"}, "preview: --lebar", png, usage},
        {{"preview", "--raw", missing, document, "-o", png}, "--raw", png, usage},
        {{"preview", document, "-o", png, "-o", png}, "-o", png, usage},
    };
    // png is never created in this test, so the existence check shows that a failed run left
    // nothing behind, even when its output path was valid.
    for (const Case& c : cases) {
        const CliRun run = cli(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.args.join(' ').toStdString();
        EXPECT_EQ(run.err.count('\n'), 1) << run.err.toStdString();
        EXPECT_THAT(run.err.toStdString(), HasSubstr(c.naming.toStdString()));
        EXPECT_FALSE(QFile::exists(c.output)) << c.args.join(' ').toStdString();
    }
}

}  // namespace

// tolvane-cli image, run as the real program: the encoder's bytes to standard
// output or to OUT, and on failure exit 1 (2 for wrong arguments), one line
// naming the file, no OUT.
#include "cli_run.h"
#include "escpos/bitmap_encoder.h"
#include "exit_codes.h"
#include "hex.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class CliImage : public ::testing::Test {
protected:
    // Every call runs the image command with the temporary folder as the working folder, so
    // relative paths resolve inside it.
    CliRun cli(const QStringList& args) { return runTolvaneCli(dir.path(), QStringList{"image"} + args); }
    QString picture(const QString& name, int width, int height)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::white);
        // Each row gets one black pixel at (y * 7) % width, so no band of the picture is all
        // white; width must be above zero.
        for (int y = 0; y < height; ++y) image.setPixel((y * 7) % width, y, qRgb(0, 0, 0));
        const QString path = dir.filePath(name);
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }

    QTemporaryDir dir;
};

}  // namespace

TEST_F(CliImage, WritesTheEncoderBytesToStandardOutputOrOut)
{
    const QString file = picture("logo.png", 30, 50);
    // The CLI's bytes are compared with the encoder called directly on the same file, not with a
    // fixed dump.
    const QByteArray expected = ESCPOSPrintBitmap()->RenderBitmap(file);
    // The size ties the output to the 30 × 50 picture: three pieces of 7 + 90 bytes, with 90 = 30
    // × 3, plus 6.
    ASSERT_EQ(expected.size(), 6 + 3 * (7 + 90));

    const CliRun toStdout = cli({file});
    EXPECT_EQ(toStdout.exitCode, 0);
    EXPECT_EQ(toStdout.out, expected);
    EXPECT_EQ(toStdout.err, QByteArray());

    // Both paths are relative and resolve in the working folder that cli sets.
    const CliRun toOut = cli({"logo.png", "-o", "logo.bin"});  // relative to the working folder
    EXPECT_EQ(toOut.exitCode, 0);
    EXPECT_EQ(toOut.out, QByteArray());
    EXPECT_EQ(toOut.err, QByteArray());
    QFile out(dir.filePath("logo.bin"));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), expected);
}

TEST_F(CliImage, FailureGivesOneLineNamingTheFileAndNoOut)
{
    QFile junk(dir.filePath("note.png"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("Ini bukan gambar.\n");
    junk.close();
    QDir(dir.path()).mkdir("folder");

    // Each case must fail before any output is written: a missing path, a file that is not a
    // picture, a folder, and a picture 32768 pixels wide.
    const struct {
        const char* name;
        QString file;
    } cases[] = {
        {"missing", dir.filePath("missing.png")},
        {"not a picture", junk.fileName()},
        {"folder", dir.filePath("folder")},
        {"too wide", picture("wide.png", 32768, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString out = dir.filePath(QStringLiteral("out-%1.bin").arg(c.name));
        const CliRun run = cli({c.file, "-o", out});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.out, QByteArray());
        EXPECT_EQ(run.err.count('\n'), 1) << run.err.toStdString();
        EXPECT_TRUE(run.err.endsWith('\n'));
        // The error names the absolute path even though the CLI got the path as given, so the
        // message is compared with QFileInfo's absolute form.
        EXPECT_TRUE(run.err.contains(QFileInfo(c.file).absoluteFilePath().toUtf8())) << run.err.toStdString();
        EXPECT_FALSE(QFile::exists(out));
    }

    // The parent folder does not exist, so writing fails after the picture has been read.
    const QString unwritable = dir.filePath("no-such-folder/out.bin");
    const CliRun run = cli({picture("fine.png", 2, 2), "-o", unwritable});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err.count('\n'), 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(unwritable.toUtf8())) << run.err.toStdString();
}

TEST_F(CliImage, WrongArgumentsAreRefused)
{
    const QString file = picture("fine.png", 2, 2);
    // The refused argument lists are: nothing, an output with no file, an unknown option, two
    // files, and -o with no value.
    for (const QStringList& args : {QStringList{}, QStringList{"-o", "x.bin"}, QStringList{file, "--lebar"},
                                    QStringList{file, file}, QStringList{file, "-o"}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const CliRun run = cli(args);
        EXPECT_EQ(run.exitCode, exit_code::Usage);
        EXPECT_EQ(run.out, QByteArray());
        EXPECT_EQ(run.err.count('\n'), 1) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("tolvane-cli image FILE [-o OUT]")) << run.err.toStdString();
    }
    // No refused command creates its output file, including the one that named x.bin.
    EXPECT_FALSE(QFile::exists(dir.filePath("x.bin")));
}

// tolvane-cli behaves like a well-mannered Unix tool: --version and --help
// on standard output without a display, usage errors exit 2, and every
// failure is one line on standard error, ours, even when a library under the
// toolkit writes its own note first. And -o OUT writes into what OUT is: a
// FIFO or a device is written into, never replaced by a regular file.
#include "cli_run.h"
#include "documents/document_files.h"
#include "exit_codes.h"
#include "version.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// Reads a whole file so its bytes can be compared. A failed open is recorded as a non-fatal
// failure naming the path, and the empty result then fails the caller's comparison as well.
QByteArray contentOf(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// Creates or truncates PATH and writes BYTES into it. ASSERT_TRUE inside a void helper returns
// only from this helper, so the calling test goes on after a failed open.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Uses lstat, not stat, so a symbolic link is described as the link itself and not its target.
// That is what lets the output tests check that a link given to -o is still a link afterwards.
struct stat statOf(const QString& path)
{
    struct stat info {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
    return info;
}

class CliManners : public ::testing::Test {
protected:
    // Draws a 12 x 30 white picture with one black pixel per row, moving one column right each row
    // and wrapping after column 11 (row 12 is back in column 0). It saves the picture as logo.png
    // and keeps what "image logo.png" prints on standard output. The output tests compare every -o
    // destination against these bytes, so a failure here stops the test before they run.
    void SetUp() override
    {
        QImage image(12, 30, QImage::Format_RGB32);
        image.fill(Qt::white);
        for (int y = 0; y < 30; ++y) image.setPixel(y % 12, y, qRgb(0, 0, 0));
        ASSERT_TRUE(image.save(picture, "PNG"));
        const CliRun run = cli({"image", picture});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        pictureBytes = run.out;
        ASSERT_FALSE(pictureBytes.isEmpty());
    }

    // Every run goes through runTolvaneCli with the fixture's temporary folder as its first
    // argument.
    CliRun cli(const QStringList& arguments) { return runTolvaneCli(dir.path(), arguments); }

    // The failure rule: the given exit code, an empty standard output, and standard error holding
    // exactly one newline-terminated line that begins with the program's own prefix. The newline
    // count catches an extra line from anyone, before or after ours, which the prefix check alone
    // would miss when ours comes first.
    static void expectOneLineOfOurs(const CliRun& run, int exitCode)
    {
        EXPECT_EQ(run.exitCode, exitCode);
        EXPECT_EQ(run.out, QByteArray());
        EXPECT_EQ(run.err.count('\n'), 1) << run.err.toStdString();
        EXPECT_TRUE(run.err.startsWith("tolvane-cli: ")) << run.err.toStdString();
        EXPECT_TRUE(run.err.endsWith('\n'));
    }

    // Declared before picture so it is constructed first. picture's initialiser calls dir.filePath
    // and would use an unconstructed dir if the order were swapped.
    QTemporaryDir dir;
    QString picture = dir.filePath(QStringLiteral("logo.png"));
    QByteArray pictureBytes;  // what "image logo.png" writes
};

}  // namespace

TEST_F(CliManners, VersionAndHelpOnStandardOutputWithoutADisplay)
{
    // Without these variables the program has no display to reach and no runtime folder. --version
    // and --help must still succeed and leave standard error empty.
    QProcessEnvironment noDisplay = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR"}) noDisplay.remove(name);

    const CliRun version = runTolvaneCli(dir.path(), {"--version"}, noDisplay);
    EXPECT_EQ(version.exitCode, exit_code::Success);
    EXPECT_EQ(version.out, QByteArray("Tolvane ") + TolvaneVersion + '\n');
    EXPECT_EQ(version.err, QByteArray());

    // "job --help" checks that help also works after a command name, not only on its own.
    for (const QStringList& args : {QStringList{"--help"}, QStringList{"-h"}, QStringList{"job", "--help"}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const CliRun help = runTolvaneCli(dir.path(), args, noDisplay);
        EXPECT_EQ(help.exitCode, exit_code::Success);
        EXPECT_EQ(help.err, QByteArray());
        const std::string text = help.out.toStdString();
        EXPECT_THAT(text, StartsWith("Pemakaian: tolvane-cli PERINTAH"));
        // Each command form must appear indented by two spaces, and each exit code with its word,
        // so the help text is checked for the full list shown here.
        for (const char* command : {"image FILE", "job DOKUMEN.zqk", "print DOKUMEN.zqk", "preview DOKUMEN.zqk", "preview --raw"})
            EXPECT_THAT(text, HasSubstr(std::string("  ") + command));
        for (const char* code : {"0  berhasil", "1  gagal", "2  argumen salah", "3  status", "4  pemeriksaan"})
            EXPECT_THAT(text, HasSubstr(code));
    }
}

TEST_F(CliManners, UsageErrorsExitTwo)
{
    // With no arguments at all, the usage text goes to standard error rather than standard output
    // and the run exits with the usage code. Several lines are allowed here, unlike the cases
    // below.
    const CliRun none = cli({});
    EXPECT_EQ(none.exitCode, exit_code::Usage);
    EXPECT_EQ(none.out, QByteArray());
    EXPECT_THAT(none.err.toStdString(), StartsWith("Pemakaian: tolvane-cli PERINTAH"));

    struct Case {
        QStringList args;
        const char* saying;  // what the one line must name
    };
    // Covers a command without its document, an option missing its value or unknown to the
    // command, an unknown command and an unknown global option. Each must give one line containing
    // the quoted words.
    const Case cases[] = {
        {{"job"}, "tolvane-cli job DOKUMEN.zqk"},
        {{"print"}, "tolvane-cli print DOKUMEN.zqk"},
        {{"preview"}, "tolvane-cli preview --raw FILE.bin"},
        {{"image"}, "tolvane-cli image FILE"},
        {{"job", "struk.zqk", "-o"}, "-o"},
        {{"job", "struk.zqk", "--tebal"}, "--tebal"},
        {{"cetak", "struk.zqk"}, "perintah tidak dikenal: cetak"},
        {{"--verbose"}, "opsi tidak dikenal: --verbose"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliRun run = cli(c.args);
        expectOneLineOfOurs(run, exit_code::Usage);
        EXPECT_THAT(run.err.toStdString(), HasSubstr(c.saying));
    }
}

// Each as it was found: a damaged PNG made libpng print "libpng error: Read
// Error" straight to file descriptor 2 before our message.
TEST_F(CliManners, EveryFailureIsOneLineOfOurs)
{
    // Keeps the first nine tenths of the saved PNG (a 1000-byte file gives 900 bytes), so the
    // picture data ends early and decoding fails partway.
    QFile whole(picture);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray png = whole.readAll();
    const QString damaged = dir.filePath(QStringLiteral("rusak.png"));
    writeBytes(damaged, png.left(png.size() * 9 / 10));
    // This file is never created; the case checks only how its name is shown. A raw newline would
    // break the one-line rule, so the message must carry it as \x0A.
    const QString lineBreak = dir.filePath(QStringLiteral("dua\nbaris.png"));
    const QString document = dir.filePath(QStringLiteral("struk.zqk"));
    // An empty default document, needed only so that "job" has something to compose when given the
    // damaged logo.
    saveDocument(document, ReceiptDocument{});

    struct Case {
        const char* name;
        QStringList args;
        QString naming;
    };
    const Case cases[] = {
        {"damaged PNG", {"image", damaged}, '"' + damaged + '"'},
        {"damaged PNG as the logo of a job", {"job", document, "--logo", damaged}, '"' + damaged + '"'},
        {"line break in a file name", {"image", lineBreak}, dir.filePath("dua\\x0Abaris.png")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun run = cli(c.args);
        expectOneLineOfOurs(run, exit_code::Failure);
        EXPECT_THAT(run.err.toStdString(), HasSubstr(c.naming.toStdString()));
        EXPECT_FALSE(run.err.contains("libpng")) << run.err.toStdString();
    }
    // A separate run of the first case to check the reason given, beyond the naming checked in the
    // loop.
    EXPECT_THAT(cli({"image", damaged}).err.toStdString(), HasSubstr("tidak dapat dibaca sebagai gambar"));
}

TEST_F(CliManners, OutputIntoFifosLinksAndRegularFiles)
{
    const QString target = dir.filePath(QStringLiteral("lama.bin"));
    const QString fifo = dir.filePath(QStringLiteral("antrian"));
    // The FIFO is created with owner-only permissions inside the temporary folder; failing to make
    // it stops the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // A reader that is there before the writer comes: the bytes wait in the
    // pipe (far less than its buffer) until the test reads them.
    const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    // Reads once, at most 64 KiB, without blocking. If nothing has arrived, the result is a text
    // carrying the errno message, which simply mismatches pictureBytes instead of hanging the
    // test.
    auto readFifo = [reader] {
        QByteArray bytes(1 << 16, '\0');
        const ssize_t n = ::read(reader, bytes.data(), std::size_t(bytes.size()));
        return n < 0 ? QByteArray("(nothing: ") + std::strerror(errno) + ")" : bytes.left(n);
    };

    struct Case {
        const char* name;
        // make runs just before its case's command, so each case prepares its own path. The cases
        // share target and fifo and run in the order listed.
        std::function<QString()> make;  // the path given to -o
        std::function<void()> check;
    };
    const Case cases[] = {
        {"FIFO: a reader gets the bytes, the FIFO stays", [&] { return fifo; },
         [&] {
             EXPECT_EQ(readFifo(), pictureBytes);
             EXPECT_TRUE(S_ISFIFO(statOf(fifo).st_mode));
         }},
        {"symbolic link to the FIFO", [&] {
             // The return value is not checked; if the link is missing, the check below finds no
             // symbolic link.
             QFile::link(fifo, dir.filePath("ke-antrian"));
             return dir.filePath("ke-antrian");
         },
         [&] {
             EXPECT_EQ(readFifo(), pictureBytes);
             // Only the link path is checked here; the bytes have already been read through the
             // FIFO above.
             EXPECT_TRUE(S_ISLNK(statOf(dir.filePath("ke-antrian")).st_mode));
         }},
        {"symbolic link to a regular file: the target is replaced, the link stays", [&] {
             // Resets target to the four bytes "lama" and points a new link at it. After the run,
             // target must hold the picture and the link must remain a link.
             writeBytes(target, "lama");
             QFile::link(target, dir.filePath("ke-lama"));
             return dir.filePath("ke-lama");
         },
         [&] {
             EXPECT_TRUE(S_ISLNK(statOf(dir.filePath("ke-lama")).st_mode));
             EXPECT_EQ(contentOf(target), pictureBytes);
         }},
        // Replaced through a rename, never written into: another hard link to
        // the old file keeps the old bytes.
        {"regular file", [&] {
             // target still holds the picture from the previous case, so it is set back to "lama".
             // ::link fails if the name already exists, so the old name is removed first; that
             // unlink's error is ignored.
             writeBytes(target, "lama");
             ::unlink(QFile::encodeName(dir.filePath("salinan")).constData());
             EXPECT_EQ(::link(QFile::encodeName(target).constData(), QFile::encodeName(dir.filePath("salinan")).constData()), 0);
             return target;
         },
         [&] {
             EXPECT_EQ(contentOf(target), pictureBytes);
             EXPECT_EQ(contentOf(dir.filePath("salinan")), "lama");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same picture is written to each destination, so every check compares against the
        // bytes recorded in SetUp.
        const CliRun run = cli({"image", picture, "-o", c.make()});
        EXPECT_EQ(run.exitCode, exit_code::Success) << run.err.toStdString();
        EXPECT_EQ(run.err, QByteArray());
        c.check();
    }
    ::close(reader);
}

// Copies of /dev/null (1,3) and /dev/full (1,7) made here: run as root,
// "-o /dev/null" once turned /dev/null into a regular file.
TEST_F(CliManners, OutputIntoCharacterDevices)
{
    const QString null = dir.filePath(QStringLiteral("null")), full = dir.filePath(QStringLiteral("full"));
    if (::mknod(QFile::encodeName(null).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "mknod: " << std::strerror(errno) << " (the test must run as root)";
    // On a file system mounted nodev, the node can be created but not used as a device, so the
    // test is skipped rather than failed.
    struct statvfs folder {};
    ASSERT_EQ(::statvfs(QFile::encodeName(dir.path()).constData(), &folder), 0);
    if (folder.f_flag & ST_NODEV) GTEST_SKIP() << dir.path().toStdString() << " is on a file system mounted nodev";
    // full is made only after both skip checks, and its creation is asserted because mknod has
    // already proved to work here.
    ASSERT_EQ(::mknod(QFile::encodeName(full).constData(), S_IFCHR | 0666, makedev(1, 7)), 0);
    ASSERT_TRUE(QFile::link(null, dir.filePath("ke-null")));

    // Checks that the path is still a character device with major 1 and the given minor, so a file
    // left in its place is caught.
    auto expectDevice = [](const QString& path, unsigned minor) {
        const struct stat info = statOf(path);
        EXPECT_TRUE(S_ISCHR(info.st_mode)) << path.toStdString() << " is no longer a character device";
        EXPECT_EQ(info.st_rdev, makedev(1, minor));
    };

    // Writes to the device node directly and then through the symbolic link. After each run, null
    // itself must still be the device with minor 3.
    for (const QString& out : {null, dir.filePath("ke-null")}) {
        SCOPED_TRACE(out.toStdString());
        const CliRun run = cli({"image", picture, "-o", out});
        EXPECT_EQ(run.exitCode, exit_code::Success) << run.err.toStdString();
        EXPECT_EQ(run.err, QByteArray());
        expectDevice(null, 3);
    }
    EXPECT_TRUE(S_ISLNK(statOf(dir.filePath("ke-null")).st_mode));

    // A device that refuses the bytes is a real write error.
    const CliRun run = cli({"image", picture, "-o", full});
    // Writing to the copy of /dev/full must fail as a normal failure: one line that quotes the
    // path, with the device left as it was.
    expectOneLineOfOurs(run, exit_code::Failure);
    EXPECT_THAT(run.err.toStdString(), HasSubstr('"' + full.toStdString() + '"'));
    expectDevice(full, 7);
}

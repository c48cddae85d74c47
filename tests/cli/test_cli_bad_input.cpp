// Bad input stays harmless on the command line: a settings file that is not
// a regular file is neither opened nor replaced, and whatever stops `job`
// stops `check` in the same words.
#include "cli_run.h"
#include "documents/document_files.h"
#include "fake_receipt_printer.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

using ::testing::HasSubstr;

namespace {

class CliBadInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath("config")));
        ASSERT_TRUE(QDir().mkpath(dir.filePath("config/tolvane")));
        doc.panelTexts[0] = QStringLiteral("Toko Maju\r\nRp 5.000");
    }
    void TearDown() override { qunsetenv("XDG_CONFIG_HOME"); }

    // Runs tolvane-cli with a limit: a command that waits on a FIFO fails the
    // test instead of hanging it.
    CliRun cliWithin(int milliseconds, const QStringList& arguments)
    {
        QProcess process;
        process.setWorkingDirectory(dir.path());
        process.start(QStringLiteral(TOLVANE_CLI), arguments);
        const bool finished = process.waitForFinished(milliseconds);
        EXPECT_TRUE(finished) << arguments.join(' ').toStdString() << " still runs";
        if (!finished) {
            process.kill();
            process.waitForFinished();
        }
        return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
    }
    CliRun cli(const QStringList& arguments) { return runTolvaneCli(dir.path(), arguments); }

    // Runs tolvane-cli with ARGUMENTS as bytes, as a shell passes them, in
    // FOLDER (the test's folder when empty): QProcess would turn a byte that is
    // not UTF-8 into U+FFFD on the way.
    CliRun cliBytes(const QByteArrayList& arguments, const QByteArray& folder = {})
    {
        const QByteArray out = QFile::encodeName(dir.filePath("stdout")), err = QFile::encodeName(dir.filePath("stderr"));
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const QByteArray workingFolder = folder.isEmpty() ? QFile::encodeName(dir.path()) : folder;
        posix_spawn_file_actions_addchdir_np(&actions, workingFolder.constData());
        posix_spawn_file_actions_addopen(&actions, 1, out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, err.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        QByteArrayList words = QByteArrayList{TOLVANE_CLI} + arguments;
        std::vector<char*> argv;
        for (QByteArray& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        int status = 0;
        const bool ran = posix_spawn(&pid, TOLVANE_CLI, &actions, nullptr, argv.data(), environ) == 0
                         && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status);
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_TRUE(ran) << words.join(' ').toStdString();
        return {WEXITSTATUS(status), fileBytes(dir.filePath("stdout")), fileBytes(dir.filePath("stderr"))};
    }
    // The names of the files in the test's folder as bytes: Qt's own listing
    // cannot name those that are not UTF-8, nor remove them.
    QByteArrayList namesInFolder()
    {
        QByteArrayList names;
        DIR* folder = ::opendir(QFile::encodeName(dir.path()).constData());
        while (const dirent* entry = folder ? ::readdir(folder) : nullptr)
            if (entry->d_type == DT_REG) names << entry->d_name;
        if (folder) ::closedir(folder);
        return names;
    }
    static QByteArray fileBytes(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    QString document = dir.filePath("struk.zqk");
    QString ini = dir.filePath("config/tolvane/tolvane.ini");
    ReceiptDocument doc;
};

mode_t fileType(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & S_IFMT : 0;
}

}  // namespace

// A status answered by a two-way printer would save what was learned: not
// into a FIFO (which would hang every command) nor over a device.
TEST_F(CliBadInput, SettingsFileThatIsNoRegularFileIsLeftAlone)
{
    saveDocument(document, doc);
    const QString device = dir.filePath("null-device");
    struct Case {
        const char* name;
        std::function<bool()> make;
        mode_t type;
    };
    const Case cases[] = {
        {"fifo", [&] { return ::mkfifo(QFile::encodeName(ini).constData(), 0600) == 0; }, S_IFIFO},
        {"link to a device",
         [&] {
             return ::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0
                    && QFile::link(device, ini);
         },
         S_IFLNK},
    };
    const QString notice = QStringLiteral("tolvane-cli: Pengaturan printer tidak dapat dipakai: \"%1\" bukan file biasa\n").arg(ini);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(ini);
        if (!c.make()) {
            if (::geteuid() == 0) ADD_FAILURE() << "cannot make the " << c.name;
            else std::cout << "[  SKIPPED ] " << c.name << " needs root\n";
            continue;
        }
        FakeReceiptPrinter printer(FakeReceiptPrinter::State::Ready);
        const CliRun status = cliWithin(5000, {"status", "--printer", printer.name()});
        EXPECT_EQ(status.exitCode, 0);
        EXPECT_EQ(status.err, notice.toUtf8());
        EXPECT_EQ(status.out, printer.name().toUtf8() + ": Siap\n");

        const CliRun job = cliWithin(5000, {"job", document, "--printer", printer.name()});
        EXPECT_EQ(job.exitCode, 0);
        EXPECT_EQ(job.err, notice.toUtf8());
        EXPECT_THAT(job.out.toStdString(), HasSubstr("Toko Maju"));
        EXPECT_EQ(fileType(ini), c.type);
    }
    if (fileType(device) == S_IFCHR) {
        EXPECT_EQ(QFileInfo(device).size(), 0);
    }
}

// Whatever makes `job` fail makes `check` fail, exit 1, with the same line.
TEST_F(CliBadInput, CheckFailsWhereJobFails)
{
    const QString notPicture = dir.filePath("bukan-gambar.png");
    {
        QFile file(notPicture);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("root:x:0:0:root:/root:/bin/bash\n");
    }
    struct Case {
        const char* name;
        std::function<void(ReceiptDocument&)> edit;
        std::function<void()> afterSaving;
        const char* failure;  // nullptr: both succeed
    };
    const Case cases[] = {
        {"plain receipt", [](ReceiptDocument&) {}, [] {}, nullptr},
        {"picture tag naming a text file",
         [&](ReceiptDocument& d) { d.panelTexts[1] = "[FILEIMG]" + notPicture + "[ENDIMG]"; }, [] {}, "bukan-gambar.png"},
        {"custom spacing that is no number", [](ReceiptDocument& d) { d.spacingLine = "abc"; }, [] {}, "\"abc\""},
        {"custom spacing with a byte that is not UTF-8", [](ReceiptDocument& d) { d.spacingLine = "6Q0"; },
         [&] {
             QFile settings(document + ".0");
             ASSERT_TRUE(settings.open(QIODevice::ReadWrite));
             const QByteArray damaged = settings.readAll().replace("\r\n6Q0\r\n", "\r\n6\xFF" "0\r\n");
             ASSERT_TRUE(settings.resize(0) && settings.seek(0) && settings.write(damaged) == damaged.size());
         },
         "\"6\\xFF0\""},
        {"QR data longer than a QR code holds",
         [](ReceiptDocument& d) { d.panelTexts[2] = "[QR]" + QString(2332, u'7') + "[ENDQR]"; }, [] {},
         "panel 3, baris 1"},
        {"panel file over 16 MB", [](ReceiptDocument&) {},
         [&] {
             QFile panel(document + ".2");
             ASSERT_TRUE(panel.open(QIODevice::ReadWrite) && panel.resize(17 * 1024 * 1024));
         },
         "terlalu besar (17 MB; paling banyak 16 MB)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReceiptDocument edited = doc;
        edited.autoCut = true;  // the receipt's end warns of nothing
        c.edit(edited);
        saveDocument(document, edited);
        c.afterSaving();
        const CliRun job = cli({"job", document});
        const CliRun check = cli({"check", document});
        if (!c.failure) {
            EXPECT_EQ(job.exitCode, 0) << job.err.toStdString();
            EXPECT_EQ(check.exitCode, 0) << check.err.toStdString();
            continue;
        }
        EXPECT_EQ(job.exitCode, 1);
        EXPECT_THAT(job.err.toStdString(), HasSubstr(c.failure));
        EXPECT_EQ(job.err.count('\n'), 1);
        EXPECT_EQ(check.exitCode, 1);
        EXPECT_EQ(check.err, job.err);
        EXPECT_EQ(check.out, QByteArray());
    }
}

// Messages show what the user typed without harm: control bytes and bytes
// that are not UTF-8 made visible, credentials never echoed, and a raw
// receipt printer named as an IPP printer refused before any HTTP text or
// TLS hello reaches its paper.
TEST_F(CliBadInput, MessagesNameInputWithoutHarm)
{
    saveDocument(document, doc);
    FakeReceiptPrinter raw(FakeReceiptPrinter::State::Ready);
    const QString rawPort = QString::number(raw.port());
    const QByteArray folder = QFile::encodeName(dir.path()) + '/';
    struct Case {
        const char* name;
        QByteArrayList args;
        int exitCode;
        QString shown;
        const char* hidden;  // nullptr: nothing to hide
    };
    const Case cases[] = {
        {"control bytes in a file name", {"job", folder + "a\x01\x1B[2Jb.zqk"}, 1, dir.filePath("a\\x01\\x1B[2Jb.zqk"),
         "\x1B"},
        {"byte FF in a missing document's name", {"job", folder + "kosong\xFF.zqk"}, 1,
         "Dokumen \"" + dir.filePath("kosong\\xFF.zqk") + "\" tidak ditemukan", "\xFF"},
        {"byte FF and a control byte in a missing picture's name", {"image", folder + "gambar\x01\xFF.png"}, 1,
         "File gambar \"" + dir.filePath("gambar\\x01\\xFF.png") + "\" tidak ditemukan", "\xFF"},
        {"byte FF in a missing logo's name", {"job", document.toUtf8(), "--logo", folder + "logo\xFF\xFE.png"}, 1,
         dir.filePath("logo\\xFF\\xFE.png"), "\xFF"},
        {"byte FF in an unknown option", {"check", document.toUtf8(), "--\xFF"}, 2, "--\\xFF", "\xFF"},
        {"bytes that spell the carrier of a byte", {"job", folder + "\xF4\x8F\xBB\xBF.zqk"}, 1,
         dir.filePath("\\xF4\\x8F\\xBB\\xBF.zqk"), "\xBF"},
        {"password in a printer address", {"print", document.toUtf8(), "--printer", "ipp://kasir:rahasia@127.0.0.1:1/ipp/print"}, 1,
         "\"ipp://***@127.0.0.1:1/ipp/print\" tidak sah: alamat printer tidak boleh berisi nama pengguna atau kata sandi",
         "rahasia"},
        {"user in a socket address", {"status", "--printer", "socket://kasir@127.0.0.1:1"}, 1, "socket://***@127.0.0.1:1",
         "kasir@"},
        {"raw printer named by ipp://", {"print", document.toUtf8(), "--printer", ("ipp://127.0.0.1:" + rawPort + "/ipp/print").toUtf8()}, 1,
         "\"ipp://127.0.0.1:" + rawPort + "/ipp/print\" bukan printer IPP (printer struk jaringan biasa: pakai socket://127.0.0.1:"
             + rawPort + ")",
         nullptr},
        {"raw printer named by ipps://", {"status", "--printer", ("ipps://127.0.0.1:" + rawPort + "/ipp/print").toUtf8()}, 1,
         "bukan printer IPP", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun run = cliBytes(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.err.count('\n'), 1) << run.err.toStdString();
        EXPECT_THAT(run.err.toStdString(), HasSubstr(c.shown.toStdString()));
        if (c.hidden) {
            EXPECT_FALSE(run.err.contains(c.hidden)) << run.err.toStdString();
        }
        EXPECT_FALSE(run.err.contains("\xEF\xBF\xBD")) << "U+FFFD in " << run.err.toStdString();
    }
    // The probe is DLE EOT 1 alone, which a receipt printer never prints.
    ASSERT_TRUE(raw.waitForConnections(2));
    EXPECT_TRUE(raw.jobs().empty());
    for (const QByteArray& connection : raw.connections()) EXPECT_EQ(connection, QByteArray("\x10\x04\x01", 3));
}

// A file whose name holds bytes that are not UTF-8 is opened by its real
// name: it is read, checked and printed as its twin with a plain name, and
// an output named so is written under that name.
TEST_F(CliBadInput, FilesNamedWithBytesThatAreNotUtf8AreOpened)
{
    doc.autoCut = true;  // check warns of nothing
    saveDocument(document, doc);
    const QString picture = dir.filePath("logo.png");
    QImage square(16, 16, QImage::Format_RGB32);
    square.fill(Qt::black);
    ASSERT_TRUE(square.save(picture));
    const QByteArray folder = QFile::encodeName(dir.path()) + '/';
    const QByteArray oddDocument = folder + "struk\xFF.zqk", oddPicture = folder + "logo\xFF.png";
    // Hard links: the same bytes under the odd names.
    ASSERT_EQ(::link(QFile::encodeName(picture).constData(), oddPicture.constData()), 0);
    for (const QString& member : QDir(dir.path()).entryList({"struk.zqk*"}, QDir::Files)) {
        const QByteArray odd = oddDocument + QFile::encodeName(member.mid(QStringLiteral("struk.zqk").size()));
        ASSERT_EQ(::link(QFile::encodeName(dir.filePath(member)).constData(), odd.constData()), 0);
    }
    struct Case {
        const char* name;
        QByteArrayList odd;
        QByteArrayList plain;
    };
    const QByteArray plainDocument = document.toUtf8(), plainPicture = picture.toUtf8();
    const Case cases[] = {
        {"job", {"job", oddDocument}, {"job", plainDocument}},
        {"check", {"check", oddDocument}, {"check", plainDocument}},
        {"logo", {"job", plainDocument, "--logo", oddPicture}, {"job", plainDocument, "--logo", plainPicture}},
        {"image", {"image", oddPicture}, {"image", plainPicture}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun odd = cliBytes(c.odd);
        const CliRun plain = cliBytes(c.plain);
        EXPECT_EQ(odd.exitCode, 0) << odd.err.toStdString();
        EXPECT_EQ(odd.err, QByteArray());
        EXPECT_EQ(odd.out, plain.out);
    }

    const QByteArray output = folder + "keluar\xFF.bin";
    ASSERT_EQ(cliBytes({"job", oddDocument, "-o", output}).exitCode, 0);
    const CliRun plainJob = cliBytes({"job", plainDocument});
    struct stat written {};
    ASSERT_EQ(::stat(output.constData(), &written), 0);
    EXPECT_EQ(qsizetype(written.st_size), plainJob.out.size());
    const QByteArrayList names = namesInFolder();
    EXPECT_EQ(std::count_if(names.begin(), names.end(), [](const QByteArray& n) { return n.startsWith("keluar"); }), 1)
        << "a temporary file was left";
    // Written again as QSaveFile would: the old file's mode stays, and a
    // symbolic link stays a link whose target gets the bytes.
    ASSERT_EQ(::chmod(output.constData(), 0640), 0);
    ASSERT_EQ(cliBytes({"job", oddDocument, "-o", output}).exitCode, 0);
    ASSERT_EQ(::stat(output.constData(), &written), 0);
    EXPECT_EQ(written.st_mode & 07777, 0640u);
    const QByteArray link = folder + "tautan\xFF.bin", target = folder + "sasaran\xFF.bin";
    ASSERT_EQ(::symlink("sasaran\xFF.bin", link.constData()), 0);
    ASSERT_EQ(cliBytes({"job", oddDocument, "-o", link}).exitCode, 0);
    ASSERT_EQ(::lstat(link.constData(), &written), 0);
    EXPECT_TRUE(S_ISLNK(written.st_mode));
    ASSERT_EQ(::stat(target.constData(), &written), 0);
    EXPECT_EQ(qsizetype(written.st_size), plainJob.out.size());
    ::unlink(link.constData());

    FakeReceiptPrinter printer(FakeReceiptPrinter::State::Ready);
    const CliRun print = cliBytes({"print", oddDocument, "--printer", printer.name().toUtf8()});
    EXPECT_EQ(print.exitCode, 0) << print.err.toStdString();
    ASSERT_EQ(printer.jobs().size(), 1u);
    EXPECT_TRUE(printer.jobs().front().contains("Toko Maju"));

    // Relative names in a working folder whose own name is not UTF-8.
    const QByteArray oddFolder = folder + "toko\xE9";
    ASSERT_EQ(::mkdir(oddFolder.constData(), 0700), 0);
    QByteArrayList linked{"logo.png"};
    ASSERT_EQ(::link(QFile::encodeName(picture).constData(), (oddFolder + "/logo.png").constData()), 0);
    for (const QString& member : QDir(dir.path()).entryList({"struk.zqk*"}, QDir::Files)) {
        linked << QFile::encodeName(member);
        ASSERT_EQ(::link(QFile::encodeName(dir.filePath(member)).constData(), (oddFolder + '/' + linked.back()).constData()), 0);
    }
    const CliRun relative = cliBytes({"job", "struk.zqk", "--logo", "logo.png"}, oddFolder);
    EXPECT_EQ(relative.exitCode, 0) << relative.err.toStdString();
    EXPECT_EQ(relative.out, cliBytes({"job", plainDocument, "--logo", plainPicture}).out);
    const CliRun missing = cliBytes({"job", "struk.zqk", "--logo", "hilang.png"}, oddFolder);
    EXPECT_NE(missing.exitCode, 0);
    EXPECT_THAT(missing.err.toStdString(), HasSubstr("/toko\\xE9/hilang.png"));
    const CliRun relativePrint = cliBytes({"print", "struk.zqk", "--printer", printer.name().toUtf8()}, oddFolder);
    EXPECT_EQ(relativePrint.exitCode, 0) << relativePrint.err.toStdString();
    for (const QByteArray& name : linked) ::unlink((oddFolder + '/' + name).constData());
    ::rmdir(oddFolder.constData());

    for (const QByteArray& name : namesInFolder())
        if (name.contains('\xFF')) ::unlink((folder + name).constData());
}

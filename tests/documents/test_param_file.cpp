// param.cfg: line 18 is the printer, every other line passes through, and no
// failure can leave the file damaged.
#include "error_of.h"
#include "file_fixtures.h"
#include "documents/param_file.h"
#include "documents/text_file.h"
#include "tolvane_error.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

using ::testing::HasSubstr;

namespace {

// Builds COUNT lines "baris 0", "baris 1", and so on, each ended by CR LF, with index 18 replaced
// by LINE18. With COUNT 19 the printer line comes last: crLfLines(19, "X") ends in "baris
// 17\r\nX\r\n".
QByteArray crLfLines(int count, const QByteArray& line18)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i) bytes += (i == 18 ? line18 : "baris " + QByteArray::number(i)) + "\r\n";
    return bytes;
}

// Each test gets a fresh temporary folder, and path() with no argument names the param file inside
// it.
class ParamFile : public ::testing::Test {
protected:
    QString path(const QString& name = ParamFileName) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

}  // namespace

TEST_F(ParamFile, ReadsLine18AsGivenWithAnyLineEnd)
{
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // These are the same 19 lines with LF only, with CR only, and with the final CR LF chopped
    // off. The reader must split on every line-end style and must not need a break after the last
    // line.
    QByteArray lf = crLfLines(19, "Kasir-58 ");
    lf.replace("\r\n", "\n");
    QByteArray cr = crLfLines(19, "Kasir-58 ");
    cr.replace("\r\n", "\r");
    QByteArray noLastBreak = crLfLines(19, "Kasir-58 ");
    noLastBreak.chop(2);
    const Case cases[] = {{"CR LF", crLfLines(19, "Kasir-58 ")}, {"LF", lf}, {"CR", cr}, {"last line unended", noLastBreak}};
    for (const Case& c : cases) {
        writeBytes(path(), c.bytes);
        const QStringList lines = readParamFile(path());
        // Each case gives nineteen lines: a final break adds no empty twentieth line, and an
        // unended last line still counts.
        EXPECT_EQ(lines.size(), 19) << c.name;
        EXPECT_EQ(printerFromParam(lines, path()), "Kasir-58 ") << c.name;  // no trimming
        // The bytes on disk are compared with what was written, so reading alone never rewrites or
        // normalises the line ends.
        EXPECT_EQ(readBytes(path()), c.bytes) << c.name << ": reading never writes";
    }
}

TEST_F(ParamFile, ByteOrderMarksAreDroppedAndNeverWrittenBack)
{
    // One mark, or several stacked by an editor that adds one on each save:
    // none belongs to line 0, and what is written back reads the same again.
    const QByteArray mark("\xEF\xBB\xBF");
    for (int marks : {1, 2, 3}) {
        writeBytes(path(), mark.repeated(marks) + crLfLines(19, "Kasir"));
        const QStringList lines = readParamFile(path());
        EXPECT_EQ(lines.value(0), "baris 0") << marks << " marks";
        writeParamFile(path(), lines);
        EXPECT_EQ(readBytes(path()), crLfLines(19, "Kasir")) << marks << " marks";
        EXPECT_EQ(readParamFile(path()), lines) << marks << " marks";
    }
}

TEST_F(ParamFile, ChoosingAPrinterChangesOnlyLine18)
{
    // Thirty lines whose index 18 is empty, so printerFromParam yields "". The lines after index
    // 18 show that nothing past the printer line moves.
    const QByteArray before = crLfLines(30, "");
    writeBytes(path(), before);

    const QStringList lines = readParamFile(path());
    EXPECT_EQ(printerFromParam(lines, path()), "");
    writeParamFile(path(), withPrinter(lines, QStringLiteral("Kasir Ü"), path()));

    QByteArray expected = before;
    expected.replace("baris 17\r\n\r\n", "baris 17\r\nKasir \xC3\x9C\r\n");
    EXPECT_EQ(readBytes(path()), expected);
    EXPECT_EQ(snapshot(dir.path()).keys(), QStringList{ParamFileName}) << "no temporary left behind";
}

TEST_F(ParamFile, ShortFileNamesFileAndIndex18)
{
    writeBytes(path(), crLfLines(18, ""));
    const QStringList lines = readParamFile(path());
    for (const std::string& message : {errorOf([&] { printerFromParam(lines, path()); }),
                                       errorOf([&] { withPrinter(lines, QStringLiteral("P"), path()); })}) {
        EXPECT_THAT(message, HasSubstr(fullName(path()).toStdString()));
        EXPECT_THAT(message, HasSubstr("18"));
    }
}

TEST_F(ParamFile, UnreadableFilesAreErrorsNamingThem)
{
    // Three names that cannot be read as a text file: one with nothing behind it, a folder and a
    // FIFO.
    QDir(dir.path()).mkdir(QStringLiteral("folder"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path(QStringLiteral("fifo"))).constData(), 0600), 0);
    for (const QString& name : {QStringLiteral("missing.cfg"), QStringLiteral("folder"), QStringLiteral("fifo")}) {
        // A FIFO without a writer would block a plain open: this must return.
        EXPECT_THAT(errorOf([&] { readParamFile(path(name)); }), HasSubstr(fullName(path(name)).toStdString())) << name.toStdString();
    }
}

TEST_F(ParamFile, FailedWriteKeepsTheOldFile)
{
    // The printer becomes "Baru" and a 4096-character line is appended, so the new content is far
    // larger than the old.
    const QByteArray before = crLfLines(19, "Lama");
    writeBytes(path(), before);
    QStringList lines = withPrinter(readParamFile(path()), QStringLiteral("Baru"), path());
    lines.append(QString(4096, u'x'));  // more than the file may grow to below

    const std::string message = [&] {
        // The limit admits the old file's size plus 100 bytes, so the new content cannot be
        // written in full and the write fails partway.
        FileSizeLimit limit(before.size() + 100);
        return errorOf([&] { writeParamFile(path(), lines); });
    }();
    EXPECT_THAT(message, HasSubstr(fullName(path()).toStdString()));
    // Afterwards the folder must hold exactly the param file with its old bytes, with neither a
    // partial file nor any other file.
    EXPECT_EQ(snapshot(dir.path()), (QMap<QString, QByteArray>{{ParamFileName, before}}));
}

TEST_F(ParamFile, WriteIntoAFolderThatCannotHoldItFails)
{
    // "plain" is a regular file, so "plain/param.cfg" has no folder to live in. A folder is then
    // made under the param file's own name, so both targets must fail.
    writeBytes(path(QStringLiteral("plain")), "x");
    const QString inFile = path(QStringLiteral("plain/param.cfg"));
    QDir(dir.path()).mkdir(ParamFileName);
    for (const QString& target : {inFile, path()})
        EXPECT_THAT(errorOf([&] { writeParamFile(target, {QStringLiteral("a")}); }),
                    HasSubstr(fullName(target).toStdString()));
    // Neither failed write may replace the folder or touch the file "plain".
    EXPECT_TRUE(QFileInfo(path()).isDir());
    EXPECT_EQ(readBytes(path(QStringLiteral("plain"))), "x");
}

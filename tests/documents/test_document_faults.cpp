// Receipt documents and param.cfg against a disk that refuses (a read-only
// folder, a full file system, files the user may not write) and against
// families damaged by hand. A failed save leaves every byte on disk as it
// was and names the file; a failed open names the file or the missing line.
#include "error_of.h"
#include "documents/document_files.h"
#include "file_fixtures.h"
#include "documents/param_file.h"
#include "private_mounts.h"
#include "unprivileged_user.h"
#include "documents/text_file.h"
#include "tolvane_error.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::HasSubstr;
using PrivateMounts::fillUp;
using PrivateMounts::Mount;

namespace {

// How a message names a file: in full, in quotes (so that "x.zqk.1" is not
// taken for a part of "x.zqk.10").
std::string quoted(const QString& path) { return ('"' + fullName(path) + '"').toStdString(); }

ReceiptDocument documentOf(char fill, qsizetype panelSize)
{
    ReceiptDocument doc;
    for (int p = 0; p < PanelCount; ++p) doc.panelTexts[p] = QString(panelSize, QLatin1Char(fill)) + QString::number(p);
    doc.flags[2].tebal = true;
    doc.autoCut = true;
    doc.spacingLine = QStringLiteral("90");
    return doc;
}

QByteArray crLfFile(const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines) bytes += line.toUtf8() + "\r\n";
    return bytes;
}

class DocumentFaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = dir.filePath(QStringLiteral("toko"));
        ASSERT_TRUE(QDir().mkpath(folder));
    }
    QString doc() const { return folder + QStringLiteral("/struk.zqk"); }
    QString member(int index) const { return familyMember(doc(), index); }

    QTemporaryDir dir;
    QString folder;  // where the family lives; a mount may cover it
};

}  // namespace

// ---- saves that the disk refuses ----

TEST_F(DocumentFaults, SaveRefusedByTheFileSystemKeepsEveryByte)
{
    if (!PrivateMounts::available()) GTEST_SKIP() << PrivateMounts::SkipReason;
    const ReceiptDocument small = documentOf('a', 20);
    struct Case {
        const char* name;
        // Makes the fault over the folder, after the old family (if any) is saved.
        std::function<std::optional<Mount>(const QString& folder)> before;  // mount before the old save
        std::function<std::optional<Mount>(const QString& folder)> after;    // mount after it
        bool oldFamily;
        ReceiptDocument next;
        bool firstWriteFails;  // then the document file itself is named
    };
    auto none = [](const QString&) { return std::optional<Mount>(); };
    const Case cases[] = {
        {"folder read-only", none, [](const QString& folder) { return std::optional(Mount::readOnly(folder)); }, true,
         documentOf('b', 20), true},
        // 17 small files take 17 pages of 4 KiB; 15 panels of 16 KiB cannot follow.
        {"disk full half-way", [](const QString& folder) { return std::optional(Mount::tmpfs(folder, "size=256k")); },
         none, true, documentOf('b', 16 * 1024), false},
        {"disk full before the save",
         [](const QString& folder) { return std::optional(Mount::tmpfs(folder, "size=128k")); },
         [](const QString& folder) {
             fillUp(folder + QStringLiteral("/pengisi"));
             return std::optional<Mount>();
         },
         true, documentOf('b', 20), true},
        // The folder and the old family take 18 inodes; one is left.
        {"no inode left", [](const QString& folder) { return std::optional(Mount::tmpfs(folder, "nr_inodes=19")); },
         none, true, documentOf('b', 20), true},
        {"disk full, no old family",
         [](const QString& folder) { return std::optional(Mount::tmpfs(folder, "size=64k")); }, none, false,
         documentOf('b', 16 * 1024), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        std::optional<Mount> first = c.before(folder);
        ASSERT_TRUE(!first || first->ok()) << "mount failed";
        if (c.oldFamily) saveDocument(doc(), small);
        std::optional<Mount> second = c.after(folder);
        ASSERT_TRUE(!second || second->ok()) << "mount failed";
        const auto before = snapshot(folder);

        const std::string message = errorOf([&] { saveDocument(doc(), c.next); });
        // Whichever member filled the disk, its name begins with the document's.
        EXPECT_THAT(message, HasSubstr(c.firstWriteFails ? quoted(doc()) : fullName(doc()).toStdString()));
        EXPECT_EQ(snapshot(folder), before) << "no byte changed, no temporary left";
    }
}

// As a user without write access (root passes over permission bits, so
// these run as nobody): the save refuses before it moves anything.
TEST_F(DocumentFaults, SaveOverMembersWithoutWriteAccess)
{
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::permissions(dir.path()) | QFileDevice::ExeOther));
    ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::Permissions(0x7777)));
    struct Case {
        const char* name;
        QList<int> readOnly;  // members made read-only; -1 the document file
        bool folderReadOnly;
        int named;
    };
    const Case cases[] = {
        {"every member", {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, false, -1},
        {"only the settings file", {0}, false, 0},
        {"only panel 15", {15}, false, 15},
        {"the folder", {}, true, -1},
    };
    int number = 0;
    for (const Case& c : cases) {
        // A folder of the user's own, so that the user may change its mode.
        const QString own = folder + QStringLiteral("/kasus%1").arg(++number);
        const QString document = own + QStringLiteral("/struk.zqk");
        const std::string outcome = asUnprivilegedUser([&] {
            QDir().mkpath(own);
            saveDocument(document, documentOf('a', 20));
            for (int index : c.readOnly)
                QFile::setPermissions(index < 0 ? document : familyMember(document, index),
                                      QFileDevice::ReadOwner | QFileDevice::ReadOther);
            if (c.folderReadOnly) QFile::setPermissions(own, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
            const auto before = snapshot(own);
            const std::string message = errorOf([&] { saveDocument(document, documentOf('b', 20)); });
            return message + (snapshot(own) == before ? "\nunchanged" : "\nCHANGED");
        });
        const QString named = c.named < 0 ? document : familyMember(document, c.named);
        EXPECT_THAT(outcome, HasSubstr(quoted(named))) << c.name;
        EXPECT_THAT(outcome, HasSubstr("\nunchanged")) << c.name;
    }
}

// ---- opens of damaged families ----

TEST_F(DocumentFaults, EachRequiredFileMissingIsNamed)
{
    for (int index = 0; index <= PanelCount; ++index) {
        if (index == 8 || index == 9) continue;  // optional
        saveDocument(doc(), documentOf('a', 5));
        ASSERT_TRUE(QFile::remove(member(index)));
        EXPECT_THAT(errorOf([&] { readDocument(doc()); }), HasSubstr(quoted(member(index)))) << index;
    }
    saveDocument(doc(), documentOf('a', 5));
    QFile::remove(doc());
    EXPECT_EQ(errorOf([&] { readDocument(doc()); }), "(no error)") << "the document file itself is never read";
}

TEST_F(DocumentFaults, DamagedContent)
{
    const QStringList good = documentSettings(documentOf('a', 5));
    const QByteArray tenMegabytes(10 << 20, 'x');
    QStringList nul = good;
    nul[0] = QStringLiteral("1") + QChar(0);
    nul[47] = QStringLiteral("Logo=a") + QChar(0) + QStringLiteral("b");
    QByteArray invalidUtf8 = crLfFile(good);
    invalidUtf8.replace("\r\n90\r\n", "\r\n9\xFF\r\n");

    struct Case {
        const char* name;
        int member;
        QByteArray content;
        // What the open must say ("" when it must succeed) and, when it
        // succeeds, a check of what it read.
        std::string error;
        std::function<void(const ReceiptDocument&)> check;
    };
    const Case cases[] = {
        {"empty settings file", 0, {}, "indeks 0", {}},
        {"settings file of a byte-order mark only", 0, "\xEF\xBB\xBF", "indeks 0", {}},
        {"settings file of 10 MB on one line", 0, tenMegabytes, "indeks 1", {}},
        {"settings file with 14 MB after its 78 lines", 0, crLfFile(good) + tenMegabytes + "\r\n" + tenMegabytes.left(4 * 1024 * 1024), "",
         [](const ReceiptDocument& d) {
             EXPECT_TRUE(d.flags[2].tebal);
             EXPECT_EQ(d.spacingLine, "90");
         }},
        {"NUL bytes in the settings file", 0, crLfFile(nul), "",
         [](const ReceiptDocument& d) {
             EXPECT_FALSE(d.flags[0].tebal) << "\"1\\0\" is not \"1\"";
             EXPECT_EQ(d.logoCaption.size(), 8);
         }},
        {"invalid UTF-8 in the settings file", 0, invalidUtf8, "",
         // The byte is kept, and shown as it is.
         [](const ReceiptDocument& d) { EXPECT_EQ(visibleText(d.spacingLine), QStringLiteral("9\\xFF")); }},
        {"NUL bytes in a panel", 3, QByteArray("a\0b\r\n\0", 6), "",
         [](const ReceiptDocument& d) { EXPECT_EQ(d.panelTexts[2], QString::fromUtf8("a\0b\r\n\0", 6)); }},
        // Bytes of another code page: each shows as a replacement character,
        // the text around them is whole.
        {"panel in another code page", 4, "Rp 5.000 \x96 caf\xE9\r\nbaris 2", "",
         [](const ReceiptDocument& d) { EXPECT_EQ(d.panelTexts[3], QStringLiteral("Rp 5.000 \uFFFD caf\uFFFD\r\nbaris 2")); }},
        {"panel of 10 MB", 12, tenMegabytes, "",
         [&](const ReceiptDocument& d) { EXPECT_EQ(d.panelTexts[11].size(), tenMegabytes.size()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        saveDocument(doc(), documentOf('a', 5));
        writeBytes(member(c.member), c.content);
        ReceiptDocument opened;
        const std::string message = errorOf([&] { applyOpened(readDocument(doc()), opened); });
        if (c.error.empty()) {
            ASSERT_EQ(message, "(no error)");
            c.check(opened);
        } else {
            EXPECT_THAT(message, HasSubstr(quoted(member(c.member))));
            EXPECT_THAT(message, HasSubstr(c.error));
        }
    }
}

// ---- param.cfg ----

TEST_F(DocumentFaults, ParamFileThatCannotBeWrittenStaysAsItWas)
{
    if (!PrivateMounts::available()) GTEST_SKIP() << PrivateMounts::SkipReason;
    const QString param = folder + u'/' + ParamFileName;
    QStringList old;
    for (int i = 0; i < 19; ++i) old << QStringLiteral("baris %1").arg(i);
    const QStringList chosen = withPrinter(old, QStringLiteral("Dapur"), param);

    struct Case {
        const char* name;
        std::function<Mount(const QString& param)> fault;
    };
    const Case cases[] = {
        {"folder read-only", [&](const QString&) { return Mount::readOnly(folder); }},
        // The temporary beside it can be written, the move over it cannot.
        {"the file itself read-only", [](const QString& p) { return Mount::readOnly(p); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        writeParamFile(param, old);
        const auto before = snapshot(folder);
        const Mount mount = c.fault(param);
        ASSERT_TRUE(mount.ok());
        EXPECT_THAT(errorOf([&] { writeParamFile(param, chosen); }), HasSubstr(quoted(param)));
        EXPECT_EQ(snapshot(folder), before);
    }

    // A full disk: the old file is whole, no temporary is left.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const Mount small = Mount::tmpfs(folder, "size=64k");
    ASSERT_TRUE(small.ok());
    writeParamFile(param, old);
    fillUp(folder + QStringLiteral("/pengisi"));
    const auto before = snapshot(folder);
    EXPECT_THAT(errorOf([&] { writeParamFile(param, chosen + QStringList(QString(8192, u'x'))); }),
                HasSubstr(quoted(param)));
    EXPECT_EQ(snapshot(folder), before);
}

TEST_F(DocumentFaults, ReadOnlyParamFileForAUser)
{
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::permissions(dir.path()) | QFileDevice::ExeOther));
    ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::Permissions(0x7777)));
    const QString param = folder + u'/' + ParamFileName;
    const std::string outcome = asUnprivilegedUser([&] {
        QStringList lines;
        for (int i = 0; i < 19; ++i) lines << QStringLiteral("baris %1").arg(i);
        writeParamFile(param, lines);
        QFile::setPermissions(param, QFileDevice::ReadOwner | QFileDevice::ReadOther);
        const auto before = snapshot(folder);
        const std::string message = errorOf([&] { writeParamFile(param, withPrinter(lines, "Dapur", param)); });
        return message + (snapshot(folder) == before ? "\nunchanged" : "\nCHANGED");
    });
    EXPECT_THAT(outcome, HasSubstr(quoted(param)));
    EXPECT_THAT(outcome, HasSubstr("\nunchanged"));
}

TEST_F(DocumentFaults, HugeParamFile)
{
    const QString param = folder + u'/' + ParamFileName;
    const QByteArray tenMegabytes(10 << 20, 'x');
    QByteArray bytes;
    for (int i = 0; i < 18; ++i) bytes += "baris\r\n";
    writeBytes(param, bytes + "Kasir\r\n" + tenMegabytes + "\r\n");
    const QStringList lines = readParamFile(param);
    EXPECT_EQ(printerFromParam(lines, param), "Kasir");
    writeParamFile(param, withPrinter(lines, QStringLiteral("Dapur"), param));
    EXPECT_EQ(readBytes(param), bytes + "Dapur\r\n" + tenMegabytes + "\r\n") << "every other line passes through";

    writeBytes(param, tenMegabytes);
    const std::string message = errorOf([&] { printerFromParam(readParamFile(param), param); });
    EXPECT_THAT(message, HasSubstr(quoted(param)));
    EXPECT_THAT(message, HasSubstr("18"));
}

int main(int argc, char** argv)
{
    PrivateMounts::enter();  // before any thread exists
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

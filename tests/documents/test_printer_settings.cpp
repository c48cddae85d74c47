// Per-printer settings: kept apart for each printer name, whatever characters
// it holds, and unknown values fall back to the defaults.
#include "documents/printer_settings.h"
#include "private_folders.h"

#include "tolvane_error.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

using ::testing::HasSubstr;

namespace {

// The settings file is tolvane/tolvane.ini under the folder that PrivateFolders gives. iniPath is
// its encoded form, for the POSIX calls below.
class PrinterSettingsFile : public ::testing::Test {
protected:
    PrivateFolders folders;
    QDir config{folders.settings()};
    QString ini = config.filePath("tolvane/tolvane.ini");
    QByteArray iniPath = QFile::encodeName(ini);
};

// lstat makes a symbolic link report its own type rather than its target's, and a path with
// nothing at it gives 0.
mode_t fileType(const QByteArray& path)
{
    struct stat info {};
    return ::lstat(path.constData(), &info) == 0 ? info.st_mode & S_IFMT : 0;
}

}  // namespace

TEST_F(PrinterSettingsFile, EachPrinterKeepsItsOwnGroup)
{
    // The names include a colon, slashes and a space. Only names[1] is saved, so every other name
    // must still load the defaults.
    const QString names[] = {"Kasir58", "socket://127.0.0.1:9100", "/dev/usb/lp0",
                             "ipp://127.0.0.1:631/printers/Kasir", "Kasir 80 mm"};
    PrinterSettings wide;
    wide.profile = {PaperDots80mm, CodePage::Cp858, true};
    wide.statusReplies = StatusReplies::Answers;
    wide.serialBaud = 115200;

    savePrinterSettings(names[1], wide);
    EXPECT_EQ(loadPrinterSettings(names[1]), wide);
    for (const QString& other : {names[0], names[2], names[3], names[4]})
        EXPECT_EQ(loadPrinterSettings(other), PrinterSettings{}) << other.toStdString();
    // QSettings reads '/' in a key as a group separator, so a device path must turn into a group
    // name without one, or it would nest groups.
    EXPECT_FALSE(printerSettingsGroup(names[2]).contains('/'));
}

TEST_F(PrinterSettingsFile, UnknownValuesReadAsDefaults)
{
    {
        // Writes straight into the file through QSettings under the organisation and application
        // name "tolvane", bypassing savePrinterSettings, so each value can be one that function
        // would never write.
        QSettings file(QSettings::IniFormat, QSettings::UserScope, "tolvane", "tolvane");
        file.beginGroup(printerSettingsGroup("Kasir58"));
        file.setValue("paperDots", 500);
        file.setValue("codePage", "866");
        file.setValue("statusReplies", "kadang");
        file.setValue("baudRate", 14400);  // a speed no terminal is set to
    }
    // Every value written here is unknown, so the whole group loads as the defaults.
    EXPECT_EQ(loadPrinterSettings("Kasir58"), PrinterSettings{});
}

TEST(CodePageNames, RoundTripAndRejectUnknown)
{
    // Every code page in the table must come back from its own name. "850" and an empty name are
    // not names in the table.
    for (const CodePageRow& row : CodePages) EXPECT_EQ(codePageFromName(codePageName(row.page)), row.page);
    EXPECT_FALSE(codePageFromName("850"));
    EXPECT_FALSE(codePageFromName(""));
}

// Whatever stands in the settings file's place that is not a regular file is
// neither opened (a FIFO would hang the program) nor replaced (a device would
// be destroyed); the program goes on with the defaults and says why.
TEST_F(PrinterSettingsFile, OnlyARegularFileIsReadOrWritten)
{
    ASSERT_TRUE(QDir().mkpath(config.filePath("tolvane")));
    const QByteArray device = QFile::encodeName(config.filePath("device"));
    struct Case {
        const char* name;
        std::function<bool()> make;  // false: cannot be made here
        mode_t type;                 // what must still stand at the file's path
    };
    const Case cases[] = {
        {"fifo", [&] { return ::mkfifo(iniPath.constData(), 0600) == 0; }, S_IFIFO},
        {"folder", [&] { return QDir().mkdir(ini); }, S_IFDIR},
        {"socket",
         [&] {
             // Binding a Unix socket to the path leaves a socket file there. The path must leave
             // room in sun_path for the terminating zero, which the zeroed address supplies.
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             if (std::size_t(iniPath.size()) >= sizeof address.sun_path) return false;
             std::copy(iniPath.begin(), iniPath.end(), address.sun_path);
             const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
             ::close(fd);
             return bound;
         },
         S_IFSOCK},
        {"link to a device",
         [&] {
             // The null device's numbers, made in the test's own folder.
             return ::mknod(device.constData(), S_IFCHR | 0666, makedev(1, 3)) == 0
                    && ::symlink(device.constData(), iniPath.constData()) == 0;
         },
         S_IFLNK},
    };
    // An 80 mm setting, so that an attempted save has something to write.
    PrinterSettings wide;
    wide.profile.paperDots = PaperDots80mm;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::unlink(iniPath.constData());
        ::rmdir(iniPath.constData());
        // Making a FIFO, folder or socket needs no privilege, but a device node may. A failed make
        // is accepted, and its case skipped, only for a user that is not root.
        if (!c.make()) {
            EXPECT_NE(::geteuid(), 0u) << "only a user without root may lack " << c.name;
            continue;
        }
        // The refusal quotes the path and says it is not a regular file, and the notice shown to
        // the user is that same text.
        EXPECT_EQ(settingsFileRefusal(),
                  QStringLiteral("Pengaturan printer tidak dapat dipakai: \"%1\" bukan file biasa").arg(ini));
        EXPECT_EQ(settingsFileNotice(), settingsFileRefusal());
        // Loading gives the defaults, saving throws, and learning a printer's status replies must
        // not write either. Afterwards the object at the path must still be of the type the case
        // made.
        EXPECT_EQ(loadPrinterSettings("Kasir58"), PrinterSettings{});
        EXPECT_THROW(savePrinterSettings("Kasir58", wide), TolvaneError);
        PrinterStatus answered;
        answered.known = true;
        learnStatusReplies("socket://127.0.0.1:9100", answered);
        EXPECT_EQ(fileType(iniPath), c.type);
    }
    // When the device node could be made, it must still be a character device and report a size of
    // 0 after all of the above.
    if (fileType(device) == S_IFCHR) {
        EXPECT_EQ(QFileInfo(QFile::decodeName(device)).size(), 0);
    }
}

TEST_F(PrinterSettingsFile, ALinkToARegularFileIsFollowed)
{
    // A regular file elsewhere in the settings folder, reached only through a symbolic link at the
    // settings file's path.
    ASSERT_TRUE(QDir().mkpath(config.filePath("tolvane")));
    const QString target = config.filePath("elsewhere.ini");
    ASSERT_TRUE(QFile(target).open(QIODevice::WriteOnly));
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), iniPath.constData()), 0);
    PrinterSettings wide;
    wide.profile.paperDots = PaperDots80mm;

    // A link to a regular file draws no notice.
    EXPECT_EQ(settingsFileNotice(), QString());
    savePrinterSettings("Kasir80", wide);
    EXPECT_EQ(loadPrinterSettings("Kasir80"), wide);
    // The link stays a link after the save, and the value lands in the target, where PaperDots80mm
    // is stored as 576.
    EXPECT_EQ(fileType(iniPath), mode_t(S_IFLNK));
    EXPECT_EQ(QSettings(target, QSettings::IniFormat).value("Kasir80/paperDots"), "576");
}

// A damaged value is named and its default used; groups and keys of other
// programs or later versions survive a save.
TEST_F(PrinterSettingsFile, DamagedValuesAreNamedAndUnknownGroupsKept)
{
    ASSERT_TRUE(QDir().mkpath(config.filePath("tolvane")));
    QFile file(ini);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Kasir58 mixes two damaged values with a valid code page. The second group is a printer name
    // in percent-escaped form, Dapur's value holds a tab and a newline, and Laci is a group this
    // program does not use.
    file.write("[Kasir58]\npaperDots=abc\nqrAsImage=banana\ncodePage=858\n"
               "[socket%253A%252F%252Fkasir%253A9100]\nbaudRate=12\n"
               "[Dapur]\npaperDots=\"5\\t7\\n6\"\n"
               "[Laci]\nbuka=ya\n");
    file.close();

    const QString notice = settingsFileNotice();
    EXPECT_THAT(notice.toStdString(), HasSubstr(ini.toStdString()));
    for (const char* named : {"nilai \"abc\" untuk kunci Kasir58/paperDots diabaikan",
                              "nilai \"banana\" untuk kunci Kasir58/qrAsImage diabaikan",
                              "nilai \"12\" untuk kunci socket://kasir:9100/baudRate diabaikan",
                              "nilai \"5\\x097\\x0A6\" untuk kunci Dapur/paperDots diabaikan"})
        EXPECT_THAT(notice.toStdString(), HasSubstr(named));
    // The valid code page goes unmentioned, and the notice stays on one line.
    EXPECT_FALSE(notice.contains("858"));
    EXPECT_FALSE(notice.contains('\n'));

    // Damage falls back key by key: Kasir58 keeps its valid code page 858 while its damaged keys
    // take their defaults.
    PrinterSettings expected;
    expected.profile.codePage = CodePage::Cp858;
    EXPECT_EQ(loadPrinterSettings("Kasir58"), expected);

    // Saving another printer rewrites the file, and the unknown group Laci must still be in it.
    savePrinterSettings("Kasir80", expected);
    EXPECT_EQ(QSettings(ini, QSettings::IniFormat).value("Laci/buka"), "ya");
}

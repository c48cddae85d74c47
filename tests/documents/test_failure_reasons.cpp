// Our messages end with the library's reason for a failure, and that reason
// is Indonesian too: real failures of file writes and reads, and the table
// behind them.
#include "documents/document_files.h"
#include "error_of.h"
#include "file_fixtures.h"
#include "system_reason.h"
#include "documents/text_file.h"

#include <QTemporaryDir>
#include <cerrno>
#include <gtest/gtest.h>

namespace {

struct ReasonCase {
    const char* name;
    int errnum;
    const char* indonesian;
};

TEST(FailureReasons, EveryCommonReasonHasItsIndonesianText)
{
    const ReasonCase cases[] = {
        {"permission", EACCES, "Izin ditolak"},
        {"missing", ENOENT, "File atau folder tidak ada"},
        {"full disk", ENOSPC, "Ruang pada perangkat habis"},
        {"read-only", EROFS, "Sistem file hanya-baca"},
        {"too large", EFBIG, "File terlalu besar"},
    };
    for (const ReasonCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(systemReason(c.errnum).toStdString(), c.indonesian);
        // Qt's file classes give the C library's text (some in their own English).
        EXPECT_EQ(libraryReason(QString::fromLocal8Bit(std::strerror(c.errnum))).toStdString(), c.indonesian);
    }
    EXPECT_EQ(libraryReason(QStringLiteral("Permission denied")).toStdString(), "Izin ditolak");
    EXPECT_EQ(systemReason(9999).toStdString(), "Kesalahan sistem nomor 9999");
    // A reason that is no library text stays as it is.
    EXPECT_EQ(libraryReason(QStringLiteral("File tujuan sudah ada")).toStdString(), "File tujuan sudah ada");
}

TEST(FailureReasons, MessagesOfRealFailuresEndInIndonesian)
{
    QTemporaryDir dir;
    const QString missingFolder = dir.filePath(QStringLiteral("tidak-ada/struk.txt"));
    EXPECT_PRED2([](const std::string& m, const std::string& end) { return m.ends_with(end); },
                 errorOf([&] { writeWholeFile(missingFolder, "isi"); }), ": File atau folder tidak ada");

    ReceiptDocument doc;
    EXPECT_PRED2([](const std::string& m, const std::string& end) { return m.ends_with(end); },
                 errorOf([&] { saveDocument(dir.filePath(QStringLiteral("tidak-ada/struk.zqk")), doc); }),
                 ": File atau folder tidak ada");

    // A disk that is full for this process: the write stops with EFBIG.
    const QString big = dir.filePath(QStringLiteral("besar.txt"));
    std::string message;
    {
        FileSizeLimit limit(4);
        message = errorOf([&] { writeWholeFile(big, QByteArray(64, 'x')); });
    }
    EXPECT_TRUE(message.ends_with(": File terlalu besar")) << message;
}

}  // namespace

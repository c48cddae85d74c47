// The logo kept in the printer: the exact bytes that store and test it, the
// 11 bytes a receipt sends instead of its bit image while the file is the one
// stored, and the bit image again once the file changed.
#include "escpos/bitmap_encoder.h"
#include "escpos/receipt.h"
#include "escpos/stored_logo.h"
#include "hex.h"
#include "tolvane_error.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A 10 x 3 picture: a row crosses a byte, and no row reads the same mirrored.
QImage picture10x3()
{
    const char* rows[] = {"#........#", ".#......#.", "##########"};
    QImage image(10, 3, QImage::Format_RGB32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 10; ++x) image.setPixel(x, y, rows[y][x] == '#' ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    return image;
}

TBitmapData blank(int width, int height)
{
    TBitmapData dots;
    dots.Width = std::int16_t(width);
    dots.Height = std::int16_t(height);
    dots.Dots.assign(std::size_t(width) * std::size_t(height), 0);
    return dots;
}

class StoredLogoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(picture10x3().save(logo, "PNG"));
    }
    QTemporaryDir dir;
    const QString logo = dir.filePath("logo.png");
};

TEST_F(StoredLogoTest, UploadIsTheDefinitionUnderTLThenATestPrint)
{
    const QByteArray expected = hexBytes("1B 40"
                                         " 1D 28 4C 11 00 30 43 30 54 4C 01 0A 00 03 00 31 80 40 40 80 FF C0"
                                         " 1D 28 4C 06 00 30 45 54 4C 01 01 0D 0A 1B 64 03");
    EXPECT_EQ(storedLogoUpload(dotMask(loadPicture(logo)), logo), expected);
}

// The body from m on counts 11 + rows x bytes; past 65,535 the four-byte
// form carries it. Taller than 2304 dots is refused, naming the file.
TEST_F(StoredLogoTest, LargeLogosTakeTheLongFormAndTallOnesAreRefused)
{
    const QByteArray shortForm = storedLogoUpload(blank(2048, 255), logo);
    EXPECT_EQ(shortForm.mid(2, 7), hexBytes("1D 28 4C 0B FF 30 43"));
    EXPECT_EQ(shortForm.size(), 2 + 5 + 65291 + 11 + 5);
    const QByteArray longForm = storedLogoUpload(blank(2048, 256), logo);
    EXPECT_EQ(longForm.mid(2, 20), hexBytes("1D 38 4C 0B 00 01 00 30 43 30 54 4C 01 00 08 00 01 31 00 00"));
    EXPECT_EQ(longForm.size(), 2 + 7 + 65547 + 11 + 5);

    EXPECT_NO_THROW(storedLogoUpload(blank(8, MaxStoredLogoHeight), logo));
    try {
        storedLogoUpload(blank(8, MaxStoredLogoHeight + 1), logo);
        ADD_FAILURE() << "a logo of 2305 dots was accepted";
    } catch (const TolvaneError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("logo.png"))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("2304"))) << e.message().toStdString();
    }
}

// The printer keeps the logo while the file's SHA-256 is the one stored:
// the bands give way to 11 bytes between the same spacings. A changed file,
// another key, another printer at the address or nothing stored sends the
// bit image.
TEST_F(StoredLogoTest, ReceiptSendsTheStoredLogoOnlyWhileTheFileIsUnchanged)
{
    const QString hash = fileSha256(logo);
    ASSERT_EQ(hash.size(), 64);
    EXPECT_EQ(hash, hash.toLower());
    const StoredLogo stored{StoredLogoKey, hash, QSize(10, 3), logo};
    const QByteArray bitImage = ESCPOSPrintBitmap()->RenderBitmap(logo);

    auto logoWrites = [&](const StoredLogo& inPrinter) {
        Receipt job;
        job.pendingLogo = logo;
        job.profile.storedLogo = inPrinter;
        MemoryOutput out;
        writeReceipt(job, out);
        return std::vector<QByteArray>(out.writes.begin(), out.writes.begin() + 2);
    };
    EXPECT_EQ(logoWrites(stored),
              (std::vector<QByteArray>{hexBytes("1B 40"), hexBytes("1B 33 18 1D 28 4C 06 00 30 45 54 4C 01 01 1B 33 1E")}));
    EXPECT_EQ(logoWrites({}), (std::vector<QByteArray>{hexBytes("1B 40"), bitImage}));
    EXPECT_EQ(logoWrites({QStringLiteral("AB"), hash, QSize(10, 3), logo}), (std::vector<QByteArray>{hexBytes("1B 40"), bitImage}));
    // Stored in the printer that was at the address before this one.
    EXPECT_EQ(logoWrites({StoredLogoKey, hash, QSize(10, 3), logo, true}), (std::vector<QByteArray>{hexBytes("1B 40"), bitImage}));

    QImage changed = picture10x3();
    changed.setPixel(0, 1, qRgb(0, 0, 0));
    ASSERT_TRUE(changed.save(logo, "PNG"));
    EXPECT_NE(fileSha256(logo), hash);
    EXPECT_EQ(logoWrites(stored),
              (std::vector<QByteArray>{hexBytes("1B 40"), ESCPOSPrintBitmap()->RenderBitmap(logo)}));
    EXPECT_EQ(fileSha256(dir.filePath("missing.png")), QString());
}

}  // namespace

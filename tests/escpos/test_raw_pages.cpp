// The raw test receipt and the raw picture page, byte for byte.
#include "hex.h"
#include "escpos/raw_pages.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

QImage blackLeftColumns(int width, int height, int blackColumns)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < blackColumns; ++x) image.setPixel(x, y, qRgb(0, 0, 0));
    return image;
}

}  // namespace

TEST(PrinterTestReceipt, TitleNameTimeThenCut)
{
    const QDateTime when(QDate(2026, 3, 7), QTime(8, 5, 9));
    EXPECT_EQ(printerTestReceipt(QStringLiteral("Kasir Å"), when),
              hexBytes("1B 40 1B 61 01 1B 21 08") + "Tes printer Tolvane\r\n" + hexBytes("1B 21 00")
                  + "Kasir \xC3\x85\r\n" + "07-03-2026 08:05:09\r\n" + hexBytes("1B 61 00 1D 56 42 00"));
}

// One black column two dots wide: one band, the top 24 rows of the column
// all set, centred; then the cut, or without it a feed past the tear bar of
// at least 4 lines.
TEST(RawPicturePage, CentredBitImageThenCutOrFeed)
{
    const QByteArray image = hexBytes("1B 40 1B 61 01 1B 33 18 1B 2A 21 02 00 FF FF FF FF FF FF 0D 0A 1B 33 1E 1B 61 00");
    const QImage picture = blackLeftColumns(2, 24, 2);
    EXPECT_EQ(rawPicturePage(picture, 384, false), image + hexBytes("1B 64 04"));
    EXPECT_EQ(rawPicturePage(picture, 384, false, 3), image + hexBytes("1B 64 04"));
    EXPECT_EQ(rawPicturePage(picture, 384, false, 7), image + hexBytes("1B 64 07"));
    EXPECT_EQ(rawPicturePage(picture, 384, true, 7), image + hexBytes("1D 56 42 00"));
}

// A picture wider than the paper keeps its leftmost paper-width columns: the
// band is exactly as wide as the paper, and the black stripe beyond it is
// gone while the one inside stays.
TEST(RawPicturePage, WiderPictureIsCutToThePaper)
{
    struct Case {
        int width;
        int paperDots;
        int bandWidth;
    };
    for (const Case c : {Case{600, 384, 384}, Case{600, 576, 576}, Case{300, 384, 300}}) {
        QImage picture = blackLeftColumns(c.width, 10, 1);
        for (int y = 0; y < 10; ++y) picture.setPixel(c.width - 1, y, qRgb(0, 0, 0));  // last column black too
        const QByteArray page = rawPicturePage(picture, c.paperDots, false);
        const QByteArray header = hexBytes("1B 2A 21") + char(c.bandWidth & 0xFF) + char(c.bandWidth >> 8);
        ASSERT_EQ(page.indexOf(header), 8) << c.width << " on " << c.paperDots;
        const QByteArray columns = page.mid(13, 3 * c.bandWidth);
        EXPECT_EQ(columns.left(3), hexBytes("FF C0 00"));
        const bool lastKept = c.bandWidth == c.width;
        EXPECT_EQ(columns.right(3), lastKept ? hexBytes("FF C0 00") : hexBytes("00 00 00")) << c.width;
        EXPECT_EQ(page.size(), 5 + 3 + 5 + 3 * c.bandWidth + 2 + 3 + 3 + 3);
    }
}

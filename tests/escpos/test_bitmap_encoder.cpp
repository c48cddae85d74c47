// The raster image encoder: exact bytes for small pictures, band layout over
// many sizes, the extended-precision luminance, the picture formats and
// every way a picture can fail to load.
#include "escpos/bitmap_encoder.h"
#include "hex.h"
#include "tolvane_error.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// A picture of the given size with every pixel set to COLOUR, alpha included.
QImage filled(int width, int height, QRgb colour)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// Paints the listed rows of a white picture black.
QImage blackRows(int width, int height, std::initializer_list<int> rows)
{
    QImage image = filled(width, height, qRgb(255, 255, 255));
    for (int y : rows)
        for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb(0, 0, 0));
    return image;
}

// The picture is converted to RGBA8888 before dotMask, and encodeBitImage turns the resulting mask
// into printer bytes.
QByteArray encode(const QImage& image)
{
    return encodeBitImage(dotMask(image.convertToFormat(QImage::Format_RGBA8888)));
}

// Each call makes a new encoder, whereas EncoderRendersASecondPictureAfresh reuses one.
QByteArray render(const QString& fileName)
{
    return ESCPOSPrintBitmap()->RenderBitmap(fileName);
}

class PictureFiles : public ::testing::Test {
protected:
    // Writes the picture in FORMAT and fails the test if Qt cannot, but returns the path either
    // way.
    QString save(const QString& name, const QImage& image, const char* format)
    {
        const QString path = dir.filePath(name);
        QImageWriter writer(path, format);
        EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
        return path;
    }
    // Writes raw bytes under NAME, for files that hold no valid picture.
    QString saveBytes(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // Encodes the picture as PNG in memory, for the base64 texts and the truncated file.
    static QByteArray pngBytes(const QImage& image)
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return buffer.data();
    }

    QTemporaryDir dir;
};

}  // namespace

// Every encoding opens with 1B 33 18 and closes with 1B 33 1E, the line-spacing bytes. Between
// them each band is 1B 2A 21, the width low byte first, three bytes per column and 0D 0A. Row y of
// a band sets bit 7 − y mod 8 of byte y / 8, so row 0 gives 80 00 00, row 9 gives 00 40 00 and row
// 23 gives 00 00 01.
TEST(BitmapEncoder, SmallPicturesGiveExactBytes)
{
    const struct {
        const char* name;
        QImage image;
        const char* bytes;
    } cases[] = {
        {"one black pixel", filled(1, 1, qRgb(0, 0, 0)), "1B 33 18 | 1B 2A 21 01 00 80 00 00 0D 0A | 1B 33 1E"},
        {"two by twenty-five black, second band one real row", filled(2, 25, qRgb(0, 0, 0)),
         "1B 33 18 | 1B 2A 21 02 00 FF FF FF FF FF FF 0D 0A | 1B 2A 21 02 00 80 00 00 80 00 00 0D 0A | 1B 33 1E"},
        {"top row prints first", blackRows(1, 2, {0}), "1B 33 18 | 1B 2A 21 01 00 80 00 00 0D 0A | 1B 33 1E"},
        {"bottom row of two", blackRows(1, 2, {1}), "1B 33 18 | 1B 2A 21 01 00 40 00 00 0D 0A | 1B 33 1E"},
        {"row 9 is bit 6 of the middle byte", blackRows(1, 24, {9}), "1B 33 18 | 1B 2A 21 01 00 00 40 00 0D 0A | 1B 33 1E"},
        {"row 23 is bit 0 of the last byte", blackRows(1, 24, {23}), "1B 33 18 | 1B 2A 21 01 00 00 00 01 0D 0A | 1B 33 1E"},
        {"row 24 opens the second band", blackRows(1, 26, {24}),
         "1B 33 18 | 1B 2A 21 01 00 00 00 00 0D 0A | 1B 2A 21 01 00 80 00 00 0D 0A | 1B 33 1E"},
        {"white gives a blank band", filled(1, 1, qRgb(255, 255, 255)), "1B 33 18 | 1B 2A 21 01 00 00 00 00 0D 0A | 1B 33 1E"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(encode(c.image), hexBytes(c.bytes));
    }

    // Three columns with only the middle one black give the column groups 000000, 800000 and
    // 000000.
    QImage columns = filled(3, 1, qRgb(255, 255, 255));
    columns.setPixel(1, 0, qRgb(0, 0, 0));
    EXPECT_EQ(encode(columns), hexBytes("1B 33 18 | 1B 2A 21 03 00 00 00 00 80 00 00 00 00 00 0D 0A | 1B 33 1E"))
        << "columns go left to right";
}

TEST(BitmapEncoder, EmptyPictureGivesOnlyTheLineSpacings)
{
    // A null picture, or a mask with a height but no columns, gives only the two line-spacing
    // sequences and no band.
    EXPECT_EQ(encodeBitImage(dotMask(QImage())), hexBytes("1B 33 18 1B 33 1E"));
    TBitmapData noColumns;
    noColumns.Height = 5;
    EXPECT_EQ(encodeBitImage(noColumns), hexBytes("1B 33 18 1B 33 1E"));
}

TEST(BitmapEncoder, BandsFollowTheLengthFormulaForManySizes)
{
    // All black, so every real row is a 1 bit and every padding row a 0 bit.
    const QSize sizes[] = {{1, 1},  {8, 23},  {8, 24},   {8, 25},  {9, 47}, {3, 48},
                           {3, 49}, {255, 2}, {256, 1},  {300, 30}, {576, 73}, {384, 384}};
    for (const QSize size : sizes) {
        const int w = size.width(), h = size.height();
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(w).arg(h).toStdString());
        const QByteArray bytes = encode(filled(w, h, qRgb(0, 0, 0)));

        // The height rounds up to whole 24-row bands, so 25 rows make 2 bands and the second holds
        // 1 real row.
        const int bands = (h + 23) / 24;
        // The 6 bytes are the two line-spacing sequences. Each band adds 3 header bytes, 2 width
        // bytes, 3 bytes per column and 2 line-end bytes, so 8×25 gives 6 + 2 × (7 + 24) = 68.
        ASSERT_EQ(bytes.size(), 6 + bands * (7 + 3 * w));
        QByteArray expected = hexBytes("1B 33 18");
        for (int band = 0; band < bands; ++band) {
            const int rows = std::min(24, h - 24 * band);
            // For 24 rows, ~0u << 8 is FFFFFF00 and gives FF FF FF. For 1 row, ~0u << 31 is
            // 80000000 and gives 80 00 00. Here rows always lies between 1 and 24.
            const quint32 mask = ~0u << (32 - rows);  // the top ROWS of 24 bits, at bits 31..8
            expected += hexBytes("1B 2A 21") + char(w & 0xFF) + char(w >> 8);
            const char column[] = {char(mask >> 24), char(mask >> 16), char(mask >> 8)};
            for (int x = 0; x < w; ++x) expected.append(column, 3);
            expected += hexBytes("0D 0A");
        }
        expected += hexBytes("1B 33 1E");
        EXPECT_EQ(bytes, expected);
    }
    // 300 is 0x012C, so the width goes out as 2C 01, low byte first.
    EXPECT_EQ(encode(filled(300, 30, qRgb(0, 0, 0))).mid(3, 5), hexBytes("1B 2A 21 2C 01")) << "300 columns";
}

// The encoder works band by band on the picture as decoded; its bytes are
// those of the whole picture converted to 32-bit pixels at once.
TEST(BitmapEncoder, BandByBandEncodingEqualsTheWholePictureInEveryPixelFormat)
{
    const QImage::Format formats[] = {QImage::Format_Mono,     QImage::Format_MonoLSB,   QImage::Format_Indexed8,
                                      QImage::Format_Grayscale8, QImage::Format_Grayscale16, QImage::Format_RGB32,
                                      QImage::Format_ARGB32,   QImage::Format_ARGB32_Premultiplied,
                                      QImage::Format_RGB888,   QImage::Format_RGBA64,    QImage::Format_RGBA8888};
    const QSize sizes[] = {{1, 1}, {7, 23}, {13, 24}, {9, 25}, {33, 71}};
    for (const QSize size : sizes) {
        // Colours around the threshold and a few transparent pixels.
        QImage colours(size, QImage::Format_ARGB32);
        // A fixed linear congruential sequence, so every run draws the same pixels.
        quint32 noise = 12345;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                noise = noise * 1103515245u + 12345u;
                // Grey runs from 100 to 155 and green anywhere from 0 to 255, so pixels fall on
                // both sides of the thresholds. Alpha is 0 when the top four bits are 0, about one
                // pixel in sixteen.
                const int grey = 100 + int((noise >> 16) % 56);
                colours.setPixel(x, y, qRgba(grey, (grey + int(noise >> 8)) & 0xFF, grey, (noise >> 28) == 0 ? 0 : 255));
            }
        for (const QImage::Format format : formats) {
            const QImage picture = colours.convertToFormat(format);
            // Both the default threshold and 140 are checked, so the threshold must reach the
            // band-by-band path as well.
            for (const std::int32_t threshold : {C_DEFAULT_THRESHOLD, std::int32_t(140)}) {
                SCOPED_TRACE(QStringLiteral("%1x%2 format %3 threshold %4")
                                 .arg(size.width()).arg(size.height()).arg(int(format)).arg(threshold).toStdString());
                // pictureBitImage takes the picture in its own format, and its result must equal
                // that of converting the whole picture to RGBA8888 first.
                EXPECT_EQ(pictureBitImage(picture, threshold),
                          encodeBitImage(dotMask(picture.convertToFormat(QImage::Format_RGBA8888), threshold)));
            }
        }
    }
    EXPECT_EQ(pictureBitImage(QImage()), hexBytes("1B 33 18 1B 33 1E"));
}

TEST(BitmapEncoder, LuminanceWeightsAreTheNearestExtendedValues)
{
    const struct {
        long double weight;
        std::uint16_t signExponent;
        std::uint64_t mantissa;
    } weights[] = {{C_LUM_RED, 0x3FFD, 0x999999999999999AULL},
                   {C_LUM_GREEN, 0x3FFE, 0x970A3D70A3D70A3DULL},
                   {C_LUM_BLUE, 0x3FFB, 0xE147AE147AE147AEULL}};
    for (const auto& w : weights) {
        std::uint64_t mantissa;
        std::uint16_t signExponent;
        // Reads the long double's first eight bytes as the mantissa and the next two as sign and
        // exponent, the 80-bit extended layout. Each weight must be stored with exactly these
        // bits.
        std::memcpy(&mantissa, &w.weight, 8);
        std::memcpy(&signExponent, reinterpret_cast<const char*>(&w.weight) + 8, 2);
        EXPECT_EQ(mantissa, w.mantissa);
        EXPECT_EQ(signExponent, w.signExponent);
    }
}

TEST(BitmapEncoder, NamedColoursTakeTheExtendedPrecisionLuminance)
{
    const struct {
        const char* name;
        int r, g, b;
        int luminance;
        bool dot;
    } colours[] = {
        {"black", 0, 0, 0, 0, true},
        {"white", 255, 255, 255, 255, false},
        {"grey 127", 127, 127, 127, 127, false},
        {"grey 126", 126, 126, 126, 126, true},
        {"exact sum 127 rounds below", 0, 183, 173, 126, true},
        {"stays at 127 only in extended precision", 0, 172, 232, 127, false},
    };
    // The default threshold is 127: grey 126 prints a dot and grey 127 does not, with luminance
    // equal to the grey level.
    for (const auto& c : colours) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(luminance(std::uint8_t(c.r), std::uint8_t(c.g), std::uint8_t(c.b)), c.luminance);
        const TBitmapData mask = dotMask(filled(1, 1, qRgb(c.r, c.g, c.b)).convertToFormat(QImage::Format_RGBA8888));
        ASSERT_EQ(mask.Dots.size(), 1u);
        EXPECT_EQ(mask.Dots[0], c.dot ? 1 : 0);
    }
    // The last colour only tells the arithmetics apart if double really differs.
    volatile double g = 172, b = 232;
    // volatile keeps the compiler from folding or widening the sum. In double it truncates to 126,
    // one below the 127 that the last colour must give.
    EXPECT_EQ(int(g * 0.59 + b * 0.11), 126);
}

TEST(BitmapEncoder, DotMaskMatchesTheExtendedLuminanceForEveryColour)
{
    // One 256x256 picture per red value: green down, blue across.
    QImage image(256, 256, QImage::Format_RGBA8888);
    // One 256×256 picture per red value covers all 16.7 million colours. The expected bit comes
    // from luminance against the default threshold.
    for (int r = 0; r < 256; ++r) {
        for (int g = 0; g < 256; ++g) {
            uchar* line = image.scanLine(g);
            for (int b = 0; b < 256; ++b) {
                line[4 * b] = uchar(r);
                line[4 * b + 1] = uchar(g);
                line[4 * b + 2] = uchar(b);
                line[4 * b + 3] = 255;
            }
        }
        const TBitmapData mask = dotMask(image);
        int wrong = 0;
        for (int g = 0; g < 256; ++g)
            for (int b = 0; b < 256; ++b) {
                const bool expected = luminance(std::uint8_t(r), std::uint8_t(g), std::uint8_t(b)) < C_DEFAULT_THRESHOLD;
                // Dots are stored row by row, so the pixel at column b and row g sits at g × 256 +
                // b. Only the first five mismatches of a red value are reported, and the count
                // then ends the test.
                if (bool(mask.Dots[std::size_t(g) * 256 + std::size_t(b)]) != expected && wrong++ < 5)
                    ADD_FAILURE() << "colour " << r << "," << g << "," << b;
            }
        ASSERT_EQ(wrong, 0) << "red " << r;
    }
}

TEST(BitmapEncoder, AlphaZeroIsWhiteAndOtherAlphaIsIgnored)
{
    const struct {
        const char* name;
        QRgb colour;
        bool dot;
    } pixels[] = {
        {"transparent black", qRgba(0, 0, 0, 0), false},
        {"alpha 1 black", qRgba(0, 0, 0, 1), true},
        {"alpha 128 black", qRgba(0, 0, 0, 128), true},
        {"half-transparent light grey is not darkened", qRgba(200, 200, 200, 128), false},
        {"half-transparent dark grey", qRgba(100, 100, 100, 128), true},
    };
    // Only alpha 0 counts as white. Any other alpha uses the colour as stored, neither darkened
    // nor lightened, so light grey 200 at alpha 128 still prints no dot.
    for (const auto& p : pixels) {
        SCOPED_TRACE(p.name);
        const TBitmapData mask = dotMask(filled(1, 1, p.colour).convertToFormat(QImage::Format_RGBA8888));
        EXPECT_EQ(mask.Dots.at(0), p.dot ? 1 : 0);
    }
}

TEST_F(PictureFiles, TransparencySurvivesThePngFile)
{
    QImage image(4, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(0, 0, 0, 0));
    image.setPixel(1, 0, qRgba(0, 0, 0, 128));
    image.setPixel(2, 0, qRgba(200, 200, 200, 128));  // premultiplied, this would read as 100 and print
    image.setPixel(3, 0, qRgba(0, 0, 0, 255));
    // Pixels 1 and 3 print and give 800000 each. The transparent pixel and the half-transparent
    // light grey give 000000.
    EXPECT_EQ(render(save("alpha.png", image, "png")),
              hexBytes("1B 33 18 | 1B 2A 21 04 00 000000 800000 000000 800000 0D 0A | 1B 33 1E"));
}

TEST_F(PictureFiles, ReadsEveryOfferedFormat)
{
    // Black and white blocks on 8x8 boundaries, so JPEG's loss flips no dot.
    QImage image = filled(32, 40, qRgb(255, 255, 255));
    // Black 8×8 blocks wherever the block column plus the block row is even.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 32; ++x)
            if (((x / 8) + (y / 8)) % 2 == 0) image.setPixel(x, y, qRgb(0, 0, 0));
    const QByteArray expected = encode(image);
    // The pattern must differ from all black, so a decoder that loses the picture cannot pass.
    ASSERT_NE(expected, encode(filled(32, 40, qRgb(0, 0, 0))));

    for (const char* format : {"png", "bmp", "ico", "jpg"}) {
        SCOPED_TRACE(format);
        EXPECT_EQ(render(save(QStringLiteral("picture.") + format, image, format)), expected);
    }
    // The content decides, not the name.
    EXPECT_EQ(render(save("png-named.jpg", image, "png")), expected);
    EXPECT_EQ(render(save("bmp-named.png", image, "bmp")), expected);
    EXPECT_EQ(render(save("no-extension", image, "png")), expected);
}

TEST_F(PictureFiles, EncoderRendersASecondPictureAfresh)
{
    // A large picture first, then a small one from the same encoder. The result must hold only the
    // small picture, so nothing carries over between calls.
    const auto encoder = ESCPOSPrintBitmap();
    encoder->RenderBitmap(save("big.png", filled(40, 50, qRgb(0, 0, 0)), "png"));
    EXPECT_EQ(encoder->RenderBitmap(save("small.png", filled(1, 1, qRgb(0, 0, 0)), "png")),
              hexBytes("1B 33 18 1B 2A 21 01 00 80 00 00 0D 0A 1B 33 1E"));
}

TEST_F(PictureFiles, WidestAndHighestPicturesThatFitAreEncoded)
{
    // 32767 is the widest picture accepted. Its width goes out as FF 7F and its size is 6 + 7 + 3
    // × 32767.
    const QByteArray wide = render(save("wide.png", filled(32767, 1, qRgb(0, 0, 0)), "png"));
    EXPECT_EQ(wide.size(), 6 + 7 + 3 * 32767);
    EXPECT_EQ(wide.mid(3, 5), hexBytes("1B 2A 21 FF 7F"));
    // 32767 rows make (32767 + 23) / 24 = 1366 bands of 7 + 3 bytes each, plus the 6 line-spacing
    // bytes.
    EXPECT_EQ(render(save("high.png", filled(1, 32767, qRgb(0, 0, 0)), "png")).size(), 6 + 1366 * (7 + 3));
}

TEST_F(PictureFiles, EveryLoadErrorNamesTheFile)
{
    const QByteArray png = pngBytes(filled(8, 8, qRgb(0, 0, 0)));
    // A JPEG whose frame header announces 20000 x 20000 pixels (1.6 GB decoded) over 8 x 8 of data.
    QByteArray hugeJpeg;
    {
        QBuffer buffer(&hugeJpeg);
        buffer.open(QIODevice::WriteOnly);
        filled(8, 8, qRgb(0, 0, 0)).save(&buffer, "JPEG");
    }
    // Finds the frame header marker. After its two marker bytes, two length bytes and one
    // precision byte come the height and the width, which are overwritten.
    const qsizetype frame = hugeJpeg.indexOf(QByteArray("\xFF\xC0", 2));
    ASSERT_GT(frame, 0);
    hugeJpeg.replace(frame + 5, 4, hexBytes("4E 20 4E 20"));

    // A 1-bit top-down BMP whose header announces a height of -67098619 rows over no pixel data.
    const QByteArray tallBmp = hexBytes("42 4D 42 00 00 00 00 00 00 00 3E 00 00 00 28 00 00 00 01 00 00 00 05 28 00 FC"
                                        "01 00 01 00 00 00 00 00 04 00 00 00 C4 0E 00 00 C4 0E 00 00 02 00 00 00"
                                        "02 00 00 00 00 00 00 00 FF FF FF 00 00 00 00 00");

    // A folder and a FIFO stand where a picture file is expected.
    QDir(dir.path()).mkdir("folder");
    const QString fifo = dir.filePath("fifo.png");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    // says holds text the message must contain, and "" checks only that the message names the
    // file.
    const struct {
        const char* name;
        QString path;
        const char* says;
    } cases[] = {
        {"missing file", dir.filePath("missing.png"), "tidak ditemukan"},
        {"folder", dir.filePath("folder"), "bukan file biasa"},
        {"fifo, which must not hang", fifo, "bukan file biasa"},
        {"empty file", saveBytes("empty.png", {}), ""},
        {"text, not a picture", saveBytes("note.png", "Ini bukan gambar.\n"), ""},
        {"truncated png", saveBytes("truncated.png", png.left(png.size() / 2)), ""},
        {"too wide for 16 bits", save("too-wide.png", filled(32768, 1, qRgb(0, 0, 0)), "png"), "32767"},
        {"too high for 16 bits", save("too-high.png", filled(1, 32768, qRgb(0, 0, 0)), "png"), "32767"},
        {"too large to decode", saveBytes("huge.jpg", hugeJpeg), "terlalu besar"},
        {"top-down bmp announcing too many rows", saveBytes("tall.bmp", tallBmp), "67098619"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            const QByteArray bytes = render(c.path);
            ADD_FAILURE() << "no error, " << hexDump(bytes.left(32)).toStdString();
        } catch (const TolvaneError& e) {
            // Every error must quote the file's absolute path.
            EXPECT_TRUE(e.message().contains(QStringLiteral("\"%1\"").arg(QFileInfo(c.path).absoluteFilePath())))
                << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.says))) << e.message().toStdString();
        }
    }
}

TEST_F(PictureFiles, Base64RendersLikeTheFile)
{
    QImage image = blackRows(5, 30, {0, 7, 29});
    const QByteArray expected = render(save("picture.png", image, "png"));
    const QString base64 = QString::fromLatin1(pngBytes(image).toBase64());
    QString wrapped = base64;
    // A newline goes after every 76 characters. Each insert lengthens the text by one, hence the
    // step of 77.
    for (qsizetype at = 76; at < wrapped.size(); at += 77) wrapped.insert(at, QChar('\n'));

    // Plain base64, base64 after a data URL prefix and wrapped base64 must all give the same bytes
    // as the file.
    for (const QString& text : {base64, QStringLiteral("data:image/png;base64,") + base64, wrapped}) {
        EXPECT_EQ(ESCPOSPrintBitmap()->RenderBitmapBase64(text), expected);
    }
}

TEST(BitmapEncoder, Base64ThatIsNoPictureIsAnError)
{
    // No text, a prefix with nothing after it, characters outside base64, base64 of plain text and
    // base64 of a bare PNG signature must each throw rather than return bytes.
    const QString notBase64Cases[] = {
        QString(),
        QStringLiteral("data:image/png;base64,"),
        QStringLiteral("bukan base64!"),
        QString::fromLatin1(QByteArray("Ini bukan gambar.").toBase64()),
        QStringLiteral("data:image/png;base64,") + QString::fromLatin1(QByteArray("\x89PNG\r\n\x1a\n").toBase64()),
    };
    for (const QString& text : notBase64Cases) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_THROW(ESCPOSPrintBitmap()->RenderBitmapBase64(text), TolvaneError);
    }
}

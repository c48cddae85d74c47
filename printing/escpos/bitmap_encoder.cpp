#include "escpos/bitmap_encoder.h"

#include "byte_view.h"
#include "escpos.h"
#include "system_reason.h"
#include "tolvane_error.h"
#include "outside_name.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <stdexcept>

static_assert(std::endian::native == std::endian::little, "pixels are read as little-endian 32-bit words");

namespace {

constexpr int RowsPerBand = 24;
constexpr QLatin1StringView DataUrlPrefix("data:image/png;base64,");

// "File gambar ..." as the end of a sentence.
QString lowerFirst(QString text)
{
    if (!text.isEmpty()) text[0] = text[0].toLower();
    return text;
}

// Decodes one picture from READER. WHAT names the source in messages, e.g.
// "File gambar \"/x/logo.png\"".
QImage decode(QImageReader& reader, const QString& what)
{
    const OutOfMemoryAt noRoom(lowerFirst(what));  // made while there is room
    reader.setAllocationLimit(int(C_MAX_DECODED_BYTES / (1024 * 1024)));
    if (!reader.canRead())
        throw TolvaneError(QStringLiteral("%1 bukan gambar yang dikenal (PNG, BMP, ICO atau JPEG).").arg(what));

    // Refuse before decoding, so that a huge picture costs nothing.
    const auto refuseSize = [&](QSize size) {
        if (size.width() > C_MAX_SIDE || size.height() > C_MAX_SIDE)
            throw TolvaneError(QStringLiteral("%1 berukuran %2×%3 piksel; lebar dan tinggi gambar paling banyak %4 piksel.")
                                   .arg(what).arg(size.width()).arg(size.height()).arg(C_MAX_SIDE));
        if (qint64(size.width()) * size.height() * 4 > C_MAX_DECODED_BYTES)
            throw TolvaneError(QStringLiteral("%1 terlalu besar untuk dibaca (%2×%3 piksel).")
                                   .arg(what).arg(size.width()).arg(size.height()));
    };
    const QSize announced = reader.size();
    if (announced.isValid()) refuseSize(announced);

    // Room for the pixels first (the reader fills it), so that a picture the
    // memory cannot hold is said so rather than called unreadable.
    QImage image;
    if (announced.isValid() && reader.imageFormat() != QImage::Format_Invalid) {
        image = QImage(announced, reader.imageFormat());
        if (image.isNull()) throw noRoom;
    }
    if (!reader.read(&image) || image.isNull())
        throw TolvaneError(QStringLiteral("%1 tidak dapat dibaca sebagai gambar: %2").arg(what, reader.errorString()));
    refuseSize(image.size());
    return image;
}

// Converts a decoded picture to RGBA 8888 as a whole.
QImage toRgba(QImage image, const QString& what)
{
    image.convertTo(QImage::Format_RGBA8888);
    if (image.isNull())
        throw TolvaneError(QStringLiteral("%1 terlalu besar untuk dibaca.").arg(what));
    return image;
}

// The dots of one row of RGBA 8888 pixels: 1 where the luminance is below
// THRESHOLD, a pixel with alpha 0 counting as white.
void maskRow(const uchar* line, int width, std::int32_t threshold, std::uint8_t* dots)
{
    // Exact shortcut of the extended-precision luminance: the weighted sum
    // 30R + 59G + 11B is 100 times the exact luminance, and the rounding
    // error of the extended arithmetic is far below 0.01. So a sum under
    // 100*T always gives L < T and a sum over it never does; only a sum of
    // exactly 100*T needs the extended arithmetic to decide.
    const std::uint32_t limit = std::uint32_t(std::clamp(threshold, 0, 256)) * 100;
    std::uint32_t ties = 0;
    for (int x = 0; x < width; ++x) {
        std::uint32_t p;
        std::memcpy(&p, line + 4 * x, 4);
        const std::uint32_t sum = (p >> 24) == 0 ? 25500u  // alpha 0 counts as white
                                                 : 30 * (p & 0xFF) + 59 * ((p >> 8) & 0xFF) + 11 * ((p >> 16) & 0xFF);
        dots[x] = sum < limit;
        ties |= sum == limit;
    }
    if (ties == 0) return;
    for (int x = 0; x < width; ++x) {
        const uchar* px = line + 4 * x;
        const bool white = px[3] == 0;
        const std::uint32_t sum = white ? 25500u : 30u * px[0] + 59u * px[1] + 11u * px[2];
        if (sum == limit) dots[x] = (white ? luminance(255, 255, 255) : luminance(px[0], px[1], px[2])) < threshold;
    }
}

void checkSides(int width, int height)
{
    if (width > C_MAX_SIDE || height > C_MAX_SIDE)
        throw TolvaneError(QStringLiteral("Gambar %1×%2 piksel; lebar dan tinggi gambar paling banyak %3 piksel.")
                               .arg(width).arg(height).arg(C_MAX_SIDE));
}

// The opening of every band of a picture WIDTH dots wide.
std::string bandHeader(int width)
{
    return std::string(escpos::BitImage24Header) + escpos::lowHigh(std::uint16_t(width));
}

// Appends one band: HEADER, then three bytes per column of the 24 dot rows
// ROWS, then CR LF. Byte k of a column holds rows 8k (bit 7) to 8k+7 (bit 0).
void appendBand(QByteArray& out, const std::string& header, const std::uint8_t* const* rows, int width)
{
    out += byteView(header);
    const qsizetype at = out.size();
    out.resize(at + 3 * qsizetype(width));
    auto* columns = reinterpret_cast<std::uint8_t*>(out.data() + at);
    for (int k = 0; k < 3; ++k) {
        const std::uint8_t* const* eight = rows + 8 * k;
        for (int x = 0; x < width; ++x) {
            unsigned byte = 0;
            for (int i = 0; i < 8; ++i) byte |= unsigned(eight[i][x] != 0) << (7 - i);
            columns[3 * x + k] = std::uint8_t(byte);
        }
    }
    out += byteView(escpos::LineEnd);
}

// Room for the whole command string of a picture, so that it grows once.
void reserveBitImage(QByteArray& out, int width, int height)
{
    const int bands = width == 0 ? 0 : (height + RowsPerBand - 1) / RowsPerBand;
    const qsizetype bandSize = qsizetype(bandHeader(width).size()) + 3 * qsizetype(width) + qsizetype(escpos::LineEnd.size());
    out.reserve(qsizetype(escpos::LineSpacing24.size() + escpos::LineSpacing30.size()) + bands * bandSize);
}

}  // namespace

int luminance(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    // Each step on its own line: every product and sum is rounded to the
    // 64-bit mantissa in this order.
    const long double red = r * C_LUM_RED;
    const long double green = g * C_LUM_GREEN;
    const long double redGreen = red + green;
    const long double blue = b * C_LUM_BLUE;
    const long double sum = redGreen + blue;
    return int(sum);  // truncates toward zero
}

QImage readPicture(const QString& fileName)
{
    const QString what = QStringLiteral("File gambar \"%1\"").arg(fullName(fileName));
    const FileFacts facts = fileFacts(fileName);
    if (!facts.exists) throw TolvaneError(QStringLiteral("%1 tidak ditemukan.").arg(what));
    // Checked before opening: a FIFO or a device would block or never end.
    if (!facts.regular) throw TolvaneError(QStringLiteral("%1 bukan file biasa.").arg(what));

    QFile file;
    if (const int error = openForReading(file, fileName))
        throw TolvaneError(QStringLiteral("%1 tidak dapat dibuka: %2").arg(what, systemReason(error)));
    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);  // a PNG named .jpg is still a PNG
    return decode(reader, what);
}

QImage loadPicture(const QString& fileName)
{
    return toRgba(readPicture(fileName), QStringLiteral("File gambar \"%1\"").arg(fullName(fileName)));
}

QImage readPictureBase64(const QString& base64Text)
{
    const QString what = QStringLiteral("Teks Base64 gambar");
    QString text = base64Text.trimmed();
    if (text.startsWith(DataUrlPrefix)) text.remove(0, DataUrlPrefix.size());
    text.removeIf([](QChar c) { return c.isSpace(); });  // line breaks of wrapped Base64

    // Characters outside Latin-1 become '?', which the strict decoding refuses.
    const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty())
        throw TolvaneError(QStringLiteral("%1 tidak berisi Base64 yang sah.").arg(what));

    QBuffer buffer;
    buffer.setData(decoded.decoded);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    return decode(reader, what);
}

QImage loadPictureBase64(const QString& base64Text)
{
    return toRgba(readPictureBase64(base64Text), QStringLiteral("Teks Base64 gambar"));
}

TBitmapData dotMask(const QImage& rgba, std::int32_t threshold)
{
    TBitmapData data;
    if (rgba.isNull()) return data;
    const QImage image = rgba.format() == QImage::Format_RGBA8888 ? rgba : rgba.convertToFormat(QImage::Format_RGBA8888);
    const int width = image.width();
    const int height = image.height();
    checkSides(width, height);
    data.Width = std::int16_t(width);
    data.Height = std::int16_t(height);
    data.Dots.resize(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y)
        maskRow(image.constScanLine(y), width, threshold, data.Dots.data() + std::size_t(y) * std::size_t(width));
    return data;
}

QByteArray encodeBitImage(const TBitmapData& data)
{
    const int width = std::max<int>(data.Width, 0);
    const int height = std::max<int>(data.Height, 0);
    if (data.Dots.size() != std::size_t(width) * std::size_t(height))
        throw std::invalid_argument("encodeBitImage: Dots does not hold Width x Height entries");

    QByteArray out;
    reserveBitImage(out, width, height);
    out += byteView(escpos::LineSpacing24);
    const std::string header = bandHeader(width);
    const std::vector<std::uint8_t> blankRow(std::size_t(width), 0);  // rows below the picture
    for (int top = 0; top < height && width > 0; top += RowsPerBand) {
        const std::uint8_t* rows[RowsPerBand];
        for (int i = 0; i < RowsPerBand; ++i)
            rows[i] = top + i < height ? data.Dots.data() + std::size_t(top + i) * std::size_t(width) : blankRow.data();
        appendBand(out, header, rows, width);
    }
    out += byteView(escpos::LineSpacing30);
    return out;
}

QByteArray pictureBitImage(const QImage& picture, std::int32_t threshold)
{
    const int width = picture.width();
    const int height = picture.height();
    checkSides(width, height);

    QByteArray out;
    reserveBitImage(out, width, height);
    out += byteView(escpos::LineSpacing24);
    const std::string header = bandHeader(width);
    // One band of dots, its rows below the picture left blank.
    std::vector<std::uint8_t> dots(std::size_t(RowsPerBand) * std::size_t(width), 0);
    const std::uint8_t* rows[RowsPerBand];
    for (int i = 0; i < RowsPerBand; ++i) rows[i] = dots.data() + std::size_t(i) * std::size_t(width);
    // Rows converted together: fewer than 65536 pixels, which Qt converts on
    // this thread. (Larger pieces go to its thread pool, which waits forever
    // when no thread can be started for want of memory.)
    const int piece = std::clamp(65535 / std::max(width, 1), 1, RowsPerBand);
    for (int top = 0; top < height && width > 0; top += RowsPerBand) {
        const int bandRows = std::min(RowsPerBand, height - top);
        // Only these rows take four bytes a pixel.
        for (int first = 0; first < bandRows; first += piece) {
            const int rows = std::min(piece, bandRows - first);
            const QImage part = picture.copy(0, top + first, width, rows).convertToFormat(QImage::Format_RGBA8888);
            if (part.isNull()) throw std::bad_alloc();
            for (int i = 0; i < rows; ++i)
                maskRow(part.constScanLine(i), width, threshold, dots.data() + std::size_t(first + i) * std::size_t(width));
        }
        std::fill(dots.begin() + std::ptrdiff_t(bandRows) * width, dots.end(), std::uint8_t(0));
        appendBand(out, header, rows, width);
    }
    out += byteView(escpos::LineSpacing30);
    return out;
}

namespace {

// pictureBitImage, which says what ran out of memory.
QByteArray bitImageOrNoMemory(const QImage& picture, std::int32_t threshold, const QString& what)
{
    const OutOfMemoryAt noRoom(what);
    try {
        return pictureBitImage(picture, threshold);
    } catch (const std::bad_alloc&) {
        throw noRoom;
    }
}

}  // namespace

std::shared_ptr<IssESCPosPrintBitmap> ESCPOSPrintBitmap()
{
    return std::make_shared<TssESCPosPrintBitmap>();
}

QByteArray TssESCPosPrintBitmap::RenderBitmap(const QString& ABitmapFileName)
{
    FBitmap = readPicture(ABitmapFileName);
    return bitImageOrNoMemory(FBitmap, FLumThreshold, QStringLiteral("file gambar \"%1\"").arg(fullName(ABitmapFileName)));
}

QByteArray TssESCPosPrintBitmap::RenderBitmapBase64(const QString& base64Png)
{
    FBitmap = readPictureBase64(base64Png);
    return bitImageOrNoMemory(FBitmap, FLumThreshold, QStringLiteral("teks Base64 gambar"));
}

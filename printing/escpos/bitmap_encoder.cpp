#include "escpos/bitmap_encoder.h"

#include "byte_view.h"
#include "escpos.h"
#include "system_reason.h"
#include "tolvane_error.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

static_assert(std::endian::native == std::endian::little, "pixels are read as little-endian 32-bit words");

namespace {

constexpr int RowsPerBand = 24;
constexpr QLatin1StringView DataUrlPrefix("data:image/png;base64,");

// Decodes one picture from READER. WHAT names the source in messages, e.g.
// "File gambar \"/x/logo.png\"".
QImage decode(QImageReader& reader, const QString& what)
{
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

    QImage image;
    if (!reader.read(&image) || image.isNull())
        throw TolvaneError(QStringLiteral("%1 tidak dapat dibaca sebagai gambar: %2").arg(what, reader.errorString()));
    refuseSize(image.size());

    image.convertTo(QImage::Format_RGBA8888);
    if (image.isNull())
        throw TolvaneError(QStringLiteral("%1 terlalu besar untuk dibaca.").arg(what));
    return image;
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

QImage loadPicture(const QString& fileName)
{
    const QString what = QStringLiteral("File gambar \"%1\"").arg(fullName(fileName));
    const QFileInfo info(fileName);
    if (!info.exists()) throw TolvaneError(QStringLiteral("%1 tidak ditemukan.").arg(what));
    // Checked before opening: a FIFO or a device would block or never end.
    if (!info.isFile()) throw TolvaneError(QStringLiteral("%1 bukan file biasa.").arg(what));

    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw TolvaneError(QStringLiteral("%1 tidak dapat dibuka: %2").arg(what, libraryReason(file.errorString())));
    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);  // a PNG named .jpg is still a PNG
    return decode(reader, what);
}

QImage loadPictureBase64(const QString& base64Text)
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

TBitmapData dotMask(const QImage& rgba, std::int32_t threshold)
{
    TBitmapData data;
    if (rgba.isNull()) return data;
    const QImage image = rgba.format() == QImage::Format_RGBA8888 ? rgba : rgba.convertToFormat(QImage::Format_RGBA8888);
    const int width = image.width();
    const int height = image.height();
    if (width > C_MAX_SIDE || height > C_MAX_SIDE)
        throw TolvaneError(QStringLiteral("Gambar %1×%2 piksel; lebar dan tinggi gambar paling banyak %3 piksel.")
                               .arg(width).arg(height).arg(C_MAX_SIDE));
    data.Width = std::int16_t(width);
    data.Height = std::int16_t(height);
    data.Dots.resize(std::size_t(width) * std::size_t(height));

    // Exact shortcut of the extended-precision luminance: the weighted sum
    // 30R + 59G + 11B is 100 times the exact luminance, and the rounding
    // error of the extended arithmetic is far below 0.01. So a sum under
    // 100*T always gives L < T and a sum over it never does; only a sum of
    // exactly 100*T needs the extended arithmetic to decide.
    const std::uint32_t limit = std::uint32_t(std::clamp(threshold, 0, 256)) * 100;
    for (int y = 0; y < height; ++y) {
        const uchar* line = image.constScanLine(y);
        std::uint8_t* dots = data.Dots.data() + std::size_t(y) * std::size_t(width);
        std::uint32_t ties = 0;
        for (int x = 0; x < width; ++x) {
            std::uint32_t p;
            std::memcpy(&p, line + 4 * x, 4);
            const std::uint32_t sum = (p >> 24) == 0 ? 25500u  // alpha 0 counts as white
                                                     : 30 * (p & 0xFF) + 59 * ((p >> 8) & 0xFF) + 11 * ((p >> 16) & 0xFF);
            dots[x] = sum < limit;
            ties |= sum == limit;
        }
        if (ties == 0) continue;
        for (int x = 0; x < width; ++x) {
            const uchar* px = line + 4 * x;
            const bool white = px[3] == 0;
            const std::uint32_t sum = white ? 25500u : 30u * px[0] + 59u * px[1] + 11u * px[2];
            if (sum == limit) dots[x] = (white ? luminance(255, 255, 255) : luminance(px[0], px[1], px[2])) < threshold;
        }
    }
    return data;
}

QByteArray encodeBitImage(const TBitmapData& data)
{
    const int width = std::max<int>(data.Width, 0);
    const int height = std::max<int>(data.Height, 0);
    if (data.Dots.size() != std::size_t(width) * std::size_t(height))
        throw std::invalid_argument("encodeBitImage: Dots does not hold Width x Height entries");
    const int bands = width == 0 ? 0 : (height + RowsPerBand - 1) / RowsPerBand;

    const std::string header = std::string(escpos::BitImage24Header) + escpos::lowHigh(std::uint16_t(width));
    const qsizetype bandSize = qsizetype(header.size()) + 3 * qsizetype(width) + qsizetype(escpos::LineEnd.size());

    QByteArray out;
    out.reserve(qsizetype(escpos::LineSpacing24.size() + escpos::LineSpacing30.size()) + bands * bandSize);
    out += byteView(escpos::LineSpacing24);
    const std::vector<std::uint8_t> blankRow(std::size_t(width), 0);  // rows below the picture
    for (int top = 0; top < height && width > 0; top += RowsPerBand) {
        out += byteView(header);
        const qsizetype at = out.size();
        out.resize(at + 3 * qsizetype(width));
        auto* columns = reinterpret_cast<std::uint8_t*>(out.data() + at);
        // Byte k of a column holds rows top+8k (bit 7) to top+8k+7 (bit 0).
        for (int k = 0; k < 3; ++k) {
            const std::uint8_t* rows[8];
            for (int i = 0; i < 8; ++i) {
                const int row = top + 8 * k + i;
                rows[i] = row < height ? data.Dots.data() + std::size_t(row) * std::size_t(width) : blankRow.data();
            }
            for (int x = 0; x < width; ++x) {
                unsigned byte = 0;
                for (int i = 0; i < 8; ++i) byte |= unsigned(rows[i][x] != 0) << (7 - i);
                columns[3 * x + k] = std::uint8_t(byte);
            }
        }
        out += byteView(escpos::LineEnd);
    }
    out += byteView(escpos::LineSpacing30);
    return out;
}

std::shared_ptr<IssESCPosPrintBitmap> ESCPOSPrintBitmap()
{
    return std::make_shared<TssESCPosPrintBitmap>();
}

QByteArray TssESCPosPrintBitmap::RenderBitmap(const QString& ABitmapFileName)
{
    FBitmap = loadPicture(ABitmapFileName);
    LoadBitmapData();
    return encodeBitImage(FBitmapData);
}

QByteArray TssESCPosPrintBitmap::RenderBitmapBase64(const QString& base64Png)
{
    FBitmap = loadPictureBase64(base64Png);
    LoadBitmapData();
    return encodeBitImage(FBitmapData);
}

void TssESCPosPrintBitmap::LoadBitmapData()
{
    FBitmapData = dotMask(FBitmap, FLumThreshold);
}

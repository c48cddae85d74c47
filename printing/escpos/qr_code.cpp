/*
 * Turns the data of a QR tag into printer bytes. qrCodeBytes first asks qrProblem, which checks
 * payloads that look like QRIS, rejects data over the byte limit, encodes it with libqrencode and
 * checks that the symbol fits the paper. It then encodes again, picks the module size and sends
 * either the printer's GS ( k block or the bit image that qrDotMask draws from the symbol.
 * encodeQrSymbol copies the library's module flags into a QrSymbol and lets unique_ptr free the
 * library's QRcode on every path.
 */
#include "escpos/qr_code.h"

#include "byte_view.h"
#include "escpos.h"
#include "escpos/qris.h"
#include "tolvane_error.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <qrencode.h>

namespace {

// Maps QrLevel onto libqrencode's levels. M breaks out to the final return, so an enum value
// outside the four cases also yields M.
QRecLevel encoderLevel(QrLevel level)
{
    switch (level) {
    case QrLevel::L: return QR_ECLEVEL_L;
    case QrLevel::M: break;
    case QrLevel::Q: return QR_ECLEVEL_Q;
    case QrLevel::H: return QR_ECLEVEL_H;
    }
    return QR_ECLEVEL_M;
}

// Version 1 gives 21 modules per side, version 40 gives 177.
int symbolSize(int version) { return 17 + 4 * version; }

QString paperText(int paperDots)
{
    if (const auto paper = paperOfDots(paperDots)) return QStringLiteral("kertas ") + paperLabel(*paper);
    return QStringLiteral("kertas %1 titik").arg(paperDots);
}

// Byte-mode data a version 40 symbol holds at level M.
constexpr int MaxDataBytesAtM = 2331;

}  // namespace

std::optional<QrSymbol> encodeQrSymbol(QByteArrayView data, QrLevel level)
{
    // The upper bound exists because QRcode_encodeData takes the length as an int.
    if (data.isEmpty() || data.size() > std::numeric_limits<int>::max()) return std::nullopt;
    // Version 0: the smallest that holds the data, as one 8-bit segment.
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(int(data.size()), reinterpret_cast<const unsigned char*>(data.data()), 0, encoderLevel(level)),
        &QRcode_free);
    // The library returns null when it fails, including data too long for version 40 at this
    // level.
    if (!code) return std::nullopt;
    QrSymbol symbol;
    symbol.version = code->version;
    symbol.size = code->width;
    // The square is computed in size_t so that width * width is not done in int.
    symbol.dark.resize(std::size_t(code->width) * std::size_t(code->width));
    // The library keeps other flags in the higher bits of each byte; masking with 1 drops them.
    for (std::size_t i = 0; i < symbol.dark.size(); ++i) symbol.dark[i] = code->data[i] & 1;  // bit 0: dark
    return symbol;
}

int qrModuleSize(int version, int paperDots)
{
    // Worked example: version 10 is 57 modules, plus 8 quiet ones is 65; 384 dots / 65 = 5.
    // Version 3 (37 with quiet zone) on 576 dots gives 15, clamped to 8. Version 40 (185) on 160
    // dots gives 0. Negative paper widths clamp to 0.
    return std::clamp(paperDots / (symbolSize(version) + 2 * QrQuietModules), 0, QrMaxModuleSize);
}

QByteArray qrCommandBlock(QByteArrayView data, int moduleSize)
{
    QByteArray out;
    out += byteView(escpos::QrSelectModel2);
    out += byteView(escpos::QrModuleSizePrefix);
    out += char(moduleSize);
    out += byteView(escpos::QrErrorCorrectionM);
    out += byteView(escpos::QrFunctionPrefix);
    // GS ( k counts the 3 function bytes after the length as well as the data. qrCodeBytes only
    // gets here after qrProblem has capped the data at 2331 bytes, so the count fits 16 bits.
    out += byteView(escpos::lowHigh(std::uint16_t(data.size() + 3)));
    out += byteView(escpos::QrStoreDataFunction);
    out += data;
    out += byteView(escpos::QrPrintStored);
    out += byteView(escpos::LineFeed);
    return out;
}

TBitmapData qrDotMask(const QrSymbol& symbol, int moduleSize)
{
    // Example: version 1 at module size 4 is (21 + 8) * 4 = 116 dots a side. The largest, 185 * 8
    // = 1480, fits int16.
    const int side = (symbol.size + 2 * QrQuietModules) * moduleSize;
    TBitmapData mask;
    mask.Width = std::int16_t(side);
    mask.Height = std::int16_t(side);
    // Zero-filling leaves the quiet zone white, because the loop below writes only the inner
    // square. With module size 0, side is 0 and the loop does not run.
    mask.Dots.assign(std::size_t(side) * std::size_t(side), 0);
    const int margin = QrQuietModules * moduleSize;
    for (int y = 0; y < symbol.size * moduleSize; ++y)
        for (int x = 0; x < symbol.size * moduleSize; ++x)
            mask.Dots[std::size_t(margin + y) * std::size_t(side) + std::size_t(margin + x)] =
                symbol.isDark(x / moduleSize, y / moduleSize);
    return mask;
}

std::optional<QString> qrProblem(QByteArrayView data, int paperDots)
{
    if (data.isEmpty()) return QStringLiteral("kode QR tanpa isi di antara [QR] dan [ENDQR]; tidak ada yang dapat dicetak");
    // The QRIS check comes first, so a broken QRIS reports its own field or CRC fault rather than
    // a size message.
    if (isQrisPayload(data))
        if (auto problem = qrisProblem(data)) return *problem;
    // Longer data never fits, and the encoder's memory grows with it.
    const auto symbol = data.size() > MaxDataBytesAtM ? std::nullopt : encodeQrSymbol(data);
    // Any encoder failure below the limit is reported with the same too-long message.
    if (!symbol)
        return QStringLiteral("isi kode QR %1 byte, lebih dari %2 byte yang muat dalam satu kode QR")
            .arg(data.size())
            .arg(MaxDataBytesAtM);
    if (qrModuleSize(symbol->version, paperDots) == 0)
        return QStringLiteral("kode QR versi %1 (%2 modul ditambah tepi %3 modul kiri dan kanan) tidak muat di %4")
            .arg(symbol->version)
            .arg(symbol->size)
            .arg(QrQuietModules)
            .arg(paperText(paperDots));
    return std::nullopt;
}

QByteArray qrCodeBytes(QByteArrayView data, const PrintProfile& profile)
{
    if (auto problem = qrProblem(data, profile.paperDots)) throw TolvaneError(*problem);
    // Dereferencing relies on qrProblem having just encoded the same data successfully at the same
    // default level.
    const QrSymbol symbol = *encodeQrSymbol(data);
    const int moduleSize = qrModuleSize(symbol.version, profile.paperDots);
    if (profile.qrAsImage) return encodeBitImage(qrDotMask(symbol, moduleSize));
    return qrCommandBlock(data, moduleSize);
}

/*
 * Builds the upload that stores a dot mask in the printer as NV graphic "TL" and decides whether a
 * logo file is still the stored picture. rasterRows packs the dots into bytes. storedLogoUpload
 * wraps them in a define-graphic command with the short or long length form, then adds the print
 * and feed that test it. storedLogoMatches compares the file's SHA-256 from fileSha256 with the
 * hash kept in StoredLogo.
 */
#include "escpos/stored_logo.h"

#include "escpos.h"
#include "tolvane_error.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

namespace {
QByteArray view(std::string_view command) { return QByteArray(command.data(), qsizetype(command.size())); }

// Rows of ceil(width / 8) bytes, the leftmost dot in the most significant bit.
QByteArray rasterRows(const TBitmapData& dots)
{
    // Example: width 50 needs 7 bytes a row; the last 6 bits of each row stay zero.
    const int rowBytes = (dots.Width + 7) / 8;
    QByteArray raster(qsizetype(rowBytes) * dots.Height, '\0');
    for (int y = 0; y < dots.Height; ++y)
        for (int x = 0; x < dots.Width; ++x)
            if (dots.Dots[std::size_t(y) * std::size_t(dots.Width) + std::size_t(x)])
                raster[qsizetype(y) * rowBytes + x / 8] = char(raster[qsizetype(y) * rowBytes + x / 8] | (0x80 >> (x % 8)));
    return raster;
}
}  // namespace

QByteArray storedLogoUpload(const TBitmapData& dots, const QString& file)
{
    if (dots.Height > MaxStoredLogoHeight)
        throw TolvaneError(QStringLiteral("Logo \"%1\" setinggi %2 titik; printer hanya menyimpan logo setinggi %3 titik.")
                               .arg(QDir::toNativeSeparators(file))
                               .arg(dots.Height)
                               .arg(MaxStoredLogoHeight));
    // m fn a kc1 kc2 b xL xH yL yH c, then the dots.
    QByteArray body = QByteArray("\x30\x43\x30", 3) + StoredLogoKey.toLatin1() + '\x01'
                      + QByteArray::fromStdString(escpos::lowHigh(std::uint16_t(dots.Width)))
                      + QByteArray::fromStdString(escpos::lowHigh(std::uint16_t(dots.Height))) + '\x31' + rasterRows(dots);
    QByteArray define;
    // The short form carries a 2-byte length, so longer bodies use the long form with 4 length
    // bytes.
    if (body.size() <= 0xFFFF) {
        define = view(escpos::GraphicsFunctionPrefix) + QByteArray::fromStdString(escpos::lowHigh(std::uint16_t(body.size())));
    } else {
        define = view(escpos::GraphicsLongFunctionPrefix);
        // Least significant byte first: a 70,000-byte body (0x00011170) gives 70 11 01 00.
        for (int shift = 0; shift < 32; shift += 8) define += char((quint32(body.size()) >> shift) & 0xFF);
    }
    return view(escpos::Initialise) + define + body + view(escpos::StoredLogoPrint) + view(escpos::TestPrintFeed);
}

QString fileSha256(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // A failed read also returns empty. storedLogoMatches rejects an empty stored hash, so an
    // unreadable file cannot match.
    if (!hash.addData(&file)) return {};
    return QString::fromLatin1(hash.result().toHex());
}

bool storedLogoMatches(const StoredLogo& stored, const QString& logoFile)
{
    // The cheap checks come first; the file is read and hashed only when they all pass.
    return stored.key == StoredLogoKey && !stored.hash.isEmpty() && !stored.otherPrinter
           && fileSha256(logoFile) == stored.hash;
}

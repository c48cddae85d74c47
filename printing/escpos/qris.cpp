#include "escpos/qris.h"

namespace {

// The two-digit number at POS, or -1 when those two characters are not digits.
int twoDigits(QByteArrayView text, qsizetype pos)
{
    const char a = text[pos], b = text[pos + 1];
    if (a < '0' || a > '9' || b < '0' || b > '9') return -1;
    return (a - '0') * 10 + (b - '0');
}

QString crcText(std::uint16_t crc) { return QStringLiteral("%1").arg(crc, 4, 16, QLatin1Char('0')).toUpper(); }

}  // namespace

std::uint16_t crc16CcittFalse(QByteArrayView data)
{
    std::uint16_t crc = 0xFFFF;
    for (const char c : data) {
        crc ^= std::uint16_t(std::uint8_t(c) << 8);
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000) ? std::uint16_t((crc << 1) ^ 0x1021) : std::uint16_t(crc << 1);
    }
    return crc;
}

bool isQrisPayload(QByteArrayView data) { return data.startsWith("000201"); }

std::optional<QString> qrisProblem(QByteArrayView payload)
{
    // Walk the fields: two-digit tag, two-digit length, that many characters.
    qsizetype pos = 0;
    qsizetype lastField = -1;
    while (pos < payload.size()) {
        if (payload.size() - pos < 4)
            return QStringLiteral("QRIS terpotong: sisa \"%1\" di posisi %2 bukan kolom lengkap (tag dua angka dan "
                                  "panjang dua angka)")
                .arg(QString::fromUtf8(payload.sliced(pos)))
                .arg(pos + 1);
        const int tag = twoDigits(payload, pos);
        const int length = twoDigits(payload, pos + 2);
        if (tag < 0 || length < 0)
            return QStringLiteral("QRIS rusak: \"%1\" di posisi %2 bukan tag dan panjang dua angka")
                .arg(QString::fromUtf8(payload.sliced(pos, 4)))
                .arg(pos + 1);
        if (pos + 4 + length > payload.size())
            return QStringLiteral("QRIS rusak: kolom tag %1 di posisi %2 menyatakan panjang %3, tetapi hanya %4 "
                                  "karakter tersisa")
                .arg(QString::fromUtf8(payload.sliced(pos, 2)))
                .arg(pos + 1)
                .arg(length)
                .arg(payload.size() - pos - 4);
        lastField = pos;
        pos += 4 + length;
    }
    if (lastField < 0 || payload.sliced(lastField, 4) != "6304")
        return QStringLiteral("QRIS tanpa CRC: kolom terakhir harus tag 63 dengan panjang 04");

    const std::uint16_t expected = crc16CcittFalse(payload.first(lastField + 4));
    const QString written = QString::fromUtf8(payload.sliced(lastField + 4));
    if (written.toUpper() != crcText(expected))
        return QStringLiteral("CRC QRIS \"%1\" salah; seharusnya %2").arg(written, crcText(expected));
    return std::nullopt;
}

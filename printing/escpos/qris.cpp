#include "escpos/qris.h"

namespace {

// The two-digit number at POS, or -1 when those two characters are not digits.
int twoDigits(const std::u32string& text, std::size_t pos)
{
    const char32_t a = text[pos], b = text[pos + 1];
    if (a < U'0' || a > U'9' || b < U'0' || b > U'9') return -1;
    return int(a - U'0') * 10 + int(b - U'0');
}

// Characters FROM to FROM + COUNT, whole: a message never cuts one in half.
QString slice(const std::u32string& text, std::size_t from, std::size_t count = std::u32string::npos)
{
    const std::u32string part = text.substr(from, count);
    return QString::fromUcs4(part.data(), qsizetype(part.size()));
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
    // Walk the fields: two-digit tag, two-digit length, that many characters
    // (not bytes: a merchant name in Chinese has more bytes than characters).
    const std::u32string text = QString::fromUtf8(payload).toStdU32String();
    std::size_t pos = 0;
    std::optional<std::size_t> lastField;
    while (pos < text.size()) {
        if (text.size() - pos < 4)
            return QStringLiteral("QRIS terpotong: sisa \"%1\" di posisi %2 bukan kolom lengkap (tag dua angka dan "
                                  "panjang dua angka)")
                .arg(slice(text, pos))
                .arg(pos + 1);
        const int tag = twoDigits(text, pos);
        const int length = twoDigits(text, pos + 2);
        if (tag < 0 || length < 0)
            return QStringLiteral("QRIS rusak: \"%1\" di posisi %2 bukan tag dan panjang dua angka")
                .arg(slice(text, pos, 4))
                .arg(pos + 1);
        if (pos + 4 + std::size_t(length) > text.size())
            return QStringLiteral("QRIS rusak: kolom tag %1 di posisi %2 menyatakan panjang %3, tetapi hanya %4 "
                                  "karakter tersisa")
                .arg(slice(text, pos, 2))
                .arg(pos + 1)
                .arg(length)
                .arg(text.size() - pos - 4);
        lastField = pos;
        pos += 4 + std::size_t(length);
    }
    if (!lastField || slice(text, *lastField, 4) != QLatin1String("6304"))
        return QStringLiteral("QRIS tanpa CRC: kolom terakhir harus tag 63 dengan panjang 04");

    // The CRC covers the bytes up to its own tag and length.
    const std::uint16_t expected = crc16CcittFalse(slice(text, 0, *lastField + 4).toUtf8());
    const QString written = slice(text, *lastField + 4);
    if (written.toUpper() != crcText(expected))
        return QStringLiteral("CRC QRIS \"%1\" salah; seharusnya %2").arg(written, crcText(expected));
    return std::nullopt;
}

/*
 * Turns hex text into bytes for expected test values, and renders bytes as a hex dump with an
 * ASCII column for failure messages.
 */
#include "hex.h"

#include <QStringList>

QByteArray hexBytes(const char* spacedHex)
{
    // Spaces and '|' are dropped before decoding, so hexBytes("1B 21 | 00") gives three bytes.
    return QByteArray::fromHex(QByteArray(spacedHex).replace(' ', "").replace('|', ""));
}

std::vector<QByteArray> writesOf(const char* spacedHex)
{
    std::vector<QByteArray> writes;
    // Each '|' starts a new write; text without one gives a single write.
    for (const QByteArray& piece : QByteArray(spacedHex).split('|')) writes.push_back(hexBytes(piece.constData()));
    return writes;
}

QString hexDump(const QByteArray& bytes)
{
    QString text = QStringLiteral("%1 bytes:").arg(bytes.size());
    for (qsizetype row = 0; row < bytes.size(); row += 16) {
        const QByteArray chunk = bytes.mid(row, 16);
        QString ascii;
        for (char c : chunk) ascii += (c >= 0x20 && c < 0x7F) ? QChar(c) : QChar('.');
        // The hex column is padded to 47 characters (16 bytes times three, less one space) so the
        // ASCII column lines up on a short last row.
        text += QStringLiteral("\n  %1  %2  %3")
                    .arg(row, 4, 16, QChar('0'))
                    .arg(QString::fromLatin1(chunk.toHex(' ')).toUpper(), -47)
                    .arg(ascii);
    }
    return text;
}

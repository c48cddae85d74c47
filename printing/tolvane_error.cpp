/*
 * Makes names fit for messages: visibleText writes control characters, and any character
 * carriedByte maps to a byte, as uppercase \xNN, so a tab becomes \x09. fullName applies this to
 * an absolute native path.
 */
#include "tolvane_error.h"

#include "outside_name.h"

#include <QDir>

QString visibleText(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (const char32_t c : text.toUcs4()) {
        const int carried = carriedByte(c);
        if (c < 0x20 || c == 0x7F || carried >= 0)
            result += QStringLiteral("\\x") + QString::number(carried >= 0 ? carried : int(c), 16).toUpper().rightJustified(2, u'0');
        else
            result += QString::fromUcs4(&c, 1);
    }
    return result;
}

QString fullName(const QString& path) { return visibleText(QDir::toNativeSeparators(absoluteName(path))); }

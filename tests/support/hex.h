// Byte strings in test failures are shown as hex dumps, and the usual test
// values can be written as hex text: hexBytes("1B 21 00").
#pragma once

#include <QByteArray>
#include <QString>
#include <ostream>

QByteArray hexBytes(const char* spacedHex);
QString hexDump(const QByteArray& bytes);

// GoogleTest prints QByteArray through this.
inline void PrintTo(const QByteArray& bytes, std::ostream* os) { *os << hexDump(bytes).toStdString(); }
// ... and QString as its text.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

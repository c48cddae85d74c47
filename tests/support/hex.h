// Byte strings in test failures are shown as hex dumps, and the usual test
// values can be written as hex text: hexBytes("1B 21 00"), and a sequence of
// writes as writesOf("1B 21 08 | 1B 61 01") (two writes).
#pragma once

#include <QByteArray>
#include <QString>
#include <ostream>
#include <vector>

QByteArray hexBytes(const char* spacedHex);
std::vector<QByteArray> writesOf(const char* spacedHex);
QString hexDump(const QByteArray& bytes);

// GoogleTest prints QByteArray through this.
inline void PrintTo(const QByteArray& bytes, std::ostream* os) { *os << hexDump(bytes).toStdString(); }
// ... and QString as its text.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

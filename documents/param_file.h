// The printer parameter file param.cfg: lines of text of which only index 18
// means something (the printer name, empty when none was chosen). Every other
// line passes through unchanged.
#pragma once

#include <QString>
#include <QStringList>

inline constexpr int ParamPrinterLine = 18;
inline const QString ParamFileName = QStringLiteral("param.cfg");

// Reads the whole file; CR LF, LF or CR line ends; leading byte-order marks
// dropped. Throws TolvaneError naming
// the file when it is missing, not a regular file or unreadable.
QStringList readParamFile(const QString& path);

// Line 18. Throws TolvaneError naming the file and the index when it is short.
QString printerFromParam(const QStringList& lines, const QString& path);

// The lines with line 18 replaced; same count. Throws like printerFromParam.
QStringList withPrinter(QStringList lines, const QString& printer, const QString& path);

// Writes every line followed by CR LF, without a byte-order mark, atomically: after any failure the old
// file is intact. Throws TolvaneError naming the file.
void writeParamFile(const QString& path, const QStringList& lines);

/*
 * Reads the parameter file into lines and gets or replaces its printer line after checking the
 * file has one. Lines are written back with CR LF ends through a whole-file write.
 */
#include "documents/param_file.h"

#include "documents/document_files.h"
#include "documents/text_file.h"
#include "tolvane_error.h"


namespace {

void requirePrinterLine(const QStringList& lines, const QString& path)
{
    // Index 18 needs at least 19 lines, so a file of 18 lines is refused with index 18 named.
    if (lines.size() <= ParamPrinterLine)
        throw TolvaneError(QStringLiteral("File \"%1\" hanya berisi %2 baris; baris indeks %3 (nama printer) tidak ada")
                               .arg(fullName(path))
                               .arg(lines.size())
                               .arg(ParamPrinterLine));
}

}  // namespace

QStringList readParamFile(const QString& path) { return splitLines(decodeValues(readRegularFile(path))); }

QString printerFromParam(const QStringList& lines, const QString& path)
{
    requirePrinterLine(lines, path);
    return lines[ParamPrinterLine];
}

QStringList withPrinter(QStringList lines, const QString& printer, const QString& path)
{
    requirePrinterLine(lines, path);
    lines[ParamPrinterLine] = printer;
    return lines;
}

void writeParamFile(const QString& path, const QStringList& lines)
{
    writeWholeFile(path, crlfLines(lines));
}

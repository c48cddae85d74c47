#include "param_file.h"

#include "document_files.h"
#include "text_file.h"
#include "tolvane_error.h"

#include <QSaveFile>

namespace {

void requirePrinterLine(const QStringList& lines, const QString& path)
{
    if (lines.size() <= ParamPrinterLine)
        throw TolvaneError(QStringLiteral("File \"%1\" hanya berisi %2 baris; baris indeks %3 (nama printer) tidak ada")
                               .arg(fullName(path))
                               .arg(lines.size())
                               .arg(ParamPrinterLine));
}

}  // namespace

QStringList readParamFile(const QString& path) { return splitLines(decodeText(readRegularFile(path))); }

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
    QByteArray bytes;
    for (const QString& line : lines) bytes += line.toUtf8() + "\r\n";

    // QSaveFile writes a temporary file beside the old one and renames it over
    // only when everything was written, so a failure leaves the old file whole.
    QSaveFile file(path);
    QString failure;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        failure = file.errorString();
    else if (failure = writeFully(int(file.handle()), bytes); !failure.isEmpty())
        file.cancelWriting();
    else if (!file.commit())
        failure = file.errorString();
    if (!failure.isEmpty())
        throw TolvaneError(QStringLiteral("File \"%1\" tidak dapat ditulis: %2").arg(fullName(path), failure));
}

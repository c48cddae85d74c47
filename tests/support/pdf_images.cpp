/*
 * Writes the PDF to a temporary folder, runs pdfimages -list on it, and reads width, height and
 * resolution from each listed row.
 */
#include "pdf_images.h"

#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

std::vector<PdfImage> pdfImages(const QByteArray& pdf)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("page.pdf")));
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size()) return {};
    file.close();
    QProcess list;
    list.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), file.fileName()});
    // Whatever was printed is read even after a timeout; no output gives an empty list, as does a
    // failed write.
    list.waitForFinished(20000);
    std::vector<PdfImage> images;
    // Two header rows; then page, num, type, width, height, ..., x-ppi, y-ppi, ...
    const QStringList rows = QString::fromUtf8(list.readAllStandardOutput()).split('\n');
    for (const QString& row : rows.mid(2)) {
        const QStringList f = row.simplified().split(' ');
        // Shorter rows, such as the empty one after the last newline, are skipped.
        if (f.size() < 14) continue;
        images.push_back({f[3].toInt(), f[4].toInt(), f[12].toInt(), f[13].toInt()});
    }
    return images;
}

// Reads codes back from a picture of the paper with zbarimg, as a cashier's
// scanner would: the paper is set on a white margin first.
#pragma once

#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// zbarimg's lines ("QR-Code:ABC"), trimmed; a text in <> when it failed.
inline QString zbarRead(const QImage& paper, const QStringList& options = {})
{
    QImage sheet(paper.width() + 80, paper.height() + 80, QImage::Format_Grayscale8);
    sheet.fill(255);
    const QImage gray = paper.convertToFormat(QImage::Format_Grayscale8);
    for (int y = 0; y < gray.height(); ++y)
        for (int x = 0; x < gray.width(); ++x) sheet.setPixel(x + 40, y + 40, gray.pixel(x, y));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("paper.png"));
    if (!sheet.save(file)) return QStringLiteral("<not saved>");
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), QStringList{QStringLiteral("-q"), QStringLiteral("--raw")} + options + QStringList{file});
    if (!zbar.waitForFinished(30000)) return QStringLiteral("<zbarimg did not finish>");
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
}

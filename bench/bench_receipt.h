// The receipt the benchmarks measure: a 384 x 384 logo and fifteen panels of
// text, lines, font tags and a barcode, cut at the end.
#pragma once

#include "escpos/receipt.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

// Draws the logo into DIR and returns its path. Needs a QGuiApplication (text).
inline QString writeLogo(const QTemporaryDir& dir)
{
    QImage logo(384, 384, QImage::Format_ARGB32);
    logo.fill(Qt::white);
    QPainter painter(&logo);
    painter.setBrush(Qt::black);
    painter.drawEllipse(QPoint(192, 192), 180, 180);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPoint(192, 192), 120, 120);
    painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 48, QFont::Bold));
    painter.setPen(Qt::black);
    painter.drawText(logo.rect(), Qt::AlignCenter, QStringLiteral("TOKO"));
    painter.end();
    const QString path = dir.filePath(QStringLiteral("logo.png"));
    logo.save(path);
    return path;
}

inline Receipt fifteenPanelJob(const QString& logo)
{
    Receipt job;
    job.pendingLogo = logo;
    job.autoCut = true;
    for (int n = 1; n <= 15; ++n) {
        PanelContent panel;
        panel.flags.tebal = n % 3 == 0;
        panel.flags.tengah = n % 2 == 0;
        panel.flags.tinggi = n == 1;
        panel.flags.gemuk = n == 1;
        panel.flags.garisBawah = n == 15;
        panel.lines = {QStringLiteral("Panel %1: Kopi susu gula aren").arg(n), QStringLiteral("  2 x Rp 15.000    Rp 30.000"),
                       QStringLiteral("[BOLD]Diskon member[ENDBO] Rp -5.000"), QStringLiteral("~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~"),
                       QStringLiteral("[HIGFO]TOTAL    Rp 25.000[ENDFO]"), QStringLiteral("^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^"),
                       QString(), QStringLiteral("Terima kasih, café buka 08.00")};
        if (n == 8) panel.lines << QStringLiteral("[BAREAN13]400638133393[ENDBAR]");
        job.panels.push_back(panel);
    }
    return job;
}

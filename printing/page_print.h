// Page printing through the printer driver: a picture as a one-page document,
// drawn from the top-left corner of the printable area at its own size in the
// printer's device pixels, so one picture pixel is one printer dot.
#pragma once

#include <QImage>
#include <QString>

// Prints PICTURE on PRINTER as a document titled TITLE. Throws TolvaneError
// naming the printer when no document can be begun; when drawing fails the
// page job is aborted, so nothing half-made reaches the printer.
void printPicturePage(const QString& printer, const QString& title, const QImage& picture);

// Page printing through the printer driver: a picture as a one-page document,
// drawn from the top-left corner of the printable area at its own size in the
// printer's device pixels, so one picture pixel is one printer dot.
#pragma once

#include <QImage>
#include <QString>

// Prints PICTURE on PRINTER as a document titled TITLE. Throws TolvaneError
// naming the printer when the printer is unknown, the picture empty, or the
// page cannot be made or handed to the spooler. The page is made whole before
// the spooler sees anything, so a failure leaves no job behind.
void printPicturePage(const QString& printer, const QString& title, const QImage& picture);

// Whole raw jobs besides the receipt: the printer test receipt and the
// picture page of "Cetak Logo (BW)" for printers without a page driver.
// Plain values in, the job's bytes out.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QString>

// "Tes printer Tolvane", the printer's name and WHEN, then the cut.
QByteArray printerTestReceipt(const QString& printer, const QDateTime& when);

// Initialise, PICTURE's bit image one pixel per dot (only its leftmost
// PAPERDOTS columns when it is wider than the paper), and the cut when
// AUTOCUT. Throws TolvaneError for a picture the encoder refuses.
QByteArray rawPicturePage(const QImage& picture, int paperDots, bool autoCut);

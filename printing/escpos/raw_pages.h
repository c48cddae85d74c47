// Whole raw jobs besides the receipt: the printer test receipt and the
// picture page of "Cetak Logo (BW)" for printers without a page driver.
// Plain values in, the job's bytes out.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QString>

#include "escpos/print_profile.h"

// ESC p for DRAWER's pin with its times; empty when it has no drawer.
QByteArray drawerKick(const CashDrawer& drawer);
// The kick sent after every receipt for PROFILE; empty when its receipts do
// not open the drawer.
QByteArray receiptKick(const PrintProfile& profile);

// How a job without auto-cut ends: ESC d N for N > 0, else nothing.
QByteArray endFeed(int lines);

// "Tes printer Tolvane", the printer's name and WHEN, then the cut.
QByteArray printerTestReceipt(const QString& printer, const QDateTime& when);

// Initialise, centred, PICTURE's bit image one pixel per dot (only its
// leftmost PAPERDOTS columns when it is wider than the paper), left again;
// then the cut when AUTOCUT, else a feed of at least the 4 lines that bring
// the picture past the tear bar (FEEDLINES when more). Throws TolvaneError
// for a picture the encoder refuses.
QByteArray rawPicturePage(const QImage& picture, int paperDots, bool autoCut, int feedLines = 0);

#include "escpos/raw_pages.h"

#include "byte_view.h"
#include "escpos/bitmap_encoder.h"
#include "escpos.h"

QByteArray printerTestReceipt(const QString& printer, const QDateTime& when)
{
    QByteArray bytes;
    bytes += byteView(escpos::Initialise);
    bytes += byteView(escpos::JustifyCentre);
    bytes += byteView(escpos::PrintModeEmphasised);
    bytes += "Tes printer Tolvane";
    bytes += byteView(escpos::LineEnd);
    bytes += byteView(escpos::PrintModeReset);
    bytes += printer.toUtf8();
    bytes += byteView(escpos::LineEnd);
    bytes += when.toString(QStringLiteral("dd-MM-yyyy HH:mm:ss")).toUtf8();
    bytes += byteView(escpos::LineEnd);
    bytes += byteView(escpos::JustifyLeft);
    bytes += byteView(escpos::PartialCutAfterFeed);
    return bytes;
}

QByteArray rawPicturePage(const QImage& picture, int paperDots, bool autoCut)
{
    const QImage onPaper = picture.width() > paperDots ? picture.copy(0, 0, paperDots, picture.height()) : picture;
    QByteArray bytes;
    bytes += byteView(escpos::Initialise);
    bytes += encodeBitImage(dotMask(onPaper));
    if (autoCut) bytes += byteView(escpos::PartialCutAfterFeed);
    return bytes;
}

#include "escpos/raw_pages.h"

#include "escpos/bitmap_encoder.h"
#include "escpos.h"

namespace {

void append(QByteArray& bytes, std::string_view command) { bytes.append(command.data(), qsizetype(command.size())); }

}  // namespace

QByteArray printerTestReceipt(const QString& printer, const QDateTime& when)
{
    QByteArray bytes;
    append(bytes, escpos::Initialise);
    append(bytes, escpos::JustifyCentre);
    append(bytes, escpos::PrintModeEmphasised);
    bytes += "Tes printer Tolvane";
    append(bytes, escpos::LineEnd);
    append(bytes, escpos::PrintModeReset);
    bytes += printer.toUtf8();
    append(bytes, escpos::LineEnd);
    bytes += when.toString(QStringLiteral("dd-MM-yyyy HH:mm:ss")).toUtf8();
    append(bytes, escpos::LineEnd);
    append(bytes, escpos::JustifyLeft);
    append(bytes, escpos::PartialCutAfterFeed);
    return bytes;
}

QByteArray rawPicturePage(const QImage& picture, int paperDots, bool autoCut)
{
    const QImage onPaper = picture.width() > paperDots ? picture.copy(0, 0, paperDots, picture.height()) : picture;
    QByteArray bytes;
    append(bytes, escpos::Initialise);
    bytes += encodeBitImage(dotMask(onPaper));
    if (autoCut) append(bytes, escpos::PartialCutAfterFeed);
    return bytes;
}

#include "page_print.h"

#include "tolvane_error.h"

#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

namespace {

TolvaneError pageError(const QString& printer)
{
    return TolvaneError(printer.isEmpty()
                            ? QStringLiteral("Tidak ada printer untuk mencetak gambar.")
                            : QStringLiteral("Printer \"%1\" tidak dapat memulai dokumen.").arg(printer));
}

}  // namespace

void printPicturePage(const QString& printer, const QString& title, const QImage& picture)
{
    if (printer.isEmpty() || QPrinterInfo::printerInfo(printer).isNull()) throw pageError(printer);

    QPrinter page(QPrinter::HighResolution);
    page.setPrinterName(printer);
    page.setDocName(title);
    page.setOutputFormat(QPrinter::NativeFormat);
    if (!page.isValid()) throw pageError(printer);

    QPainter canvas;
    if (!canvas.begin(&page)) throw pageError(printer);
    // A failure while drawing aborts the page job rather than ending it, so
    // no half-made page reaches the printer.
    try {
        if (picture.isNull())
            throw TolvaneError(QStringLiteral("Gambar kosong tidak dapat dicetak ke printer \"%1\".").arg(printer));
        canvas.drawImage(QRect(0, 0, picture.width(), picture.height()), picture);
    } catch (...) {
        page.abort();
        canvas.end();
        throw;
    }
    if (!canvas.end()) throw pageError(printer);
}

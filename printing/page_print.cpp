#include "page_print.h"

#include "system_reason.h"
#include "tolvane_error.h"

#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryDir>
#include <cups/cups.h>

namespace {

TolvaneError pageError(const QString& printer, const QString& reason = {})
{
    if (printer.isEmpty()) return TolvaneError(QStringLiteral("Tidak ada printer untuk mencetak gambar."));
    return TolvaneError(QStringLiteral("Printer \"%1\" tidak dapat mencetak gambar%2")
                            .arg(printer, reason.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + reason));
}

// Draws the page into PDF, the form in which the printer driver takes a page,
// at the printer's own page layout and resolution.
void drawPage(const QPrinter& target, const QString& pdfFile, const QString& title, const QImage& picture)
{
    QPrinter page(QPrinter::HighResolution);
    page.setOutputFormat(QPrinter::PdfFormat);
    page.setOutputFileName(pdfFile);
    page.setDocName(title);
    page.setPageLayout(target.pageLayout());
    page.setResolution(target.resolution());

    QPainter canvas;
    if (!canvas.begin(&page)) throw pageError(target.printerName());
    canvas.drawImage(QRect(0, 0, picture.width(), picture.height()), picture);
    if (!canvas.end()) throw pageError(target.printerName());
}

}  // namespace

void printPicturePage(const QString& printer, const QString& title, const QImage& picture)
{
    if (printer.isEmpty() || QPrinterInfo::printerInfo(printer).isNull()) throw pageError(printer);
    if (picture.isNull()) throw pageError(printer, QStringLiteral("gambar kosong"));

    QPrinter target(QPrinter::HighResolution);
    target.setPrinterName(printer);
    if (!target.isValid()) throw pageError(printer);

    // The page is made whole before the spooler sees anything: a failure while
    // drawing leaves no job behind, so nothing half-made reaches the printer.
    QTemporaryDir folder;
    if (!folder.isValid()) throw pageError(printer, fileReason(folder.errorString()));
    const QString pdfFile = folder.filePath(QStringLiteral("halaman.pdf"));
    drawPage(target, pdfFile, title, picture);

    const QByteArray name = printer.toUtf8();
    if (cupsPrintFile2(CUPS_HTTP_DEFAULT, name.constData(), QFile::encodeName(pdfFile).constData(),
                       title.toUtf8().constData(), 0, nullptr)
        == 0)
        throw pageError(printer, QString::fromUtf8(cupsLastErrorString()));
}

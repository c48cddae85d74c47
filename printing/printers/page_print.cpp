/*
 * Turns a picture into a one-page PDF laid out like the chosen CUPS printer's page and sends it
 * through PrintJob. printPicturePage checks its inputs and opens the job, which checks the queue.
 * It refuses any printer that is not a CUPS queue, draws the page with drawPage and sends it whole
 * with end(). pageError builds every message, naming the printer when there is one.
 */
#include "printers/page_print.h"

#include "system_reason.h"
#include "tolvane_error.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

namespace {

TolvaneError pageError(const QString& printer, const QString& reason = {})
{
    if (printer.isEmpty()) return TolvaneError(QStringLiteral("Tidak ada printer untuk mencetak gambar."));
    // With a reason the message ends in ": " plus the reason; without one it ends in a full stop.
    return TolvaneError(QStringLiteral("Printer \"%1\" tidak dapat mencetak gambar%2")
                            .arg(printer, reason.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + reason));
}

// Draws the page as PDF, the form in which the printer driver takes a page,
// at the printer's own page layout and resolution.
QByteArray drawPage(const QString& printer, const QString& title, const QImage& picture)
{
    QPrinter target(QPrinter::HighResolution);
    target.setPrinterName(printer);
    if (!target.isValid()) throw pageError(printer);

    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter page(&buffer);
        page.setTitle(title);
        page.setPageLayout(target.pageLayout());
        // Matching the printer's resolution makes one picture pixel one device pixel: at 600 dpi a
        // 600-pixel-wide picture comes out one inch wide.
        page.setResolution(target.resolution());
        QPainter canvas;
        // The inner scope destroys the painter and writer before the bytes are returned.
        if (!canvas.begin(&page)) throw pageError(printer);
        canvas.drawImage(QRect(0, 0, picture.width(), picture.height()), picture);
        if (!canvas.end()) throw pageError(printer);
    }
    return pdf;
}

}  // namespace

PrintResult printPicturePage(const QString& printer, const QString& title, const QImage& picture,
                             double timeoutSeconds)
{
    if (printer.isEmpty()) throw pageError(printer);
    if (picture.isNull()) throw pageError(printer, QStringLiteral("gambar kosong"));

    PrintRequest request;
    request.printer = printer;
    request.title = title;
    request.cupsFormat = QString::fromLatin1(document_format::Pdf);
    request.timeoutSeconds = timeoutSeconds;
    // The queue is looked at first: an unknown, stopped or rejecting one gets nothing.
    const auto job = PrintJob::begin(request);
    // Returning through the throw destroys the job without end(), which aborts it, so nothing
    // reaches the queue.
    if (job->address().kind != PrinterKind::CupsQueue)
        throw pageError(printer, QStringLiteral("hanya antrean CUPS dengan driver yang mencetak halaman"));
    // The normalised name from the address is used, so the layout comes from the queue the job was
    // opened on.
    job->write(drawPage(job->address().name, title, picture));
    return job->end();
}

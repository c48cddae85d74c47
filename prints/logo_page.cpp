#include "prints/logo_page.h"

#include "escpos/raw_pages.h"
#include "printers/page_print.h"
#include "printers/printer_list.h"
#include "prints/recorded_print.h"

SendResult printLogoPage(const LogoPage& page, const SendProgress& progress)
{
    // The printer that is current now: the system default until a printer
    // was chosen or printed to; with neither, the one asked for.
    QString printer;
    try {
        printer = currentPrinter();
        if (printer.isEmpty()) printer = page.printer;
        if (hasPageDriver(printer)) {
            Journal journal;
            JournalAttempt attempt;
            attempt.kind = SendKind::LogoPage;
            return resultOf(journal, sendRecordedPage(journal, attempt, printer, [&] {
                return printPicturePage(printer, QString::fromLatin1(LogoPageTitle), page.picture);
            }));
        }
        // A receipt printer without a page driver prints dots we make ourselves.
        const PrinterSettings settings = loadPrinterSettings(printer);
        const QByteArray dots =
            rawPicturePage(page.picture, settings.profile.paperDots, page.autoCut, settings.profile.endFeedLines);
        Journal journal;
        JournalAttempt attempt;
        attempt.kind = SendKind::LogoPage;
        attempt.paperDots = settings.profile.paperDots;
        PrintRequest request = requestWithProgress(printRequestFor(printer, settings), progress);
        request.title = QString::fromLatin1(LogoPageTitle);
        return resultOf(journal,
                        sendRecorded(journal, request, attempt, [dots](const QString&) { return ComposedReceipt{dots, {}}; }));
    } catch (const TolvaneError& e) {
        return notSent(SendKind::LogoPage, printer.isEmpty() ? page.printer : printer, e.message());
    }
}

/*
 * Builds the kick bytes from the printer's saved drawer settings and refuses when they give none.
 * It then sends them as a separate receipt job, and the printer's status from before the job is
 * fed back into its settings.
 */
#include "documents/drawer_kick.h"

#include "documents/printer_settings.h"
#include "escpos/raw_pages.h"

PrintResult openCashDrawer(const QString& printer)
{
    const QByteArray kick = drawerKick(loadPrinterSettings(printer).profile.drawer);
    if (kick.isEmpty())
        throw TolvaneError(QStringLiteral("Printer \"%1\" belum punya laci uang; pilih \"Laci uang\" di Seting → Printer.")
                               .arg(printer));
    PrintRequest request = receiptRequestFor(printer, true);
    request.title = QStringLiteral("Tolvane: buka laci");
    const auto job = PrintJob::begin(request);
    job->write(kick);
    PrintResult result = job->end();
    result.what = QStringLiteral("Buka laci");
    learnStatusReplies(result.printer, result.statusBefore);
    return result;
}

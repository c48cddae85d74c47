/*
 * Writes one receipt as ESC/POS bytes in print order: an optional logo after an initialise
 * command, then the font mode, each panel, and a cut when autoCut is set.
 */
#include "receipt_job.h"

#include "bitmap_encoder.h"
#include "escpos.h"

namespace {
QByteArrayView view(std::string_view command) { return {command.data(), qsizetype(command.size())}; }
}  // namespace

void writeReceipt(const ReceiptJob& job, RawOutput& out)
{
    if (job.pendingLogo) {
        // The logo command checked that the file exists.
        out.write(view(escpos::Initialise));
        QByteArray logo;
        try {
            logo = ESCPOSPrintBitmap()->RenderBitmap(*job.pendingLogo);
        } catch (const TolvaneError& e) {
            // A logo rendering failure keeps its message but leaves as a LogoPictureError.
            throw LogoPictureError(e.message());
        }
        out.write(logo);
    }
    out.write(view(job.smallFont ? escpos::PrintModeSmallFont : escpos::PrintModeReset));
    for (const PanelContent& panel : job.panels) composePanel(panel, job.spacing, out);
    if (job.autoCut) out.write(view(escpos::PartialCutAfterFeed));
}

#include "escpos/receipt.h"

#include "byte_view.h"
#include "escpos/bitmap_encoder.h"
#include "escpos/code_page.h"
#include "escpos.h"

namespace {
}  // namespace

void writeReceipt(const Receipt& job, RawOutput& out)
{
    // Nothing of a receipt prints when one of its QR codes cannot.
    checkQrTags(job.panels, job.profile);
    if (job.pendingLogo) {
        // The logo command checked that the file exists.
        out.write(byteView(escpos::Initialise));
        QByteArray logo;
        try {
            logo = ESCPOSPrintBitmap()->RenderBitmap(*job.pendingLogo);
        } catch (const TolvaneError& e) {
            throw LogoPictureError(e.message());
        }
        out.write(logo);
    }
    out.write(byteView(job.smallFont ? escpos::PrintModeSmallFont : escpos::PrintModeReset));
    if (const QByteArray table = codePageCommand(job.profile.codePage); !table.isEmpty()) out.write(table);
    for (const PanelContent& panel : job.panels) composePanel(panel, job.spacing, out, job.profile);
    if (job.autoCut) out.write(byteView(escpos::PartialCutAfterFeed));
}

QByteArray receiptBytes(const Receipt& job)
{
    MemoryOutput out;
    writeReceipt(job, out);
    return out.all;
}

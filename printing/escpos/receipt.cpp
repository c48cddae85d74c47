#include "escpos/receipt.h"

#include "escpos/bitmap_encoder.h"
#include "escpos/code_page.h"
#include "escpos.h"
#include "escpos/raw_pages.h"

namespace {
QByteArrayView view(std::string_view command) { return {command.data(), qsizetype(command.size())}; }
}  // namespace

void writeReceipt(const Receipt& job, RawOutput& out)
{
    // Nothing of a receipt prints when one of its QR codes cannot.
    checkQrTags(job.panels, job.profile);
    if (job.pendingLogo) {
        // The logo command checked that the file exists.
        out.write(view(escpos::Initialise));
        if (job.profile.logoCentred) out.write(view(escpos::JustifyCentre));
        QByteArray logo;
        try {
            logo = ESCPOSPrintBitmap()->RenderBitmap(*job.pendingLogo);
        } catch (const TolvaneError& e) {
            throw LogoPictureError(e.message());
        }
        out.write(logo);
        if (job.profile.logoCentred) out.write(view(escpos::JustifyLeft));
    }
    out.write(view(job.smallFont ? escpos::PrintModeSmallFont : escpos::PrintModeReset));
    if (const QByteArray table = codePageCommand(job.profile.codePage); !table.isEmpty()) out.write(table);
    for (const PanelContent& panel : job.panels) composePanel(panel, job.spacing, out, job.profile);
    if (job.autoCut) out.write(view(escpos::PartialCutAfterFeed));
    else if (const QByteArray feed = endFeed(job.profile.endFeedLines); !feed.isEmpty()) out.write(feed);
    // The kick goes in the same job, so the drawer opens once the receipt is out.
    if (kicksAfterReceipt(job.profile)) out.write(drawerKick(job.profile.drawer));
}

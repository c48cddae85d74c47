#include "escpos/receipt.h"

#include "escpos/bitmap_encoder.h"
#include "escpos/code_page.h"
#include "escpos.h"
#include "escpos/stored_logo.h"

namespace {
QByteArrayView view(std::string_view command) { return {command.data(), qsizetype(command.size())}; }

// The logo's bit image, or the 11 bytes that print it when the printer keeps
// this very picture, between the same line spacings.
QByteArray logoBytes(const QString& picture, const PrintProfile& profile)
{
    if (storedLogoMatches(profile.storedLogo, picture))
        return view(escpos::LineSpacing24).toByteArray().append(view(escpos::StoredLogoPrint)).append(view(escpos::LineSpacing30));
    try {
        return ESCPOSPrintBitmap()->RenderBitmap(picture);
    } catch (const TolvaneError& e) {
        throw LogoPictureError(e.message());
    }
}
}  // namespace

void writeReceipt(const Receipt& job, RawOutput& out)
{
    // Nothing of a receipt prints when one of its QR codes cannot.
    checkQrTags(job.panels, job.profile);
    if (job.pendingLogo) {
        // The logo command checked that the file exists.
        out.write(view(escpos::Initialise));
        out.write(logoBytes(*job.pendingLogo, job.profile));
    }
    out.write(view(job.smallFont ? escpos::PrintModeSmallFont : escpos::PrintModeReset));
    if (const QByteArray table = codePageCommand(job.profile.codePage); !table.isEmpty()) out.write(table);
    for (const PanelContent& panel : job.panels) composePanel(panel, job.spacing, out, job.profile);
    if (job.autoCut) out.write(view(escpos::PartialCutAfterFeed));
}

#include "escpos/receipt.h"

#include "escpos/bitmap_encoder.h"
#include "escpos/code_page.h"
#include "escpos.h"

#include <QRegularExpression>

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
        QByteArray logo;
        try {
            logo = ESCPOSPrintBitmap()->RenderBitmap(*job.pendingLogo);
        } catch (const TolvaneError& e) {
            throw LogoPictureError(e.message());
        }
        out.write(logo);
    }
    out.write(view(job.smallFont ? escpos::PrintModeSmallFont : escpos::PrintModeReset));
    if (const QByteArray table = codePageCommand(job.profile.codePage); !table.isEmpty()) out.write(table);
    for (const PanelContent& panel : job.panels) composePanel(panel, job.spacing, out, job.profile);
    if (job.autoCut) out.write(view(escpos::PartialCutAfterFeed));
}

bool showsReceiptNumber(const Receipt& job)
{
    for (const PanelContent& panel : job.panels)
        for (const QString& line : panel.lines)
            if (line.contains(ReceiptNumberTag)) return true;
    return false;
}

Receipt numberedReceipt(Receipt job, const QString& number)
{
    for (PanelContent& panel : job.panels)
        for (QString& line : panel.lines) line.replace(ReceiptNumberTag, number);
    return job;
}

QString receiptText(const Receipt& job)
{
    static const QRegularExpression Tag(QStringLiteral("\\[[A-Z0-9]+\\]"));
    QStringList lines;
    for (const PanelContent& panel : job.panels)
        for (const QString& line : panel.lines) lines << QString(line).remove(Tag);
    return lines.join(u'\n');
}

QByteArray withCopyMark(const QByteArray& receipt)
{
    return view(escpos::CopyMark).toByteArray() + receipt;
}

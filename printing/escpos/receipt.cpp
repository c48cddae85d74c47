/*
 * Composes one receipt's ESC/POS stream through a BoundedOutput wrapped around the caller's sink.
 * writeReceipt checks every QR tag first, then writes the optional logo, the font, the code page,
 * each panel via composePanel with one shared PictureCache, and finally the cut or the feed. The
 * remaining functions work on Receipt values: deciding whether a receipt is empty, naming hidden
 * panels with text, filling in the receipt-number tag, stripping tags for search text, and
 * prefixing the copy mark for reprints.
 */
#include "escpos/receipt.h"

#include "byte_view.h"
#include "escpos/bitmap_encoder.h"
#include "escpos/code_page.h"
#include "escpos.h"
#include "escpos/raw_pages.h"
#include "escpos/stored_logo.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>

namespace {
// Stops a receipt that grows past what a printer can take while it is being
// composed, before it is all in memory.
class BoundedOutput : public RawOutput {
public:
    // Holds a reference, so the wrapper must not outlive the sink it forwards to.
    explicit BoundedOutput(RawOutput& out) : out_(out) {}
    void write(QByteArrayView bytes) override
    {
        written_ += bytes.size();
        // The count is taken before forwarding, so the write that crosses the limit never reaches
        // the sink. Earlier writes have already gone out. With 64 MB the message reads "64".
        if (written_ > MaxReceiptBytes)
            throw ReceiptTooLargeError(QStringLiteral("struk terlalu besar untuk dicetak (lebih dari %1 MB)")
                                   .arg(MaxReceiptBytes / (1024 * 1024)));
        out_.write(bytes);
    }

private:
    RawOutput& out_;
    qint64 written_ = 0;
};

// The logo's bit image, or the 11 bytes that print it when the printer keeps
// this very picture, between the same line spacings.
QByteArray logoBytes(const QString& picture, const PrintProfile& profile)
{
    if (storedLogoMatches(profile.storedLogo, picture))
        return byteView(escpos::LineSpacing24).toByteArray().append(byteView(escpos::StoredLogoPrint)).append(byteView(escpos::LineSpacing30));
    try {
        // Only TolvaneError becomes LogoPictureError; other exceptions propagate unchanged.
        return ESCPOSPrintBitmap()->RenderBitmap(picture);
    } catch (const TolvaneError& e) {
        throw LogoPictureError(e.message());
    }
}

}  // namespace

void writeReceipt(const Receipt& receipt, RawOutput& receiptOut)
{
    BoundedOutput out(receiptOut);
    // One cache for all panels, so a picture used in several panels is decoded once.
    PictureCache pictures;
    // Nothing of a receipt prints when one of its QR codes cannot.
    checkQrTags(receipt.panels, receipt.profile);
    if (receipt.pendingLogo) {
        // The logo command checked that the file exists.
        out.write(byteView(escpos::Initialise));
        if (receipt.profile.logoCentred) out.write(byteView(escpos::JustifyCentre));
        out.write(logoBytes(*receipt.pendingLogo, receipt.profile));
        // Restores left justification, so the panels do not inherit the centring.
        if (receipt.profile.logoCentred) out.write(byteView(escpos::JustifyLeft));
    }
    // The font is written after the logo's ESC @, which resets print modes; written earlier, it
    // would be lost.
    out.write(byteView(receipt.smallFont ? escpos::PrintModeSmallFont : escpos::PrintModeReset));
    // An empty command means no table switch is sent for this code page.
    if (const QByteArray table = codePageCommand(receipt.profile.codePage); !table.isEmpty()) out.write(table);
    for (const PanelContent& panel : receipt.panels) composePanel(panel, receipt.spacing, out, receipt.profile, &pictures);
    if (receipt.autoCut) out.write(byteView(escpos::PartialCutAfterFeed));
    else if (const QByteArray feed = endFeed(receipt.profile.endFeedLines); !feed.isEmpty()) out.write(feed);
}

QByteArray receiptBytes(const Receipt& receipt)
{
    ReceiptBytesOutput out;
    writeReceipt(receipt, out);
    return out.all;
}

bool isEmptyReceipt(const Receipt& receipt)
{
    // Lines of only whitespace count as empty. Hidden panels are never in panels, so their text
    // cannot make a receipt non-empty.
    const bool anyText = std::any_of(receipt.panels.begin(), receipt.panels.end(), [](const PanelContent& panel) {
        return std::any_of(panel.lines.begin(), panel.lines.end(), [](const QString& line) { return !line.trimmed().isEmpty(); });
    });
    return !anyText && !receipt.pendingLogo;
}

QString hiddenPanelsNote(const Receipt& receipt)
{
    const std::vector<int>& hidden = receipt.hiddenWithText;
    if (hidden.empty()) return {};
    QStringList numbers;
    for (const int panel : hidden) numbers << QString::number(panel);
    const QString last = numbers.takeLast();
    // Examples: [6] gives "6", [6, 8] gives "6 dan 8", and [2, 5, 7] gives "2, 5 dan 7".
    const QString listed = numbers.isEmpty() ? last : numbers.join(QStringLiteral(", ")) + QStringLiteral(" dan ") + last;
    return QStringLiteral("panel %1 tidak dicetak (disembunyikan)").arg(listed);
}

bool showsReceiptNumber(const Receipt& receipt)
{
    for (const PanelContent& panel : receipt.panels)
        for (const QString& line : panel.lines)
            if (line.contains(ReceiptNumberTag)) return true;
    return false;
}

// Takes the receipt by value, so the caller's copy keeps its tags.
Receipt numberedReceipt(Receipt receipt, const QString& number)
{
    for (PanelContent& panel : receipt.panels)
        for (QString& line : panel.lines) line.replace(ReceiptNumberTag, number);
    return receipt;
}

QString receiptText(const Receipt& receipt)
{
    // Removes bracketed runs of uppercase letters and digits: "[BOLD]Total[ENDBO] 45.000" becomes
    // "Total 45.000". Text between tags, such as a picture path or QR data, stays.
    static const QRegularExpression Tag(QStringLiteral("\\[[A-Z0-9]+\\]"));
    QStringList lines;
    for (const PanelContent& panel : receipt.panels)
        for (const QString& line : panel.lines) lines << QString(line).remove(Tag);
    return lines.join(u'\n');
}

QByteArray withCopyMark(const QByteArray& receipt)
{
    const QByteArray mark = byteView(escpos::CopyMark).toByteArray();
    // A reprint's own stored bytes carry the mark already.
    return receipt.startsWith(mark) ? receipt : mark + receipt;
}

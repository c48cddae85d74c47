// The settings-file and panel-file readers on arbitrary file contents: a
// family written to a scratch folder from the NUL-separated pieces of the
// input (the settings file N.0, panels N.1 to N.15, then N); a piece of the
// single byte FF leaves its file out. An opened document is saved under
// another name and opened again: it must come back the same, and print.
#include "documents/receipt_of.h"
#include "fuzz_input.h"
#include "fuzz_scratch.h"
#include "tolvane_error.h"

namespace {

const QByteArray Missing("\xFF", 1);

bool sameDocument(const ReceiptDocument& a, const ReceiptDocument& b)
{
    return a.panelTexts == b.panelTexts && a.flags == b.flags && a.autoCut == b.autoCut
           && a.spacingLine == b.spacingLine && a.logoCaption == b.logoCaption;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    clearScratch();
    const QString document = fuzzScratch().filePath(QStringLiteral("struk.zqk"));
    FuzzInput in(data, size);

    // The settings lines on their own, as the open applies them.
    const QByteArray settingsBytes = in.field();
    ReceiptDocument direct;
    try {
        applySettings(splitLines(QString::fromUtf8(settingsBytes)), direct);
    } catch (const TolvaneError&) {
        FUZZ_CHECK(splitLines(QString::fromUtf8(settingsBytes)).size() < SettingsLineCount);
    }

    if (settingsBytes != Missing) writeScratchFile(familyMember(document, 0), settingsBytes);
    for (int panel = 1; panel <= PanelCount; ++panel) {
        const QByteArray piece = in.field();
        if (piece != Missing) writeScratchFile(familyMember(document, panel), piece);
    }
    if (const QByteArray piece = in.field(); piece != Missing) writeScratchFile(document, piece);

    ReceiptDocument opened;
    try {
        opened = freshlyOpened(readDocument(document));
    } catch (const TolvaneError& e) {
        FUZZ_CHECK(e.message().contains(fuzzScratch().path()));
        return 0;
    }

    const QString copy = fuzzScratch().filePath(QStringLiteral("salinan.zqk"));
    saveDocument(copy, opened);
    FUZZ_CHECK(sameDocument(freshlyOpened(readDocument(copy)), opened));

    PrintChoices everything;
    everything.shownPanels.fill(true);
    everything.extraPanelsShown = true;
    MemoryOutput out;
    try {
        writeReceipt(receiptOf(opened, everything), out);
    } catch (const TolvaneError& e) {
        FUZZ_CHECK(!e.message().isEmpty());
    }
    return 0;
}

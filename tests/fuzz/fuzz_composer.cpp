// The panel composer and the receipt byte stream on arbitrary panel lines,
// style flags, spacing choices and spacing text. Input: a mode byte, the
// custom spacing text up to a NUL, then per panel a flag byte and its memo
// text up to the next NUL.
#include "escpos/code_page.h"
#include "byte_view.h"
#include "escpos.h"
#include "fuzz_input.h"
#include "escpos/receipt.h"
#include "tolvane_error.h"

namespace {

StyleFlags flagsOf(std::uint8_t bits)
{
    return {bool(bits & 1), bool(bits & 2), bool(bits & 4), bool(bits & 8), bool(bits & 16)};
}

bool isDecimal(const QString& text)
{
    bool ok = false;
    text.toInt(&ok, 10);
    return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput in(data, size);
    const std::uint8_t mode = in.byte();
    Receipt job;
    job.smallFont = mode & 1;
    job.autoCut = mode & 2;
    job.spacing.item = SpacingChoice((mode >> 2) % 6);
    // The printer's profile from the same byte: paper, character table, QR form.
    job.profile = {(mode & 0x10) ? PaperDots80mm : PaperDots58mm, CodePage((mode >> 5) & 3), bool(mode & 0x80)};
    job.spacing.customValue = in.text();
    while (!in.empty() && job.panels.size() < 15) {
        const StyleFlags flags = flagsOf(in.byte());
        job.panels.push_back({panelLines(in.text()), flags});
    }

    MemoryOutput out;
    try {
        writeReceipt(job, out);
    } catch (const TolvaneError& e) {
        FUZZ_CHECK(!e.message().isEmpty());
        return 0;
    }
    bool anyLine = false;
    for (const PanelContent& panel : job.panels) anyLine = anyLine || !panel.lines.isEmpty();
    // A spacing text that is not a number must stop the receipt, not print it.
    if (job.spacing.item == SpacingChoice::Custom && anyLine) FUZZ_CHECK(isDecimal(job.spacing.customValue));

    QByteArray joined;
    for (const QByteArray& write : out.writes) joined += write;
    FUZZ_CHECK(joined == out.all);
    const QByteArrayView all(out.all);
    const std::string_view font = job.smallFont ? escpos::PrintModeSmallFont : escpos::PrintModeReset;
    FUZZ_CHECK(all.startsWith(byteView(font)));
    // The table is chosen once, right after the font command.
    const QByteArray table = codePageCommand(job.profile.codePage);
    FUZZ_CHECK(all.sliced(qsizetype(font.size())).startsWith(table));
    if (job.autoCut)
        FUZZ_CHECK(all.endsWith(byteView(escpos::PartialCutAfterFeed)));
    return 0;
}

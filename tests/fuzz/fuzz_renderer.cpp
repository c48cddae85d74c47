// The preview renderer on arbitrary byte streams. The first byte chooses the
// paper width (58 mm, 80 mm, the narrowest, the widest, or one from the
// second byte); the rest is the stream.
#include "preview/escpos_renderer.h"
#include "fuzz_input.h"
#include "tolvane_error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput in(data, size);
    const std::uint8_t choice = in.byte();
    int width = PaperDots58mm;
    switch (choice % 5) {
    case 1: width = PaperDots80mm; break;
    case 2: width = 1; break;
    case 3: width = MaxPaperWidthDots; break;
    case 4: width = 1 + in.byte() * 8; break;
    default: break;
    }
    const QByteArray stream = in.rest();

    const RenderedReceipt receipt = renderPaper(stream, width);
    FUZZ_CHECK(receipt.image.width() == width);
    FUZZ_CHECK(receipt.image.height() >= 1 && receipt.image.height() <= MaxPaperLengthDots);
    FUZZ_CHECK(receipt.image.format() == QImage::Format_Grayscale8);

    // Widths outside 1..MaxPaperWidthDots are refused, not drawn.
    for (int bad : {0, -1, MaxPaperWidthDots + 1}) {
        bool refused = false;
        try {
            renderPaper(stream.left(16), bad);
        } catch (const TolvaneError&) {
            refused = true;
        }
        FUZZ_CHECK(refused);
    }
    return 0;
}

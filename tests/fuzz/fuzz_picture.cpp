// The picture encoder on arbitrary file contents: decoded from memory (the
// same reader path a picture file takes), then the dot mask and the bands.
#include "escpos/bitmap_encoder.h"
#include "fuzz_input.h"
#include "tolvane_error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QImage image;
    try {
        image = loadPictureBase64(QString::fromLatin1(bytes.toBase64()));
    } catch (const TolvaneError& e) {
        FUZZ_CHECK(!e.message().isEmpty());
        return 0;
    }
    FUZZ_CHECK(!image.isNull());
    FUZZ_CHECK(image.format() == QImage::Format_RGBA8888);
    FUZZ_CHECK(image.width() <= C_MAX_SIDE && image.height() <= C_MAX_SIDE);

    const TBitmapData dots = dotMask(image);
    const qsizetype width = image.width(), height = image.height();
    FUZZ_CHECK(dots.Width == width && dots.Height == height);
    FUZZ_CHECK(qsizetype(dots.Dots.size()) == width * height);

    // Line spacing 24, one band per 24 rows (ESC * 33 nL nH, three bytes a
    // column, CR LF), line spacing 30.
    const qsizetype bands = (height + 23) / 24;
    FUZZ_CHECK(encodeBitImage(dots).size() == 3 + bands * (5 + 3 * width + 2) + 3);
    return 0;
}

// The raster image encoder: a picture file becomes the ESC/POS bit-image
// string that prints it, one pixel per dot, in bands 24 dots high.
//
// The work is split into plain functions so that each step can be used and
// timed on its own: loadPicture (decode) -> dotMask (luminance threshold)
// -> encodeBitImage (bands of ESC * 33). The encoder itself takes the
// shorter way, readPicture -> pictureBitImage, which never holds more than
// one band of the picture as 32-bit pixels and dots.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

inline constexpr std::int32_t C_DEFAULT_THRESHOLD = 127;

// The luminance weights are the 80-bit extended values nearest to 0.3, 0.59
// and 0.11; the dots depend on rounding at exactly that precision.
static_assert(std::numeric_limits<long double>::digits == 64,
              "the dot mask needs 80-bit extended long double (x87)");
inline constexpr long double C_LUM_RED = 0.3L;
inline constexpr long double C_LUM_GREEN = 0.59L;
inline constexpr long double C_LUM_BLUE = 0.11L;

// Width and height are stored in 16-bit fields; larger pictures are refused.
inline constexpr int C_MAX_SIDE = 32767;
// Decoded pictures larger than this many bytes (32-bit pixels) are refused
// before decoding.
inline constexpr qint64 C_MAX_DECODED_BYTES = qint64(256) * 1024 * 1024;

struct TBitmapData {
    std::vector<std::uint8_t> Dots;  // one byte per pixel, row-major; 1 prints a dot
    std::int16_t Height = 0;
    std::int16_t Width = 0;
};

class IssESCPosPrintBitmap {
public:
    virtual ~IssESCPosPrintBitmap() = default;
    // Loads the picture file and returns the whole command string. Throws
    // TolvaneError naming the file when it cannot be read as a picture.
    virtual QByteArray RenderBitmap(const QString& ABitmapFileName) = 0;
    // The same for Base64 text of a PNG, with or without "data:image/png;base64,".
    virtual QByteArray RenderBitmapBase64(const QString& base64Png) = 0;
};

// The factory; the returned pointer owns the encoder. (The leading underscore
// of the traditional name is reserved in C++.)
std::shared_ptr<IssESCPosPrintBitmap> ESCPOSPrintBitmap();

class TssESCPosPrintBitmap final : public IssESCPosPrintBitmap {
public:
    QByteArray RenderBitmap(const QString& ABitmapFileName) override;
    QByteArray RenderBitmapBase64(const QString& base64Png) override;

private:
    std::int32_t FLumThreshold = C_DEFAULT_THRESHOLD;
    QImage FBitmap;  // as decoded, in the file's own pixel format, top row first
};

// The integer part of (R*0.3 + G*0.59) + B*0.11 in 80-bit extended arithmetic,
// each product and sum rounded in that order.
int luminance(std::uint8_t r, std::uint8_t g, std::uint8_t b);

// Decodes a picture file, the format decided from its content, in the
// pixel format the file gives (one bit, grey, indexed or 32-bit). Throws
// TolvaneError naming the file when it is missing, not a regular file,
// unreadable, not a picture, or too large.
QImage readPicture(const QString& fileName);
// The same for Base64 text of a picture, with or without the data-URL prefix
// "data:image/png;base64,".
QImage readPictureBase64(const QString& base64Text);
// readPicture and readPictureBase64, converted to Format_RGBA8888.
QImage loadPicture(const QString& fileName);
QImage loadPictureBase64(const QString& base64Text);

// One byte per pixel: 1 when the luminance is below THRESHOLD. A pixel with
// alpha 0 counts as white. RGBA must be Format_RGBA8888 (or null).
TBitmapData dotMask(const QImage& rgba, std::int32_t threshold = C_DEFAULT_THRESHOLD);
// The command string: line spacing 24, one ESC * 33 band per 24 rows, each
// ended by CR LF, then line spacing 30.
QByteArray encodeBitImage(const TBitmapData& data);
// encodeBitImage(dotMask(picture, threshold)) for a picture in any pixel
// format, worked out one band of 24 rows at a time.
QByteArray pictureBitImage(const QImage& picture, std::int32_t threshold = C_DEFAULT_THRESHOLD);

// The raster image encoder: a picture file becomes the ESC/POS bit-image
// string that prints it, one pixel per dot, in bands 24 dots high.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

inline constexpr std::int32_t C_DEFAULT_THRESHOLD = 127;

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

// QR codes as the printer prints them: the symbol (through libqrencode, one
// 8-bit segment, never a hand-made encoder), the module size that fits the
// paper, and the two ways to send it: the printer's own GS ( k model 2
// commands, or the same symbol as a bit image for printers without them.
#pragma once

#include "escpos/bitmap_encoder.h"
#include "escpos/print_profile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

enum class QrLevel { L, M, Q, H };

struct QrSymbol {
    int version = 0;                  // 1..40
    int size = 0;                     // modules per side: 17 + 4 * version
    std::vector<std::uint8_t> dark;   // size * size, row-major from the top; 1 is a dark module
    bool isDark(int x, int y) const { return dark[std::size_t(y) * std::size_t(size) + std::size_t(x)] != 0; }
};

// White modules printed on each side of a symbol, and the largest module
// size the program asks for.
inline constexpr int QrQuietModules = 4;
inline constexpr int QrMaxModuleSize = 8;

// The smallest symbol at LEVEL that holds DATA as one byte-mode segment;
// nullopt when DATA is empty or more than version 40 holds.
std::optional<QrSymbol> encodeQrSymbol(QByteArrayView data, QrLevel level = QrLevel::M);

// Dots per module so that the symbol and its quiet zone fit PAPERDOTS, at most
// QrMaxModuleSize: min(8, paperDots / (17 + 4 * version + 8)). 0 means it
// does not fit.
int qrModuleSize(int version, int paperDots);

// The GS ( k model 2 block: model 2, module size, level M, store DATA,
// print, LF.
QByteArray qrCommandBlock(QByteArrayView data, int moduleSize);

// The symbol as dots: MODULESIZE dots per module, QrQuietModules white
// modules on each side.
TBitmapData qrDotMask(const QrSymbol& symbol, int moduleSize);

// What stops DATA from printing on PAPERDOTS, in Indonesian without the
// place (a QRIS that fails its checks, empty or too much data, a code wider
// than the paper); nullopt when it prints.
std::optional<QString> qrProblem(QByteArrayView data, int paperDots);

// The bytes that print DATA for PROFILE: the GS ( k block, or the bit image
// when profile.qrAsImage. Throws TolvaneError with qrProblem's text when it
// cannot print.
QByteArray qrCodeBytes(QByteArrayView data, const PrintProfile& profile);

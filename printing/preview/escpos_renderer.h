// The ESC/POS preview renderer: interprets the bytes a receipt printer would
// receive and draws the thermal paper they come out on, one image pixel per
// printer dot (white paper, black dots; a cut shows as a grey dashed line).
//
// It reads the commands the print job sends (ESC @, ESC !, ESC -, ESC a,
// ESC 3, ESC t, CR, LF, ESC * bit images, GS h/H/w/k barcodes, GS ( k QR
// codes, GS V cuts) and a few more that raw streams often hold (ESC E, ESC M,
// ESC d, ESC J, GS !, GS v 0). Text goes through the table ESC t chose (code
// pages 437, 858 and WPC1252), the printer's default 437 until then, so UTF-8
// bytes show as the printer shows them. QR codes are model 2, module sizes
// 1-16, levels L, M, Q and H. Anything else is skipped.
// Text needs a QGuiApplication for its fonts.
#pragma once

#include "escpos/paper.h"

#include <QByteArrayView>
#include <QImage>

inline constexpr int MaxPaperWidthDots = 2048;
// Paper beyond this length (4 m) is not drawn; the rest of the stream is dropped.
inline constexpr int MaxPaperLengthDots = 32000;

struct RenderedReceipt {
    QImage image;            // Format_Grayscale8, paperWidthDots wide
    bool truncated = false;  // the stream needed more than MaxPaperLengthDots
};

// Draws the paper for BYTES. PAPERWIDTHDOTS must be 1..MaxPaperWidthDots,
// else TolvaneError.
RenderedReceipt renderPaper(QByteArrayView bytes, int paperWidthDots = PaperDots58mm);

// The drawn paper as a PNG file's bytes; empty when it cannot be encoded.
QByteArray paperPng(const QImage& paper);

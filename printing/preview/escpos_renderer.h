// The ESC/POS preview renderer: interprets the bytes a receipt printer would
// receive and draws the thermal paper they come out on, one image pixel per
// printer dot (white paper, black dots; a cut shows as a grey dashed line).
//
// It reads the commands the print job sends (ESC @, ESC !, ESC -, ESC a,
// ESC 3, ESC t, CR, LF, ESC * bit images, GS h/H/w/k barcodes, GS ( k QR
// codes, GS V cuts) and a few more that raw streams often hold (ESC E, ESC M,
// ESC d, ESC J, GS !, GS v 0, GS L and GS W margins, GS ( L / GS 8 L graphics
// in the buffer and in the printer's memory, FS q / FS p NV bit images). Text
// goes through the table ESC t chose (ten code pages), the printer's default
// 437 until then, so UTF-8 bytes show as the printer shows them. QR codes are model 2, module sizes
// 1-16, levels L, M, Q and H. Anything else is skipped.
// Text needs a QGuiApplication for its fonts.
#pragma once

#include "escpos/bitmap_encoder.h"
#include "escpos/print_profile.h"
#include "escpos/paper.h"

#include <QByteArrayView>
#include <QImage>
#include <optional>
#include <vector>

inline constexpr int MaxPaperWidthDots = 2048;
// Paper beyond this length (4 m) is not drawn; the rest of the stream is dropped.
inline constexpr int MaxPaperLengthDots = 32000;

struct RenderedReceipt {
    QImage image;            // Format_Grayscale8, paperWidthDots wide
    bool truncated = false;  // the stream needed more than MaxPaperLengthDots
};

// A graphic the printer keeps under a GS ( L key code (two characters, "TL"),
// as this program knows it: its dots while the picture is at hand, else only
// its size, drawn as a grey box.
struct StoredGraphic {
    QByteArray key;
    int width = 0;
    int height = 0;
    std::optional<TBitmapData> dots;
};

// What the program knows of the printer's memory from PROFILE: the logo it
// stored, drawn from its file while the file's SHA-256 is the one stored,
// else a box of its size; nothing when it stored none.
std::vector<StoredGraphic> knownPrinterMemory(const PrintProfile& profile);

// Draws the paper for BYTES on a printer whose memory holds PRINTERMEMORY
// before the stream starts. PAPERWIDTHDOTS must be 1..MaxPaperWidthDots,
// else TolvaneError.
RenderedReceipt renderPaper(QByteArrayView bytes, int paperWidthDots = PaperDots58mm,
                            const std::vector<StoredGraphic>& printerMemory = {});

// The drawn paper as a PNG file's bytes; empty when it cannot be encoded.
QByteArray paperPng(const QImage& paper);

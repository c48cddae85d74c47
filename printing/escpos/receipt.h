// The byte stream of one receipt: optional pending logo, font command, every
// printable panel through the panel composer, optional cut. Plain values in,
// writes out; the window, the command line and the preview all build their
// bytes here.
#pragma once

#include "escpos/panel_composer.h"
#include "escpos/receipt_tags.h"
#include "byte_view.h"
#include "tolvane_error.h"

#include <optional>
#include <vector>

struct Receipt {
    std::optional<QString> pendingLogo;  // picture path of an "ADDLOGO" request
    bool smallFont = false;
    std::vector<PanelContent> panels;    // only the printable ones, in order
    LineSpacing spacing;
    bool autoCut = false;
    PrintProfile profile{};              // the printer's paper, character table and QR form
    // Panels whose text is not printed because they are hidden: the cashier
    // is warned before paper is used.
    std::vector<int> hiddenWithText{};
};

// Nothing of RECEIPT reaches paper: no text in its printed panels and no logo.
// Text in hidden panels does not count. Such a receipt is not printed.
bool isEmptyReceipt(const Receipt& receipt);
inline const QString EmptyReceiptWarning = QStringLiteral("struk kosong");
// What of RECEIPT's text stays off the paper, for the outcome of its print:
// "panel 6 tidak dicetak (disembunyikan)", "panel 6 dan 8 ..."; empty when
// no hidden panel holds text.
QString hiddenPanelsNote(const Receipt& receipt);

// "[NOSTRUK]" in panel text prints as the receipt's number.
inline const QString ReceiptNumberTag = latin1View(receipt_tags::ReceiptNumber);

// Whether a panel of RECEIPT holds the receipt-number tag.
bool showsReceiptNumber(const Receipt& receipt);
// RECEIPT with every receipt-number tag of its panels replaced by NUMBER.
Receipt numberedReceipt(Receipt receipt, const QString& number);
// The receipt's printable text for searching: its panel lines, one a line,
// with the bracketed tags taken out.
QString receiptText(const Receipt& receipt);
// A reprint's bytes: the copy mark, then the stored RECEIPT unchanged.
QByteArray withCopyMark(const QByteArray& receipt);

// The pending logo's picture cannot be read: unlike other failures, a retry
// cannot succeed, so the caller drops the request.
class LogoPictureError : public TolvaneError {
public:
    using TolvaneError::TolvaneError;
};

// The most one receipt may send, as much as a preview draws from a file.
inline constexpr qint64 MaxReceiptBytes = qint64(64) * 1024 * 1024;

// Writes the whole receipt. A QR tag that cannot print is found before
// anything is written. Each picture file is decoded once. Throws
// TolvaneError on the first failure, and as soon as the bytes pass
// MaxReceiptBytes; LogoPictureError when it is the pending logo's picture.
void writeReceipt(const Receipt& receipt, RawOutput& out);

// The whole receipt's bytes at once, as writeReceipt writes them: for the
// command line, Pratinjau, tests and benchmarks.
QByteArray receiptBytes(const Receipt& receipt);

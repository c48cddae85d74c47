// Every tag a panel line may hold, once: what the composer makes of it, which
// characters stay as typed around it, and what preflight checks in it. Tags
// match case exactly. A new tag that stands for fixed bytes is one row of
// ReplacedTags; a new barcode is one row of BarcodeTags. Each row also says,
// in Indonesian, what the tag does and shows it in a one-line example: the
// tag guide (tag_guide.h) is made from them.
#pragma once

#include "escpos.h"

#include <cstdint>
#include <string_view>

namespace receipt_tags {

// Tags replaced by fixed bytes wherever they stand, in this order, after "~"
// and "^" have become the table's lines. Each font tag is a whole ESC !
// command: it replaces the panel's print mode too.
struct ReplacedTag {
    std::string_view tag;
    std::string_view bytes;
    std::string_view meaning;
    std::string_view example;
};
inline constexpr ReplacedTag ReplacedTags[] = {
    {"[HIGFO]", escpos::PrintModeDoubleHeight, "huruf tinggi sampai [ENDFO]", "[HIGFO]TOKO MAJU JAYA[ENDFO]"},
    {"[ENDFO]", escpos::PrintModeReset, "kembali ke huruf biasa", "[HIGFO]DISKON 10%[ENDFO] hari ini"},
    {"[BOLD]", escpos::PrintModeEmphasised, "huruf tebal sampai [ENDBO]", "[BOLD]Total[ENDBO] 45.000"},
    {"[ENDBO]", escpos::PrintModeReset, "akhir huruf tebal", "Bayar [BOLD]tunai[ENDBO] saja"},
};

// "[FILEIMG]path[ENDIMG]": the picture prints ahead of the line's text; the
// path stays as typed.
inline constexpr std::string_view PictureOpen = "[FILEIMG]";
inline constexpr std::string_view PictureClose = "[ENDIMG]";

// "[BAR...]data[ENDBAR]": GS k in its 00-terminated form. The data stays as
// typed; the composer does not check it, preflight does.
struct BarcodeTag {
    std::string_view tag;
    std::string_view start;   // GS h 80, GS H 2, GS k m
    std::uint8_t symbology;   // the m of GS k
    std::string_view name;    // as a cashier reads it in a warning
    int digits;               // digits without the check digit; 0: CODE39 characters
    std::string_view example; // data for the tag guide
};
// In the order the composer replaces them.
inline constexpr BarcodeTag BarcodeTags[] = {
    {"[BARUPCA]", escpos::BarcodeUpcAStart, escpos::BarcodeUpcA, "UPC-A", 11, "03600029145"},
    {"[BAR39]", escpos::BarcodeCode39Start, escpos::BarcodeCode39, "CODE39", 0, "TOKO-123"},
    {"[BAREAN13]", escpos::BarcodeEan13Start, escpos::BarcodeEan13, "EAN-13", 12, "590123412345"},
    {"[BAREAN8]", escpos::BarcodeEan8Start, escpos::BarcodeEan8, "EAN-8", 7, "9638507"},
};
// Ends any barcode's data and feeds the line; a line holding it gets no
// CR LF of its own, with or without an opening tag.
inline constexpr std::string_view BarcodeClose = "[ENDBAR]";
inline constexpr std::string_view BarcodeCloseBytes = escpos::BarcodeEnd;

// The row of SYMBOLOGY; nullptr for one no tag prints.
constexpr const BarcodeTag* barcodeTagOf(std::uint8_t symbology)
{
    for (const BarcodeTag& row : BarcodeTags)
        if (row.symbology == symbology) return &row;
    return nullptr;
}

// "[NOSTRUK]": the receipt's number, put in before the line is composed.
inline constexpr std::string_view ReceiptNumber = "[NOSTRUK]";

// "[TANGGAL]" and "[JAM]": the date (dd/MM/yyyy) and time (HH:mm) the
// receipt is composed, put in before the line is measured.
inline constexpr std::string_view DateField = "[TANGGAL]";
inline constexpr std::string_view TimeField = "[JAM]";

// "left[KANAN]right": the right part against the paper's right edge. Only the
// first counts; a line with a barcode, picture or QR code drops it.
inline constexpr std::string_view RightAlign = "[KANAN]";

// "[QR]data[ENDQR]": the line splits around the code; the data is UTF-8 as typed.
inline constexpr std::string_view QrOpen = "[QR]";
inline constexpr std::string_view QrClose = "[ENDQR]";

namespace detail {
constexpr bool everyRowExplained()
{
    for (const ReplacedTag& row : ReplacedTags)
        if (row.meaning.empty() || row.example.find(row.tag) == std::string_view::npos) return false;
    for (const BarcodeTag& row : BarcodeTags)
        if (row.example.empty()) return false;
    return true;
}
constexpr bool startsMatchSymbologies()
{
    for (const BarcodeTag& row : BarcodeTags)
        if (row.start.empty() || std::uint8_t(row.start.back()) != row.symbology) return false;
    return true;
}
}  // namespace detail
static_assert(detail::everyRowExplained(), "each tag has its meaning and an example that shows it");
static_assert(detail::startsMatchSymbologies(), "each barcode start ends with its own GS k symbology");

}  // namespace receipt_tags

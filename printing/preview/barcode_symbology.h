// The one-dimensional barcodes a receipt printer draws (UPC-A, EAN-13, EAN-8,
// CODE39), turned from their data into the widths of their bars and spaces.
// Pure functions of their arguments.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// The module width a printer starts with; the program never sends GS w.
inline constexpr int BarcodeModuleWidthAtStart = 3;

struct BarcodeBars {
    std::vector<int> runs;  // bar, space, bar, ... widths in dots
    QByteArray text;        // the readable characters printed with the bars
    int width() const;
};

// The bars of DATA in SYMBOLOGY (the GS k numbers of escpos.h), each module
// MODULEWIDTH dots wide. UPC and EAN data is digits without the check digit
// or with the right one; CODE39 data may stand between '*'. Nothing for data
// the printer would refuse or for a symbology not drawn here.
std::optional<BarcodeBars> barcodeBars(std::uint8_t symbology, std::string_view data, int moduleWidth);

/*
 * Turns the tag data for a UPC-A, EAN-13, EAN-8 or CODE39 barcode into BarcodeBars for the
 * preview: widths of alternating bars and spaces, starting with a bar, plus the text printed under
 * it. UPC and EAN data is checked by withCheckDigit, built as a module string of '1' bars and '0'
 * spaces, and collapsed into runs by fromModules. CODE39 builds its runs directly from its
 * nine-element patterns, adding a narrow gap between characters. Invalid data, or any other
 * symbology, gives nullopt.
 */
#include "preview/barcode_symbology.h"

#include "escpos.h"
#include "escpos/receipt_tags.h"
#include "byte_view.h"

#include <algorithm>
#include <numeric>
#include <string>

// Total width in dots, equal to the sum of every run.
int BarcodeBars::width() const { return std::accumulate(runs.begin(), runs.end(), 0); }

namespace {

constexpr const char* EanLeftOdd[10] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                                        "0110001", "0101111", "0111011", "0110111", "0001011"};
constexpr const char* EanLeftEven[10] = {"0100111", "0110011", "0011011", "0100001", "0011101",
                                         "0111001", "0000101", "0010001", "0001001", "0010111"};
constexpr const char* EanRight[10] = {"1110010", "1100110", "1101100", "1000010", "1011100",
                                      "1001110", "1010000", "1000100", "1001000", "1110100"};
// Odd (L) or even (G) parity of digits 2-7 of an EAN-13, by its first digit.
constexpr const char* Ean13Parity[10] = {"LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG",
                                         "LGGLLG", "LGGGLG", "LGLGLG", "LGLGGL", "LGGLGL"};

// CODE39: nine elements (bar, space, ...), 1 = wide.
constexpr std::string_view Code39Alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%*";
constexpr const char* Code39Patterns[44] = {
    "000110100", "100100001", "001100001", "101100000", "000110001", "100110000", "001110000", "000100101",
    "100100100", "001100100", "100001001", "001001001", "101001000", "000011001", "100011000", "001011000",
    "000001101", "100001100", "001001100", "000011100", "100000011", "001000011", "101000010", "000010011",
    "100010010", "001010010", "000000111", "100000110", "001000110", "000010110", "110000001", "011000001",
    "111000000", "010010001", "110010000", "011010000", "010000101", "110000100", "011000100", "010101000",
    "010100010", "010001010", "000101010", "010010100"};

bool allDigits(std::string_view data)
{
    return std::all_of(data.begin(), data.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The UPC/EAN check digit: weights 3, 1, 3, ... from the rightmost data digit.
char checkDigit(std::string_view data)
{
    int sum = 0;
    int weight = 3;
    // The weight alternates between 3 and 1. For "12345", 5·3 + 4·1 + 3·3 + 2·1 + 1·3 = 33, which
    // gives (10 − 3) % 10 = 7.
    for (auto it = data.rbegin(); it != data.rend(); ++it, weight = 4 - weight) sum += (*it - '0') * weight;
    return char('0' + (10 - sum % 10) % 10);
}

// DATA of DATALENGTH digits gets its check digit; one more digit must be
// the right check digit. Anything else is not printed.
std::optional<QByteArray> withCheckDigit(std::string_view data, std::size_t dataLength)
{
    if (!allDigits(data)) return std::nullopt;
    // Exactly DATALENGTH digits: the computed check digit is appended.
    if (data.size() == dataLength) return byteView(data).toByteArray() + checkDigit(data);
    // One extra digit is accepted only when it equals the digit computed from the rest.
    if (data.size() == dataLength + 1 && checkDigit(data.substr(0, dataLength)) == data.back())
        return byteView(data).toByteArray();
    return std::nullopt;
}

// Data digits of a UPC or EAN symbology, without the check digit.
constexpr std::size_t dataDigits(std::uint8_t symbology)
{
    return std::size_t(receipt_tags::barcodeTagOf(symbology)->digits);
}

BarcodeBars fromModules(const std::string& modules, int moduleWidth, const QByteArray& digits)
{
    BarcodeBars code;
    code.text = digits;
    // Each stretch of equal modules becomes one run: "1001" with width 2 gives runs 2, 4, 2.
    for (std::size_t i = 0; i < modules.size();) {
        std::size_t end = i;
        while (end < modules.size() && modules[end] == modules[i]) ++end;
        code.runs.push_back(int(end - i) * moduleWidth);
        i = end;
    }
    return code;
}

BarcodeBars ean13(const QByteArray& digits, int moduleWidth)
{
    auto d = [&](int i) { return digits[i] - '0'; };
    std::string modules = "101";
    // The first digit is not drawn as bars; it picks the parity pattern for digits 2 through 7.
    for (int i = 1; i <= 6; ++i) modules += Ean13Parity[d(0)][i - 1] == 'L' ? EanLeftOdd[d(i)] : EanLeftEven[d(i)];
    // The centre guard sits between the two halves.
    modules += "01010";
    for (int i = 7; i <= 12; ++i) modules += EanRight[d(i)];
    modules += "101";
    return fromModules(modules, moduleWidth, digits);
}

}  // namespace

std::optional<BarcodeBars> barcodeBars(std::uint8_t symbology, std::string_view data, int moduleWidth)
{
    switch (symbology) {
    case escpos::BarcodeUpcA:
        if (auto digits = withCheckDigit(data, dataDigits(escpos::BarcodeUpcA))) {
            // The leading '0' makes 13 digits, but the shown text goes back to UPC-A's own 12
            // digits.
            BarcodeBars code = ean13('0' + *digits, moduleWidth);  // UPC-A is EAN-13 with a leading 0
            code.text = *digits;
            return code;
        }
        return std::nullopt;
    case escpos::BarcodeEan13:
        if (auto digits = withCheckDigit(data, dataDigits(escpos::BarcodeEan13))) return ean13(*digits, moduleWidth);
        return std::nullopt;
    case escpos::BarcodeEan8:
        if (auto digits = withCheckDigit(data, dataDigits(escpos::BarcodeEan8))) {
            std::string modules = "101";
            // EAN-8 uses only the odd-parity left set, with no parity digit.
            for (int i = 0; i < 4; ++i) modules += EanLeftOdd[(*digits)[i] - '0'];
            modules += "01010";
            for (int i = 4; i < 8; ++i) modules += EanRight[(*digits)[i] - '0'];
            modules += "101";
            return fromModules(modules, moduleWidth, *digits);
        }
        return std::nullopt;
    case escpos::BarcodeCode39: {
        // Surrounding asterisks are optional and are removed here, since start and stop are added
        // below.
        if (data.size() >= 2 && data.front() == '*' && data.back() == '*') data = data.substr(1, data.size() - 2);
        // '*' is reserved for start and stop, so it cannot appear inside the data.
        if (data.empty() || data.find('*') != std::string_view::npos) return std::nullopt;
        for (char c : data)
            if (Code39Alphabet.find(c) == std::string_view::npos) return std::nullopt;
        const int narrow = moduleWidth;
        // Wide is about 2.5 narrow, rounded: width 1 gives 3, width 2 gives 5.
        const int wide = (5 * moduleWidth + 1) / 2;
        BarcodeBars code;
        code.text = byteView(data).toByteArray();
        std::string symbols(1, '*');
        symbols.append(data).push_back('*');
        for (std::size_t s = 0; s < symbols.size(); ++s) {
            // Each character's nine elements begin and end with a bar, so this space keeps the
            // bars and spaces alternating.
            if (s > 0) code.runs.push_back(narrow);  // the gap between characters
            for (char element : std::string_view(Code39Patterns[Code39Alphabet.find(symbols[s])]))
                code.runs.push_back(element == '1' ? wide : narrow);
        }
        return code;
    }
    default:
        return std::nullopt;  // symbologies the preview does not draw
    }
}

// The barcode symbologies, checked module by module against the patterns of
// the symbology tables; the renderer tests read the drawn bars back with a
// real decoder.
#include "preview/barcode_symbology.h"
#include "escpos.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The runs as modules, "1" for a bar module and "0" for a space module.
std::string modules(const BarcodeBars& bars, int moduleWidth)
{
    std::string out;
    bool bar = true;
    for (int run : bars.runs) {
        EXPECT_EQ(run % moduleWidth, 0) << "a run of " << run << " dots is no whole module";
        out.append(std::size_t(run / moduleWidth), bar ? '1' : '0');
        bar = !bar;
    }
    return out;
}

struct EanCase {
    const char* name;
    std::uint8_t symbology;
    const char* data;
    const char* text;
    const char* modules;
};

class EanPattern : public testing::TestWithParam<EanCase> {};

TEST_P(EanPattern, GuardsAndDigitsFollowTheCodeTables)
{
    const EanCase& c = GetParam();
    for (int moduleWidth : {1, 3}) {
        const auto bars = barcodeBars(c.symbology, c.data, moduleWidth);
        ASSERT_TRUE(bars) << c.data;
        EXPECT_EQ(modules(*bars, moduleWidth), c.modules) << "module width " << moduleWidth;
        EXPECT_EQ(bars->width(), int(std::string_view(c.modules).size()) * moduleWidth);
        EXPECT_EQ(bars->text, QByteArray(c.text));
    }
}

// Guard 101, left digits, centre 01010, right digits, guard 101.
INSTANTIATE_TEST_SUITE_P(
    BarcodeSymbology, EanPattern,
    testing::Values(
        // First digit 5: digits 2-7 in the parities L G G L L G.
        EanCase{"Ean13", escpos::BarcodeEan13, "590123412345", "5901234123457",
                "101" "0001011" "0100111" "0110011" "0010011" "0111101" "0011101" "01010"
                "1100110" "1101100" "1000010" "1011100" "1001110" "1000100" "101"},
        EanCase{"Ean13WithItsCheckDigit", escpos::BarcodeEan13, "5901234123457", "5901234123457",
                "101" "0001011" "0100111" "0110011" "0010011" "0111101" "0011101" "01010"
                "1100110" "1101100" "1000010" "1011100" "1001110" "1000100" "101"},
        // UPC-A: all six left digits odd parity.
        EanCase{"UpcA", escpos::BarcodeUpcA, "03600029145", "036000291452",
                "101" "0001101" "0111101" "0101111" "0001101" "0001101" "0001101" "01010"
                "1101100" "1110100" "1100110" "1011100" "1001110" "1101100" "101"},
        EanCase{"Ean8", escpos::BarcodeEan8, "9638507", "96385074",
                "101" "0001011" "0101111" "0111101" "0110111" "01010" "1001110" "1110010" "1000100" "1011100" "101"}),
    [](const auto& info) { return std::string(info.param.name); });

// CODE39 as narrow (n) and wide (w) elements; characters are parted by one
// narrow space.
std::string elements(const BarcodeBars& bars, int narrow, int wide)
{
    std::string out;
    for (int run : bars.runs) out += run == narrow ? 'n' : run == wide ? 'w' : '?';
    return out;
}

TEST(BarcodeSymbology, Code39FramesTheDataWithStartAndStopCharacters)
{
    const std::string star = "nwnnwnwnn";
    const std::string a = "wnnnnwnnw";
    const std::string one = "wnnwnnnnw";
    const std::string dash = "nwnnnnwnw";
    const std::string expected = star + "n" + a + "n" + one + "n" + dash + "n" + star;
    for (const char* data : {"A1-", "*A1-*"}) {
        const auto bars = barcodeBars(escpos::BarcodeCode39, data, 2);
        ASSERT_TRUE(bars) << data;
        EXPECT_EQ(elements(*bars, 2, 5), expected) << data;
        EXPECT_EQ(bars->text, QByteArray("A1-")) << data;
    }
    // Wide is two and a half narrow, rounded up, at every module width.
    const auto wide = barcodeBars(escpos::BarcodeCode39, "A", 3);
    ASSERT_TRUE(wide);
    EXPECT_EQ(elements(*wide, 3, 8), star + "n" + a + "n" + star);
}

TEST(BarcodeSymbology, DataThePrinterRefusesGivesNoBars)
{
    const struct {
        std::uint8_t symbology;
        const char* data;
    } refused[] = {
        {escpos::BarcodeEan13, "5901234123458"},  // wrong check digit
        {escpos::BarcodeEan13, "59012341234"},    // too short
        {escpos::BarcodeEan13, "59012341234570"}, // too long
        {escpos::BarcodeEan13, "59012341234a"},
        {escpos::BarcodeUpcA, ""},
        {escpos::BarcodeEan8, "96385075"},
        {escpos::BarcodeCode39, "abc"},  // lower case is not in the alphabet
        {escpos::BarcodeCode39, "A*B"},
        {escpos::BarcodeCode39, "**"},
        {escpos::BarcodeCode39, ""},
        {0x05, "12345"},  // ITF: not drawn
    };
    for (const auto& r : refused)
        EXPECT_FALSE(barcodeBars(r.symbology, r.data, 2)) << int(r.symbology) << " " << r.data;
}

}  // namespace

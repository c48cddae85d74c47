// Every ESC/POS command this program sends or understands, once.
// Each constant is a length-counted byte string: several contain 00 bytes,
// so they are std::string_view built with an explicit length, never C strings.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace escpos {

namespace detail {
template <std::size_t N>
constexpr std::string_view bytes(const char (&s)[N]) { return {s, N - 1}; }

// Whether WHOLE is exactly PARTS one after the other: ties a combined
// constant to the commands it is made of.
constexpr bool joins(std::string_view whole, std::initializer_list<std::string_view> parts)
{
    for (std::string_view part : parts) {
        if (!whole.starts_with(part)) return false;
        whole.remove_prefix(part.size());
    }
    return whole.empty();
}
}  // namespace detail

// The bytes every command starts with.
inline constexpr std::uint8_t Esc = 0x1B;
inline constexpr std::uint8_t Fs = 0x1C;
inline constexpr std::uint8_t Gs = 0x1D;
inline constexpr std::uint8_t Dle = 0x10;

// Printer set-up
inline constexpr std::string_view Initialise = detail::bytes("\x1B\x40");            // ESC @

// Print mode ESC ! n. The prefix is followed by the mode byte.
inline constexpr std::string_view PrintModePrefix = detail::bytes("\x1B\x21");       // ESC !
inline constexpr std::uint8_t ModeSmallFont = 0x01;
inline constexpr std::uint8_t ModeEmphasised = 0x08;
inline constexpr std::uint8_t ModeDoubleHeight = 0x10;
inline constexpr std::uint8_t ModeDoubleWidth = 0x20;
inline constexpr std::uint8_t ModeUnderline = 0x80;
inline constexpr std::string_view PrintModeReset = detail::bytes("\x1B\x21\x00");    // ESC ! 0
inline constexpr std::string_view PrintModeSmallFont = detail::bytes("\x1B\x21\x01");
inline constexpr std::string_view PrintModeDoubleHeight = detail::bytes("\x1B\x21\x10");
inline constexpr std::string_view PrintModeEmphasised = detail::bytes("\x1B\x21\x08");
static_assert(detail::joins(PrintModeReset, {PrintModePrefix, detail::bytes("\x00")}));
static_assert(detail::joins(PrintModeSmallFont, {PrintModePrefix, detail::bytes("\x01")}) && ModeSmallFont == 0x01);
static_assert(detail::joins(PrintModeDoubleHeight, {PrintModePrefix, detail::bytes("\x10")}) && ModeDoubleHeight == 0x10);
static_assert(detail::joins(PrintModeEmphasised, {PrintModePrefix, detail::bytes("\x08")}) && ModeEmphasised == 0x08);

// Underline ESC - n; this program only ever switches it on with the character '1'.
inline constexpr std::string_view UnderlinePrefix = detail::bytes("\x1B\x2D");       // ESC -
inline constexpr std::string_view UnderlineOn = detail::bytes("\x1B\x2D\x31");
static_assert(detail::joins(UnderlineOn, {UnderlinePrefix, detail::bytes("1")}));

// Justification ESC a n
inline constexpr std::string_view JustifyPrefix = detail::bytes("\x1B\x61");         // ESC a
inline constexpr std::string_view JustifyLeft = detail::bytes("\x1B\x61\x00");
inline constexpr std::string_view JustifyCentre = detail::bytes("\x1B\x61\x01");
static_assert(detail::joins(JustifyLeft, {JustifyPrefix, detail::bytes("\x00")}));
static_assert(detail::joins(JustifyCentre, {JustifyPrefix, detail::bytes("\x01")}));

// Line spacing ESC 3 n. The prefix is followed by the spacing in dots.
inline constexpr std::string_view LineSpacingPrefix = detail::bytes("\x1B\x33");     // ESC 3

// Line end: print the buffer and feed one line.
inline constexpr std::string_view CarriageReturn = detail::bytes("\x0D");
inline constexpr std::string_view LineFeed = detail::bytes("\x0A");
inline constexpr std::string_view LineEnd = detail::bytes("\x0D\x0A");
static_assert(detail::joins(LineEnd, {CarriageReturn, LineFeed}));

// Barcodes: height GS h n, readable digits GS H n, print GS k m d1..dk 00.
inline constexpr std::string_view BarcodeHeightPrefix = detail::bytes("\x1D\x68");   // GS h
inline constexpr std::string_view BarcodeDigitsPrefix = detail::bytes("\x1D\x48");   // GS H
inline constexpr std::string_view BarcodePrintPrefix = detail::bytes("\x1D\x6B");    // GS k
inline constexpr std::uint8_t BarcodeUpcA = 0x00;
inline constexpr std::uint8_t BarcodeEan13 = 0x02;
inline constexpr std::uint8_t BarcodeEan8 = 0x03;
inline constexpr std::uint8_t BarcodeCode39 = 0x04;
// Height 80 dots, digits below the bars, then GS k with the symbology.
inline constexpr std::string_view BarcodeUpcAStart = detail::bytes("\x1D\x68\x50\x1D\x48\x02\x1D\x6B\x00");
inline constexpr std::string_view BarcodeCode39Start = detail::bytes("\x1D\x68\x50\x1D\x48\x02\x1D\x6B\x04");
inline constexpr std::string_view BarcodeEan13Start = detail::bytes("\x1D\x68\x50\x1D\x48\x02\x1D\x6B\x02");
inline constexpr std::string_view BarcodeEan8Start = detail::bytes("\x1D\x68\x50\x1D\x48\x02\x1D\x6B\x03");
// End of the 00-terminated barcode data, then a line feed.
inline constexpr std::string_view BarcodeEnd = detail::bytes("\x00\x0A");
namespace detail {
// GS h 80, GS H 2: the settings every barcode start above begins with.
inline constexpr std::string_view BarcodeSettings = bytes("\x1D\x68\x50\x1D\x48\x02");
static_assert(joins(BarcodeSettings, {BarcodeHeightPrefix, bytes("\x50"), BarcodeDigitsPrefix, bytes("\x02")}));
constexpr bool barcodeStart(std::string_view start, std::uint8_t symbology)
{
    return start.size() == BarcodeSettings.size() + BarcodePrintPrefix.size() + 1
           && joins(start.substr(0, start.size() - 1), {BarcodeSettings, BarcodePrintPrefix})
           && std::uint8_t(start.back()) == symbology;
}
}  // namespace detail
static_assert(detail::barcodeStart(BarcodeUpcAStart, BarcodeUpcA));
static_assert(detail::barcodeStart(BarcodeCode39Start, BarcodeCode39));
static_assert(detail::barcodeStart(BarcodeEan13Start, BarcodeEan13));
static_assert(detail::barcodeStart(BarcodeEan8Start, BarcodeEan8));
static_assert(BarcodeEnd[0] == '\0' && detail::joins(BarcodeEnd.substr(1), {LineFeed}));

// QR code, GS ( k model 2 (cn = 49): select the model, the module size n
// (prefix + n), error correction M, store the data (GS ( k pL pH, then this
// function, then the data; pL + 256 pH = data + 3), print what is stored.
inline constexpr std::string_view QrFunctionPrefix = detail::bytes("\x1D\x28\x6B");  // GS ( k
inline constexpr std::string_view QrSelectModel2 = detail::bytes("\x1D\x28\x6B\x04\x00\x31\x41\x32\x00");
inline constexpr std::string_view QrModuleSizePrefix = detail::bytes("\x1D\x28\x6B\x03\x00\x31\x43");
inline constexpr std::string_view QrErrorCorrectionM = detail::bytes("\x1D\x28\x6B\x03\x00\x31\x45\x31");
inline constexpr std::string_view QrStoreDataFunction = detail::bytes("\x31\x50\x30");
inline constexpr std::string_view QrPrintStored = detail::bytes("\x1D\x28\x6B\x03\x00\x31\x51\x30");

// Character table ESC t n.
inline constexpr std::string_view CodeTablePrefix = detail::bytes("\x1B\x74");

// Bit image ESC * m nL nH d1..dk, used in mode 33 (24-dot double density).
inline constexpr std::string_view BitImagePrefix = detail::bytes("\x1B\x2A");        // ESC *
inline constexpr std::uint8_t BitImageMode24DotDouble = 0x21;
inline constexpr std::string_view BitImage24Header = detail::bytes("\x1B\x2A\x21");
inline constexpr std::string_view LineSpacing24 = detail::bytes("\x1B\x33\x18");
inline constexpr std::string_view LineSpacing30 = detail::bytes("\x1B\x33\x1E");
static_assert(detail::joins(BitImage24Header, {BitImagePrefix, detail::bytes("\x21")}) && BitImageMode24DotDouble == 0x21);
static_assert(detail::joins(LineSpacing24, {LineSpacingPrefix, detail::bytes("\x18")}));
static_assert(detail::joins(LineSpacing30, {LineSpacingPrefix, detail::bytes("\x1E")}));

// Paper cut GS V m n: m = 66 feeds to the cutting position, then cuts partially.
inline constexpr std::string_view CutPrefix = detail::bytes("\x1D\x56");             // GS V
inline constexpr std::uint8_t CutFullAfterFeed = 0x41;
inline constexpr std::uint8_t CutPartialAfterFeed = 0x42;
inline constexpr std::string_view PartialCutAfterFeed = detail::bytes("\x1D\x56\x42\x00");
static_assert(detail::joins(PartialCutAfterFeed, {CutPrefix, detail::bytes("\x42\x00")}) && CutPartialAfterFeed == 0x42);

// The copy mark a reprint carries before the stored receipt: "SALINAN"
// centred in bold, then back to left and normal.
inline constexpr std::string_view EmphasisOn = detail::bytes("\x1B\x45\x01");
inline constexpr std::string_view EmphasisOff = detail::bytes("\x1B\x45\x00");
inline constexpr std::string_view CopyMark = detail::bytes("\x1B\x61\x01\x1B\x45\x01SALINAN\x0D\x0A\x1B\x45\x00\x1B\x61\x00");
static_assert(detail::joins(CopyMark, {JustifyCentre, EmphasisOn, detail::bytes("SALINAN"), LineEnd, EmphasisOff, JustifyLeft}));

// Commands and controls that only the preview renderer reads: the program
// never sends them, but a raw byte stream may hold them.
inline constexpr std::string_view HorizontalTab = detail::bytes("\x09");
inline constexpr std::string_view LineSpacingDefault = detail::bytes("\x1B\x32");   // ESC 2
inline constexpr std::string_view CharacterSpacingPrefix = detail::bytes("\x1B\x20"); // ESC SP n
inline constexpr std::string_view EmphasisPrefix = detail::bytes("\x1B\x45");       // ESC E n
inline constexpr std::string_view DoubleStrikePrefix = detail::bytes("\x1B\x47");   // ESC G n
inline constexpr std::string_view FontSelectPrefix = detail::bytes("\x1B\x4D");     // ESC M n
inline constexpr std::string_view FeedLinesPrefix = detail::bytes("\x1B\x64");      // ESC d n
inline constexpr std::string_view FeedDotsPrefix = detail::bytes("\x1B\x4A");       // ESC J n
inline constexpr std::string_view TabPositionsPrefix = detail::bytes("\x1B\x44");   // ESC D n1..nk 00
inline constexpr std::string_view EscFunctionPrefix = detail::bytes("\x1B\x28");    // ESC ( fn pL pH d..
inline constexpr std::string_view CharacterSizePrefix = detail::bytes("\x1D\x21");  // GS ! n
inline constexpr std::string_view BarcodeModuleWidthPrefix = detail::bytes("\x1D\x77"); // GS w n
inline constexpr std::string_view BarcodeDigitsFontPrefix = detail::bytes("\x1D\x66");  // GS f n
inline constexpr std::string_view RasterImagePrefix = detail::bytes("\x1D\x76\x30"); // GS v 0 m xL xH yL yH d..
inline constexpr std::string_view GsFunctionPrefix = detail::bytes("\x1D\x28");     // GS ( fn pL pH d..
static_assert(detail::joins(QrFunctionPrefix, {GsFunctionPrefix, detail::bytes("\x6B")}));
static_assert(detail::joins(QrSelectModel2, {QrFunctionPrefix, detail::bytes("\x04\x00\x31\x41\x32\x00")}));
static_assert(detail::joins(QrModuleSizePrefix, {QrFunctionPrefix, detail::bytes("\x03\x00\x31\x43")}));
static_assert(detail::joins(QrErrorCorrectionM, {QrFunctionPrefix, detail::bytes("\x03\x00\x31\x45\x31")}));
static_assert(detail::joins(QrPrintStored, {QrFunctionPrefix, detail::bytes("\x03\x00\x31\x51\x30")}));
// Graphics GS ( L pL pH m fn ... and its long form GS 8 L p1 p2 p3 p4 m fn
// ...: the body from m on is pL + 256 pH (p1 + ... + 2^24 p4) bytes; m is 48.
inline constexpr std::string_view GraphicsFunctionPrefix = detail::bytes("\x1D\x28\x4C");  // GS ( L
inline constexpr std::string_view GraphicsLongFunctionPrefix = detail::bytes("\x1D\x38\x4C"); // GS 8 L
static_assert(detail::joins(GraphicsFunctionPrefix, {GsFunctionPrefix, detail::bytes("\x4C")}));
inline constexpr std::uint8_t GraphicsM = 0x30;
inline constexpr std::uint8_t GraphicsFnPrintBuffered = 50;   // also 2
inline constexpr std::uint8_t GraphicsFnDeleteAllNv = 65;     // d1 d2 d3 = "CLR"
inline constexpr std::uint8_t GraphicsFnDeleteNv = 66;        // kc1 kc2
inline constexpr std::uint8_t GraphicsFnDefineNv = 67;        // a kc1 kc2 b xL xH yL yH [c d..]
inline constexpr std::uint8_t GraphicsFnPrintNv = 69;         // kc1 kc2 x y
inline constexpr std::uint8_t GraphicsFnStoreBuffered = 112;  // a bx by c xL xH yL yH d..
inline constexpr std::uint8_t GraphicsMonochrome = 0x30;      // a: raster, one bit per dot
inline constexpr std::uint8_t GraphicsColour1 = 0x31;
// The logo this program keeps in the printer, NV graphic "TL": printed at
// scale 1 x 1 (fn 69) and deleted alone (fn 66; never fn 65, which would
// delete every graphic the shop stored).
inline constexpr std::string_view StoredLogoPrint = detail::bytes("\x1D\x28\x4C\x06\x00\x30\x45\x54\x4C\x01\x01");
inline constexpr std::string_view StoredLogoDelete = detail::bytes("\x1D\x28\x4C\x04\x00\x30\x42\x54\x4C");
static_assert(detail::joins(StoredLogoPrint, {GraphicsFunctionPrefix, detail::bytes("\x06\x00\x30\x45TL\x01\x01")}));
static_assert(detail::joins(StoredLogoDelete, {GraphicsFunctionPrefix, detail::bytes("\x04\x00\x30\x42TL")}));
// After a test print: a line end and three lines of feed (ESC d 3).
inline constexpr std::string_view TestPrintFeed = detail::bytes("\x0D\x0A\x1B\x64\x03");
// NV bit images: FS q n [xL xH yL yH d..]n defines them all anew (x and y
// count 8 dots, the data in columns), FS p n m prints number n (from 1).
inline constexpr std::string_view NvBitImageDefinePrefix = detail::bytes("\x1C\x71");   // FS q
inline constexpr std::string_view NvBitImagePrintPrefix = detail::bytes("\x1C\x70");    // FS p
// GS L nL nH: left margin; GS W nL nH: print area width (motion units, taken as dots).
inline constexpr std::string_view LeftMarginPrefix = detail::bytes("\x1D\x4C");        // GS L
inline constexpr std::string_view PrintAreaWidthPrefix = detail::bytes("\x1D\x57");    // GS W
inline constexpr std::string_view DownloadImagePrefix = detail::bytes("\x1D\x2A");  // GS * x y d..
// GS k m with m = 65..73 takes a length byte instead of the 00 terminator.
inline constexpr std::uint8_t BarcodeLengthFormOffset = 65;
// Bit-image modes: 8-dot and 24-dot, single or double density.
inline constexpr std::uint8_t BitImageMode8DotSingle = 0x00;
inline constexpr std::uint8_t BitImageMode8DotDouble = 0x01;
inline constexpr std::uint8_t BitImageMode24DotSingle = 0x20;
// Cut forms GS V m [n] besides 66: full or partial at once (m also as the
// characters '0' and '1'), and the newer forms that feed n dots first: 97/98
// to the cutting position, 103/104 beyond it. Odd modes cut partially among
// the forms at once, fully among those after a feed.
inline constexpr std::uint8_t CutFull = 0x00;
inline constexpr std::uint8_t CutPartial = 0x01;
inline constexpr std::uint8_t CutFullCharacter = '0';
inline constexpr std::uint8_t CutPartialCharacter = '1';
inline constexpr std::uint8_t CutFullAfterFeedToPosition = 97;
inline constexpr std::uint8_t CutPartialAfterFeedToPosition = 98;
inline constexpr std::uint8_t CutFullAfterFeedBeyond = 103;
inline constexpr std::uint8_t CutPartialAfterFeedBeyond = 104;

// Printer identification GS I n. n = 1 is answered with one byte, the model
// id; 66 (maker) and 67 (model name) with 5F, at most 80 ASCII bytes, 00.
inline constexpr std::string_view PrinterIdPrefix = detail::bytes("\x1D\x49");      // GS I
inline constexpr std::string_view PrinterIdModelId = detail::bytes("\x1D\x49\x01");
inline constexpr std::string_view PrinterIdMaker = detail::bytes("\x1D\x49\x42");
inline constexpr std::string_view PrinterIdModelName = detail::bytes("\x1D\x49\x43");
static_assert(detail::joins(PrinterIdModelId, {PrinterIdPrefix, detail::bytes("\x01")}));
static_assert(detail::joins(PrinterIdMaker, {PrinterIdPrefix, detail::bytes("B")}));
static_assert(detail::joins(PrinterIdModelName, {PrinterIdPrefix, detail::bytes("C")}));
inline constexpr std::uint8_t PrinterIdTextLead = 0x5F;
inline constexpr int PrinterIdTextMaxBytes = 80;

// Commands with a fixed number of parameter bytes that change nothing on the
// paper (character tables, drawer kick, status requests, margins...).
struct FixedLengthCommand {
    std::string_view name;
    std::string_view prefix;
    int parameterBytes;
};
inline constexpr FixedLengthCommand PaperNeutralCommands[] = {
    {"ESC R: international character set", detail::bytes("\x1B\x52"), 1},
    {"ESC V: 90-degree rotation", detail::bytes("\x1B\x56"), 1},
    {"ESC {: upside-down printing", detail::bytes("\x1B\x7B"), 1},
    {"ESC =: peripheral device", detail::bytes("\x1B\x3D"), 1},
    {"ESC %: user-defined character set", detail::bytes("\x1B\x25"), 1},
    {"ESC U: unidirectional printing", detail::bytes("\x1B\x55"), 1},
    {"ESC r: print colour", detail::bytes("\x1B\x72"), 1},
    {"ESC ?: cancel user-defined character", detail::bytes("\x1B\x3F"), 1},
    {"ESC c: paper sensors and panel buttons", detail::bytes("\x1B\x63"), 2},
    {"ESC $: absolute print position", detail::bytes("\x1B\x24"), 2},
    {"ESC \\: relative print position", detail::bytes("\x1B\x5C"), 2},
    {"ESC p: drawer kick pulse", detail::bytes("\x1B\x70"), 3},
    {"GS B: white/black reverse", detail::bytes("\x1D\x42"), 1},
    {"GS b: smoothing", detail::bytes("\x1D\x62"), 1},
    {"GS a: automatic status back", detail::bytes("\x1D\x61"), 1},
    {"GS r: status request", detail::bytes("\x1D\x72"), 1},
    {"GS I: printer ID request", PrinterIdPrefix, 1},
    {"GS /: print downloaded image", detail::bytes("\x1D\x2F"), 1},
    {"GS P: motion units", detail::bytes("\x1D\x50"), 2},
    {"GS \\: relative vertical position", detail::bytes("\x1D\x5C"), 2},
    {"GS ^: execute macro", detail::bytes("\x1D\x5E"), 3},
    {"DLE EOT: real-time status", detail::bytes("\x10\x04"), 1},
    {"DLE ENQ: real-time request", detail::bytes("\x10\x05"), 1},
    {"DLE DC4: real-time command", detail::bytes("\x10\x14"), 3},
    {"FS !: kanji print mode", detail::bytes("\x1C\x21"), 1},
    {"FS -: kanji underline", detail::bytes("\x1C\x2D"), 1},
    {"FS S: kanji spacing", detail::bytes("\x1C\x53"), 2},
    {"FS W: kanji quadruple size", detail::bytes("\x1C\x57"), 1},
    {"FS &: kanji mode on", detail::bytes("\x1C\x26"), 0},
    {"FS .: kanji mode off", detail::bytes("\x1C\x2E"), 0},
};

// The drawer kick ESC p m t1 t2: a pulse on connector pin 2 (m = 0) or 5
// (m = 1), on for t1 and off for t2, both in units of 2 ms.
inline constexpr std::string_view DrawerKickPrefix = detail::bytes("\x1B\x70");
inline constexpr std::uint8_t DrawerPin2 = 0x00;
inline constexpr std::uint8_t DrawerPin5 = 0x01;

// Builders for commands that take a value.
inline std::string printMode(std::uint8_t n) { return std::string(PrintModePrefix) + char(n); }
inline std::string feedLines(std::uint8_t n) { return std::string(FeedLinesPrefix) + char(n); }
inline std::string lineSpacing(std::uint8_t dots) { return std::string(LineSpacingPrefix) + char(dots); }
// nL nH of a 16-bit count, low byte first, and back.
inline std::string lowHigh(std::uint16_t n) { return {char(n & 0xFF), char(n >> 8)}; }
constexpr int lowHighValue(std::uint8_t nL, std::uint8_t nH) { return nL + 256 * nH; }

}  // namespace escpos

#include "escpos_renderer.h"

#include "escpos.h"
#include "tolvane_error.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

namespace {

constexpr std::uint8_t White = 255;
constexpr std::uint8_t Black = 0;
constexpr std::uint8_t CutGrey = 128;  // a cut is no ink; it shows in grey

constexpr std::uint8_t Esc = 0x1B;
constexpr std::uint8_t Gs = 0x1D;
constexpr std::uint8_t Fs = 0x1C;
constexpr std::uint8_t Dle = 0x10;

// Printer defaults, as ESC @ leaves them.
constexpr int DefaultLineSpacing = 30;
constexpr int DefaultBarcodeHeight = 162;
constexpr int DefaultModuleWidth = 3;
constexpr int TabStopCharacters = 8;
constexpr int HriGapDots = 4;         // between the bars and their digits
constexpr int CutMarginDots = 12;     // paper on each side of the cut line
constexpr int CutDashDots = 6;
constexpr int MaxBarcodeData = 255;

std::uint8_t byteAt(std::string_view s, std::size_t i) { return static_cast<std::uint8_t>(s[i]); }

// A picture of dots, one byte each; nonzero prints.
struct DotMask {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> dots;

    DotMask() = default;
    DotMask(int w, int h) : width(w), height(h), dots(std::size_t(w) * std::size_t(h), 0) {}
    bool at(int x, int y) const { return dots[std::size_t(y) * std::size_t(width) + std::size_t(x)] != 0; }
    void set(int x, int y) { dots[std::size_t(y) * std::size_t(width) + std::size_t(x)] = 1; }
    void fill(int x0, int y0, int w, int h)
    {
        for (int y = std::max(0, y0); y < std::min(height, y0 + h); ++y)
            for (int x = std::max(0, x0); x < std::min(width, x0 + w); ++x) set(x, y);
    }
};

struct CellSize {
    int width;
    int height;
    int fontPixels;
};
constexpr CellSize FontA{12, 24, 18};
constexpr CellSize FontB{9, 17, 13};

// ---------------------------------------------------------------- characters

// Code page 437, the printer's default table, from 80 to FF.
constexpr char16_t Cp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Arms of the box-drawing characters B3 to DA: up, down, left, right;
// 0 none, 1 single line, 2 double line. Drawn as lines so that they join.
struct Arms {
    std::uint8_t up, down, left, right;
};
constexpr std::uint8_t FirstBoxCharacter = 0xB3;
constexpr std::uint8_t LastBoxCharacter = 0xDA;
constexpr Arms BoxArms[LastBoxCharacter - FirstBoxCharacter + 1] = {
    {1, 1, 0, 0}, {1, 1, 1, 0}, {1, 1, 2, 0}, {2, 2, 1, 0}, {0, 2, 1, 0}, {0, 1, 2, 0}, {2, 2, 2, 0},  // B3-B9
    {2, 2, 0, 0}, {0, 2, 2, 0}, {2, 0, 2, 0}, {2, 0, 1, 0}, {1, 0, 2, 0}, {0, 1, 1, 0},                // BA-BF
    {1, 0, 0, 1}, {1, 0, 1, 1}, {0, 1, 1, 1}, {1, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}, {1, 1, 0, 2},  // C0-C6
    {2, 2, 0, 1}, {2, 0, 0, 2}, {0, 2, 0, 2}, {2, 0, 2, 2}, {0, 2, 2, 2}, {2, 2, 0, 2}, {0, 0, 2, 2},  // C7-CD
    {2, 2, 2, 2}, {1, 0, 2, 2},                                                                      // CE-CF
    {2, 0, 1, 1}, {0, 1, 2, 2}, {0, 2, 1, 1}, {2, 0, 0, 1}, {1, 0, 0, 2}, {0, 1, 0, 2}, {0, 2, 0, 1},  // D0-D6
    {2, 2, 1, 1}, {1, 1, 2, 2}, {1, 0, 1, 0}, {0, 1, 0, 1},                                          // D7-DA
};

// Line positions across a cell: where a single line starts, its thickness,
// and how far each line of a double pair stands from it.
struct Stroke {
    int single;
    int thickness;
    static constexpr int DoubleOffset = 2;
    int first(int weight) const { return weight == 2 ? single - DoubleOffset : single; }
    int last(int weight) const { return (weight == 2 ? single + DoubleOffset : single) + thickness; }
};

// Where one line of an arm stops at the crossing, along the arm's own axis.
// CROSSING holds the positions of the lines across it; NEAR is the weight of
// the crossing arm on this line's side, FAR of the one on the other side. A
// line meets the nearer line of a crossing arm on its own side (an inner
// corner), else runs on to the farther line of the other one (an outer
// corner), else through the middle.
int lineEnd(const Stroke& crossing, int near, int far, bool fromLowEdge)
{
    const int t = crossing.thickness;
    if (fromLowEdge) return near ? crossing.first(near) + t : far ? crossing.last(far) : crossing.single + t;
    return near ? crossing.last(near) - t : far ? crossing.first(far) : crossing.single;
}

DotMask boxGlyph(const Arms& arms, const CellSize& cell)
{
    DotMask mask(cell.width, cell.height);
    const int t = cell.width >= FontA.width ? 2 : 1;
    const Stroke rows{cell.height / 2 - t / 2, t};     // where horizontal lines run
    const Stroke columns{cell.width / 2 - t / 2, t};  // where vertical lines run

    // An arm from the low edge (left, top) or the high edge (right, bottom).
    // SIDEA and SIDEB are the crossing arms on the sides of its first and
    // second line; a single line reaches as far as either side asks.
    auto arm = [&](int weight, bool horizontal, bool fromLowEdge, int sideA, int sideB) {
        if (!weight) return;
        const Stroke& own = horizontal ? rows : columns;
        const Stroke& crossing = horizontal ? columns : rows;
        const int length = horizontal ? cell.width : cell.height;
        auto draw = [&](int position, int end) {
            const int from = fromLowEdge ? 0 : end;
            const int to = fromLowEdge ? end : length;
            if (horizontal) mask.fill(from, position, to - from, t);
            else mask.fill(position, from, t, to - from);
        };
        if (weight == 2) {
            draw(own.first(2), lineEnd(crossing, sideA, sideB, fromLowEdge));
            draw(own.last(2) - t, lineEnd(crossing, sideB, sideA, fromLowEdge));
        } else {
            const int a = lineEnd(crossing, sideA, sideB, fromLowEdge);
            const int b = lineEnd(crossing, sideB, sideA, fromLowEdge);
            draw(own.single, fromLowEdge ? std::max(a, b) : std::min(a, b));
        }
    };
    arm(arms.left, true, true, arms.up, arms.down);
    arm(arms.right, true, false, arms.up, arms.down);
    arm(arms.up, false, true, arms.left, arms.right);
    arm(arms.down, false, false, arms.left, arms.right);
    return mask;
}

// Shades B0-B2 and blocks DB-DF.
std::optional<DotMask> blockGlyph(std::uint8_t byte, const CellSize& cell)
{
    DotMask mask(cell.width, cell.height);
    for (int y = 0; y < cell.height; ++y) {
        for (int x = 0; x < cell.width; ++x) {
            const bool light = (y % 4 == 0 && x % 2 == 0) || (y % 4 == 2 && x % 2 == 1);
            bool on = false;
            switch (byte) {
            case 0xB0: on = light; break;
            case 0xB1: on = (x + y) % 2 == 0; break;
            case 0xB2: on = !light; break;
            case 0xDB: on = true; break;
            case 0xDC: on = y >= cell.height / 2; break;
            case 0xDD: on = x < cell.width / 2; break;
            case 0xDE: on = x >= cell.width / 2; break;
            case 0xDF: on = y < cell.height / 2; break;
            default: return std::nullopt;
            }
            if (on) mask.set(x, y);
        }
    }
    return mask;
}

QFont previewFont(int pixels)
{
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    if (!QFontInfo(font).fixedPitch()) font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(pixels);
    font.setStyleStrategy(QFont::NoAntialias);  // a dot is printed or not
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

DotMask fontGlyph(char32_t character, const CellSize& cell)
{
    QImage image(cell.width, cell.height, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QFont font = previewFont(cell.fontPixels);
    const QFontMetrics metrics(font);
    const QString text = QString::fromUcs4(&character, 1);
    {
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        const int x = (cell.width - metrics.horizontalAdvance(text)) / 2;
        const int baseline = (cell.height - metrics.height()) / 2 + metrics.ascent();
        painter.drawText(x, baseline, text);
    }
    DotMask mask(cell.width, cell.height);
    for (int y = 0; y < cell.height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < cell.width; ++x)
            if (qGray(row[x]) < 128) mask.set(x, y);
    }
    return mask;
}

DotMask makeBaseGlyph(std::uint8_t byte, const CellSize& cell)
{
    if (byte >= FirstBoxCharacter && byte <= LastBoxCharacter)
        return boxGlyph(BoxArms[byte - FirstBoxCharacter], cell);
    if (auto block = blockGlyph(byte, cell)) return *block;
    if (byte == ' ' || byte == 0xFF) return DotMask(cell.width, cell.height);
    if (byte == 0x7F) return fontGlyph(U'\u2302', cell);  // the house sign of code page 437
    return fontGlyph(byte < 0x80 ? char32_t(byte) : char32_t(Cp437High[byte - 0x80]), cell);
}

// Glyphs of both fonts, drawn once per process: fonts are slow, dots are not.
const DotMask& baseGlyph(std::uint8_t byte, bool fontB)
{
    static std::mutex mutex;
    static std::array<std::unique_ptr<const DotMask>, 512> glyphs;
    const std::lock_guard lock(mutex);
    auto& glyph = glyphs[(fontB ? 256 : 0) + byte];
    if (!glyph) glyph = std::make_unique<const DotMask>(makeBaseGlyph(byte, fontB ? FontB : FontA));
    return *glyph;
}

// ------------------------------------------------------------------ barcodes

struct Barcode {
    std::vector<int> runs;  // bar, space, bar, ... widths in dots
    QByteArray digits;      // readable text
    int width() const
    {
        int total = 0;
        for (int run : runs) total += run;
        return total;
    }
};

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
    for (auto it = data.rbegin(); it != data.rend(); ++it, weight = 4 - weight) sum += (*it - '0') * weight;
    return char('0' + (10 - sum % 10) % 10);
}

// DATA of DATALENGTH digits gets its check digit; one more digit must be
// the right check digit. Anything else is not printed.
std::optional<QByteArray> withCheckDigit(std::string_view data, std::size_t dataLength)
{
    if (!allDigits(data)) return std::nullopt;
    if (data.size() == dataLength) return QByteArray(data.data(), qsizetype(data.size())) + checkDigit(data);
    if (data.size() == dataLength + 1 && checkDigit(data.substr(0, dataLength)) == data.back())
        return QByteArray(data.data(), qsizetype(data.size()));
    return std::nullopt;
}

Barcode fromModules(const std::string& modules, int moduleWidth, const QByteArray& digits)
{
    Barcode code;
    code.digits = digits;
    for (std::size_t i = 0; i < modules.size();) {
        std::size_t end = i;
        while (end < modules.size() && modules[end] == modules[i]) ++end;
        code.runs.push_back(int(end - i) * moduleWidth);
        i = end;
    }
    return code;
}

Barcode ean13(const QByteArray& digits, int moduleWidth)
{
    auto d = [&](int i) { return digits[i] - '0'; };
    std::string modules = "101";
    for (int i = 1; i <= 6; ++i) modules += Ean13Parity[d(0)][i - 1] == 'L' ? EanLeftOdd[d(i)] : EanLeftEven[d(i)];
    modules += "01010";
    for (int i = 7; i <= 12; ++i) modules += EanRight[d(i)];
    modules += "101";
    return fromModules(modules, moduleWidth, digits);
}

std::optional<Barcode> encodeBarcode(int symbology, std::string_view data, int moduleWidth)
{
    switch (symbology) {
    case escpos::BarcodeUpcA:
        if (auto digits = withCheckDigit(data, 11)) {
            Barcode code = ean13('0' + *digits, moduleWidth);  // UPC-A is EAN-13 with a leading 0
            code.digits = *digits;
            return code;
        }
        return std::nullopt;
    case escpos::BarcodeEan13:
        if (auto digits = withCheckDigit(data, 12)) return ean13(*digits, moduleWidth);
        return std::nullopt;
    case escpos::BarcodeEan8:
        if (auto digits = withCheckDigit(data, 7)) {
            std::string modules = "101";
            for (int i = 0; i < 4; ++i) modules += EanLeftOdd[(*digits)[i] - '0'];
            modules += "01010";
            for (int i = 4; i < 8; ++i) modules += EanRight[(*digits)[i] - '0'];
            modules += "101";
            return fromModules(modules, moduleWidth, *digits);
        }
        return std::nullopt;
    case escpos::BarcodeCode39: {
        if (data.size() >= 2 && data.front() == '*' && data.back() == '*') data = data.substr(1, data.size() - 2);
        if (data.empty() || data.find('*') != std::string_view::npos) return std::nullopt;
        for (char c : data)
            if (Code39Alphabet.find(c) == std::string_view::npos) return std::nullopt;
        const int narrow = moduleWidth;
        const int wide = (5 * moduleWidth + 1) / 2;
        Barcode code;
        code.digits = QByteArray(data.data(), qsizetype(data.size()));
        std::string symbols(1, '*');
        symbols.append(data).push_back('*');
        for (std::size_t s = 0; s < symbols.size(); ++s) {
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

// ------------------------------------------------------------------- printer

struct PrinterState {
    bool fontB = false;
    bool emphasised = false;
    int widthScale = 1;
    int heightScale = 1;
    int underline = 0;  // dots
    int characterSpacing = 0;
    int justification = 0;  // 0 left, 1 centre, 2 right
    int lineSpacing = DefaultLineSpacing;
    int barcodeHeight = DefaultBarcodeHeight;
    int moduleWidth = DefaultModuleWidth;
    int barcodeDigits = 0;  // bit 0 above, bit 1 below
    bool barcodeDigitsFontB = false;
};

// One character or bit image in the print buffer.
struct LineItem {
    const DotMask* mask = nullptr;          // a shared glyph or `picture`; none for a tab's gap
    std::shared_ptr<const DotMask> picture;  // a bit image's own dots
    bool emphasised = false;
    int widthScale = 1;
    int heightScale = 1;
    int width = 0;   // the cell, spacing included
    int height = 0;
    int underline = 0;
};

class PaperRenderer {
public:
    explicit PaperRenderer(int paperWidth) : width_(paperWidth), stride_((std::size_t(paperWidth) + 3) & ~std::size_t(3)) {}

    void run(std::string_view input);
    RenderedReceipt result();

private:
    struct Handler {
        std::string_view prefix;
        int parameters;  // fixed count, or -1 when the handler measures its own
        qsizetype (PaperRenderer::*handle)(std::string_view args);
    };
    static const Handler Handlers[];

    qsizetype command(std::string_view rest);

    // Paper
    bool reserve(int rows);
    std::uint8_t* row(int y) { return paper_.get() + std::size_t(y) * stride_; }
    void dot(int x, int y, std::uint8_t shade = Black);
    void fillRow(int y, int x0, int x1, std::uint8_t shade = Black);
    void drawMask(const DotMask& mask, int x0, int y0, bool emphasised = false, int widthScale = 1, int heightScale = 1);
    int justifiedLeft(int contentWidth) const;

    // Print buffer
    void addItem(LineItem item);
    void addCharacter(std::uint8_t byte);
    void tab();
    void printLine(int feed);
    void drawText(const QByteArray& text, bool fontB, int y);

    // Commands
    qsizetype initialise(std::string_view);
    qsizetype printMode(std::string_view args);
    qsizetype underline(std::string_view args);
    qsizetype justify(std::string_view args);
    qsizetype lineSpacing(std::string_view args);
    qsizetype lineSpacingDefault(std::string_view);
    qsizetype characterSpacing(std::string_view args);
    qsizetype emphasis(std::string_view args);
    qsizetype fontSelect(std::string_view args);
    qsizetype feedLines(std::string_view args);
    qsizetype feedDots(std::string_view args);
    qsizetype tabPositions(std::string_view args);
    qsizetype lengthPrefixedFunction(std::string_view args);
    qsizetype characterSize(std::string_view args);
    qsizetype barcodeHeight(std::string_view args);
    qsizetype barcodeDigits(std::string_view args);
    qsizetype barcodeModuleWidth(std::string_view args);
    qsizetype barcodeDigitsFont(std::string_view args);
    qsizetype barcodePrint(std::string_view args);
    qsizetype bitImage(std::string_view args);
    qsizetype rasterImage(std::string_view args);
    qsizetype downloadImage(std::string_view args);
    qsizetype cut(std::string_view args);

    void drawBarcode(int symbology, std::string_view data);
    void drawCut(bool partial, int feed);

    const int width_;
    // The paper, grown with realloc (which moves large blocks by remapping
    // pages, not by copying them) and handed to the finished image as it is.
    struct FreeBuffer {
        void operator()(std::uint8_t* p) const { std::free(p); }
    };
    std::unique_ptr<std::uint8_t, FreeBuffer> paper_;
    const std::size_t stride_;  // bytes per row, a multiple of 4 as images want
    int rows_ = 0;              // rows allocated in paper_
    int y_ = 0;     // top of the next print line
    bool truncated_ = false;

    PrinterState state_;
    std::vector<LineItem> line_;
    int lineWidth_ = 0;
};

const PaperRenderer::Handler PaperRenderer::Handlers[] = {
    {escpos::Initialise, 0, &PaperRenderer::initialise},
    {escpos::PrintModePrefix, 1, &PaperRenderer::printMode},
    {escpos::UnderlinePrefix, 1, &PaperRenderer::underline},
    {escpos::JustifyPrefix, 1, &PaperRenderer::justify},
    {escpos::LineSpacingPrefix, 1, &PaperRenderer::lineSpacing},
    {escpos::LineSpacingDefault, 0, &PaperRenderer::lineSpacingDefault},
    {escpos::CharacterSpacingPrefix, 1, &PaperRenderer::characterSpacing},
    {escpos::EmphasisPrefix, 1, &PaperRenderer::emphasis},
    {escpos::DoubleStrikePrefix, 1, &PaperRenderer::emphasis},
    {escpos::FontSelectPrefix, 1, &PaperRenderer::fontSelect},
    {escpos::FeedLinesPrefix, 1, &PaperRenderer::feedLines},
    {escpos::FeedDotsPrefix, 1, &PaperRenderer::feedDots},
    {escpos::TabPositionsPrefix, -1, &PaperRenderer::tabPositions},
    {escpos::EscFunctionPrefix, -1, &PaperRenderer::lengthPrefixedFunction},
    {escpos::BitImagePrefix, -1, &PaperRenderer::bitImage},
    {escpos::CharacterSizePrefix, 1, &PaperRenderer::characterSize},
    {escpos::BarcodeHeightPrefix, 1, &PaperRenderer::barcodeHeight},
    {escpos::BarcodeDigitsPrefix, 1, &PaperRenderer::barcodeDigits},
    {escpos::BarcodeModuleWidthPrefix, 1, &PaperRenderer::barcodeModuleWidth},
    {escpos::BarcodeDigitsFontPrefix, 1, &PaperRenderer::barcodeDigitsFont},
    {escpos::BarcodePrintPrefix, -1, &PaperRenderer::barcodePrint},
    {escpos::RasterImagePrefix, -1, &PaperRenderer::rasterImage},
    {escpos::GsFunctionPrefix, -1, &PaperRenderer::lengthPrefixedFunction},
    {escpos::DownloadImagePrefix, -1, &PaperRenderer::downloadImage},
    {escpos::CutPrefix, -1, &PaperRenderer::cut},
};

void PaperRenderer::run(std::string_view input)
{
    std::size_t pos = 0;
    while (pos < input.size() && !truncated_) {
        const std::uint8_t byte = byteAt(input, pos);
        if (byte == Esc || byte == Gs || byte == Fs || byte == Dle) {
            pos += std::size_t(command(input.substr(pos)));
            continue;
        }
        ++pos;
        if (byte == escpos::LineFeed[0]) printLine(state_.lineSpacing);
        else if (byte == escpos::HorizontalTab[0]) tab();
        else if (byte >= 0x20) addCharacter(byte);
        // CR and the other control bytes print nothing.
    }
}

// Handles the command at the start of REST; returns the bytes it took.
// A command cut short by the end of the stream takes the rest.
qsizetype PaperRenderer::command(std::string_view rest)
{
    const auto size = qsizetype(rest.size());
    for (const Handler& handler : Handlers) {
        if (!rest.starts_with(handler.prefix)) continue;
        const auto prefix = qsizetype(handler.prefix.size());
        const std::string_view args = rest.substr(handler.prefix.size());
        if (handler.parameters < 0) return std::min(size, prefix + (this->*handler.handle)(args));
        if (qsizetype(args.size()) < handler.parameters) return size;
        (this->*handler.handle)(args);
        return prefix + handler.parameters;
    }
    for (const auto& neutral : escpos::PaperNeutralCommands)
        if (rest.starts_with(neutral.prefix))
            return std::min(size, qsizetype(neutral.prefix.size()) + neutral.parameterBytes);
    return std::min<qsizetype>(size, 2);  // an unknown command: the introducer and its letter
}

// ------------------------------------------------------------------- paper

// Makes rows 0..ROWS-1 exist; false (and the receipt truncated) past the
// longest paper drawn.
bool PaperRenderer::reserve(int rows)
{
    if (rows > MaxPaperLengthDots) {
        truncated_ = true;
        return false;
    }
    if (rows <= rows_) return true;
    constexpr int FirstRows = 1024;
    const int grown = std::min(std::max({rows, 2 * rows_, FirstRows}), MaxPaperLengthDots);
    void* bigger = std::realloc(paper_.get(), std::size_t(grown) * stride_);
    if (!bigger) throw std::bad_alloc();
    paper_.release();
    paper_.reset(static_cast<std::uint8_t*>(bigger));
    std::memset(row(rows_), White, std::size_t(grown - rows_) * stride_);
    rows_ = grown;
    return true;
}

void PaperRenderer::dot(int x, int y, std::uint8_t shade)
{
    if (x >= 0 && x < width_ && y >= 0 && y < rows_) row(y)[x] = shade;
}

// Dots X0 to X1 - 1 of row Y, as far as they lie on the paper.
void PaperRenderer::fillRow(int y, int x0, int x1, std::uint8_t shade)
{
    x0 = std::max(x0, 0);
    x1 = std::min(x1, width_);
    if (y >= 0 && y < rows_ && x0 < x1) std::memset(row(y) + x0, shade, std::size_t(x1 - x0));
}

// The first inked dot of ROW at or after X (WIDTH when none), skipping white
// eight dots at a time: most of a glyph or picture is white.
int nextInk(const std::uint8_t* row, int x, int width)
{
    for (std::uint64_t eight = 0; x + 8 <= width; x += 8) {
        std::memcpy(&eight, row + x, 8);
        if (eight) break;
    }
    while (x < width && !row[x]) ++x;
    return x;
}

// Emphasis prints every dot a second time one dot to the right; enlarged
// characters repeat every dot across and down. Each run of dots is one fill.
void PaperRenderer::drawMask(const DotMask& mask, int x0, int y0, bool emphasised, int widthScale, int heightScale)
{
    for (int y = 0; y < mask.height; ++y) {
        const std::uint8_t* source = mask.dots.data() + std::size_t(y) * std::size_t(mask.width);
        for (int start = nextInk(source, 0, mask.width); start < mask.width;) {
            int end = start;
            while (end < mask.width && source[end]) ++end;
            const int inkEnd = emphasised ? std::min(end + 1, mask.width) : end;
            for (int dy = 0; dy < heightScale; ++dy)
                fillRow(y0 + y * heightScale + dy, x0 + start * widthScale, x0 + inkEnd * widthScale);
            start = nextInk(source, end, mask.width);
        }
    }
}

int PaperRenderer::justifiedLeft(int contentWidth) const
{
    const int free = std::max(0, width_ - contentWidth);
    return state_.justification == 1 ? free / 2 : state_.justification == 2 ? free : 0;
}

RenderedReceipt PaperRenderer::result()
{
    // Truncated paper runs to the very end of the longest paper.
    const int height = truncated_ ? MaxPaperLengthDots : std::clamp(y_, 1, MaxPaperLengthDots);
    reserve(height);
    // The image takes the paper over and frees it.
    QImage image(paper_.get(), width_, height, qsizetype(stride_), QImage::Format_Grayscale8,
                 [](void* paper) { std::free(paper); }, paper_.get());
    paper_.release();
    return {image, truncated_};
}

// ------------------------------------------------------------ print buffer

// A line longer than the paper goes on in the next line, as the printer wraps it.
void PaperRenderer::addItem(LineItem item)
{
    if (lineWidth_ + item.width > width_ && !line_.empty()) printLine(state_.lineSpacing);
    item.width = std::min(item.width, width_);
    lineWidth_ += item.width;
    line_.push_back(std::move(item));
}

void PaperRenderer::addCharacter(std::uint8_t byte)
{
    const CellSize& cell = state_.fontB ? FontB : FontA;
    LineItem item;
    item.mask = &baseGlyph(byte, state_.fontB);
    item.emphasised = state_.emphasised;
    item.widthScale = state_.widthScale;
    item.heightScale = state_.heightScale;
    item.width = (cell.width + state_.characterSpacing) * state_.widthScale;
    item.height = cell.height * state_.heightScale;
    item.underline = state_.underline;
    addItem(std::move(item));
}

// Tab stops stand every eight characters; a tab past the paper is ignored.
void PaperRenderer::tab()
{
    const int interval = TabStopCharacters * (state_.fontB ? FontB : FontA).width;
    const int next = (lineWidth_ / interval + 1) * interval;
    if (next > width_) return;
    LineItem gap;
    gap.width = next - lineWidth_;
    addItem(std::move(gap));
}

// Prints the buffer, characters standing on a common bottom line, and feeds
// by FEED or by the height of the line when that is more.
void PaperRenderer::printLine(int feed)
{
    int height = 0;
    for (const LineItem& item : line_) height = std::max(height, item.height);
    const int advance = std::max(feed, height);
    if (!reserve(y_ + height) || y_ + advance > MaxPaperLengthDots) {
        truncated_ = true;
        return;
    }
    int x = justifiedLeft(lineWidth_);
    const int bottom = y_ + height;
    for (const LineItem& item : line_) {
        if (item.mask) drawMask(*item.mask, x, bottom - item.height, item.emphasised, item.widthScale, item.heightScale);
        for (int y = bottom - item.underline; y < bottom; ++y) fillRow(y, x, x + item.width);
        x += item.width;
    }
    line_.clear();
    lineWidth_ = 0;
    y_ += advance;
}

void PaperRenderer::drawText(const QByteArray& text, bool fontB, int y)
{
    const int cellWidth = (fontB ? FontB : FontA).width;
    int x = justifiedLeft(int(text.size()) * cellWidth);
    for (char c : text) {
        drawMask(baseGlyph(std::uint8_t(c), fontB), x, y);
        x += cellWidth;
    }
}

// ---------------------------------------------------------------- commands

qsizetype PaperRenderer::initialise(std::string_view)
{
    state_ = PrinterState();
    line_.clear();
    lineWidth_ = 0;
    return 0;
}

qsizetype PaperRenderer::printMode(std::string_view args)
{
    const std::uint8_t n = byteAt(args, 0);
    state_.fontB = n & escpos::ModeSmallFont;
    state_.emphasised = n & escpos::ModeEmphasised;
    state_.heightScale = (n & escpos::ModeDoubleHeight) ? 2 : 1;
    state_.widthScale = (n & escpos::ModeDoubleWidth) ? 2 : 1;
    state_.underline = (n & escpos::ModeUnderline) ? 1 : 0;
    return 0;
}

// ESC - n: 0, 1 or 2 dots, also as the characters '0', '1', '2'.
qsizetype PaperRenderer::underline(std::string_view args)
{
    const std::uint8_t n = byteAt(args, 0);
    if (n <= 2 || (n >= '0' && n <= '2')) state_.underline = n & 0x03;
    return 0;
}

// Justification is taken at the beginning of a line only.
qsizetype PaperRenderer::justify(std::string_view args)
{
    const std::uint8_t n = byteAt(args, 0);
    if (line_.empty() && (n <= 2 || (n >= '0' && n <= '2'))) state_.justification = n & 0x03;
    return 0;
}

qsizetype PaperRenderer::lineSpacing(std::string_view args)
{
    state_.lineSpacing = byteAt(args, 0);
    return 0;
}

qsizetype PaperRenderer::lineSpacingDefault(std::string_view)
{
    state_.lineSpacing = DefaultLineSpacing;
    return 0;
}

qsizetype PaperRenderer::characterSpacing(std::string_view args)
{
    state_.characterSpacing = byteAt(args, 0);
    return 0;
}

qsizetype PaperRenderer::emphasis(std::string_view args)
{
    state_.emphasised = byteAt(args, 0) & 0x01;
    return 0;
}

qsizetype PaperRenderer::fontSelect(std::string_view args)
{
    state_.fontB = byteAt(args, 0) & 0x01;
    return 0;
}

qsizetype PaperRenderer::feedLines(std::string_view args)
{
    printLine(byteAt(args, 0) * state_.lineSpacing);
    return 0;
}

qsizetype PaperRenderer::feedDots(std::string_view args)
{
    printLine(byteAt(args, 0));
    return 0;
}

// ESC D n1 ... 00: the preview keeps the standard tab stops.
qsizetype PaperRenderer::tabPositions(std::string_view args)
{
    const auto end = args.find('\0');
    return end == std::string_view::npos ? qsizetype(args.size()) : qsizetype(end) + 1;
}

// ESC ( fn pL pH and GS ( fn pL pH: skipped by their length.
qsizetype PaperRenderer::lengthPrefixedFunction(std::string_view args)
{
    if (args.size() < 3) return qsizetype(args.size());
    return 3 + byteAt(args, 1) + 256 * qsizetype(byteAt(args, 2));
}

qsizetype PaperRenderer::characterSize(std::string_view args)
{
    const std::uint8_t n = byteAt(args, 0);
    state_.widthScale = ((n >> 4) & 0x07) + 1;
    state_.heightScale = (n & 0x07) + 1;
    return 0;
}

qsizetype PaperRenderer::barcodeHeight(std::string_view args)
{
    if (const std::uint8_t n = byteAt(args, 0)) state_.barcodeHeight = n;
    return 0;
}

qsizetype PaperRenderer::barcodeDigits(std::string_view args)
{
    state_.barcodeDigits = byteAt(args, 0) & 0x03;
    return 0;
}

qsizetype PaperRenderer::barcodeModuleWidth(std::string_view args)
{
    const std::uint8_t n = byteAt(args, 0);
    if (n >= 1 && n <= 6) state_.moduleWidth = n;
    return 0;
}

qsizetype PaperRenderer::barcodeDigitsFont(std::string_view args)
{
    state_.barcodeDigitsFontB = byteAt(args, 0) & 0x01;
    return 0;
}

// GS k m d1..dk 00 (m 0-6) or GS k m n d1..dn (m 65-73). The printer prints
// a barcode only at the beginning of a line, and nothing for bad data.
qsizetype PaperRenderer::barcodePrint(std::string_view args)
{
    if (args.empty()) return 0;
    const std::uint8_t m = byteAt(args, 0);
    if (m <= 6) {
        const auto end = args.find('\0', 1);
        if (end == std::string_view::npos) return qsizetype(args.size());
        if (end - 1 <= MaxBarcodeData && line_.empty()) drawBarcode(m, args.substr(1, end - 1));
        return qsizetype(end) + 1;
    }
    if (m >= escpos::BarcodeLengthFormOffset && m <= escpos::BarcodeLengthFormOffset + 8) {
        if (args.size() < 2) return qsizetype(args.size());
        const std::size_t n = byteAt(args, 1);
        if (args.size() < 2 + n) return qsizetype(args.size());
        if (line_.empty()) drawBarcode(m - escpos::BarcodeLengthFormOffset, args.substr(2, n));
        return qsizetype(2 + n);
    }
    return 1;
}

void PaperRenderer::drawBarcode(int symbology, std::string_view data)
{
    const auto code = encodeBarcode(symbology, data, state_.moduleWidth);
    if (!code || code->width() > width_) return;
    const int digitsHeight = (state_.barcodeDigitsFontB ? FontB : FontA).height + HriGapDots;
    const int above = (state_.barcodeDigits & 1) ? digitsHeight : 0;
    const int below = (state_.barcodeDigits & 2) ? digitsHeight : 0;
    const int total = above + state_.barcodeHeight + below;
    if (!reserve(y_ + total)) return;
    int x = justifiedLeft(code->width());
    bool bar = true;
    for (int run : code->runs) {
        if (bar)
            for (int y = y_ + above; y < y_ + above + state_.barcodeHeight; ++y) fillRow(y, x, x + run);
        x += run;
        bar = !bar;
    }
    if (above) drawText(code->digits, state_.barcodeDigitsFontB, y_);
    if (below) drawText(code->digits, state_.barcodeDigitsFontB, y_ + above + state_.barcodeHeight + HriGapDots);
    y_ += total;
}

// ESC * m nL nH d...: a bit image in the print buffer. 8-dot modes (0, 1)
// take one byte per column, each bit three dots high; 24-dot modes (32, 33)
// three bytes. Single density doubles every column. Columns past the paper
// are dropped.
qsizetype PaperRenderer::bitImage(std::string_view args)
{
    if (args.size() < 3) return qsizetype(args.size());
    const std::uint8_t m = byteAt(args, 0);
    const int columns = byteAt(args, 1) + 256 * byteAt(args, 2);
    const bool eightDot = m == escpos::BitImageMode8DotSingle || m == escpos::BitImageMode8DotDouble;
    const bool singleDensity = m == escpos::BitImageMode8DotSingle || m == escpos::BitImageMode24DotSingle;
    if (!eightDot && m != escpos::BitImageMode24DotSingle && m != escpos::BitImageMode24DotDouble) return 1;
    const int bytesPerColumn = eightDot ? 1 : 3;
    const int dotsPerBit = eightDot ? 3 : 1;
    const int dotsPerColumn = singleDensity ? 2 : 1;
    const qsizetype length = 3 + qsizetype(columns) * bytesPerColumn;
    if (qsizetype(args.size()) < length) return qsizetype(args.size());

    const int shown = std::min(columns * dotsPerColumn, width_ - lineWidth_);
    if (shown <= 0) return length;
    auto mask = std::make_shared<DotMask>(shown, 24);
    for (int x = 0; x < shown; ++x) {
        const std::size_t column = 3 + std::size_t(x / dotsPerColumn) * std::size_t(bytesPerColumn);
        for (int bit = 0; bit < 8 * bytesPerColumn; ++bit)
            if (byteAt(args, column + std::size_t(bit / 8)) & (0x80 >> (bit % 8)))
                for (int d = 0; d < dotsPerBit; ++d) mask->set(x, bit * dotsPerBit + d);
    }
    LineItem item;
    item.width = shown;
    item.height = 24;
    item.mask = mask.get();
    item.picture = std::move(mask);
    addItem(std::move(item));
    return length;
}

// GS v 0 m xL xH yL yH d...: a raster image, printed at once after the buffer.
qsizetype PaperRenderer::rasterImage(std::string_view args)
{
    if (args.size() < 5) return qsizetype(args.size());
    const std::uint8_t m = byteAt(args, 0) & 0x03;
    const int rowBytes = byteAt(args, 1) + 256 * byteAt(args, 2);
    const int rows = byteAt(args, 3) + 256 * byteAt(args, 4);
    const qsizetype length = 5 + qsizetype(rowBytes) * rows;
    if (qsizetype(args.size()) < length) return qsizetype(args.size());
    if (!line_.empty()) printLine(state_.lineSpacing);
    const int dotWidth = (m & 1) ? 2 : 1;
    const int dotHeight = (m & 2) ? 2 : 1;
    const int shown = std::min(rowBytes * 8 * dotWidth, width_);
    if (!reserve(y_ + rows * dotHeight)) return length;
    const int left = justifiedLeft(shown);
    for (int row = 0; row < rows; ++row)
        for (int x = 0; x < shown; ++x) {
            const int bit = x / dotWidth;
            if (byteAt(args, 5 + std::size_t(row) * std::size_t(rowBytes) + std::size_t(bit / 8)) & (0x80 >> (bit % 8)))
                for (int d = 0; d < dotHeight; ++d) dot(left + x, y_ + row * dotHeight + d);
        }
    y_ += rows * dotHeight;
    return length;
}

// GS * x y d...: an image stored in the printer; it takes x × y × 8 bytes.
qsizetype PaperRenderer::downloadImage(std::string_view args)
{
    if (args.size() < 2) return qsizetype(args.size());
    return 2 + qsizetype(byteAt(args, 0)) * byteAt(args, 1) * 8;
}

// GS V m [n]: 0/48 full and 1/49 partial cut at once; 65/66 (and the
// newer 97/98, 103/104) feed n dots first.
qsizetype PaperRenderer::cut(std::string_view args)
{
    if (args.empty()) return 0;
    const std::uint8_t m = byteAt(args, 0);
    if (m == 0 || m == 1 || m == '0' || m == '1') {
        drawCut(m & 1, 0);
        return 1;
    }
    if (m == escpos::CutFullAfterFeed || m == escpos::CutPartialAfterFeed || m == 97 || m == 98 || m == 103
        || m == 104) {
        if (args.size() < 2) return qsizetype(args.size());
        drawCut(!(m & 1), byteAt(args, 1));
        return 2;
    }
    return 1;
}

// A dashed grey line across the paper; a partial cut leaves the middle whole.
void PaperRenderer::drawCut(bool partial, int feed)
{
    const int lineY = y_ + feed + CutMarginDots;
    if (!reserve(lineY + 2 + CutMarginDots)) return;
    for (int x = 0; x < width_; ++x) {
        const bool dash = (x / CutDashDots) % 2 == 0;
        const bool hinge = partial && std::abs(x - width_ / 2) < 2 * CutDashDots;
        if (dash && !hinge) {
            dot(x, lineY, CutGrey);
            dot(x, lineY + 1, CutGrey);
        }
    }
    y_ = lineY + 2 + CutMarginDots;
}

}  // namespace

RenderedReceipt renderReceiptPaper(QByteArrayView bytes, int paperWidthDots)
{
    if (paperWidthDots < 1 || paperWidthDots > MaxPaperWidthDots)
        throw TolvaneError(QStringLiteral("Lebar kertas %1 titik tidak didukung (1 sampai %2)")
                               .arg(paperWidthDots)
                               .arg(MaxPaperWidthDots));
    PaperRenderer renderer(paperWidthDots);
    renderer.run(std::string_view(bytes.data(), std::size_t(bytes.size())));
    return renderer.result();
}

QImage renderReceipt(QByteArrayView bytes, int paperWidthDots)
{
    return renderReceiptPaper(bytes, paperWidthDots).image;
}

#include "preview/preview_glyphs.h"

#include "escpos/code_page.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QString>
#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <optional>

void DotMask::fill(int x0, int y0, int w, int h)
{
    for (int y = std::max(0, y0); y < std::min(height, y0 + h); ++y)
        for (int x = std::max(0, x0); x < std::min(width, x0 + w); ++x) set(x, y);
}

namespace {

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

// The byte of code page 437 whose shade, block or box glyph draws CHARACTER:
// the tables that hold these characters draw them all the same way.
std::optional<std::uint8_t> lineDrawnByte(char32_t character)
{
    constexpr std::uint8_t FirstShade = 0xB0;
    constexpr std::uint8_t LastBlock = 0xDF;
    for (int byte = FirstShade; byte <= LastBlock; ++byte)
        if (Cp437High[byte - 0x80] == character) return std::uint8_t(byte);
    return std::nullopt;
}

DotMask makeGlyph(std::uint8_t byte, CodePage table, const CellSize& cell)
{
    const std::optional<char32_t> character = printedCharacter(table, byte);
    if (!character || *character == U' ' || *character == U'\u00A0') return DotMask(cell.width, cell.height);
    if (const auto drawn = lineDrawnByte(*character)) {
        if (*drawn >= FirstBoxCharacter && *drawn <= LastBoxCharacter)
            return boxGlyph(BoxArms[*drawn - FirstBoxCharacter], cell);
        if (auto block = blockGlyph(*drawn, cell)) return *block;
    }
    return fontGlyph(*character, cell);
}

// The table the printer draws from, as a place in the table of code pages.
std::size_t tableIndex(CodePage table) { return std::size_t(&printedCodePage(table) - CodePages); }
constexpr std::size_t TableCount = std::size(CodePages);

}  // namespace

char32_t codePage437Character(std::uint8_t byte)
{
    if (byte == 0x7F) return U'\u2302';  // the house sign
    return byte < 0x80 ? char32_t(byte) : char32_t(Cp437High[byte - 0x80]);
}

std::optional<char32_t> printedCharacter(CodePage table, std::uint8_t byte)
{
    if (printedCodePage(table).page == CodePage::Cp437) return codePage437Character(byte);
    // The printers keep the house sign at 7F in code page 858 as in 437.
    if (table == CodePage::Cp858 && byte == 0x7F) return codePage437Character(byte);
    return codePageCharacter(table, byte);
}

// Fonts are slow, dots are not.
const DotMask& printerGlyph(std::uint8_t byte, bool fontB, CodePage table)
{
    static std::mutex mutex;
    static std::array<std::unique_ptr<const DotMask>, TableCount * 512> glyphs;
    const std::lock_guard lock(mutex);
    auto& glyph = glyphs[tableIndex(table) * 512 + (fontB ? 256 : 0) + byte];
    if (!glyph) glyph = std::make_unique<const DotMask>(makeGlyph(byte, table, fontCell(fontB)));
    return *glyph;
}

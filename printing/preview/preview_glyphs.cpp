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
        if (tableCharacter(DefaultCharacterTable, std::uint8_t(byte)) == character) return std::uint8_t(byte);
    return std::nullopt;
}

DotMask makeGlyph(std::uint8_t byte, std::uint8_t table, const CellSize& cell)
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

}  // namespace

std::optional<char32_t> printedCharacter(std::uint8_t table, std::uint8_t byte)
{
    // The DOS tables print the house sign at 7F, where iconv has DEL.
    if (byte == 0x7F && table != codePageTableNumber(CodePage::Wpc1252) && isPrinterTable(table)) return U'\u2302';
    return tableCharacter(table, byte);
}

// Fonts are slow, dots are not.
const DotMask& printerGlyph(std::uint8_t byte, bool fontB, std::uint8_t table)
{
    using Glyphs = std::array<std::unique_ptr<const DotMask>, 512>;
    static std::mutex mutex;
    static std::array<std::unique_ptr<Glyphs>, 256> tables;
    const std::lock_guard lock(mutex);
    auto& glyphs = tables[table];
    if (!glyphs) glyphs = std::make_unique<Glyphs>();
    auto& glyph = (*glyphs)[(fontB ? 256 : 0) + byte];
    if (!glyph) glyph = std::make_unique<const DotMask>(makeGlyph(byte, table, fontCell(fontB)));
    return *glyph;
}

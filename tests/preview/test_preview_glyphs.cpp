// The printer's characters: the code page 437 table and the drawn box and
// block characters that must meet their neighbours at the cell edges.
#include "preview/preview_glyphs.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(PreviewGlyphs, CodePage437MapsTheHighHalfAndKeepsAscii)
{
    const struct {
        std::uint8_t byte;
        char32_t character;
    } table[] = {
        {'A', U'A'},     {0x7F, U'\u2302'}, {0x80, U'\u00C7'}, {0x9E, U'\u20A7'}, {0xA8, U'\u00BF'},
        {0xB0, U'\u2591'}, {0xC4, U'\u2500'}, {0xCE, U'\u256C'}, {0xDB, U'\u2588'}, {0xE1, U'\u00DF'},
        {0xE3, U'\u03C0'}, {0xF8, U'\u00B0'}, {0xFE, U'\u25A0'}, {0xFF, U'\u00A0'},
    };
    for (const auto& row : table)
        EXPECT_EQ(codePage437Character(row.byte), row.character) << std::hex << int(row.byte);
}

bool anyInColumn(const DotMask& mask, int x)
{
    for (int y = 0; y < mask.height; ++y)
        if (mask.at(x, y)) return true;
    return false;
}

bool anyInRow(const DotMask& mask, int y)
{
    for (int x = 0; x < mask.width; ++x)
        if (mask.at(x, y)) return true;
    return false;
}

// Which edges a line character reaches decides whether a frame closes.
TEST(PreviewGlyphs, BoxCharactersReachExactlyTheEdgesOfTheirArms)
{
    const struct {
        std::uint8_t byte;
        bool left, right, top, bottom;
    } table[] = {
        {0xC4, true, true, false, false},   // ─
        {0xB3, false, false, true, true},   // │
        {0xDA, false, true, false, true},   // ┌
        {0xD9, true, false, true, false},   // ┘
        {0xCE, true, true, true, true},     // ╬
        {0xBB, true, false, false, true},   // ╗
        {0xDB, true, true, true, true},     // █
        {0xDF, true, true, true, false},    // ▀
    };
    for (bool fontB : {false, true}) {
        const CellSize& cell = fontCell(fontB);
        for (const auto& row : table) {
            const DotMask& glyph = printerGlyph(row.byte, fontB);
            ASSERT_EQ(glyph.width, cell.width);
            ASSERT_EQ(glyph.height, cell.height);
            const auto where = testing::Message() << std::hex << int(row.byte) << (fontB ? " font B" : " font A");
            EXPECT_EQ(anyInColumn(glyph, 0), row.left) << where;
            EXPECT_EQ(anyInColumn(glyph, cell.width - 1), row.right) << where;
            EXPECT_EQ(anyInRow(glyph, 0), row.top) << where;
            EXPECT_EQ(anyInRow(glyph, cell.height - 1), row.bottom) << where;
        }
    }
}

TEST(PreviewGlyphs, SpaceIsBlankAndLettersHaveInk)
{
    for (bool fontB : {false, true}) {
        const DotMask& space = printerGlyph(' ', fontB);
        EXPECT_EQ(std::count(space.dots.begin(), space.dots.end(), 0), std::ptrdiff_t(space.dots.size()));
        const DotMask& letter = printerGlyph('M', fontB);
        EXPECT_GT(std::count(letter.dots.begin(), letter.dots.end(), 1), 10);
        EXPECT_EQ(&printerGlyph('M', fontB), &letter) << "drawn once, then taken from the cache";
    }
}

}  // namespace

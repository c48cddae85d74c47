// The printer's characters: its character tables and the drawn box and
// block characters that must meet their neighbours at the cell edges.
#include "preview/preview_glyphs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace {

// Spot checks on the default table: a plain letter comes back as itself and each listed high byte
// gives its own character. The hex byte streamed after a failure names the row that failed.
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
        EXPECT_EQ(printedCharacter(DefaultCharacterTable, row.byte), row.character) << std::hex << int(row.byte);
}

// One byte per table whose character tells the tables apart, from each
// code page's published chart.
TEST(PreviewGlyphs, TheTenTablesPrintTheirOwnCharacters)
{
    const struct {
        std::uint8_t table;
        std::uint8_t byte;
        // Optional, so a row can expect no character at all: a byte its table leaves unassigned
        // must give nullopt rather than some fallback.
        std::optional<char32_t> character;
    } rows[] = {
        {0, 0x9B, U'¢'},  {2, 0x9B, U'ø'},  {3, 0x84, U'ã'},  {4, 0x84, U'Â'},  {5, 0x9B, U'ø'},
        {13, 0x98, U'İ'}, {16, 0x80, U'€'}, {17, 0x80, U'А'}, {18, 0x85, U'ů'}, {19, 0xD5, U'€'},
        {17, 0xEF, U'я'}, {17, 0xC4, U'─'}, {2, 0xD5, U'ı'},  {16, 0x81, std::nullopt},
    };
    for (const auto& row : rows)
        EXPECT_EQ(printedCharacter(row.table, row.byte), row.character)
            << "table " << int(row.table) << " byte " << std::hex << int(row.byte);
    // A table number the printer does not hold gives nullopt even for a plain letter, instead of
    // falling back to the default table.
    EXPECT_EQ(printedCharacter(1, 'A'), std::nullopt) << "ESC t 1 is no table the printer holds";
}

// Compares only the dot vectors, so two glyphs count as the same drawing when every dot matches.
bool sameDots(const DotMask& a, const DotMask& b) { return a.dots == b.dots; }

// The font draws Cyrillic, Turkish and Central European letters, not blanks,
// and a box character is the same drawn line whichever table holds it.
TEST(PreviewGlyphs, EveryTableDrawsItsLettersFromTheFont)
{
    const DotMask& cyrillicA = printerGlyph(0x80, false, 17);
    // More than ten set dots shows the letter was drawn from the font rather than left blank.
    EXPECT_GT(std::count(cyrillicA.dots.begin(), cyrillicA.dots.end(), 1), 10);
    EXPECT_FALSE(sameDots(cyrillicA, printerGlyph(0x80, false, DefaultCharacterTable))) << "А is not Ç";
    EXPECT_GT(std::count(printerGlyph(0xEF, true, 17).dots.begin(), printerGlyph(0xEF, true, 17).dots.end(), 1), 5);
    EXPECT_TRUE(sameDots(printerGlyph(0xC4, false, 17), printerGlyph(0xC4, false, DefaultCharacterTable)));
    // The byte that table 16 leaves unassigned, shown above as nullopt, must draw as an all-blank
    // mask.
    const DotMask& unassigned = printerGlyph(0x81, false, 16);
    EXPECT_EQ(std::count(unassigned.dots.begin(), unassigned.dots.end(), 1), 0);
}

// Scans the whole height of column x. Called with 0 and width − 1 to tell whether ink reaches the
// left or right cell edge.
bool anyInColumn(const DotMask& mask, int x)
{
    for (int y = 0; y < mask.height; ++y)
        if (mask.at(x, y)) return true;
    return false;
}

// Same check along row y, used for the top and bottom edges.
bool anyInRow(const DotMask& mask, int y)
{
    for (int x = 0; x < mask.width; ++x)
        if (mask.at(x, y)) return true;
    return false;
}

// Which edges a line character reaches decides whether a frame closes.
TEST(PreviewGlyphs, BoxCharactersReachExactlyTheEdgesOfTheirArms)
{
    // Reaching an edge it should not would join cells meant to stay apart. Stopping one dot short
    // of an arm's edge would leave a gap in the frame.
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
    // Both fonts are checked because each has its own cell size.
    for (bool fontB : {false, true}) {
        const CellSize& cell = fontCell(fontB);
        for (const auto& row : table) {
            const DotMask& glyph = printerGlyph(row.byte, fontB);
            // These are asserts rather than expects: column width − 1 and row height − 1 are the
            // cell edges only when the glyph fills exactly one cell.
            ASSERT_EQ(glyph.width, cell.width);
            ASSERT_EQ(glyph.height, cell.height);
            // Built once per row, so every failing edge check names the byte in hex and the font.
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
        // Counting zeros and comparing the count with size proves that every dot is blank.
        EXPECT_EQ(std::count(space.dots.begin(), space.dots.end(), 0), std::ptrdiff_t(space.dots.size()));
        const DotMask& letter = printerGlyph('M', fontB);
        EXPECT_GT(std::count(letter.dots.begin(), letter.dots.end(), 1), 10);
        // The second call must return the very same object, so the reference held in letter stays
        // valid and the glyph is not drawn again.
        EXPECT_EQ(&printerGlyph('M', fontB), &letter) << "drawn once, then taken from the cache";
    }
}

}  // namespace

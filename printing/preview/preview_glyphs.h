// The printer's characters as dots: the cells of its two fonts, its character
// tables (ESC t, from iconv's mappings), box and block characters drawn as
// lines and areas so that they join across cells, and a cache of every glyph
// drawn.
// Glyphs from the font need a QGuiApplication.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

// A picture of dots, one byte each; nonzero prints.
struct DotMask {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> dots;

    DotMask() = default;
    DotMask(int w, int h) : width(w), height(h), dots(std::size_t(w) * std::size_t(h), 0) {}
    bool at(int x, int y) const { return dots[std::size_t(y) * std::size_t(width) + std::size_t(x)] != 0; }
    void set(int x, int y) { dots[std::size_t(y) * std::size_t(width) + std::size_t(x)] = 1; }
    void fill(int x0, int y0, int w, int h);
};

// One character cell in dots, and the pixel size of the font drawn into it.
struct CellSize {
    int width;
    int height;
    int fontPixels;
};
inline constexpr CellSize FontA{12, 24, 18};
inline constexpr CellSize FontB{9, 17, 13};

inline const CellSize& fontCell(bool fontB) { return fontB ? FontB : FontA; }

// The table the printer prints with until ESC t chooses another: code page 437.
inline constexpr std::uint8_t DefaultCharacterTable = 0;

// The character BYTE prints as in the table ESC t TABLE selects; nothing for
// a byte the table leaves unassigned or a table the printer does not hold.
// 00-1F are the control bytes themselves.
std::optional<char32_t> printedCharacter(std::uint8_t table, std::uint8_t byte);

// BYTE as font A or B prints it from TABLE, drawn once per process (safe from
// any thread). Box and block characters of every table are drawn as lines and
// areas; an unassigned byte is a blank cell.
const DotMask& printerGlyph(std::uint8_t byte, bool fontB, std::uint8_t table = DefaultCharacterTable);

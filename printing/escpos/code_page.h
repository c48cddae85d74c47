// The printer's character tables: Unicode text to the bytes of CP437, CP858
// or WPC1252 through the C library's iconv (no transliteration: a character
// the table lacks becomes "?"), and back for the preview.
#pragma once

#include "escpos/print_profile.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>

// The n of ESC t n that selects the table: 0, 19, 16; nullopt for UTF-8
// apa adanya, which sends no ESC t.
std::optional<std::uint8_t> codePageTableNumber(CodePage page);
std::optional<CodePage> codePageFromTableNumber(std::uint8_t n);

// ESC t n, or nothing for UTF-8 apa adanya.
QByteArray codePageCommand(CodePage page);

// How the cashier reads the table's name: "UTF-8 apa adanya", "CP437",
// "CP858", "WPC1252".
QString codePageLabel(CodePage page);

// TEXT in the table's bytes: typographic quotes, dashes, the ellipsis and the
// no-break space the table lacks as their plain ASCII marks, "?" (3F) for
// any other character it lacks. UTF-8 apa adanya gives the UTF-8 bytes
// unchanged.
QByteArray toCodePage(QStringView text, CodePage page);

// The distinct characters of TEXT that do not print as themselves, in order
// of first appearance: those the table lacks and has no plain mark for, or
// for UTF-8 apa adanya every
// character outside ASCII.
QString unprintableCharacters(QStringView text, CodePage page);

// The character a byte prints as in the table; nullopt for a byte the table
// leaves unassigned. UTF-8 apa adanya prints through the printer's default
// table, CP437.
std::optional<char32_t> codePageCharacter(CodePage page, std::uint8_t byte);

// What "~" and "^" become: the single and double line of the table (C4 and
// CD on CP437 and CP858 and in UTF-8 apa adanya, "-" and "=" on WPC1252).
char singleLineByte(CodePage page);
char doubleLineByte(CodePage page);

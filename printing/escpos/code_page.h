// The printer's character tables: Unicode text to the bytes of CP437, CP858
// or WPC1252 through the C library's iconv (no transliteration: a character
// the table lacks becomes "?"), and back for the preview, which also reads
// the other tables a printer holds (ESC t 0, 2-5, 13, 16-19).
#pragma once

#include "escpos/print_profile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <optional>

// Every character table, once. Adding a table is one row here and one
// CodePage value.
struct CodePageRow {
    CodePage page;
    int escT;                  // the n of ESC t n; -1: no ESC t is sent
    const char* iconvName;     // nullptr: the text's UTF-8 goes out unchanged
    const char* settingsName;  // in the settings file and after --code-page
    const char* label;         // in messages
    const char* caption;       // in the printer dialog, UTF-8
    char singleLine;           // what "~" becomes
    char doubleLine;           // what "^" becomes
    bool plainMarks;           // typographic marks print as plain ones: the table lacks them
};
inline constexpr CodePageRow CodePages[] = {
    {CodePage::Utf8AsIs, -1, nullptr, "utf8", "UTF-8 apa adanya", "UTF-8 apa adanya", '\xC4', '\xCD', false},
    {CodePage::Cp437, 0, "CP437", "437", "CP437", "CP437 (Amerika)", '\xC4', '\xCD', true},
    {CodePage::Cp858, 19, "CP858", "858", "CP858", "CP858 (Eropa, dengan €)", '\xC4', '\xCD', true},
    {CodePage::Wpc1252, 16, "CP1252", "1252", "WPC1252", "WPC1252 (Windows Latin)", '-', '=', false},
};

const CodePageRow& codePageRow(CodePage page);
// The table the printer draws PAGE's bytes with: UTF-8 apa adanya prints
// through the printer's default table, CP437.
const CodePageRow& printedCodePage(CodePage page);

// The names of the tables in the settings file and on the command line:
// "utf8", "437", "858", "1252"; and all of them in the table's order.
QString codePageName(CodePage page);
std::optional<CodePage> codePageFromName(const QString& name);
QStringList codePageNames();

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
// Whether the printer holds the table ESC t ESCT selects, and the character
// BYTE prints as in it (from iconv); nullopt for a byte it leaves unassigned
// or a table it does not hold.
bool isPrinterTable(std::uint8_t escT);
std::optional<char32_t> tableCharacter(std::uint8_t escT, std::uint8_t byte);

char singleLineByte(CodePage page);
char doubleLineByte(CodePage page);

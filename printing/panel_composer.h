// The panel composer: turns one receipt panel (its lines, its five style flags
// and the line-spacing choice) into ESC/POS bytes, written piece by piece
// through a RawOutput. Pictures named in picture tags go through the bitmap
// encoder; everything else is plain byte rewriting of the UTF-8 text.
#pragma once

#include "raw_output.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

struct StyleFlags {
    bool tebal = false;       // emphasised
    bool garisBawah = false;  // underlined
    bool tinggi = false;      // double height
    bool gemuk = false;       // double width
    bool tengah = false;      // centred
    bool operator==(const StyleFlags&) const = default;
};

// The line-spacing menu items, in the order the print reads them; None when
// no item is marked (the print then uses 60 dots).
enum class SpacingItem { Dots0, Dots30, Dots60, Dots90, Custom, None };

struct LineSpacing {
    SpacingItem item = SpacingItem::Dots60;
    QString customText;  // text of edSpasiBaris; converted only when a line needs it
    bool operator==(const LineSpacing&) const = default;
};

struct PanelContent {
    QStringList lines;
    StyleFlags flags;
};

// The lines a memo shows: an empty text has none; "ABC\n" is two lines, the
// second empty. Accepts CR LF, LF or CR line breaks.
QStringList panelLines(const QString& memoText);

// TEXT as a signed 32-bit decimal integer, read strictly: an optional sign
// and digits, no blanks; nullopt for anything else or out of range.
std::optional<std::int32_t> strictDecimal(const QString& text);

// ESC 3 n for the choice. Throws TolvaneError when the custom text is not a
// decimal integer.
QByteArray lineSpacingCommand(const LineSpacing& spacing);

// Writes the panel's prologue, every line and the closing reset. Throws
// TolvaneError when a picture that exists cannot be encoded or the custom
// spacing text is not an integer; what was written before stays written.
void composePanel(const PanelContent& panel, const LineSpacing& spacing, RawOutput& out);

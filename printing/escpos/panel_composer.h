// The panel composer: turns one receipt panel (its lines, its five style flags
// and the line-spacing choice) into ESC/POS bytes, written piece by piece
// through a RawOutput. Pictures named in picture tags go through the bitmap
// encoder; everything else is plain byte rewriting of the UTF-8 text.
#pragma once

#include "escpos/print_profile.h"
#include "escpos/raw_output.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

struct StyleFlags {
    bool tebal = false;       // emphasised
    bool garisBawah = false;  // underlined
    bool tinggi = false;      // double height
    bool gemuk = false;       // double width
    bool tengah = false;      // centred
    bool operator==(const StyleFlags&) const = default;
};

// The line spacing a panel prints with: a preset, the user's own value, or
// None, no choice made (the print then uses 60 dots).
enum class SpacingChoice { Dots0, Dots30, Dots60, Dots90, Custom, None };

struct LineSpacing {
    SpacingChoice item = SpacingChoice::Dots60;
    QString customValue;  // the user's own dots as typed; read only when a line needs it
    bool operator==(const LineSpacing&) const = default;
};

struct PanelContent {
    QStringList lines;
    StyleFlags flags;
    int number = 0;  // the panel's number, 1..15, for messages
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

// The bit-image bytes of each picture of one receipt by path: a picture
// named on many lines is decoded once.
using PictureCache = std::map<QString, QByteArray>;

// Writes the panel's prologue, every line and the closing reset. PROFILE
// decides the character table of the text and how QR tags print; PICTURES,
// when given, keeps the pictures encoded for the receipt. Throws
// TolvaneError when a picture that exists cannot be encoded, the custom
// spacing text is not an integer or a QR tag cannot print (naming the panel
// and the line); what was written before stays written.
void composePanel(const PanelContent& panel, const LineSpacing& spacing, RawOutput& out,
                  const PrintProfile& profile = {}, PictureCache* pictures = nullptr);

// The first "[QR]" of a line and the first "[ENDQR]" after it: the text
// before, the data between (UTF-8 as typed) and the text after.
struct QrTag {
    QString before;
    QByteArray data;
    QString after;
};
std::optional<QrTag> findQrTag(const QString& line);

// Throws TolvaneError naming the panel and line of the first QR tag of the
// job's panels that cannot print on PROFILE's paper.
void checkQrTags(const std::vector<PanelContent>& panels, const PrintProfile& profile);

// The steps of one line of text (a line without its QR tag), for those who
// must see a line as the printer will:
// the text in PAGE's table (picture paths and barcode data stay as typed),
// then "~" and "^" as the table's lines and the font tags as ESC ! commands.
QByteArray lineBytesBeforeTags(const QString& text, CodePage page);
// Whether LINE holds a barcode, picture or QR tag: a line "[KANAN]" leaves alone.
bool holdsBarcodePictureOrQr(const QString& line);
// The characters of TEXT that go through the table: all but picture paths and
// barcode data.
QString tableText(const QString& text);
// The line's picture tag as the composer resolves it: the path between the
// first "[FILEIMG]" and the first "[ENDIMG]" (empty when there is none or it
// stands after), and the tag text that the picture or "ERR:" replaces.
// nullopt when the line has no "[ENDIMG]".
struct LinePicture {
    QByteArray path;
    QByteArray tagged;
};
std::optional<LinePicture> linePictureOf(const QByteArray& STRTOPRINT);
// Only a regular file counts as a picture that prints.
bool pictureExists(const QString& path);

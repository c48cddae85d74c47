/*
 * Measures and lays out receipt lines in cells. alignRight turns each side of a line's first
 * "[KANAN]" into table bytes with lineBytesBeforeTags. unitsOf splits those bytes into units: one
 * cell per byte, two while double width is in force, and none for an ESC ! n. layOut then pads the
 * left part so the right part ends at the paper's edge, wrapping the left part with wrapAtSpaces
 * when both do not fit on one line. The double-width flag is passed by reference from one call to
 * the next, so the order of the calls decides each unit's width.
 */
#include "escpos/line_layout.h"

#include "escpos.h"
#include "escpos/panel_composer.h"

#include <vector>

namespace {

// 384 dots / 12 gives 32 cells on 58 mm paper, and 576 / 12 gives 48 on 80 mm.
constexpr int DotsPerCell = 12;
const QByteArray LineEnd = byteView(escpos::LineEnd).toByteArray();
constexpr QByteArrayView PrintMode = byteView(escpos::PrintModePrefix);

// One character on paper, or one ESC ! n, which takes no cells.
struct Unit {
    QByteArrayView bytes;
    int cells = 0;
    bool space() const { return bytes.size() == 1 && bytes[0] == ' '; }
};
using Piece = std::vector<Unit>;

bool isPrintMode(QByteArrayView bytes, qsizetype at)
{
    // The strict < requires the byte n to lie inside BYTES; a prefix at the very end is counted as
    // ordinary one-cell characters.
    return at + PrintMode.size() < bytes.size() && bytes.sliced(at, PrintMode.size()) == PrintMode;
}

std::vector<Unit> unitsOf(QByteArrayView bytes, bool& doubleWidth)
{
    std::vector<Unit> units;
    units.reserve(std::size_t(bytes.size()));
    for (qsizetype at = 0; at < bytes.size();) {
        if (isPrintMode(bytes, at)) {
            // The command and its n form one zero-cell unit, so wrapping never splits them; any n
            // ends double width here, whatever mode it selects.
            units.push_back({bytes.sliced(at, PrintMode.size() + 1), 0});
            doubleWidth = false;
            at += PrintMode.size() + 1;
        } else {
            units.push_back({bytes.sliced(at, 1), doubleWidth ? 2 : 1});
            ++at;
        }
    }
    return units;
}

int cellsOf(const Piece& piece)
{
    int cells = 0;
    for (const Unit& unit : piece) cells += unit.cells;
    return cells;
}

QByteArray bytesOf(const Piece& piece)
{
    QByteArray bytes;
    for (const Unit& unit : piece) bytes += unit.bytes;
    return bytes;
}

void dropEndSpaces(Piece& piece)
{
    while (!piece.empty() && piece.back().space()) piece.pop_back();
}

bool holdsText(const Piece& piece)
{
    for (const Unit& unit : piece)
        if (!unit.space()) return true;
    return false;
}

// Breaks UNITS at spaces into pieces of at most WIDTH cells; a word wider
// than that is cut where the width ends. Spaces that end a piece go.
std::vector<Piece> wrapAtSpaces(const std::vector<Unit>& units, int width)
{
    // Starting with one empty piece keeps back() valid, and empty input yields one empty piece.
    std::vector<Piece> pieces(1);
    int used = 0;
    for (std::size_t i = 0; i < units.size();) {
        if (units[i].space()) {
            // Spaces join the current piece without a width check; those left at a piece's end are
            // dropped later.
            pieces.back().push_back(units[i]);
            used += units[i++].cells;
            continue;
        }
        std::size_t end = i;
        int word = 0;
        while (end < units.size() && !units[end].space()) word += units[end++].cells;
        // A word that overflows starts a new piece only when the current one already holds text;
        // otherwise the loop below cuts it. Example at width 5 with "ab cdef": "ab " uses 3 cells,
        // and 3 + 4 > 5, so the pieces are "ab" and "cdef".
        if (used + word > width && holdsText(pieces.back())) {
            dropEndSpaces(pieces.back());
            pieces.emplace_back();
            used = 0;
        }
        for (; i < end; ++i) {
            // The non-empty check places at least one unit in each piece, so a unit wider than
            // WIDTH never produces a run of empty pieces.
            if (used + units[i].cells > width && !pieces.back().empty()) {
                pieces.emplace_back();
                used = 0;
            }
            pieces.back().push_back(units[i]);
            used += units[i].cells;
        }
    }
    for (Piece& piece : pieces) dropEndSpaces(piece);
    return pieces;
}

// A negative count gives no spaces.
QByteArray spaces(int count) { return QByteArray(std::max(count, 0), ' '); }

// LEFT and RIGHT as bytes for the printer, laid out on one line or several.
// S is the cells one padding space takes where the tag stood.
QByteArray layOut(const std::vector<Unit>& left, const Piece& right, int width, int s)
{
    const Piece leftPiece(left.begin(), left.end());
    const int leftCells = cellsOf(leftPiece);
    const int rightCells = cellsOf(right);
    // One line when at least one padding space fits. The free cells are divided by S; with width
    // 32, left 10, right 8 and s 2, (32 − 10 − 8) / 2 = 7 spaces.
    if (leftCells + s + rightCells <= width)
        return bytesOf(leftPiece) + spaces((width - leftCells - rightCells) / s) + bytesOf(right) + LineEnd;
    // A right part wider than the paper cannot end at the edge, so it follows the left part after
    // one space and the printer wraps it.
    if (rightCells > width) return bytesOf(leftPiece) + ' ' + bytesOf(right) + LineEnd;

    std::vector<Piece> pieces = wrapAtSpaces(left, width);
    const int lastCells = cellsOf(pieces.back());
    // When the right part cannot follow the last wrapped piece, it gets a line of its own. An
    // empty last piece, as with an empty left part, keeps it on that line.
    if (!pieces.back().empty() && lastCells + s + rightCells > width) pieces.emplace_back();
    QByteArray bytes;
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i) bytes += bytesOf(pieces[i]) + LineEnd;
    const int lastUsed = cellsOf(pieces.back());
    return bytes + bytesOf(pieces.back()) + spaces((width - lastUsed - rightCells) / s) + bytesOf(right) + LineEnd;
}

const QString DroppedInCodeLine =
    QStringLiteral("[KANAN] diabaikan: baris ini berisi kode batang, gambar atau kode QR");
const QString DroppedSecond = QStringLiteral("[KANAN] kedua dan seterusnya diabaikan; hanya yang pertama meratakan ke "
                                             "kanan");

}  // namespace

QString fillFields(const QString& text, const QDateTime& now)
{
    // Without "[" no field can be present, so the replacements are skipped.
    if (!text.contains(u'[')) return text;
    QString filled = text;
    filled.replace(latin1View(receipt_tags::DateField), now.toString(QStringLiteral("dd/MM/yyyy")));
    filled.replace(latin1View(receipt_tags::TimeField), now.toString(QStringLiteral("HH:mm")));
    return filled;
}

int lineCells(int paperDots) { return paperDots / DotsPerCell; }

int cellsOf(QByteArrayView bytes, bool& doubleWidth) { return cellsOf(unitsOf(bytes, doubleWidth)); }

bool keepsDoubleWidth(const QString& line, bool doubleWidth)
{
    // Every font tag is a whole ESC ! n.
    for (const receipt_tags::ReplacedTag& row : receipt_tags::ReplacedTags)
        if (doubleWidth && line.contains(latin1View(row.tag))) return false;
    return doubleWidth;
}

RightAligned alignRight(const QString& line, bool doubleWidth, const PrintProfile& profile)
{
    const qsizetype at = line.indexOf(RightAlignTag);
    if (at < 0) return {line, std::nullopt, {}};
    // Such lines print through the normal path, with every "[KANAN]" removed.
    if (holdsBarcodePictureOrQr(line))
        return {QString(line).remove(RightAlignTag), std::nullopt, {DroppedInCodeLine}};

    RightAligned result;
    QString rightText = line.mid(at + RightAlignTag.size());
    if (rightText.contains(RightAlignTag)) {
        rightText.remove(RightAlignTag);
        result.warnings << DroppedSecond;
    }
    const QByteArray leftBytes = lineBytesBeforeTags(line.left(at), profile.codePage);
    const QByteArray rightBytes = lineBytesBeforeTags(rightText, profile.codePage);
    // WIDE is carried through the left part and then the right part. S therefore reflects the mode
    // in force where the tag stood, and the right part's widths start from the state the left part
    // ends in.
    bool wide = doubleWidth;
    const std::vector<Unit> left = unitsOf(leftBytes, wide);
    const int s = wide ? 2 : 1;
    const std::vector<Unit> rightUnits = unitsOf(rightBytes, wide);
    const Piece right(rightUnits.begin(), rightUnits.end());

    const int width = lineCells(profile.paperDots);
    if (cellsOf(right) > width)
        result.warnings << QStringLiteral("teks sesudah [KANAN] selebar %1 sel, lebih dari %2 sel yang muat; tercetak "
                                          "sesudah satu spasi, tidak rata kanan")
                               .arg(cellsOf(right))
                               .arg(width);
    // LINE keeps the typed text, while BYTES is exactly what the printer receives.
    result.line = line;
    result.bytes = layOut(left, right, width, s);
    return result;
}

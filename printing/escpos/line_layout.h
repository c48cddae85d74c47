// Fields and columns in panel text: "[TANGGAL]" and "[JAM]" become the
// moment the receipt is composed, and "[KANAN]" pushes the rest of a line to
// the right edge of the paper. The width of a line is counted in cells: one
// byte the printer receives is one character on paper, two cells while double
// width is in force.
#pragma once

#include "escpos/print_profile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QLatin1StringView>
#include <QString>
#include <QStringList>
#include <optional>

#include "byte_view.h"
#include "escpos/receipt_tags.h"

inline constexpr QLatin1StringView RightAlignTag = latin1View(receipt_tags::RightAlign);

// TEXT with every "[TANGGAL]" as NOW's date (dd/MM/yyyy) and every "[JAM]"
// as its time (HH:mm).
QString fillFields(const QString& text, const QDateTime& now);

// Single-width cells of one line: 32 on 58 mm paper, 48 on 80 mm, whatever
// the font.
int lineCells(int paperDots);

// The cells BYTES take on paper. DOUBLEWIDTH says whether double width is in
// force before them and is left as it is after them: every ESC ! n (a font
// tag) takes no cells and ends it.
int cellsOf(QByteArrayView bytes, bool& doubleWidth);

// Whether double width is still in force after LINE when it was before: a
// font tag anywhere in the line ends it for the lines after, too.
bool keepsDoubleWidth(const QString& line, bool doubleWidth);

// A line as "[KANAN]" leaves it. With the first "[KANAN]" counting, BYTES
// is the whole line for the printer, every line end included; otherwise
// (no "[KANAN]", or one that cannot count) LINE is the text to print as
// usual, with the tags that do not count removed. WARNINGS says which
// tags were dropped and why.
struct RightAligned {
    QString line;
    std::optional<QByteArray> bytes;
    QStringList warnings;
};
RightAligned alignRight(const QString& line, bool doubleWidth, const PrintProfile& profile);

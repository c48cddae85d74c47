// The preview renderer, checked on the pictures it draws: where ink lands,
// how wide it is, and whether a real decoder reads its barcodes.
#include "escpos/bitmap_encoder.h"
#include "byte_view.h"
#include "escpos.h"
#include "preview/escpos_renderer.h"
#include "hex.h"
#include "escpos/qr_code.h"
#include "escpos/raw_output.h"
#include "escpos/receipt.h"
#include "escpos/stored_logo.h"
#include "tolvane_error.h"
#include "zbar_read.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

namespace {

QByteArray bytes(std::string_view view) { return byteView(view).toByteArray(); }

bool ink(const QImage& image, int x, int y) { return qGray(image.pixel(x, y)) < 64; }

// The box around every inked dot within ROWS [top, bottom); nullopt when blank.
std::optional<QRect> inkBox(const QImage& image, int top = 0, int bottom = -1)
{
    if (bottom < 0) bottom = image.height();
    QRect box;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < image.width(); ++x)
            if (ink(image, x, y)) box |= QRect(x, y, 1, 1);
    if (box.isNull()) return std::nullopt;
    return box;
}

// Rows holding any ink, as [first, last] runs.
std::vector<std::pair<int, int>> inkedRowRuns(const QImage& image)
{
    std::vector<std::pair<int, int>> runs;
    for (int y = 0; y < image.height(); ++y) {
        bool any = false;
        for (int x = 0; x < image.width() && !any; ++x) any = ink(image, x, y);
        if (!any) continue;
        if (!runs.empty() && runs.back().second == y - 1) runs.back().second = y;
        else runs.emplace_back(y, y);
    }
    return runs;
}

// Longest run of inked dots in row Y.
int longestInkRun(const QImage& image, int y)
{
    int best = 0;
    int run = 0;
    for (int x = 0; x < image.width(); ++x) {
        run = ink(image, x, y) ? run + 1 : 0;
        best = std::max(best, run);
    }
    return best;
}

TEST(EscPosRenderer, PaperIsAsWideAsChosenAndWhiteWithoutInk)
{
    for (int width : {PaperDots58mm, PaperDots80mm}) {
        const QImage paper = renderPaper(QByteArray("\n\n"), width).image;
        EXPECT_EQ(paper.width(), width);
        EXPECT_EQ(paper.height(), 60) << "two empty lines feed twice the default 30 dots";
        EXPECT_FALSE(inkBox(paper));
        EXPECT_EQ(qGray(paper.pixel(0, 0)), 255);
    }
    EXPECT_EQ(renderPaper(QByteArray()).image.width(), PaperDots58mm);
    EXPECT_THROW(renderPaper(QByteArray("A\n"), 0).image, TolvaneError);
}

TEST(EscPosRenderer, LinesPrintAtLineFeedAndFeedByTheLineSpacing)
{
    // ESC 3 60, then two lines, an empty line and a line not yet ended.
    const QImage paper = renderPaper(hexBytes("1B 33 3C") + "ABC\r\nDEF\r\n\r\nGHI\r\n" + "unfinished").image;
    const auto runs = inkedRowRuns(paper);
    ASSERT_EQ(runs.size(), 3u) << "the unfinished line stays in the printer's buffer";
    EXPECT_GE(runs[0].first, 0);
    EXPECT_LT(runs[0].second, 24);
    EXPECT_GE(runs[1].first, 60);
    EXPECT_LT(runs[1].second, 84);
    EXPECT_GE(runs[2].first, 180) << "the empty line fed 60 dots too";
    EXPECT_LT(runs[2].second, 204);
    EXPECT_EQ(paper.height(), 240);
}

TEST(EscPosRenderer, LineSpacingBelowTheCharacterHeightStillKeepsLinesApart)
{
    // "Atur Baris Spasi 0 dot" sends ESC 3 1: lines stand on each other.
    const QImage paper = renderPaper(hexBytes("1B 33 01 DB DB 0D 0A DB DB 0D 0A")).image;
    EXPECT_EQ(paper.height(), 48);
    EXPECT_EQ(inkedRowRuns(paper).size(), 1u) << "the two lines touch, without overlapping";
}

struct SizeCase {
    const char* name;
    const char* mode;  // ESC ! n or GS ! n
    int widthScale;
    int heightScale;
};

class CharacterSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(CharacterSize, EnlargesEveryDot)
{
    const auto& c = GetParam();
    const auto normal = inkBox(renderPaper(QByteArray("AB\n")).image);
    const auto large = inkBox(renderPaper(hexBytes(c.mode) + "AB\n").image);
    ASSERT_TRUE(normal && large);
    EXPECT_EQ(large->left(), normal->left() * c.widthScale);
    EXPECT_EQ(large->width(), normal->width() * c.widthScale);
    EXPECT_EQ(large->height(), normal->height() * c.heightScale);
}

INSTANTIATE_TEST_SUITE_P(EscPosRenderer, CharacterSize,
                         ::testing::Values(SizeCase{"DoubleWidth", "1B 21 20", 2, 1},
                                           SizeCase{"DoubleHeight", "1B 21 10", 1, 2},
                                           SizeCase{"DoubleBoth", "1B 21 30", 2, 2},
                                           SizeCase{"CharacterSizeThreeByTwo", "1D 21 21", 3, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EscPosRenderer, EmphasisThickensAndFontBIsSmaller)
{
    const auto normal = inkBox(renderPaper(QByteArray("I\n")).image);
    const auto bold = inkBox(renderPaper(hexBytes("1B 21 08") + "I\n").image);
    const auto small = inkBox(renderPaper(hexBytes("1B 21 01") + "I\n").image);
    ASSERT_TRUE(normal && bold && small);
    EXPECT_EQ(bold->width(), normal->width() + 1);
    EXPECT_LT(small->height(), normal->height());
}

TEST(EscPosRenderer, JustificationPlacesTheLine)
{
    struct Case {
        const char* command;
        int width;
    };
    for (const Case c : {Case{"1B 61 01", 384}, Case{"1B 61 01", 576}, Case{"1B 61 31", 384}}) {
        const auto box = inkBox(renderPaper(hexBytes(c.command) + "MMMM\r\n", c.width).image);
        ASSERT_TRUE(box);
        const int leftMargin = box->left();
        const int rightMargin = c.width - 1 - box->right();
        EXPECT_LE(std::abs(leftMargin - rightMargin), 2) << c.command << " on " << c.width;
    }
    const auto right = inkBox(renderPaper(hexBytes("1B 61 02") + "MMMM\r\n").image);
    ASSERT_TRUE(right);
    EXPECT_GT(right->left(), 384 - 4 * 12 - 1);
    // Justification is taken at the start of a line only.
    const auto late = inkBox(renderPaper("MM" + hexBytes("1B 61 01") + "MM\r\n").image);
    ASSERT_TRUE(late);
    EXPECT_LT(late->left(), 12);
}

TEST(EscPosRenderer, LongLinesWrapAsThePrinterWrapsThem)
{
    // Font A cells are 12 dots wide, Font B 9: 32 or 42 characters on 58 mm paper, 48 or 64 on 80 mm.
    struct Case {
        const char* mode;
        int width;
        int characters;
        int lines;
    };
    for (const Case c : {Case{"1B 21 00", 384, 32, 1}, Case{"1B 21 00", 384, 33, 2}, Case{"1B 21 00", 576, 48, 1},
                         Case{"1B 21 00", 576, 49, 2}, Case{"1B 21 01", 384, 42, 1}, Case{"1B 21 01", 384, 43, 2},
                         Case{"1B 21 20", 384, 17, 2}, Case{"1B 21 00", 384, 65, 3}}) {
        const QImage paper = renderPaper(hexBytes(c.mode) + QByteArray(c.characters, '\xDB') + "\n", c.width).image;
        EXPECT_EQ(paper.height(), 30 * c.lines) << c.mode << " " << c.characters << " on " << c.width;
    }
}

TEST(EscPosRenderer, UnderlineRunsUnderTheWholeCell)
{
    struct Case {
        const char* command;
        int rows;
    };
    for (const Case c : {Case{"1B 2D 31", 1}, Case{"1B 2D 02", 2}, Case{"1B 21 80", 1}, Case{"1B 2D 31 1B 21 00", 0}}) {
        const QImage paper = renderPaper(hexBytes(c.command) + "ab\n").image;
        int underlined = 0;
        for (int y = 0; y < 24; ++y) underlined += longestInkRun(paper, y) >= 24;
        EXPECT_EQ(underlined, c.rows) << c.command;
    }
}

TEST(EscPosRenderer, LineCharactersOfCodePage437JoinAcrossCells)
{
    // The composer's "~" and "^" become C4 (single line) and CD (double line).
    const QImage single = renderPaper(hexBytes("C4 C4 C4 0A")).image;
    const QImage twin = renderPaper(hexBytes("CD CD CD 0A")).image;
    int singleRows = 0;
    int twinRows = 0;
    for (int y = 0; y < 24; ++y) {
        singleRows += longestInkRun(single, y) == 36;
        twinRows += longestInkRun(twin, y) == 36;
    }
    EXPECT_GT(singleRows, 0);
    const auto twinRuns = inkedRowRuns(twin);
    ASSERT_EQ(twinRuns.size(), 2u) << "two lines with paper between";
    EXPECT_EQ(twinRows, (twinRuns[0].second - twinRuns[0].first + 1) + (twinRuns[1].second - twinRuns[1].first + 1));
    // A corner and a tee meet a line: ┌─┐ ├─┤ │ │ stand as one frame.
    const QImage frame = renderPaper(hexBytes("1B 33 18 DA C4 BF 0A C3 C4 B4 0A B3 20 B3 0A")).image;
    const auto box = inkBox(frame);
    ASSERT_TRUE(box);
    for (int y = box->top(); y < 72; ++y) EXPECT_TRUE(ink(frame, 5, y) || ink(frame, 6, y)) << "left edge, row " << y;
    // ╔═╗ over ╚═╝: the channel between the two lines stays open round the
    // corners (rows 11-12 along the top, columns 5-6 down the left side).
    const QImage twinFrame = renderPaper(hexBytes("1B 33 18 C9 CD BB 0A C8 CD BC 0A")).image;
    for (int x = 5; x < 31; ++x) EXPECT_FALSE(ink(twinFrame, x, 11) || ink(twinFrame, x, 12)) << "top channel, column " << x;
    for (int y = 11; y < 37; ++y) EXPECT_FALSE(ink(twinFrame, 5, y) || ink(twinFrame, 6, y)) << "left channel, row " << y;
    EXPECT_TRUE(ink(twinFrame, 3, 20) && ink(twinFrame, 7, 20) && ink(twinFrame, 20, 9) && ink(twinFrame, 20, 13));
}

TEST(EscPosRenderer, Utf8TextShowsAsTwoPrinterCharacters)
{
    // "é" in UTF-8 is C3 A9: the printer prints ├ and ⌐, two cells.
    const QImage paper = renderPaper(QByteArray("\xC3\xA9\n")).image;
    const auto box = inkBox(paper);
    ASSERT_TRUE(box);
    EXPECT_GT(box->right(), 12) << "the second byte has a cell of its own";
    for (int y = 0; y < 24; ++y) EXPECT_TRUE(ink(paper, 5, y) || ink(paper, 6, y)) << "├ spans its cell, row " << y;
}

// The same character through different tables draws the same dots; a byte
// means what the table chosen by ESC t says, and ESC @ goes back to 437.
TEST(EscPosRenderer, CharacterTablesDrawTheirOwnCharacters)
{
    struct Row {
        const char* name;
        const char* stream;
        const char* sameAs;  // the same character through another table
    };
    const Row rows[] = {
        {"é in 858", "1B 74 13 82 0A", "82 0A"},
        {"é in 1252", "1B 74 10 E9 0A", "82 0A"},
        {"× in 858 and 1252", "1B 74 13 9E 0A", "1B 74 10 D7 0A"},
        {"€ in 858 and 1252", "1B 74 13 D5 0A", "1B 74 10 80 0A"},
        {"curly quotes and en dash in 1252", "1B 74 10 93 94 96 0A", "1B 74 10 93 94 96 0A"},
        {"box lines in 858 as in 437", "1B 74 13 C4 CD B3 0A", "C4 CD B3 0A"},
        {"an unknown table keeps 1252", "1B 74 10 1B 74 63 E9 0A", "82 0A"},
        {"ESC @ goes back to 437", "1B 74 10 1B 40 82 0A", "82 0A"},
        {"a byte 1252 leaves unassigned is a blank cell", "1B 74 10 81 41 0A", "20 41 0A"},
        {"é in 850 as in 437", "1B 74 02 82 0A", "82 0A"},
        {"ã in 860 as in 850", "1B 74 03 84 0A", "1B 74 02 C6 0A"},
        {"Â in 863 as in 850", "1B 74 04 84 0A", "1B 74 02 B6 0A"},
        {"ø in 865 as in 850", "1B 74 05 9B 0A", "1B 74 02 9B 0A"},
        {"ı in 857 as in 850", "1B 74 0D 8D 0A", "1B 74 02 D5 0A"},
        {"ü in 852 as in 437", "1B 74 12 81 0A", "81 0A"},
        {"┌ in 866 as in 437", "1B 74 11 DA 0A", "DA 0A"},
        {"an unknown table keeps 866", "1B 74 11 1B 74 01 80 0A", "1B 74 11 80 0A"},
    };
    for (const Row& row : rows) {
        const QImage paper = renderPaper(hexBytes(row.stream)).image;
        EXPECT_EQ(paper, renderPaper(hexBytes(row.sameAs)).image) << row.name;
        EXPECT_TRUE(inkBox(paper)) << row.name << ": ink";
    }
    // The glyphs differ where the tables do: € is no ╒, and the curly
    // quotes and en dash of 1252 are no ô ö û of 437.
    EXPECT_NE(renderPaper(hexBytes("1B 74 13 D5 0A")).image, renderPaper(hexBytes("D5 0A")).image);
    EXPECT_NE(renderPaper(hexBytes("1B 74 10 93 94 96 0A")).image, renderPaper(hexBytes("93 94 96 0A")).image);
    // € has ink where the font draws it: compare with the font's own euro in
    // a table that has it at another byte, dot for dot (above), and with a
    // letter that is not it.
    EXPECT_NE(renderPaper(hexBytes("1B 74 10 80 0A")).image, renderPaper(hexBytes("1B 74 10 45 0A")).image);
    // Cyrillic А, Turkish İ and Czech ů are letters of their own, not 437's Ç, ÿ and à.
    for (const char* table : {"11 80", "0D 98", "12 85"}) {
        const QByteArray own = hexBytes("1B 74") + hexBytes(table) + "\n";
        EXPECT_NE(renderPaper(own).image, renderPaper(own.mid(3)).image) << table;
        EXPECT_TRUE(inkBox(renderPaper(own).image)) << table;
    }
}

// A GS ( k function with the data stored from B, in the order other
// encoders send them: store first, then model, level and size.
QByteArray handWrittenQr(const QByteArray& data, int moduleSize, char level, bool centred)
{
    const int stored = int(data.size()) + 3;
    QByteArray stream = hexBytes(centred ? "1B 61 01" : "1B 61 00");
    stream += hexBytes("1D 28 6B") + char(stored & 0xFF) + char(stored >> 8) + hexBytes("31 50 30") + data;
    stream += hexBytes("1D 28 6B 04 00 31 41 32 00");
    stream += hexBytes("1D 28 6B 03 00 31 45") + level;
    stream += hexBytes("1D 28 6B 03 00 31 43") + char(moduleSize);
    stream += hexBytes("1D 28 6B 03 00 31 51 30 0A");
    return stream;
}

// Every QR code drawn from GS ( k is read back by a scanner, at module
// sizes from small to large and all four levels, and is as wide as its
// version and module size make it.
TEST(EscPosRenderer, QrCodesFromGsParenKAreReadBack)
{
    struct Row {
        QByteArray data;
        int moduleSize;
        char level;  // '0' L, '1' M, '2' Q, '3' H
        int paper;
    };
    const QByteArray qrisLike = "00020101021126570011ID.DANA.WWW011893600915302259148102090225914810303UMI51440014ID.CO.QRIS."
                                "WWW0215ID10200211817450303UMI5204549953033605802ID5911Toko Contoh6013Kota Bandung61054011"
                                "162070703A0163046C1F";
    const Row rows[] = {
        {"ABC", 2, '0', PaperDots58mm},
        {"Terima kasih, café", 3, '1', PaperDots58mm},
        {"https://contoh.co.id/struk/000123", 4, '2', PaperDots58mm},
        {"H", 16, '3', PaperDots58mm},
        {qrisLike, 3, '1', PaperDots80mm},
        {QByteArray(300, '7'), 2, '0', PaperDots58mm},  // pH of 1
    };
    for (const Row& row : rows) {
        for (const bool centred : {false, true}) {
            const QImage paper = renderPaper(handWrittenQr(row.data, row.moduleSize, row.level, centred), row.paper).image;
            // Raw bytes back: the scanner guesses no character set for them.
            EXPECT_EQ(zbarRead(paper, {QStringLiteral("-Sbinary")}), QString::fromUtf8(row.data))
                << row.data.left(20).data() << " n=" << row.moduleSize;
            const auto box = inkBox(paper);
            ASSERT_TRUE(box);
            const auto symbol = encodeQrSymbol(row.data, QrLevel(row.level - '0'));
            ASSERT_TRUE(symbol);
            const int side = symbol->size * row.moduleSize;
            EXPECT_EQ(box->size(), QSize(side, side)) << row.data.left(20).data() << " n=" << row.moduleSize;
            EXPECT_EQ(box->left(), centred ? (row.paper - side) / 2 : 0);
            EXPECT_EQ(box->top(), 0);
        }
    }
}

// Every QR tag of a receipt, as the printer's own command on either paper,
// is read back from the preview, left or centred.
TEST(EscPosRenderer, QrTagsOfAReceiptAreReadBack)
{
    const QString longData = QStringLiteral("https://contoh.co.id/bayar?ref=") + QString(200, QLatin1Char('7'));
    for (const int paper : {PaperDots58mm, PaperDots80mm}) {
        for (const QString& data : {QStringLiteral("ABC"), QStringLiteral("Nota 42 café"), longData}) {
            for (const bool centred : {false, true}) {
                Receipt job;
                job.panels = {{{QStringLiteral("Bayar di sini:[QR]") + data + QStringLiteral("[ENDQR]Terima kasih")},
                               {.tengah = centred},
                               1}};
                job.profile.paperDots = paper;
                MemoryOutput out;
                writeReceipt(job, out);
                ASSERT_TRUE(out.all.contains(hexBytes("1D 28 6B"))) << "the printer's own command";
                EXPECT_EQ(zbarRead(renderPaper(out.all, paper).image, {QStringLiteral("-Sbinary")}), data)
                    << paper << " " << data.left(20).toStdString() << " centred " << centred;
            }
        }
    }
}

// Tolvane's own QR block, a line of text after it, and what the printer
// does not print: another model, a code wider than the paper, a print with
// text waiting in the line, a print without data.
TEST(EscPosRenderer, QrBlockOfTheReceiptAndSymbolsThePrinterSkips)
{
    const QByteArray block = hexBytes("1B 33 3C 1D 28 6B 04 00 31 41 32 00 1D 28 6B 03 00 31 43 08 1D 28 6B 03 00 31 45 31"
                                      " 1D 28 6B 06 00 31 50 30 41 42 43 1D 28 6B 03 00 31 51 30 0A");
    const QImage paper = renderPaper(block + "Lunas\r\n").image;
    EXPECT_EQ(zbarRead(paper.copy(0, 0, paper.width(), 21 * 8)), QStringLiteral("ABC"));
    const auto runs = inkedRowRuns(paper);
    ASSERT_EQ(runs.size(), 2u) << "the code, then the text";
    EXPECT_EQ(runs[0], std::make_pair(0, 21 * 8 - 1));
    EXPECT_GE(runs[1].first, 21 * 8 + 60) << "the LF after the code feeds a line";

    const QByteArray store = hexBytes("1D 28 6B 06 00 31 50 30 41 42 43");
    const QByteArray print = hexBytes("1D 28 6B 03 00 31 51 30 0A");
    struct Row {
        const char* name;
        QByteArray stream;
    };
    const Row skipped[] = {
        {"model 1", hexBytes("1D 28 6B 04 00 31 41 31 00") + store + print},
        {"wider than the paper", hexBytes("1D 28 6B 03 00 31 43 10") + hexBytes("1D 28 6B 1B 00 31 50 30") + QByteArray(24, 'x')
                                    + print},
        {"text waiting in the line", store + "A" + print.chopped(1)},
        {"nothing stored", print},
        {"stored data forgotten by ESC @", store + hexBytes("1B 40") + print},
    };
    for (const Row& row : skipped) {
        const QImage skippedPaper = renderPaper(row.stream).image;
        const auto box = inkBox(skippedPaper);
        EXPECT_TRUE(!box || box->height() <= 24) << row.name << ": no symbol, at most the waiting text";
    }
    // A module size out of range keeps the one before; other 2D symbols
    // (PDF417, cn 48) are skipped by their length.
    const QImage kept = renderPaper(hexBytes("1D 28 6B 03 00 31 43 04 1D 28 6B 03 00 31 43 11 1D 28 6B 03 00 30 41 00")
                                      + store + print).image;
    EXPECT_EQ(inkBox(kept)->width(), 21 * 4);
}

// A picture with two full bands and a partial one, in a pattern that shows
// any shifted row, column or bit order.
QImage bandPicture()
{
    QImage picture(45, 53, QImage::Format_RGBA8888);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, ((x * 7 + y * 3) % 5 == 0 || x == y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    return picture;
}

TEST(EscPosRenderer, BitImageIsReproducedDotForDot)
{
    const QImage picture = bandPicture();
    const QByteArray image = encodeBitImage(dotMask(picture));
    for (const char* justification : {"1B 61 00", "1B 61 01"}) {
        const QImage paper = renderPaper(hexBytes(justification) + image).image;
        const int left = QByteArray(justification).endsWith("01") ? (384 - picture.width()) / 2 : 0;
        EXPECT_EQ(paper.height(), 3 * 24) << "bands joined by the 24-dot spacing";
        for (int y = 0; y < paper.height(); ++y)
            for (int x = 0; x < paper.width(); ++x) {
                const bool inPicture = x >= left && x < left + picture.width() && y < picture.height();
                const bool expected = inPicture && qGray(picture.pixel(x - left, y)) == 0;
                ASSERT_EQ(ink(paper, x, y), expected) << "dot " << x << "," << y << " after " << justification;
            }
    }
}

TEST(EscPosRenderer, BitImageWiderThanThePaperIsCutAtTheEdge)
{
    QImage wide(500, 24, QImage::Format_RGBA8888);
    wide.fill(Qt::black);
    const QImage paper = renderPaper(encodeBitImage(dotMask(wide))).image;
    const auto box = inkBox(paper);
    ASSERT_TRUE(box);
    EXPECT_EQ(*box, QRect(0, 0, 384, 24));
}

TEST(EscPosRenderer, OtherImageModesScaleTheirDots)
{
    // 8-dot modes stretch each bit to 3 dots; single density doubles each
    // column; GS v 0 prints raster rows at once, mode 3 doubled both ways.
    const struct {
        const char* stream;
        QRect ink;
    } cases[] = {
        {"1B 2A 00 02 00 FF 81 0A", QRect(0, 0, 4, 24)},
        {"1B 2A 01 02 00 01 01 0A", QRect(0, 21, 2, 3)},
        {"1B 2A 20 01 00 80 00 01 0A", QRect(0, 0, 2, 24)},
        {"1D 76 30 00 01 00 02 00 FF 01", QRect(0, 0, 8, 2)},
        {"1D 76 30 03 01 00 02 00 80 01", QRect(0, 0, 16, 4)},
    };
    for (const auto& c : cases) EXPECT_EQ(inkBox(renderPaper(hexBytes(c.stream)).image), c.ink) << c.stream;
}

// zbarimg reads the barcode of the rendered paper, set on a white margin.
QString decode(const QImage& paper)
{
    QImage sheet(paper.width() + 80, paper.height() + 80, QImage::Format_Grayscale8);
    sheet.fill(255);
    for (int y = 0; y < paper.height(); ++y)
        for (int x = 0; x < paper.width(); ++x) sheet.setPixel(x + 40, y + 40, paper.pixel(x, y));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("barcode.png"));
    if (!sheet.save(file)) return QStringLiteral("<not saved>");
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("-q"), QStringLiteral("-Supca.enable=1"), file});
    if (!zbar.waitForFinished(30000)) return QStringLiteral("<zbarimg did not finish>");
    return QString::fromLatin1(zbar.readAllStandardOutput()).trimmed();
}

struct BarcodeCase {
    const char* name;
    std::string_view start;  // what the composer writes for the opening tag
    const char* data;
    const char* decoded;
};

class BarcodeScan : public ::testing::TestWithParam<BarcodeCase> {};

TEST_P(BarcodeScan, DecoderReadsTheDigitsWithTheCheckDigit)
{
    const auto& c = GetParam();
    const QByteArray stream = hexBytes("1B 33 3C") + bytes(c.start) + c.data + bytes(escpos::BarcodeEnd);
    const QImage paper = renderPaper(stream).image;
    EXPECT_EQ(decode(paper), QString::fromLatin1(c.decoded));
    // GS h 80 bars with the digits under them, then the line feed of 00 0A.
    const auto runs = inkedRowRuns(paper);
    ASSERT_EQ(runs.size(), 2u) << "bars, then digits";
    EXPECT_EQ(runs[0], std::make_pair(0, 79));
    EXPECT_GT(runs[1].first, 80);
    EXPECT_LT(runs[1].second, paper.height() - 60);
}

INSTANTIATE_TEST_SUITE_P(
    EscPosRenderer, BarcodeScan,
    ::testing::Values(BarcodeCase{"UpcAElevenDigits", escpos::BarcodeUpcAStart, "03600029145", "UPC-A:036000291452"},
                      BarcodeCase{"UpcATwelveDigits", escpos::BarcodeUpcAStart, "036000291452", "UPC-A:036000291452"},
                      BarcodeCase{"Ean13TwelveDigits", escpos::BarcodeEan13Start, "400638133393", "EAN-13:4006381333931"},
                      BarcodeCase{"Ean13FirstDigitParity", escpos::BarcodeEan13Start, "899123456789", "EAN-13:8991234567891"},
                      BarcodeCase{"Ean8SevenDigits", escpos::BarcodeEan8Start, "9638507", "EAN-8:96385074"},
                      BarcodeCase{"Code39", escpos::BarcodeCode39Start, "A-1 $", "CODE-39:A-1 $"},
                      BarcodeCase{"Code39Symbols", escpos::BarcodeCode39Start, "Z/+%.", "CODE-39:Z/+%."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EscPosRenderer, BarcodeWithBadDataPrintsNothing)
{
    const struct {
        std::string_view start;
        const char* data;
    } cases[] = {
        {escpos::BarcodeUpcAStart, "1234"},            // too short
        {escpos::BarcodeUpcAStart, "036000291453"},    // wrong check digit
        {escpos::BarcodeEan13Start, "40063813339A"},   // not a digit
        {escpos::BarcodeEan8Start, "963850741"},       // too long
        {escpos::BarcodeCode39Start, "toko"},          // lower case
        {escpos::BarcodeCode39Start, "AB*C"},          // start character inside
        {escpos::BarcodeCode39Start, "ABCDEFGHIJKL"},  // wider than the paper
    };
    for (const auto& c : cases) {
        const QImage paper = renderPaper(bytes(c.start) + c.data + bytes(escpos::BarcodeEnd)).image;
        EXPECT_FALSE(inkBox(paper)) << c.data;
        EXPECT_EQ(paper.height(), 30) << "only the line feed after the data: " << c.data;
    }
}

TEST(EscPosRenderer, BarcodeAfterTextInTheSameLineIsNotPrinted)
{
    // The printer takes GS k only at the beginning of a line.
    const QImage paper = renderPaper("Kode " + bytes(escpos::BarcodeEan8Start) + "9638507" + bytes(escpos::BarcodeEnd)).image;
    const auto runs = inkedRowRuns(paper);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_LT(runs[0].second, 24);
}

TEST(EscPosRenderer, CutAfterFeedShowsAsADashedLineBelowThePrint)
{
    const QImage paper = renderPaper("TOTAL\r\n" + hexBytes("1B 21 00") + bytes(escpos::PartialCutAfterFeed)).image;
    int cutRow = -1;
    for (int y = 0; y < paper.height() && cutRow < 0; ++y)
        if (qGray(paper.pixel(0, y)) == 128) cutRow = y;
    ASSERT_GE(cutRow, 30) << "under the printed line";
    int grey = 0;
    for (int x = 0; x < paper.width(); ++x) grey += qGray(paper.pixel(x, cutRow)) == 128;
    EXPECT_GT(grey, paper.width() / 3);
    EXPECT_LT(grey, paper.width()) << "dashed, not solid";
    EXPECT_FALSE(inkBox(renderPaper(bytes(escpos::PartialCutAfterFeed)).image)) << "a cut is no ink";
}

TEST(EscPosRenderer, InitialiseForgetsModesAndTheUnprintedLine)
{
    const QImage paper = renderPaper(hexBytes("1B 21 38 1B 2D 31 1B 61 02 1B 33 50") + "lost" + hexBytes("1B 40") + "AB\n").image;
    const auto box = inkBox(paper);
    const auto plain = inkBox(renderPaper(QByteArray("AB\n")).image);
    ASSERT_TRUE(box && plain);
    EXPECT_EQ(*box, *plain);
    EXPECT_EQ(paper.height(), 30);
}

TEST(EscPosRenderer, EndlessFeedsStopAtTheLongestPaper)
{
    const QByteArray feeds = hexBytes("1B 33 FF") + hexBytes("1B 64 FF").repeated(20) + "AB\n";
    const RenderedReceipt receipt = renderPaper(feeds);
    EXPECT_TRUE(receipt.truncated);
    EXPECT_EQ(receipt.image.height(), MaxPaperLengthDots);
    EXPECT_FALSE(renderPaper(QByteArray("AB\n")).truncated);
}

// ------------------------------------------------ graphics and margins

// The dots of PAPER inside BOX, a row a string: '#' ink, '.' paper.
QStringList dotRows(const QImage& paper, const QRect& box)
{
    QStringList rows;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        QString row;
        for (int x = box.left(); x <= box.right(); ++x) row += ink(paper, x, y) ? QLatin1Char('#') : QLatin1Char('.');
        rows << row;
    }
    return rows;
}

// A 10 x 3 graphic: two bytes a row, the second one's last six bits beyond
// the width (set in the third row, where the printer must drop them).
const char* const Raster10x3 = "80 40 40 80 FF FF";
const QStringList Dots10x3 = {"#........#", ".#......#.", "##########"};

// ROWS as the picture encoder's dots.
TBitmapData bitmapOf(const QStringList& rows)
{
    TBitmapData dots;
    dots.Width = std::int16_t(rows[0].size());
    dots.Height = std::int16_t(rows.size());
    for (const QString& row : rows)
        for (QChar c : row) dots.Dots.push_back(c == QLatin1Char('#'));
    return dots;
}

QStringList scaled(const QStringList& rows, int across, int down)
{
    QStringList out;
    for (const QString& row : rows) {
        QString wide;
        for (QChar c : row) wide += QString(across, c);
        for (int i = 0; i < down; ++i) out << wide;
    }
    return out;
}

// GS ( L fn 112: store the 10 x 3 graphic with scale BX, BY in colour C.
QByteArray storeGraphic(int bx, int by, char colour = '\x31')
{
    return hexBytes("1D 28 4C 10 00 30 70 30") + char(bx) + char(by) + colour + hexBytes("0A 00 03 00") + hexBytes(Raster10x3);
}
const QByteArray PrintGraphic = hexBytes("1D 28 4C 02 00 30 32");

// GS ( L fn 67: define the 10 x 3 graphic under KEY; fn 69: print KEY.
QByteArray defineNv(const char* key)
{
    return hexBytes("1D 28 4C 11 00 30 43 30") + hexBytes(key) + hexBytes("01 0A 00 03 00 31") + hexBytes(Raster10x3);
}
QByteArray printNv(const char* key, int bx = 1, int by = 1) { return hexBytes("1D 28 4C 06 00 30 45") + hexBytes(key) + char(bx) + char(by); }

// FS q: an 8 x 8 image shaped like a Γ (first column full, then the top row),
// in the column order of the command; FS p n m prints it.
const QByteArray Gamma8x8 = hexBytes("08 00 00 00 FF 80 80 80 80 80 80 80").mid(4);
QByteArray defineBitImages(int count)
{
    QByteArray stream = hexBytes("1C 71") + char(count);
    for (int i = 0; i < count; ++i) stream += hexBytes("01 00 01 00") + Gamma8x8;
    return stream;
}
const QStringList GammaDots = {"########", "#.......", "#.......", "#.......", "#.......", "#.......", "#.......", "#......."};

struct DotCase {
    const char* name;
    QByteArray stream;
    QRect box;
    QStringList dots;
};

// Each stream gives exactly these dots in this box, and no ink elsewhere.
TEST(EscPosRenderer, GraphicsAndStoredImagesAreDrawnDotForDot)
{
    const DotCase cases[] = {
        {"fn 112 then fn 50", storeGraphic(1, 1) + PrintGraphic, QRect(0, 0, 10, 3), Dots10x3},
        {"twice as wide", storeGraphic(2, 1) + PrintGraphic, QRect(0, 0, 20, 3), scaled(Dots10x3, 2, 1)},
        {"twice as high", storeGraphic(1, 2) + PrintGraphic, QRect(0, 0, 10, 6), scaled(Dots10x3, 1, 2)},
        {"printed twice", storeGraphic(1, 1) + PrintGraphic + PrintGraphic, QRect(0, 0, 10, 6), Dots10x3 + Dots10x3},
        {"fn 2 prints as fn 50", storeGraphic(1, 1) + hexBytes("1D 28 4C 02 00 30 02"), QRect(0, 0, 10, 3), Dots10x3},
        {"GS 8 L long form", hexBytes("1D 38 4C 10 00 00 00") + storeGraphic(1, 1).mid(5) + hexBytes("1D 38 4C 02 00 00 00 30 32"),
         QRect(0, 0, 10, 3), Dots10x3},
        {"centred", hexBytes("1B 61 01") + storeGraphic(1, 1) + PrintGraphic, QRect(187, 0, 10, 3), Dots10x3},
        {"after text, below it", "AB" + storeGraphic(1, 1) + PrintGraphic, QRect(0, 0, 0, 0), {}},
        {"fn 67 then fn 69", defineNv("54 4C") + printNv("54 4C"), QRect(0, 0, 10, 3), Dots10x3},
        {"fn 69 doubled", defineNv("54 4C") + printNv("54 4C", 2, 2), QRect(0, 0, 20, 6), scaled(Dots10x3, 2, 2)},
        {"fn 69 of the other key", defineNv("54 4C") + defineNv("41 42") + hexBytes("1D 28 4C 04 00 30 42 54 4C")
                                       + printNv("41 42"),
         QRect(0, 0, 10, 3), Dots10x3},
        {"FS q then FS p", defineBitImages(1) + hexBytes("1C 70 01 00"), QRect(0, 0, 8, 8), GammaDots},
        {"FS p quadruple", defineBitImages(1) + hexBytes("1C 70 01 03"), QRect(0, 0, 16, 16), scaled(GammaDots, 2, 2)},
        {"FS p double width as a character", defineBitImages(1) + hexBytes("1C 70 01 31"), QRect(0, 0, 16, 8),
         scaled(GammaDots, 2, 1)},
        {"FS p of the second image", defineBitImages(2) + hexBytes("1C 70 02 00"), QRect(0, 0, 8, 8), GammaDots},
        {"left margin", hexBytes("1D 4C 20 00") + storeGraphic(1, 1) + PrintGraphic, QRect(32, 0, 10, 3), Dots10x3},
        {"print area narrower than the graphic", hexBytes("1D 57 04 00") + storeGraphic(1, 1) + PrintGraphic,
         QRect(0, 0, 4, 3), {"#...", ".#..", "####"}},
        {"centred in margin and area", hexBytes("1D 4C 40 00 1D 57 30 00 1B 61 01") + defineNv("54 4C") + printNv("54 4C"),
         QRect(64 + 19, 0, 10, 3), Dots10x3},
        {"ESC @ forgets the margin", hexBytes("1D 4C 20 00 1B 40") + storeGraphic(1, 1) + PrintGraphic, QRect(0, 0, 10, 3),
         Dots10x3},
    };
    for (const DotCase& c : cases) {
        const QImage paper = renderPaper(c.stream).image;
        const auto box = inkBox(paper);
        ASSERT_TRUE(box) << c.name;
        if (c.dots.isEmpty()) {  // text first: the graphic starts on the next line
            EXPECT_EQ(inkBox(paper, 30), QRect(0, 30, 10, 3)) << c.name;
            continue;
        }
        EXPECT_EQ(*box, c.box) << c.name;
        EXPECT_EQ(dotRows(paper, c.box), c.dots) << c.name;
    }
}

// What the printer would not print, or prints from memory the stream never
// filled: a graphic stored and never printed, another colour, scales out of
// range, and keys or numbers nobody defined (a labelled light grey line).
TEST(EscPosRenderer, StoredImagesThatDoNotPrintLeaveTheirTraces)
{
    const QByteArray text = "AB\n";
    const struct {
        const char* name;
        QByteArray stream;
    } blank[] = {
        {"stored, never printed", storeGraphic(1, 1) + text},
        {"colour 2 only", storeGraphic(1, 1, '\x32') + PrintGraphic + text},
        {"scale 3", storeGraphic(3, 1) + PrintGraphic + text},
        {"print with nothing stored", PrintGraphic + text},
        {"ESC @ empties the buffer", storeGraphic(1, 1) + hexBytes("1B 40") + PrintGraphic + text},
    };
    const QImage plain = renderPaper(text).image;
    for (const auto& c : blank) EXPECT_EQ(renderPaper(c.stream).image, plain) << c.name;

    const struct {
        const char* name;
        QByteArray stream;
        const char* label;
    } placeholders[] = {
        {"key never defined", printNv("54 4C"), "logo tersimpan TL"},
        {"key deleted by fn 66", defineNv("54 4C") + hexBytes("1D 28 4C 04 00 30 42 54 4C") + printNv("54 4C"),
         "logo tersimpan TL"},
        {"all deleted by fn 65", defineNv("54 4C") + hexBytes("1D 28 4C 05 00 30 41 43 4C 52") + printNv("54 4C"),
         "logo tersimpan TL"},
        {"FS p number never defined", defineBitImages(2) + hexBytes("1C 70 03 00"), "logo tersimpan 3"},
        {"FS q replaces all images", defineBitImages(2) + defineBitImages(1) + hexBytes("1C 70 02 00"), "logo tersimpan 2"},
    };
    for (const auto& c : placeholders) {
        const QImage paper = renderPaper(c.stream).image;
        const QImage text = renderPaper(QByteArray(c.label) + "\n").image;
        ASSERT_GE(paper.height(), 24) << c.name;
        const int width = int(qstrlen(c.label)) * 12;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < width; ++x) {
                ASSERT_EQ(ink(paper, x, y), ink(text, x, y)) << c.name << " at " << x << "," << y;
                if (!ink(paper, x, y)) {
                    ASSERT_EQ(qGray(paper.pixel(x, y)), 192) << c.name << " at " << x << "," << y;
                }
            }
        EXPECT_EQ(qGray(paper.pixel(width, 0)), 255) << c.name;
    }
}

// The printer's memory as the program knows it: the picture's dots while the
// file is unchanged, else a grey box of its size. What the stream defines
// takes the key's place.
TEST(EscPosRenderer, StoredLogoOfThePrinterIsDrawnFromWhatTheProgramKnows)
{
    const TBitmapData dots = bitmapOf(Dots10x3);
    const std::vector<StoredGraphic> known = {{"TL", 10, 3, dots}};
    const std::vector<StoredGraphic> sizeOnly = {{"TL", 40, 12, std::nullopt}};

    const QImage drawn = renderPaper(hexBytes("1B 61 01") + printNv("54 4C"), PaperDots58mm, known).image;
    EXPECT_EQ(inkBox(drawn), QRect(187, 0, 10, 3));
    EXPECT_EQ(dotRows(drawn, QRect(187, 0, 10, 3)), Dots10x3);

    const QImage grey = renderPaper(printNv("54 4C", 2, 1) + "AB\n", PaperDots58mm, sizeOnly).image;
    EXPECT_EQ(inkBox(grey, 0, 12), std::nullopt) << "a box is no ink";
    for (const QPoint p : {QPoint(0, 0), QPoint(79, 11)}) EXPECT_EQ(qGray(grey.pixel(p)), 160) << p.x() << "," << p.y();
    EXPECT_EQ(qGray(grey.pixel(80, 0)), 255);
    EXPECT_EQ(qGray(grey.pixel(0, 12)), 255);
    EXPECT_TRUE(inkBox(grey, 12)) << "the text follows the box";

    const QImage redefined = renderPaper(hexBytes("1D 28 4C 0C 00 30 43 30 54 4C 01 02 00 01 00 31 C0")
                                             + printNv("54 4C"),
                                         PaperDots58mm, sizeOnly)
                                 .image;
    EXPECT_EQ(inkBox(redefined), QRect(0, 0, 2, 1));
}

// The preview of a printer that keeps the logo: drawn from the file while its
// SHA-256 is the one stored, a grey box of the stored size once it changed,
// nothing known when the printer keeps none.
TEST(EscPosRenderer, PrinterMemoryFollowsTheLogoFile)
{
    QTemporaryDir dir;
    const QString logo = dir.filePath(QStringLiteral("logo.png"));
    QImage picture(10, 3, QImage::Format_RGB32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 10; ++x)
            picture.setPixel(x, y, Dots10x3[y][x] == QLatin1Char('#') ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    ASSERT_TRUE(picture.save(logo, "PNG"));
    PrintProfile profile;
    profile.storedLogo = {StoredLogoKey, fileSha256(logo), QSize(10, 3), logo};
    const QByteArray print = bytes(escpos::StoredLogoPrint);

    const QImage same = renderPaper(print, PaperDots58mm, knownPrinterMemory(profile)).image;
    EXPECT_EQ(dotRows(same, QRect(0, 0, 10, 3)), Dots10x3);

    picture.setPixel(5, 0, qRgb(0, 0, 0));
    ASSERT_TRUE(picture.save(logo, "PNG"));
    const QImage changed = renderPaper(print, PaperDots58mm, knownPrinterMemory(profile)).image;
    EXPECT_FALSE(inkBox(changed));
    EXPECT_EQ(qGray(changed.pixel(9, 2)), 160);
    EXPECT_EQ(qGray(changed.pixel(10, 0)), 255);

    EXPECT_TRUE(knownPrinterMemory(PrintProfile{}).empty());
}

// What "Simpan logo di printer" sends draws its own test print: the upload
// and the renderer agree on the raster and the key.
TEST(EscPosRenderer, TheStoredLogoUploadPrintsItsPicture)
{
    const TBitmapData dots = bitmapOf(Dots10x3);
    const QImage paper = renderPaper(storedLogoUpload(dots, QStringLiteral("logo.png"))).image;
    EXPECT_EQ(inkBox(paper), QRect(0, 0, 10, 3));
    EXPECT_EQ(dotRows(paper, QRect(0, 0, 10, 3)), Dots10x3);
    // The receipt's 11 bytes then print it from the stream's own definition.
    const QByteArray define = storedLogoUpload(dots, QStringLiteral("logo.png")).mid(2, 5 + 17);
    EXPECT_EQ(dotRows(renderPaper(define + bytes(escpos::StoredLogoPrint)).image, QRect(0, 0, 10, 3)), Dots10x3);
}

// GS L and GS W: text and its wrapping, justification and codes stay in the
// print area, which is clipped to the paper.
TEST(EscPosRenderer, MarginsAndPrintAreaPlaceTheText)
{
    const auto plain = inkBox(renderPaper(QByteArray("MM\n")).image);
    ASSERT_TRUE(plain);
    struct Case {
        const char* name;
        const char* commands;
        int left;    // where the first cell starts
        int height;  // of the paper: 30 a line
    };
    const Case cases[] = {
        {"left margin 32", "1D 4C 20 00", 32, 30},
        {"area of one cell wraps", "1D 57 0C 00", 0, 60},
        {"centred in 64..112", "1D 4C 40 00 1D 57 30 00 1B 61 01", 64 + 12, 30},
        {"right in 0..100", "1D 57 64 00 1B 61 02", 100 - 24, 30},
        {"area clipped at the paper's edge", "1D 4C 70 01 1D 57 40 00", 368, 60},
        {"ESC @ forgets margin and area", "1D 4C 70 01 1D 57 0C 00 1B 40", 0, 30},
        {"GS P changes nothing", "1D 50 B4 B4 1D 4C 20 00", 32, 30},
    };
    for (const Case& c : cases) {
        const QImage paper = renderPaper(hexBytes(c.commands) + "MM\n").image;
        const auto box = inkBox(paper);
        ASSERT_TRUE(box) << c.name;
        EXPECT_EQ(box->left(), c.left + plain->left()) << c.name;
        EXPECT_EQ(paper.height(), c.height) << c.name;
    }
    // Taken at the beginning of a line only.
    EXPECT_EQ(inkBox(renderPaper("M" + hexBytes("1D 4C 20 00") + "M\nMM\n").image)->left(), plain->left());
    // A margin past the paper leaves its last dot: nothing is drawn beyond it.
    EXPECT_EQ(renderPaper(hexBytes("1D 4C FF 01") + "MM\n").image.width(), PaperDots58mm);
}

TEST(EscPosRenderer, QrCodeInsideAMarginIsReadBack)
{
    const QByteArray stream = hexBytes("1D 4C 30 00 1D 57 C8 00") + handWrittenQr("Nota 42", 4, '1', true);
    const QImage paper = renderPaper(stream).image;
    EXPECT_EQ(zbarRead(paper), QStringLiteral("Nota 42"));
    const auto box = inkBox(paper);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->left(), 48 + (200 - box->width()) / 2);
    // A code wider than the area is not printed.
    EXPECT_FALSE(inkBox(renderPaper(hexBytes("1D 57 28 00") + handWrittenQr("Nota 42", 4, '1', false)).image));
}

TEST(EscPosRenderer, RandomByteStreamsRenderWithoutHarm)
{
    // Streams rich in command introducers, parameters and line ends, from a
    // fixed generator so that a failure can be repeated.
    QRandomGenerator generator(20260814);
    const char interesting[] = {'\x1B', '\x1D', '\x1C', '\x10', '\x00', '\x0A', '\x0D', '\x09', '!', '*', 'k', 'V', 'v',
                                '0',    '(',    'd',    'J',    'a',    '3',    'h',    'w',    'B', 'L', '8', 'W', 'q',
                                'p',    'E',    'C',    '\x01', '\x02'};
    for (int stream = 0; stream < 4000; ++stream) {
        QByteArray data;
        const int length = int(generator.bounded(400));
        for (int i = 0; i < length; ++i)
            data.append(generator.bounded(2) ? interesting[generator.bounded(int(sizeof interesting))]
                                             : char(generator.bounded(256)));
        const RenderedReceipt receipt = renderPaper(data, stream % 2 ? PaperDots80mm : PaperDots58mm);
        ASSERT_FALSE(receipt.image.isNull()) << hexDump(data).toStdString();
        ASSERT_LE(receipt.image.height(), MaxPaperLengthDots);
    }
}

}  // namespace

// The panel composer, write by write: each command and each finished line
// must be its own write, in order, with 00 bytes kept.
#include "escpos/bitmap_encoder.h"
#include "hex.h"
#include "escpos/panel_composer.h"
#include "tolvane_error.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Runs composePanel into a MemoryOutput and returns every write as its own element, so each test
// checks how the bytes are split into writes as well as the bytes themselves.
std::vector<QByteArray> compose(const QStringList& lines, StyleFlags flags = {}, LineSpacing spacing = {})
{
    MemoryOutput out;
    composePanel({lines, flags}, spacing, out);
    return out.writes;
}

const StyleFlags plain{};
// Dots60 becomes the spacing command 1B 33 3C, since 0x3C is 60.
const LineSpacing spacing60{SpacingChoice::Dots60, {}};

}  // namespace

TEST(PanelComposer, WorkedExamplesWriteByWrite)
{
    // tebal sets bit 08 of ESC !, tengah sends 1B 61 01 and Dots30 sends 1B 33 1E (30). The empty
    // middle line gets its spacing command but no 0D 0A. Each "~" becomes C4.
    EXPECT_EQ(compose({"ABC", "", "~~~"}, {.tebal = true, .tengah = true}, {SpacingChoice::Dots30, {}}),
              writesOf("1B 21 08 | 1B 61 01 | 1B 33 1E | 41 42 43 0D 0A | 1B 33 1E | 1B 33 1E | C4 C4 C4 0D 0A"
                       " | 1B 21 00"));
    // SpacingChoice::None still sends 60 dots. A line holding a barcode end tag finishes with 00
    // 0A instead of 0D 0A.
    EXPECT_EQ(compose({"[BAR39]123[ENDBAR]"}, plain, {SpacingChoice::None, {}}),
              writesOf("1B 61 00 | 1B 33 3C | 1D 68 50 1D 48 02 1D 6B 04 31 32 33 00 0A | 1B 21 00"));
}

// A panel without lines shows the prologue alone, then the closing reset.
TEST(PanelComposer, PrologueFollowsTheFlags)
{
    struct Row {
        const char* name;
        StyleFlags flags;
        const char* writes;
    };
    // tebal, tinggi and gemuk add up in one ESC ! byte (08 + 10 + 20 = 38), and ESC ! is left out
    // when none is set. garisBawah is a separate write, 1B 2D 31. The alignment write always
    // comes, 00 or 01, after the mode and the underline.
    const Row rows[] = {
        {"none", {}, "1B 61 00 | 1B 21 00"},
        {"tebal", {.tebal = true}, "1B 21 08 | 1B 61 00 | 1B 21 00"},
        {"tinggi", {.tinggi = true}, "1B 21 10 | 1B 61 00 | 1B 21 00"},
        {"gemuk", {.gemuk = true}, "1B 21 20 | 1B 61 00 | 1B 21 00"},
        {"tebal tinggi", {.tebal = true, .tinggi = true}, "1B 21 18 | 1B 61 00 | 1B 21 00"},
        {"tebal gemuk", {.tebal = true, .gemuk = true}, "1B 21 28 | 1B 61 00 | 1B 21 00"},
        {"tinggi gemuk", {.tinggi = true, .gemuk = true}, "1B 21 30 | 1B 61 00 | 1B 21 00"},
        {"tebal tinggi gemuk", {.tebal = true, .tinggi = true, .gemuk = true}, "1B 21 38 | 1B 61 00 | 1B 21 00"},
        {"garis bawah alone", {.garisBawah = true}, "1B 2D 31 | 1B 61 00 | 1B 21 00"},
        {"tengah alone", {.tengah = true}, "1B 61 01 | 1B 21 00"},
        {"all five",
         {.tebal = true, .garisBawah = true, .tinggi = true, .gemuk = true, .tengah = true},
         "1B 21 38 | 1B 2D 31 | 1B 61 01 | 1B 21 00"},
    };
    // With no lines there is no spacing command, so only the prologue and the closing reset
    // remain.
    for (const Row& row : rows) EXPECT_EQ(compose({}, row.flags), writesOf(row.writes)) << row.name;
}

TEST(PanelComposer, SpacingCommandGoesBeforeEveryLine)
{
    struct Row {
        const char* name;
        LineSpacing spacing;
        const char* command;
    };
    // Dots0 sends 1, not 0. Custom text is read as a 32-bit integer and only its low byte is kept:
    // 300 = 0x12C gives 2C, -1 gives FF, 0x7FFFFFFF gives FF and 0x80000000 gives 00. When the
    // choice is not Custom, the custom text is ignored.
    const Row rows[] = {
        {"0 dots sends 1", {SpacingChoice::Dots0, {}}, "1B 33 01"},
        {"30 dots", {SpacingChoice::Dots30, {}}, "1B 33 1E"},
        {"60 dots", {SpacingChoice::Dots60, {}}, "1B 33 3C"},
        {"90 dots", {SpacingChoice::Dots90, {}}, "1B 33 5A"},
        {"none marked", {SpacingChoice::None, {}}, "1B 33 3C"},
        {"custom 45", {SpacingChoice::Custom, "45"}, "1B 33 2D"},
        {"custom with plus sign", {SpacingChoice::Custom, "+7"}, "1B 33 07"},
        {"custom 300 keeps the low byte", {SpacingChoice::Custom, "300"}, "1B 33 2C"},
        {"custom -1", {SpacingChoice::Custom, "-1"}, "1B 33 FF"},
        {"custom int max", {SpacingChoice::Custom, "2147483647"}, "1B 33 FF"},
        {"custom int min", {SpacingChoice::Custom, "-2147483648"}, "1B 33 00"},
        {"custom text ignored when not chosen", {SpacingChoice::Dots30, "abc"}, "1B 33 1E"},
    };
    for (const Row& row : rows) {
        const QByteArray command = hexBytes(row.command);
        EXPECT_EQ(lineSpacingCommand(row.spacing), command) << row.name;
        // Empty lines get their spacing command too, and nothing else.
        const std::vector<QByteArray> expected{hexBytes("1B 61 00"), command, hexBytes("41 0D 0A"),
                                               command,               command, hexBytes("1B 21 00")};
        // Each of the two empty lines still gets the spacing command, so that command is written
        // three times.
        EXPECT_EQ(compose({"A", "", ""}, plain, row.spacing), expected) << row.name;
    }
}

TEST(PanelComposer, CustomSpacingThatIsNoIntegerFailsOnlyWhenALineNeedsIt)
{
    // Every text here must be rejected: empty, letters, spaces on either side, decimals, hex, a
    // currency sign, one past each 32-bit limit, a doubled sign and a sign alone.
    const char* const badTexts[] = {"", "abc", "12a", " 12", "12 ", "1.5", "0x10", "$10", "2147483648",
                                    "-2147483649", "--1", "+"};
    for (const char* text : badTexts) {
        const LineSpacing spacing{SpacingChoice::Custom, QString::fromUtf8(text)};
        // With no lines the custom text is never parsed, so even a bad one composes without error.
        EXPECT_EQ(compose({}, plain, spacing), writesOf("1B 61 00 | 1B 21 00")) << "no lines, text " << text;

        MemoryOutput out;
        try {
            // The parse happens at the first line's spacing command, after the alignment write, so
            // an error is expected here.
            composePanel({{"A"}, plain}, spacing, out);
            ADD_FAILURE() << "no error for " << text;
        } catch (const TolvaneError& error) {
            // The message quotes the rejected text in double quotes, even when that text is empty.
            EXPECT_TRUE(error.message().contains(QStringLiteral("\"%1\"").arg(text))) << error.what();
        }
        // What was written before the failure stays written; nothing after it.
        EXPECT_EQ(out.writes, writesOf("1B 61 00")) << text;
    }
}

TEST(PanelComposer, LineRewriting)
{
    struct Row {
        const char* name;
        QString line;
        const char* written;  // the line's write after its spacing command
    };
    const Row rows[] = {
        {"blanks are not empty", "  ", "20 20 0D 0A"},
        {"tilde and caret", "~a^", "C4 61 CD 0D 0A"},
        {"utf-8 goes out unchanged", QString::fromUtf8("é€"), "C3 A9 E2 82 AC 0D 0A"},
        {"font tags", "[HIGFO]a[ENDFO][BOLD]b[ENDBO]", "1B 21 10 61 1B 21 00 1B 21 08 62 1B 21 00 0D 0A"},
        {"tags match case exactly", "[bold][Bar39][endbar]", "5B 62 6F 6C 64 5D 5B 42 61 72 33 39 5D 5B 65 6E 64 62 "
                                                             "61 72 5D 0D 0A"},
        // The substitutions run in order, so a tag cannot be built from
        // characters that an earlier step produced, nor hide behind one.
        {"tilde inside a tag breaks it", "[BO~LD]", "5B 42 4F C4 4C 44 5D 0D 0A"},
    };
    // The whole rewritten line is one write, between the default spacing command and the closing
    // reset.
    for (const Row& row : rows)
        EXPECT_EQ(compose({row.line}), (std::vector<QByteArray>{hexBytes("1B 61 00"), hexBytes("1B 33 3C"),
                                                                 hexBytes(row.written), hexBytes("1B 21 00")}))
            << row.name;
}

TEST(PanelComposer, FontTagReplacesThePanelsWholeMode)
{
    const StyleFlags loud{.tebal = true, .garisBawah = true, .tinggi = true, .gemuk = true};
    // The prologue sets 38 (08 + 10 + 20). The tag then sends 1B 21 08 on its own, so the mode it
    // sets keeps none of the panel's 10 and 20 bits.
    EXPECT_EQ(compose({"[BOLD]x"}, loud),
              writesOf("1B 21 38 | 1B 2D 31 | 1B 61 00 | 1B 33 3C | 1B 21 08 78 0D 0A | 1B 21 00"));
}

TEST(PanelComposer, Barcodes)
{
    struct Row {
        const char* name;
        const char* line;
        const char* written;
    };
    // Each barcode gets 1D 68 50, 1D 48 02, then 1D 6B with a type byte: UPC-A 00, EAN-13 02,
    // EAN-8 03, Code39 04. Any [ENDBAR] in a line becomes 00 0A and removes the line's 0D 0A, even
    // when text follows the barcode.
    const Row rows[] = {
        {"upc-a", "[BARUPCA]01234567890[ENDBAR]", "1D 68 50 1D 48 02 1D 6B 00 30 31 32 33 34 35 36 37 38 39 30 00 0A"},
        {"code39", "[BAR39]AB[ENDBAR]", "1D 68 50 1D 48 02 1D 6B 04 41 42 00 0A"},
        {"ean-13", "[BAREAN13]12[ENDBAR]", "1D 68 50 1D 48 02 1D 6B 02 31 32 00 0A"},
        {"ean-8", "[BAREAN8]12[ENDBAR]", "1D 68 50 1D 48 02 1D 6B 03 31 32 00 0A"},
        {"text around the barcode", "x[BAR39]1[ENDBAR]y", "78 1D 68 50 1D 48 02 1D 6B 04 31 00 0A 79"},
        {"end tag alone suppresses the line end", "ab[ENDBAR]", "61 62 00 0A"},
        {"opening tag without end keeps the line end", "[BAR39]123", "1D 68 50 1D 48 02 1D 6B 04 31 32 33 0D 0A"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(compose({row.line}), (std::vector<QByteArray>{hexBytes("1B 61 00"), hexBytes("1B 33 3C"),
                                                                 hexBytes(row.written), hexBytes("1B 21 00")}))
            << row.name;
}

// A 16-bit line index would stop or wrap after 32,767 lines.
TEST(PanelComposer, EveryLineOfAHugePanelPrints)
{
    QStringList lines;
    // 40000 lines is more than a signed 16-bit index can count.
    for (int i = 0; i < 40000; ++i) lines << QString::number(i);
    const std::vector<QByteArray> writes = compose(lines);
    // That is one alignment write, a spacing write and a text write per line, and one closing
    // reset.
    ASSERT_EQ(writes.size(), 1 + 2 * 40000 + 1);
    EXPECT_EQ(writes[writes.size() - 2], QByteArray("39999\r\n"));
}

TEST(PanelLines, LinesAsTheMemoShowsThem)
{
    struct Row {
        const char* name;
        QString text;
        QStringList lines;
    };
    // An empty memo gives no lines, a trailing break gives a trailing empty line, and LF, CR and
    // CR LF each count as one break.
    const Row rows[] = {
        {"empty memo", "", {}},
        {"one line", "ABC", {"ABC"}},
        {"trailing break", "ABC\n", {"ABC", ""}},
        {"lone break", "\n", {"", ""}},
        {"crlf", "A\r\nB", {"A", "B"}},
        {"cr", "A\rB", {"A", "B"}},
        {"blank line in between", "A\n\nB", {"A", "", "B"}},
    };
    for (const Row& row : rows) EXPECT_EQ(panelLines(row.text), row.lines) << row.name;
}

// Picture tags against real files: a tiny PNG, a folder, a FIFO, a link.
class PictureTag : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QImage image(9, 2, QImage::Format_RGB32);
        image.fill(Qt::black);
        // a~b.png carries a "~", which the line rewriting changes before the picture path is read.
        ASSERT_TRUE(image.save(path("logo.png")));
        ASSERT_TRUE(image.save(path("a~b.png")));
        ASSERT_TRUE(QDir(dir.path()).mkdir("folder.png"));
        // A FIFO has a path but is no regular file. encodeName turns the path into the local 8-bit
        // form that mkfifo expects.
        ASSERT_EQ(::mkfifo(QFile::encodeName(path("fifo.png")).constData(), 0600), 0);
        ASSERT_TRUE(QFile::link(path("logo.png"), path("link.png")));
        QFile bad(path("bad.png"));
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write("not a picture");
        bad.close();
        // The encoder's bytes for logo.png are the exact write that each test expects in place of
        // a found picture.
        picture = ESCPOSPrintBitmap()->RenderBitmap(path("logo.png"));
        ASSERT_FALSE(picture.isEmpty());
    }
    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
    // The writes for one line: prologue, spacing, the line's own writes, reset.
    static std::vector<QByteArray> panelOf(std::vector<QByteArray> lineWrites)
    {
        // The default LineSpacing sends 60 dots, the same as spacing60.
        lineWrites.insert(lineWrites.begin(), {hexBytes("1B 61 00"), hexBytes("1B 33 3C")});
        lineWrites.push_back(hexBytes("1B 21 00"));
        return lineWrites;
    }
    QTemporaryDir dir;
    QByteArray picture;
};

TEST_F(PictureTag, ExistingPictureGoesOutBeforeTheRestOfTheLine)
{
    const QString tag = "[FILEIMG]" + path("logo.png") + "[ENDIMG]";
    EXPECT_EQ(compose({tag}), panelOf({picture, "\r\n"}));
    EXPECT_EQ(compose({"A" + tag + "B"}), panelOf({picture, "AB\r\n"}));
    // Both copies of the first pair's text are removed from the line, but the picture is written
    // only once.
    EXPECT_EQ(compose({tag + "x" + tag}), panelOf({picture, "x\r\n"})) << "the same tag twice prints once";
    EXPECT_EQ(compose({"[FILEIMG]" + path("link.png") + "[ENDIMG]"}), panelOf({picture, "\r\n"})) << "link to a file";
    // Only the first pair of a line is looked at.
    const QString other = "[FILEIMG]" + path("missing.png") + "[ENDIMG]";
    // A different second pair stays in the line as text, path and all, with no error marker.
    EXPECT_EQ(compose({tag + other}), panelOf({picture, other.toUtf8() + "\r\n"}));
}

TEST_F(PictureTag, RelativePathCountsFromTheWorkingFolder)
{
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    const auto writes = compose({"[FILEIMG]logo.png[ENDIMG]"});
    // The old working folder is restored before the check, so a failing expectation cannot leave
    // later tests in the temporary folder.
    QDir::setCurrent(before);
    EXPECT_EQ(writes, panelOf({picture, "\r\n"}));
}

TEST_F(PictureTag, AnythingButARegularFilePrintsAsError)
{
    // A missing file, a folder with or without a trailing slash, the FIFO and a device all fail
    // the regular-file check. The tag becomes "ERR:" plus the path, and the rest of the line
    // stays.
    const QString paths[] = {path("missing.png"), path("folder.png"), dir.path() + "/", path("fifo.png"),
                             "/dev/null"};
    for (const QString& p : paths)
        EXPECT_EQ(compose({"[FILEIMG]" + p + "[ENDIMG]!"}), panelOf({"ERR:" + p.toUtf8() + "!\r\n"})) << p.toStdString();
}

TEST_F(PictureTag, AlteredPathIsNotFound)
{
    // "~" becomes C4 before the path is cut out, so the real file is missed.
    QByteArray altered = path("a~b.png").toUtf8();
    // This repeats the line rewriting so that the expected message shows the path as it was
    // actually looked up.
    altered.replace('~', char(0xC4));
    EXPECT_EQ(compose({"[FILEIMG]" + path("a~b.png") + "[ENDIMG]"}), panelOf({"ERR:" + altered + "\r\n"}));
}

TEST_F(PictureTag, IncompleteOrDisorderedTagsStayText)
{
    struct Row {
        const char* name;
        QString line;
        QByteArray written;
    };
    const QString logo = path("logo.png");
    // A pair needs a start tag followed later by an end tag, and the tags must match case exactly.
    // An earlier lone [ENDIMG] stays as text while the pair after it is used, and an empty path is
    // reported as "ERR:" with nothing after it.
    const Row rows[] = {
        {"end tag alone", logo + "[ENDIMG]", (logo + "[ENDIMG]\r\n").toUtf8()},
        {"start tag alone", "[FILEIMG]" + logo, ("[FILEIMG]" + logo + "\r\n").toUtf8()},
        {"end before start", "[ENDIMG]" + logo + "[FILEIMG]", ("[ENDIMG]" + logo + "[FILEIMG]\r\n").toUtf8()},
        {"end before an empty pair", "[ENDIMG]x[FILEIMG][ENDIMG]", "[ENDIMG]xERR:\r\n"},
        {"empty pair", "[FILEIMG][ENDIMG]", "ERR:\r\n"},
        {"lower-case tags", "[fileimg]" + logo + "[endimg]", ("[fileimg]" + logo + "[endimg]\r\n").toUtf8()},
    };
    for (const Row& row : rows) EXPECT_EQ(compose({row.line}), panelOf({row.written})) << row.name;
}

TEST_F(PictureTag, UnreadablePictureEndsThePanel)
{
    MemoryOutput out;
    // bad.png exists as a regular file but is not a picture, so composing throws instead of
    // writing an error marker.
    EXPECT_THROW(composePanel({{"[FILEIMG]" + path("bad.png") + "[ENDIMG]", "next"}, plain}, spacing60, out),
                 TolvaneError);
    // Only the alignment write and the first line's spacing command have gone out. The line "next"
    // and the closing reset never follow.
    EXPECT_EQ(out.writes, writesOf("1B 61 00 | 1B 33 3C"));
}

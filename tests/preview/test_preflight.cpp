// Preflight warnings: each thing a cashier should hear about before the
// paper comes out, with the panel, the line and the words the window and
// "tolvane-cli check" show.
#include "preview/preflight.h"

#include "escpos/stored_logo.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Lets googletest print QString values in failed expectations as quoted text.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

// Each test gets a fresh temporary directory holding three black PNGs, 10 dots high. Their widths
// are chosen around the paper widths the warnings quote (384 dots for 58 mm, 576 for 80 mm): 100
// fits both, 400 fits only 80 mm, and 600 fits neither.
class Preflight : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Stops the test at once if the directory could not be made, since every picture path
        // below points into it.
        ASSERT_TRUE(dir.isValid());
        for (const auto& [name, width] : {std::pair{"wide.png", 400}, std::pair{"logo.png", 600}, std::pair{"small.png", 100}}) {
            QImage image(width, 10, QImage::Format_RGB32);
            image.fill(Qt::black);
            // The warnings read each picture's width from its file, so a failed save must stop the
            // test here.
            ASSERT_TRUE(image.save(dir.filePath(QString::fromLatin1(name)), "PNG"));
        }
    }
    // Expected warning texts quote paths with the platform's separators, so comparisons build
    // paths through this.
    QString path(const char* name) const { return QDir::toNativeSeparators(dir.filePath(QString::fromLatin1(name))); }
    // Wraps a path in picture tags, as a receipt line carries it.
    QString picture(const char* name) const { return "[FILEIMG]" + path(name) + "[ENDIMG]"; }

    // The warnings of one line in panel 12, as "baris: text" lines.
    static QStringList warningsOf(const QString& line, PrintProfile profile = {}, StyleFlags flags = {})
    {
        Receipt job;
        job.panels = {{{"", line}, flags, 12}};
        job.profile = profile;
        // Without a cut or end feed the receipt would add its own warning (see
        // ReceiptThatEndsWithoutCutOrFeed).
        job.autoCut = true;  // the receipt's end warns of nothing
        QStringList lines;
        // Any warning pointing at another panel or line fails through the expectations below, not
        // through the returned list.
        for (const PreflightWarning& w : preflightWarnings(job)) {
            EXPECT_EQ(w.panel, 12);
            EXPECT_EQ(w.line, 2);
            lines << w.text;
        }
        return lines;
    }

    // Removed with its files when the fixture is destroyed, after each test.
    QTemporaryDir dir;
};

// The default profile is 58 mm paper. The tests below show that it uses the CP437 table and sends
// non-ASCII text as UTF-8.
const PrintProfile paper58{};
// Changes only the paper width; the table stays the default.
const PrintProfile paper80{.paperDots = PaperDots80mm};
const PrintProfile cp1252{.codePage = CodePage::Wpc1252};
const PrintProfile cp437{.codePage = CodePage::Cp437};

}  // namespace

// A line holds 32 characters on 58 mm and 48 on 80 mm, and half as many with Gemuk. Tags take no
// room. Text before and after a barcode is counted separately, so 30 plus 30 does not warn. In
// CP1252 an accented letter counts as one.
TEST_F(Preflight, LineLength)
{
    // Common ending of every too-long message.
    const QString wraps58 = QStringLiteral("; printer melanjutkan sisanya di baris berikutnya");
    struct Row {
        const char* name;
        QString line;
        PrintProfile profile;
        StyleFlags flags;
        QStringList expected;
    };
    const Row rows[] = {
        {"32 on 58 mm fits", QString(32, u'x'), paper58, {}, {}},
        {"33 on 58 mm", QString(33, u'x'), paper58, {},
         {"baris 33 karakter, lebih dari 32 yang muat di kertas 58 mm" + wraps58}},
        {"48 on 80 mm fits", QString(48, u'x'), paper80, {}, {}},
        {"49 on 80 mm", QString(49, u'x'), paper80, {},
         {"baris 49 karakter, lebih dari 48 yang muat di kertas 80 mm" + wraps58}},
        {"16 with Gemuk fits", QString(16, u'x'), paper58, {.gemuk = true}, {}},
        {"17 with Gemuk", QString(17, u'x'), paper58, {.gemuk = true},
         {"baris 17 karakter, lebih dari 16 yang muat di kertas 58 mm dengan Gemuk" + wraps58}},
        {"font tags take no room", "[BOLD]" + QString(32, u'x') + "[ENDBO][HIGFO][ENDFO]", paper58, {}, {}},
        {"line characters are one each", QString(16, u'~') + QString(16, u'^'), paper58, {}, {}},
        {"text on both sides of a barcode", QString(30, u'x') + "[BAR39]1[ENDBAR]" + QString(30, u'y'), paper58, {}, {}},
        {"accents are one character in a table", QString(32, u'é'), cp1252, {}, {}},
    };
    // The row name goes into the failure message to show which case broke.
    for (const Row& row : rows) EXPECT_EQ(warningsOf(row.line, row.profile, row.flags), row.expected) << row.name;
}

TEST_F(Preflight, CharactersTheTableCannotPrint)
{
    // With the default profile each é goes out as two UTF-8 bytes, so 16 of them make exactly 32.
    const QString sixteen = QString(16, u'é');
    EXPECT_EQ(warningsOf(sixteen),
              QStringList{QString::fromUtf8("karakter di luar ASCII (é) tercetak sebagai simbol lain, karena printer "
                                            "memakai tabel CP437; pilih Kode karakter di pengaturan printer")})
        << "16 two-byte characters fill the 32 of a line";
    // One more é makes 34 bytes. That warns about length, and the character warning still comes
    // first.
    const QStringList seventeen = warningsOf(sixteen + u'é');
    ASSERT_EQ(seventeen.size(), 2) << "in UTF-8 every byte counts";
    EXPECT_TRUE(seventeen[1].startsWith("baris 34 karakter"));

    // In CP437 the accented letter, en dash, curly quotes and no-break space are all in the table.
    // Unprintable characters are each named once, in order of first appearance: the second 中 adds
    // nothing. The invisible zero-width space is named by its code point.
    EXPECT_EQ(warningsOf(QString::fromUtf8("Café – “enak” 中😀中\u00A0\u200B"), cp437),
              QStringList{QString::fromUtf8("karakter 中, 😀, U+200B tidak ada di tabel CP437; printer "
                                            "mencetak \"?\"")})
        << "a no-break space is in the table; a zero-width space is not, and shows by its code";
    // CP1252 holds every character here, the euro sign included.
    EXPECT_EQ(warningsOf(QString::fromUtf8("Café – “enak” €"), cp1252), QStringList{});
    // Picture paths and barcode data are not text of the table.
    EXPECT_EQ(warningsOf("[FILEIMG]" + path("small.png") + "[ENDIMG]", cp437), QStringList{});
}

// A bad barcode warns and is skipped by the printer; each row gives the exact message.
TEST_F(Preflight, BarcodesThePrinterSkips)
{
    const QString skipped = QStringLiteral("; printer melewatinya");
    struct Row {
        const char* name;
        QString line;
        PrintProfile profile;
        QStringList expected;
    };
    // EAN-13 takes 12 digits or 13 with a check digit. For 590123412345, weights 1,3,1,3… give a
    // sum of 83, so the check digit is 7 and …0 is wrong. For UPC-A 03600029145, weights 3,1,3…
    // give 58, so it is 2. A missing [ENDBAR] gets its own message without the skip ending. With
    // two barcodes, only the bad one warns.
    const Row rows[] = {
        {"EAN-13 without its check digit", "[BAREAN13]590123412345[ENDBAR]", paper58, {}},
        {"EAN-13 with the right one", "[BAREAN13]5901234123457[ENDBAR]", paper58, {}},
        {"EAN-13 with a wrong one", "[BAREAN13]5901234123450[ENDBAR]", paper58,
         {"angka periksa kode batang EAN-13 \"5901234123450\" salah, seharusnya 7" + skipped}},
        {"EAN-13 too short", "[BAREAN13]12345[ENDBAR]", paper58,
         {"kode batang EAN-13 perlu 12 angka (atau 13 dengan angka periksa), bukan 5" + skipped}},
        {"EAN-8 with letters", "[BAREAN8]12A4567[ENDBAR]", paper58,
         {"kode batang EAN-8 \"12A4567\" berisi selain angka" + skipped}},
        {"UPC-A right", "[BARUPCA]036000291452[ENDBAR]", paper58, {}},
        {"UPC-A wrong check digit", "[BARUPCA]036000291453[ENDBAR]", paper58,
         {"angka periksa kode batang UPC-A \"036000291453\" salah, seharusnya 2" + skipped}},
        {"CODE39 fits", "[BAR39]1234[ENDBAR]", paper58, {}},
        {"CODE39 lower case", "[BAR39]Ab-c[ENDBAR]", paper58,
         {QString::fromUtf8("kode batang CODE39 \"Ab-c\" berisi karakter yang tidak dapat dikodekan (b, c)") + skipped}},
        {"CODE39 wider than 58 mm", "[BAR39]ABCDEFGHIJKL[ENDBAR]", paper58,
         {"kode batang CODE39 \"ABCDEFGHIJKL\" lebar 627 titik, lebih lebar dari kertas 58 mm (384 titik)" + skipped}},
        {"the same is wider than 80 mm too", "[BAR39]ABCDEFGHIJKL[ENDBAR]", paper80,
         {"kode batang CODE39 \"ABCDEFGHIJKL\" lebar 627 titik, lebih lebar dari kertas 80 mm (576 titik)" + skipped}},
        {"CODE39 of 9 fits 80 mm only", "[BAR39]ABCDEFGHI[ENDBAR]", paper80, {}},
        {"no end tag", "[BAR39]123", paper58,
         {"kode batang CODE39 tanpa [ENDBAR]; printer membaca sisa struk sebagai datanya"}},
        {"two barcodes, second bad", "[BAR39]1[ENDBAR][BAREAN8]1[ENDBAR]", paper58,
         {"kode batang EAN-8 perlu 7 angka (atau 8 dengan angka periksa), bukan 1" + skipped}},
    };
    // The row name identifies the failing case.
    for (const Row& row : rows) EXPECT_EQ(warningsOf(row.line, row.profile), row.expected) << row.name;
}

TEST_F(Preflight, Pictures)
{
    const QString cut = QStringLiteral("; bagian kanannya tidak tercetak");
    // 100 dots fits 58 mm; 400 warns; 80 mm holds 400.
    EXPECT_EQ(warningsOf(picture("small.png")), QStringList{});
    EXPECT_EQ(warningsOf(picture("wide.png")),
              QStringList{"gambar \"" + path("wide.png") + "\" lebar 400 titik, lebih lebar dari kertas 58 mm (384 titik)" + cut});
    EXPECT_EQ(warningsOf(picture("wide.png"), paper80), QStringList{});
    // A missing picture prints "ERR:" and the path as typed.
    const QString before = QDir::currentPath();
    // A relative picture path resolves against the current directory. Switching to the temp
    // directory makes "missing.png" point there, so the warning quotes the full native path while
    // the printer text keeps it as typed.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    const QStringList missing = warningsOf("a[FILEIMG]missing.png[ENDIMG]");
    const QStringList disordered = warningsOf("[ENDIMG]missing.png[FILEIMG]");
    // Restored before the checks, so a failing expectation never leaves the directory changed.
    QDir::setCurrent(before);
    EXPECT_EQ(missing, QStringList{"gambar \"" + path("missing.png") + "\" tidak ada; printer mencetak \"ERR:missing.png\""});
    // Read as plain ASCII text, the reversed tags fit in 32 characters, so nothing at all warns.
    EXPECT_EQ(disordered, QStringList{}) << "tags out of order stay text";

    Receipt job;
    job.autoCut = true;
    job.pendingLogo = dir.filePath("logo.png");
    EXPECT_EQ(preflightWarnings(job),
              (std::vector<PreflightWarning>{
                  {0, 0, "logo \"" + path("logo.png") + "\" lebar 600 titik, lebih lebar dari kertas 58 mm (384 titik)" + cut}}));
    job.profile = paper80;
    // 600 dots is wider than 576 too, so the warning stays.
    EXPECT_EQ(preflightWarnings(job).size(), 1u);
    job.pendingLogo = dir.filePath("small.png");
    EXPECT_TRUE(preflightWarnings(job).empty());
}

// The printer keeps a logo, but not this file's picture, or the printer at
// the address is another now: the bit image goes out again, and the cashier
// hears how to store it anew.
TEST_F(Preflight, StoredLogoThatNoLongerMatches)
{
    Receipt job;
    job.autoCut = true;
    job.pendingLogo = dir.filePath("small.png");
    // The stored record matches this file by content hash and size, so sending the same picture
    // gives no warning.
    job.profile.storedLogo = {StoredLogoKey, fileSha256(dir.filePath("small.png")), QSize(100, 10), dir.filePath("small.png")};
    EXPECT_TRUE(preflightWarnings(job).empty()) << "the same picture";
    // Another printer at the address now: the same picture goes as its bit image.
    job.profile.storedLogo.otherPrinter = true;
    // A different printer at the address yields only this fixed warning, with no width check
    // added.
    EXPECT_EQ(preflightWarnings(job), (std::vector<PreflightWarning>{{0, 0, StoredLogoInOtherPrinterWarning}}));
    EXPECT_TRUE(warningLine(preflightWarnings(job)[0]).startsWith(QStringLiteral("logo: logo di printer perlu disimpan ulang")));
    job.profile.storedLogo.otherPrinter = false;
    job.pendingLogo = dir.filePath("wide.png");
    // The switch to 80 mm lets 400-dot wide.png fit. That leaves the changed-logo warning as the
    // only one.
    job.profile.paperDots = PaperDots80mm;
    EXPECT_EQ(preflightWarnings(job), (std::vector<PreflightWarning>{{0, 0, StoredLogoChangedWarning}}));
    EXPECT_EQ(warningLine(preflightWarnings(job)[0]),
              QStringLiteral("logo: logo di printer sudah berbeda; simpan ulang lewat Seting → Printer"));
    // With no logo stored, the pending picture is checked only for width, and 400 dots fits 80 mm.
    job.profile.storedLogo = {};
    EXPECT_TRUE(preflightWarnings(job).empty()) << "nothing stored, nothing to warn of";
}

TEST_F(Preflight, QrCodes)
{
    EXPECT_EQ(warningsOf("Bayar [QR]ABC[ENDQR] terima kasih"), QStringList{});
    // The test pins only the start and end of the message, not the CRC it computes.
    const QStringList bad = warningsOf("[QR]00020101021263040000[ENDQR]");
    ASSERT_EQ(bad.size(), 1);
    EXPECT_TRUE(bad[0].startsWith("CRC QRIS \"0000\" salah; seharusnya ")) << bad[0].toStdString();
    EXPECT_TRUE(bad[0].endsWith("; struk tidak dapat dicetak"));
    // Empty QR data also gives exactly one warning.
    EXPECT_EQ(warningsOf("[QR][ENDQR]").size(), 1);
    // The text around the code is checked like any line; the data is not.
    EXPECT_EQ(warningsOf(QString(33, u'x') + QString::fromUtf8("[QR]é[ENDQR]")).size(), 1);
}

TEST_F(Preflight, WarningsNamePanelAndLineInOrder)
{
    Receipt job;
    job.panels = {{{"ok", QString(40, u'a')}, {}, 2}, {{"", "", "[BAREAN8]1[ENDBAR]"}, {}, 11}};
    const std::vector<PreflightWarning> warnings = preflightWarnings(job);
    ASSERT_EQ(warnings.size(), 3u);
    // Warnings follow panel order, and the end-of-receipt one has no panel or line prefix.
    EXPECT_EQ(warningLine(warnings[2]), NoEndFeedWarning) << "the receipt's end comes last, by its words alone";
    EXPECT_EQ(warningLine(warnings[0]),
              "panel 2, baris 2: baris 40 karakter, lebih dari 32 yang muat di kertas 58 mm; printer melanjutkan sisanya "
              "di baris berikutnya");
    EXPECT_EQ(warnings[1].panel, 11);
    EXPECT_EQ(warnings[1].line, 3);
    // Panel 0 formats as "logo: " before the text.
    EXPECT_EQ(warningLine({0, 0, "x"}), "logo: x");
}

// Without auto-cut the receipt needs a feed, or its last lines stay inside
// the printer.
TEST_F(Preflight, ReceiptThatEndsWithoutCutOrFeed)
{
    struct Row {
        const char* name;
        bool autoCut;
        int endFeedLines;
        bool warns;
    };
    const Row rows[] = {
        {"neither cut nor feed", false, 0, true},
        {"a feed", false, 3, false},
        {"a cut", true, 0, false},
    };
    for (const Row& row : rows) {
        Receipt job;
        job.panels = {{{"Terima kasih"}, {}, 1}};
        job.autoCut = row.autoCut;
        job.profile.endFeedLines = row.endFeedLines;
        const auto expected = row.warns ? std::vector<PreflightWarning>{{ReceiptEndPanel, 0, NoEndFeedWarning}}
                                        : std::vector<PreflightWarning>{};
        EXPECT_EQ(preflightWarnings(job), expected) << row.name;
    }
    EXPECT_EQ(NoEndFeedWarning, QString::fromUtf8("struk berakhir tanpa potong dan tanpa umpan; baris terakhir tertahan "
                                                  "di printer (Seting → Printer: Umpan kertas)"));
}

// Hidden text and an empty receipt come last; a logo alone is no empty
// receipt, and neither are blank lines.
TEST_F(Preflight, HiddenPanelsAndAnEmptyReceipt)
{
    Receipt job;
    // A line of spaces counts as empty, so "struk kosong" comes first. The hidden panels follow in
    // the given order.
    job.panels = {{{"", "  "}, {}, 1}};
    job.autoCut = true;
    job.hiddenWithText = {6, 12};
    QStringList lines;
    for (const PreflightWarning& w : preflightWarnings(job)) lines << warningLine(w);
    EXPECT_EQ(lines, (QStringList{"struk kosong", "panel 6 berisi teks tetapi tidak dicetak (panel disembunyikan)",
                                  "panel 12 berisi teks tetapi tidak dicetak (panel disembunyikan)"}));
    // A logo that fits 58 mm makes the receipt non-empty and adds no warning of its own.
    job.pendingLogo = path("small.png");
    job.hiddenWithText.clear();
    EXPECT_TRUE(preflightWarnings(job).empty());
}

// Character tables: what the printer gets for the characters pasted from a
// phone, table by table, and what stays as typed.
#include "escpos/code_page.h"
#include "hex.h"
#include "escpos/receipt.h"
#include "escpos/receipt_tags.h"
#include "byte_view.h"

#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray jobBytes(const QStringList& lines, CodePage page)
{
    Receipt job;
    job.panels = {{lines, {}, 1}};
    job.profile.codePage = page;
    return receiptBytes(job);
}

}  // namespace

// The expected bytes are those of the published tables (CP437, CP858 with
// the euro at D5, Windows-1252); "中" is in none of them.
TEST(CodePage, CharactersOfEachTable)
{
    const QString text = QString::fromUtf8("é×‘’“”–€½中A");
    struct Row {
        CodePage page;
        const char* bytes;
    };
    const Row rows[] = {
        {CodePage::Cp437, "82 3F 27 27 22 22 2D 3F AB 3F 41"},
        {CodePage::Cp858, "82 9E 27 27 22 22 2D D5 AB 3F 41"},
        {CodePage::Wpc1252, "E9 D7 91 92 93 94 96 80 BD 3F 41"},
        {CodePage::Utf8AsIs, "C3 A9 C3 97 E2 80 98 E2 80 99 E2 80 9C E2 80 9D E2 80 93 E2 82 AC C2 BD E4 B8 AD 41"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(toCodePage(text, row.page), hexBytes(row.bytes)) << codePageLabel(row.page).toStdString();
        // A character outside the basic plane is one character, so one "?".
        if (row.page != CodePage::Utf8AsIs) {
            EXPECT_EQ(toCodePage(QString::fromUtf8("a😀b"), row.page), QByteArray("a?b"));
        }
    }
    EXPECT_EQ(unprintableCharacters(text, CodePage::Cp437), QString::fromUtf8("×€中"));
    EXPECT_EQ(unprintableCharacters(text, CodePage::Cp858), QString::fromUtf8("中"));
    EXPECT_EQ(unprintableCharacters(text + text, CodePage::Wpc1252), QString::fromUtf8("中"));
    EXPECT_EQ(unprintableCharacters(text, CodePage::Utf8AsIs), QString::fromUtf8("é×‘’“”–€½中"));
}

// Quotes, dashes and the ellipsis pasted from a phone print as plain marks
// where the table lacks them; the no-break space is each table's own (FF in
// CP437 and CP858); WPC1252 has them all, utf8 converts nothing.
TEST(CodePage, TypographicMarksPrintPlainly)
{
    const QString text = QString::fromUtf8("\u201Ca\u201D \u201Eb\u201A \u2018c\u2019 \u2013 \u2014 \u2026 x\u00A0y");
    struct Row {
        CodePage page;
        QByteArray bytes;
    };
    const QByteArray plain = "\"a\" \"b' 'c' - - ... x\xFFy";
    const Row rows[] = {
        {CodePage::Cp437, plain},
        {CodePage::Cp858, plain},
        {CodePage::Wpc1252, hexBytes("93 61 94 20 84 62 82 20 91 63 92 20 96 20 97 20 85 20 78 A0 79")},
        {CodePage::Utf8AsIs, text.toUtf8()},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(toCodePage(text, row.page), row.bytes) << codePageLabel(row.page).toStdString();
        if (row.page != CodePage::Utf8AsIs) {
            EXPECT_EQ(unprintableCharacters(text, row.page), QString());
        }
    }
}

TEST(CodePage, TablesReadBackForThePreview)
{
    EXPECT_EQ(codePageCharacter(CodePage::Cp437, 0x82), U'é');
    EXPECT_EQ(codePageCharacter(CodePage::Utf8AsIs, 0xC4), U'─') << "the printer's default table";
    EXPECT_EQ(codePageCharacter(CodePage::Cp858, 0xD5), U'€');
    EXPECT_EQ(codePageCharacter(CodePage::Cp437, 0xD5), U'╒');
    EXPECT_EQ(codePageCharacter(CodePage::Wpc1252, 0x80), U'€');
    EXPECT_EQ(codePageCharacter(CodePage::Wpc1252, 0x81), std::nullopt) << "unassigned in 1252";
    for (const CodePage page : {CodePage::Cp437, CodePage::Cp858, CodePage::Wpc1252}) {
        EXPECT_EQ(codePageFromTableNumber(*codePageTableNumber(page)), page);
        for (int b = 0x20; b < 0x100; ++b)
            if (const auto c = codePageCharacter(page, std::uint8_t(b))) {
                EXPECT_EQ(toCodePage(QString::fromUcs4(&*c, 1), page), QByteArray(1, char(b)))
                    << codePageLabel(page).toStdString() << " byte " << b;
            }
    }
}

// ESC t once after the font command; each line in the table; the lines of
// "~" and "^" in the table's own line characters.
TEST(CodePage, ReceiptInATable)
{
    struct Row {
        CodePage page;
        const char* expected;
    };
    const Row rows[] = {
        {CodePage::Utf8AsIs, "1B 21 00 1B 61 00 1B 33 3C 43 61 66 C3 A9 0D 0A 1B 33 3C C4 CD 0D 0A 1B 21 00"},
        {CodePage::Cp437, "1B 21 00 1B 74 00 1B 61 00 1B 33 3C 43 61 66 82 0D 0A 1B 33 3C C4 CD 0D 0A 1B 21 00"},
        {CodePage::Cp858, "1B 21 00 1B 74 13 1B 61 00 1B 33 3C 43 61 66 82 0D 0A 1B 33 3C C4 CD 0D 0A 1B 21 00"},
        {CodePage::Wpc1252, "1B 21 00 1B 74 10 1B 61 00 1B 33 3C 43 61 66 E9 0D 0A 1B 33 3C 2D 3D 0D 0A 1B 21 00"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(jobBytes({QString::fromUtf8("Café"), "~^"}, row.page), hexBytes(row.expected))
            << codePageLabel(row.page).toStdString();
}

// Picture paths, barcode data and QR data go out as typed; only the text
// around them is converted.
TEST(CodePage, TagDataStaysAsTyped)
{
    const QString missing = QString::fromUtf8("/tidak/ada/é.png");
    struct Row {
        const char* name;
        QString line;
        QByteArray expected;  // the line's bytes after its spacing command
    };
    const Row rows[] = {
        {"missing picture", QString::fromUtf8("é[FILEIMG]") + missing + "[ENDIMG]é",
         "\x82" "ERR:" + missing.toUtf8() + "\x82\r\n"},
        {"barcode data", QString::fromUtf8("é[BAR39]é1[ENDBAR]é"),
         "\x82" + hexBytes("1D 68 50 1D 48 02 1D 6B 04") + QString::fromUtf8("é1").toUtf8() + hexBytes("00 0A") + "\x82"},
        {"barcode without its end tag", QString::fromUtf8("é[BAR39]é1"),
         "\x82" + hexBytes("1D 68 50 1D 48 02 1D 6B 04") + QString::fromUtf8("é1").toUtf8() + "\r\n"},
    };
    for (const Row& row : rows) {
        const QByteArray bytes = jobBytes({row.line}, CodePage::Cp437);
        const QByteArray prefix = hexBytes("1B 21 00 1B 74 00 1B 61 00 1B 33 3C");
        EXPECT_EQ(bytes, prefix + row.expected + hexBytes("1B 21 00")) << row.name;
    }
}

// Whatever barcodes the tag table holds, the data of each goes out as typed
// between its own start bytes and the end.
TEST(CodePage, EveryBarcodeTagKeepsItsDataAsTyped)
{
    const QByteArray prefix = hexBytes("1B 21 00 1B 74 00 1B 61 00 1B 33 3C");
    for (const receipt_tags::BarcodeTag& row : receipt_tags::BarcodeTags) {
        const QString tag = latin1View(row.tag);
        const QByteArray start = byteView(row.start).toByteArray();
        EXPECT_EQ(jobBytes({QString::fromUtf8("é") + tag + QString::fromUtf8("é1[ENDBAR]é")}, CodePage::Cp437),
                  prefix + "\x82" + start + QString::fromUtf8("é1").toUtf8() + hexBytes("00 0A") + "\x82" + hexBytes("1B 21 00"))
            << tag.toStdString();
    }
}

TEST(CodePage, PictureWithAnAccentedPathIsFound)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromUtf8("logo é.png"));
    QImage image(8, 1, QImage::Format_RGB32);
    image.fill(Qt::black);
    ASSERT_TRUE(image.save(path, "PNG"));
    const QByteArray bytes = jobBytes({"[FILEIMG]" + path + "[ENDIMG]"}, CodePage::Wpc1252);
    EXPECT_FALSE(bytes.contains("ERR:"));
    EXPECT_TRUE(bytes.contains(hexBytes("1B 2A 21 08 00")));
}

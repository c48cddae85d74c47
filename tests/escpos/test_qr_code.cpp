// QR codes in the receipt: the GS ( k block byte for byte, the module size
// that fits the paper, QRIS checks, and the symbol as a bit image read back by
// a scanner.
#include "error_of.h"
#include "preview/escpos_renderer.h"
#include "hex.h"
#include "escpos/panel_composer.h"
#include "escpos/qr_code.h"
#include "escpos/qris.h"
#include "escpos/receipt.h"
#include "zbar_read.h"

#include <gtest/gtest.h>

namespace {

std::vector<QByteArray> compose(const QStringList& lines, const PrintProfile& profile = {}, StyleFlags flags = {})
{
    MemoryOutput out;
    // The third panel value is the one that the receipt error test sets to 7 and then finds as
    // "panel 7" in the message.
    composePanel({lines, flags, 1}, LineSpacing{}, out, profile);
    return out.writes;
}

// "000201" + fields + "6304" + the CRC: a QRIS of exactly LENGTH characters,
// padded with further merchant account fields to reach it.
QByteArray qris(int length, bool lowerCaseCrc = false)
{
    const auto field = [](const char* tag, const QByteArray& value) {
        // Each field is its tag, then a two-digit length counted in bytes, then the value. The
        // values here are plain ASCII, so bytes and characters agree.
        return QByteArray(tag) + QByteArray::number(value.size()).rightJustified(2, '0') + value;
    };
    QByteArray body = field("00", "01") + field("01", "12")
                      + field("26", field("00", "ID.CO.QRIS.WWW") + field("01", "936009990000000001"))
                      + field("52", "5411") + field("53", "360") + field("58", "ID") + field("59", "TOKO SUMBER REJEKI")
                      + field("60", "JAKARTA");
    // Fields of at most 99 characters, none left shorter than a tag and length.
    for (qsizetype left = length - body.size() - 8; left > 0;) {
        qsizetype chunk = std::min<qsizetype>(left, 103);
        // A remainder of 1 to 3 could not hold a tag and length, so the chunk shrinks by 4. For
        // example, left 105 gives a chunk of 99 and then one of 6.
        if (left - chunk > 0 && left - chunk < 4) chunk -= 4;
        body += field("51", QByteArray(chunk - 4, '7'));
        left -= chunk;
    }
    body += "6304";
    // The CRC covers the body including "6304" and is padded to four hex digits, so 0xABC becomes
    // "0ABC".
    QByteArray crc = QByteArray::number(crc16CcittFalse(body), 16).rightJustified(4, '0');
    crc = lowerCaseCrc ? crc.toLower() : crc.toUpper();
    return body + crc;
}

}  // namespace

TEST(QrBlock, ExampleLineOn58mmByteForByte)
{
    // The writes are: select model 2 (31 41 32 00), module size 8 (31 43 08), level M (31 45 31),
    // store "ABC" with length 3 + 3 = 6 (31 50 30), print (31 51 30), then 0A. All five commands
    // and the 0A are one write.
    EXPECT_EQ(compose({"[QR]ABC[ENDQR]"}),
              writesOf("1B 61 00 | 1B 33 3C | 1D 28 6B 04 00 31 41 32 00  1D 28 6B 03 00 31 43 08"
                       "  1D 28 6B 03 00 31 45 31  1D 28 6B 06 00 31 50 30 41 42 43  1D 28 6B 03 00 31 51 30  0A"
                       " | 1B 21 00"));
}

// 232 bytes need version 11 at level M (version 10 holds 213): 5 dots per
// module on 384 dots, 8 on 576.
TEST(QrBlock, QrisOf232CharactersOnBothPapers)
{
    const QByteArray payload = qris(232);
    ASSERT_EQ(payload.size(), 232);
    ASSERT_EQ(qrisProblem(payload), std::nullopt);
    for (const auto& [paper, size] : {std::pair{PaperDots58mm, "05"}, std::pair{PaperDots80mm, "08"}}) {
        const QByteArray expected = hexBytes("1D 28 6B 04 00 31 41 32 00") + hexBytes("1D 28 6B 03 00 31 43") +
                                    hexBytes(size) + hexBytes("1D 28 6B 03 00 31 45 31") +
                                    hexBytes("1D 28 6B EB 00 31 50 30") + payload +
                                    hexBytes("1D 28 6B 03 00 31 51 30 0A");
        // Index 2 is the code's write, after the alignment and spacing writes. EB 00 is 232 + 3.
        EXPECT_EQ(compose({"[QR]" + QString::fromLatin1(payload) + "[ENDQR]"}, {.paperDots = paper})[2], expected)
            << paper;
    }
}

TEST(QrBlock, StoreLengthTakesTheHighByteForLongData)
{
    const QByteArray data(300, 'a');
    const QByteArray block = qrCommandBlock(data, 3);
    // The first three commands take 9 + 8 + 8 = 25 bytes, so the store header starts at 25.
    EXPECT_EQ(block.mid(25, 8), hexBytes("1D 28 6B 2F 01 31 50 30")) << "300 + 3 = 0x012F";
    // The print command and the final 0A add the last 9 bytes.
    EXPECT_EQ(block.size(), 25 + 8 + 300 + 9);
}

TEST(QrModuleSize, SmallestVersionThenTheLargestModuleThatFits)
{
    // Byte capacity at level M: version 1 holds 14, version 2 26, version 40 2331.
    struct Row {
        int dataBytes;
        int version;
        int size58;
        int size80;
    };
    // The module size is the paper width divided by the symbol width plus 8 quiet modules, capped
    // at 8. For example, 576 / 185 = 3.
    const Row rows[] = {
        {3, 1, 8, 8},        // 384 / 29 = 13, capped at 8
        {14, 1, 8, 8},
        {15, 2, 8, 8},
        {84, 5, 8, 8},       // 37 + 8 = 45: 384 / 45 = 8
        {106, 6, 7, 8},      // 41 + 8 = 49: 7, and 11 capped at 8
        {122, 7, 7, 8},
        {213, 10, 5, 8},     // 57 + 8 = 65: 5 and 8
        {2331, 40, 2, 3},    // 177 + 8 = 185
    };
    for (const Row& row : rows) {
        const auto symbol = encodeQrSymbol(QByteArray(row.dataBytes, 'x'));
        ASSERT_TRUE(symbol) << row.dataBytes;
        EXPECT_EQ(symbol->version, row.version) << row.dataBytes;
        EXPECT_EQ(symbol->size, 17 + 4 * row.version);
        EXPECT_EQ(qrModuleSize(symbol->version, PaperDots58mm), row.size58) << row.dataBytes;
        EXPECT_EQ(qrModuleSize(symbol->version, PaperDots80mm), row.size80) << row.dataBytes;
    }
    EXPECT_FALSE(encodeQrSymbol(QByteArray(2332, 'x'))) << "more than version 40 holds";
    // Version 1 with its quiet zone is 29 modules, so 28 dots leave 0 dots per module.
    EXPECT_EQ(qrModuleSize(1, 28), 0);
    EXPECT_EQ(qrModuleSize(1, 29), 1);
}

TEST(Qris, Crc16CcittFalseCheckValue)
{
    // 29B1 is the standard check value of CRC-16/CCITT-FALSE. An empty input returns the initial
    // value FFFF.
    EXPECT_EQ(crc16CcittFalse("123456789"), 0x29B1);
    EXPECT_EQ(crc16CcittFalse(""), 0xFFFF);
}

TEST(Qris, ChecksBeforePrinting)
{
    const QByteArray good = qris(120);
    const QByteArray body = good.chopped(4);
    const QByteArray crc = good.right(4);
    // The replacement CRC always differs from the real one, even when the real CRC is "0000".
    const QByteArray wrongCrc = crc == "0000" ? "0001" : "0000";
    struct Row {
        const char* name;
        QByteArray payload;
        const char* problem;  // a part of the message; nullptr when sound
    };
    // Each problem text is a fragment that must appear in the message. In the last row, tag 63
    // claims length 05 and one extra character keeps the total consistent, yet the payload is
    // still rejected.
    const Row rows[] = {
        {"good, upper case CRC", good, nullptr},
        {"good, lower case CRC", qris(120, true), nullptr},
        {"wrong CRC names the expected one", body + wrongCrc, crc.constData()},
        {"CRC of the wrong length", body + crc.left(3), "tersisa"},
        {"length beyond the end", "000201" "0199AB", "panjang 99"},
        {"length that is no number", "000201" "01x2AB" + good.right(8), "bukan tag dan panjang dua angka"},
        {"fragment after the last field", good + "12", "terpotong"},
        {"no tag 63 at the end", "000201" "010212" "5802ID", "tag 63"},
        {"tag 63 not last", body + crc + "5802ID", "tag 63"},
        {"tag 63 of length 05", body.chopped(2) + "05" + crc + "0", "tag 63"},
    };
    for (const Row& row : rows) {
        const auto problem = qrisProblem(row.payload);
        if (!row.problem) {
            // value_or prints the unexpected message when the check fails.
            EXPECT_EQ(problem, std::nullopt) << row.name << ": " << problem.value_or("").toStdString();
        } else {
            ASSERT_TRUE(problem) << row.name;
            EXPECT_TRUE(problem->contains(QString::fromUtf8(row.problem))) << row.name << ": " << problem->toStdString();
        }
    }
}

// EMVCo's merchant-presented example with a Chinese merchant name: lengths
// count characters (248 of them, 260 bytes), while the QR store command
// still counts bytes.
TEST(Qris, LengthsCountCharacters)
{
    const QByteArray emvco = QStringLiteral(
        "00020101021229300012D156000000000510A93FO3230Q31280012D15600000001030812345678520441115802CN5914BEST "
        "TRANSPORT6007BEIJING64200002ZH0104\u6700\u4F73\u8FD0\u8F930202\u5317\u4EAC540523.7253031565502016233030412340603***"
        "0708A60086670902ME91320016A0112233449988770708123456786304A13A").toUtf8();
    ASSERT_EQ(QString::fromUtf8(emvco).size(), 248);
    // Six CJK characters of three UTF-8 bytes each make 248 characters into 260 bytes.
    ASSERT_EQ(emvco.size(), 260);
    EXPECT_EQ(qrisProblem(emvco), std::nullopt);

    const QByteArray bytes = qrCodeBytes(emvco, PrintProfile{});
    // 260 + 3 = 263 = 0x107 gives pL 07 and pH 01, counted in bytes.
    const QByteArray store = hexBytes("1D 28 6B") + char((emvco.size() + 3) & 0xFF) + char((emvco.size() + 3) >> 8)
                             + hexBytes("31 50 30") + emvco;
    EXPECT_TRUE(bytes.contains(store));

    // A message about a field quotes whole characters, never half of one.
    const QByteArray cut = emvco.left(emvco.indexOf("0202") + 6);  // ends inside the field after 北京's tag
    const auto problem = qrisProblem(cut);
    ASSERT_TRUE(problem);
    EXPECT_FALSE(problem->contains(QChar::ReplacementCharacter)) << problem->toStdString();
    // 北京 becomes 北 while the length stays 02, so the field claims one character more than it has
    // before the next tag.
    const QByteArray shortName = QByteArray(emvco).replace("0202\xE5\x8C\x97\xE4\xBA\xAC", "0202\xE5\x8C\x97");
    const auto shortProblem = qrisProblem(shortName);
    ASSERT_TRUE(shortProblem);
    EXPECT_FALSE(shortProblem->contains(QChar::ReplacementCharacter)) << shortProblem->toStdString();
}

TEST(QrTag, LineIsSplitAtTheTag)
{
    struct Row {
        const char* name;
        QString line;
        const char* writes;  // after the prologue, up to the closing reset
    };
    // This is the complete block for "ABC". It replaces each "QR" placeholder below, which no hex
    // string in the rows contains.
    const char* abc = "1D 28 6B 04 00 31 41 32 00 1D 28 6B 03 00 31 43 08 1D 28 6B 03 00 31 45 31"
                      " 1D 28 6B 06 00 31 50 30 41 42 43 1D 28 6B 03 00 31 51 30 0A";
    // Text before the code ends with its own 0D 0A. Text after it is a separate write. The line
    // keeps a single spacing command, and only the first pair counts.
    const Row rows[] = {
        {"text before and after", "Bayar[QR]ABC[ENDQR]Terima kasih", "1B 33 3C | 42 61 79 61 72 0D 0A | QR |"
                                                                     " 54 65 72 69 6D 61 20 6B 61 73 69 68 0D 0A"},
        {"text before only", "x[QR]ABC[ENDQR]", "1B 33 3C | 78 0D 0A | QR"},
        {"a second tag stays text", "[QR]ABC[ENDQR][QR]x[ENDQR]",
         "1B 33 3C | QR | 5B 51 52 5D 78 5B 45 4E 44 51 52 5D 0D 0A"},
        {"end tag before the start tag", "[ENDQR]ABC[QR]", "1B 33 3C | 5B 45 4E 44 51 52 5D 41 42 43 5B 51 52 5D 0D 0A"},
        {"no end tag", "[QR]ABC", "1B 33 3C | 5B 51 52 5D 41 42 43 0D 0A"},
        {"lower case", "[qr]ABC[endqr]", "1B 33 3C | 5B 71 72 5D 41 42 43 5B 65 6E 64 71 72 5D 0D 0A"},
    };
    for (const Row& row : rows) {
        QByteArray expected = QByteArray("1B 61 00 | ") + row.writes + " | 1B 21 00";
        expected.replace("QR", abc);
        EXPECT_EQ(compose({row.line}), writesOf(expected.constData())) << row.name;
    }
}

// The data goes out exactly as typed: no line characters, font, picture or
// barcode tags, no character table.
TEST(QrTag, DataIsNeverRewritten)
{
    // The data holds every kind of rewrite the composer knows, plus a non-ASCII character.
    const QString data = QString::fromUtf8("~^[BOLD][FILEIMG]x[ENDIMG][BAR39]1[ENDBAR]é");
    for (const CodePage page : {CodePage::Utf8AsIs, CodePage::Cp437, CodePage::Wpc1252}) {
        const auto writes = compose({"[QR]" + data + "[ENDQR]"}, {.codePage = page});
        // There are four writes: alignment, spacing, the code and the closing reset.
        ASSERT_EQ(writes.size(), 4u);
        // é appears in its UTF-8 bytes even under Cp437 and Wpc1252, ending right before the print
        // command.
        EXPECT_TRUE(writes[2].contains(hexBytes("31 50 30") + data.toUtf8() + hexBytes("1D 28 6B"))) << hexDump(writes[2]).toStdString();
    }
}

TEST(QrTag, CentredPanelCentresTheCode)
{
    const auto writes = compose({"[QR]ABC[ENDQR]"}, {}, {.tengah = true});
    // Centring comes only from the prologue's alignment write. The code's own write starts with
    // the model command.
    EXPECT_EQ(writes[0], hexBytes("1B 61 01"));
    EXPECT_TRUE(writes[2].startsWith(hexBytes("1D 28 6B 04 00 31 41 32 00")));
}

// Nothing of a receipt prints when one of its codes cannot, and the message
// says where and why.
TEST(QrTag, CodeThatCannotPrintStopsTheWholeReceipt)
{
    QByteArray badCrc = qris(100);
    // Flipping the last CRC digit makes the CRC check fail.
    badCrc[badCrc.size() - 1] = badCrc.back() == '0' ? '1' : '0';
    struct Row {
        const char* name;
        QString line;
        PrintProfile profile;
        const char* message;
    };
    // 2332 bytes are one more than version 40 holds. 28 dots are narrower than version 1's 29
    // modules, which gives the module size 0 shown earlier.
    const Row rows[] = {
        {"QRIS with a wrong CRC", "[QR]" + QString::fromLatin1(badCrc) + "[ENDQR]", {}, "seharusnya"},
        {"QRIS with a bad length", "[QR]000201010299[ENDQR]", {}, "QRIS"},
        {"empty code", "a[QR][ENDQR]b", {}, "tanpa isi"},
        {"more than a code holds", "[QR]" + QString(2332, u'x') + "[ENDQR]", {}, "2332 byte"},
        {"wider than the paper", "[QR]ABC[ENDQR]", {.paperDots = 28}, "tidak muat"},
    };
    for (const Row& row : rows) {
        Receipt job;
        job.panels = {{{"Toko"}, {}, 1}, {{"", "ok", row.line}, {}, 7}};
        job.profile = row.profile;
        MemoryOutput out;
        const std::string message = errorOf([&] { writeReceipt(job, out); });
        EXPECT_NE(message.find("panel 7, baris 3"), std::string::npos) << row.name << ": " << message;
        EXPECT_NE(message.find(row.message), std::string::npos) << row.name << ": " << message;
        // Nothing at all is written, not even the first panel, so the codes are checked before any
        // output.
        EXPECT_TRUE(out.all.isEmpty()) << row.name;
    }
}

TEST(QrTag, AsPictureIsReadBackByAScanner)
{
    for (const int paper : {PaperDots58mm, PaperDots80mm}) {
        for (const QByteArray& data : {QByteArray("ABC"), qris(232), QByteArray(600, '7')}) {
            Receipt job;
            job.panels = {{{"[QR]" + QString::fromLatin1(data) + "[ENDQR]"}, {.tengah = true}, 1}};
            job.profile = {.paperDots = paper, .qrAsImage = true};
            MemoryOutput out;
            writeReceipt(job, out);
            // With qrAsImage set, the printer's own QR commands are never used.
            EXPECT_FALSE(out.all.contains(hexBytes("1D 28 6B"))) << "no GS ( k";

            // The output bytes are rendered to paper and decoded, which covers a small, a medium
            // and a large symbol on each paper.
            const QImage paperImage = renderPaper(out.all, paper).image;
            EXPECT_EQ(zbarRead(paperImage), QString::fromLatin1(data)) << paper << " " << data.size();
        }
    }
}

// N dots per module with four white modules on each side.
TEST(QrTag, PictureHasTheModuleSizeAndTheQuietZone)
{
    const QrSymbol symbol = *encodeQrSymbol("ABC");
    const TBitmapData mask = qrDotMask(symbol, 8);
    // Version 1 is 21 modules, plus 4 quiet modules on each side, at 8 dots each: 232 dots.
    ASSERT_EQ(mask.Width, (21 + 8) * 8);
    ASSERT_EQ(mask.Height, mask.Width);
    const auto dot = [&](int x, int y) { return mask.Dots[std::size_t(y) * std::size_t(mask.Width) + std::size_t(x)]; };
    for (int i = 0; i < mask.Width; ++i) {
        EXPECT_EQ(dot(i, 31), 0) << "quiet row above";
        EXPECT_EQ(dot(31, i), 0) << "quiet column left";
        // The quiet zone takes 32 dots per side, so row 200 is the first row below the symbol.
        EXPECT_EQ(dot(i, mask.Width - 32), 0) << "quiet row below";
    }
    // The finder pattern's dark corner module fills 8 x 8 dots.
    for (int y = 32; y < 40; ++y)
        for (int x = 32; x < 40; ++x) EXPECT_EQ(dot(x, y), 1);
    // 58 mm: "ABC" is version 1, 8 dots per module, 232 dots wide.
    const QByteArray bytes = qrCodeBytes("ABC", {.qrAsImage = true});
    // After 1B 33 18 the bit image starts with ESC * 33 and a width of E8 00, which is 232 dots.
    EXPECT_TRUE(bytes.startsWith(hexBytes("1B 33 18 1B 2A 21 E8 00")));
}

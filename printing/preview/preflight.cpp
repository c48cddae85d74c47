/*
 * Builds the warnings a cashier sees before a receipt prints, in the Indonesian the messages use.
 * preflightWarnings checks the pending logo, then walks every panel line by line, carrying the
 * double-width state from one line to the next. Each line first goes through alignRight. A
 * right-aligned line only has its characters checked; any other line is split around its QR tag,
 * and each text part goes to textWarnings. textWarnings checks characters, picture tags, barcode
 * tags and the line's width in printer cells. warningLine turns a warning into the one-line form
 * the window and the command line show.
 */
#include "preview/preflight.h"

#include "preview/barcode_symbology.h"
#include "escpos/code_page.h"
#include "escpos.h"
#include "escpos/line_layout.h"
#include "escpos/qr_code.h"
#include "escpos/receipt_tags.h"
#include "byte_view.h"
#include "escpos/stored_logo.h"
#include "tolvane_error.h"
#include "outside_name.h"

#include <QDir>
#include <QImageReader>
#include <algorithm>
#include <array>
#include <functional>

namespace {

// Named by millimetres when paperOfDots knows the width, else by its dot count.
QString paperName(int paperDots)
{
    if (const auto paper = paperOfDots(paperDots)) return QStringLiteral("kertas %1 mm").arg(paper->millimetres);
    return QStringLiteral("kertas %1 titik").arg(paperDots);
}

// The picture's width from its header; nullopt when it cannot be read (the
// print itself reports that).
std::optional<int> pictureWidth(const QString& path)
{
    QFile file;
    // Only a regular file is opened; anything else, or a failed open, gives nullopt.
    if (!fileFacts(path).regular || openForReading(file, path) != 0) return std::nullopt;
    QImageReader reader(&file);
    // The header, not the file's suffix, picks the decoder.
    reader.setDecideFormatFromContent(true);
    // size() reads only the header, so the picture is never decoded here; a format that cannot
    // tell its size gives an invalid QSize.
    const QSize size = reader.size();
    return size.isValid() ? std::optional<int>(size.width()) : std::nullopt;
}

QString tooWide(const QString& what, int width, int paperDots)
{
    return QStringLiteral("%1 lebar %2 titik, lebih lebar dari %3 (%4 titik); bagian kanannya tidak tercetak")
        .arg(what)
        .arg(width)
        .arg(paperName(paperDots))
        .arg(paperDots);
}

// The characters one by one, comma-separated; blanks and invisible ones by
// their code, which a cashier can look up.
QString characterList(const QString& characters)
{
    QStringList shown;
    for (qsizetype i = 0; i < characters.size(); ++i) {
        // A surrogate pair is shown as one character; a high surrogate at the very end stands
        // alone.
        const qsizetype length = characters[i].isHighSurrogate() && i + 1 < characters.size() ? 2 : 1;
        const QString c = characters.mid(i, length);
        const char32_t code = c.toUcs4().value(0);
        const bool visible = QChar::isPrint(code) && !QChar::isSpace(code);
        // A character that is not shown goes out as four or more uppercase hex digits, e.g. a tab
        // becomes "U+0009".
        shown << (visible ? c : QStringLiteral("U+%1").arg(quint32(code), 4, 16, QLatin1Char('0')).toUpper());
        // Steps over the low surrogate just taken.
        i += length - 1;
    }
    return shown.join(QStringLiteral(", "));
}

using receipt_tags::BarcodeTag;
using receipt_tags::BarcodeTags;
constexpr QByteArrayView BarcodeEnd = byteView(receipt_tags::BarcodeClose);

// Why the printer skips DATA, or nothing when it prints.
std::optional<QString> barcodeProblem(const BarcodeTag& code, QByteArrayView data, int paperDots)
{
    const std::string_view view(data.data(), std::size_t(data.size()));
    const QString shown = QString::fromUtf8(data);
    // When the bars can be made at the starting module width, the only possible problem is a
    // symbol wider than the paper.
    if (const auto bars = barcodeBars(code.symbology, view, BarcodeModuleWidthAtStart)) {
        if (bars->width() <= paperDots) return std::nullopt;
        return QStringLiteral("kode batang %1 \"%2\" lebar %3 titik, lebih lebar dari %4 (%5 titik); printer "
                              "melewatinya")
            .arg(latin1View(code.name), shown)
            .arg(bars->width())
            .arg(paperName(paperDots))
            .arg(paperDots);
    }
    const QString skipped = QStringLiteral("; printer melewatinya");
    // For a tag with no fixed digit count, each distinct character is tried alone at module width
    // 1, and every one that cannot be encoded is listed once. '*' is left out of that test. When
    // all characters pass, the message blames empty data or a '*' inside it.
    if (code.digits == 0) {
        QString bad;
        for (const QChar c : shown)
            if (c != u'*' && !barcodeBars(code.symbology, QString(c).toUtf8().toStdString(), 1) && !bad.contains(c)) bad += c;
        if (!bad.isEmpty())
            return QStringLiteral("kode batang %1 \"%2\" berisi karakter yang tidak dapat dikodekan (%3)")
                       .arg(latin1View(code.name), shown, characterList(bad)) + skipped;
        return QStringLiteral("kode batang %1 \"%2\" tidak sah (kosong, atau \"*\" di tengah data)")
                   .arg(latin1View(code.name), shown) + skipped;
    }
    const bool digitsOnly = std::all_of(view.begin(), view.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!digitsOnly)
        return QStringLiteral("kode batang %1 \"%2\" berisi selain angka").arg(latin1View(code.name), shown) + skipped;
    // Exactly one digit more than needed means a check digit was given and barcodeBars refused it.
    // The right digit is the last character of the text made from the first DIGITS digits, e.g. 12
    // digits plus a wrong 13th; '?' is shown when even that fails.
    if (data.size() == code.digits + 1) {
        const auto right = barcodeBars(code.symbology, view.substr(0, std::size_t(code.digits)), 1);
        const QChar expected = right ? QChar(right->text.back()) : QChar(u'?');
        return QStringLiteral("angka periksa kode batang %1 \"%2\" salah, seharusnya %3")
                   .arg(latin1View(code.name), shown, expected) + skipped;
    }
    // Otherwise the count is wrong, e.g. 11 digits where 12 are needed gives "perlu 12 angka (atau
    // 13 dengan angka periksa), bukan 11".
    return QStringLiteral("kode batang %1 perlu %2 angka (atau %3 dengan angka periksa), bukan %4")
               .arg(latin1View(code.name))
               .arg(code.digits)
               .arg(code.digits + 1)
               .arg(data.size()) + skipped;
}

using Add = std::function<void(const QString&)>;

void characterWarnings(const QString& text, const PrintProfile& profile, const Add& add)
{
    if (const QString bad = unprintableCharacters(tableText(text), profile.codePage); !bad.isEmpty()) {
        // With Utf8AsIs the printer stays on its CP437 table, so the advice is to choose a table
        // rather than to expect "?".
        if (profile.codePage == CodePage::Utf8AsIs)
            add(QStringLiteral("karakter di luar ASCII (%1) tercetak sebagai simbol lain, karena printer memakai "
                               "tabel CP437; pilih Kode karakter di pengaturan printer")
                    .arg(characterList(bad)));
        else
            add(QStringLiteral("karakter %1 tidak ada di tabel %2; printer mencetak \"?\"")
                    .arg(characterList(bad), codePageLabel(profile.codePage)));
    }
}

// Warnings of one line of text (a whole line, or the text around a QR tag).
// DOUBLEWIDTH: whether the panel's double width is in force where it starts.
void textWarnings(const QString& text, bool doubleWidth, const PrintProfile& profile, const Add& add)
{
    const int paper = profile.paperDots;
    characterWarnings(text, profile, add);

    // Works on the bytes the line will send in the profile's code page, so widths are counted as
    // the printer counts them.
    QByteArray bytes = lineBytesBeforeTags(text, profile.codePage);
    if (const auto picture = linePictureOf(bytes)) {
        const QString path = QString::fromUtf8(picture->path);
        if (pictureExists(path)) {
            if (const auto width = pictureWidth(path); width && *width > paper)
                add(tooWide(QStringLiteral("gambar \"%1\"").arg(fullName(path)), *width, paper));
            // An existing picture prints as an image, so its tag is removed and takes no cells in
            // the width count.
            bytes.replace(picture->tagged, QByteArray());
        } else if (bytes.contains(picture->tagged)) {
            add(QStringLiteral("gambar \"%1\" tidak ada; printer mencetak \"ERR:%2\"").arg(fullName(path), path));
            // A missing picture's tag is replaced by the text the printer prints instead, so that
            // text counts toward the line's width.
            bytes.replace(picture->tagged, "ERR:" + picture->path);
        }
    }

    // Barcodes in the order they stand; the text between them is what prints
    // as lines.
    QByteArrayList pieces;
    qsizetype from = 0;
    // Where each tag is next found; looked for again only once passed, so a
    // long line is read a few times, not once per tag.
    std::array<qsizetype, std::size(BarcodeTags)> found{};
    for (std::size_t i = 0; i < found.size(); ++i) found[i] = bytes.indexOf(byteView(BarcodeTags[i].tag));
    while (true) {
        const BarcodeTag* next = nullptr;
        qsizetype at = -1;
        for (std::size_t i = 0; i < found.size(); ++i) {
            // A tag is searched for again only once its last hit lies before FROM, i.e. inside a
            // barcode already read.
            if (found[i] >= 0 && found[i] < from) found[i] = bytes.indexOf(byteView(BarcodeTags[i].tag), from);
            // The earliest tag wins; with strict <, a tie goes to the tag listed first in
            // BarcodeTags.
            if (found[i] >= 0 && (at < 0 || found[i] < at)) at = found[i], next = &BarcodeTags[i];
        }
        if (!next) break;
        pieces << bytes.mid(from, at - from);
        const qsizetype dataStart = at + qsizetype(next->tag.size());
        const qsizetype end = bytes.indexOf(BarcodeEnd, dataStart);
        // Without [ENDBAR], the rest of the line is the data and the scan ends after it.
        const QByteArray data = bytes.mid(dataStart, end < 0 ? -1 : end - dataStart);
        if (end < 0)
            add(QStringLiteral("kode batang %1 tanpa [ENDBAR]; printer membaca sisa struk sebagai datanya")
                    .arg(latin1View(next->name)));
        else if (const auto problem = barcodeProblem(*next, data, paper))
            add(*problem);
        from = end < 0 ? bytes.size() : end + BarcodeEnd.size();
    }
    pieces << bytes.mid(from);

    // Counted as the printer counts: the font tags are ESC ! n now and take
    // no room, nor does an end tag without its barcode.
    const bool wideAtStart = doubleWidth;
    int widest = 0;
    for (QByteArray& piece : pieces) {
        piece.replace(BarcodeEnd, QByteArray());
        widest = std::max(widest, cellsOf(piece, doubleWidth));
    }
    // Told in the characters of the line's start: double-width ones in Gemuk.
    const int s = wideAtStart ? 2 : 1;
    const int perLine = lineCells(paper);
    if (widest > perLine)
        add(QStringLiteral("baris %1 karakter, lebih dari %2 yang muat di %3%4; printer melanjutkan sisanya di baris "
                           "berikutnya")
                .arg((widest + s - 1) / s)
                .arg(perLine / s)
                .arg(paperName(paper), wideAtStart ? QStringLiteral(" dengan Gemuk") : QString()));
}

}  // namespace

std::vector<PreflightWarning> preflightWarnings(const Receipt& receipt)
{
    std::vector<PreflightWarning> warnings;
    const int paper = receipt.profile.paperDots;
    if (receipt.pendingLogo)
        if (const auto width = pictureWidth(*receipt.pendingLogo); width && *width > paper)
            warnings.push_back({0, 0, tooWide(QStringLiteral("logo \"%1\"").arg(fullName(*receipt.pendingLogo)), *width, paper)});
    // Checked only when the profile stored a logo hash. A logo kept in another printer is reported
    // instead of any change of picture.
    if (receipt.pendingLogo && !receipt.profile.storedLogo.hash.isEmpty()) {
        if (receipt.profile.storedLogo.otherPrinter)
            warnings.push_back({0, 0, StoredLogoInOtherPrinterWarning});
        else if (!storedLogoMatches(receipt.profile.storedLogo, *receipt.pendingLogo))
            warnings.push_back({0, 0, StoredLogoChangedWarning});
    }

    for (const PanelContent& panel : receipt.panels) {
        // Double width starts from the panel's flag and then follows the tags of each line into
        // the next.
        bool doubleWidth = panel.flags.gemuk;
        for (qsizetype i = 0; i < panel.lines.size(); ++i) {
            // Lines are numbered from 1 for the warning.
            const Add add = [&](const QString& text) { warnings.push_back({panel.number, int(i + 1), text}); };
            const RightAligned aligned = alignRight(panel.lines.at(i), doubleWidth, receipt.profile);
            for (const QString& warning : aligned.warnings) add(warning);
            const QString& line = aligned.line;
            // The state at the line's start, kept before keepsDoubleWidth moves it on for the next
            // line.
            const bool wide = doubleWidth;
            doubleWidth = keepsDoubleWidth(line, doubleWidth);
            // An aligned line fits by its making, or its warning says why not.
            if (aligned.bytes) {
                // The right-align tag is removed so that it is not checked as a character.
                characterWarnings(tableText(line).remove(RightAlignTag), receipt.profile, add);
                continue;
            }
            const std::optional<QrTag> qr = findQrTag(line);
            if (!qr) {
                if (!line.isEmpty()) textWarnings(line, wide, receipt.profile, add);
                continue;
            }
            if (!qr->before.isEmpty()) textWarnings(qr->before, wide, receipt.profile, add);
            // A QR problem stops the whole receipt from printing, which the message says.
            if (const auto problem = qrProblem(qr->data, paper))
                add(QStringLiteral("%1; struk tidak dapat dicetak").arg(*problem));
            // The text after a QR tag starts with the width state that the text before it leaves.
            if (!qr->after.isEmpty()) textWarnings(qr->after, keepsDoubleWidth(qr->before, wide), receipt.profile, add);
        }
    }
    // Whole-receipt warnings come after every panel's, in this order: empty receipt, hidden
    // panels, then no cut and no feed.
    if (isEmptyReceipt(receipt)) warnings.push_back({ReceiptEndPanel, 0, EmptyReceiptWarning});
    for (const int panel : receipt.hiddenWithText) warnings.push_back({panel, 0, HiddenPanelWarning});
    if (!receipt.autoCut && receipt.profile.endFeedLines == 0) warnings.push_back({ReceiptEndPanel, 0, NoEndFeedWarning});
    return warnings;
}

QString warningLine(const PreflightWarning& warning)
{
    // ReceiptEndPanel is tested first, so its text goes out with no prefix.
    if (warning.panel == ReceiptEndPanel) return warning.text;
    if (warning.panel == 0) return QStringLiteral("logo: %1").arg(warning.text);
    if (warning.line == 0) return QStringLiteral("panel %1 %2").arg(warning.panel).arg(warning.text);
    return QStringLiteral("panel %1, baris %2: %3").arg(warning.panel).arg(warning.line).arg(warning.text);
}

#include "escpos/panel_composer.h"

#include "escpos/bitmap_encoder.h"
#include "escpos/code_page.h"
#include "escpos.h"
#include "escpos/line_layout.h"
#include "escpos/qr_code.h"
#include "escpos/receipt_tags.h"
#include "byte_view.h"
#include "tolvane_error.h"
#include "outside_name.h"

#include <QRegularExpression>

namespace {

namespace tags = receipt_tags;


// The user's own spacing.
std::int32_t customSpacingValue(const QString& text)
{
    if (const auto value = strictDecimal(text)) return *value;
    throw TolvaneError(QStringLiteral("Nilai spasi baris \"%1\" bukan bilangan bulat yang sah.").arg(visibleText(text)));
}

std::uint8_t spacingDots(const LineSpacing& spacing)
{
    switch (spacing.item) {
    case SpacingChoice::Dots0: return 1;  // ESC 3 0 is never sent: 0 dots means 1
    case SpacingChoice::Dots30: return 30;
    case SpacingChoice::Dots60: return 60;
    case SpacingChoice::Dots90: return 90;
    case SpacingChoice::Custom: return std::uint8_t(customSpacingValue(spacing.customValue) & 0xFF);
    case SpacingChoice::None: break;
    }
    return 60;
}

void writePrologue(const StyleFlags& flags, RawOutput& out)
{
    std::uint8_t mode = 0;
    if (flags.tebal) mode |= escpos::ModeEmphasised;
    if (flags.tinggi) mode |= escpos::ModeDoubleHeight;
    if (flags.gemuk) mode |= escpos::ModeDoubleWidth;
    if (mode != 0) out.write(QByteArray::fromStdString(escpos::printMode(mode)));
    if (flags.garisBawah) out.write(byteView(escpos::UnderlineOn));
    out.write(byteView(flags.tengah ? escpos::JustifyCentre : escpos::JustifyLeft));
}

// The single and double lines of the printer's table, then the font tags.
void replaceCharactersAndFontTags(QByteArray& STRTOPRINT, CodePage page)
{
    STRTOPRINT.replace('~', singleLineByte(page));
    STRTOPRINT.replace('^', doubleLineByte(page));
    for (const tags::ReplacedTag& row : tags::ReplacedTags) STRTOPRINT.replace(byteView(row.tag), byteView(row.bytes));
}

constexpr QLatin1StringView FileTag = latin1View(tags::PictureOpen);
constexpr QLatin1StringView EndImageTag = latin1View(tags::PictureClose);
constexpr QLatin1StringView BarcodeEndTag = latin1View(tags::BarcodeClose);
constexpr QLatin1StringView QrOpenTag = latin1View(tags::QrOpen);
constexpr QLatin1StringView QrCloseTag = latin1View(tags::QrClose);

// Which characters of TEXT stay as typed: every "[FILEIMG]path[ENDIMG]" of
// the line's picture path, and barcode data up to its "[ENDBAR]". The tags
// are ASCII, so their places are the same before and after the
// replacements.
std::vector<bool> keptAsTyped(const QString& text)
{
    std::vector<bool> kept(std::size_t(text.size()), false);
    const auto keep = [&](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to; ++i) kept[std::size_t(i)] = true;
    };
    const qsizetype end = text.indexOf(EndImageTag);
    const qsizetype file = text.indexOf(FileTag);
    if (end >= 0 && file >= 0 && file + FileTag.size() < end) {
        const QString tagged = text.mid(file, end + EndImageTag.size() - file);
        for (qsizetype at = text.indexOf(tagged); at >= 0; at = text.indexOf(tagged, at + tagged.size()))
            keep(at, at + tagged.size());
    }
    // A tag inside another one's data is kept with it, so each search goes on
    // after the data: one pass over the line per tag, however many tags.
    for (const tags::BarcodeTag& row : tags::BarcodeTags) {
        const QLatin1StringView tag = latin1View(row.tag);
        for (qsizetype at = text.indexOf(tag); at >= 0;) {
            const qsizetype dataEnd = text.indexOf(BarcodeEndTag, at + tag.size());
            keep(at + tag.size(), dataEnd < 0 ? text.size() : dataEnd);
            at = dataEnd < 0 ? -1 : text.indexOf(tag, dataEnd);
        }
    }
    return kept;
}

// Calls F(run, keptAsTyped) for each run of TEXT.
template <typename F>
void forEachRun(const QString& text, F&& f)
{
    const std::vector<bool> kept = keptAsTyped(text);
    for (qsizetype start = 0; start < text.size();) {
        qsizetype end = start;
        while (end < text.size() && kept[std::size_t(end)] == kept[std::size_t(start)]) ++end;
        f(QStringView(text).sliced(start, end - start), bool(kept[std::size_t(start)]));
        start = end;
    }
}

// The first "[FILEIMG]"..."[ENDIMG]" pair of the line: the picture is written
// at once and its tags leave the line, or the tags become "ERR:" and the path.
void resolvePictureTag(QByteArray& STRTOPRINT, RawOutput& out, PictureCache* pictures)
{
    const auto tag = linePictureOf(STRTOPRINT);
    if (!tag) return;
    const QString path = QString::fromUtf8(tag->path);
    if (pictureExists(path)) {
        if (!pictures) {
            out.write(ESCPOSPrintBitmap()->RenderBitmap(path));
        } else {
            auto cached = pictures->find(path);
            if (cached == pictures->end()) cached = pictures->emplace(path, ESCPOSPrintBitmap()->RenderBitmap(path)).first;
            out.write(cached->second);
        }
        STRTOPRINT.replace(tag->tagged, QByteArray());
    } else {
        STRTOPRINT.replace(tag->tagged, "ERR:" + tag->path);
    }
}

void replaceBarcodeTags(QByteArray& STRTOPRINT)
{
    for (const tags::BarcodeTag& row : tags::BarcodeTags) STRTOPRINT.replace(byteView(row.tag), byteView(row.start));
    STRTOPRINT.replace(byteView(tags::BarcodeClose), byteView(tags::BarcodeCloseBytes));
}

// Text of a line (all of it, or the part before or after a QR tag).
void writeText(const QString& text, CodePage page, RawOutput& out, PictureCache* pictures)
{
    QByteArray STRTOPRINT = lineBytesBeforeTags(text, page);
    resolvePictureTag(STRTOPRINT, out, pictures);
    const bool ADABARCODE = STRTOPRINT.contains(byteView(tags::BarcodeClose));
    replaceBarcodeTags(STRTOPRINT);
    // The barcode end tag already feeds the line.
    if (!ADABARCODE) STRTOPRINT.append(byteView(escpos::LineEnd));
    out.write(STRTOPRINT);
}

QString qrPlaceMessage(int panel, qsizetype line, const QString& problem)
{
    return QStringLiteral("Kode QR di panel %1, baris %2 tidak dapat dicetak: %3").arg(panel).arg(line).arg(problem);
}

// A line with a QR tag is split: the text before as a line of its own, the
// code, the text after as another line. DOUBLEWIDTH: whether the panel's
// double width is still in force when the line starts.
void writeLine(const QString& typed, bool doubleWidth, const LineSpacing& spacing, const PrintProfile& profile,
               RawOutput& out, int panel, qsizetype lineNumber, PictureCache* pictures)
{
    out.write(lineSpacingCommand(spacing));
    if (typed.isEmpty()) return;  // an empty line feeds no paper

    const RightAligned aligned = alignRight(typed, doubleWidth, profile);
    if (aligned.bytes) return out.write(*aligned.bytes);
    const QString& line = aligned.line;
    const std::optional<QrTag> qr = findQrTag(line);
    if (!qr) return writeText(line, profile.codePage, out, pictures);
    if (!qr->before.isEmpty()) writeText(qr->before, profile.codePage, out, pictures);
    try {
        out.write(qrCodeBytes(qr->data, profile));
    } catch (const TolvaneError& e) {
        throw TolvaneError(qrPlaceMessage(panel, lineNumber, e.message()));
    }
    if (!qr->after.isEmpty()) writeText(qr->after, profile.codePage, out, pictures);
}

}  // namespace

QStringList panelLines(const QString& memoText)
{
    if (memoText.isEmpty()) return {};
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    return memoText.split(lineBreak);
}

std::optional<std::int32_t> strictDecimal(const QString& text)
{
    static const QRegularExpression Decimal(QStringLiteral("\\A[+-]?[0-9]+\\z"));
    bool ok = false;
    const int value = text.toInt(&ok, 10);  // out of the 32-bit range is not ok either
    if (!ok || !Decimal.match(text).hasMatch()) return std::nullopt;
    return value;
}

QByteArray lineSpacingCommand(const LineSpacing& spacing)
{
    return QByteArray::fromStdString(escpos::lineSpacing(spacingDots(spacing)));
}

void composePanel(const PanelContent& panel, const LineSpacing& spacing, RawOutput& out, const PrintProfile& profile,
                  PictureCache* pictures)
{
    writePrologue(panel.flags, out);
    // A qsizetype index: every line of a panel prints, however many it has.
    bool doubleWidth = panel.flags.gemuk;
    for (qsizetype RM = 0; RM < panel.lines.size(); ++RM) {
        try {
            writeLine(panel.lines.at(RM), doubleWidth, spacing, profile, out, panel.number, RM + 1, pictures);
        } catch (const ReceiptTooLargeError& e) {
            throw ReceiptTooLargeError(QStringLiteral("%1 (panel %2, baris %3)").arg(e.message()).arg(panel.number).arg(RM + 1));
        } catch (OutOfMemoryAt& e) {
            e.panel = panel.number;
            e.line = RM + 1;
            throw;
        } catch (const std::bad_alloc&) {
            throw OutOfMemoryAt({}, panel.number, RM + 1);
        }
        doubleWidth = keepsDoubleWidth(panel.lines.at(RM), doubleWidth);
    }
    out.write(byteView(escpos::PrintModeReset));
}

std::optional<QrTag> findQrTag(const QString& line)
{
    const qsizetype open = line.indexOf(QrOpenTag);
    if (open < 0) return std::nullopt;
    const qsizetype dataStart = open + QrOpenTag.size();
    const qsizetype close = line.indexOf(QrCloseTag, dataStart);
    if (close < 0) return std::nullopt;
    return QrTag{line.left(open), line.mid(dataStart, close - dataStart).toUtf8(), line.mid(close + QrCloseTag.size())};
}

void checkQrTags(const std::vector<PanelContent>& panels, const PrintProfile& profile)
{
    for (const PanelContent& panel : panels)
        for (qsizetype i = 0; i < panel.lines.size(); ++i)
            if (const auto qr = findQrTag(panel.lines.at(i)))
                if (const auto problem = qrProblem(qr->data, profile.paperDots))
                    throw TolvaneError(qrPlaceMessage(panel.number, i + 1, *problem));
}

QByteArray lineBytesBeforeTags(const QString& text, CodePage page)
{
    QByteArray STRTOPRINT;
    if (page == CodePage::Utf8AsIs) {
        STRTOPRINT = text.toUtf8();
    } else {
        STRTOPRINT.reserve(text.size());
        forEachRun(text, [&](QStringView run, bool asTyped) { STRTOPRINT += asTyped ? run.toUtf8() : toCodePage(run, page); });
    }
    replaceCharactersAndFontTags(STRTOPRINT, page);
    return STRTOPRINT;
}

bool holdsBarcodePictureOrQr(const QString& line)
{
    if (line.contains(FileTag) || line.contains(EndImageTag) || line.contains(BarcodeEndTag) || findQrTag(line))
        return true;
    for (const tags::BarcodeTag& row : tags::BarcodeTags)
        if (line.contains(latin1View(row.tag))) return true;
    return false;
}

QString tableText(const QString& text)
{
    QString result;
    forEachRun(text, [&](QStringView run, bool asTyped) {
        if (!asTyped) result += run;
    });
    return result;
}

std::optional<LinePicture> linePictureOf(const QByteArray& STRTOPRINT)
{
    constexpr QByteArrayView fileTag = byteView(receipt_tags::PictureOpen);
    constexpr QByteArrayView endTag = byteView(receipt_tags::PictureClose);
    const qsizetype POS2 = STRTOPRINT.indexOf(endTag) + 1;  // 1-based, 0 when absent
    if (POS2 == 0) return std::nullopt;
    const qsizetype POS1 = STRTOPRINT.indexOf(fileTag) + 1;
    QByteArray STRIMGFILE;
    if (POS1 > 0) {
        const qsizetype count = POS2 - POS1 - fileTag.size();
        if (count > 0) STRIMGFILE = STRTOPRINT.mid(POS1 - 1 + fileTag.size(), count);
    }
    return LinePicture{STRIMGFILE, fileTag.toByteArray() + STRIMGFILE + endTag.toByteArray()};
}

// Only a regular file counts: a folder, FIFO or device would make the encoder
// fail or block, so those print as a missing picture.
bool pictureExists(const QString& path)
{
    return !path.isEmpty() && fileFacts(path).regular;
}

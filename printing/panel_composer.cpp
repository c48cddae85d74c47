#include "panel_composer.h"

#include "bitmap_encoder.h"
#include "escpos.h"
#include "tolvane_error.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {

QByteArrayView view(std::string_view command) { return {command.data(), qsizetype(command.size())}; }
QByteArray bytes(std::string_view command) { return {command.data(), qsizetype(command.size())}; }

// The user's own spacing.
std::int32_t customSpacingValue(const QString& text)
{
    if (const auto value = strictDecimal(text)) return *value;
    throw TolvaneError(QStringLiteral("Nilai spasi baris \"%1\" bukan bilangan bulat yang sah.").arg(text));
}

std::uint8_t spacingDots(const LineSpacing& spacing)
{
    switch (spacing.item) {
    case SpacingItem::Dots0: return 1;  // ESC 3 0 is never sent: 0 dots means 1
    case SpacingItem::Dots30: return 30;
    case SpacingItem::Dots60: return 60;
    case SpacingItem::Dots90: return 90;
    case SpacingItem::Custom: return std::uint8_t(customSpacingValue(spacing.customText) & 0xFF);
    case SpacingItem::None: break;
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
    if (flags.garisBawah) out.write(view(escpos::UnderlineOn));
    out.write(view(flags.tengah ? escpos::JustifyCentre : escpos::JustifyLeft));
}

// The box-drawing characters of the printer's code page 437, then the font tags.
void replaceCharactersAndFontTags(QByteArray& STRTOPRINT)
{
    STRTOPRINT.replace('~', char(0xC4));  // single horizontal line
    STRTOPRINT.replace('^', char(0xCD));  // double horizontal line
    STRTOPRINT.replace("[HIGFO]", bytes(escpos::PrintModeDoubleHeight));
    STRTOPRINT.replace("[ENDFO]", bytes(escpos::PrintModeReset));
    STRTOPRINT.replace("[BOLD]", bytes(escpos::PrintModeEmphasised));
    STRTOPRINT.replace("[ENDBO]", bytes(escpos::PrintModeReset));
}

// Only a regular file counts: a folder, FIFO or device would make the encoder
// fail or block, so those print as a missing picture.
bool pictureExists(const QString& path)
{
    if (path.isEmpty()) return false;
    const QFileInfo info(path);
    return info.exists() && info.isFile();
}

// The first "[FILEIMG]"..."[ENDIMG]" pair of the line: the picture is written
// at once and its tags leave the line, or the tags become "ERR:" and the path.
void resolvePictureTag(QByteArray& STRTOPRINT, RawOutput& out)
{
    static constexpr QByteArrayView fileTag = "[FILEIMG]";
    static constexpr QByteArrayView endTag = "[ENDIMG]";
    const qsizetype POS2 = STRTOPRINT.indexOf(endTag) + 1;  // 1-based, 0 when absent
    if (POS2 == 0) return;
    const qsizetype POS1 = STRTOPRINT.indexOf(fileTag) + 1;
    QByteArray STRIMGFILE;
    if (POS1 > 0) {
        const qsizetype count = POS2 - POS1 - fileTag.size();
        if (count > 0) STRIMGFILE = STRTOPRINT.mid(POS1 - 1 + fileTag.size(), count);
    }
    const QByteArray tagged = fileTag.toByteArray() + STRIMGFILE + endTag.toByteArray();
    const QString path = QString::fromUtf8(STRIMGFILE);
    if (pictureExists(path)) {
        out.write(ESCPOSPrintBitmap()->RenderBitmap(path));
        STRTOPRINT.replace(tagged, QByteArray());
    } else {
        STRTOPRINT.replace(tagged, "ERR:" + STRIMGFILE);
    }
}

void replaceBarcodeTags(QByteArray& STRTOPRINT)
{
    STRTOPRINT.replace("[BARUPCA]", bytes(escpos::BarcodeUpcAStart));
    STRTOPRINT.replace("[BAR39]", bytes(escpos::BarcodeCode39Start));
    STRTOPRINT.replace("[BAREAN13]", bytes(escpos::BarcodeEan13Start));
    STRTOPRINT.replace("[BAREAN8]", bytes(escpos::BarcodeEan8Start));
    STRTOPRINT.replace("[ENDBAR]", bytes(escpos::BarcodeEnd));
}

void writeLine(const QString& line, const LineSpacing& spacing, RawOutput& out)
{
    out.write(lineSpacingCommand(spacing));
    if (line.isEmpty()) return;  // an empty line feeds no paper

    QByteArray STRTOPRINT = line.toUtf8();
    replaceCharactersAndFontTags(STRTOPRINT);
    resolvePictureTag(STRTOPRINT, out);
    const bool ADABARCODE = STRTOPRINT.contains("[ENDBAR]");
    replaceBarcodeTags(STRTOPRINT);
    // The barcode end tag already feeds the line.
    if (!ADABARCODE) STRTOPRINT.append(view(escpos::LineEnd));
    out.write(STRTOPRINT);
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

void composePanel(const PanelContent& panel, const LineSpacing& spacing, RawOutput& out)
{
    writePrologue(panel.flags, out);
    // A qsizetype index: every line of a panel prints, however many it has.
    for (qsizetype RM = 0; RM < panel.lines.size(); ++RM) writeLine(panel.lines.at(RM), spacing, out);
    out.write(view(escpos::PrintModeReset));
}

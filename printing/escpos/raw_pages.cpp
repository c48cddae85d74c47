#include "escpos/raw_pages.h"

#include "escpos/bitmap_encoder.h"
#include "escpos.h"

#include <algorithm>

namespace {

void append(QByteArray& bytes, std::string_view command) { bytes.append(command.data(), qsizetype(command.size())); }

}  // namespace

QByteArray drawerKick(const CashDrawer& drawer)
{
    if (drawer.pin == DrawerPin::None) return {};
    // Units of 2 ms, as the printer counts them: 2 to 510 ms.
    const auto units = [](int ms) { return char(std::clamp(ms / 2, 1, 255)); };
    QByteArray bytes;
    append(bytes, escpos::DrawerKickPrefix);
    bytes += char(drawer.pin == DrawerPin::Pin2 ? escpos::DrawerPin2 : escpos::DrawerPin5);
    bytes += units(drawer.onMs);
    bytes += units(drawer.offMs);
    return bytes;
}

bool kicksAfterReceipt(const PrintProfile& profile)
{
    return profile.kickAfterReceipt && profile.drawer.pin != DrawerPin::None;
}

QByteArray endFeed(int lines)
{
    if (lines <= 0) return {};
    return QByteArray::fromStdString(escpos::feedLines(std::uint8_t(std::min(lines, 255))));
}

QByteArray printerTestReceipt(const QString& printer, const QDateTime& when)
{
    QByteArray bytes;
    append(bytes, escpos::Initialise);
    append(bytes, escpos::JustifyCentre);
    append(bytes, escpos::PrintModeEmphasised);
    bytes += "Tes printer Tolvane";
    append(bytes, escpos::LineEnd);
    append(bytes, escpos::PrintModeReset);
    bytes += printer.toUtf8();
    append(bytes, escpos::LineEnd);
    bytes += when.toString(QStringLiteral("dd-MM-yyyy HH:mm:ss")).toUtf8();
    append(bytes, escpos::LineEnd);
    append(bytes, escpos::JustifyLeft);
    append(bytes, escpos::PartialCutAfterFeed);
    return bytes;
}

QByteArray rawPicturePage(const QImage& picture, int paperDots, bool autoCut, int feedLines)
{
    // Lines from the print head to the tear bar on common receipt printers.
    constexpr int PastTearBar = 4;
    const QImage onPaper = picture.width() > paperDots ? picture.copy(0, 0, paperDots, picture.height()) : picture;
    QByteArray bytes;
    append(bytes, escpos::Initialise);
    append(bytes, escpos::JustifyCentre);
    bytes += encodeBitImage(dotMask(onPaper));
    append(bytes, escpos::JustifyLeft);
    if (autoCut) append(bytes, escpos::PartialCutAfterFeed);
    else bytes += endFeed(std::max(PastTearBar, feedLines));
    return bytes;
}

/*
 * Builds whole ESC/POS byte sequences outside the receipt composer: the cash-drawer kick, the
 * end-of-job feed, the printer test receipt and the raw picture page. Each function takes plain
 * values and returns its bytes with no shared state. receiptKick reuses drawerKick, and
 * rawPicturePage reuses endFeed when it does not cut.
 */
#include "escpos/raw_pages.h"

#include "byte_view.h"
#include "escpos/bitmap_encoder.h"
#include "escpos.h"

#include <algorithm>

QByteArray drawerKick(const CashDrawer& drawer)
{
    if (drawer.pin == DrawerPin::None) return {};
    // Units of 2 ms, as the printer counts them: 2 to 510 ms.
    const auto units = [](int ms) { return char(std::clamp(ms / 2, 1, 255)); };
    QByteArray bytes;
    bytes += byteView(escpos::DrawerKickPrefix);
    // Any pin other than None and Pin2 selects pin 5.
    bytes += char(drawer.pin == DrawerPin::Pin2 ? escpos::DrawerPin2 : escpos::DrawerPin5);
    bytes += units(drawer.onMs);
    bytes += units(drawer.offMs);
    return bytes;
}

QByteArray receiptKick(const PrintProfile& profile)
{
    return profile.kickAfterReceipt ? drawerKick(profile.drawer) : QByteArray();
}

QByteArray endFeed(int lines)
{
    if (lines <= 0) return {};
    // ESC d takes one byte, so 300 lines are sent as 255.
    return QByteArray::fromStdString(escpos::feedLines(std::uint8_t(std::min(lines, 255))));
}

QByteArray printerTestReceipt(const QString& printer, const QDateTime& when)
{
    QByteArray bytes;
    bytes += byteView(escpos::Initialise);
    bytes += byteView(escpos::JustifyCentre);
    bytes += byteView(escpos::PrintModeEmphasised);
    bytes += "Tes printer Tolvane";
    bytes += byteView(escpos::LineEnd);
    bytes += byteView(escpos::PrintModeReset);
    bytes += printer.toUtf8();
    bytes += byteView(escpos::LineEnd);
    bytes += when.toString(QStringLiteral("dd-MM-yyyy HH:mm:ss")).toUtf8();
    bytes += byteView(escpos::LineEnd);
    bytes += byteView(escpos::JustifyLeft);
    // The test receipt always ends with the cut, whatever the profile's auto-cut setting.
    bytes += byteView(escpos::PartialCutAfterFeed);
    return bytes;
}

QByteArray rawPicturePage(const QImage& picture, int paperDots, bool autoCut, int feedLines)
{
    // Lines from the print head to the tear bar on common receipt printers.
    constexpr int PastTearBar = 4;
    // Cropping keeps the full height and the leftmost columns. A narrower picture is left as is
    // and centred.
    const QImage onPaper = picture.width() > paperDots ? picture.copy(0, 0, paperDots, picture.height()) : picture;
    QByteArray bytes;
    bytes += byteView(escpos::Initialise);
    bytes += byteView(escpos::JustifyCentre);
    bytes += encodeBitImage(dotMask(onPaper));
    bytes += byteView(escpos::JustifyLeft);
    if (autoCut) bytes += byteView(escpos::PartialCutAfterFeed);
    else bytes += endFeed(std::max(PastTearBar, feedLines));
    return bytes;
}

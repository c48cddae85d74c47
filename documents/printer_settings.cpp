#include "documents/printer_settings.h"

#include "tolvane_error.h"

#include <QSettings>
#include <QUrl>
#include <algorithm>
#include <array>
#include <utility>

namespace {

// The program's own settings file; XDG_CONFIG_HOME decides where it lies.
QSettings settingsFile()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("tolvane"), QStringLiteral("tolvane"));
}

const QString PaperDotsKey = QStringLiteral("paperDots");
const QString CodePageKey = QStringLiteral("codePage");
const QString QrAsImageKey = QStringLiteral("qrAsImage");
const QString StatusRepliesKey = QStringLiteral("statusReplies");
const QString SerialBaudKey = QStringLiteral("baudRate");
const QString DrawerPinKey = QStringLiteral("drawerPin");
const QString DrawerOnKey = QStringLiteral("drawerOnMs");
const QString DrawerOffKey = QStringLiteral("drawerOffMs");
const QString DrawerAfterReceiptKey = QStringLiteral("drawerAfterReceipt");
const QString DrawerSensorInvertedKey = QStringLiteral("drawerSensorInverted");
const QString EndFeedLinesKey = QStringLiteral("endFeedLines");
const QString LogoCentredKey = QStringLiteral("logoCentred");
constexpr int MinDrawerPulseMs = 2;
constexpr int MaxDrawerPulseMs = 510;
constexpr int SerialBauds[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

constexpr std::array<std::pair<CodePage, const char*>, 4> CodePageNames{{
    {CodePage::Utf8AsIs, "utf8"},
    {CodePage::Cp437, "437"},
    {CodePage::Cp858, "858"},
    {CodePage::Wpc1252, "1252"},
}};

constexpr std::array<std::pair<DrawerPin, const char*>, 3> DrawerPinNames{{
    {DrawerPin::None, "none"},
    {DrawerPin::Pin2, "2"},
    {DrawerPin::Pin5, "5"},
}};

// A pulse time as the printer takes it: 2 to 510 ms in steps of 2.
int pulseMs(const QVariant& value)
{
    bool ok = false;
    const int ms = value.toInt(&ok);
    if (!ok || ms < MinDrawerPulseMs || ms > MaxDrawerPulseMs) return DefaultDrawerPulseMs;
    return ms - ms % 2;
}

constexpr std::array<std::pair<StatusReplies, const char*>, 3> StatusRepliesNames{{
    {StatusReplies::Unknown, "unknown"},
    {StatusReplies::Answers, "answers"},
    {StatusReplies::Off, "off"},
}};

template <typename Enum, std::size_t N>
std::optional<Enum> fromName(const std::array<std::pair<Enum, const char*>, N>& names, const QString& text)
{
    for (const auto& [value, name] : names)
        if (text == QLatin1String(name)) return value;
    return std::nullopt;
}

template <typename Enum, std::size_t N>
QString toName(const std::array<std::pair<Enum, const char*>, N>& names, Enum value)
{
    for (const auto& [v, name] : names)
        if (v == value) return QLatin1String(name);
    return {};
}

}  // namespace

QString codePageName(CodePage page) { return toName(CodePageNames, page); }
std::optional<CodePage> codePageFromName(const QString& name) { return fromName(CodePageNames, name); }

QString drawerPinName(DrawerPin pin) { return toName(DrawerPinNames, pin); }
std::optional<DrawerPin> drawerPinFromName(const QString& name) { return fromName(DrawerPinNames, name); }

QString printerSettingsGroup(const QString& printer)
{
    // "socket://kasir" and "socket://kasir:9100" are one printer.
    QString name = printer;
    try {
        name = normalisedPrinterName(printer);
    } catch (const TolvaneError&) {
        // Not a printer name that can print; its group is its text.
    }
    return QString::fromLatin1(QUrl::toPercentEncoding(name));
}

PrinterSettings loadPrinterSettings(const QString& printer)
{
    PrinterSettings result;
    QSettings file = settingsFile();
    file.beginGroup(printerSettingsGroup(printer));
    const int dots = file.value(PaperDotsKey, PaperDots58mm).toInt();
    result.profile.paperDots = dots == PaperDots80mm ? PaperDots80mm : PaperDots58mm;
    result.profile.codePage = codePageFromName(file.value(CodePageKey).toString()).value_or(CodePage::Utf8AsIs);
    result.profile.qrAsImage = file.value(QrAsImageKey, false).toBool();
    result.statusReplies =
        fromName(StatusRepliesNames, file.value(StatusRepliesKey).toString()).value_or(StatusReplies::Unknown);
    const int baud = file.value(SerialBaudKey, DefaultSerialBaud).toInt();
    if (std::find(std::begin(SerialBauds), std::end(SerialBauds), baud) != std::end(SerialBauds))
        result.serialBaud = baud;
    CashDrawer& drawer = result.profile.drawer;
    drawer.pin = drawerPinFromName(file.value(DrawerPinKey).toString()).value_or(DrawerPin::None);
    drawer.onMs = pulseMs(file.value(DrawerOnKey, DefaultDrawerPulseMs));
    drawer.offMs = pulseMs(file.value(DrawerOffKey, DefaultDrawerPulseMs));
    result.profile.kickAfterReceipt = file.value(DrawerAfterReceiptKey, false).toBool();
    result.drawerSensorInverted = file.value(DrawerSensorInvertedKey, false).toBool();
    result.profile.endFeedLines = std::clamp(file.value(EndFeedLinesKey, 0).toInt(), 0, MaxEndFeedLines);
    result.profile.logoCentred = file.value(LogoCentredKey, false).toBool();
    return result;
}

void savePrinterSettings(const QString& printer, const PrinterSettings& settings)
{
    QSettings file = settingsFile();
    file.beginGroup(printerSettingsGroup(printer));
    file.setValue(PaperDotsKey, settings.profile.paperDots);
    file.setValue(CodePageKey, codePageName(settings.profile.codePage));
    file.setValue(QrAsImageKey, settings.profile.qrAsImage);
    file.setValue(StatusRepliesKey, toName(StatusRepliesNames, settings.statusReplies));
    file.setValue(SerialBaudKey, settings.serialBaud);
    file.setValue(DrawerPinKey, drawerPinName(settings.profile.drawer.pin));
    file.setValue(DrawerOnKey, settings.profile.drawer.onMs);
    file.setValue(DrawerOffKey, settings.profile.drawer.offMs);
    file.setValue(DrawerAfterReceiptKey, settings.profile.kickAfterReceipt);
    file.setValue(DrawerSensorInvertedKey, settings.drawerSensorInverted);
    file.setValue(EndFeedLinesKey, settings.profile.endFeedLines);
    file.setValue(LogoCentredKey, settings.profile.logoCentred);
}

PrintRequest printRequestFor(const QString& printer)
{
    const PrinterSettings settings = loadPrinterSettings(printer);
    PrintRequest request;
    request.printer = printer;
    request.statusReplies = settings.statusReplies;
    request.serialBaud = settings.serialBaud;
    return request;
}

PrintRequest receiptRequestFor(const QString& printer, bool kicking)
{
    PrintRequest request = printRequestFor(printer);
    request.drawer = {kicking, loadPrinterSettings(printer).drawerSensorInverted};
    return request;
}

void learnStatusReplies(const QString& printer, const PrinterStatus& status)
{
    const PrinterKind kind = parsePrinterName(printer).kind;
    if (!status.known || kind == PrinterKind::CupsQueue || kind == PrinterKind::Ipp) return;
    PrinterSettings settings = loadPrinterSettings(printer);
    if (settings.statusReplies != StatusReplies::Unknown) return;
    settings.statusReplies = StatusReplies::Answers;
    savePrinterSettings(printer, settings);
}

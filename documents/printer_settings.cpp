/*
 * Keeps per-printer settings in an INI file through QSettings, one group per printer. readGroup
 * parses each key with its own rule and keeps the default for a missing or malformed value.
 * savePrinterSettings writes the same keys back, while the stored logo and the printer's identity
 * have their own writers. Each function that opens the file first checks settingsFileRefusal. What
 * a print learns from the printer's status, its answers or its silence, is folded back into the
 * saved settings by learnStatusReplies and learnFromPrint.
 */
#include "documents/printer_settings.h"

#include "escpos/paper.h"
#include "outside_name.h"
#include "printers/direct_link.h"
#include "tolvane_error.h"

#include <QSettings>
#include <QUrl>
#include <algorithm>
#include <array>
#include <sys/stat.h>
#include <utility>

namespace {

const QString PaperDotsKey = QStringLiteral("paperDots");
const QString CodePageKey = QStringLiteral("codePage");
const QString QrAsImageKey = QStringLiteral("qrAsImage");
const QString StatusRepliesKey = QStringLiteral("statusReplies");
const QString SerialBaudKey = QStringLiteral("baudRate");
const QString SilentPrintsKey = QStringLiteral("silentPrints");
const QString IppCheckedKey = QStringLiteral("ippChecked");
const QString StoredLogoKeyKey = QStringLiteral("storedLogoKey");
const QString StoredLogoHashKey = QStringLiteral("storedLogoHash");
const QString StoredLogoSizeKey = QStringLiteral("storedLogoSize");
const QString StoredLogoPathKey = QStringLiteral("storedLogoPath");
const QString ModelIdKey = QStringLiteral("modelId");
const QString MakerKey = QStringLiteral("maker");
const QString ModelKey = QStringLiteral("model");
// The printer's identity when its logo was stored: each key of the identity
// with the key it is kept under for the logo.
const std::pair<QString, QString> StoredLogoIdentityKeys[] = {
    {ModelIdKey, QStringLiteral("storedLogoModelId")},
    {MakerKey, QStringLiteral("storedLogoMaker")},
    {ModelKey, QStringLiteral("storedLogoModel")},
};
const QString DrawerPinKey = QStringLiteral("drawerPin");
const QString DrawerOnKey = QStringLiteral("drawerOnMs");
const QString DrawerOffKey = QStringLiteral("drawerOffMs");
const QString DrawerAfterReceiptKey = QStringLiteral("drawerAfterReceipt");
const QString DrawerSensorInvertedKey = QStringLiteral("drawerSensorInverted");
const QString EndFeedLinesKey = QStringLiteral("endFeedLines");
const QString LogoCentredKey = QStringLiteral("logoCentred");
// A pulse read outside 2 to 510 ms is ignored.
constexpr int MinDrawerPulseMs = 2;
constexpr int MaxDrawerPulseMs = 510;

// The names the file uses for drawer pins. Any other text is reported as ignored, and a value
// missing from the table is written as empty text.
constexpr std::array<std::pair<DrawerPin, const char*>, 3> DrawerPinNames{{
    {DrawerPin::None, "none"},
    {DrawerPin::Pin2, "2"},
    {DrawerPin::Pin5, "5"},
}};

// A whole number from LOW to HIGH; nullopt for any other text.
std::optional<int> numberIn(const QString& text, int low, int high)
{
    bool isNumber = false;
    const int n = text.toInt(&isNumber);
    // Both bounds count: numberIn("0", 0, MaxEndFeedLines) is 0, and text that toInt cannot read
    // gives nullopt.
    if (!isNumber || n < low || n > high) return std::nullopt;
    return n;
}

// A pulse time as the printer takes it: 2 to 510 ms in steps of 2.
std::optional<int> pulseMs(const QString& text)
{
    const auto ms = numberIn(text, MinDrawerPulseMs, MaxDrawerPulseMs);
    if (!ms) return std::nullopt;
    // Rounded down to even: "101" gives 100 and "3" gives 2, while "1" and "511" fail the range
    // check first.
    return *ms - *ms % 2;
}

constexpr std::array<std::pair<StatusReplies, const char*>, 3> StatusRepliesNames{{
    {StatusReplies::Unknown, "unknown"},
    {StatusReplies::Answers, "answers"},
    {StatusReplies::Off, "off"},
}};

template <typename Enum, std::size_t N>
std::optional<Enum> fromName(const std::array<std::pair<Enum, const char*>, N>& names, const QString& text)
{
    // The match is exact and case-sensitive: "Answers" is not "answers".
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

// A value as the file holds it; QSettings reads "a,b" as a list.
QString textOf(const QVariant& value)
{
    // Joining with a comma gives back the text the file holds, so every parser below sees one
    // string; a value a,b read as two items returns "a,b".
    if (value.typeId() == QMetaType::QStringList) return value.toStringList().join(u',');
    return value.toString();
}

std::optional<bool> boolFromText(const QString& text)
{
    // Only the lowercase words count, which are what QSettings writes for a bool; "1" or "True" is
    // not understood.
    if (text == QLatin1String("true")) return true;
    if (text == QLatin1String("false")) return false;
    return std::nullopt;
}

// Reads the printer settings of the group FILE is in; each value present but
// not understood is left at its default and named in IGNORED.
PrinterSettings readGroup(const QSettings& file, const QString& printer, QStringList* ignored)
{
    // Starts from the defaults of PrinterSettings, which stay for every missing key.
    PrinterSettings result;
    auto read = [&](const QString& key, auto parse, auto& target) {
        // A missing key is silent. A value the parser rejects leaves TARGET at its default and,
        // when IGNORED is given, is reported with its text, printer and key.
        if (!file.contains(key)) return;
        const QString text = textOf(file.value(key));
        if (const auto value = parse(text)) target = *value;
        else if (ignored)
            ignored->append(QStringLiteral("nilai \"%1\" untuk kunci %2/%3 diabaikan").arg(visibleText(text), visibleText(printer), key));
    };
    read(PaperDotsKey, [](const QString& t) -> std::optional<int> {
        bool isNumber = false;
        // Kept only when paperOfDots knows a paper for the number; the value stored is that
        // paper's dots.
        const auto paper = paperOfDots(t.toInt(&isNumber));
        if (isNumber && paper) return paper->dots;
        return std::nullopt;
    }, result.profile.paperDots);
    read(CodePageKey, codePageFromName, result.profile.codePage);
    read(QrAsImageKey, boolFromText, result.profile.qrAsImage);
    read(StatusRepliesKey, [](const QString& t) { return fromName(StatusRepliesNames, t); }, result.statusReplies);
    read(SerialBaudKey, [](const QString& t) -> std::optional<int> {
        bool isNumber = false;
        const int baud = t.toInt(&isNumber);
        if (isNumber && isSerialBaud(baud)) return baud;
        return std::nullopt;
    }, result.serialBaud);
    read(IppCheckedKey, boolFromText, result.ippChecked);
    read(DrawerPinKey, [](const QString& t) { return fromName(DrawerPinNames, t); }, result.profile.drawer.pin);
    read(DrawerOnKey, pulseMs, result.profile.drawer.onMs);
    read(DrawerOffKey, pulseMs, result.profile.drawer.offMs);
    read(DrawerAfterReceiptKey, boolFromText, result.profile.kickAfterReceipt);
    read(DrawerSensorInvertedKey, boolFromText, result.drawerSensorInverted);
    read(EndFeedLinesKey, [](const QString& t) { return numberIn(t, 0, MaxEndFeedLines); }, result.profile.endFeedLines);
    read(LogoCentredKey, boolFromText, result.profile.logoCentred);
    read(SilentPrintsKey, [](const QString& t) {
        bool isNumber = false;
        const int count = t.toInt(&isNumber);
        // Any non-negative count is accepted; -1 or non-numeric text is ignored.
        return isNumber && count >= 0 ? std::optional<int>(count) : std::nullopt;
    }, result.silentPrints);
    // The stored logo is the program's own record, written whole by saveStoredLogo.
    const QStringList size = textOf(file.value(StoredLogoSizeKey)).split(QLatin1Char('x'));
    // Read without checks and never reported: missing keys give empty text. The size needs exactly
    // two parts around x, so "12x" gives QSize(12, 0), while "12" gives an invalid QSize.
    result.profile.storedLogo = {textOf(file.value(StoredLogoKeyKey)), textOf(file.value(StoredLogoHashKey)),
                                 size.size() == 2 ? QSize(size[0].toInt(), size[1].toInt()) : QSize(),
                                 textOf(file.value(StoredLogoPathKey))};
    // True only when a logo is recorded and some identity value now kept differs from the one kept
    // with the logo. A key absent on both sides reads as empty on both and counts as equal;
    // modelId 7 against storedLogoModelId 5 gives true.
    result.profile.storedLogo.otherPrinter =
        !result.profile.storedLogo.key.isEmpty()
        && std::any_of(std::begin(StoredLogoIdentityKeys), std::end(StoredLogoIdentityKeys), [&](const auto& keys) {
               return textOf(file.value(keys.first)) != textOf(file.value(keys.second));
           });
    return result;
}

}  // namespace

// Only used once settingsFileRefusal() found the file usable: QSettings
// reads the file as it is made and replaces it by a rename when it saves.
QSettings programSettings() { return QSettings(openableName(printerSettingsPath()), QSettings::IniFormat); }

QString printerSettingsPath() { return userFolder("XDG_CONFIG_HOME", "/.config") + QStringLiteral("/tolvane/tolvane.ini"); }

QString settingsFileRefusal()
{
    const QString path = printerSettingsPath();
    struct stat info {};
    // stat follows a symbolic link: a link to a regular file is used, and a
    // link to a device is refused like the device itself.
    if (::stat(bytesOfName(path).constData(), &info) != 0 || S_ISREG(info.st_mode)) return {};
    // Reached only when stat succeeded on something that is not a regular file, such as a folder;
    // a missing file is usable and QSettings creates it on the first save.
    return QStringLiteral("Pengaturan printer tidak dapat dipakai: \"%1\" bukan file biasa").arg(fullName(path));
}

QString settingsFileNotice()
{
    if (QString refusal = settingsFileRefusal(); !refusal.isEmpty()) return refusal;
    QSettings file = programSettings();
    QStringList ignored;
    // Parses every group only to collect the values it would ignore, and the settings read are
    // dropped. Group names are percent-decoded so the message shows the printer's name.
    for (const QString& group : file.childGroups()) {
        file.beginGroup(group);
        readGroup(file, QUrl::fromPercentEncoding(group.toLatin1()), &ignored);
        file.endGroup();
    }
    if (ignored.isEmpty()) return {};
    return QStringLiteral("Pengaturan printer \"%1\": %2").arg(fullName(printerSettingsPath()), ignored.join(QStringLiteral("; ")));
}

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
    // Percent-encoding turns every character other than letters, digits and -._~ into %XX, so ':'
    // becomes %3A and '/' %2F, keeping the name clear of INI group syntax.
    return QString::fromLatin1(QUrl::toPercentEncoding(name));
}

PrinterSettings loadPrinterSettings(const QString& printer)
{
    // A refused file gives the defaults without an error; the refusal text itself comes from
    // settingsFileNotice.
    if (!settingsFileRefusal().isEmpty()) return {};
    QSettings file = programSettings();
    file.beginGroup(printerSettingsGroup(printer));
    // No list of ignored values is passed, so a malformed value silently stays at its default
    // here.
    return readGroup(file, printer, nullptr);
}

void savePrinterSettings(const QString& printer, const PrinterSettings& settings)
{
    if (QString refusal = settingsFileRefusal(); !refusal.isEmpty()) throw TolvaneError(refusal);
    QSettings file = programSettings();
    file.beginGroup(printerSettingsGroup(printer));
    // Writes every key readGroup parses except the stored logo and the identity, which have their
    // own functions. Enums go as their table names so fromName finds them again.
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
    file.setValue(SilentPrintsKey, settings.silentPrints);
    file.setValue(IppCheckedKey, settings.ippChecked);
}

void saveStoredLogo(const QString& printer, const StoredLogo& logo)
{
    if (QString refusal = settingsFileRefusal(); !refusal.isEmpty()) throw TolvaneError(refusal);
    QSettings file = programSettings();
    file.beginGroup(printerSettingsGroup(printer));
    file.setValue(StoredLogoKeyKey, logo.key);
    file.setValue(StoredLogoHashKey, logo.hash);
    // Written as WxH, the form readGroup splits at x; 384 by 120 becomes 384x120.
    file.setValue(StoredLogoSizeKey, QStringLiteral("%1x%2").arg(logo.size.width()).arg(logo.size.height()));
    file.setValue(StoredLogoPathKey, logo.path);
    // Stored in the printer that named itself so: another one at this address may not keep it.
    for (const auto& [identity, withLogo] : StoredLogoIdentityKeys) {
        if (file.contains(identity)) file.setValue(withLogo, file.value(identity));
        else file.remove(withLogo);
    }
}

void clearStoredLogo(const QString& printer)
{
    if (QString refusal = settingsFileRefusal(); !refusal.isEmpty()) throw TolvaneError(refusal);
    QSettings file = programSettings();
    file.beginGroup(printerSettingsGroup(printer));
    // With the key removed, readGroup finds an empty logo key, so otherPrinter is false.
    for (const QString& key : {StoredLogoKeyKey, StoredLogoHashKey, StoredLogoSizeKey, StoredLogoPathKey}) file.remove(key);
    for (const auto& keys : StoredLogoIdentityKeys) file.remove(keys.second);
}

void rememberPrinterIdentity(const QString& printer, const PrinterIdentity& identity)
{
    if (!settingsFileRefusal().isEmpty()) return;
    QSettings file = programSettings();
    file.beginGroup(printerSettingsGroup(printer));
    // A printer that answered nothing may just be busy: what it said before stays.
    if (!identity.modelId) return;
    // The model id is overwritten with the new one, and a change against the logo's copy marks the
    // stored logo as another printer's on the next read.
    file.setValue(ModelIdKey, int(*identity.modelId));
    // What it no longer says is not kept from another printer at its place.
    for (const auto& [key, text] : {std::pair(MakerKey, identity.maker), std::pair(ModelKey, identity.model)}) {
        if (text.isEmpty()) file.remove(key);
        else file.setValue(key, text);
    }
}

// Loads the saved settings first; a refused file gives a request built from defaults.
PrintRequest printRequestFor(const QString& printer) { return printRequestFor(printer, loadPrinterSettings(printer)); }

PrintRequest printRequestFor(const QString& printer, const PrinterSettings& settings)
{
    // Only the connection fields are copied; the profile is not part of the request.
    PrintRequest request;
    request.printer = printer;
    request.statusReplies = settings.statusReplies;
    request.serialBaud = settings.serialBaud;
    request.ippChecked = settings.ippChecked;
    request.drawer.sensorInverted = settings.drawerSensorInverted;
    return request;
}

PrinterSettings withLearned(PrinterSettings settings, const QString& printer, const PrinterStatus& status)
{
    const PrinterKind kind = parsePrinterName(printer).kind;
    // Unknown status or a CUPS queue leaves everything as it is. An IPP printer is marked checked;
    // any other moves from Unknown to Answers, while Off stays Off.
    if (!status.known || kind == PrinterKind::CupsQueue) return settings;
    if (kind == PrinterKind::Ipp)
        settings.ippChecked = true;
    else if (settings.statusReplies == StatusReplies::Unknown)
        settings.statusReplies = StatusReplies::Answers;
    settings.silentPrints = 0;  // it answered: the silent run is over
    return settings;
}

void learnStatusReplies(const QString& printer, const PrinterStatus& status)
{
    if (!status.known || parsePrinterName(printer).kind == PrinterKind::CupsQueue) return;
    if (!settingsFileRefusal().isEmpty()) return;  // already said at start
    const PrinterSettings settings = loadPrinterSettings(printer);
    const PrinterSettings learned = withLearned(settings, printer, status);
    // Saved only when learning changed something, so each answered print does not rewrite the
    // file.
    if (learned != settings) savePrinterSettings(printer, learned);
}

QString learnFromPrint(const QString& printer, const PrinterStatus& status)
{
    if (status.known) {
        learnStatusReplies(printer, status);
        return {};
    }
    // Only a two-way printer that took the request and stayed silent counts:
    // not one busy with another counter, out of reach or not asked.
    if (!status.silent || !printerKindRow(parsePrinterName(printer).kind).twoWay) return {};
    if (!settingsFileRefusal().isEmpty()) return {};  // already said at start
    PrinterSettings settings = loadPrinterSettings(printer);
    // Only a printer still Unknown is counted; one marked Answers or Off keeps its setting
    // whatever silence follows.
    if (settings.statusReplies != StatusReplies::Unknown) return {};
    // The count is saved on each silent print, so it carries over between runs. The print that
    // brings it to SilentPrintsBeforeOff switches status replies Off and returns the notice, and
    // any later known answer resets the count through withLearned.
    ++settings.silentPrints;
    const bool giveUp = settings.silentPrints >= SilentPrintsBeforeOff;
    if (giveUp) settings.statusReplies = StatusReplies::Off;
    savePrinterSettings(printer, settings);
    if (!giveUp) return {};
    return QStringLiteral("Printer %1 tidak menjawab status %2 kali berturut-turut; status tidak ditanya lagi "
                          "(Seting → Printer)")
        .arg(printer)
        .arg(settings.silentPrints);
}

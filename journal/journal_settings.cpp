#include "journal/journal_settings.h"

#include "documents/printer_settings.h"
#include "outside_name.h"
#include "tolvane_error.h"

#include <QFileInfo>
#include <QSettings>
#include <QSysInfo>
#include <algorithm>
#include <sys/file.h>
#include <unistd.h>

namespace {
const QString KeepDaysKey = QStringLiteral("journalKeepDays");
const QString PrefixKey = QStringLiteral("journalPrefix");
const QString LastNumberKey = QStringLiteral("journalLastNumber");
const QString SharedKey = QStringLiteral("journalShared");
const QString CounterKey = QStringLiteral("journalCounter");

// Tabs, line ends and other control characters would break a printed
// receipt line and a line of `tolvane-cli journal`.
bool holdsControl(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

QString damagedValue(const QString& key, const QString& value, const QString& why)
{
    return QStringLiteral("nilai %1 \"%2\" di file pengaturan \"%3\" rusak: %4")
        .arg(key, visibleText(value), fullName(printerSettingsPath()), why);
}

// A value as the file holds it; QSettings reads "a,b" as a list.
QString textOf(const QVariant& value)
{
    return (value.typeId() == QMetaType::QStringList ? value.toStringList().join(u',') : value.toString()).trimmed();
}

// The last number the file holds: 0 when absent, nullopt when damaged.
std::optional<qint64> lastNumberIn(const QString& text)
{
    if (text.isEmpty()) return 0;
    bool isNumber = false;
    const qint64 number = text.toLongLong(&isNumber);
    if (!isNumber || number < 0 || number > MaxReceiptNumber) return std::nullopt;
    return number;
}
}  // namespace

JournalSettings loadJournalSettings()
{
    JournalSettings settings;
    settings.counter = QSysInfo::machineHostName();
    if (!settingsFileRefusal().isEmpty()) return settings;  // said at start; the defaults serve
    QSettings file = programSettings();
    bool ok = false;
    const int days = file.value(KeepDaysKey, DefaultJournalKeepDays).toInt(&ok);
    settings.keepDays = ok && days > 0 ? days : DefaultJournalKeepDays;
    settings.prefix = file.value(PrefixKey).toString();
    const QString lastText = textOf(file.value(LastNumberKey));
    if (const auto last = lastNumberIn(lastText)) settings.lastNumber = *last;
    else
        settings.numberProblem = damagedValue(LastNumberKey, lastText,
                                              QStringLiteral("bukan bilangan bulat 0 sampai %1").arg(MaxReceiptNumber));
    if (holdsControl(settings.prefix))
        settings.numberProblem = damagedValue(PrefixKey, settings.prefix,
                                              QStringLiteral("berisi tab, baris baru atau karakter kendali"));
    settings.shared = file.value(SharedKey).toString().trimmed();
    if (const QString counter = file.value(CounterKey).toString().trimmed(); !counter.isEmpty()) settings.counter = counter;
    return settings;
}

QString raiseLastNumber(qint64 number)
{
    if (QString refusal = settingsFileRefusal(); !refusal.isEmpty()) return refusal;
    QSettings file = programSettings();
    const auto kept = lastNumberIn(textOf(file.value(LastNumberKey)));
    if (kept && *kept >= number) return {};
    file.setValue(LastNumberKey, number);
    // QSettings writes a new file, syncs it and renames it over the old one.
    file.sync();
    if (file.status() == QSettings::NoError) return {};
    return QStringLiteral("file pengaturan \"%1\" tidak dapat ditulis").arg(fullName(printerSettingsPath()));
}

NumberLock::NumberLock()
{
    const QString folder = QFileInfo(printerSettingsPath()).path();
    makeFolders(folder, 0700);
    handle_ = openName(folder, O_RDONLY | O_DIRECTORY);
    if (handle_ >= 0) ::flock(handle_, LOCK_EX);
}

NumberLock::~NumberLock()
{
    if (handle_ >= 0) ::close(handle_);  // which lets the lock go
}

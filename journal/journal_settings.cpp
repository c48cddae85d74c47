#include "journal/journal_settings.h"

#include "documents/printer_settings.h"

#include <QSettings>
#include <QSysInfo>
#include <algorithm>

namespace {
const QString KeepDaysKey = QStringLiteral("journalKeepDays");
const QString PrefixKey = QStringLiteral("journalPrefix");
const QString LastNumberKey = QStringLiteral("journalLastNumber");
const QString SharedKey = QStringLiteral("journalShared");
const QString CounterKey = QStringLiteral("journalCounter");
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
    settings.lastNumber = std::max<qint64>(0, file.value(LastNumberKey, 0).toLongLong());
    settings.shared = file.value(SharedKey).toString().trimmed();
    if (const QString counter = file.value(CounterKey).toString().trimmed(); !counter.isEmpty()) settings.counter = counter;
    return settings;
}

void rememberLastNumber(qint64 number)
{
    if (!settingsFileRefusal().isEmpty()) return;
    QSettings file = programSettings();
    if (file.value(LastNumberKey, 0).toLongLong() < number) file.setValue(LastNumberKey, number);
}

// The journal's settings: top-level keys of the program's own settings file
// (its [General] section), apart from the printers' groups.
#pragma once

#include <QString>

struct JournalSettings {
    int keepDays = 400;   // journalKeepDays: older entries are pruned at the window's start
    QString prefix;       // journalPrefix: written before every receipt number
    qint64 lastNumber = 0;  // journalLastNumber: the last receipt number given
};

inline constexpr int DefaultJournalKeepDays = 400;

JournalSettings loadJournalSettings();
// Keeps NUMBER as the last number given, unless a greater one is kept.
void rememberLastNumber(qint64 number);

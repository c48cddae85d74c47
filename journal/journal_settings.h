// The journal's settings: top-level keys of the program's own settings file
// (its [General] section), apart from the printers' groups.
#pragma once

#include <QString>

struct JournalSettings {
    int keepDays = 400;   // journalKeepDays: older entries are pruned at the window's start
    QString prefix;       // journalPrefix: written before every receipt number
    qint64 lastNumber = 0;  // journalLastNumber: no receipt number above it was given
    QString shared;       // journalShared: the shared journal's postgresql:// address; empty for none
    QString counter;      // journalCounter: this counter's name there; the host name by default
};

inline constexpr int DefaultJournalKeepDays = 400;
// journalLastNumber is written ahead, this many numbers at a time, so that
// the settings file is written once per block of receipts rather than at
// every print. A journal started anew after damage goes on after the block:
// a number may be skipped then, never given twice.
inline constexpr qint64 NumberBlock = 50;

JournalSettings loadJournalSettings();
// Keeps NUMBER as the last number given, unless a greater one is kept.
void rememberLastNumber(qint64 number);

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
    // Why no receipt number can be made with these settings: the damaged
    // value named (a prefix with a control byte, a last number that is no
    // number or leaves none after it); empty when all is well.
    QString numberProblem;
};

inline constexpr int DefaultJournalKeepDays = 400;
// journalLastNumber is written ahead, this many numbers at a time, so that
// the settings file is written once per block of receipts rather than at
// every print. A journal started anew after damage goes on after the block:
// a number may be skipped then, never given twice.
inline constexpr qint64 NumberBlock = 50;
// The greatest receipt number: 18 digits, far from where a 64-bit number
// overflows.
inline constexpr qint64 MaxReceiptNumber = 999'999'999'999'999'999;

JournalSettings loadJournalSettings();

// Raises journalLastNumber to NUMBER, unless the file holds as much already,
// and returns once the file is on disk (written whole, synced and renamed
// into place). Returns why it could not be, or "".
QString raiseLastNumber(qint64 number);

// The lock under which processes take receipt numbers from the settings
// file (on the file's folder, made when missing), held while it lives. When
// it cannot be taken the file cannot be written either, and the number is
// not recorded anyway.
class NumberLock {
public:
    NumberLock();
    ~NumberLock();
    NumberLock(const NumberLock&) = delete;
    NumberLock& operator=(const NumberLock&) = delete;

private:
    int handle_ = -1;
};

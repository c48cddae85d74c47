// The print journal: every print attempt is one entry in an SQLite file,
// tolvane/journal.sqlite under the user's data folder ($XDG_DATA_HOME).
//
//   Journal journal;                                  // this thread's connection
//   auto started = journal.start(attempt, compose);   // "mengirim", before the first byte
//   ... send started.bytes ...
//   journal.finish(started.id, outcome);                // a PrintOutcome
//
// The journal never stops a receipt: when it cannot be written (a read-only
// folder, a full disk, a lock held longer than LockWaitMs, a damaged file)
// every call still returns, and notes() says why in one Indonesian line. A
// damaged file is renamed aside and a new journal started in its place. Only
// a receipt number is never given unrecorded (start()).
//
// The journal's folder is 0700 and its files 0600, this user's own: a
// symbolic link or another user's file in their place is never opened.
//
// Several processes write one file at once (WAL, a busy timeout). A
// connection belongs to the thread that opened it: each thread has its own.
#pragma once

#include "printers/print_outcome.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

// One print attempt as the print path knows it before composing.
struct JournalAttempt {
    SendKind kind = SendKind::Receipt;
    QString printer;
    QString printerKind;   // "cups", "socket", "device", "ipp"
    QString document;      // the .zqk the receipt came from; empty when none
    QString statusBefore;  // the printer's status in words
    bool takesNumber = false;
    QString number;                  // a reprint carries its original's number
    std::optional<qint64> reprintOf;
    QByteArray drawerKick;           // kept apart, never part of what a reprint sends
    int paperDots = 0;               // the paper the bytes were made for; 0 when none (a kick, a page)
};

// What the print path sends, composed once the number is known.
struct ComposedReceipt {
    QByteArray bytes;  // the exact receipt bytes
    QString text;      // the printable text, for searching
};
// Composes the receipt with NUMBER ("" when the attempt takes none).
using ComposeReceipt = std::function<ComposedReceipt(const QString& number)>;

struct StartedEntry {
    std::optional<qint64> id;  // nullopt when the journal could not be written
    QString number;            // the number the receipt carries; "" for none
    ComposedReceipt receipt;
};

// One line of the list: everything but the stored bytes.
struct JournalEntry {
    qint64 id = 0;
    QDateTime time;  // UTC
    QString number;
    SendKind kind = SendKind::Receipt;
    QString printer;
    QString printerKind;
    QString document;
    QString statusBefore;
    QString outcome;  // PrintOutcome::journalWord(), or SendingJournalWord
    QString message;
    int jobId = 0;
    qint64 byteCount = 0;
    std::optional<qint64> reprintOf;
    QString version;
    int paperDots = 0;  // the paper the bytes were made for; 0 when not known
    QString text;  // the printable text
};

// An entry as the shared journal copies it: its fields with the printable
// text, and its stored bytes.
struct JournalCopy {
    JournalEntry entry;
    QByteArray bytes;
    QByteArray drawerKick;
};

class Journal {
public:
    // How long a write waits for another process's lock before it gives up.
    static constexpr int LockWaitMs = 2000;

    // The journal at its usual place under the user's data folder.
    Journal();
    // The journal at PATH (the tests and benchmarks name their own).
    explicit Journal(const QString& path);

    static QString defaultPath();
    const QString& path() const { return path_; }

    // Records ATTEMPT as "mengirim", taking the next receipt number when the
    // attempt takes one, and composes the receipt with that number, all in
    // one transaction. When COMPOSE throws, nothing is recorded and no number
    // is taken, and the exception goes on. When the journal cannot be
    // written, the receipt is still composed and the entry has no id; a
    // number is then taken from the settings file, which records it first.
    // Throws TolvaneError, and the receipt must not be sent, when a number
    // cannot be made ("nomor struk tidak dapat dibuat": a damaged
    // journalPrefix or journalLastNumber, the greatest number reached) or
    // recorded anywhere ("nomor struk tidak dapat dicatat").
    StartedEntry start(const JournalAttempt& attempt, const ComposeReceipt& compose);
    // The outcome of a started entry; nothing for an entry without id.
    void finish(std::optional<qint64> id, const PrintOutcome& outcome);
    // How a queued job really ended (ENDED.entry's job completed, was
    // cancelled or stopped in its queue): replaces the outcome it was sent
    // with, and only that one.
    void settle(const PrintOutcome& ended);
    // An attempt refused before sending: "tidak dicetak", no number.
    void refused(const JournalAttempt& attempt, const QString& message);

    // The number the next receipt will take, with the prefix: shown by the
    // preview, never taken. Throws TolvaneError as start() when no number
    // can be made.
    QString nextNumber();

    // Entries newest first, without their bytes. SEARCH matches a receipt
    // number exactly or the printable text anywhere; empty lists all.
    std::vector<JournalEntry> list(int limit, const QString& search = {});
    std::optional<JournalEntry> entry(qint64 id);
    // The entry that took receipt number NUMBER (as printed, with its
    // prefix): the first that carries it, never a later copy of it; nullopt
    // when none does.
    std::optional<qint64> entryOfNumber(const QString& number);
    // The exact receipt bytes of entry ID; nullopt when there is no such entry.
    std::optional<QByteArray> bytes(qint64 id);

    // Entries left "mengirim" by a process that no longer runs become
    // "tidak pasti". Returns how many did.
    int settleAbandoned();
    // Removes entries older than KEEPDAYS days; with KEEPUNCOPIED (a shared
    // journal is set up) none that the shared journal has not got yet.
    void prune(int keepDays, bool keepUncopied);

    // The random id this journal file was given when it was created.
    QString uuid();

    // Entries after id AFTER not yet copied to the shared journal, oldest
    // first, at most LIMIT; an entry still "mengirim" waits until its outcome
    // is known.
    std::vector<JournalCopy> waitingForCopy(int limit, qint64 after = 0);
    // Marks entries IDS as copied now.
    void markCopied(const std::vector<qint64>& ids);
    // How many entries are not copied yet, those still sending included.
    int waitingCount();

    // What went wrong with the journal since the last call, one line each,
    // e.g. "Riwayat tidak tersimpan: disk penuh".
    QStringList takeNotes();

private:
    QString path_;
    QStringList notes_;
};

// The receipt number as printed: PREFIX followed by the decimal number.
QString receiptNumberText(const QString& prefix, qint64 number);

// One print, recorded in the journal: the way the window and the command line
// send a receipt, a test receipt, a logo page or a reprint.
//
//   1. the print job opens and checks the printer; a refusal is recorded
//      "tidak dicetak" and thrown;
//   2. the entry is recorded "mengirim" and the receipt composed with the
//      number it takes (journal.h);
//   3. the bytes are sent and the outcome recorded: "terkirim", or
//      "tidak pasti" for a failure once sending began, which is thrown.
//
// The journal's own troubles never stop the print: they wait in
// journal.takeNotes() for the caller to show.
#pragma once

#include "journal/journal.h"
#include "printers/print_job.h"
#include "printers/print_outcome.h"

#include <functional>

struct RecordedPrint {
    PrintResult result;
    std::optional<qint64> entry;  // nullopt when the journal could not be written
    QString number;               // the receipt number printed; "" for none
};

// "cups", "socket", "device" or "ipp".
QString printerKindName(PrinterKind kind);

// Prints what COMPOSE makes to REQUEST's printer, followed by the attempt's
// drawer kick if it has one (and then the drawer is watched), recorded in
// JOURNAL as ATTEMPT (its printer, kind and status are filled in here).
// OPENED runs once the printer accepted the job. Throws TolvaneError after
// recording.
RecordedPrint printRecorded(Journal& journal, const PrintRequest& request, JournalAttempt attempt,
                            const ComposeReceipt& compose,
                            const std::function<void(const PrinterAddress&)>& opened = {});

// What PRINT (a printRecorded or openCashDrawer to PRINTER) came to, with
// every failure as its outcome: not printed before the first byte left,
// uncertain after.
PrintOutcome recordedOutcome(const QString& printer, const std::function<RecordedPrint()>& print);

// printRecorded with every failure as its outcome, as recordedOutcome.
PrintOutcome printRecordedOutcome(Journal& journal, const PrintRequest& request, const JournalAttempt& attempt,
                                  const ComposeReceipt& compose);

// "Buka Laci": the kick of PRINTER's drawer alone, recorded as a drawer-kick
// entry; on a two-way printer the drawer is watched after the send. Throws
// TolvaneError naming the printer when its settings name no drawer, or when
// it cannot take the job. The caller learns from the status before, as after
// a print (learnFromPrint).
RecordedPrint openCashDrawer(Journal& journal, const QString& printer);

struct Receipt;
// Composes RECEIPT now, so that a receipt that cannot be composed fails
// before any printer is asked, and returns the composer the journal calls
// with the number: it composes again only when the receipt shows its number.
ComposeReceipt composeReceipt(const Receipt& receipt);

// What a reprint of entry ID sends and records: the stored receipt bytes
// (never a drawer kick), after the copy mark when COPYMARK, as a new entry
// with reprint_of set and the original's number.
struct Reprint {
    JournalAttempt attempt;
    ComposedReceipt receipt;
};
// Throws TolvaneError "Riwayat nomor ID tidak ada" for an unknown entry, and
// for an entry that holds no receipt (a drawer kick, a refused attempt).
Reprint reprintOf(Journal& journal, qint64 id, bool copyMark);

// One send recorded in the journal, the core of every send that reaches
// paper or the drawer:
//
//   1. the print job opens and checks the printer; a refusal is recorded
//      "tidak dicetak";
//   2. the entry is recorded as sending and the receipt composed with the
//      number it takes (journal.h);
//   3. the bytes are sent and the outcome recorded: sent, or uncertain for a
//      failure once sending began.
//
// The journal's own troubles never stop the send: they wait in
// journal.takeNotes() for the caller to show.
#pragma once

#include "journal/journal.h"
#include "printers/print_job.h"
#include "printers/print_outcome.h"
#include "prints/sends.h"

struct Receipt;

// "cups", "socket", "device" or "ipp".
QString printerKindName(PrinterKind kind);

// What COMPOSE makes, sent to REQUEST's printer as ATTEMPT.kind, followed by
// the attempt's drawer kick if it has one (and then the drawer is watched),
// recorded in JOURNAL as ATTEMPT (its printer, kind and status are filled in
// here). Every failure is the outcome's; the outcome names its entry.
PrintOutcome sendRecorded(Journal& journal, const PrintRequest& request, JournalAttempt attempt,
                          const ComposeReceipt& compose);

// What BEGIN_AND_SEND (a send that is no raw job, such as a page through a
// driver) came to, recorded in JOURNAL as ATTEMPT with no bytes.
PrintOutcome sendRecordedPage(Journal& journal, JournalAttempt attempt, const QString& printer,
                              const std::function<PrintResult()>& beginAndSend);

// The result of a send that came to OUTCOME: what the printer's status
// before it teaches (a silent print counted, or an answer) once every byte
// went, and JOURNAL's notes.
SendResult resultOf(const PrintOutcome& outcome);
SendResult resultOf(Journal& journal, const PrintOutcome& outcome);
// A send whose values could not even be prepared (a printer's settings, a
// picture): nothing was sent.
SendResult notSent(SendKind what, const QString& printer, const QString& reason);
PrintRequest requestWithProgress(PrintRequest request, const SendProgress& progress);

// Composes RECEIPT now, so that a receipt that cannot be composed fails
// before any printer is asked, and returns the composer the journal calls
// with the number: it composes again only when the receipt shows its number.
ComposeReceipt composeReceipt(const Receipt& receipt);

// What a reprint of entry ID sends and records: the stored receipt bytes
// (never a drawer kick), after the copy mark when COPYMARK, as a new entry
// with reprint_of set and the original's number and paper.
struct Reprint {
    JournalAttempt attempt;
    ComposedReceipt receipt;
};
// Throws TolvaneError "Entri riwayat ID tidak ada" for an unknown entry, and
// for an entry that holds no receipt (a drawer kick, a refused attempt).
Reprint reprintOf(Journal& journal, qint64 id, bool copyMark);

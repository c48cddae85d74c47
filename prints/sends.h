// Everything a cashier can send to a printer, one function each. The window
// runs them on its printing thread (PrintRunner), tolvane-cli calls them
// directly; both read the same result and decide only what they show.
//
// Each function takes plain values and does its after-steps itself, the
// same way for every caller:
//   - a journal entry for everything that reaches paper or the drawer;
//   - what the printer's answers teach (whether it answers status, its
//     identity), kept in its settings;
//   - the outcome, with its words, as one PrintOutcome.
// None throws: every failure is the outcome's.
#pragma once

#include "documents/printer_settings.h"
#include "escpos/receipt.h"
#include "journal/journal.h"
#include "printers/print_outcome.h"
#include "printers/printer_identity.h"

#include <QStringList>
#include <functional>
#include <optional>

// Called on the sending thread with words for the cashier while a printer
// keeps the send waiting.
using SendProgress = std::function<void(const QString& words)>;

struct SendResult {
    PrintOutcome outcome;
    QStringList journalNotes;  // the journal's own troubles, one line each
    QString learned;           // what the printer's silence taught, in words; empty when nothing
    bool logoUnreadable = false;  // the receipt's logo picture could not be read
};

// "Cetak": RECEIPT to PRINTER with its settings, taking the next receipt
// number, followed by the drawer kick its profile names. DOCUMENT is the
// .zqk it came from ("" for none). A logo stored in a printer no longer at
// its address is sent as its picture, and said in the outcome's warning.
struct ReceiptToPrint {
    QString printer;
    Receipt receipt;
    QString document;
};
// An empty receipt (isEmptyReceipt) is refused and takes no number.
SendResult printReceipt(const ReceiptToPrint& print, const SendProgress& progress = {});

// "Batalkan yang menunggu lalu cetak": the job of WAITING, a receipt that
// waits in a queue for its printer, cancelled and settled in the journal,
// then PRINT as printReceipt sends it. When the scheduler does not confirm
// the cancel, nothing more is printed: the waiting receipt may still print.
SendResult printReceiptInstead(const PrintOutcome& waiting, const ReceiptToPrint& print,
                               const SendProgress& progress = {});

// The stored bytes of journal entry ENTRY again, after the copy mark when
// COPYMARK (a copy's own mark is not doubled), as a new entry with the
// original's number.
SendResult reprint(qint64 entry, bool copyMark, const QString& printer, const SendProgress& progress = {});
// What a reprint of ORIGINAL to PRINTER, whose paper is PAPERDOTS wide, says
// before it prints: the stored bytes were made for the original's paper, and
// on another their lines and pictures do not fit. Empty when the papers are
// the same or the original's is not known.
QString reprintPaperWarning(const JournalEntry& original, const QString& printer, int paperDots);

// "Buka Laci": PRINTER's drawer kick alone; on a two-way printer the
// drawer's switch is read after it.
SendResult kickDrawer(const QString& printer, const SendProgress& progress = {});

// The printer dialog's test receipt to PRINTER with SETTINGS (those shown,
// maybe not saved yet).
SendResult printTestReceipt(const QString& printer, const PrinterSettings& settings, const SendProgress& progress = {});

// "Simpan logo di printer": the picture LOGOFILE stored in PRINTER's memory
// and printed once; a printer that answers is asked who it is, for the
// logo to be kept with. The logo is kept in PRINTER's settings only once the
// cashier saw it print (saveStoredLogo with LOGO); a failed upload forgets
// the logo PRINTER kept, which may now be damaged.
struct LogoStored {
    SendResult sent;
    StoredLogo logo;
};
LogoStored storeLogo(const QString& printer, const PrinterSettings& settings, const QString& logoFile,
                     const SendProgress& progress = {});
// "Hapus logo di printer": the stored logo deleted and forgotten.
SendResult deleteStoredLogo(const QString& printer, const PrinterSettings& settings, const SendProgress& progress = {});

// "Tes" and `tolvane-cli status`: what PRINTER says of its state and, with
// WITHIDENTITY, of itself, asked with SETTINGS. Its identity is remembered;
// what its status teaches is saved in its settings only with KEEPLEARNED
// (the printer dialog keeps it with the choice it shows, "Pilih" saves it).
struct PrinterAnswer {
    std::optional<PrinterStatus> status;  // none: FAILURE says why
    QString failure;
    bool unreachable = false;  // no status came (silence, refused, timed out, name not found)
    PrinterIdentity identity;
};
PrinterAnswer askPrinter(const QString& printer, const PrinterSettings& settings, bool withIdentity, bool keepLearned);

// A queued job's real end, ENDED (completed, cancelled, stopped), settled in
// its journal entry. Returns the journal's notes.
QStringList settleQueuedJob(const PrintOutcome& ended);

// Follows QUEUED until its job ends or SECONDS pass; then the job is
// cancelled, so that a retry cannot print the receipt twice. A cancel the
// scheduler did not confirm leaves the receipt uncertain. The end is settled
// in the journal.
PrintOutcome followQueuedJob(const PrintOutcome& queued, int seconds, QStringList& journalNotes);

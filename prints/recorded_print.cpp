/*
 * Wraps each send in a journal entry: sendRecorded opens a raw print job, lets the journal start
 * an entry and compose the receipt with the number it gives, writes the receipt bytes and any
 * drawer kick, then finishes the entry with the outcome. sendRecordedPage does the same for a send
 * that prints by itself, with an empty composed receipt. Failures before an entry starts go
 * through refusedOutcome, which records a refusal instead. resultOf turns an outcome into a
 * SendResult, and composeReceipt and reprintOf prepare what those sends carry.
 */
#include "prints/recorded_print.h"

#include "escpos/raw_pages.h"
#include "escpos/receipt.h"
#include "documents/printer_settings.h"

QString printerKindName(PrinterKind kind) { return QString::fromLatin1(printerKindRow(kind).name); }

namespace {

// Records ATTEMPT as refused with REASON and returns a not-printed outcome of the attempt's kind,
// so every early failure in this file is journalled the same way.
PrintOutcome refusedOutcome(Journal& journal, const JournalAttempt& attempt, const QString& printer,
                            const QString& reason)
{
    journal.refused(attempt, reason);
    return failedOutcome(OutcomeKind::NotPrinted, printer, reason, attempt.kind);
}

}  // namespace

PrintOutcome sendRecorded(Journal& journal, const PrintRequest& request, JournalAttempt attempt,
                          const ComposeReceipt& compose)
{
    attempt.printer = request.printer;
    PrintRequest watched = request;
    // The copy leaves the caller's request untouched; the drawer is watched only when a kick will
    // follow, so an empty drawerKick leaves watch false.
    watched.drawer.watch = !attempt.drawerKick.isEmpty();
    std::unique_ptr<PrintJob> job;
    try {
        // Filled before the job opens, so a refusal from parsing or from begin still records the
        // printer kind.
        attempt.printerKind = printerKindName(parsePrinterName(request.printer).kind);
        job = PrintJob::begin(watched);
    } catch (const NotReadyError& e) {
        // A not-ready printer carries the status it read, so this refusal also records that status
        // in words.
        attempt.statusBefore = statusWords(e.status());
        return refusedOutcome(journal, attempt, request.printer, e.message());
    } catch (const TolvaneError& e) {
        return refusedOutcome(journal, attempt, request.printer, e.message());
    }
    // Once the job is open, the entry names the address actually reached rather than the requested
    // name, and the status is left empty when the job learned none.
    attempt.printer = job->address().name;
    attempt.statusBefore = job->statusBefore().known ? statusWords(job->statusBefore()) : QString();

    StartedEntry started;
    try {
        started = journal.start(attempt, compose);
    } catch (const TolvaneError& e) {
        // Composing failed: nothing was sent and no number was taken.
        return refusedOutcome(journal, attempt, attempt.printer, e.message());
    }
    // outcomeOf turns the lambda's PrintResult, or its failure, into an outcome of the attempt's
    // kind; the kick goes out only after the receipt bytes are written.
    PrintOutcome outcome = outcomeOf(attempt.kind, attempt.printer, [&] {
        job->write(started.receipt.bytes);
        // After the cut or the feed, in the same job: the drawer opens once the receipt is out.
        job->write(attempt.drawerKick);
        return job->end();
    });
    // Set before finish, so both the journalled outcome and the returned one name the entry.
    outcome.entry = started.id;
    journal.finish(started.id, outcome);
    return outcome;
}

PrintOutcome sendRecordedPage(Journal& journal, JournalAttempt attempt, const QString& printer,
                              const std::function<PrintResult()>& beginAndSend)
{
    attempt.printer = printer;
    try {
        attempt.printerKind = printerKindName(parsePrinterName(printer).kind);
    } catch (const TolvaneError& e) {
        return refusedOutcome(journal, attempt, printer, e.message());
    }
    // The composer returns an empty ComposedReceipt for any number, so the entry keeps no bytes.
    const StartedEntry started = journal.start(attempt, [](const QString&) { return ComposedReceipt{}; });
    PrintOutcome outcome = outcomeOf(attempt.kind, printer, beginAndSend);
    outcome.entry = started.id;
    journal.finish(started.id, outcome);
    return outcome;
}

// The journal's notes after a send; what the printer's status before it
// teaches (a silent print counted, or an answer), once every byte went.
SendResult resultOf(const PrintOutcome& outcome)
{
    SendResult result;
    result.outcome = outcome;
    // Only a whole send teaches anything; a partial or failed one leaves learned empty.
    if (outcome.sentWhole()) result.learned = learnFromPrint(outcome.printer, outcome.sent.statusBefore);
    return result;
}

SendResult resultOf(Journal& journal, const PrintOutcome& outcome)
{
    SendResult result = resultOf(outcome);
    result.journalNotes = journal.takeNotes();
    return result;
}

PrintRequest requestWithProgress(PrintRequest request, const SendProgress& progress)
{
    request.onProgress = progress;
    return request;
}

// A send whose values could not even be prepared (a printer's settings,
// a picture): nothing was sent.
SendResult notSent(SendKind what, const QString& printer, const QString& reason)
{
    SendResult result;
    result.outcome = failedOutcome(OutcomeKind::NotPrinted, printer, reason, what);
    return result;
}

ComposeReceipt composeReceipt(const Receipt& receipt)
{
    // Writes the receipt through writeReceipt into memory and pairs the bytes with its text.
    const auto compose = [](const Receipt& unnumbered) {
        MemoryOutput out;
        writeReceipt(unnumbered, out);
        return ComposedReceipt{out.all, receiptText(unnumbered)};
    };
    // Composed now in every case, so a receipt that cannot be composed throws here, before any
    // printer is asked.
    const ComposedReceipt unnumbered = compose(receipt);
    // Without a shown number, the first composition is returned for any number the journal passes.
    if (!showsReceiptNumber(receipt)) return [unnumbered](const QString&) { return unnumbered; };
    // With a shown number, each call composes again from a copy of the receipt made numbered.
    return [receipt, compose](const QString& number) { return compose(numberedReceipt(receipt, number)); };
}

Reprint reprintOf(Journal& journal, qint64 id, bool copyMark)
{
    const std::optional<JournalEntry> original = journal.entry(id);
    const std::optional<QByteArray> stored = journal.bytes(id);
    if (!original) throw TolvaneError(QStringLiteral("Entri riwayat %1 tidak ada").arg(id));
    // A drawer-kick entry, or one with no stored bytes, cannot be reprinted.
    if (original->kind == SendKind::DrawerKick || !stored)
        throw TolvaneError(QStringLiteral("Entri riwayat %1 tidak menyimpan struk; tidak ada yang dapat dicetak ulang").arg(id));
    Reprint reprint;
    reprint.attempt.kind = SendKind::Reprint;
    // A new Reprint entry that keeps the original's number, document and paper width, and points
    // back through reprintOf.
    reprint.attempt.number = original->number;
    reprint.attempt.reprintOf = id;
    reprint.attempt.document = original->document;
    reprint.attempt.paperDots = original->paperDots;
    // Only the bytes get the copy mark; the text stays the original's.
    reprint.receipt = {copyMark ? withCopyMark(*stored) : *stored, original->text};
    return reprint;
}

/*
 * Wraps one print in journal entries: printRecorded opens the job, records a refusal as "tidak
 * dicetak", starts the entry (which takes the number and composes), writes the receipt and then
 * any drawer kick in the same job, and finishes the entry as sent or uncertain. recordedOutcome
 * turns what printRecorded throws into an outcome. openCashDrawer and reprintOf build the attempts
 * that go through printRecorded, and composeReceipt builds the composer that start() calls with
 * the number.
 */
#include "journal/recorded_print.h"

#include "documents/printer_settings.h"
#include "escpos/raw_pages.h"
#include "escpos/receipt.h"
#include "printers/print_outcome.h"

namespace {

// What the status line calls a sent job of KIND.
QString sentWhat(const QString& kind)
{
    if (kind == journal_kind::DrawerKick) return QStringLiteral("Buka laci");
    if (kind == journal_kind::LogoPage) return QStringLiteral("Logo");
    return QStringLiteral("Struk");
}

}  // namespace

QString printerKindName(PrinterKind kind)
{
    switch (kind) {
    case PrinterKind::Socket: return QStringLiteral("socket");
    case PrinterKind::Device: return QStringLiteral("device");
    case PrinterKind::Ipp: return QStringLiteral("ipp");
    // CupsQueue breaks out to the fallback below, so it and any value not listed give "cups".
    case PrinterKind::CupsQueue: break;
    }
    return QStringLiteral("cups");
}

RecordedPrint printRecorded(Journal& journal, const PrintRequest& request, JournalAttempt attempt,
                            const ComposeReceipt& compose, const std::function<void(const PrinterAddress&)>& opened)
{
    attempt.printer = request.printer;
    PrintRequest watched = request;
    // The request is copied so the caller's stays as it was, and the drawer is watched only when
    // this attempt carries a kick.
    watched.drawer.watch = !attempt.drawerKick.isEmpty();
    std::unique_ptr<PrintJob> job;
    try {
        // Inside the try, so a name that parsePrinterName rejects with a TolvaneError is recorded
        // as refused like any other refusal.
        attempt.printerKind = printerKindName(parsePrinterName(request.printer).kind);
        job = PrintJob::begin(watched);
    } catch (const NotReadyError& e) {
        attempt.statusBefore = statusWords(e.status());
        journal.refused(attempt, e.message());
        throw;
    } catch (const TolvaneError& e) {
        journal.refused(attempt, e.message());
        throw;
    }
    // Replaces the requested name with the name of the address the job actually opened.
    attempt.printer = job->address().name;
    // A status the job could not learn is stored empty rather than as words for an unknown state.
    attempt.statusBefore = job->statusBefore().known ? statusWords(job->statusBefore()) : QString();
    // Runs before start(), so the caller hears of the opened printer before any number is taken.
    if (opened) opened(job->address());

    RecordedPrint print;
    StartedEntry started;
    try {
        // Reached only once the printer accepted the job, so a refused attempt never uses up a
        // receipt number.
        started = journal.start(attempt, compose);
    } catch (const TolvaneError& e) {
        // Composing failed: nothing was sent and no number was taken.
        journal.refused(attempt, e.message());
        throw;
    }
    print.entry = started.id;
    print.number = started.number;
    try {
        // For a drawer kick alone the composed bytes are empty and only the kick below goes out.
        job->write(started.receipt.bytes);
        // After the cut or the feed, in the same job: the drawer opens once the receipt is out.
        job->write(attempt.drawerKick);
        print.result = job->end();
        print.result.what = sentWhat(attempt.kind);
    } catch (const TolvaneError& e) {
        // Any failure once the entry is started is recorded uncertain, because some bytes may
        // already have reached the printer.
        journal.finish(started.id, journal_outcome::Uncertain, e.message());
        throw;
    }
    journal.finish(started.id, journal_outcome::Sent, sentOutcome(print.result).words(), print.result.jobId);
    return print;
}

PrintOutcome recordedOutcome(const QString& printer, const std::function<RecordedPrint()>& print)
{
    try {
        return sentOutcome(print().result);
    } catch (const UncertainPrintError& e) {
        return failedOutcome(OutcomeKind::Uncertain, printer, e.reason());
    } catch (const TolvaneError& e) {
        return failedOutcome(OutcomeKind::NotPrinted, printer, e.message());
    }
}

PrintOutcome printRecordedOutcome(Journal& journal, const PrintRequest& request, const JournalAttempt& attempt,
                                  const ComposeReceipt& compose)
{
    // The lambda captures by reference; that is sound because recordedOutcome calls it before
    // returning.
    return recordedOutcome(request.printer, [&] { return printRecorded(journal, request, attempt, compose); });
}

RecordedPrint openCashDrawer(Journal& journal, const QString& printer)
{
    const PrinterSettings settings = loadPrinterSettings(printer);
    JournalAttempt attempt;
    attempt.kind = journal_kind::DrawerKick;
    attempt.drawerKick = drawerKick(settings.profile.drawer);
    // Checked before any printer is asked, so a printer without a drawer leaves no journal entry.
    if (attempt.drawerKick.isEmpty())
        throw TolvaneError(QStringLiteral("Printer \"%1\" belum punya laci uang; pilih \"Laci uang\" di Seting → Printer.")
                               .arg(printer));
    PrintRequest request = printRequestFor(printer, settings);
    request.title = QStringLiteral("Tolvane: buka laci");
    // The composer returns an empty receipt, so the job sends the kick bytes alone.
    return printRecorded(journal, request, attempt, [](const QString&) { return ComposedReceipt{}; });
}

ComposeReceipt composeReceipt(const Receipt& receipt)
{
    const auto compose = [](const Receipt& job) {
        MemoryOutput out;
        writeReceipt(job, out);
        return ComposedReceipt{out.all, receiptText(job)};
    };
    // Composed once up front so a receipt that cannot be composed fails before the printer is
    // opened; a receipt that shows no number reuses this result for every call.
    const ComposedReceipt unnumbered = compose(receipt);
    if (!showsReceiptNumber(receipt)) return [unnumbered](const QString&) { return unnumbered; };
    // The captured copy of the receipt is composed again with the number that start() hands over.
    return [receipt, compose](const QString& number) { return compose(numberedReceipt(receipt, number)); };
}

Reprint reprintOf(Journal& journal, qint64 id, bool copyMark)
{
    const std::optional<JournalEntry> original = journal.entry(id);
    const std::optional<QByteArray> stored = journal.bytes(id);
    if (!original) throw TolvaneError(QStringLiteral("Riwayat nomor %1 tidak ada").arg(id));
    // A found entry whose bytes are missing is refused the same way as a drawer kick.
    if (original->kind == journal_kind::DrawerKick || !stored)
        throw TolvaneError(QStringLiteral("Riwayat nomor %1 tidak menyimpan struk; tidak ada yang dapat dicetak ulang").arg(id));
    Reprint reprint;
    reprint.attempt.kind = journal_kind::Reprint;
    reprint.attempt.number = original->number;
    reprint.attempt.reprintOf = id;
    reprint.attempt.document = original->document;
    // The stored bytes are sent as they are rather than composed again, and the original's text
    // keeps the reprint searchable; takesNumber stays false, so no new number is taken.
    reprint.receipt = {copyMark ? withCopyMark(*stored) : *stored, original->text};
    return reprint;
}

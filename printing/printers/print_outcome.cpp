/*
 * Turns the end of one send into a PrintOutcome and renders it as the cashier's sentence, the
 * journal's word and the exit code. sendReceipt runs PrintJob::begin, write and end inside
 * outcomeOf. outcomeOf maps a returned PrintResult through sentOutcome and maps
 * UncertainPrintError or any other TolvaneError through failedOutcome. Each kind of send gets its
 * nouns and phrases from its SendKinds row by way of sendKindRow. words() joins them by outcome
 * kind and appends the drawer state and warning only when the whole receipt went.
 */
#include "printers/print_outcome.h"

namespace {

constexpr int ExitSent = 0;
constexpr int ExitFailed = 1;
// Kept apart from ExitFailed so a caller can tell a send that may have printed from one that
// surely did not.
constexpr int ExitUncertain = 5;

// "Printer \"Kasir\" tidak siap: Kertas habis." is the sentence of a thrown
// error; inside an outcome's words it reads without the final stop.
QString reasonOf(const QString& message)
{
    // Trimmed before the check, so "Kertas habis. " also loses its stop; only one trailing stop is
    // removed.
    QString reason = message.trimmed();
    if (reason.endsWith(u'.')) reason.chop(1);
    return reason;
}

// A printer's hang-up says what to do itself.
bool carriesItsAdvice(const QString& reason)
{
    // A prefix test, so a reason that goes on with " (printer \"NAME\")", as UncertainPrintError
    // builds it, still matches.
    return reason.startsWith(QString::fromUtf8(HungUpAfterWholeReceiptWords))
           || reason.startsWith(QString::fromUtf8(CutInTheMiddleWords));
}

}  // namespace

const SendKindRow& sendKindRow(SendKind kind)
{
    for (const SendKindRow& row : SendKinds)
        if (row.kind == kind) return row;
    // A kind with no row falls back to the first row, Receipt.
    return SendKinds[0];
}

SendKind sendKindFromJournalName(const QString& name)
{
    // An exact, case-sensitive match; any other name reads as a receipt.
    for (const SendKindRow& row : SendKinds)
        if (name == QLatin1String(row.journalName)) return row.kind;
    return SendKind::Receipt;
}

QString journalWordOf(OutcomeKind kind)
{
    // Both sent kinds share one journal word. Uncertain breaks out, so the return after the switch
    // also covers a value outside the enum.
    switch (kind) {
    case OutcomeKind::SentReady:
    case OutcomeKind::SentUnconfirmed: return QStringLiteral("terkirim");
    case OutcomeKind::NotPrinted: return QStringLiteral("tidak dicetak");
    case OutcomeKind::Cancelled: return QStringLiteral("dibatalkan");
    case OutcomeKind::Uncertain: break;
    }
    return QStringLiteral("tidak pasti");
}

QString PrintOutcome::words() const
{
    QString text;
    // A job id above zero marks a queue job; a direct send leaves it at 0.
    const bool queued = sent.jobId > 0;
    const SendKindRow& row = sendKindRow(what);
    const QString noun = QString::fromUtf8(row.noun);
    switch (kind) {
    case OutcomeKind::SentReady:
        text = queued ? QStringLiteral("%1 terkirim ke %2 (antrean selesai, nomor %3)").arg(noun, printer).arg(sent.jobId)
                      : QStringLiteral("%1 terkirim ke %2; printer siap").arg(noun, printer);
        break;
    case OutcomeKind::SentUnconfirmed:
        if (!queued && sent.statusBefore.known) {  // it answered before the receipt, not after it
            text = QStringLiteral("%1 terkirim ke %2; printer berhenti menjawab setelah struk — mungkin kertas habis "
                                  "atau macet; periksa sebelum mencetak ulang")
                       .arg(noun, printer);
            break;
        }
        text = queued ? QStringLiteral("%1 masuk antrean %2 (nomor %3)").arg(noun, printer).arg(sent.jobId)
                      : QStringLiteral("%1 terkirim ke %2; printer tidak menjawab status, periksa struknya")
                            .arg(noun, printer);
        break;
    case OutcomeKind::NotPrinted:
        // The busy reason already names the printer, so it opens the sentence and the row's
        // not-done words follow it in lower case: "Struk tidak dicetak" becomes "struk tidak
        // dicetak".
        if (reason.endsWith(QString::fromUtf8(BusyPrinterReason))) {
            // "Printer \"Kasir\" sedang dipakai (...); struk tidak dicetak, coba lagi"
            QString notDone = QString::fromUtf8(row.notDone);
            notDone[0] = notDone[0].toLower();
            text = QStringLiteral("%1; %2, coba lagi").arg(reason, notDone);
            break;
        }
        text = QStringLiteral("%1: %2").arg(QString::fromUtf8(row.notDone), reason);
        break;
    case OutcomeKind::Cancelled: text = QStringLiteral("%1 dibatalkan: %2").arg(noun, reason); break;
    case OutcomeKind::Uncertain:
        // Such a reason already ends in advice, so adding "Periksa printer ..." would give the
        // cashier two instructions.
        if (carriesItsAdvice(reason)) {
            text = reason;
            break;
        }
        // For a receipt with reason "X": "Struk mungkin terpotong atau sudah tercetak sebagian: X.
        // Periksa printer sebelum mencetak ulang."; reasonOf removed X's own stop, so it does not
        // end up with two.
        text = QStringLiteral("%1: %2. Periksa printer sebelum mencetak ulang.").arg(QString::fromUtf8(row.maybeDone), reason);
        break;
    }
    // Only whole sends carry a drawer reading or a warning; for a failed outcome, sent stays
    // default.
    if (sentWhole() && sent.drawerOpen) text += QStringLiteral(" — ") + drawerWords(*sent.drawerOpen);
    if (sentWhole() && !sent.warning.isEmpty()) text += QStringLiteral(" — ") + sent.warning;
    return text;
}

QString PrintOutcome::statusLine() const
{
    // Time of `at` on a 24-hour clock; `at` defaults to when the outcome was made.
    return at.toString(QStringLiteral("HH:mm:ss")) + u' ' + words();
}

int PrintOutcome::exitCode() const
{
    // Sent kinds give 0, Uncertain gives 5, and NotPrinted and Cancelled give 1.
    if (sentWhole()) return ExitSent;
    return kind == OutcomeKind::Uncertain ? ExitUncertain : ExitFailed;
}

PrintOutcome sentOutcome(const PrintResult& sent, SendKind what)
{
    PrintOutcome outcome;
    outcome.what = what;
    outcome.printer = sent.printer;
    outcome.sent = sent;
    // Only a send without a job id can be ready here; any job id gives SentUnconfirmed, as does a
    // status after that is unknown or not ready.
    const bool answeredReady = sent.jobId == 0 && sent.statusAfter.known && sent.statusAfter.ready();
    outcome.kind = answeredReady ? OutcomeKind::SentReady : OutcomeKind::SentUnconfirmed;
    return outcome;
}

PrintOutcome failedOutcome(OutcomeKind kind, const QString& printer, const QString& reason, SendKind what)
{
    PrintOutcome outcome;
    outcome.what = what;
    outcome.kind = kind;
    outcome.printer = printer;
    outcome.reason = reasonOf(reason);
    return outcome;
}

PrintOutcome outcomeOf(SendKind what, const QString& printer, const std::function<PrintResult()>& beginAndSend)
{
    // UncertainPrintError derives from TolvaneError, so it must be caught first; in the other
    // order it would be reported as NotPrinted.
    try {
        return sentOutcome(beginAndSend(), what);
    } catch (const UncertainPrintError& e) {
        return failedOutcome(OutcomeKind::Uncertain, printer, e.reason(), what);
    } catch (const TolvaneError& e) {
        // Every other failure comes before the first byte left.
        return failedOutcome(OutcomeKind::NotPrinted, printer, e.message(), what);
    }
}

PrintOutcome sendReceipt(const PrintRequest& request, const QByteArray& bytes, SendKind what)
{
    // Held outside the lambda so the printer's resolved address can still be read after end() or
    // write() threw.
    std::unique_ptr<PrintJob> job;
    PrintOutcome outcome = outcomeOf(what, request.printer, [&] {
        job = PrintJob::begin(request);
        job->write(bytes);
        return job->end();
    });
    // job stays null when begin threw; the outcome then keeps the name as the request gave it.
    if (job) outcome.printer = job->address().name;
    return outcome;
}

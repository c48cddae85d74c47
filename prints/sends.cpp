/*
 * Implements every cashier send as one function that prepares its values, sends through
 * sendRecorded (or sendReceipt for the unjournalled logo delete), and turns any TolvaneError into
 * a SendResult instead of throwing. Each function opens its own Journal, and resultOf adds that
 * journal's notes to the result. Queued jobs are handled through JobFollower: followQueuedJob
 * polls until the job ends or its time runs out and then cancels it, printReceiptInstead cancels a
 * waiting job before printing again, and settleQueuedJob writes the real end into the entry. What
 * printers answer is kept in their settings through learnIdentity, learnStatusReplies and
 * clearStoredLogo.
 */
#include "prints/sends.h"

#include "documents/receipt_of.h"
#include "escpos/bitmap_encoder.h"
#include "escpos/paper.h"
#include "escpos/raw_pages.h"
#include "escpos/stored_logo.h"
#include "escpos.h"
#include "printers/job_follow.h"
#include "prints/recorded_print.h"

#include <QDateTime>
#include <QFileInfo>
#include <chrono>
#include <thread>

namespace {

// BYTES as WHAT to PRINTER with SETTINGS, recorded in the journal.
SendResult sendRecordedBytes(SendKind what, const QString& printer, const PrinterSettings& settings,
                             const QByteArray& bytes, const SendProgress& progress)
{
    Journal journal;  // one connection per thread: this one's own
    JournalAttempt attempt;
    attempt.kind = what;
    attempt.paperDots = settings.profile.paperDots;
    // The composer ignores the number and returns BYTES with no text; no drawer kick is set, so
    // the drawer is not watched.
    return resultOf(journal, sendRecorded(journal, requestWithProgress(printRequestFor(printer, settings), progress),
                                          attempt, [bytes](const QString&) { return ComposedReceipt{bytes, {}}; }));
}

// Cancels FOLLOWER's job: cancelled for WHY, or uncertain when the scheduler
// did not confirm the cancel.
PrintOutcome cancelJob(JobFollower& follower, const QString& why)
{
    // Starts from the follower's outcome for the queued job, so the result keeps that job's
    // printer and details whichever way the cancel goes.
    PrintOutcome ended = follower.queued();
    try {
        follower.cancel();
        ended.kind = OutcomeKind::Cancelled;
        ended.reason = why;
    } catch (const TolvaneError& e) {
        // The scheduler may still hold the receipt and print it once it answers again.
        ended.kind = OutcomeKind::Uncertain;
        ended.reason = follower.cancelFailedWords(e.message());
    }
    // Stamped in both branches with the time the cancel was settled.
    ended.at = QDateTime::currentDateTime();
    return ended;
}

// What PRINTER says of itself, remembered in its settings; unnamed when it
// says nothing, which leaves what it said before.
PrinterIdentity learnIdentity(const QString& printer, int serialBaud)
{
    PrinterIdentity identity;
    try {
        identity = askPrinterIdentity(printer, serialBaud, DefaultPrintTimeoutSeconds);
    } catch (const TolvaneError&) {
        // It answered a moment ago; unnamed is all that follows.
    }
    // Called whether or not the printer answered.
    rememberPrinterIdentity(printer, identity);
    return identity;
}

}  // namespace

SendResult printReceipt(const ReceiptToPrint& print, const SendProgress& progress)
{
    Journal journal;
    JournalAttempt attempt;
    // Only printReceipt in this file asks for a number; the journal gives it when the entry
    // starts.
    attempt.takesNumber = true;
    attempt.document = print.document;
    attempt.printer = print.printer;
    // An empty kick from the profile means no kick follows and the drawer is not watched.
    attempt.drawerKick = receiptKick(print.receipt.profile);
    attempt.paperDots = print.receipt.profile.paperDots;
    bool logoUnreadable = false;
    PrintOutcome outcome;
    try {
        // Thrown into the catch below, so an empty receipt is refused before any entry starts and
        // takes no number.
        if (isEmptyReceipt(print.receipt)) throw TolvaneError(EmptyReceiptWarning);
        // Composed before the printer is asked: a receipt that cannot be
        // composed fails first, and takes no number.
        const ComposeReceipt compose = composeReceipt(print.receipt);
        outcome = sendRecorded(journal, requestWithProgress(printRequestFor(print.printer), progress), attempt, compose);
    } catch (const TolvaneError& e) {
        // Tells an unreadable logo picture apart from other refusals, so the caller can say so
        // separately.
        logoUnreadable = dynamic_cast<const LogoPictureError*>(&e) != nullptr;
        // This catch sees the empty check and composeReceipt; sendRecorded records its own
        // refusals.
        journal.refused(attempt, e.message());
        outcome = failedOutcome(OutcomeKind::NotPrinted, print.printer, e.message());
    }
    // Its bit image went: the printer now at this address may not keep the stored logo.
    if (outcome.sentWhole() && print.receipt.pendingLogo && print.receipt.profile.storedLogo.otherPrinter) {
        QString& warning = outcome.sent.warning;
        // Appended after any earlier warning with a dash; with no earlier warning it stands alone.
        warning += (warning.isEmpty() ? QString() : QStringLiteral(" — ")) + StoredLogoInOtherPrinterWarning;
    }
    SendResult result = resultOf(journal, outcome);
    result.logoUnreadable = logoUnreadable;
    return result;
}

SendResult printReceiptInstead(const PrintOutcome& waiting, const ReceiptToPrint& print, const SendProgress& progress)
{
    // An empty receipt replaces nothing: it is refused.
    if (isEmptyReceipt(print.receipt)) return printReceipt(print, progress);
    // Follows the job of the waiting outcome, the receipt queued earlier.
    JobFollower follower(waiting);
    // The reason names the queued job, e.g. job 42 gives "antrean nomor 42".
    PrintOutcome ended = cancelJob(follower, QStringLiteral("dibatalkan kasir untuk dicetak lagi (antrean nomor %1)")
                                                 .arg(waiting.sent.jobId));
    // The printer may have come back while the cashier was asked: the
    // scheduler tells how the job really ended.
    if (ended.kind == OutcomeKind::Cancelled)
        if (const auto real = follower.poll().ended) ended = *real;
    // Settled however the job ended, before anything new prints, so its notes come first in the
    // result.
    const QStringList notes = settleQueuedJob(ended);
    SendResult result;
    // Only a confirmed cancel prints anew; a job that printed meanwhile, or an uncertain cancel,
    // gives not printed, so the receipt cannot come out twice.
    if (ended.kind == OutcomeKind::Cancelled) {
        result = printReceipt(print, progress);
    } else {
        const QString why = ended.sentWhole() ? QStringLiteral("struk sebelumnya (antrean nomor %1) sudah tercetak")
                                                    .arg(waiting.sent.jobId)
                                              : ended.reason;
        result.outcome = failedOutcome(OutcomeKind::NotPrinted, print.printer, why);
    }
    // The settling notes go before those of the new print.
    result.journalNotes = notes + result.journalNotes;
    return result;
}

SendResult reprint(qint64 entry, bool copyMark, const QString& printer, const SendProgress& progress)
{
    Journal journal;
    PrintOutcome outcome;
    try {
        const Reprint again = reprintOf(journal, entry, copyMark);
        // The composed receipt is captured by value and returned for any number, so the stored
        // bytes go out without renumbering.
        outcome = sendRecorded(journal, requestWithProgress(printRequestFor(printer), progress), again.attempt,
                               [receipt = again.receipt](const QString&) { return receipt; });
    } catch (const TolvaneError& e) {
        // Unknown entries and entries without a receipt become a not-printed Reprint outcome; no
        // refusal is journalled for them.
        outcome = failedOutcome(OutcomeKind::NotPrinted, printer, e.message(), SendKind::Reprint);
    }
    return resultOf(journal, outcome);
}

QString reprintPaperWarning(const JournalEntry& original, const QString& printer, int paperDots)
{
    // Zero means the original's paper was not recorded, so there is nothing to compare.
    if (original.paperDots == 0 || original.paperDots == paperDots) return {};
    const auto paper = [](int dots) {
        const std::optional<Paper> known = paperOfDots(dots);
        // A width paperOfDots knows shows in millimetres; an unknown width of N dots shows as "N
        // titik".
        return known ? QStringLiteral("%1 mm").arg(known->millimetres) : QStringLiteral("%1 titik").arg(dots);
    };
    // Names the receipt by its number when it has one, otherwise by its entry id.
    const QString receipt = original.number.isEmpty() ? QStringLiteral("Entri %1").arg(original.id)
                                                      : QStringLiteral("Struk No. %1").arg(original.number);
    return QStringLiteral("%1 dibuat untuk kertas %2, printer %3 memakai kertas %4; baris dan gambarnya tidak akan pas")
        .arg(receipt, paper(original.paperDots), printer, paper(paperDots));
}

SendResult kickDrawer(const QString& printer, const SendProgress& progress)
{
    try {
        // Loading settings can throw; the catch below turns that into a not-sent result.
        const PrinterSettings settings = loadPrinterSettings(printer);
        JournalAttempt attempt;
        attempt.kind = SendKind::DrawerKick;
        attempt.drawerKick = drawerKick(settings.profile.drawer);
        // A printer with no drawer configured is refused here, before any journal entry.
        if (attempt.drawerKick.isEmpty())
            return notSent(SendKind::DrawerKick, printer,
                           QStringLiteral("Printer \"%1\" belum punya laci uang; pilih \"Laci uang\" di Seting → Printer.")
                               .arg(printer));
        PrintRequest request = requestWithProgress(printRequestFor(printer, settings), progress);
        request.title = QStringLiteral("Tolvane: buka laci");
        Journal journal;
        // The composer gives an empty receipt, so the job carries only the drawer kick.
        return resultOf(journal,
                        sendRecorded(journal, request, attempt, [](const QString&) { return ComposedReceipt{}; }));
    } catch (const TolvaneError& e) {
        return notSent(SendKind::DrawerKick, printer, e.message());
    }
}

SendResult printTestReceipt(const QString& printer, const PrinterSettings& settings, const SendProgress& progress)
{
    // The test receipt is built with the current time and journalled as a TestReceipt without a
    // number.
    return sendRecordedBytes(SendKind::TestReceipt, printer, settings,
                             printerTestReceipt(printer, QDateTime::currentDateTime()), progress);
}

LogoStored storeLogo(const QString& printer, const PrinterSettings& settings, const QString& logoFile,
                     const SendProgress& progress)
{
    LogoStored stored;
    try {
        // A missing logo file is refused before anything is sent.
        if (!isLogoFile(logoFile))
            throw TolvaneError(MissingLogoMessage + QStringLiteral(": \"%1\"").arg(fullName(logoFile)));
        // The picture becomes a dot mask; its width and height are what the StoredLogo records.
        const TBitmapData dots = dotMask(loadPicture(logoFile));
        // Keyed by the file's SHA-256 and absolute path; the caller saves it only once the cashier
        // saw it print.
        stored.logo = {StoredLogoKey, fileSha256(logoFile), QSize(dots.Width, dots.Height),
                       QFileInfo(logoFile).absoluteFilePath()};
        stored.sent = sendRecordedBytes(SendKind::LogoUpload, printer, settings, storedLogoUpload(dots, logoFile), progress);
    } catch (const TolvaneError& e) {
        stored.sent = notSent(SendKind::LogoUpload, printer, e.message());
        // Returns before the identity step and the clearing step, since nothing was sent.
        return stored;
    }
    // The printer that stores it names itself, so that the logo is kept
    // with that name (saveStoredLogo), and a printer named otherwise later
    // gets the picture itself.
    if (stored.sent.outcome.sentWhole() && stored.sent.outcome.sent.statusBefore.known)
        learnIdentity(printer, settings.serialBaud);
    // What the printer keeps now is not known: receipts send the picture
    // itself until a logo is stored again.
    if (!stored.sent.outcome.sentWhole() && stored.sent.outcome.kind != OutcomeKind::NotPrinted) {
        // Cleared only when sending began and did not finish; NotPrinted means nothing reached the
        // printer, so its memory is unchanged.
        try {
            clearStoredLogo(printer);
        } catch (const TolvaneError& e) {
            // A failure to forget the logo becomes a journal note instead of a throw.
            stored.sent.journalNotes << e.message();
        }
    }
    return stored;
}

SendResult deleteStoredLogo(const QString& printer, const PrinterSettings& settings, const SendProgress& progress)
{
    // Nothing reaches paper: not journalled.
    SendResult result = resultOf(sendReceipt(
        requestWithProgress(printRequestFor(printer, settings), progress),
        QByteArray(escpos::StoredLogoDelete.data(), qsizetype(escpos::StoredLogoDelete.size())), SendKind::LogoDelete));
    // The logo is forgotten only after the delete command went out whole.
    if (result.outcome.sentWhole()) {
        try {
            clearStoredLogo(printer);
        } catch (const TolvaneError& e) {
            result.journalNotes << e.message();
        }
    }
    return result;
}

PrinterAnswer askPrinter(const QString& printer, const PrinterSettings& settings, bool withIdentity, bool keepLearned)
{
    PrinterAnswer answer;
    try {
        answer.status = queryPrinterStatus(printer, settings.statusReplies, DefaultPrintTimeoutSeconds, settings.ippChecked);
    } catch (const UnreachableError& e) {
        // Unreachable is flagged apart from other failures; in both cases there is no status and
        // no identity is asked.
        answer.failure = e.message();
        answer.unreachable = true;
        return answer;
    } catch (const TolvaneError& e) {
        answer.failure = e.message();
        return answer;
    }
    // The status is known here; what it teaches is saved only when the caller asks.
    if (keepLearned) learnStatusReplies(printer, *answer.status);
    // A printer whose requests the cashier turned off is asked nothing more.
    if (!withIdentity || settings.statusReplies == StatusReplies::Off) return answer;
    answer.identity = learnIdentity(printer, settings.serialBaud);
    return answer;
}

QStringList settleQueuedJob(const PrintOutcome& ended)
{
    // An outcome with no entry has nothing to settle, so no journal is opened.
    if (!ended.entry) return {};
    Journal journal;
    journal.settle(ended);
    return journal.takeNotes();
}

PrintOutcome followQueuedJob(const PrintOutcome& queued, int seconds, QStringList& journalNotes)
{
    JobFollower follower(queued);
    // A steady clock, so changing the wall clock cannot move the deadline.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    PrintOutcome ended;
    for (;;) {
        const JobProgress progress = follower.poll();
        if (progress.ended) {
            ended = *progress.ended;
            break;
        }
        const auto now = std::chrono::steady_clock::now();
        // When time runs out the job is cancelled, with a reason naming the job, the seconds and
        // the last progress words.
        if (now >= deadline) {
            ended = cancelJob(follower, QStringLiteral("struk antrean nomor %1 belum selesai dalam %2 detik (%3)")
                                            .arg(queued.sent.jobId)
                                            .arg(seconds)
                                            .arg(progress.words));
            break;
        }
        // Sleeps at most 250 ms, or less when the deadline is nearer: with 100 ms left it sleeps
        // 100 ms, and the next round cancels if the job has not ended. With SECONDS 0, one poll
        // comes before the cancel.
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(std::chrono::milliseconds(250), deadline - now));
    }
    // Settled whether the job ended by itself or was cancelled.
    journalNotes += settleQueuedJob(ended);
    return ended;
}

// How a print ended, in one of five outcomes that the window, the command
// line and the journal all use: the words the cashier reads, the journal's
// word and the command line's exit code come from here and nowhere else.
//
// No outcome says a receipt was printed: a printer's real-time status
// answers before its buffer has printed, and a completed queue job only
// means that the bytes were delivered.
#pragma once

#include "printers/print_job.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

// What was sent: every send a cashier can make.
enum class SendKind {
    Receipt,
    Reprint,
    DrawerKick,
    LogoPage,     // "Cetak Logo (BW)"
    TestReceipt,  // the printer dialog's "Tes"
    LogoUpload,   // "Simpan logo di printer": stored, then printed once
    LogoDelete,   // "Hapus logo di printer"
};

// The facts of one kind of send, in one row each.
struct SendKindRow {
    SendKind kind;
    const char* journalName;  // the journal's kind column
    const char* noun;         // "Struk terkirim ke ...", "Buka laci terkirim ke ..."
    const char* notDone;      // "Laci tidak dibuka: REASON"
    const char* maybeDone;    // "Struk mungkin terpotong ...: REASON"
};
inline constexpr SendKindRow SendKinds[] = {
    {SendKind::Receipt, "struk", "Struk", "Struk tidak dicetak",
     "Struk mungkin terpotong atau sudah tercetak sebagian"},
    {SendKind::Reprint, "cetak ulang", "Struk", "Struk tidak dicetak",
     "Struk mungkin terpotong atau sudah tercetak sebagian"},
    {SendKind::DrawerKick, "laci", "Buka laci", "Laci tidak dibuka", "Laci mungkin sudah dibuka"},
    {SendKind::LogoPage, "logo", "Logo", "Logo tidak dicetak", "Logo mungkin terpotong atau sudah tercetak sebagian"},
    {SendKind::TestReceipt, "tes", "Struk tes", "Struk tes tidak dicetak",
     "Struk tes mungkin terpotong atau sudah tercetak sebagian"},
    {SendKind::LogoUpload, "simpan logo", "Logo", "Logo tidak disimpan di printer",
     "Logo mungkin tersimpan sebagian di printer"},
    {SendKind::LogoDelete, "hapus logo", "Hapus logo", "Logo di printer tidak dihapus",
     "Logo di printer mungkin belum terhapus"},
};
const SendKindRow& sendKindRow(SendKind kind);
// The kind a journal's kind column names; a receipt for a name not known.
SendKind sendKindFromJournalName(const QString& name);

// The journal's word for an entry whose bytes are on their way: it is no
// outcome yet, and becomes one of the outcomes' words once the send ends.
inline constexpr char SendingJournalWord[] = "mengirim";

enum class OutcomeKind {
    SentReady,        // every byte taken, and the printer answered ready (or the queue job completed)
    SentUnconfirmed,  // every byte taken, but no status after (or the job only queued)
    NotPrinted,       // refused before the first receipt byte left
    Cancelled,        // a queued job cancelled
    Uncertain,        // failed after the first receipt byte left: part of it may print
};

// "terkirim", "tidak dicetak", "dibatalkan", "tidak pasti".
QString journalWordOf(OutcomeKind kind);

struct PrintOutcome {
    OutcomeKind kind = OutcomeKind::NotPrinted;
    SendKind what = SendKind::Receipt;
    QString printer;
    QString reason;    // why it was not printed, cancelled or uncertain; in words
    PrintResult sent;  // the sent and unconfirmed outcomes: what the printer took
    QDateTime at = QDateTime::currentDateTime();
    std::optional<qint64> entry;  // its journal entry; none when not journalled

    QString journalWord() const { return journalWordOf(kind); }
    // The sentence: "Struk terkirim ke NAME; printer siap", "Struk tidak
    // dicetak: REASON", "Printer \"NAME\" sedang dipakai (mungkin oleh
    // kasir lain); struk tidak dicetak, coba lagi", ... with a near-end
    // warning after it.
    QString words() const;
    // The words after the local time: "14:03:27 Struk terkirim ke ...".
    QString statusLine() const;
    // tolvane-cli's exit code: 0 sent, 1 not printed or cancelled, 5 uncertain.
    int exitCode() const;
    bool sentWhole() const { return kind == OutcomeKind::SentReady || kind == OutcomeKind::SentUnconfirmed; }
};

// The reasons of a receipt the printer hung up on, after it took every byte
// or in the middle. Each is a whole sentence with its advice: the words of
// an uncertain outcome that begins with one add nothing to it.
inline constexpr char HungUpAfterWholeReceiptWords[] =
    "Seluruh struk terkirim, lalu printer memutus sambungan — periksa apakah struk keluar sebelum mencetak ulang";
inline constexpr char CutInTheMiddleWords[] = "Struk terputus di tengah — cetak ulang";

// The outcome of a sent job: ready or unconfirmed by the status after it;
// a queue job that only went into the queue is unconfirmed.
PrintOutcome sentOutcome(const PrintResult& sent, SendKind what = SendKind::Receipt);
PrintOutcome failedOutcome(OutcomeKind kind, const QString& printer, const QString& reason,
                           SendKind what = SendKind::Receipt);

// Thrown by PrintJob::end when the failure came after the first receipt
// byte left: what the printer took may print. The reason names the printer:
// "printer tidak menerima data selama 30 detik (printer \"Kasir\")".
class UncertainPrintError : public TolvaneError {
public:
    UncertainPrintError(const QString& printer, const QString& reason)
        : UncertainPrintError(QStringLiteral("%1 (printer \"%2\")").arg(reason, printer))
    {
    }
    const QString& reason() const { return reason_; }

private:
    explicit UncertainPrintError(const QString& reason)
        : TolvaneError(failedOutcome(OutcomeKind::Uncertain, QString(), reason).words()), reason_(reason)
    {
    }
    QString reason_;
};

// What BEGIN_AND_SEND came to as WHAT to PRINTER, with every failure as its
// outcome: not printed before the first byte left, uncertain after.
PrintOutcome outcomeOf(SendKind what, const QString& printer, const std::function<PrintResult()>& beginAndSend);

// One receipt (or WHAT), BYTES, to the printer of REQUEST, start to end:
// every failure becomes its outcome, never an exception.
PrintOutcome sendReceipt(const PrintRequest& request, const QByteArray& bytes, SendKind what = SendKind::Receipt);

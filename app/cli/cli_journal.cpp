// tolvane-cli journal and reprint: the print journal read, and a receipt of
// it sent again byte for byte.
#include "cli_commands.h"
#include "cli_job.h"
#include "exit_codes.h"
#include "documents/param_file.h"
#include "documents/printer_settings.h"
#include "journal/journal_settings.h"
#include "prints/sends.h"
#include "journal/shared_journal.h"
#include "outside_name.h"

#include <QRegularExpression>
#include <ostream>

namespace {

// The number of entries listed when --limit is not given.
constexpr int DefaultListLimit = 20;

[[noreturn]] void badOption(const QString& message) { throw CliUsageError(message); }

// Turns a positional argument into a journal entry id or throws a usage error.
qint64 entryId(const std::string& text)
{
    // Up to 18 digits always fit a qint64, so toLongLong cannot overflow. "0" or "000" is still
    // refused by the check below, and "-5" or "12a" by the pattern.
    static const QRegularExpression Digits(QStringLiteral("\\A[0-9]{1,18}\\z"));
    const QString id = nameFromBytes(text);
    if (!Digits.match(id).hasMatch() || id.toLongLong() <= 0)
        badOption(QStringLiteral("\"%1\" bukan entri riwayat (kolom pertama tolvane-cli journal); struk dicari dengan "
                                 "--no NOMOR").arg(id));
    return id.toLongLong();
}

// The entry a command names: ENTRI, its id in the journal, or --no NOMOR,
// the receipt number as printed (with its prefix).
class NamedEntry {
public:
    // Takes ARGS[I], and the number after --no, when it names the entry.
    bool take(const CliArgs& args, std::size_t& i)
    {
        // The receipt number after --no is kept as text and looked up only when the id is needed.
        if (args[i] == "--no") {
            // An id followed by --no, or --no given twice, fails here; a second positional
            // argument fails below.
            if (named()) badOption(QStringLiteral("Entri diberikan lebih dari sekali"));
            // An empty value is refused, so an empty number_ always means no --no was given.
            if (i + 1 >= args.size() || args[i + 1].empty()) badOption(QStringLiteral("Opsi --no memerlukan nomor struk"));
            number_ = nameFromBytes(args[++i]);
            return true;
        }
        // Other options are left to the caller, which decides whether it knows them.
        if (args[i].starts_with('-')) return false;
        if (named()) badOption(QStringLiteral("Entri diberikan lebih dari sekali: %1").arg(nameFromBytes(args[i])));
        id_ = entryId(args[i]);
        return true;
    }
    // True once either form has named an entry.
    bool named() const { return id_ || !number_.isEmpty(); }

    // The entry's id. Throws TolvaneError when no entry took the number.
    qint64 id(Journal& journal) const
    {
        // An id given directly is returned without checking it against the journal; the caller
        // finds out when it reads the entry.
        if (id_) return *id_;
        const std::optional<qint64> found = journal.entryOfNumber(number_);
        if (!found) throw TolvaneError(QStringLiteral("Struk No. %1 tidak ada di riwayat").arg(visibleText(number_)));
        return *found;
    }

private:
    std::optional<qint64> id_;
    QString number_;
};

std::string listLine(const JournalEntry& entry)
{
    // One tab-separated line per entry: id, local time to the second, receipt number, printer,
    // outcome and byte count, so a script can split it on tabs.
    return QStringList{QString::number(entry.id), entry.time.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")),
                       entry.number, entry.printer, entry.outcome, QString::number(entry.byteCount)}
               .join(u'\t')
               .toStdString();
}

// A line of the shared journal: the counter first, then the counter's own entry.
std::string sharedLine(const SharedEntry& shared)
{
    return shared.counter.toStdString() + "\t" + listLine(shared.entry);
}

int listSharedJournal(int limit, std::ostream& out)
{
    const JournalSettings settings = loadJournalSettings();
    // With no shared journal configured, the option fails instead of printing an empty list.
    if (settings.shared.isEmpty())
        throw TolvaneError(QStringLiteral("Riwayat bersama belum diatur: journalShared di file pengaturan kosong"));
    std::string text;
    // The whole text is gathered first and written in one call, so a failed stream is reported
    // once, after the listing is complete.
    for (const SharedEntry& entry : sharedEntries(sharedAddress(settings.shared), limit)) text += sharedLine(entry) + "\n";
    writeStandardOutput(out, QByteArray::fromStdString(text));
    return exit_code::Success;
}

int listJournal(const CliArgs& args, std::ostream& out, std::ostream& err)
{
    int limit = DefaultListLimit;
    bool seenLimit = false;
    bool shared = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // A plain switch, so repeating it is harmless.
        if (args[i] == "--shared") {
            shared = true;
            continue;
        }
        // Apart from --shared, --limit is the only option, so anything else is reported as unknown
        // here.
        if (args[i] != "--limit") badOption(QStringLiteral("Opsi tidak dikenal untuk journal: %1").arg(nameFromBytes(args[i])));
        if (seenLimit) badOption(QStringLiteral("Opsi --limit diberikan lebih dari sekali"));
        if (i + 1 >= args.size()) badOption(QStringLiteral("Opsi --limit memerlukan nilai"));
        seenLimit = true;
        bool ok = false;
        // toInt leaves ok false for non-numbers and for values that overflow int; "0" passes the
        // conversion and is refused by the check below.
        limit = nameFromBytes(args[++i]).toInt(&ok);
        if (!ok || limit <= 0) badOption(QStringLiteral("Opsi --limit: \"%1\" bukan jumlah (bilangan bulat positif)").arg(nameFromBytes(args[i])));
    }
    // The shared listing never opens the local journal.
    if (shared) return listSharedJournal(limit, out);
    Journal journal;
    journal.settleAbandoned();
    const std::vector<JournalEntry> entries = journal.list(limit);
    // Notes are written to ERR before the list is written to OUT.
    reportJournalNotes(journal.takeNotes(), err);
    std::string text;
    for (const JournalEntry& entry : entries) text += listLine(entry) + "\n";
    writeStandardOutput(out, QByteArray::fromStdString(text));
    return exit_code::Success;
}

int showEntry(const CliArgs& args, std::ostream& err)
{
    NamedEntry named;
    QString output;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // take advances the index past a --no value; anything it does not take must be -o with a
        // value, given only once.
        if (named.take(args, i)) continue;
        if (args[i] != "-o" || !output.isEmpty() || i + 1 >= args.size())
            badOption(QStringLiteral("Perintah journal show memerlukan ENTRI atau --no NOMOR, dan -o OUT"));
        output = nameFromBytes(args[++i]);
    }
    // "-o" with an empty value leaves output empty and is refused here with the same message.
    if (!named.named() || output.isEmpty())
        badOption(QStringLiteral("Perintah journal show memerlukan ENTRI atau --no NOMOR, dan -o OUT"));
    Journal journal;
    const qint64 id = named.id(journal);
    const std::optional<QByteArray> bytes = journal.bytes(id);
    // Notes are reported before an entry that cannot be found is turned into an error, so they
    // still appear.
    reportJournalNotes(journal.takeNotes(), err);
    if (!bytes) throw TolvaneError(QStringLiteral("Entri riwayat %1 tidak ada").arg(id));
    writeOutputFile(output, *bytes);
    return exit_code::Success;
}

}  // namespace

int cliJournal(const CliArgs& args, std::ostream& out, std::ostream& err)
{
    // "show" is recognised only in first place; the rest is passed on without it.
    if (!args.empty() && args[0] == "show") return showEntry(CliArgs(args.begin() + 1, args.end()), err);
    return listJournal(args, out, err);
}

int cliReprint(const CliArgs& args, std::ostream& out, std::ostream& err)
{
    NamedEntry named;
    QString printer;
    // A reprint is marked as a copy unless --no-copy-mark is given.
    bool copyMark = true;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--printer") {
            if (!printer.isEmpty()) badOption(QStringLiteral("Opsi --printer diberikan lebih dari sekali"));
            if (i + 1 >= args.size() || args[i + 1].empty()) badOption(QStringLiteral("Opsi --printer memerlukan nama printer"));
            printer = nameFromBytes(args[++i]);
        } else if (args[i] == "--no-copy-mark") {
            copyMark = false;
        } else if (!named.take(args, i)) {
            badOption(QStringLiteral("Opsi tidak dikenal untuk reprint: %1").arg(nameFromBytes(args[i])));
        }
    }
    if (!named.named()) badOption(QStringLiteral("Perintah reprint memerlukan ENTRI atau --no NOMOR"));

    // The target is resolved before the journal is opened, so having no printer fails before any
    // journal lookup.
    const QString target = printerForPrint(printer, ParamFileName);
    qint64 id = 0;
    {
        // The journal object lives only in this block and is destroyed before reprint runs.
        Journal journal;
        id = named.id(journal);
        // Said before the receipt goes, as the window asks before.
        if (const std::optional<JournalEntry> original = journal.entry(id)) {
            // Compares the entry with the target printer's saved paper width.
            const QString warning = reprintPaperWarning(*original, target, loadPrinterSettings(target).profile.paperDots);
            if (!warning.isEmpty()) err << "tolvane-cli: peringatan: " << visibleText(warning).toStdString() << "\n";
        }
        reportJournalNotes(journal.takeNotes(), err);
    }
    // A wait of 0, so the reprinted job is never followed in the queue.
    return reportSent(reprint(id, copyMark, target), 0, out, err);
}

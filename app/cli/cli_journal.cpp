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

constexpr int DefaultListLimit = 20;

[[noreturn]] void badOption(const QString& message) { throw CliUsageError(message); }

qint64 entryId(const std::string& text)
{
    static const QRegularExpression Digits(QStringLiteral("\\A[0-9]{1,18}\\z"));
    const QString id = nameFromBytes(text);
    if (!Digits.match(id).hasMatch() || id.toLongLong() <= 0)
        badOption(QStringLiteral("\"%1\" bukan nomor riwayat").arg(id));
    return id.toLongLong();
}

std::string listLine(const JournalEntry& entry)
{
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
    if (settings.shared.isEmpty())
        throw TolvaneError(QStringLiteral("Riwayat bersama belum diatur: journalShared di file pengaturan kosong"));
    std::string text;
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
        if (args[i] == "--shared") {
            shared = true;
            continue;
        }
        if (args[i] != "--limit") badOption(QStringLiteral("Opsi tidak dikenal untuk journal: %1").arg(nameFromBytes(args[i])));
        if (seenLimit) badOption(QStringLiteral("Opsi --limit diberikan lebih dari sekali"));
        if (i + 1 >= args.size()) badOption(QStringLiteral("Opsi --limit memerlukan nilai"));
        seenLimit = true;
        bool ok = false;
        limit = nameFromBytes(args[++i]).toInt(&ok);
        if (!ok || limit <= 0) badOption(QStringLiteral("Opsi --limit: \"%1\" bukan jumlah (bilangan bulat positif)").arg(nameFromBytes(args[i])));
    }
    if (shared) return listSharedJournal(limit, out);
    Journal journal;
    journal.settleAbandoned();
    const std::vector<JournalEntry> entries = journal.list(limit);
    reportJournalNotes(journal.takeNotes(), err);
    std::string text;
    for (const JournalEntry& entry : entries) text += listLine(entry) + "\n";
    writeStandardOutput(out, QByteArray::fromStdString(text));
    return exit_code::Success;
}

int showEntry(const CliArgs& args, std::ostream& err)
{
    if (args.size() != 3 || args[1] != "-o") badOption(QStringLiteral("Perintah journal show memerlukan ID dan -o OUT"));
    const qint64 id = entryId(args[0]);
    Journal journal;
    const std::optional<QByteArray> bytes = journal.bytes(id);
    reportJournalNotes(journal.takeNotes(), err);
    if (!bytes) throw TolvaneError(QStringLiteral("Riwayat nomor %1 tidak ada").arg(id));
    writeOutputFile(nameFromBytes(args[2]), *bytes);
    return exit_code::Success;
}

}  // namespace

int cliJournal(const CliArgs& args, std::ostream& out, std::ostream& err)
{
    if (!args.empty() && args[0] == "show") return showEntry(CliArgs(args.begin() + 1, args.end()), err);
    return listJournal(args, out, err);
}

int cliReprint(const CliArgs& args, std::ostream& out, std::ostream& err)
{
    std::optional<qint64> id;
    QString printer;
    bool copyMark = true;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--printer") {
            if (!printer.isEmpty()) badOption(QStringLiteral("Opsi --printer diberikan lebih dari sekali"));
            if (i + 1 >= args.size() || args[i + 1].empty()) badOption(QStringLiteral("Opsi --printer memerlukan nama printer"));
            printer = nameFromBytes(args[++i]);
        } else if (args[i] == "--no-copy-mark") {
            copyMark = false;
        } else if (!args[i].starts_with('-') && !id) {
            id = entryId(args[i]);
        } else {
            badOption(QStringLiteral("Opsi tidak dikenal untuk reprint: %1").arg(nameFromBytes(args[i])));
        }
    }
    if (!id) badOption(QStringLiteral("Perintah reprint memerlukan nomor riwayat"));

    return reportSent(reprint(*id, copyMark, printerForPrint(printer, ParamFileName)), 0, out, err);
}

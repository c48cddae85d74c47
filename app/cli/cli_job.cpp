/*
 * Turns a saved receipt document into what the job, print, check and preview commands output.
 * parseJobOptions fills CliReceiptOptions and rejects unknown, repeated or malformed options.
 * settingsPrinter or printerForPrint picks the printer, and jobProfile lays the option overrides
 * over that printer's saved profile. documentReceipt checks the document and reads it into a
 * Receipt; cliReceipt then shows the journal's next number on it. Parsing and building finish
 * before anything is written or sent, so a failure leaves no output. cliJob writes the bytes,
 * while cliPrint sends them and hands the result to reportSent, which ends with the copy to the
 * shared journal.
 */
#include "cli_job.h"

#include "exit_codes.h"
#include "documents/param_file.h"
#include "printers/printer_list.h"
#include "documents/printer_settings.h"
#include "escpos/raw_pages.h"
#include "escpos/receipt.h"
#include "documents/text_file.h"
#include "journal/journal_settings.h"
#include "prints/sends.h"
#include "journal/server_watch.h"
#include "journal/shared_journal.h"
#include "tolvane_error.h"
#include "outside_name.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <ostream>
#include <thread>

namespace {

// Thrown as CliUsageError rather than TolvaneError, so the error is classed as wrong arguments
// instead of a failure of the work.
[[noreturn]] void badOption(const QString& message) { throw CliUsageError(message); }

QString commandName(CliJobCommand command)
{
    switch (command) {
    case CliJobCommand::Job: return QStringLiteral("job");
    case CliJobCommand::Print: return QStringLiteral("print");
    case CliJobCommand::Check: return QStringLiteral("check");
    // Preview leaves the switch and takes the final return, which also answers for any value
    // outside the four enumerators.
    case CliJobCommand::Preview: break;
    }
    return QStringLiteral("preview");
}

// Sets a value once; an option given twice is an error rather than a guess.
void setOnce(QString& target, const QString& value, const QString& option, bool& seen)
{
    if (seen) badOption(QStringLiteral("Opsi %1 diberikan lebih dari sekali").arg(option));
    seen = true;
    target = value;
}

}  // namespace

ShownPanels parsePanelList(const QString& list)
{
    if (list == QLatin1String("none")) return {};
    // Built once. The anchors make the whole item match, so "10", " 4" or "4-" are refused: one
    // digit from 4 to 9, optionally a dash and a second such digit.
    static const QRegularExpression Item(QStringLiteral("\\A([4-9])(?:-([4-9]))?\\z"));
    ShownPanels shown{};
    for (const QString& item : list.split(u',')) {
        const QRegularExpressionMatch match = Item.match(item);
        // On a failed match both captures are empty and toInt gives 0; those values are discarded
        // by the check below before the loop can use them.
        const int first = match.captured(1).toInt();
        // A single number is a range of one: "6" gives first 6, last 6.
        const int last = match.captured(2).isEmpty() ? first : match.captured(2).toInt();
        // Reversed ranges such as "9-4" fail here, as does an empty list, since splitting ""
        // yields one empty item.
        if (!match.hasMatch() || last < first)
            badOption(QStringLiteral("Opsi --panels: daftar \"%1\" tidak sah (panel 4 sampai 9, mis. 4,6-9 atau none)").arg(list));
        // Overlapping items just mark the same panel again. Example: "4,6-9" marks 4, 6, 7, 8 and
        // 9 and leaves 5 hidden.
        for (int panel = first; panel <= last; ++panel) shown[shownIndex(panel)] = true;
    }
    return shown;
}

CliReceiptOptions parseJobOptions(const CliArgs& args, CliJobCommand command)
{
    CliReceiptOptions options;
    bool seenDocument = false, seenOutput = false, seenPrinter = false, seenPanels = false, seenLogo = false,
         seenWait = false, seenPaper = false, seenCodePage = false, seenNow = false;
    QString panels, paper, codePage, now;

    for (std::size_t i = 0; i < args.size(); ++i) {
        const QString arg = nameFromBytes(args[i]);
        // Consumes the following argument by advancing the loop's index, whatever it looks like:
        // "--printer --paper" takes "--paper" as the printer's name.
        auto value = [&]() {
            if (i + 1 >= args.size()) badOption(QStringLiteral("Opsi %1 memerlukan nilai").arg(arg));
            return nameFromBytes(args[++i]);
        };
        // --with-logo and --logo share one flag, so either of them given twice, or both together,
        // is refused.
        auto logoOnce = [&]() {
            if (seenLogo) badOption(QStringLiteral("Opsi --with-logo dan --logo hanya boleh diberikan sekali, salah satu"));
            seenLogo = true;
        };

        // Only job accepts -o. For the other commands "-o" starts with a dash and reaches the
        // final branch as an unknown option.
        if (arg == QLatin1String("-o") && command == CliJobCommand::Job) {
            setOnce(options.output, value(), arg, seenOutput);
        } else if (arg == QLatin1String("--printer")) {
            setOnce(options.printer, value(), arg, seenPrinter);
            // Checked after setOnce, because an empty name would otherwise read as "not given" and
            // quietly fall back to the parameter file.
            if (options.printer.isEmpty()) badOption(QStringLiteral("Opsi --printer memerlukan nama printer"));
        } else if (arg == QLatin1String("--paper")) {
            setOnce(paper, value(), arg, seenPaper);
            // Only the millimetre names listed in Papers match; the dots of the matching paper are
            // stored.
            options.paperDots = paperFromName(paper.toStdString());
            if (!options.paperDots) badOption(QStringLiteral("Opsi --paper: kertas \"%1\" tidak sah (%2)").arg(paper, oneOf(paperMillimetreNames())));
        } else if (arg == QLatin1String("--code-page")) {
            setOnce(codePage, value(), arg, seenCodePage);
            options.codePage = codePageFromName(codePage);
            if (!options.codePage)
                badOption(QStringLiteral("Opsi --code-page: tabel \"%1\" tidak sah (%2)")
                              .arg(codePage, oneOf(codePageNames())));
        } else if (arg == QLatin1String("--now")) {
            setOnce(now, value(), arg, seenNow);
            // An invalid result covers both a wrong shape and an impossible date, such as month
            // 13.
            options.choices.now = momentFromText(now);
            if (!options.choices.now.isValid())
                badOption(QStringLiteral("Opsi --now: \"%1\" bukan waktu YYYY-MM-DDTHH:MM").arg(now));
        } else if (arg == QLatin1String("--qr-as-image")) {
            options.qrAsImage = true;
        } else if ((arg == QLatin1String("--wait") || arg.startsWith(QLatin1String("--wait=")))
                   && command == CliJobCommand::Print) {
            // Bare --wait means DefaultWaitSeconds (60); "--wait=15" keeps the text after the
            // seven characters of "--wait=".
            QString seconds = QString::number(DefaultWaitSeconds);
            if (arg != QLatin1String("--wait")) seconds = arg.mid(7);
            // Target and value are the same string, so only the repeat check matters here.
            setOnce(seconds, seconds, QStringLiteral("--wait"), seenWait);
            static const QRegularExpression Digits(QStringLiteral("\\A[0-9]{1,6}\\z"));
            // Capping at six digits keeps toInt from overflowing. "--wait=", "--wait=0",
            // "--wait=abc" and a seven-digit count all end as 0 and are refused below.
            options.waitSeconds = Digits.match(seconds).hasMatch() ? seconds.toInt() : 0;
            if (options.waitSeconds <= 0)
                badOption(QStringLiteral("Opsi --wait: \"%1\" bukan jumlah detik (bilangan bulat positif)").arg(seconds));
        } else if (arg == QLatin1String("--panels")) {
            setOnce(panels, value(), arg, seenPanels);
            options.choices.shownPanels = parsePanelList(panels);
        } else if (arg == QLatin1String("--extra")) {
            // --extra, --small-font and --qr-as-image are plain switches; repeating them changes
            // nothing and is not an error.
            options.choices.extraPanelsShown = true;
        } else if (arg == QLatin1String("--small-font")) {
            options.choices.smallFont = true;
        } else if (arg == QLatin1String("--with-logo")) {
            logoOnce();
            options.choices.logo = LogoRequest::Document;
        } else if (arg == QLatin1String("--logo")) {
            logoOnce();
            // As the picture dialog would return it: the full path.
            options.choices.logo = LogoRequest::File;
            const QString logo = value();
            // An empty name is refused before it is made absolute.
            if (logo.isEmpty()) badOption(QStringLiteral("Opsi --logo memerlukan nama file gambar"));
            options.choices.logoFile = absoluteName(logo);
        } else if (!arg.startsWith(u'-') && !arg.isEmpty()) {
            setOnce(options.document, nameFromBytes(args[i]), QStringLiteral("DOKUMEN"), seenDocument);
        } else {
            badOption(QStringLiteral("Opsi tidak dikenal untuk %1: %2").arg(commandName(command), arg));
        }
    }
    // Checked only after the loop, so the document may come before, between or after the options.
    if (!seenDocument) badOption(QStringLiteral("Perintah %1 memerlukan nama dokumen .zqk").arg(commandName(command)));
    return options;
}

namespace {

// The document file itself holds only a copy of panel 1 and is not read;
// without this check a missing document would be reported by the name of its
// first companion file, which the user never typed.
void requireDocumentFile(const QString& document)
{
    const FileFacts facts = fileFacts(document);
    if (!facts.exists) throw TolvaneError(QStringLiteral("Dokumen \"%1\" tidak ditemukan").arg(fullName(document)));
    if (!facts.regular) throw TolvaneError(QStringLiteral("\"%1\" bukan file dokumen").arg(fullName(document)));
    requireTextFileSize(document, facts.size);
}

}  // namespace

QDateTime momentFromText(const QString& text)
{
    // The pattern demands exactly this shape with two-digit fields; fromString then yields an
    // invalid QDateTime for impossible values such as day 32.
    static const QRegularExpression Form(QStringLiteral("\\A[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}\\z"));
    if (!Form.match(text).hasMatch()) return {};
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-ddTHH:mm"));
}

std::optional<int> paperFromName(const std::string& millimetres)
{
    for (const Paper& paper : Papers)
        if (millimetres == std::to_string(paper.millimetres)) return paper.dots;
    return std::nullopt;
}

QString settingsPrinter(const QString& given, const QString& paramPath)
{
    if (!given.isEmpty()) return given;
    // A missing parameter file means no printer rather than an error. A file that exists is read,
    // and reading it may throw.
    if (!QFileInfo::exists(paramPath)) return {};
    return printerFromParam(readParamFile(paramPath), paramPath);
}

PrintProfile jobProfile(const CliReceiptOptions& options, const QString& printer)
{
    // With no printer the profile's defaults are used. Each override below applies only when
    // given: saved settings for 80 mm paper with --paper 58 print at the dots of the 58 entry.
    PrintProfile profile = printer.isEmpty() ? PrintProfile{} : loadPrinterSettings(printer).profile;
    if (options.paperDots) profile.paperDots = *options.paperDots;
    if (options.codePage) profile.codePage = *options.codePage;
    // The option can only switch image QR codes on, never off.
    if (options.qrAsImage) profile.qrAsImage = true;
    return profile;
}

Receipt documentReceipt(const CliReceiptOptions& options, const QString& printer)
{
    // Run before the family is read, so a mistyped document is reported under its own name.
    requireDocumentFile(options.document);
    // A copy, so the options stay as parsed while the profile is replaced with the merged one.
    PrintChoices choices = options.choices;
    choices.profile = jobProfile(options, printer);
    return receiptOf(freshlyOpened(readDocument(options.document)), choices);
}

Receipt cliReceipt(const CliReceiptOptions& options, const QString& printer)
{
    Receipt receipt = documentReceipt(options, printer);
    // Only a receipt that shows its number opens the journal.
    if (showsReceiptNumber(receipt)) receipt = numberedReceipt(std::move(receipt), Journal().nextNumber());
    return receipt;
}

QString printerForPrint(const QString& given, const QString& paramPath)
{
    if (const QString printer = settingsPrinter(given, paramPath); !printer.isEmpty()) return printer;
    const QString fallback = defaultCupsQueue();
    if (fallback.isEmpty())
        throw TolvaneError(QStringLiteral("Tidak ada printer: --printer tidak diberikan, baris 19 file \"%1\" kosong, "
                                          "dan CUPS tidak punya printer default")
                               .arg(fullName(paramPath)));
    return fallback;
}

int cliJob(const CliArgs& args, std::ostream& out, std::ostream&)
{
    const CliReceiptOptions options = parseJobOptions(args, CliJobCommand::Job);
    // Whole before anything is written.
    const Receipt receipt = cliReceipt(options, settingsPrinter(options.printer, ParamFileName));
    // As print sends it: the drawer kick follows the receipt.
    const QByteArray bytes = receiptBytes(receipt) + receiptKick(receipt.profile);
    // An empty output means -o was not given.
    if (!options.output.isEmpty()) {
        writeOutputFile(options.output, bytes);
    } else {
        writeStandardOutput(out, bytes);
    }
    return exit_code::Success;
}

void reportJournalNotes(const QStringList& notes, std::ostream& err)
{
    for (const QString& note : notes) err << "tolvane-cli: " << visibleText(note).toStdString() << "\n";
}

// Once the receipt's outcome is out, for SharedTimeLimitSeconds at most; when
// the server cannot be reached in that time, the entries wait for the window
// or the next print to send them.
void copyToSharedJournal(std::ostream& err)
{
    Journal journal;
    ServerStop stop(ServerClock::now() + std::chrono::seconds(SharedTimeLimitSeconds));
    const SharedCopy copy = copyWaitingEntries(journal, loadJournalSettings(), stop);
    // When nothing is wrong nothing is said, so a successful copy adds no line to ERR.
    if (copy.problem.isEmpty()) return;
    // When there is no waiting text the problem stands alone; otherwise it comes after the waiting
    // text and a colon.
    const QString waiting = waitingText(copy);
    err << "tolvane-cli: "
        << visibleText(waiting.isEmpty() ? copy.problem : waiting + QStringLiteral(": ") + copy.problem).toStdString()
        << "\n";
}

int reportSent(const SendResult& sent, int waitSeconds, std::ostream& out, std::ostream& err)
{
    reportJournalNotes(sent.journalNotes, err);
    if (!sent.learned.isEmpty()) err << "tolvane-cli: " << visibleText(sent.learned).toStdString() << "\n";
    PrintOutcome outcome = sent.outcome;
    // A queued job is followed only when the whole receipt went out, a wait was asked for and the
    // queue returned a job id above zero. Reprint passes 0, so it never waits here.
    if (outcome.sentWhole() && waitSeconds > 0 && outcome.sent.jobId > 0) {
        QStringList notes;
        outcome = followQueuedJob(outcome, waitSeconds, notes);
        // Notes gathered while following the job are reported after those of the send itself.
        reportJournalNotes(notes, err);
    }
    if (outcome.exitCode() == exit_code::Success)
        out << visibleText(outcome.words()).toStdString() << "\n";
    else
        err << "tolvane-cli: " << visibleText(outcome.words()).toStdString() << "\n";
    // The outcome is out before any copy starts.
    out.flush();
    err.flush();
    copyToSharedJournal(err);
    // The code of the followed outcome is returned, so a job that fails in the queue changes the
    // exit code even though the send itself succeeded.
    return outcome.exitCode();
}

int cliPrint(const CliArgs& args, std::ostream& out, std::ostream& err)
{
    const CliReceiptOptions options = parseJobOptions(args, CliJobCommand::Print);
    // Everything that can fail on our side fails before the printer is asked.
    const QString printer = printerForPrint(options.printer, ParamFileName);
    // documentReceipt, not cliReceipt: print numbers the receipt when it records it, so no number
    // is read ahead here.
    const ReceiptToPrint print{printer, documentReceipt(options, printer), absoluteName(options.document)};
    return reportSent(printReceipt(print), options.waitSeconds, out, err);
}

// tolvane-cli status, drawer and printers: what a printer says, its cash drawer, and which printers there are.
#include "journal/recorded_print.h"
#include "cli_commands.h"
#include "cli_job.h"
#include "exit_codes.h"
#include "documents/param_file.h"
#include "documents/printer_settings.h"
#include "printers/print_outcome.h"
#include "printers/printer_list.h"
#include "outside_name.h"

#include <ostream>

namespace {

[[noreturn]] void badOption(const QString& message) { throw CliUsageError(message); }

// The NAME of the only option, "--printer NAME"; empty when not given.
QString givenPrinter(const CliArgs& args, const char* command)
{
    QString given;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--printer" && i + 1 < args.size() && given.isEmpty() && !args[i + 1].empty()) {
            given = nameFromBytes(args[++i]);
        } else {
            badOption(QStringLiteral("Opsi tidak dikenal untuk %1: %2")
                          .arg(QLatin1String(command), nameFromBytes(args[i])));
        }
    }
    return given;
}

}  // namespace

int cliStatus(const CliArgs& args, std::ostream& out, std::ostream& err)
{
    const QString printer = normalisedPrinterName(printerForPrint(givenPrinter(args, "status"), ParamFileName));
    const PrintRequest request = printRequestFor(printer);
    PrinterStatus status;
    try {
        status = queryPrinterStatus(printer, request.statusReplies, request.timeoutSeconds, request.ippChecked);
    } catch (const UnreachableError& e) {
        // No status came; an unknown queue or a malformed name is a failure.
        err << "tolvane-cli: " << e.message().toStdString() << "\n";
        return exit_code::StatusUnknown;
    }
    learnStatusReplies(printer, status);
    out << QStringLiteral("%1: %2").arg(printer, statusWords(status)).toStdString() << "\n";
    out.flush();
    if (!status.known) return exit_code::StatusUnknown;
    return status.ready() ? exit_code::Success : exit_code::Failure;
}

int cliDrawer(const CliArgs& args, std::ostream& out, std::ostream& err)
{
    const QString printer = printerForPrint(givenPrinter(args, "drawer"), ParamFileName);
    Journal journal;
    RecordedPrint kick;
    try {
        kick = openCashDrawer(journal, printer);
    } catch (...) {
        reportJournalNotes(journal, err);
        throw;
    }
    reportJournalNotes(journal, err);
    // The same line the status bar shows after "Buka Laci".
    out << sentOutcome(kick.result).words().toStdString() << "\n";
    out.flush();
    copyToSharedJournal(err);
    return exit_code::Success;
}

int cliPrinters(const CliArgs& args, std::ostream& out, std::ostream&)
{
    if (!args.empty())
        badOption(QStringLiteral("Perintah printers tidak memakai argumen: %1").arg(nameFromBytes(args[0])));
    for (const PrinterListing& printer : listPrinters())
        out << printer.name.toStdString() << '\t' << printer.description.toStdString() << '\n';
    out.flush();
    return exit_code::Success;
}

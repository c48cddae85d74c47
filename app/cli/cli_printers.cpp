// tolvane-cli status, drawer and printers: what a printer says, its cash drawer, and which printers there are.
#include "cli_commands.h"
#include "cli_job.h"
#include "exit_codes.h"
#include "documents/param_file.h"
#include "documents/printer_settings.h"
#include "prints/sends.h"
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
    const PrinterAnswer answer = askPrinter(printer, loadPrinterSettings(printer), false, true);
    if (!answer.status) {
        // No status came; an unknown queue or a malformed name is a failure.
        if (!answer.unreachable) throw TolvaneError(answer.failure);
        err << "tolvane-cli: " << visibleText(answer.failure).toStdString() << "\n";
        return exit_code::StatusUnknown;
    }
    const PrinterStatus& status = *answer.status;
    out << visibleText(QStringLiteral("%1: %2").arg(printer, statusWords(status))).toStdString() << "\n";
    out.flush();
    if (!status.known) return exit_code::StatusUnknown;
    return status.ready() ? exit_code::Success : exit_code::Failure;
}

int cliDrawer(const CliArgs& args, std::ostream& out, std::ostream& err)
{
    const QString printer = printerForPrint(givenPrinter(args, "drawer"), ParamFileName);
    return reportSent(kickDrawer(printer), 0, out, err);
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

// tolvane-cli status, drawer and printers: what a printer says, its cash drawer, and which printers there are.
#include "documents/drawer_kick.h"
#include "cli_commands.h"
#include "cli_job.h"
#include "exit_codes.h"
#include "documents/param_file.h"
#include "documents/printer_settings.h"
#include "printers/printer_list.h"

#include <ostream>

namespace {

[[noreturn]] void badOption(const QString& message) { throw CliUsageError(message); }

// The NAME of the only option, "--printer NAME"; empty when not given.
QString givenPrinter(const CliArgs& args, const char* command)
{
    QString given;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--printer" && i + 1 < args.size() && given.isEmpty() && !args[i + 1].empty()) {
            given = QString::fromStdString(args[++i]);
        } else {
            badOption(QStringLiteral("Opsi tidak dikenal untuk %1: %2")
                          .arg(QLatin1String(command), QString::fromStdString(args[i])));
        }
    }
    return given;
}

}  // namespace

int cliStatus(const CliArgs& args, std::ostream& out, std::ostream&)
{
    const QString printer = normalisedPrinterName(printerForPrint(givenPrinter(args, "status"), ParamFileName));
    const PrintRequest request = printRequestFor(printer);
    const PrinterStatus status = queryPrinterStatus(printer, request.statusReplies);
    learnStatusReplies(printer, status);
    out << QStringLiteral("%1: %2").arg(printer, statusWords(status)).toStdString() << "\n";
    out.flush();
    if (!status.known) return exit_code::StatusUnknown;
    return status.ready() ? exit_code::Success : exit_code::Failure;
}

int cliDrawer(const CliArgs& args, std::ostream& out, std::ostream&)
{
    // The same line the status bar shows after "Buka Laci".
    out << openCashDrawer(printerForPrint(givenPrinter(args, "drawer"), ParamFileName)).summary().toStdString() << "\n";
    out.flush();
    return exit_code::Success;
}

int cliPrinters(const CliArgs& args, std::ostream& out, std::ostream&)
{
    if (!args.empty())
        badOption(QStringLiteral("Perintah printers tidak memakai argumen: %1").arg(QString::fromStdString(args[0])));
    for (const PrinterListing& printer : listPrinters())
        out << printer.name.toStdString() << '\t' << printer.description.toStdString() << '\n';
    out.flush();
    return exit_code::Success;
}

// tolvane-cli check: the preflight warnings of a receipt document, one per
// line, in the window's words.
#include "cli_commands.h"
#include "cli_job.h"
#include "exit_codes.h"
#include "documents/param_file.h"
#include "preview/preflight.h"
#include "tolvane_error.h"

#include <ostream>

namespace {

// The bytes are composed only for the failures composing finds.
class DiscardedOutput : public RawOutput {
public:
    void write(QByteArrayView) override {}
};

}  // namespace

int cliCheck(const CliArgs& args, std::ostream& out, std::ostream&)
{
    const CliReceiptOptions options = parseJobOptions(args, CliJobCommand::Check);
    const Receipt receipt = cliReceipt(options, settingsPrinter(options.printer, ParamFileName));
    // Whatever stops `job` or `print` stops the check, in the same words.
    DiscardedOutput discarded;
    writeReceipt(receipt, discarded);
    const std::vector<PreflightWarning> warnings = preflightWarnings(receipt);
    for (const PreflightWarning& warning : warnings) out << warningLine(warning).toStdString() << '\n';
    out.flush();
    if (!out) throw TolvaneError(QStringLiteral("Tidak dapat menulis ke keluaran standar."));
    return warnings.empty() ? exit_code::Success : exit_code::CheckWarnings;
}

// The command line's option parsing of "job", "print" and "preview":
// arguments are the NUL-separated pieces of the input after a first byte that
// picks the command.
#include "cli_job.h"
#include "cli_preview.h"
#include "fuzz_input.h"
#include "tolvane_error.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput in(data, size);
    const std::uint8_t pick = in.byte();
    const CliJobCommand command = pick & 1 ? CliJobCommand::Print : CliJobCommand::Job;
    CliArgs args;
    while (!in.empty() && args.size() < 64) args.push_back(in.field().toStdString());

    if (pick & 2) {
        try {
            const PreviewArgs preview = parsePreviewArgs(args);
            FUZZ_CHECK(!preview.output.isEmpty());
            // No width given: the printer's paper decides later.
            FUZZ_CHECK(!preview.width || *preview.width == PaperDots58mm || *preview.width == PaperDots80mm);
            FUZZ_CHECK(preview.raw.isEmpty() || preview.jobArgs.empty());
        } catch (const TolvaneError& e) {
            FUZZ_CHECK(!e.message().isEmpty());
        }
        return 0;
    }

    for (const std::string& arg : args) {
        try {
            const ShownPanels shown = parsePanelList(QString::fromStdString(arg));
            if (arg == "none") FUZZ_CHECK(shown == ShownPanels{});
        } catch (const TolvaneError& e) {
            FUZZ_CHECK(e.message().contains(QLatin1String("--panels")));
        }
    }

    CliReceiptOptions options;
    try {
        options = parseJobOptions(args, command);
    } catch (const TolvaneError& e) {
        FUZZ_CHECK(!e.message().isEmpty());
        return 0;
    }
    FUZZ_CHECK(!options.document.isEmpty() && !options.document.startsWith(u'-'));
    // Every command may name the printer whose settings it uses; only --printer does.
    if (!options.printer.isEmpty()) FUZZ_CHECK(std::find(args.begin(), args.end(), "--printer") != args.end());
    if (command == CliJobCommand::Print) FUZZ_CHECK(options.output.isEmpty());
    if (options.choices.logo == LogoRequest::File) FUZZ_CHECK(!options.choices.logoFile.isEmpty());
    return 0;
}

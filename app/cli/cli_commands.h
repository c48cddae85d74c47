// Subcommands of tolvane-cli. Each takes its own arguments (after the
// subcommand's name), writes its result to OUT and its warnings to ERR, and
// returns an exit code (exit_codes.h). Failures are thrown: TolvaneError for
// a failure, CliUsageError for wrong arguments; runCli turns each into one
// line on ERR.
#pragma once

#include "tolvane_error.h"

#include <QByteArray>
#include <QStringList>

#include <iosfwd>
#include <string>
#include <vector>

using CliArgs = std::vector<std::string>;

// Arguments that do not fit the subcommand: unknown, repeated or missing.
class CliUsageError : public TolvaneError {
public:
    using TolvaneError::TolvaneError;
};

int cliImage(const CliArgs& args, std::ostream& out, std::ostream& err);
int cliJob(const CliArgs& args, std::ostream& out, std::ostream& err);
int cliPrint(const CliArgs& args, std::ostream& out, std::ostream& err);
int cliPreview(const CliArgs& args, std::ostream& out, std::ostream& err);
// Exits 0 without warnings, exit_code::CheckWarnings with some.
int cliCheck(const CliArgs& args, std::ostream& out, std::ostream& err);
int cliStatus(const CliArgs& args, std::ostream& out, std::ostream& err);
// Opens the cash drawer: the kick alone, with the exit codes of print.
int cliDrawer(const CliArgs& args, std::ostream& out, std::ostream& err);
// journal [--shared] [--limit N] and journal show ID -o OUT.
int cliJournal(const CliArgs& args, std::ostream& out, std::ostream& err);
int cliReprint(const CliArgs& args, std::ostream& out, std::ostream& err);
int cliPrinters(const CliArgs& args, std::ostream& out, std::ostream& err);

// The values an option takes, as a usage error lists them: "58 atau 80",
// "utf8, 437, 858 atau 1252".
QString oneOf(const QStringList& values);

// Dispatches argv (without the program name) to a subcommand.
int runCli(const CliArgs& args, std::ostream& out, std::ostream& err);

// Writes BYTES to PATH. A regular file (or a new one) is replaced through a
// temporary file, so that no partial file is left behind on failure; an
// existing file that is not a regular one (a FIFO, a device such as
// /dev/usb/lp0) is written straight into. Symbolic links are followed.
// Throws TolvaneError naming the file.
void writeOutputFile(const QString& path, const QByteArray& bytes);

// Writes BYTES to OUT (standard output) and flushes it. Throws TolvaneError
// when the stream failed, so a closed pipe is an error, not a success.
void writeStandardOutput(std::ostream& out, const QByteArray& bytes);

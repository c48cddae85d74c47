// Subcommands of tolvane-cli. Each takes its own arguments (after the
// subcommand's name), writes its result to OUT and one line per error to ERR,
// and returns the exit code: 0 on success, 1 on any error.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

using CliArgs = std::vector<std::string>;

int cliImage(const CliArgs& args, std::ostream& out, std::ostream& err);
int cliJob(const CliArgs& args, std::ostream& out, std::ostream& err);
int cliPrint(const CliArgs& args, std::ostream& out, std::ostream& err);
int cliPreview(const CliArgs& args, std::ostream& out, std::ostream& err);
// Exits 0 without warnings, exit_code::CheckWarnings with some.
int cliCheck(const CliArgs& args, std::ostream& out, std::ostream& err);

// Dispatches argv (without the program name) to a subcommand.
int runCli(const CliArgs& args, std::ostream& out, std::ostream& err);

// Writes BYTES to PATH through a temporary file, so that no partial file is
// left behind on failure. Throws TolvaneError naming the file.
void writeOutputFile(const std::string& path, const std::string& bytes);

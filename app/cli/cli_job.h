// tolvane-cli job and print: a saved receipt document printed as a freshly
// started program would print it after opening the document. The arguments
// are parsed by a pure function apart from running the command.
#pragma once

#include "cli_commands.h"
#include "documents/document_job.h"

#include <QString>
#include <optional>
#include <string>

// Preview reads the job's options after taking its own (-o, --width, --raw).
enum class CliJobCommand { Job, Print, Preview, Check };

struct CliJobOptions {
    QString document;  // N, the name the family is named after
    QString output;    // job: -o OUT; empty writes to standard output
    QString printer;   // --printer NAME; empty when not given
    int waitSeconds = 0;  // print: --wait[=SECONDS]; 0 when not given
    PrintChoices choices;
    // Overrides of the printer's settings: --paper 58|80, --code-page
    // utf8|437|858|1252, --qr-as-image.
    std::optional<int> paperDots;
    std::optional<CodePage> codePage;
    bool qrAsImage = false;
};

// Throws CliUsageError naming the option that is unknown, given twice,
// missing its value or malformed, or the missing document argument.
CliJobOptions parseJobOptions(const CliArgs& args, CliJobCommand command);

// The --panels list: "none", or numbers and ranges of panels 4 to 9 joined
// by commas ("4,6-9"). Throws CliUsageError naming the option otherwise.
ShownPanels parsePanelList(const QString& list);

// The local moment of "--now YYYY-MM-DDTHH:MM"; invalid for any other text.
QDateTime momentFromText(const QString& text);

// The paper of "--paper 58" or "--paper 80"; nullopt for anything else.
std::optional<int> paperFromName(const std::string& millimetres);

// The printer whose settings a job uses: GIVEN when not empty, else line 18
// of the parameter file when it exists and that line is not empty; empty
// when there is none. Throws TolvaneError when the parameter file exists but
// cannot be read or is too short.
QString settingsPrinter(const QString& given, const QString& paramPath);

// PRINTER's settings (defaults when PRINTER is empty) with the options'
// overrides.
PrintProfile jobProfile(const CliJobOptions& options, const QString& printer);

// The job the print command would send to PRINTER for the options.
Receipt cliReceipt(const CliJobOptions& options, const QString& printer);

// The receipt bytes the print command would send for the options, to
// PRINTER or, when not given, to settingsPrinter's choice. Throws
// TolvaneError naming the document when it is missing or not a file, or the
// file of its family that cannot be read.
QByteArray documentJobBytes(const CliJobOptions& options);
QByteArray documentJobBytes(const CliJobOptions& options, const QString& printer);

inline constexpr int DefaultWaitSeconds = 60;

// The printer for `print` and `status`: GIVEN when not empty, else line 18 of
// the parameter file when the file exists and that line is not empty, else
// the CUPS default. Throws TolvaneError when none is found or the parameter file
// exists but cannot be read or is too short.
QString printerForPrint(const QString& given, const QString& paramPath);

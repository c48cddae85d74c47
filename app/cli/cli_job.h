// tolvane-cli job and print: a saved receipt document printed as a freshly
// started program would print it after opening the document. The arguments
// are parsed by a pure function apart from running the command.
#pragma once

#include "cli_commands.h"
#include "documents/receipt_of.h"
#include "prints/sends.h"

#include <QString>
#include <iosfwd>
#include <optional>
#include <string>

// Preview reads the job's options after taking its own (-o, --width, --raw).
enum class CliJobCommand { Job, Print, Preview, Check };

struct CliReceiptOptions {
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
CliReceiptOptions parseJobOptions(const CliArgs& args, CliJobCommand command);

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
PrintProfile jobProfile(const CliReceiptOptions& options, const QString& printer);

// The receipt the print command would send to PRINTER for the options, its
// receipt-number tags as written: print numbers it when it records it.
// Throws TolvaneError naming the document when it is missing or not a file,
// or the file of its family that cannot be read.
Receipt documentReceipt(const CliReceiptOptions& options, const QString& printer);
// The same job showing the next receipt number, which it does not take
// (job, preview, check).
Receipt cliReceipt(const CliReceiptOptions& options, const QString& printer);

inline constexpr int DefaultWaitSeconds = 60;

// The printer for `print` and `status`: GIVEN when not empty, else line 18 of
// the parameter file when the file exists and that line is not empty, else
// the CUPS default. Throws TolvaneError when none is found or the parameter file
// exists but cannot be read or is too short.
QString printerForPrint(const QString& given, const QString& paramPath);

// The journal's notes ("Riwayat tidak tersimpan: ..."), one line each on ERR.
void reportJournalNotes(const QStringList& notes, std::ostream& err);
// Copies the entries that wait to the shared journal, when there is one;
// says on ERR why they still wait.
void copyToSharedJournal(std::ostream& err);
// The end of every send: the journal's notes and what the printer taught on
// ERR, a queue's job followed for WAITSECONDS when not 0, and the outcome's
// words (on OUT when the exit code is 0, else on ERR); then the copy to the
// shared journal.
// Returns the outcome's exit code.
int reportSent(const SendResult& sent, int waitSeconds, std::ostream& out, std::ostream& err);

// Settings that belong to one printer, kept in the program's own settings
// file (never in param.cfg or a document): one group per printer, named by the
// percent-encoded printer name, since '/' separates groups.
#pragma once

#include "print_profile.h"

#include <QString>
#include <optional>

// Whether the printer answers status requests (DLE EOT).
enum class StatusReplies {
    Unknown,  // never heard from it: send the receipt, status "tidak diketahui"
    Answers,  // it answered once; silence from now on means offline
    Off,      // the cashier turned status requests off
};

struct PrinterSettings {
    PrintProfile profile;
    StatusReplies statusReplies = StatusReplies::Unknown;
    bool operator==(const PrinterSettings&) const = default;
};

// The names of the code pages in the settings file and on the command line:
// "utf8", "437", "858", "1252".
QString codePageName(CodePage page);
std::optional<CodePage> codePageFromName(const QString& name);

// The group of PRINTER in the settings file.
QString printerSettingsGroup(const QString& printer);

// The printer's settings; defaults for a printer never set up or values the
// program does not know.
PrinterSettings loadPrinterSettings(const QString& printer);
void savePrinterSettings(const QString& printer, const PrinterSettings& settings);

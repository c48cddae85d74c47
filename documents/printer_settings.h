// Settings that belong to one printer, kept in the program's own settings
// file (never in param.cfg or a document): one group per printer, named by the
// percent-encoded printer name, since '/' separates groups.
#pragma once

#include "escpos/print_profile.h"
#include "printers/print_job.h"
#include "printers/printer_status.h"

#include <QString>
#include <optional>

struct PrinterSettings {
    PrintProfile profile;
    StatusReplies statusReplies = StatusReplies::Unknown;
    int serialBaud = DefaultSerialBaud;  // a terminal device's line speed (8N1)
    bool drawerSensorInverted = false;   // the drawer's switch reads the other way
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

// The names of the drawer pins in the settings file and on the command line:
// "none", "2", "5".
QString drawerPinName(DrawerPin pin);
std::optional<DrawerPin> drawerPinFromName(const QString& name);

// A print request for PRINTER (any name form) with its saved settings.
PrintRequest printRequestFor(const QString& printer);
// The request for a receipt: watching the drawer after the send when the
// receipt kicks it (KICKING), or only its print settings otherwise.
PrintRequest receiptRequestFor(const QString& printer, bool kicking);
// Remembers, the first time, that PRINTER answered status requests with
// STATUS; from then on its silence means offline. Queues are not asked.
void learnStatusReplies(const QString& printer, const PrinterStatus& status);

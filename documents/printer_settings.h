// Settings that belong to one printer, kept in the program's own settings
// file (never in param.cfg or a document): one group per printer, named by the
// percent-encoded printer name, since '/' separates groups.
#pragma once

#include "escpos/code_page.h"
#include "printers/print_job.h"
#include "printers/printer_identity.h"
#include "printers/printer_status.h"

#include <QSettings>
#include <QString>
#include <optional>

struct PrinterSettings {
    PrintProfile profile;
    StatusReplies statusReplies = StatusReplies::Unknown;
    int serialBaud = DefaultSerialBaud;  // a terminal device's line speed (8N1)
    bool drawerSensorInverted = false;   // the drawer's switch reads the other way
    int silentPrints = 0;  // prints in a row without a status reply, while "Otomatis"
    bool ippChecked = false;             // an ipp:// printer found to speak IPP
    bool operator==(const PrinterSettings&) const = default;
};

// The program's own settings file (printerSettingsPath()); open it only when
// settingsFileRefusal() is empty.
QSettings programSettings();

// The group of PRINTER in the settings file.
QString printerSettingsGroup(const QString& printer);

// The settings file: tolvane/tolvane.ini in the user's configuration folder
// (XDG_CONFIG_HOME), as a name that may carry bytes (outside_name.h).
QString printerSettingsPath();

// Why the settings file cannot be used this run, empty when it can: it is
// used only when it is a regular file (a symbolic link to one is followed) or
// absent. A device, FIFO, socket or folder in its place is never opened and
// never replaced; the program then works with default settings.
QString settingsFileRefusal();

// What the user is told about the settings file at start, empty when all is
// well: the refusal, or the values the program does not know and ignores
// ("nilai X untuk kunci PRINTER/KEY diabaikan"), in one line.
QString settingsFileNotice();

// The printer's settings; defaults for a printer never set up, for values the
// program does not know, and when the settings file cannot be used.
PrinterSettings loadPrinterSettings(const QString& printer);
// Saves every setting but the stored logo, which only the two calls below
// change: the dialog that shows the other settings never forgets it. Throws
// TolvaneError with settingsFileRefusal() when the file cannot be used.
// Groups and keys the program does not know are kept.
void savePrinterSettings(const QString& printer, const PrinterSettings& settings);

// The names of the drawer pins in the settings file and on the command line:
// "none", "2", "5".
QString drawerPinName(DrawerPin pin);
std::optional<DrawerPin> drawerPinFromName(const QString& name);

// The logo PRINTER keeps, once the cashier saw its test print, with the
// identity the printer last gave (rememberPrinterIdentity), and its end;
// they throw as savePrinterSettings does. Once the printer gives another
// identity, the loaded logo is StoredLogo::otherPrinter.
void saveStoredLogo(const QString& printer, const StoredLogo& logo);
void clearStoredLogo(const QString& printer);

// Remembers what PRINTER said of itself in the keys modelId, maker and
// model; a printer that answered nothing leaves them as they were. Nothing
// when the settings file cannot be used (said at start).
void rememberPrinterIdentity(const QString& printer, const PrinterIdentity& identity);

// A print request for PRINTER (any name form) with its saved settings, or
// with SETTINGS already loaded for it.
PrintRequest printRequestFor(const QString& printer);
PrintRequest printRequestFor(const QString& printer, const PrinterSettings& settings);
// SETTINGS of PRINTER with what STATUS, its answer, teaches: a direct
// printer that answered once answers (from then on its silence means
// busy or offline); an ipp:// printer whose queue answered speaks IPP. Queues are
// not asked.
PrinterSettings withLearned(PrinterSettings settings, const QString& printer, const PrinterStatus& status);
// Saves withLearned for PRINTER when it teaches something new.
void learnStatusReplies(const QString& printer, const PrinterStatus& status);

// After a print to PRINTER whose status before was STATUS: learns that it
// answers, or counts a print it stayed silent through (STATUS.silent: it
// took the request, so it was neither busy nor out of reach). The third
// silent print in a row turns its status requests off, so later prints
// skip them; the words that say so are returned then, and empty otherwise.
QString learnFromPrint(const QString& printer, const PrinterStatus& status);
inline constexpr int SilentPrintsBeforeOff = 3;

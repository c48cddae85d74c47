// The printers the printer dialog and `tolvane-cli printers` show, and the
// current printer of this run. Failures to reach the scheduler give an empty
// CUPS part, never an error: a counter without CUPS still has its USB printers.
#pragma once

#include "printers/printer_name.h"

#include <QByteArray>
#include <QString>
#include <vector>

struct PrinterListing {
    QString name;         // exactly as --printer takes it
    QString description;  // for the cashier, in Indonesian, one line
    PrinterKind kind = PrinterKind::CupsQueue;
    bool isDefault = false;  // the CUPS default queue
    // A queue that prints pages, where a receipt comes out as pages of
    // garbage: its paper in words ("A4", "Letter"). Empty for a receipt printer.
    QString pagePaper{};
    bool operator==(const PrinterListing&) const = default;
};

// How a page queue's description ends, after its paper in words:
// "Antrean CUPS: Kantor, kertas A4 — printer halaman — tidak untuk struk".
inline constexpr char PagePrinterMark[] = "printer halaman — tidak untuk struk";
// "Printer \"Kantor\" adalah printer halaman (kertas A4), bukan printer
// struk", for PRINTER, a page printer whose paper is PAPER.
QString pagePrinterWords(const QString& printer, const QString& paper);

inline constexpr double ListTimeoutSeconds = 5.0;

// CUPS queues (the default first), then the USB receipt printers, then the
// serial and Bluetooth devices.
std::vector<PrinterListing> listPrinters(double timeoutSeconds = ListTimeoutSeconds);

// The CUPS queues, the default first; empty when the scheduler does not answer.
std::vector<PrinterListing> listCupsQueues(double timeoutSeconds = ListTimeoutSeconds);
// The CUPS default queue; empty when there is none or no scheduler.
QString defaultCupsQueue(double timeoutSeconds = ListTimeoutSeconds);

// The character devices lp* in FOLDER (/dev/usb), with the model read from
// the device's IEEE 1284 ID (ioctl, else sysfs ieee1284_id) where it can be.
std::vector<PrinterListing> listUsbPrinters(const QString& folder = QStringLiteral("/dev/usb"));

// The terminal devices ttyUSB*, ttyACM* and rfcomm* in FOLDER (/dev): USB
// serial and Bluetooth receipt printers.
std::vector<PrinterListing> listSerialPrinters(const QString& folder = QStringLiteral("/dev"));

// "MFG:EPSON;CMD:ESCPOS;MDL:TM-T20II;" -> "EPSON TM-T20II". The keys may be
// long (MANUFACTURER, MODEL) or short; empty when neither is there. A
// leading two-byte length, as the ioctl returns it, is skipped.
QString modelFromDeviceId(const QByteArray& deviceId);

// Whether the printer has a driver that turns a page into dots. Only a CUPS
// queue can; one whose make-and-model is "Local Raw Printer" or that has no
// driver cannot. Sockets, devices and IPP printers cannot. Throws
// TolvaneError naming a CUPS queue the scheduler does not know.
bool hasPageDriver(const QString& printer, double timeoutSeconds = ListTimeoutSeconds);

// The current printer of this run: the one selected last, else the CUPS
// default queue (empty when there is none).
QString currentPrinter();
// Makes NAME (any form, stored normalised) current. Throws TolvaneError
// naming it when it is malformed, a CUPS queue the scheduler does not know,
// or a path that is no character device.
void selectPrinter(const QString& name, double timeoutSeconds = ListTimeoutSeconds);
// Makes NAME current without a check: a job has just reached it.
void setCurrentPrinter(const QString& name);
// Forgets the selection: the current printer follows the CUPS default again.
void clearPrinterSelection();

// A printer is named in one of four forms, written the same way in param.cfg
// (line 18), in the caption after "Printer=", in the printer dialog and in
// `tolvane-cli --printer`:
//   Kasir58                       a CUPS queue, one raw job per receipt
//   socket://HOST:PORT            a network receipt printer (AppSocket, two-way)
//   /dev/usb/lp0, /dev/rfcomm0    a character device, written to directly
//   ipp://HOST:631/printers/Kasir an IPP printer, or a CUPS queue elsewhere
//   ipps://...                    the same over TLS
#pragma once

#include <QString>

enum class PrinterKind { CupsQueue, Socket, Device, Ipp };

// Where the printer dialog takes a name of the kind: picked from the list,
// typed as an address, or typed as a device path.
enum class PrinterField { List, Address, Device };

// The facts of one kind of printer, one row each.
struct PrinterKindRow {
    PrinterKind kind;
    const char* name;   // the journal's printer kind
    const char* words;  // for the cashier
    bool twoWay;        // answers status requests on the link it prints on
    bool queue;         // a spooler queue: its jobs have numbers and are followed
    PrinterField field;
};
inline constexpr PrinterKindRow PrinterKinds[] = {
    {PrinterKind::CupsQueue, "cups", "antrean CUPS", false, true, PrinterField::List},
    {PrinterKind::Socket, "socket", "printer jaringan", true, false, PrinterField::Address},
    {PrinterKind::Device, "device", "perangkat printer", true, false, PrinterField::Device},
    {PrinterKind::Ipp, "ipp", "printer IPP", false, true, PrinterField::Address},
};
constexpr const PrinterKindRow& printerKindRow(PrinterKind kind)
{
    for (const PrinterKindRow& row : PrinterKinds)
        if (row.kind == kind) return row;
    return PrinterKinds[0];
}

inline constexpr int DefaultSocketPort = 9100;

struct PrinterAddress {
    PrinterKind kind = PrinterKind::CupsQueue;
    QString name;  // the normalised name, as it is stored and shown
    QString host;  // Socket, Ipp: without brackets for IPv6
    int port = 0;  // Socket, Ipp (631 when the URI names none)
    QString path;  // Device: the file path; Ipp: the resource ("/printers/Kasir")
    bool tls = false;  // ipps://
    bool operator==(const PrinterAddress&) const = default;
};

// Reads NAME in any of the four forms. The scheme is matched without regard
// to case and written in lower case; a socket address without a port gets
// ":9100". A name starting with '/' is a device path (whether it is a
// character device is checked when it is opened). Throws TolvaneError naming
// the printer for an empty name, a URI without a host, or a bad port.
PrinterAddress parsePrinterName(const QString& name);

// The name in the form it is stored: parsePrinterName(name).name.
QString normalisedPrinterName(const QString& name);

// The printer name for what a cashier types into the dialog's network field:
// "192.168.1.50", "kasir.local:9101" or "socket://..." all become a socket
// name with the port written out. Throws TolvaneError like parsePrinterName.
QString networkPrinterName(const QString& address);

// The printer name for a path typed into the dialog's device field. Printer
// devices are accepted whether or not they exist now (a Bluetooth link may be
// bound later): /dev/usb/lp*, /dev/ttyUSB*, /dev/ttyACM*, /dev/rfcomm*,
// /dev/pts/*. Any other path must be a character device that exists. Throws
// TolvaneError naming the path otherwise.
QString devicePrinterName(const QString& path);

// Whether the device PATH is a terminal (USB serial, Bluetooth, a
// pseudo-terminal, a serial port): one that has a line speed.
bool isTerminalDevicePath(const QString& path);

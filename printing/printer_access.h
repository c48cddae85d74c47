// The printer access layer: a thin layer over libcups. A raw document is one
// CUPS job holding one raw document; its bytes reach the queue unchanged.
// Failures throw TolvaneError naming the printer.
#pragma once

#include "raw_output.h"

#include <QString>
#include <QStringList>
#include <memory>

class PrinterAccess {
public:
    static PrinterAccess& instance();

    // The printers CUPS has, the default one first.
    QStringList printers() const;
    // The CUPS default printer; empty when none is installed.
    QString defaultPrinter() const;
    // The current printer: the CUPS default until one was selected.
    QString currentPrinter() const;
    // Makes NAME current. A name CUPS does not know throws, naming it.
    void selectPrinter(const QString& name);
    // Forgets the selection: the current printer follows the CUPS default again.
    void clearSelection();

    // How long a call waits on the scheduler before it fails (30 s).
    void setTimeout(double seconds);

    void setTitle(const QString& title);
    void setRawMode(bool raw);
    bool rawMode() const;

    // A raw job on the current printer: begin, write in call order, then end
    // (the spooler prints it) or abort (the spooler cancels it, nothing prints).
    void beginDocument();
    void write(QByteArrayView bytes);
    void endDocument();
    void abortDocument();
    bool documentOpen() const;

private:
    PrinterAccess();
    struct State;
    std::shared_ptr<State> state_;
};

// Sends through the open raw document of the printer access layer.
class PrinterOutput : public RawOutput {
public:
    void write(QByteArrayView bytes) override { PrinterAccess::instance().write(bytes); }
};

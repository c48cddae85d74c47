// The printer dialog "Silahkan Pilih Printer": the printers found (CUPS
// queues, the default first, USB, serial and Bluetooth receipt printers), a
// field for a network printer's address and one for a device path, the
// chosen printer's settings (a terminal device's line speed among them), and
// "Tes", which shows the printer's status in words and, for a two-way
// printer, its maker and model, and offers a test receipt. With no printer at
// all it says so and explains how to connect one. A queue that prints pages
// is marked as no receipt printer, and "Pilih" refuses it.
#pragma once

#include "dialogs.h"
#include "print_runner.h"
#include "printers/printer_list.h"

#include <QDialog>
#include <QString>
#include <vector>

class PrinterSettingsEditor;
struct PrinterSettings;
struct PrinterAnswer;
struct IppCheck;
class QDialogButtonBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

class TFormPilihPrinter : public QDialog {
    Q_OBJECT
public:
    // PRINTERS in the order shown; CURRENT is selected when listed, else
    // shown in the address field (network) or the device field, so that
    // "Pilih" untouched keeps it.
    TFormPilihPrinter(const std::vector<PrinterListing>& printers, const QString& current, QWidget* parent = nullptr);

    // The printer chosen now: the address typed, else the selected list entry;
    // empty when neither. Throws TolvaneError for an address that is not one.
    QString chosenName() const;
    PrinterChoice choice() const;

    QListWidget* ListPrinter = nullptr;
    QLabel* LabelTanpaPrinter = nullptr;  // shown instead of the list when it is empty
    QLineEdit* edAlamat = nullptr;
    QLineEdit* edPerangkat = nullptr;
    QGroupBox* GroupSeting = nullptr;
    PrinterSettingsEditor* Seting = nullptr;
    QPushButton* BtnTes = nullptr;
    QPushButton* BtnSimpanLogo = nullptr;  // "Simpan logo di printer"
    QPushButton* BtnHapusLogo = nullptr;   // "Hapus logo di printer"
    QLabel* LabelLogo = nullptr;
    QLabel* LabelStatus = nullptr;
    QDialogButtonBox* Tombol = nullptr;

    // The logo picture "Simpan logo di printer" stores; empty when none is chosen.
    void setLogo(const QString& path);

    // The text shown when no printer is found.
    static QString noPrinterText();

public slots:
    void BtnTesClick();
    void BtnSimpanLogoClick();
    void BtnHapusLogoClick();

private:
    // Shows the settings of the printer now chosen, when it changed.
    void followChoice();
    QString chosenOrEmpty() const;
    // The selected row; none while the list only has a current row.
    QListWidgetItem* listedChoice() const;
    // Adds PRINTER to the list, selected when it is the current printer.
    void addListed(const PrinterListing& printer);

    // Says what the chosen printer keeps.
    void showStoredLogo();
    // "Pilih" on an ipp:// printer not yet probed: the probe runs off the
    // window's thread; a raw receipt printer is refused in the status line,
    // anything else is chosen, ippChecked kept when it took the connection
    // without a receipt printer's answer, so its first receipt is not probed.
    void checkIppThenAccept(const QString& name);
    void acceptAfterIppCheck(const QString& name, const IppCheck& check);
    // Back on the window's thread with what NAME answered to "Tes".
    void showTesAnswer(const QString& name, const PrinterAnswer& answer);
    // Runs WORK, a send, on the dialog's runner with BUSYWORDS in the status
    // line; its outcome's words replace them, then DONE runs. A test receipt
    // the cashier confirmed in a box is no double-click.
    void startSend(const QString& busyWords, PrintRunner::Work work, PrintRunner::Done done,
                   PrintRunner::Trigger trigger = PrintRunner::Trigger::Direct);

    QString current_;
    QString logo_;
    QString settingsOf_;  // the printer whose settings are shown
    QPushButton* choose_ = nullptr;  // "Pilih"
    PrintRunner* runner_;
};

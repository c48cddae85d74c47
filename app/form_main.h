// The main window: panels 1 to 9, the menus and the "Cetak" button.
//
// There is no model behind the windows: the panels' texts and flags, and the
// print options (menu marks and captions, the hidden edSpasiBaris), live in
// the controls, and every command reads and writes them when it runs.
// A print ("Cetak", BitBtn1Click) reads the printer from the caption of
// MenuPrinter, and the receipt as "Simpan" would save it plus the choices that
// live only on screen (shown panels, a pending logo in MemoStatus); the way
// from there to the printer is told in README.md, "Layout".
// Documents pass through document_files (MemoSeting holds the settings lines),
// the printer choice through param.cfg (read into MemoStatus).
// Every check mark is set by the commands alone: the toolkit's own turn-over
// on a click is undone before a handler runs (see bindCommand).
#pragma once

#include "documents/document_job.h"
#include "printers/print_job.h"
#include "escpos/receipt.h"
#include "receipt_panel.h"

#include <QByteArrayView>
#include <QMainWindow>
#include <array>
#include <memory>
#include <optional>

class LineMemo;
class PrintStatusBar;
class QAction;
class QLineEdit;
class QMenu;
class QPushButton;
class TFormCetakLogo;
class TFormPanelPlus;
class TFormPratinjau;

class TFormMain : public QMainWindow {
    Q_OBJECT
public:
    TFormMain();  // runs FormCreate

    // The windows created after this one at start-up.
    void setCompanions(TFormCetakLogo* cetakLogo, TFormPanelPlus* panelPlus);

    // Panel N, 1 to 9.
    const ReceiptPanel& panel(int n) const { return panels_.at(n - 1); }

    // Hands BYTES to the open print job: the one way printer bytes leave.
    void PrintRawString(QByteArrayView bytes);

    // The last receipt the printer or its queue took in this run, for the
    // status bar: printer, job number, status and warning.
    const std::optional<PrintResult>& lastPrint() const { return lastPrint_; }

    // Controls the commands read and write.
    QPushButton* BitBtn1 = nullptr;
    LineMemo* MemoSeting = nullptr;
    LineMemo* MemoStatus = nullptr;
    QLineEdit* edSpasiBaris = nullptr;

    QMenu* MenuItem1 = nullptr;  // "File"
    QAction* MenuSiapkanBaru = nullptr;
    QAction* MenuBuka = nullptr;
    QAction* MenuSimpan = nullptr;
    QAction* MenuCetakRaw = nullptr;
    QAction* MenuCetakLogoBW = nullptr;
    QAction* MenuCetakLogoSebelumData = nullptr;
    QAction* MenuBukaLaci = nullptr;
    QAction* MenuPratinjau = nullptr;
    QAction* MenuItem5 = nullptr;  // "Keluar"
    QMenu* MenuItem6 = nullptr;    // "Panel"
    std::array<QAction*, 6> MenuPanel{};  // MenuPanel4 ... MenuPanel9
    QAction* MenuItem3 = nullptr;  // "Panel Tambahan"
    QMenu* MenuSeting = nullptr;
    QAction* MenuLogo = nullptr;
    QAction* MenuFontStandar = nullptr;
    QAction* MenuFontKecil = nullptr;
    QAction* MenuBarisSpasi0 = nullptr;
    QAction* MenuBarisSpasi30 = nullptr;
    QAction* MenuBarisSpasi60 = nullptr;
    QAction* MenuBarisSpasi90 = nullptr;
    QAction* MenuBarisSpasiSendiri = nullptr;
    QAction* MenuAutoCut = nullptr;
    QAction* MenuPrinter = nullptr;
    QMenu* MenuItem11 = nullptr;  // "Bantuan"
    QAction* MenuItem14 = nullptr;  // "Tentang Program"

    TFormCetakLogo* FormCetakLogo = nullptr;
    TFormPanelPlus* FormPanelPlus = nullptr;
    TFormPratinjau* FormPratinjau = nullptr;  // made at the first "Pratinjau"
    // Under the panels: what became of the last print.
    PrintStatusBar* StatusBar1 = nullptr;

signals:
    // After every receipt the printer or its queue took whole.
    void receiptSent(const PrintResult& result);

public slots:
    void FormCreate();
    void FormShow();
    void FormCloseQuery(bool& CanClose);

    void MenuSiapkanBaruClick();
    void MenuBukaClick();
    void MenuSimpanClick();
    void BitBtn1Click();
    void MenuCetakLogoBWClick();
    void MenuCetakLogoSebelumDataClick();
    void MenuBukaLaciClick();
    void MenuPratinjauClick();
    void MenuItem5Click();

    void MenuPanel4Click();
    void MenuPanel5Click();
    void MenuPanel6Click();
    void MenuPanel7Click();
    void MenuPanel8Click();
    void MenuPanel9Click();
    void MenuItem3Click();

    void MenuLogoClick();
    void MenuFontStandarClick();
    void MenuFontKecilClick();
    void MenuBarisSpasi0Click();
    void MenuBarisSpasi30Click();
    void MenuBarisSpasi60Click();
    void MenuBarisSpasi90Click();
    void MenuBarisSpasiSendiriClick();
    void MenuAutoCutClick();
    void MenuPrinterClick();

    void MenuItem14Click();

    // The cursor on line LINE (1-based) of panel N, 1 to 15.
    void showPanelLine(int n, int line);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildPanels();
    void buildMenus();
    QAction* addCommand(QMenu* menu, const QString& name, const QString& caption, void (TFormMain::*handler)(),
                        bool marked = false);
    void bindCommand(QAction* action, void (TFormMain::*handler)());
    // KEYS start ACTION from any window of the program.
    static void setShortcuts(QAction* action, const QList<QKeySequence>& keys);

    // Every panel, 1 to 15.
    const ReceiptPanel& anyPanel(int n) const;
    // The options, as the print and the documents read them.
    std::array<QAction*, 5> spacingItems() const;
    LineSpacing lineSpacing() const;
    void setSpacingItem(SpacingChoice item);
    void clickSpacingPreset(SpacingChoice preset);
    void togglePanel(int n);
    void buildStatusBar();
    // The printer of "Cetak Logo (BW)": the current one, else the menu's.
    QString logoPagePrinter() const;
    // The receipt as "Simpan" saves it, and the choices that live only on
    // screen: together what "Cetak" prints, read from the controls now.
    ReceiptDocument screenDocument() const;
    PrintChoices printChoices() const;
    Receipt receiptJob() const;
    void printReceipt();
    // The logo picture of the options when it is a file; empty otherwise.
    QString logoFile() const;
    void watchForPreview();

    std::array<ReceiptPanel, 9> panels_;
    bool shownOnce_ = false;
    std::optional<PrintResult> lastPrint_;
    std::unique_ptr<PrintJob> job_;  // open while a receipt is written
};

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
// The commands of the menus are one table in form_main.cpp; every check mark
// is set by the commands alone: the toolkit's own turn-over on a click is
// undone before a handler runs (see bindCommand).
// Panels 6 to 9, the logo preview and the extra-panels window are made on
// first use, the CUPS default printer is looked up off the window's thread,
// and the theme's icons and the journal wait for the first paint, so the
// window shows without waiting for any of them.
#pragma once

#include "documents/receipt_of.h"
#include "documents/print_options.h"
#include "print_runner.h"
#include "printers/print_job.h"
#include "escpos/receipt.h"
#include "receipt_panel.h"

#include <QByteArrayView>
#include <QMainWindow>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CurrentPrinter;
struct FileDialogDesign;
class JournalUpkeep;
class LineMemo;
class PrintStatusBar;
class QAction;
class QLineEdit;
class QMenu;
class QPushButton;
class QVBoxLayout;
class QThread;
class QTimer;
class TFormCetakLogo;
class TFormPanelPlus;
class TFormPratinjau;
class TFormRiwayat;
class TFormPetunjukTag;

class TFormMain : public QMainWindow {
    Q_OBJECT
public:
    TFormMain();  // runs FormCreate
    ~TFormMain() override;

    // Panel N, 1 to 9; asking for one of 6 to 9 makes them.
    const ReceiptPanel& panel(int n);

    // Runs the prints off the window's thread, one at a time.
    PrintRunner* printRunner() const { return printRunner_; }

    // The logo preview and the extra-panels window, made the first time they
    // are asked for; hidden until a command shows them.
    TFormCetakLogo& formCetakLogo();
    TFormPanelPlus& formPanelPlus();

    // The printer MenuPrinter names: its caption without "Printer=".
    QString menuPrinter() const;
    // Whether the CUPS default printer is still being looked up for the caption.
    bool lookingUpDefaultPrinter() const;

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
    QAction* MenuRiwayatCetak = nullptr;
    QAction* MenuItem5 = nullptr;  // "Keluar"
    QMenu* MenuItem6 = nullptr;    // "Panel": MenuPanel4 ... MenuPanel9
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
    QAction* MenuPetunjukTag = nullptr;
    QAction* MenuItem14 = nullptr;  // "Tentang Program"

    TFormPratinjau* FormPratinjau = nullptr;  // made at the first "Pratinjau"
    TFormRiwayat* FormRiwayat = nullptr;      // made at the first "Riwayat Cetak"
    TFormPetunjukTag* FormPetunjukTag = nullptr;  // made at the first "Petunjuk Tag"
    // Under the panels: what became of the last print.
    PrintStatusBar* StatusBar1 = nullptr;
    // Sends the journal's waiting entries to the shared journal's server.
    QTimer* tmrRiwayatBersama = nullptr;

signals:
    // After every receipt print, whatever its outcome.
    void printDone(const PrintOutcome& outcome);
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
    void MenuRiwayatCetakClick();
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

    void MenuPetunjukTagClick();
    void MenuItem14Click();

    // The cursor on line LINE (1-based; 0 for the whole panel) of panel N,
    // 1 to 15, which shows if it was hidden.
    void showPanelLine(int n, int line);

protected:
    void showEvent(QShowEvent* event) override;
    // Watches the window's first expose, which paints it.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildPanels();
    // Panels 6 to 9, hidden at the start, are made the first time anything
    // asks for them, in their place in the column and the Tab order.
    void makeLaterPanels();
    QVBoxLayout* panelColumn_ = nullptr;
    void buildMenus();
    void bindCommand(QAction* action, void (TFormMain::*handler)());
    void buildStatusBar();
    // What the first paint does not need, right after it: the desktop theme's
    // icons (reading the theme costs more than the rest of the window), the
    // journal's tidying and its copies to the shared journal. Runs once, at
    // the first paint or AfterFirstPaintLatestMs after the window shows.
    void afterFirstPaint();
    static constexpr int AfterFirstPaintLatestMs = 2000;
    bool afterFirstPaintDone_ = false;
    void useThemeIcons();

    // Every panel, 1 to 15; 6 to 9 and 10 to 15 are made when asked for.
    const ReceiptPanel& anyPanel(int n);
    // Panel N if it exists, else null: a panel not made yet is empty,
    // unmarked and hidden.
    const ReceiptPanel* madePanel(int n) const;

    // Panels 4 to 9 as the screen shows them, and showing them with their marks.
    ShownPanels shownPanels() const;
    void showPanels(const ShownPanels& shown);
    void togglePanel(int n);

    // The one reader and writer of the line-spacing marks.
    SpacingMarks spacingMarks() const;
    void setSpacingMarks(const SpacingMarks& marks);
    LineSpacing lineSpacing() const;


    // The receipt as "Simpan" saves it, and the choices that live only on
    // screen: together what "Cetak" prints, read from the controls now.
    ReceiptDocument screenDocument() const;
    PrintChoices printChoices(const PrintProfile& profile) const;
    // Shows DOC: every panel's text and flags, auto-cut, spacing and logo.
    void showDocument(const ReceiptDocument& doc);
    // Starts WORK on the print runner, BUSYWORDS in the status line; DONE
    // gets its outcome on the window's thread.
    void startPrint(const QString& busyWords, PrintRunner::Work work, PrintRunner::Done done,
                    PrintRunner::Trigger trigger = PrintRunner::Trigger::Direct);
    // False, with the reason in the status line, while a print runs or just
    // started (for a print through a dialog: while one runs).
    bool printMayStart(PrintRunner::Trigger trigger = PrintRunner::Trigger::Direct);
    // "Cetak" is off and the cursor busy while any print runs.
    void printStarted();
    void printFinished();
    // UNPRINTED: the receipt's text left off the paper, "panel 6 tidak
    // dicetak (disembunyikan)", named after the outcome.
    void receiptPrinted(const SendResult& result, const QString& unprinted);
    // The outcome of a send in the status line, with the journal's notes and
    // what the printer taught; a failure in the standard error box too.
    void showSent(const SendResult& result);
    JournalUpkeep* journalUpkeep_ = nullptr;

    static const FileDialogDesign OpenPictureDialog1;

    std::array<ReceiptPanel, 9> panels_;
    std::unique_ptr<TFormCetakLogo> cetakLogo_;
    std::unique_ptr<TFormPanelPlus> panelPlus_;
    bool shownOnce_ = false;
    PrintRunner* printRunner_ = nullptr;
    CurrentPrinter* printer_ = nullptr;  // the caption of MenuPrinter
    // The .zqk the receipt on screen was opened from or saved to; empty for
    // a new one. The journal keeps it with each receipt printed.
    QString documentPath_;
};

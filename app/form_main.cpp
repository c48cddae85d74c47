/*
 * Implements the main window's start-up, closing, panel visibility, print options, printer choice
 * and the new/open/save commands. Every command reads or writes the controls directly:
 * screenDocument collects panels and options into a ReceiptDocument, and showDocument writes one
 * back. Panels 6 to 9, the extra-panels window and the logo preview are built lazily through
 * panel, formPanelPlus and formCetakLogo. madePanel lets readers skip anything unbuilt, so only
 * writers build. Commands that can throw run inside Dialogs::runCommand, so a failure shows in the
 * standard error box and ends the command at the failing step.
 */
#include "form_main.h"

#include "dialogs.h"
#include "documents/document_files.h"
#include "documents/receipt_of.h"
#include "documents/param_file.h"
#include "documents/print_options.h"
#include "documents/printer_settings.h"
#include "escpos/raw_pages.h"
#include "current_printer.h"
#include "journal/journal.h"
#include "journal_upkeep.h"
#include "form_cetak_logo.h"
#include "form_panel_plus.h"
#include "form_pratinjau.h"
#include "form_riwayat.h"
#include "form_petunjuk_tag.h"
#include "line_memo.h"
#include "print_status_bar.h"
#include "printers/printer_list.h"
#include "prints/logo_page.h"
#include "outside_name.h"
#include "tolvane_error.h"
#include "version.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QWindow>
#include <algorithm>

namespace {

// The dialog components of the main window.
const QString ZqkFilter = QStringLiteral("ZQK Files (*.zqk)|*.zqk");
// Open and save share one filter and suffix, so a name typed as "nota" comes back as "nota.zqk".
const QString ZqkSuffix = QStringLiteral(".zqk");
const FileDialogDesign OpenDialog1{QStringLiteral("OpenDialog1"), ZqkFilter, ZqkSuffix};
const FileDialogDesign SaveDialog1{QStringLiteral("SaveDialog1"), ZqkFilter, ZqkSuffix};
const QString PrintDialog1 = QStringLiteral("PrintDialog1");

// The path is resolved afresh on each call.
QString paramPath() { return absoluteName(ParamFileName); }

}  // namespace

// The filter's groups follow the "Description|patterns" form; an empty default suffix is passed
// for this dialog.
const FileDialogDesign TFormMain::OpenPictureDialog1{
    QStringLiteral("OpenPictureDialog1"),
    QStringLiteral("Graphic (*.png;*.bmp;*.ico;*.jpeg;*.jpg;*.jpe)|*.png;*.bmp;*.ico;*.jpeg;*.jpg;*.jpe|Portable "
                   "Network Graphic (*.png)|*.png|Bitmaps (*.bmp)|*.bmp|Icon (*.ico)|*.ico|Joint Picture Expert Group "
                   "(*.jpeg;*.jpg;*.jpe;*.jfif)|*.jpeg;*.jpg;*.jpe"),
    QString()};

// Defined here rather than in the header because unique_ptr needs TFormCetakLogo and
// TFormPanelPlus as complete types to destroy them.
TFormMain::~TFormMain() = default;

TFormCetakLogo& TFormMain::formCetakLogo()
{
    if (!cetakLogo_) {
        // Made without a Qt parent: the unique_ptr alone owns it.
        cetakLogo_ = std::make_unique<TFormCetakLogo>();
        // "Pilih file lagi" in the preview re-triggers MenuCetakLogoBW.
        cetakLogo_->setChooseAgain(MenuCetakLogoBW);
    }
    return *cetakLogo_;
}

TFormPanelPlus& TFormMain::formPanelPlus()
{
    if (!panelPlus_) {
        panelPlus_ = std::make_unique<TFormPanelPlus>();
        // If the preview already exists it must watch the new window too; MenuPratinjauClick
        // covers the opposite order.
        if (FormPratinjau) FormPratinjau->watch(panelPlus_.get());
    }
    return *panelPlus_;
}

const ReceiptPanel& TFormMain::panel(int n)
{
    // A null container marks a panel not built yet; n outside 1..9 makes at() throw
    // std::out_of_range.
    if (!panels_.at(n - 1).container) makeLaterPanels();
    return panels_.at(n - 1);
}

const ReceiptPanel& TFormMain::anyPanel(int n)
{
    // Panels from FirstExtraPanel on live in the extra-panels window, which this call creates if
    // needed.
    return n < FirstExtraPanel ? panel(n) : formPanelPlus().panel(n);
}

const ReceiptPanel* TFormMain::madePanel(int n) const
{
    // Unlike anyPanel, this never builds anything: an extra panel counts as made only once its
    // window exists.
    if (n >= FirstExtraPanel) return panelPlus_ ? &panelPlus_->panel(n) : nullptr;
    const ReceiptPanel& p = panels_.at(n - 1);
    return p.container ? &p : nullptr;
}

// ---- Start-up and closing ------------------------------------------------

void TFormMain::FormCreate()
{
    for (const ReceiptPanel& p : panels_)
        if (p.memo) p.memo->clear();
    showPanels(PanelsShownAtStart);
    // A failure reading param.cfg shows the error box and leaves MemoStatus and the printer
    // unchanged, while the rest of FormCreate still runs.
    Dialogs::runCommand(this, [this] {
        const QString path = paramPath();
        const QStringList lines = readParamFile(path);
        MemoStatus->setLines(lines);
        printer_->choose(printerFromParam(lines, path));
    });
    // The hidden field holds the custom spacing value; it starts at "0".
    edSpasiBaris->setText(QStringLiteral("0"));
    edSpasiBaris->hide();
    if (const QString notice = settingsFileNotice(); !notice.isEmpty()) StatusBar1->showText(notice);
}

void TFormMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // showEvent also fires on later showings, such as a restore; the start-up work runs only on
    // the first.
    if (shownOnce_) return;
    shownOnce_ = true;
    FormShow();
    // The filter sits on the QWindow because Expose events reach the window handle, not the
    // widget.
    windowHandle()->installEventFilter(this);
    // A window started minimised or on another workspace is not painted:
    // the work still runs, a little later.
    QTimer::singleShot(AfterFirstPaintLatestMs, this, &TFormMain::afterFirstPaint);
}

bool TFormMain::eventFilter(QObject* watched, QEvent* event)
{
    // An expose that leaves the window unexposed, for example on minimising, does not count as a
    // paint.
    if (watched == windowHandle() && event->type() == QEvent::Expose && windowHandle()->isExposed()) {
        // Queued: the expose paints the window before it runs.
        QTimer::singleShot(0, this, &TFormMain::afterFirstPaint);
    }
    return QMainWindow::eventFilter(watched, event);
}

void TFormMain::afterFirstPaint()
{
    // The timer and the expose can both arrive; the flag lets whichever comes first do the work.
    if (afterFirstPaintDone_) return;
    afterFirstPaintDone_ = true;
    // Removed so later exposes stop queueing calls.
    windowHandle()->removeEventFilter(this);
    useThemeIcons();
    journalUpkeep_->tidy();
}

// The first showing therefore starts from an emptied document.
void TFormMain::FormShow() { MenuSiapkanBaru->trigger(); }

void TFormMain::closeEvent(QCloseEvent* event)
{
    bool canClose = true;
    // After the error box's "Tutup program" the closing question was already confirmed, so it is
    // not asked again.
    if (!Dialogs::programEndRequested()) FormCloseQuery(canClose);
    event->setAccepted(canClose);
}

void TFormMain::FormCloseQuery(bool& CanClose)
{
    CanClose = Dialogs::confirmClosing(this);
}

void TFormMain::MenuItem5Click() { close(); }

// ---- Panels ----------------------------------------------------------------

ShownPanels TFormMain::shownPanels() const
{
    ShownPanels shown{};
    for (int n = FirstHideablePanel; n < FirstExtraPanel; ++n) {
        const ReceiptPanel* p = madePanel(n);
        // An unbuilt panel counts as hidden. isVisibleTo(this) keeps the answer right while the
        // main window itself is hidden or minimised.
        shown[shownIndex(n)] = p && p->container->isVisibleTo(this);
    }
    return shown;
}

void TFormMain::showPanels(const ShownPanels& shown)
{
    for (int n = FirstHideablePanel; n < FirstExtraPanel; ++n) {
        const bool show = shown[shownIndex(n)];
        // Each menu action is found by its objectName, "MenuPanel4" to "MenuPanel9".
        findChild<QAction*>(QStringLiteral("MenuPanel%1").arg(n))->setChecked(show);
        // A panel that should stay hidden and was never built is left unbuilt; only showing one
        // forces panel(n) to build panels 6 to 9.
        if (show || madePanel(n)) panel(n).container->setVisible(show);
    }
}

void TFormMain::togglePanel(int n)
{
    ShownPanels shown = shownPanels();
    shown[shownIndex(n)] = !shown[shownIndex(n)];
    showPanels(shown);
}

void TFormMain::MenuPanel4Click() { togglePanel(4); }
void TFormMain::MenuPanel5Click() { togglePanel(5); }
void TFormMain::MenuPanel6Click() { togglePanel(6); }
void TFormMain::MenuPanel7Click() { togglePanel(7); }
void TFormMain::MenuPanel8Click() { togglePanel(8); }
void TFormMain::MenuPanel9Click() { togglePanel(9); }

void TFormMain::MenuItem3Click()
{
    TFormPanelPlus& plus = formPanelPlus();
    plus.show();
    plus.raise();
    plus.activateWindow();
}

void TFormMain::MenuItem14Click()
{
    // The lines are joined with "\r\n" into one message text.
    const QStringList lines = {
        QStringLiteral("Tolvane ") + QLatin1String(TolvaneVersion),
        QStringLiteral("Tolvane, program kasir untuk kemudahan dalam mencetak Struk, Nota, dan Bukti Pembayaran Lain"),
        QString(),
        QStringLiteral("Produk asli anak bangsa."),
        QString(),
        QString(),
        QStringLiteral("Dikembangkan oleh tim pengembang Tolvane."),
        QStringLiteral("Saran dan laporan masalah: lewat halaman proyek Tolvane."),
    };
    Dialogs::provider().message(this, MessageKind::Information, QStringLiteral("Informasi"),
                                lines.join(QStringLiteral("\r\n")), MessageButtons::Ok);
}

// The cursor at the start of line LINE of panel N (its first line for the
// whole panel), the panel shown and its window in front.
void TFormMain::showPanelLine(int n, int line)
{
    // Only panels 4 to 9 can be hidden individually; an extra panel becomes visible by showing its
    // window.
    if (n >= FirstHideablePanel && n < FirstExtraPanel && !shownPanels()[shownIndex(n)]) togglePanel(n);
    QWidget* window = this;
    if (n >= FirstExtraPanel) {
        window = &formPanelPlus();
        window->show();
    }
    window->raise();
    window->activateWindow();
    QPlainTextEdit* memo = anyPanel(n).memo;
    QTextCursor cursor(memo->document()->findBlockByNumber(std::max(line, 1) - 1));
    memo->setTextCursor(cursor);
    memo->ensureCursorVisible();
    memo->setFocus(Qt::OtherFocusReason);
}

// ---- Printing --------------------------------------------------------------

QString TFormMain::menuPrinter() const { return printer_->name(); }

ReceiptDocument TFormMain::screenDocument() const
{
    ReceiptDocument doc;
    for (int n = 1; n <= PanelCount; ++n) {
        // Unbuilt panels keep the document's defaults, which is how an unbuilt panel reads as
        // empty and unmarked.
        if (const ReceiptPanel* p = madePanel(n)) {
            doc.panelTexts.at(n - 1) = panelText(*p);
            doc.flags.at(n - 1) = panelFlags(*p);
        }
    }
    doc.autoCut = MenuAutoCut->isChecked();
    doc.spacingLine = spacingLine(lineSpacing());
    doc.logoCaption = MenuLogo->text();
    return doc;
}

PrintChoices TFormMain::printChoices(const PrintProfile& profile) const
{
    PrintChoices choices;
    choices.shownPanels = shownPanels();
    // Extra panels count as shown only while their window is visible.
    choices.extraPanelsShown = panelPlus_ && panelPlus_->isVisible();
    // A logo waiting in MemoStatus's lines is printed from its file.
    if (const auto logo = pendingLogo(MemoStatus->lines())) {
        choices.logo = LogoRequest::File;
        choices.logoFile = *logo;
    }
    choices.smallFont = MenuFontKecil->isChecked();
    choices.profile = profile;
    return choices;
}

void TFormMain::MenuPetunjukTagClick()
{
    // Built once with this window as parent, then only re-shown.
    if (!FormPetunjukTag) FormPetunjukTag = new TFormPetunjukTag(this);
    FormPetunjukTag->show();
    FormPetunjukTag->raise();
    FormPetunjukTag->activateWindow();
}

void TFormMain::MenuPratinjauClick()
{
    if (!FormPratinjau) {
        // The receipt "Cetak" would print; with the logo, the one the options
        // name, as "Cetak Data (RAW) dengan Logo" prints it.
        FormPratinjau = new TFormPratinjau(
            [this](bool withLogo) {
                // The printer's settings are loaded on every refresh, so a printer changed since
                // opening applies.
                PrintChoices choices = printChoices(loadPrinterSettings(menuPrinter()).profile);
                // "with logo" replaces any pending logo file with the document's own logo request.
                if (withLogo) choices.logo = LogoRequest::Document;
                return receiptOf(screenDocument(), choices);
            },
            [] { return Journal().nextNumber(); }, this);
        connect(FormPratinjau, &TFormPratinjau::warningChosen, this, &TFormMain::showPanelLine);
        // A print takes the number [NOSTRUK] shows.
        connect(printRunner_, &PrintRunner::finished, FormPratinjau, &TFormPratinjau::scheduleRefresh);
        FormPratinjau->watch(this);
        // Watches the extra-panels window only if it exists already; formPanelPlus adds it later
        // otherwise.
        if (panelPlus_) FormPratinjau->watch(panelPlus_.get());
    }
    // The paper width comes from the current printer's profile each time the preview opens.
    FormPratinjau->openAt(loadPrinterSettings(menuPrinter()).profile.paperDots, this);
}

// ---- Print options ("Seting") -------------------------------------------------

SpacingMarks TFormMain::spacingMarks() const
{
    // Entry i of SpacingMarks belongs to items[i]: 0, 30, 60 and 90 dots, then the custom item.
    const QAction* const items[] = {MenuBarisSpasi0, MenuBarisSpasi30, MenuBarisSpasi60, MenuBarisSpasi90,
                                    MenuBarisSpasiSendiri};
    SpacingMarks marks{};
    for (std::size_t i = 0; i < marks.size(); ++i) marks[i] = items[i]->isChecked();
    return marks;
}

void TFormMain::setSpacingMarks(const SpacingMarks& marks)
{
    QAction* const items[] = {MenuBarisSpasi0, MenuBarisSpasi30, MenuBarisSpasi60, MenuBarisSpasi90,
                              MenuBarisSpasiSendiri};
    for (std::size_t i = 0; i < marks.size(); ++i) items[i]->setChecked(marks[i]);
}

LineSpacing TFormMain::lineSpacing() const { return {spacingFromMarks(spacingMarks()), edSpasiBaris->text()}; }

// clickPreset computes the new marks from the current ones and the clicked preset; this is the
// only way a preset's mark changes.
void TFormMain::MenuBarisSpasi0Click() { setSpacingMarks(clickPreset(spacingMarks(), SpacingChoice::Dots0)); }
void TFormMain::MenuBarisSpasi30Click() { setSpacingMarks(clickPreset(spacingMarks(), SpacingChoice::Dots30)); }
void TFormMain::MenuBarisSpasi60Click() { setSpacingMarks(clickPreset(spacingMarks(), SpacingChoice::Dots60)); }
void TFormMain::MenuBarisSpasi90Click() { setSpacingMarks(clickPreset(spacingMarks(), SpacingChoice::Dots90)); }

void TFormMain::MenuBarisSpasiSendiriClick()
{
    const auto text = Dialogs::provider().inputText(this, QStringLiteral("Atur Spasi Baris"),
                                                    QStringLiteral("Masukkan nilai spasi baris"));
    // Cancelling leaves the value, the caption and the marks as they were.
    if (!text) return;
    const std::int32_t value = parseCustomSpacing(*text);
    edSpasiBaris->setText(QString::number(value));
    MenuBarisSpasiSendiri->setText(customSpacingCaption(value));
    setSpacingMarks(marksOf(SpacingChoice::Custom));
}

void TFormMain::MenuLogoClick()
{
    // The logo lives only as MenuLogo's caption; MenuPrinterClick reads it back with
    // logoFromCaption.
    if (auto chosen = Dialogs::provider().openFile(this, OpenPictureDialog1)) MenuLogo->setText(logoCaption(*chosen));
}

// The mark is flipped here because the toolkit's own toggle is undone before handlers run.
void TFormMain::MenuAutoCutClick() { MenuAutoCut->setChecked(!MenuAutoCut->isChecked()); }

void TFormMain::MenuFontStandarClick()
{
    // The two font items act as a pair: checking one unchecks the other by hand.
    MenuFontStandar->setChecked(true);
    MenuFontKecil->setChecked(false);
}

void TFormMain::MenuFontKecilClick()
{
    MenuFontStandar->setChecked(false);
    MenuFontKecil->setChecked(true);
}

void TFormMain::MenuPrinterClick()
{
    Dialogs::runCommand(this, [this] {
        const QString path = paramPath();
        // param.cfg is read afresh before the dialog, so withPrinter edits the file's current
        // lines.
        MemoStatus->clearLines();
        MemoStatus->setLines(readParamFile(path));
        const auto chosen = Dialogs::provider().choosePrinter(
            this, {PrintDialog1, QStringLiteral("Silahkan Pilih Printer"), menuPrinter(),
                   logoFromCaption(MenuLogo->text()).value_or(QString())});
        // A cancelled dialog writes nothing.
        if (!chosen) return;
        selectPrinter(chosen->name);
        MemoStatus->setLines(withPrinter(MemoStatus->lines(), chosen->name, path));
        // param.cfg is written before the printer's settings; a throw here skips the settings, the
        // new printer and clearing the status line.
        writeParamFile(path, MemoStatus->lines());
        savePrinterSettings(chosen->name, chosen->settings);
        printer_->choose(chosen->name);
        // The failure shown was about the printer before.
        StatusBar1->showText(QString());
    });
}

// ---- Documents -----------------------------------------------------------------

void TFormMain::showDocument(const ReceiptDocument& doc)
{
    // Only built panels receive text, so any text for unbuilt panels is dropped; MenuBukaClick
    // builds every panel first.
    for (int n = 1; n <= PanelCount; ++n) {
        if (const ReceiptPanel* p = madePanel(n)) {
            setPanelText(*p, doc.panelTexts.at(n - 1));
            setPanelFlags(*p, doc.flags.at(n - 1));
        }
    }
    MenuAutoCut->setChecked(doc.autoCut);
    const LineSpacing spacing = spacingFromLine(doc.spacingLine);
    setSpacingMarks(marksOf(spacing.item));
    // Only a custom spacing keeps its literal text; a preset leaves edSpasiBaris as it was.
    if (spacing.item == SpacingChoice::Custom) {
        edSpasiBaris->setText(doc.spacingLine);
        MenuBarisSpasiSendiri->setText(openedSpacingCaption(doc.spacingLine));
    }
    MenuLogo->setText(doc.logoCaption);
}

void TFormMain::MenuSiapkanBaruClick()
{
    // The emptied document is derived from what the screen holds now.
    showDocument(emptiedDocument(screenDocument()));
    MemoStatus->clearLines();
    // With no path, the journal records no .zqk for the next print.
    documentPath_.clear();
}

void TFormMain::MenuSimpanClick()
{
    Dialogs::runCommand(this, [this] {
        const auto path = Dialogs::provider().saveFile(this, SaveDialog1);
        if (!path) return;
        const ReceiptDocument doc = screenDocument();
        MemoSeting->setLines(documentSettings(doc));
        saveDocument(*path, doc);
        // The path is kept only after saveDocument returns without throwing.
        documentPath_ = *path;
        StatusBar1->showText(QStringLiteral("Tersimpan: ") + QFileInfo(*path).fileName());
    });
}

void TFormMain::MenuBukaClick()
{
    Dialogs::runCommand(this, [this] {
        const auto path = Dialogs::provider().openFile(this, OpenDialog1);
        if (!path) return;
        // Everything is read and checked before the screen changes.
        const OpenedDocument opened = readDocument(*path);
        ReceiptDocument doc = screenDocument();
        // Values the file carries replace those of the current screen document.
        applyOpened(opened, doc);
        // The document fills every panel, those not made yet too.
        makeLaterPanels();
        // Building the extra-panels window lets showDocument reach panels 10 to 15.
        formPanelPlus();
        showDocument(doc);
        MemoSeting->setLines(opened.settings);
        documentPath_ = *path;
        StatusBar1->showText(QStringLiteral("Dibuka: ") + QFileInfo(*path).fileName());
    });
}

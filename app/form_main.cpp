#include "form_main.h"

#include "dialogs.h"
#include "documents/document_files.h"
#include "documents/document_job.h"
#include "documents/drawer_kick.h"
#include "form_cetak_logo.h"
#include "form_panel_plus.h"
#include "form_pratinjau.h"
#include "line_memo.h"
#include "printers/page_print.h"
#include "documents/param_file.h"
#include "documents/print_options.h"
#include "print_status_bar.h"
#include "printers/printer_list.h"
#include "documents/printer_settings.h"
#include "escpos/raw_pages.h"
#include "escpos/receipt.h"
#include "tolvane_error.h"
#include "version.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QIcon>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {

// The dialog components of the main window.
const QString ZqkFilter = QStringLiteral("ZQK Files (*.zqk)|*.zqk");
const QString ZqkSuffix = QStringLiteral(".zqk");
const FileDialogDesign OpenDialog1{QStringLiteral("OpenDialog1"), ZqkFilter, ZqkSuffix};
const FileDialogDesign SaveDialog1{QStringLiteral("SaveDialog1"), ZqkFilter, ZqkSuffix};
const FileDialogDesign OpenPictureDialog1{
    QStringLiteral("OpenPictureDialog1"),
    QStringLiteral("Graphic (*.png;*.bmp;*.ico;*.jpeg;*.jpg;*.jpe)|*.png;*.bmp;*.ico;*.jpeg;*.jpg;*.jpe|Portable "
                   "Network Graphic (*.png)|*.png|Bitmaps (*.bmp)|*.bmp|Icon (*.ico)|*.ico|Joint Picture Expert Group "
                   "(*.jpeg;*.jpg;*.jpe;*.jfif)|*.jpeg;*.jpg;*.jpe"),
    QString()};
const QString PrintDialog1 = QStringLiteral("PrintDialog1");
const QString PrinterPrefix = QStringLiteral("Printer=");
const QString LogoPrefix = QStringLiteral("Logo=");
const QString NoLogo = QStringLiteral("Logo");
const QString LogoPageTitle = QStringLiteral("ZQoK");
const QString AddLogo = QStringLiteral("ADDLOGO");
constexpr int ClientWidth = 643;
constexpr int ClientHeight = 670;
constexpr int FillingPanel = 3;

struct MainPanelLayout {
    ReceiptPanelNames names;
    int height;  // 0: takes the height the others leave
};

// Top to bottom, as the design stacks them.
const MainPanelLayout MainPanels[] = {
    {{1, QStringLiteral("Panel1b"), QStringLiteral("Label1"), {127, -5}, 13}, 74},
    {{2, QStringLiteral("Panel1b1"), QStringLiteral("Label2"), {127, -5}, 13}, 74},
    {{3, QStringLiteral("Panel1b2"), QStringLiteral("Label3"), {127, -5}, 13}, 0},
    {{4, QStringLiteral("Panel1b3"), QStringLiteral("Label4"), {127, -5}, 13}, 77},
    {{5, QStringLiteral("Panel1b4"), QStringLiteral("Label5"), {127, -5}, 13}, 75},
    {{6, QStringLiteral("Panel1b5"), QStringLiteral("Label6"), {127, -5}, 13}, 74},
    {{7, QStringLiteral("Panel1b6"), QStringLiteral("Label7"), {127, -5}, 13}, 74},
    {{8, QStringLiteral("Panel1b7"), QStringLiteral("Label8"), {127, -5}, 13}, 74},
    {{9, QStringLiteral("Panel1b8"), QStringLiteral("Label9"), {127, -5}, 13}, 74},
};

// A small printer for desktops whose icon theme has none.
QIcon printerIcon()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::white);
    painter.drawRect(4, 1, 7, 5);     // paper going in
    painter.setBrush(Qt::darkGray);
    painter.drawRect(1, 6, 13, 6);    // body
    painter.setBrush(Qt::white);
    painter.drawRect(4, 10, 7, 5);    // paper coming out
    painter.end();
    return QIcon::fromTheme(QStringLiteral("document-print"), QIcon(pixmap));
}

QIcon themeIcon(const char* name, QStyle::StandardPixmap fallback)
{
    return QIcon::fromTheme(QString::fromLatin1(name), QApplication::style()->standardIcon(fallback));
}

QString paramPath() { return QDir::current().absoluteFilePath(ParamFileName); }

// Writes through the main window's PrintRawString, as the composer requires.
class FormOutput : public RawOutput {
public:
    explicit FormOutput(TFormMain& form) : form_(form) {}
    void write(QByteArrayView bytes) override { form_.PrintRawString(bytes); }

private:
    TFormMain& form_;
};

}  // namespace

TFormMain::TFormMain()
{
    setObjectName(QStringLiteral("FormMain"));
    setWindowTitle(QStringLiteral("Tolvane"));
    buildPanels();
    buildMenus();
    buildStatusBar();
    // The status bar adds to the design's client area, so the panels keep their size.
    resize(ClientWidth, ClientHeight + menuBar()->sizeHint().height() + StatusBar1->sizeHint().height());
    FormCreate();
}

void TFormMain::setCompanions(TFormCetakLogo* cetakLogo, TFormPanelPlus* panelPlus)
{
    FormCetakLogo = cetakLogo;
    FormPanelPlus = panelPlus;
    if (FormCetakLogo) FormCetakLogo->setChooseAgain(MenuCetakLogoBW);
}

void TFormMain::buildPanels()
{
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    auto* column = new QVBoxLayout(client);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (const MainPanelLayout& layout : MainPanels) {
        ReceiptPanel& p = panels_.at(layout.names.number - 1);
        p = buildReceiptPanel(client, layout.names);
        if (layout.height > 0) {
            p.container->setFixedHeight(layout.height);
            column->addWidget(p.container);
        } else {
            column->addWidget(p.container, 1);
        }
    }
    setCentralWidget(client);

    const ReceiptPanel& third = panel(FillingPanel);
    BitBtn1 = new QPushButton(printerIcon(), QStringLiteral("Cetak"), third.strip);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(8, 80, 111, 30);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });

    QWidget* focus = nullptr;
    for (const ReceiptPanel& p : panels_)
        focus = chainPanelFocus(p, focus, p.container == third.container ? BitBtn1 : nullptr);

    // Never shown: the settings buffer, the scratch list and the custom spacing.
    QFrame* first = panel(1).container;
    MemoSeting = new LineMemo(QStringLiteral("MemoSeting"), first);
    MemoStatus = new LineMemo(QStringLiteral("MemoStatus"), first);
    edSpasiBaris = new QLineEdit(QStringLiteral("edSpasiBaris"), first);
    edSpasiBaris->setObjectName(QStringLiteral("edSpasiBaris"));
    edSpasiBaris->hide();
}

void TFormMain::buildStatusBar()
{
    StatusBar1 = new PrintStatusBar(this);
    setStatusBar(StatusBar1);
    connect(this, &TFormMain::receiptSent, StatusBar1, &PrintStatusBar::showSent);
}

QAction* TFormMain::addCommand(QMenu* menu, const QString& name, const QString& caption,
                               void (TFormMain::*handler)(), bool marked)
{
    auto* action = menu->addAction(caption);
    action->setObjectName(name);
    action->setCheckable(marked);
    bindCommand(action, handler);
    return action;
}

void TFormMain::bindCommand(QAction* action, void (TFormMain::*handler)())
{
    // Qt turns a checkable item's mark over before it reports the click. Marks
    // here change only by the commands' own rules, so the mark is put back
    // first and the handler alone decides it.
    connect(action, &QAction::triggered, this, [this, action, handler](bool markAfterToolkit) {
        if (action->isCheckable()) action->setChecked(!markAfterToolkit);
        (this->*handler)();
    });
}

void TFormMain::setShortcuts(QAction* action, const QList<QKeySequence>& keys)
{
    action->setShortcuts(keys);
    // From the extra panels and Pratinjau too, not only this window.
    action->setShortcutContext(Qt::ApplicationShortcut);
}

void TFormMain::buildMenus()
{
    auto* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));

    MenuItem1 = bar->addMenu(QStringLiteral("File"));
    MenuItem1->setObjectName(QStringLiteral("MenuItem1"));
    MenuSiapkanBaru = addCommand(MenuItem1, QStringLiteral("MenuSiapkanBaru"), QStringLiteral("Siapkan Baru"),
                                 &TFormMain::MenuSiapkanBaruClick);
    MenuBuka = addCommand(MenuItem1, QStringLiteral("MenuBuka"), QStringLiteral("Buka"), &TFormMain::MenuBukaClick);
    MenuBuka->setIcon(themeIcon("document-open", QStyle::SP_DialogOpenButton));
    MenuSimpan = addCommand(MenuItem1, QStringLiteral("MenuSimpan"), QStringLiteral("Simpan dengan Nama.."),
                            &TFormMain::MenuSimpanClick);
    MenuSimpan->setIcon(themeIcon("document-save-as", QStyle::SP_DialogSaveButton));
    MenuItem1->addSeparator()->setObjectName(QStringLiteral("MenuItem9"));
    MenuCetakRaw = addCommand(MenuItem1, QStringLiteral("MenuCetakRaw"), QStringLiteral("Cetak Data (RAW)"),
                              &TFormMain::BitBtn1Click);
    MenuCetakRaw->setIcon(printerIcon());
    MenuCetakLogoBW = addCommand(MenuItem1, QStringLiteral("MenuCetakLogoBW"), QStringLiteral("Cetak Logo (BW)"),
                                 &TFormMain::MenuCetakLogoBWClick);
    MenuCetakLogoSebelumData =
        addCommand(MenuItem1, QStringLiteral("MenuCetakLogoSebelumData"), QStringLiteral("Cetak Data (RAW) dengan Logo"),
                   &TFormMain::MenuCetakLogoSebelumDataClick);
    MenuBukaLaci = addCommand(MenuItem1, QStringLiteral("MenuBukaLaci"), QStringLiteral("Buka Laci"),
                              &TFormMain::MenuBukaLaciClick);
    MenuPratinjau = addCommand(MenuItem1, QStringLiteral("MenuPratinjau"), QStringLiteral("Pratinjau"),
                               &TFormMain::MenuPratinjauClick);
    // "Siapkan Baru" has none: one keystroke would empty every panel unasked.
    setShortcuts(MenuCetakRaw, {QKeySequence(Qt::CTRL | Qt::Key_P), QKeySequence(Qt::Key_F9)});
    setShortcuts(MenuBuka, {QKeySequence(Qt::CTRL | Qt::Key_O)});
    setShortcuts(MenuSimpan, {QKeySequence(Qt::CTRL | Qt::Key_S)});
    setShortcuts(MenuPratinjau, {QKeySequence(Qt::Key_F5)});
    setShortcuts(MenuBukaLaci, {QKeySequence(Qt::CTRL | Qt::Key_L)});
    MenuItem1->addSeparator()->setObjectName(QStringLiteral("MenuItem4"));
    MenuItem5 = addCommand(MenuItem1, QStringLiteral("MenuItem5"), QStringLiteral("Keluar"), &TFormMain::MenuItem5Click);

    MenuItem6 = bar->addMenu(QStringLiteral("Panel"));
    MenuItem6->setObjectName(QStringLiteral("MenuItem6"));
    void (TFormMain::*const panelHandlers[])() = {&TFormMain::MenuPanel4Click, &TFormMain::MenuPanel5Click,
                                                  &TFormMain::MenuPanel6Click, &TFormMain::MenuPanel7Click,
                                                  &TFormMain::MenuPanel8Click, &TFormMain::MenuPanel9Click};
    for (std::size_t i = 0; i < MenuPanel.size(); ++i) {
        const QString n = QString::number(FirstHideablePanel + int(i));
        MenuPanel[i] = addCommand(MenuItem6, QStringLiteral("MenuPanel") + n, QStringLiteral("Panel ") + n,
                                  panelHandlers[i], true);
    }
    MenuPanel[0]->setChecked(true);  // panels 4 and 5 start shown
    MenuPanel[1]->setChecked(true);
    MenuItem6->addSeparator()->setObjectName(QStringLiteral("MenuItem2"));
    MenuItem3 = addCommand(MenuItem6, QStringLiteral("MenuItem3"), QStringLiteral("Panel Tambahan"),
                           &TFormMain::MenuItem3Click);

    MenuSeting = bar->addMenu(QStringLiteral("Seting"));
    MenuSeting->setObjectName(QStringLiteral("MenuSeting"));
    MenuLogo = addCommand(MenuSeting, QStringLiteral("MenuLogo"), NoLogo, &TFormMain::MenuLogoClick);
    MenuSeting->addSeparator();
    MenuFontStandar = addCommand(MenuSeting, QStringLiteral("MenuFontStandar"), QStringLiteral("Huruf Standar"),
                                 &TFormMain::MenuFontStandarClick, true);
    MenuFontKecil = addCommand(MenuSeting, QStringLiteral("MenuFontKecil"), QStringLiteral("Huruf Lebih Kecil"),
                               &TFormMain::MenuFontKecilClick, true);
    MenuFontStandar->setVisible(false);
    MenuFontKecil->setVisible(false);
    MenuSeting->addSeparator()->setVisible(false);
    MenuBarisSpasi0 = addCommand(MenuSeting, QStringLiteral("MenuBarisSpasi0"), QStringLiteral("Atur Baris Spasi 0 dot"),
                                 &TFormMain::MenuBarisSpasi0Click, true);
    MenuBarisSpasi30 = addCommand(MenuSeting, QStringLiteral("MenuBarisSpasi30"),
                                  QStringLiteral("Atur Baris Spasi 30dot"), &TFormMain::MenuBarisSpasi30Click, true);
    MenuBarisSpasi60 = addCommand(MenuSeting, QStringLiteral("MenuBarisSpasi60"),
                                  QStringLiteral("Atur Baris Spasi 60dot"), &TFormMain::MenuBarisSpasi60Click, true);
    MenuBarisSpasi90 = addCommand(MenuSeting, QStringLiteral("MenuBarisSpasi90"),
                                  QStringLiteral("Atur Baris Spasi 90dot"), &TFormMain::MenuBarisSpasi90Click, true);
    MenuBarisSpasiSendiri = addCommand(MenuSeting, QStringLiteral("MenuBarisSpasiSendiri"),
                                       QStringLiteral("Tentukan Sendiri"), &TFormMain::MenuBarisSpasiSendiriClick, true);
    MenuSeting->addSeparator();
    MenuAutoCut = addCommand(MenuSeting, QStringLiteral("MenuAutoCut"), QStringLiteral("Printer AutoCut Aktiv"),
                             &TFormMain::MenuAutoCutClick, true);
    MenuPrinter = addCommand(MenuSeting, QStringLiteral("MenuPrinter"), QStringLiteral("Printer"),
                             &TFormMain::MenuPrinterClick);

    MenuItem11 = bar->addMenu(QStringLiteral("Bantuan"));
    MenuItem11->setObjectName(QStringLiteral("MenuItem11"));
    MenuItem14 = addCommand(MenuItem11, QStringLiteral("MenuItem14"), QStringLiteral("Tentang Program"),
                            &TFormMain::MenuItem14Click);
}

const ReceiptPanel& TFormMain::anyPanel(int n) const
{
    return n < TFormPanelPlus::FirstPanel ? panel(n) : FormPanelPlus->panel(n);
}

// ---- Start-up and closing ------------------------------------------------

void TFormMain::FormCreate()
{
    for (const ReceiptPanel& p : panels_) p.memo->clear();
    for (int n = 9; n >= 6; --n) panel(n).container->hide();
    Dialogs::runCommand(this, [this] {
        const QString path = paramPath();
        const QStringList lines = readParamFile(path);
        MemoStatus->setLines(lines);
        QString printer = printerFromParam(lines, path);
        if (printer.isEmpty()) printer = defaultCupsQueue();
        MenuPrinter->setText(PrinterPrefix + printer);
    });
    edSpasiBaris->setText(QStringLiteral("0"));
    edSpasiBaris->hide();
}

void TFormMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (shownOnce_) return;
    shownOnce_ = true;
    FormShow();
}

void TFormMain::FormShow() { MenuSiapkanBaru->trigger(); }

void TFormMain::closeEvent(QCloseEvent* event)
{
    bool canClose = true;
    if (!Dialogs::programEndRequested()) FormCloseQuery(canClose);
    event->setAccepted(canClose);
}

void TFormMain::FormCloseQuery(bool& CanClose)
{
    CanClose = Dialogs::confirmClosing(this);
}

void TFormMain::MenuItem5Click() { close(); }

// ---- Panels ----------------------------------------------------------------

void TFormMain::togglePanel(int n)
{
    QAction* item = MenuPanel.at(n - FirstHideablePanel);
    const bool show = !item->isChecked();
    item->setChecked(show);
    panel(n).container->setVisible(show);
}

void TFormMain::MenuPanel4Click() { togglePanel(4); }
void TFormMain::MenuPanel5Click() { togglePanel(5); }
void TFormMain::MenuPanel6Click() { togglePanel(6); }
void TFormMain::MenuPanel7Click() { togglePanel(7); }
void TFormMain::MenuPanel8Click() { togglePanel(8); }
void TFormMain::MenuPanel9Click() { togglePanel(9); }

void TFormMain::MenuItem3Click()
{
    FormPanelPlus->show();
    FormPanelPlus->raise();
    FormPanelPlus->activateWindow();
}

void TFormMain::MenuItem14Click()
{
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

// ---- Printing --------------------------------------------------------------

void TFormMain::PrintRawString(QByteArrayView bytes)
{
    if (!job_) throw TolvaneError(QStringLiteral("Tidak ada pekerjaan cetak yang terbuka."));
    job_->write(bytes);
}

ReceiptDocument TFormMain::screenDocument() const
{
    ReceiptDocument doc;
    for (int n = 1; n <= PanelCount; ++n) {
        doc.panelTexts.at(n - 1) = panelText(anyPanel(n));
        doc.flags.at(n - 1) = panelFlags(anyPanel(n));
    }
    doc.autoCut = MenuAutoCut->isChecked();
    doc.spacingLine = spacingLine(lineSpacing());
    doc.logoCaption = MenuLogo->text();
    return doc;
}

PrintChoices TFormMain::printChoices() const
{
    PrintChoices choices;
    for (int n = FirstHideablePanel; n < FirstExtraPanel; ++n)
        choices.shownPanels[shownIndex(n)] = panel(n).container->isVisibleTo(this);
    choices.extraPanelsShown = FormPanelPlus->isVisible();
    // A logo request waits in the status memo until a print takes it.
    const QStringList& status = MemoStatus->lines();
    if (!status.isEmpty() && status.constFirst() == AddLogo) {
        choices.logo = LogoRequest::File;
        choices.logoFile = status.value(1);
    }
    choices.smallFont = MenuFontKecil->isChecked();
    choices.profile = loadPrinterSettings(MenuPrinter->text().remove(PrinterPrefix)).profile;
    return choices;
}

Receipt TFormMain::receiptJob() const { return receiptOf(screenDocument(), printChoices()); }

void TFormMain::printReceipt()
{
    const QString printer = MenuPrinter->text().remove(PrinterPrefix);
    // An unknown or unready printer fails here, before anything is written.
    job_ = PrintJob::begin(receiptRequestFor(printer, kicksAfterReceipt(loadPrinterSettings(printer).profile)));
    // The printer printed to is current, as after a selection.
    setCurrentPrinter(job_->address().name);
    PrintResult result;
    try {
        FormOutput out(*this);
        writeReceipt(receiptJob(), out);
        // The whole receipt leaves now or not at all.
        result = job_->end();
    } catch (...) {
        job_.reset();  // aborts: nothing of a failed receipt is printed
        throw;
    }
    job_.reset();
    learnStatusReplies(result.printer, result.statusBefore);
    lastPrint_ = result;
    MemoStatus->clearLines();
    emit receiptSent(result);
}

void TFormMain::BitBtn1Click()
{
    Dialogs::runCommand(this, [this] {
        try {
            printReceipt();
        } catch (const LogoPictureError& e) {
            // Kept, an unreadable logo would fail every later "Cetak" as well.
            MemoStatus->clearLines();
            StatusBar1->showText(QStringLiteral("Struk gagal dicetak: ") + e.message());
            throw TolvaneError(e.message() + QStringLiteral("\r\nPermintaan logo dibatalkan: \"Cetak\" berikutnya "
                                                            "mencetak tanpa logo."));
        } catch (const TolvaneError& e) {
            StatusBar1->showText(QStringLiteral("Struk gagal dicetak: ") + e.message());
            throw;
        }
    });
}

QString TFormMain::logoFile() const
{
    const auto named = logoFromCaption(MenuLogo->text());
    return named && isLogoFile(*named) ? *named : QString();
}

void TFormMain::MenuCetakLogoSebelumDataClick()
{
    QString fileLogo = logoFile();
    if (fileLogo.isEmpty() && !logoFromCaption(MenuLogo->text())) {
        if (auto chosen = Dialogs::provider().openFile(this, OpenPictureDialog1)) fileLogo = *chosen;
    }
    if (fileLogo.isEmpty()) {
        Dialogs::provider().message(this, MessageKind::Information, QStringLiteral("Peringatan"), MissingLogoMessage,
                                    MessageButtons::Ok);
        return;
    }
    MemoStatus->setLines({AddLogo, fileLogo});
    MenuCetakRaw->trigger();
}

void TFormMain::MenuBukaLaciClick()
{
    Dialogs::runCommand(this, [this] {
        try {
            StatusBar1->showSent(openCashDrawer(MenuPrinter->text().remove(PrinterPrefix)));
        } catch (const TolvaneError& e) {
            StatusBar1->showText(QStringLiteral("Laci gagal dibuka: ") + e.message());
            throw;
        }
    });
}

QString TFormMain::logoPagePrinter() const
{
    const QString current = currentPrinter();
    return current.isEmpty() ? MenuPrinter->text().remove(PrinterPrefix) : current;
}

void TFormMain::MenuCetakLogoBWClick()
{
    Dialogs::runCommand(this, [this] {
        const auto chosen = Dialogs::provider().openFile(this, OpenPictureDialog1);
        if (!chosen) return;
        FormCetakLogo->loadPicture(*chosen);
        FormCetakLogo->showPreview();
        // The printer that is current now: the system default until a printer
        // was chosen or printed to; with neither, the one the menu names.
        const QString printer = logoPagePrinter();
        if (hasPageDriver(printer)) {
            printPicturePage(printer, LogoPageTitle, FormCetakLogo->picture());
            return;
        }
        // A receipt printer without a page driver prints dots we make ourselves.
        PrintRequest request = printRequestFor(printer);
        request.title = LogoPageTitle;
        const PrintProfile profile = loadPrinterSettings(printer).profile;
        const QByteArray page =
            rawPicturePage(FormCetakLogo->picture(), profile.paperDots, MenuAutoCut->isChecked(), profile.endFeedLines);
        const auto job = PrintJob::begin(request);
        job->write(page);
        PrintResult result = job->end();
        result.what = QStringLiteral("Logo");
        StatusBar1->showSent(result);
    });
}

void TFormMain::MenuPratinjauClick()
{
    if (!FormPratinjau) {
        FormPratinjau = new TFormPratinjau(
            [this](bool withLogo) {
                Receipt job = receiptJob();
                if (withLogo) {
                    const QString logo = logoFile();
                    if (logo.isEmpty()) throw TolvaneError(MissingLogoMessage);
                    job.pendingLogo = logo;
                }
                return job;
            },
            this);
        connect(FormPratinjau, &TFormPratinjau::warningChosen, this, &TFormMain::showPanelLine);
        watchForPreview();
    }
    FormPratinjau->openAt(loadPrinterSettings(MenuPrinter->text().remove(PrinterPrefix)).profile.paperDots, this);
}

// Everything a print reads asks the preview for a refresh: the memos, the
// style flags, every menu command, the extra panels shown or hidden and a
// pending logo.
void TFormMain::watchForPreview()
{
    auto watch = [this](const ReceiptPanel& p) {
        connect(p.memo, &QPlainTextEdit::textChanged, FormPratinjau, &TFormPratinjau::scheduleRefresh);
        for (QCheckBox* flag : {p.tebal, p.garisBawah, p.tinggi, p.gemuk, p.tengah})
            connect(flag, &QCheckBox::toggled, FormPratinjau, &TFormPratinjau::scheduleRefresh);
    };
    for (int n = 1; n <= 9; ++n) watch(panel(n));
    for (int n = TFormPanelPlus::FirstPanel; n <= TFormPanelPlus::LastPanel; ++n) watch(FormPanelPlus->panel(n));
    for (QAction* action : findChildren<QAction*>())
        connect(action, &QAction::triggered, FormPratinjau, &TFormPratinjau::scheduleRefresh);
    connect(MemoStatus, &QPlainTextEdit::textChanged, FormPratinjau, &TFormPratinjau::scheduleRefresh);
    FormPanelPlus->installEventFilter(this);
}

bool TFormMain::eventFilter(QObject* watched, QEvent* event)
{
    if (FormPratinjau && watched == FormPanelPlus && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        FormPratinjau->scheduleRefresh();
    return QMainWindow::eventFilter(watched, event);
}

// The cursor at the start of line LINE of panel N, its window in front.
void TFormMain::showPanelLine(int n, int line)
{
    QWidget* window = this;
    if (n >= TFormPanelPlus::FirstPanel) {
        window = FormPanelPlus;
        FormPanelPlus->show();
    }
    window->raise();
    window->activateWindow();
    QPlainTextEdit* memo = anyPanel(n).memo;
    QTextCursor cursor(memo->document()->findBlockByNumber(line - 1));
    memo->setTextCursor(cursor);
    memo->ensureCursorVisible();
    memo->setFocus(Qt::OtherFocusReason);
}

// ---- Print options ("Seting") -------------------------------------------------

std::array<QAction*, 5> TFormMain::spacingItems() const
{
    return {MenuBarisSpasi0, MenuBarisSpasi30, MenuBarisSpasi60, MenuBarisSpasi90, MenuBarisSpasiSendiri};
}

LineSpacing TFormMain::lineSpacing() const
{
    SpacingMarks marks{};
    const auto items = spacingItems();
    for (std::size_t i = 0; i < items.size(); ++i) marks[i] = items[i]->isChecked();
    return {spacingFromMarks(marks), edSpasiBaris->text()};
}

void TFormMain::setSpacingItem(SpacingChoice item)
{
    const auto items = spacingItems();
    for (std::size_t i = 0; i < items.size(); ++i) items[i]->setChecked(static_cast<std::size_t>(item) == i);
}

void TFormMain::clickSpacingPreset(SpacingChoice preset)
{
    SpacingMarks marks{};
    const auto items = spacingItems();
    for (std::size_t i = 0; i < items.size(); ++i) marks[i] = items[i]->isChecked();
    marks = clickPreset(marks, preset);
    for (std::size_t i = 0; i < items.size(); ++i) items[i]->setChecked(marks[i]);
}

void TFormMain::MenuBarisSpasi0Click() { clickSpacingPreset(SpacingChoice::Dots0); }
void TFormMain::MenuBarisSpasi30Click() { clickSpacingPreset(SpacingChoice::Dots30); }
void TFormMain::MenuBarisSpasi60Click() { clickSpacingPreset(SpacingChoice::Dots60); }
void TFormMain::MenuBarisSpasi90Click() { clickSpacingPreset(SpacingChoice::Dots90); }

void TFormMain::MenuBarisSpasiSendiriClick()
{
    const auto text = Dialogs::provider().inputText(this, QStringLiteral("Atur Spasi Baris"),
                                                    QStringLiteral("Masukkan nilai spasi baris"));
    if (!text) return;
    const std::int32_t value = parseCustomSpacing(*text);
    edSpasiBaris->setText(QString::number(value));
    MenuBarisSpasiSendiri->setText(customSpacingCaption(value));
    setSpacingItem(SpacingChoice::Custom);
}

void TFormMain::MenuLogoClick()
{
    if (auto chosen = Dialogs::provider().openFile(this, OpenPictureDialog1))
        MenuLogo->setText(LogoPrefix + *chosen);
}

void TFormMain::MenuAutoCutClick() { MenuAutoCut->setChecked(!MenuAutoCut->isChecked()); }

void TFormMain::MenuFontStandarClick()
{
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
        MemoStatus->clearLines();
        MemoStatus->setLines(readParamFile(path));
        const auto chosen = Dialogs::provider().choosePrinter(
            this, {PrintDialog1, QStringLiteral("Silahkan Pilih Printer"), MenuPrinter->text().remove(PrinterPrefix)});
        if (!chosen) return;
        selectPrinter(chosen->name);
        MemoStatus->setLines(withPrinter(MemoStatus->lines(), chosen->name, path));
        writeParamFile(path, MemoStatus->lines());
        savePrinterSettings(chosen->name, chosen->settings);
        MenuPrinter->setText(PrinterPrefix + chosen->name);
    });
}

// ---- Documents -----------------------------------------------------------------

void TFormMain::MenuSiapkanBaruClick()
{
    for (int n = 1; n <= PanelCount; ++n) {
        anyPanel(n).memo->clear();
        setPanelFlags(anyPanel(n), StyleFlags{});
    }
    MemoStatus->clearLines();
    setSpacingItem(SpacingChoice::Dots60);
    MenuLogo->setText(NoLogo);
}

void TFormMain::MenuSimpanClick()
{
    Dialogs::runCommand(this, [this] {
        const auto path = Dialogs::provider().saveFile(this, SaveDialog1);
        if (!path) return;
        const ReceiptDocument doc = screenDocument();
        MemoSeting->setLines(documentSettings(doc));
        saveDocument(*path, doc);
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
        ReceiptDocument doc;
        applySettings(opened.settings, doc);

        for (int n = 1; n <= PanelCount; ++n) {
            if (const auto& text = opened.panelTexts.at(n - 1)) setPanelText(anyPanel(n), *text);
            setPanelFlags(anyPanel(n), doc.flags.at(n - 1));
        }
        MemoSeting->setLines(opened.settings);
        MenuAutoCut->setChecked(doc.autoCut);
        const LineSpacing spacing = spacingFromLine(doc.spacingLine);
        setSpacingItem(spacing.item);
        if (spacing.item == SpacingChoice::Custom) {
            edSpasiBaris->setText(doc.spacingLine);
            MenuBarisSpasiSendiri->setText(openedSpacingCaption(doc.spacingLine));
        }
        MenuLogo->setText(doc.logoCaption);
        StatusBar1->showText(QStringLiteral("Dibuka: ") + QFileInfo(*path).fileName());
    });
}

// The main window's design: the panels in their places, the menus with their
// commands, the status bar. What the commands do is in form_main.cpp.
#include "form_main.h"

#include "current_printer.h"
#include "journal_upkeep.h"
#include "form_cetak_logo.h"
#include "form_panel_plus.h"
#include "form_pratinjau.h"
#include "line_memo.h"
#include "print_status_bar.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QIcon>
#include <QTimer>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

constexpr int ClientWidth = 643;
constexpr int ClientHeight = 670;
constexpr int FillingPanel = 3;
// The first panel hidden at the start: it and those after it are made on first use.
constexpr int firstLaterPanel()
{
    int n = FirstHideablePanel;
    while (n < FirstExtraPanel && PanelsShownAtStart[shownIndex(n)]) ++n;
    return n;
}
constexpr int FirstLaterPanel = firstLaterPanel();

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

// Builds a panel of the column, in its place by number.
ReceiptPanel addMainPanel(QVBoxLayout* column, const MainPanelLayout& layout)
{
    ReceiptPanel p = buildReceiptPanel(column->parentWidget(), layout.names);
    if (layout.height > 0) p.container->setFixedHeight(layout.height);
    column->insertWidget(layout.names.number - 1, p.container, layout.height > 0 ? 0 : 1);
    return p;
}

// A small printer, drawn: the "Cetak" button's until the theme is read, and
// for desktops whose icon theme has none.
QIcon printerPicture()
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
    return QIcon(pixmap);
}

QIcon printerIcon() { return QIcon::fromTheme(QStringLiteral("document-print"), printerPicture()); }

QIcon openIcon()
{
    return QIcon::fromTheme(QStringLiteral("document-open"),
                            QApplication::style()->standardIcon(QStyle::SP_DialogOpenButton));
}

QIcon saveIcon()
{
    return QIcon::fromTheme(QStringLiteral("document-save-as"),
                            QApplication::style()->standardIcon(QStyle::SP_DialogSaveButton));
}

// The menus of the bar, left to right.
struct MenuDesign {
    QMenu* TFormMain::*menu;
    const char* name;
    const char* caption;
};
const MenuDesign Menus[] = {
    {&TFormMain::MenuItem1, "MenuItem1", "File"},
    {&TFormMain::MenuItem6, "MenuItem6", "Panel"},
    {&TFormMain::MenuSeting, "MenuSeting", "Seting"},
    {&TFormMain::MenuItem11, "MenuItem11", "Bantuan"},
};

enum class Mark { None, Off, On };  // not checkable; checkable, unmarked or marked at start

// One item of a menu: a row without a caption is a separator. A new command
// is one more row.
struct Command {
    QMenu* TFormMain::*menu;
    QAction* TFormMain::*item;  // the member that holds it, if any
    const char* name;
    const char* caption;
    void (TFormMain::*handler)();
    Mark mark = Mark::None;
    const char* shortcuts = "";  // "Ctrl+P; F9"
    QIcon (*icon)() = nullptr;  // from the theme, set after the first paint
    bool hidden = false;
};

using F = TFormMain;
const Command Commands[] = {
    {&F::MenuItem1, &F::MenuSiapkanBaru, "MenuSiapkanBaru", "Siapkan Baru", &F::MenuSiapkanBaruClick},
    // "Siapkan Baru" has no shortcut: one keystroke would empty every panel unasked.
    {&F::MenuItem1, &F::MenuBuka, "MenuBuka", "Buka", &F::MenuBukaClick, Mark::None, "Ctrl+O", openIcon},
    {&F::MenuItem1, &F::MenuSimpan, "MenuSimpan", "Simpan dengan Nama..", &F::MenuSimpanClick, Mark::None, "Ctrl+S",
     saveIcon},
    {&F::MenuItem1, nullptr, "MenuItem9", nullptr, nullptr},
    {&F::MenuItem1, &F::MenuCetakRaw, "MenuCetakRaw", "Cetak Data (RAW)", &F::BitBtn1Click, Mark::None, "Ctrl+P; F9",
     printerIcon},
    {&F::MenuItem1, &F::MenuCetakLogoBW, "MenuCetakLogoBW", "Cetak Logo (BW)", &F::MenuCetakLogoBWClick},
    {&F::MenuItem1, &F::MenuCetakLogoSebelumData, "MenuCetakLogoSebelumData", "Cetak Data (RAW) dengan Logo",
     &F::MenuCetakLogoSebelumDataClick},
    {&F::MenuItem1, &F::MenuBukaLaci, "MenuBukaLaci", "Buka Laci", &F::MenuBukaLaciClick, Mark::None, "Ctrl+L"},
    {&F::MenuItem1, &F::MenuPratinjau, "MenuPratinjau", "Pratinjau", &F::MenuPratinjauClick, Mark::None, "F5"},
    {&F::MenuItem1, &F::MenuRiwayatCetak, "MenuRiwayatCetak", "Riwayat Cetak", &F::MenuRiwayatCetakClick, Mark::None,
     "Ctrl+H"},
    {&F::MenuItem1, nullptr, "MenuItem4", nullptr, nullptr},
    {&F::MenuItem1, &F::MenuItem5, "MenuItem5", "Keluar", &F::MenuItem5Click},

    // The marks of the panels follow the panels (FormCreate shows 4 and 5).
    {&F::MenuItem6, nullptr, "MenuPanel4", "Panel 4", &F::MenuPanel4Click, Mark::Off},
    {&F::MenuItem6, nullptr, "MenuPanel5", "Panel 5", &F::MenuPanel5Click, Mark::Off},
    {&F::MenuItem6, nullptr, "MenuPanel6", "Panel 6", &F::MenuPanel6Click, Mark::Off},
    {&F::MenuItem6, nullptr, "MenuPanel7", "Panel 7", &F::MenuPanel7Click, Mark::Off},
    {&F::MenuItem6, nullptr, "MenuPanel8", "Panel 8", &F::MenuPanel8Click, Mark::Off},
    {&F::MenuItem6, nullptr, "MenuPanel9", "Panel 9", &F::MenuPanel9Click, Mark::Off},
    {&F::MenuItem6, nullptr, "MenuItem2", nullptr, nullptr},
    {&F::MenuItem6, &F::MenuItem3, "MenuItem3", "Panel Tambahan", &F::MenuItem3Click},

    {&F::MenuSeting, &F::MenuLogo, "MenuLogo", "Logo", &F::MenuLogoClick},
    {&F::MenuSeting, nullptr, "", nullptr, nullptr},
    // The small font is not offered: its items stay hidden.
    {&F::MenuSeting, &F::MenuFontStandar, "MenuFontStandar", "Huruf Standar", &F::MenuFontStandarClick, Mark::Off, "",
     nullptr, true},
    {&F::MenuSeting, &F::MenuFontKecil, "MenuFontKecil", "Huruf Lebih Kecil", &F::MenuFontKecilClick, Mark::Off, "",
     nullptr, true},
    {&F::MenuSeting, nullptr, "", nullptr, nullptr, Mark::None, "", nullptr, true},
    {&F::MenuSeting, &F::MenuBarisSpasi0, "MenuBarisSpasi0", "Atur Baris Spasi 0 dot", &F::MenuBarisSpasi0Click,
     Mark::Off},
    {&F::MenuSeting, &F::MenuBarisSpasi30, "MenuBarisSpasi30", "Atur Baris Spasi 30dot", &F::MenuBarisSpasi30Click,
     Mark::Off},
    {&F::MenuSeting, &F::MenuBarisSpasi60, "MenuBarisSpasi60", "Atur Baris Spasi 60dot", &F::MenuBarisSpasi60Click,
     Mark::Off},
    {&F::MenuSeting, &F::MenuBarisSpasi90, "MenuBarisSpasi90", "Atur Baris Spasi 90dot", &F::MenuBarisSpasi90Click,
     Mark::Off},
    {&F::MenuSeting, &F::MenuBarisSpasiSendiri, "MenuBarisSpasiSendiri", "Tentukan Sendiri",
     &F::MenuBarisSpasiSendiriClick, Mark::Off},
    {&F::MenuSeting, nullptr, "", nullptr, nullptr},
    {&F::MenuSeting, &F::MenuAutoCut, "MenuAutoCut", "Printer AutoCut Aktiv", &F::MenuAutoCutClick, Mark::Off},
    {&F::MenuSeting, &F::MenuPrinter, "MenuPrinter", "Printer", &F::MenuPrinterClick},

    {&F::MenuItem11, &F::MenuPetunjukTag, "MenuPetunjukTag", "Petunjuk Tag", &F::MenuPetunjukTagClick},
    {&F::MenuItem11, &F::MenuItem14, "MenuItem14", "Tentang Program", &F::MenuItem14Click},
};

}  // namespace

TFormMain::TFormMain()
{
    setObjectName(QStringLiteral("FormMain"));
    setWindowTitle(QStringLiteral("Tolvane"));
    buildPanels();
    buildMenus();
    buildStatusBar();
    printer_ = new CurrentPrinter(MenuPrinter, this);
    connect(printer_, &CurrentPrinter::systemDefaultFound, this, [this](const QString& name) {
        if (!name.isEmpty()) StatusBar1->showText(CurrentPrinter::systemDefaultNote(name));
    });
    // The status bar adds to the design's client area, so the panels keep their size.
    resize(ClientWidth, ClientHeight + menuBar()->sizeHint().height() + StatusBar1->sizeHint().height());
    FormCreate();
}

void TFormMain::buildPanels()
{
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    auto* column = new QVBoxLayout(client);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    panelColumn_ = column;
    for (const MainPanelLayout& layout : MainPanels)
        if (layout.names.number < FirstLaterPanel) panels_.at(layout.names.number - 1) = addMainPanel(column, layout);
    setCentralWidget(client);

    const ReceiptPanel& third = panel(FillingPanel);
    BitBtn1 = new QPushButton(printerPicture(), QStringLiteral("Cetak"), third.strip);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(8, 80, 111, 30);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });

    QWidget* focus = nullptr;
    for (int n = 1; n < FirstLaterPanel; ++n) focus = chainPanelFocus(panel(n), focus, n == FillingPanel ? BitBtn1 : nullptr);

    // Never shown: the settings buffer, the scratch list and the custom spacing.
    QFrame* first = panel(1).container;
    MemoSeting = new LineMemo(QStringLiteral("MemoSeting"), first);
    MemoStatus = new LineMemo(QStringLiteral("MemoStatus"), first);
    edSpasiBaris = new QLineEdit(QStringLiteral("edSpasiBaris"), first);
    edSpasiBaris->setObjectName(QStringLiteral("edSpasiBaris"));
    edSpasiBaris->hide();
}

void TFormMain::makeLaterPanels()
{
    if (panels_.at(FirstLaterPanel - 1).container) return;
    QWidget* focus = panel(FirstLaterPanel - 1).tengah;
    for (const MainPanelLayout& layout : MainPanels) {
        if (layout.names.number < FirstLaterPanel) continue;
        ReceiptPanel& p = panels_.at(layout.names.number - 1);
        p = addMainPanel(panelColumn_, layout);
        p.container->hide();
        focus = chainPanelFocus(p, focus, nullptr);
        if (FormPratinjau) FormPratinjau->watch(p.container);
    }
}

void TFormMain::buildStatusBar()
{
    StatusBar1 = new PrintStatusBar(this);
    setStatusBar(StatusBar1);
    journalUpkeep_ = new JournalUpkeep(this);
    tmrRiwayatBersama = journalUpkeep_->timer();
    connect(journalUpkeep_, &JournalUpkeep::notes, this,
            [this](const QStringList& lines) { StatusBar1->showText(lines.join(QStringLiteral("; "))); });
    connect(journalUpkeep_, &JournalUpkeep::sharedJournal, StatusBar1, &PrintStatusBar::showSharedJournal);
    connect(StatusBar1, &PrintStatusBar::jobEnded, journalUpkeep_, &JournalUpkeep::settle);
    printRunner_ = new PrintRunner(this);
    connect(printRunner_, &PrintRunner::started, this, &TFormMain::printStarted);
    connect(printRunner_, &PrintRunner::finished, this, &TFormMain::printFinished);
    connect(printRunner_, &PrintRunner::progress, StatusBar1, &PrintStatusBar::showText);
}

void TFormMain::buildMenus()
{
    menuBar()->setObjectName(QStringLiteral("MainMenu1"));
    for (const MenuDesign& m : Menus) {
        this->*m.menu = menuBar()->addMenu(QString::fromUtf8(m.caption));
        (this->*m.menu)->setObjectName(QString::fromUtf8(m.name));
    }
    for (const Command& c : Commands) {
        QMenu* menu = this->*c.menu;
        QAction* action = c.caption ? menu->addAction(QString::fromUtf8(c.caption)) : menu->addSeparator();
        action->setObjectName(QString::fromUtf8(c.name));
        action->setCheckable(c.mark != Mark::None);
        action->setChecked(c.mark == Mark::On);
        action->setShortcuts(QKeySequence::listFromString(QString::fromUtf8(c.shortcuts)));
        // From the extra panels and Pratinjau too, not only this window.
        action->setShortcutContext(Qt::ApplicationShortcut);
        action->setVisible(!c.hidden);
        if (c.handler) bindCommand(action, c.handler);
        if (c.item) this->*c.item = action;
    }
}

void TFormMain::useThemeIcons()
{
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("tolvane")));
    BitBtn1->setIcon(printerIcon());
    for (const Command& c : Commands)
        if (c.icon && c.item) (this->*c.item)->setIcon(c.icon());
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

bool TFormMain::lookingUpDefaultPrinter() const { return printer_->lookingUp(); }

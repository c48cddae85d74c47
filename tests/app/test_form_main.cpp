// The windows as a user meets them: start-up state, layout, the panel menu,
// the extra-panels window, closing, the about box, a broken param.cfg at
// start-up, and the dialog seam's filter and suffix rules.
#include "private_cups.h"
#include "scheduler_faults.h"
#include "window_test.h"
#include "form_pratinjau.h"
#include "form_petunjuk_tag.h"
#include "escpos/receipt_tags.h"
#include "escpos/tag_guide.h"

#include <QCheckBox>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <QSignalSpy>
#include <QWindow>
#include <csignal>
#include <memory>
#include <set>

// Drives the real main window, its extra-panels window and the scripted dialogs through a
// WindowFixture, one fresh fixture per slot, and checks what shows on screen. A slot usually calls
// start(); the slots that need the error box to come before any window shows call createWindows()
// instead. Dialogs are scripted: an answer must be queued before the action that asks for it, and
// every question asked is recorded in dialogs.asked for checking afterwards. The two metatype
// declarations let QFETCH carry the optional param bytes and message answers of the data-driven
// rows. The default-printer slots freeze or fill the base class's CUPS scheduler, and the last
// rows call the static Dialogs helpers without any window.
Q_DECLARE_METATYPE(std::optional<QByteArray>)
Q_DECLARE_METATYPE(MessageAnswer)

class FormMainTest : public WindowTest {
    Q_OBJECT

public:
    // NoQueues starts the scheduler without printers, so a default printer exists only once
    // installDefaultPrinter has run.
    FormMainTest() : WindowTest(NoQueues) {}

private slots:
    void startUpState()
    {
        // The bytes are taken before start so that the last check can prove start-up only reads
        // the param file.
        WindowFixture f(crlfText(paramLines(QStringLiteral("Kasir-58"))));
        const QByteArray paramBefore = readBytes(f.paramPath());
        f.start();
        TFormMain& m = f.main();

        QCOMPARE(m.windowTitle(), QStringLiteral("Tolvane"));
        for (int n = 1; n <= 9; ++n) QCOMPARE(f.panel(n).container->isVisible(), n <= 5);
        for (int n = 4; n <= 9; ++n) QCOMPARE(f.action(QStringLiteral("MenuPanel%1").arg(n))->isChecked(), n <= 5);
        // This covers all 15 memos, so panels 10 to 15 exist and are empty even while their window
        // is closed.
        for (int n = 1; n <= 15; ++n) {
            QVERIFY(f.memo(n)->toPlainText().isEmpty());
            QCOMPARE(panelFlags(f.panel(n)), StyleFlags{});
        }
        // The only actions ticked at start are spacing 60 and panels 4 and 5; every other action,
        // AutoCut included, must be unticked.
        const QStringList marked = {QStringLiteral("MenuBarisSpasi60")};
        for (QAction* a : m.findChildren<QAction*>())
            QCOMPARE(a->isChecked(), marked.contains(a->objectName()) || a->objectName() == "MenuPanel4"
                                         || a->objectName() == "MenuPanel5");
        QCOMPARE(m.MenuLogo->text(), QStringLiteral("Logo"));
        QCOMPARE(m.MenuPrinter->text(), QStringLiteral("Printer=Kasir-58"));
        QCOMPARE(m.MenuBarisSpasiSendiri->text(), QStringLiteral("Tentukan Sendiri"));
        QCOMPARE(m.edSpasiBaris->text(), QStringLiteral("0"));
        QVERIFY(m.edSpasiBaris->isHidden());
        QVERIFY(m.MemoStatus->lines().isEmpty());  // "Siapkan Baru" ran on the first show
        QVERIFY(m.MemoSeting->isHidden());
        QVERIFY(!f.plus().isVisible());
        QVERIFY(!f.main().formCetakLogo().isVisible());
        QVERIFY(f.dialogs.asked.empty());
        QCOMPARE(readBytes(f.paramPath()), paramBefore);  // read, never written
    }

    void emptyPrinterLineTakesTheCupsDefault()
    {
        {
            // The inner scope destroys this fixture before the printer is installed; with no queue
            // the lookup ends with the text still "Printer=".
            WindowFixture f(crlfText(paramLines(QString())));
            f.start();
            // The lookup runs asynchronously, so the test waits for it to end before reading the
            // menu text.
            QTRY_VERIFY(!f.main().lookingUpDefaultPrinter());
            QCOMPARE(f.main().MenuPrinter->text(), QStringLiteral("Printer="));  // no printer installed
        }
        installDefaultPrinter();
        WindowFixture f(crlfText(paramLines(QString())));
        // After the lookup shows Gudang the param file is byte-for-byte the same: the default is
        // displayed, never saved.
        const QByteArray before = readBytes(f.paramPath());
        f.start();
        QTRY_COMPARE(f.main().MenuPrinter->text(), QStringLiteral("Printer=Gudang"));
        QCOMPARE(readBytes(f.paramPath()), before);
    }

    // The default is asked for off the window's thread: the window shows while
    // the scheduler is silent, and a print asked for meanwhile waits for the
    // answer and goes to the default printer.
    void printWaitsForTheDefaultPrinter()
    {
        installDefaultPrinter();
        const pid_t scheduler = SchedulerFaults::schedulerPid(cups());
        QVERIFY(scheduler > 0);
        WindowFixture f(crlfText(paramLines(QString())));
        // SIGSTOP freezes the scheduler so the default-printer lookup cannot be answered until
        // SIGCONT.
        QVERIFY(::kill(scheduler, SIGSTOP) == 0);
        // A failing QVERIFY returns from the slot early; this guard's destructor then still
        // resumes the scheduler, so later slots do not find it frozen.
        struct WakeUp {
            pid_t pid;
            ~WakeUp() { ::kill(pid, SIGCONT); }  // also when a check fails
        } wakeUp{scheduler};
        f.start();
        QCOMPARE(f.main().MenuPrinter->text(), QStringLiteral("Printer="));
        QVERIFY(f.main().lookingUpDefaultPrinter());
        f.memo(1)->setPlainText(QStringLiteral("TOKO MAJU JAYA"));
        QSignalSpy printed(&f.main(), &TFormMain::printDone);
        f.main().BitBtn1->click();
        QTest::qWait(200);  // the window goes on meanwhile; nothing is printed or refused
        QCOMPARE(printed.count(), 0);
        QVERIFY(f.dialogs.errors().empty());

        ::kill(scheduler, SIGCONT);
        QTRY_COMPARE(f.main().MenuPrinter->text(), QStringLiteral("Printer=Gudang"));
        QTRY_COMPARE(printed.count(), 1);
        // printDone carries a PrintOutcome; the print asked for during the freeze must have gone
        // whole to the default printer.
        const auto outcome = printed.at(0).at(0).value<PrintOutcome>();
        QVERIFY(outcome.sentWhole());
        QCOMPARE(outcome.printer, QStringLiteral("Gudang"));
        QVERIFY(f.dialogs.errors().empty());
        // The job is cancelled so it does not stay queued on Gudang.
        cups().admin(QStringLiteral("cancel"), {QStringLiteral("-a"), QStringLiteral("Gudang")});
    }

    void menuBarInOrder()
    {
        WindowFixture f;
        f.start();
        QStringList menus;
        // Each menu is flattened to "Title: item | item", with separators as "-", shortcuts in
        // brackets and hidden items marked, so one comparison checks order, texts, keys and
        // visibility together; two shortcuts read "[Ctrl+P; F9]".
        for (QAction* top : f.main().menuBar()->actions()) {
            QStringList items;
            for (QAction* a : top->menu()->actions()) {
                const QString keys = QKeySequence::listToString(a->shortcuts(), QKeySequence::PortableText);
                items << (a->isSeparator() ? QStringLiteral("-") : a->text()) + (keys.isEmpty() ? "" : " [" + keys + "]")
                             + (a->isVisible() ? "" : "(hidden)");
            }
            menus << top->text() + ": " + items.join(" | ");
        }
        QCOMPARE(menus, QStringList({
                            "File: Siapkan Baru | Buka [Ctrl+O] | Simpan dengan Nama.. [Ctrl+S] | - | Cetak Data (RAW) [Ctrl+P; F9] | "
                            "Cetak Logo (BW) | "
                            "Cetak Data (RAW) dengan Logo | Buka Laci [Ctrl+L] | Pratinjau [F5] | Riwayat Cetak [Ctrl+H] | - | Keluar",
                            "Panel: Panel 4 | Panel 5 | Panel 6 | Panel 7 | Panel 8 | Panel 9 | - | Panel Tambahan",
                            "Seting: Logo | - | Huruf Standar(hidden) | Huruf Lebih Kecil(hidden) | -(hidden) | "
                            "Atur Baris Spasi 0 dot | Atur Baris Spasi 30dot | Atur Baris Spasi 60dot | "
                            "Atur Baris Spasi 90dot | Tentukan Sendiri | - | Printer AutoCut Aktiv | Printer=Kasir",
                            "Bantuan: Petunjuk Tag | Tentang Program",
                        }));
        // "Cetak" has its picture from the start; the theme's icons come right after the first paint.
        QVERIFY(!f.main().BitBtn1->icon().isNull());
        for (const char* name : {"MenuBuka", "MenuSimpan", "MenuCetakRaw"}) QTRY_VERIFY(!f.action(name)->icon().isNull());
    }

    // A window that is never painted still gets its icons and starts copying
    // to the shared journal, a little later.
    void workAfterFirstPaintWithoutPaint()
    {
        WindowFixture f;
        f.start(false);
        QVERIFY(f.main().isVisible());
        QTest::qWait(300);
        QVERIFY(!f.main().windowHandle()->isExposed());
        QVERIFY(!f.main().tmrRiwayatBersama->isActive());
        QTRY_VERIFY(f.main().tmrRiwayatBersama->isActive());
        QVERIFY(!f.action("MenuBuka")->icon().isNull());
    }

    // A key works wherever the cashier types: a panel of the main window,
    // the extra panels, the Pratinjau window.
    void shortcutsFromEveryWindow()
    {
        WindowFixture f;
        f.start();
        QSignalSpy pratinjau(f.action(QStringLiteral("MenuPratinjau")), &QAction::triggered);
        QSignalSpy laci(f.action(QStringLiteral("MenuBukaLaci")), &QAction::triggered);
        // The target's own window is activated and confirmed active before focus and the key, so
        // the shortcut is resolved from inside that window.
        const auto press = [](QWidget* target, int key, Qt::KeyboardModifiers modifiers) {
            target->window()->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(target->window()));
            target->setFocus();
            QTest::keyClick(target, Qt::Key(key), modifiers);
        };
        press(f.memo(2), Qt::Key_F5, Qt::NoModifier);
        QCOMPARE(pratinjau.count(), 1);
        // MenuItem3 opens the extra-panels window, so memo 12 can take focus.
        f.click(QStringLiteral("MenuItem3"));
        press(f.memo(12), Qt::Key_L, Qt::ControlModifier);
        QCOMPARE(laci.count(), 1);
        // No drawer set up: each press says so, once the drawer's thread answered.
        QTRY_COMPARE(f.dialogs.errors().size(), qsizetype(1));
        press(f.main().FormPratinjau, Qt::Key_L, Qt::ControlModifier);
        QCOMPARE(laci.count(), 2);  // within the double-click second: reached, then ignored
        // The shortcut keys must not have typed anything into the memos.
        QVERIFY(f.memo(2)->toPlainText().isEmpty());
        QVERIFY(f.memo(12)->toPlainText().isEmpty());
        f.main().FormPratinjau->close();
        f.plus().close();
    }

    // "Petunjuk Tag" lists every tag of the tag table with what it does and
    // an example that uses it.
    void tagGuideListsEveryTag()
    {
        WindowFixture f;
        f.start();
        f.click(QStringLiteral("MenuPetunjukTag"));
        TFormPetunjukTag* guide = f.main().FormPetunjukTag;
        QVERIFY(QTest::qWaitForWindowExposed(guide));
        QTableWidget* table = guide->tblTag;
        // There is one row per tagGuide entry: column 0 begins with the tag, column 1 explains it,
        // and column 2's example must contain the tag up to its first space.
        QCOMPARE(table->rowCount(), int(tagGuide().size()));
        QStringList tags;
        for (int r = 0; r < table->rowCount(); ++r) {
            tags << table->item(r, 0)->text();
            QVERIFY(!table->item(r, 1)->text().isEmpty());
            const QString tag = table->item(r, 0)->text().section(QLatin1Char(' '), 0, 0);
            QVERIFY2(table->item(r, 2)->text().contains(tag), qPrintable(table->item(r, 2)->text()));
        }
        using namespace receipt_tags;
        // Every tag the receipt_tags tables define, the fixed ones plus each ReplacedTags and
        // BarcodeTags row, must appear in the listed tags, so a table tag without a guide row
        // fails here.
        std::vector<std::string_view> every = {PictureOpen, PictureClose, BarcodeClose, QrOpen, QrClose,
                                               RightAlign, DateField, TimeField, ReceiptNumber};
        for (const ReplacedTag& row : ReplacedTags) every.push_back(row.tag);
        for (const BarcodeTag& row : BarcodeTags) every.push_back(row.tag);
        const QString listed = tags.join(QLatin1Char(' '));
        // The view is built from the data and size of the string_view, not by relying on a
        // terminator.
        for (std::string_view tag : every) QVERIFY2(listed.contains(QLatin1StringView(tag.data(), qsizetype(tag.size()))), tag.data());
        // Every row and column in view, nothing cut off.
        QCOMPARE(table->horizontalScrollBar()->isVisible(), false);
        QCOMPARE(table->verticalScrollBar()->isVisible(), false);
        guide->close();
    }

    void layoutOfTheMainWindow()
    {
        WindowFixture f;
        f.start();
        TFormMain& m = f.main();
        QCOMPARE(m.centralWidget()->size(), QSize(643, 670));
        // Each click toggles one panel, so this shows panels 6 to 9.
        for (int n = 6; n <= 9; ++n) f.click(QStringLiteral("MenuPanel%1").arg(n));

        // All nine shown: the design heights, in number order top to bottom.
        const int heights[] = {74, 74, 74, 77, 75, 74, 74, 74, 74};
        int top = 0;
        for (int n = 1; n <= 9; ++n) {
            QTRY_COMPARE(f.panel(n).container->geometry(), QRect(0, top, 643, heights[n - 1]));
            top += heights[n - 1];
        }
        // Only 1 to 3: panel 3 fills what 1 and 2 leave.
        for (int n = 4; n <= 9; ++n) f.click(QStringLiteral("MenuPanel%1").arg(n));
        // 148 is 74+74, so panel 3 is 670-148 = 522 high.
        QTRY_COMPARE(f.panel(3).container->geometry(), QRect(0, 148, 643, 670 - 148));

        const ReceiptPanel& p = f.panel(1);
        QCOMPARE(p.strip->width(), 145);
        // The 145-wide strip ends at x = 640, two pixels inside the right border.
        QCOMPARE(p.strip->geometry().right(), 643 - 1 - 2);  // inside the 2-pixel border
        // The design's places; each box at least as wide as its caption needs.
        const std::pair<QCheckBox*, QRect> boxes[] = {{p.tebal, {8, 0, 49, 19}},  {p.garisBawah, {8, 16, 84, 19}},
                                                      {p.tinggi, {8, 32, 54, 19}}, {p.gemuk, {8, 48, 58, 19}},
                                                      {p.tengah, {72, 49, 60, 19}}};
        for (const auto& [box, design] : boxes) {
            QCOMPARE(box->pos(), design.topLeft());
            QCOMPARE(box->height(), design.height());
            // The width must reach the design width or the caption's size hint, whichever is
            // larger, so a longer caption is never cut.
            QVERIFY(box->width() >= std::max(design.width(), box->sizeHint().width()));
            QVERIFY(box->geometry().right() < 145);
        }
        // The panel number sits at y -5, partly above its strip.
        QCOMPARE(p.number->pos(), QPoint(127, -5));
        QCOMPARE(p.number->font().pixelSize(), 24);
        // The Cetak button lives in panel 3's strip, so it moves with panel 3.
        QCOMPARE(m.BitBtn1->parentWidget(), f.panel(3).strip);
        QCOMPARE(m.BitBtn1->geometry(), QRect(8, 80, 111, 30));
        QCOMPARE(m.BitBtn1->text(), QStringLiteral("Cetak"));

        QPlainTextEdit* memo = p.memo;
        QCOMPARE(memo->font().pixelSize(), 13);
        QVERIFY(QFontInfo(memo->font()).fixedPitch());  // Lucida Console or a monospace stand-in
        QCOMPARE(memo->lineWrapMode(), QPlainTextEdit::NoWrap);
        QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    }

    void extraPanelsWindowLayout()
    {
        WindowFixture f;
        f.start();
        f.click(QStringLiteral("MenuItem3"));
        TFormPanelPlus& plus = f.plus();
        QVERIFY(QTest::qWaitForWindowExposed(&plus));
        QCOMPARE(plus.windowTitle(), QStringLiteral("Panel Tambahan"));
        QCOMPARE(plus.size(), QSize(479, 506));
        // No minimise or maximise buttons are allowed, only the close box.
        QVERIFY(!(plus.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QVERIFY(plus.windowFlags() & Qt::WindowCloseButtonHint);
        const int heights[] = {74, 74, 74, 74, 136, 74};
        int top = 0;
        for (int n = 10; n <= 15; ++n) {
            QTRY_COMPARE(f.panel(n).container->geometry(), QRect(0, top, 479, heights[n - 10]));
            top += heights[n - 10];
            QCOMPARE(f.panel(n).number->text(), QString::number(n));
        }
        plus.resize(600, 700);  // resizable: panel 14 takes the difference
        // Growing from 506 to 700 high adds 194, and all of it goes to panel 14: 136+194 = 330.
        QTRY_COMPARE(f.panel(14).container->height(), 136 + 194);
        plus.close();
    }

    void focusOrderThroughPanelThree()
    {
        WindowFixture f;
        f.start();
        QApplication::setActiveWindow(&f.main());
        f.memo(3)->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), f.memo(3));
        QStringList order;
        // Seven Tabs from Memo3 show that BitBtn1 sits between Gemuk and Tengah, and that the next
        // stop after panel 3 is Memo4.
        for (int i = 0; i < 7; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            order << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(order, QStringList({"cbxTebal3", "cbxGarisBawah3", "cbxTinggi3", "cbxGemuk3", "BitBtn1", "cbxTengah3",
                                     "Memo4"}));
    }

    // Panels 6 to 9 shown after the start take their turn after panel 5, in
    // number order, before the status line's "Batalkan struk" (shown while a
    // receipt waits for its printer); then Tab goes round to panel 1.
    void focusOrderThroughPanelsShownLater()
    {
        WindowFixture f;
        f.start();
        // BatalkanStruk is shown by hand so that it joins the Tab chain.
        f.main().findChild<QPushButton*>(QStringLiteral("BatalkanStruk"))->show();
        // Panel 7 is shown before panel 6 to prove the order follows panel number, not the order
        // of showing; hidden panels 8 and 9 are skipped.
        f.click(QStringLiteral("MenuPanel7"));
        f.click(QStringLiteral("MenuPanel6"));
        QApplication::setActiveWindow(&f.main());
        f.panel(5).tengah->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), f.panel(5).tengah);
        QStringList order;
        for (int i = 0; i < 14; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            order << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(order, QStringList({"Memo6", "cbxTebal6", "cbxGarisBawah6", "cbxTinggi6", "cbxGemuk6", "cbxTengah6",
                                     "Memo7", "cbxTebal7", "cbxGarisBawah7", "cbxTinggi7", "cbxGemuk7", "cbxTengah7",
                                     "BatalkanStruk", "Memo1"}));
    }

    void showAndHideKeepTextAndFlags()
    {
        WindowFixture f;
        f.start();
        f.click(QStringLiteral("MenuPanel6"));
        QVERIFY(f.panel(6).container->isVisible());
        QVERIFY(f.action(QStringLiteral("MenuPanel6"))->isChecked());
        f.memo(6)->setPlainText(QStringLiteral("Diskon 10%"));
        f.panel(6).tengah->setChecked(true);

        // Hiding and showing the panel again must keep both its text and its Tengah flag.
        f.click(QStringLiteral("MenuPanel6"));
        QVERIFY(!f.panel(6).container->isVisible());
        QVERIFY(!f.action(QStringLiteral("MenuPanel6"))->isChecked());
        f.click(QStringLiteral("MenuPanel6"));
        QCOMPARE(f.memo(6)->toPlainText(), QStringLiteral("Diskon 10%"));
        QVERIFY(f.panel(6).tengah->isChecked());
    }

    void panelTambahanIsOneWindow()
    {
        WindowFixture f;
        f.start();
        f.click(QStringLiteral("MenuItem3"));
        f.memo(12)->setPlainText(QStringLiteral("Terima kasih"));
        f.click(QStringLiteral("MenuItem3"));
        QVERIFY(f.plus().isVisible());
        int shown = 0;
        for (QWidget* w : QApplication::topLevelWidgets()) shown += w->isVisible() && qobject_cast<TFormPanelPlus*>(w);
        QCOMPARE(shown, 1);

        f.plus().windowHandle()->close();  // its close box: hidden, no question
        QTRY_VERIFY(!f.plus().isVisible());
        QVERIFY(f.main().isVisible());
        // Closing the extra panels asks nothing.
        QVERIFY(f.dialogs.asked.empty());
        f.click(QStringLiteral("MenuItem3"));
        QVERIFY(f.plus().isVisible());
        QCOMPARE(f.memo(12)->toPlainText(), QStringLiteral("Terima kasih"));
        f.plus().hide();
    }

    void closingAsks_data()
    {
        // Four rows cross the two ways of closing with both answers.
        QTest::addColumn<bool>("byKeluar");
        QTest::addColumn<MessageAnswer>("answer");
        QTest::newRow("Keluar, Yes") << true << MessageAnswer::Yes;
        QTest::newRow("Keluar, No") << true << MessageAnswer::No;
        QTest::newRow("title bar, Yes") << false << MessageAnswer::Yes;
        QTest::newRow("title bar, No") << false << MessageAnswer::No;
    }
    void closingAsks()
    {
        QFETCH(bool, byKeluar);
        QFETCH(MessageAnswer, answer);
        WindowFixture f;
        f.start();
        f.click(QStringLiteral("MenuItem3"));
        f.memo(1)->setPlainText(QStringLiteral("Toko Maju"));
        // The answer is queued before the close, because the scripted dialog takes it when the
        // question is asked.
        f.dialogs.answerMessage(answer);
        // MenuItem5 is the Keluar route; the other branch closes through the window handle as the
        // title bar would.
        if (byKeluar)
            f.click(QStringLiteral("MenuItem5"));
        else
            f.main().windowHandle()->close();

        QCOMPARE(f.dialogs.asked.size(), std::size_t(1));
        const auto& q = f.dialogs.asked.front();
        QCOMPARE(q.title, QStringLiteral("Konfirmasi"));
        QCOMPARE(q.text, QStringLiteral("Akan menutup aplikasi?"));
        QCOMPARE(q.messageKind, MessageKind::Confirmation);
        QCOMPARE(q.buttons, MessageButtons::YesNo);
        // The window stays only when the answer is No; then the text and the extra panels stay
        // too.
        QCOMPARE(f.main().isVisible(), answer == MessageAnswer::No);
        if (answer == MessageAnswer::No) {
            QCOMPARE(f.memo(1)->toPlainText(), QStringLiteral("Toko Maju"));
            QVERIFY(f.plus().isVisible());
        }
        f.plus().hide();
    }

    void aboutBox()
    {
        WindowFixture f;
        f.start();
        // MenuItem14 shows the about box, recorded as an Information question with one Ok button.
        f.click(QStringLiteral("MenuItem14"));
        QCOMPARE(f.dialogs.asked.size(), std::size_t(1));
        const auto& box = f.dialogs.asked.front();
        QCOMPARE(box.title, QStringLiteral("Informasi"));
        QCOMPARE(box.messageKind, MessageKind::Information);
        QCOMPARE(box.buttons, MessageButtons::Ok);
        const QStringList lines = box.text.split(QStringLiteral("\r\n"));
        QVERIFY(lines.size() >= 7);
        QCOMPARE(lines[0], QStringLiteral("Tolvane 22.0"));
        QVERIFY(lines[1].contains(QStringLiteral("Tolvane")));
        QVERIFY(lines[1].endsWith(QStringLiteral("untuk kemudahan dalam mencetak Struk, Nota, dan Bukti Pembayaran Lain")));
        QCOMPARE(lines.mid(2, 4), QStringList({"", "Produk asli anak bangsa.", "", ""}));
        QCOMPARE(box.text.count(QLatin1Char('\n')), box.text.count(QStringLiteral("\r\n")));
    }

    void brokenParamFileAtStartUp_data()
    {
        QTest::addColumn<std::optional<QByteArray>>("param");
        // Two rows: no param file at all, and a full file cut to its first 18 lines.
        QTest::newRow("missing") << std::optional<QByteArray>();
        QTest::newRow("18 lines") << std::optional<QByteArray>(crlfText(paramLines("Kasir").mid(0, 18)));
    }
    void brokenParamFileAtStartUp()
    {
        QFETCH(std::optional<QByteArray>, param);
        WindowFixture f(param);
        f.windows = createWindows();
        // The error box comes before the window shows.
        QCOMPARE(f.dialogs.errors().size(), 1);
        QVERIFY(!f.main().isVisible());
        QVERIFY2(f.dialogs.errors().front().contains(f.paramPath()), qPrintable(f.dialogs.errors().front()));

        f.main().show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.main()));
        // After the failed read the menu shows "Printer" with no "=" and the spacing falls back to
        // a hidden 0.
        QCOMPARE(f.main().MenuPrinter->text(), QStringLiteral("Printer"));
        QCOMPARE(f.main().edSpasiBaris->text(), QStringLiteral("0"));
        QVERIFY(f.main().edSpasiBaris->isHidden());
        QVERIFY(f.main().MemoStatus->lines().isEmpty());
        // The broken file is left as found: a missing file stays missing and a short one keeps its
        // bytes.
        QCOMPARE(QFile::exists(f.paramPath()), param.has_value());
        if (param) QCOMPARE(readBytes(f.paramPath()), *param);
    }

    void closingFromTheErrorBoxEndsTheProgram()
    {
        WindowFixture f(std::nullopt);
        // Answers are used in order: the error box takes CloseProgram and the closing question
        // after it takes Yes.
        f.dialogs.answerMessage(MessageAnswer::CloseProgram);
        f.dialogs.answerMessage(MessageAnswer::Yes);
        f.windows = createWindows();
        QVERIFY(Dialogs::programEndRequested());
        f.main().show();
        // The second recorded question is that confirmation, and the later close() adds no third
        // one.
        f.main().close();  // ends without asking again
        QVERIFY(!f.main().isVisible());
        QCOMPARE(f.dialogs.asked.size(), std::size_t(2));
        QCOMPARE(f.dialogs.asked[1].text, QStringLiteral("Akan menutup aplikasi?"));
    }

    void screenshotIsNotBlank()
    {
        WindowFixture f;
        f.start();
        f.memo(1)->setPlainText(QStringLiteral("TOKO MAJU JAYA\nJl. Merdeka 1"));
        const QImage shot = f.main().grab().toImage();
        QCOMPARE(shot.size(), f.main().size());
        std::set<QRgb> colours;
        // Every third pixel in both directions is sampled; more than 8 distinct colours means the
        // window was really drawn rather than left as a flat fill.
        for (int y = 0; y < shot.height(); y += 3)
            for (int x = 0; x < shot.width(); x += 3) colours.insert(shot.pixel(x, y));
        QVERIFY2(colours.size() > 8, qPrintable(QString::number(colours.size())));
        // Setting TOLVANE_SCREENSHOT keeps the image at that path.
        if (qEnvironmentVariableIsSet("TOLVANE_SCREENSHOT")) shot.save(qEnvironmentVariable("TOLVANE_SCREENSHOT"));
    }

    void fileFilterInQtForm_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("expected");
        QTest::newRow("documents") << "ZQK Files (*.zqk)|*.zqk" << "ZQK Files (*.zqk)";
        // The patterns come from the part after "|", so *.jfif in the description is dropped; ";"
        // becomes a space and the filter pairs are joined with ";;".
        QTest::newRow("pictures, patterns from the pattern part")
            << "Graphic (*.png;*.bmp)|*.png;*.bmp|Joint Picture Expert Group (*.jpeg;*.jpg;*.jpe;*.jfif)|*.jpeg;*.jpg;*.jpe"
            << "Graphic (*.png *.bmp);;Joint Picture Expert Group (*.jpeg *.jpg *.jpe)";
        // A description without patterns gets "(*.bmp)" appended from its pattern part.
        QTest::newRow("description without patterns") << "Bitmaps|*.bmp" << "Bitmaps (*.bmp)";
    }
    void fileFilterInQtForm()
    {
        QFETCH(QString, filter);
        QFETCH(QString, expected);
        QCOMPARE(Dialogs::qtFileFilter(filter), expected);
    }

    void defaultSuffix_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        // The suffix is added only when the last path component has no dot; an existing extension
        // such as .txt stays, and a dot in a folder name does not count.
        QTest::newRow("no extension") << "/tmp/resi" << "/tmp/resi.zqk";
        QTest::newRow("has extension") << "/tmp/resi.zqk" << "/tmp/resi.zqk";
        QTest::newRow("another extension") << "/tmp/resi.txt" << "/tmp/resi.txt";
        QTest::newRow("dot in a folder name only") << "/tmp/toko.baru/resi" << "/tmp/toko.baru/resi.zqk";
    }
    void defaultSuffix()
    {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        QCOMPARE(Dialogs::withDefaultSuffix(typed, QStringLiteral(".zqk")), expected);
    }

private:
    void installDefaultPrinter()
    {
        cups().addRawQueue(QStringLiteral("Gudang"), 9);  // never printed to here
        // Gudang is made the CUPS default, the name the default-printer slots expect in
        // "Printer=".
        cups().setDefault(QStringLiteral("Gudang"));
    }
};

QTEST_MAIN(FormMainTest)
#include "test_form_main.moc"

// "Pratinjau" through the real windows: it shows the paper drawn from exactly
// the bytes "Cetak" would send at this moment, follows every change by
// itself once typing pauses, lists what the cashier should know first, and
// sends nothing anywhere.
#include "escpos/bitmap_encoder.h"
#include "preview/escpos_renderer.h"
#include "form_main.h"
#include "form_panel_plus.h"
#include "form_pratinjau.h"
#include "documents/printer_settings.h"
#include "fake_receipt_printer.h"
#include "window_test.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTextBlock>
#include <QTimer>
#include <functional>

namespace {

QImage paperFor(Receipt job, int width = PaperDots58mm)
{
    job.profile.paperDots = width;
    return renderPaper(receiptBytes(job), width).image;
}

// What a fresh start prints: panels 1 to 5, empty.
Receipt freshJob()
{
    Receipt job;
    job.panels.resize(5);
    return job;
}

TFormPratinjau* openPratinjau(WindowFixture& f)
{
    f.click(QStringLiteral("MenuPratinjau"));
    TFormPratinjau* preview = f.main().FormPratinjau;
    if (preview && !QTest::qWaitForWindowExposed(preview)) qWarning("Pratinjau not exposed");
    return preview;
}

QString writeBlackPicture(WindowFixture& f, const QString& name, int width, int height)
{
    const QString file = f.path(name);
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(Qt::black);
    picture.save(file);
    return file;
}

}  // namespace

class FormPratinjauTest : public WindowTest {
    Q_OBJECT

public:
    // A scheduler without printers: the default printer is asked of it.
    FormPratinjauTest() : WindowTest(NoQueues) {}

private slots:
    // Panels, flags, spacing, a pending logo and auto-cut all show as the
    // print would put them on paper.
    void showsWhatCetakWouldPrint()
    {
        WindowFixture f;
        f.start();
        f.memo(1)->setPlainText(QStringLiteral("TOKO MAJU\n~~~~~~~~"));
        f.panel(1).tebal->setChecked(true);
        f.panel(1).tengah->setChecked(true);
        f.memo(2)->setPlainText(QStringLiteral("[BAREAN13]123456789012[ENDBAR]"));
        f.memo(3)->setPlainText(QStringLiteral("Terima kasih"));
        f.click(QStringLiteral("MenuBarisSpasi30"));
        f.click(QStringLiteral("MenuAutoCut"));
        const QString logo = writeBlackPicture(f, QStringLiteral("logo.png"), 64, 30);
        f.main().MemoStatus->setLines({QStringLiteral("ADDLOGO"), logo});

        TFormPratinjau* preview = openPratinjau(f);
        QVERIFY(preview && preview->isVisible());
        QVERIFY(f.dialogs.asked.empty());

        Receipt expected;
        expected.pendingLogo = logo;
        expected.autoCut = true;
        expected.spacing = {SpacingChoice::Dots30, QStringLiteral("0")};
        expected.panels = {{{QStringLiteral("TOKO MAJU"), QStringLiteral("~~~~~~~~")}, {true, false, false, false, true}},
                           {{QStringLiteral("[BAREAN13]123456789012[ENDBAR]")}, {}},
                           {{QStringLiteral("Terima kasih")}, {}},
                           {{}, {}},
                           {{}, {}}};
        QCOMPARE(preview->paper(), paperFor(expected));
        // The pending logo stays pending: the preview printed nothing.
        QCOMPARE(f.main().MemoStatus->lines().value(0), QStringLiteral("ADDLOGO"));

        // The 80 mm paper, and a change made after the window opened.
        f.memo(3)->setPlainText(QStringLiteral("Sampai jumpa"));
        preview->cbLebarKertas->setCurrentIndex(1);
        expected.panels[2].lines = {QStringLiteral("Sampai jumpa")};
        QCOMPARE(preview->paper(), paperFor(expected, PaperDots80mm));

        // A second "Pratinjau" brings the same window back.
        f.click(QStringLiteral("MenuPratinjau"));
        QCOMPARE(f.main().findChildren<TFormPratinjau*>().size(), 1);
        preview->close();
    }

    // Every kind of change reaches the paper by itself: nothing at once while
    // the cashier may still be typing, the new receipt once the pause is over.
    void followsEveryChangeByItself()
    {
        WindowFixture f;
        f.start();
        f.memo(5)->setPlainText(QStringLiteral("Panel lima"));
        TFormPratinjau* preview = openPratinjau(f);
        Receipt expected = freshJob();
        expected.panels[4].lines = {QStringLiteral("Panel lima")};
        QCOMPARE(preview->paper(), paperFor(expected));

        struct Step {
            const char* name;
            std::function<void()> change;
            std::function<void()> expect;
        };
        const QString document = f.path(QStringLiteral("nota.zqk"));
        Receipt saved;
        const Step steps[] = {
            {"typing in Memo1",
             [&] {
                 f.memo(1)->setFocus();
                 QTest::keyClicks(f.memo(1), QStringLiteral("Kopi 2"));
             },
             [&] { expected.panels[0].lines = {QStringLiteral("Kopi 2")}; }},
            {"a style flag", [&] { f.panel(1).tengah->setChecked(true); }, [&] { expected.panels[0].flags.tengah = true; }},
            {"a spacing command", [&] { f.click(QStringLiteral("MenuBarisSpasi90")); },
             [&] { expected.spacing = {SpacingChoice::Dots90, QStringLiteral("0")}; }},
            {"a panel shown for the first time", [&] { f.click(QStringLiteral("MenuPanel8")); },
             [&] { expected.panels.resize(6); }},
            {"typing in that panel",
             [&] {
                 f.memo(8)->setFocus();
                 QTest::keyClicks(f.memo(8), QStringLiteral("Teh"));
             },
             [&] { expected.panels[5].lines = {QStringLiteral("Teh")}; }},
            {"that panel hidden again", [&] { f.click(QStringLiteral("MenuPanel8")); },
             [&] { expected.panels.pop_back(); }},
            {"a panel hidden", [&] { f.click(QStringLiteral("MenuPanel5")); }, [&] { expected.panels.pop_back(); }},
            {"the extra panels shown",
             [&] {
                 f.memo(12)->setPlainText(QStringLiteral("Panel dua belas"));
                 f.click(QStringLiteral("MenuItem3"));
             },
             [&] {
                 expected.panels.resize(10);
                 expected.panels[6].lines = {QStringLiteral("Panel dua belas")};
             }},
            {"the extra panels closed", [&] { f.plus().close(); }, [&] { expected.panels.resize(4); }},
            {"\"Siapkan Baru\"",
             [&] {
                 f.dialogs.answerFile(document);
                 f.click(QStringLiteral("MenuSimpan"));
                 saved = expected;
                 f.click(QStringLiteral("MenuSiapkanBaru"));
             },
             [&] {
                 expected = freshJob();
                 expected.panels.pop_back();
             }},
            {"\"Buka\"",
             [&] {
                 f.dialogs.answerFile(document);
                 f.click(QStringLiteral("MenuBuka"));
             },
             [&] { expected = saved; }},
        };
        for (const Step& step : steps) {
            // No refresh still pending from the step before: this change alone starts one.
            QTRY_VERIFY2(!preview->tmrSegarkan->isActive(), step.name);
            const QImage before = preview->paper();
            step.change();
            step.expect();
            QVERIFY2(preview->tmrSegarkan->isActive(), step.name);
            QCOMPARE(preview->tmrSegarkan->interval(), TFormPratinjau::RefreshDelayMs);
            QVERIFY2(preview->paper() == before, step.name);
            QTRY_VERIFY2(preview->paper() == paperFor(expected), step.name);
        }
        preview->close();
        f.plus().close();
    }

    // The warnings name panel and line; a click on one puts the cursor on
    // that line of that memo, in front, for the extra panels too; a mended
    // line takes its warning away.
    void warningsLeadToTheirLine()
    {
        WindowFixture f;
        f.start();
        f.click(QStringLiteral("MenuAutoCut"));  // the receipt's end warns of nothing
        const QString tooLong(40, QLatin1Char('x'));
        f.memo(2)->setPlainText(QStringLiteral("ok\n") + tooLong);
        f.memo(12)->setPlainText(QStringLiteral("a\nb\n") + tooLong);
        f.click(QStringLiteral("MenuItem3"));
        TFormPratinjau* preview = openPratinjau(f);

        QListWidget* list = preview->lstPeringatan;
        QCOMPARE(list->count(), 2);
        QVERIFY2(list->item(0)->text().startsWith(QStringLiteral("panel 2, baris 2: ")), qPrintable(list->item(0)->text()));
        QVERIFY2(list->item(1)->text().startsWith(QStringLiteral("panel 12, baris 3: ")), qPrintable(list->item(1)->text()));
        QVERIFY(preview->lblPeringatan->text().startsWith(QStringLiteral("Peringatan (2)")));

        struct Row {
            int item;
            int panel;
            int block;
            QWidget* window;
        };
        for (const Row& row : {Row{1, 12, 2, &f.plus()}, Row{0, 2, 1, &f.main()}}) {
            preview->activateWindow();
            QTRY_COMPARE(QApplication::activeWindow(), preview);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row.item)).center());
            QCOMPARE(f.memo(row.panel)->textCursor().blockNumber(), row.block);
            QCOMPARE(f.memo(row.panel)->textCursor().positionInBlock(), 0);
            QTRY_COMPARE(QApplication::activeWindow(), row.window);
            QTRY_VERIFY(f.memo(row.panel)->hasFocus());
        }

        f.memo(2)->setPlainText(QStringLiteral("ok"));
        f.memo(12)->clear();
        QTRY_COMPARE(list->count(), 0);
        QCOMPARE(preview->lblPeringatan->text(), QStringLiteral("Peringatan: tidak ada."));
        preview->close();
        f.plus().close();
    }

    // The window opens at the paper of the printer in "Printer=", beside
    // the main window and clear of its menus. (On this screen the two do not
    // fit side by side: test_counter_screen shows 80 mm across without
    // scrolling sideways.)
    void opensAtThePrinterPaperBesideTheMainWindow()
    {
        WindowFixture f;  // the settings file lives in the fixture's folder
        PrinterSettings wide;
        wide.profile.paperDots = PaperDots80mm;
        savePrinterSettings(QStringLiteral("Kasir"), wide);
        f.start();
        f.memo(1)->setPlainText(QString(48, QLatin1Char('W')));

        TFormPratinjau* preview = openPratinjau(f);
        QCOMPARE(preview->paperDots(), PaperDots80mm);
        QCOMPARE(preview->paper().width(), PaperDots80mm);
        QCOMPARE(preview->zoomPercent(), 100);
        // The papers read as the printer dialog reads them.
        QCOMPARE(preview->cbLebarKertas->currentText(), QStringLiteral("80 mm (576 titik)"));
        QCOMPARE(preview->cbLebarKertas->itemText(0), QStringLiteral("58 mm (384 titik)"));

        QMenuBar* menus = f.main().menuBar();
        const QRect menuArea(menus->mapToGlobal(QPoint(0, 0)), menus->size());
        QVERIFY2(!preview->frameGeometry().intersects(menuArea), "the window covers the main window's menus");

        // The paper chosen here stays while the printer's stays...
        preview->cbLebarKertas->setCurrentIndex(preview->cbLebarKertas->findData(PaperDots58mm));
        f.memo(1)->setPlainText(QStringLiteral("Nota"));
        QTRY_VERIFY(!preview->tmrSegarkan->isActive());
        QCOMPARE(preview->paper().width(), PaperDots58mm);
        // ...and follows the printer when its paper changes.
        wide.profile.paperDots = PaperDots58mm;
        savePrinterSettings(QStringLiteral("Kasir"), wide);
        f.memo(1)->setPlainText(QStringLiteral("Nota 2"));
        QTRY_VERIFY(!preview->tmrSegarkan->isActive());
        QCOMPARE(preview->paperDots(), PaperDots58mm);
        wide.profile.paperDots = PaperDots80mm;
        savePrinterSettings(QStringLiteral("Kasir"), wide);
        f.memo(1)->setPlainText(QStringLiteral("Nota 3"));
        QTRY_VERIFY(!preview->tmrSegarkan->isActive());
        QCOMPARE(preview->paperDots(), PaperDots80mm);
        QCOMPARE(preview->paper().width(), PaperDots80mm);
        preview->close();
    }

    void placesItselfBesideTheMainWindow_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("mainFrame");
        QTest::addColumn<QPoint>("mainAfter");
        QTest::addColumn<QRect>("expected");
        const QRect screen(0, 0, 1920, 1080);
        QTest::addRow("room on the right") << screen << QRect(100, 50, 643, 700) << QPoint(100, 50)
                                           << QRect(751, 50, 700, 800);
        QTest::addRow("room on the left only") << screen << QRect(1200, 50, 643, 700) << QPoint(1200, 50)
                                               << QRect(492, 50, 700, 800);
        QTest::addRow("main window above the screen") << screen << QRect(100, -30, 643, 700) << QPoint(100, -30)
                                                      << QRect(751, 0, 700, 800);
        QTest::addRow("no room: the main window moves left") << screen << QRect(300, 50, 1000, 700) << QPoint(0, 50)
                                                             << QRect(1008, 0, 912, 1080);
        // The counter PC: the main window in the middle of a 1366x768 screen
        // with a panel at the bottom.
        QTest::addRow("1366x768") << QRect(0, 0, 1366, 740) << QRect(360, 30, 651, 730) << QPoint(0, 30)
                                  << QRect(659, 0, 707, 740);
        QTest::addRow("too little room left: overlap, more on the right")
            << screen << QRect(100, 50, 1500, 700) << QPoint(100, 50) << QRect(1220, 88, 700, 800);
        QTest::addRow("too little room left: overlap, more on the left")
            << screen << QRect(320, 50, 1500, 700) << QPoint(320, 50) << QRect(0, 88, 700, 800);
    }
    void placesItselfBesideTheMainWindow()
    {
        QFETCH(QRect, available);
        QFETCH(QRect, mainFrame);
        QFETCH(QPoint, mainAfter);
        QFETCH(QRect, expected);
        const int menuBottom = mainFrame.top() + 30;
        const PreviewPlacement place = placePreview(mainFrame, menuBottom, QSize(700, 800), 500, available);
        QCOMPARE(place.mainTopLeft, mainAfter);
        QCOMPARE(place.frame, expected);
    }

    // Text in a hidden panel is said before paper is used: panels 4 to 9
    // hidden by the Panel menu, 10 to 15 while their window is closed. A
    // click on the warning shows the panel.
    void hiddenTextIsWarnedOf()
    {
        WindowFixture f;
        f.start();
        f.memo(1)->setPlainText(QStringLiteral("Nasi goreng"));
        f.memo(6)->setPlainText(QStringLiteral("Teh manis"));
        f.memo(12)->setPlainText(QStringLiteral("Diskon"));
        f.click(QStringLiteral("MenuAutoCut"));  // the receipt's end warns of nothing
        TFormPratinjau* preview = openPratinjau(f);
        QListWidget* list = preview->lstPeringatan;
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->item(0)->text(), QStringLiteral("panel 6 berisi teks tetapi tidak dicetak (panel disembunyikan)"));
        QCOMPARE(list->item(1)->text(), QStringLiteral("panel 12 berisi teks tetapi tidak dicetak (panel disembunyikan)"));

        const auto clickWarning = [list](const QString& text) {
            const auto items = list->findItems(text, Qt::MatchStartsWith);
            QVERIFY2(items.size() == 1, qPrintable(text));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items[0]).center());
        };
        clickWarning(QStringLiteral("panel 6 "));
        QVERIFY(f.panel(6).container->isVisible());
        QVERIFY(f.action(QStringLiteral("MenuPanel6"))->isChecked());
        clickWarning(QStringLiteral("panel 12 "));
        QVERIFY(f.plus().isVisible());
        preview->activateWindow();
        QTRY_COMPARE(list->count(), 0);
        preview->close();
        f.plus().close();
    }

    // [NOSTRUK] shows the number the next print takes, as `tolvane-cli
    // preview` does, and the line is measured with that number: here the
    // tag fits a 58 mm line and the number does not. A print takes the
    // number, and Pratinjau then shows the one after it.
    void receiptNumberShowsTheNextNumber()
    {
        FakeReceiptPrinter network;
        WindowFixture f(crlfText(paramLines(network.name())));
        f.start();
        QSettings(printerSettingsPath(), QSettings::IniFormat).setValue("journalPrefix", "KASIR-SATU-");
        const QString start(22, u'x');
        f.memo(1)->setPlainText(start + QStringLiteral("[NOSTRUK]"));
        f.click(QStringLiteral("MenuAutoCut"));  // the receipt's end warns of nothing
        TFormPratinjau* preview = openPratinjau(f);
        Receipt expected = freshJob();
        expected.autoCut = true;
        expected.panels[0].lines = {start + QStringLiteral("KASIR-SATU-1")};
        QTRY_COMPARE(preview->paper(), paperFor(expected));
        QTRY_COMPARE(preview->warnings().size(), std::size_t(1));
        QCOMPARE(preview->warnings()[0].panel, 1);
        QVERIFY2(preview->warnings()[0].text.startsWith(QStringLiteral("baris 34 karakter, lebih dari 32")),
                 qPrintable(preview->warnings()[0].text));

        f.print();
        QVERIFY(network.waitForConnections(1));
        expected.panels[0].lines = {start + QStringLiteral("KASIR-SATU-2")};
        QTRY_COMPARE(preview->paper(), paperFor(expected));
        preview->close();
    }

    // An empty receipt is a strip of white paper on the grey desk.
    void emptyReceiptShowsWhitePaper()
    {
        WindowFixture f;
        f.start();
        TFormPratinjau* preview = openPratinjau(f);
        const QImage shown = preview->imgKertas->grab().toImage();
        const QRect sheet = preview->imgKertas->paperRect();
        QVERIFY(sheet.height() >= PaperView::EmptyStripDots);
        QCOMPARE(sheet.width(), PaperDots58mm + 2 * PaperView::EdgeDots);
        for (int y = sheet.top(); y <= sheet.bottom(); y += 3)
            for (int x = sheet.left(); x <= sheet.right(); x += 3)
                QCOMPARE(shown.pixel(x, y), qRgb(255, 255, 255));
        QVERIFY(shown.pixel(sheet.left() - 2, sheet.top() + 10) != qRgb(255, 255, 255));
        QCOMPARE(preview->lstPeringatan->count(), 2);  // and the end without cut or feed
        QCOMPARE(preview->lstPeringatan->item(0)->text(), QStringLiteral("struk kosong"));
        preview->close();
    }

    // "dengan logo" shows the logo of the options ahead of the data, as
    // "Cetak Data (RAW) dengan Logo" prints it; without a logo it says so.
    void showsTheLogoWhenAsked()
    {
        WindowFixture f;
        f.start();
        f.memo(1)->setPlainText(QStringLiteral("Nota"));
        TFormPratinjau* preview = openPratinjau(f);

        preview->cbxDenganLogo->setChecked(true);
        QVERIFY(preview->paper().isNull());
        QVERIFY2(preview->lblStatus->text().contains(QStringLiteral("File logo tidak ada atau belum ditentukan")),
                 qPrintable(preview->lblStatus->text()));

        const QString logo = writeBlackPicture(f, QStringLiteral("logo.png"), 100, 40);
        f.dialogs.answerFile(logo);
        f.click(QStringLiteral("MenuLogo"));
        Receipt expected = freshJob();
        expected.panels[0].lines = {QStringLiteral("Nota")};
        expected.pendingLogo = logo;
        QTRY_VERIFY(preview->paper() == paperFor(expected));
        QVERIFY(preview->lblStatus->isHidden());

        preview->cbxDenganLogo->setChecked(false);
        expected.pendingLogo.reset();
        QCOMPARE(preview->paper(), paperFor(expected));
        preview->close();
    }

    // A receipt that cannot print says why in the window, without a box.
    void unprintableReceiptShowsTheReason()
    {
        WindowFixture f;
        f.start();
        f.memo(1)->setPlainText(QStringLiteral("ABC"));
        f.dialogs.answerInput(QStringLiteral("5"));
        f.click(QStringLiteral("MenuBarisSpasiSendiri"));
        f.main().edSpasiBaris->setText(QStringLiteral("dua"));  // as an opened document may bring

        TFormPratinjau* preview = openPratinjau(f);
        QVERIFY(preview->paper().isNull());
        QVERIFY2(preview->lblStatus->text().contains(QStringLiteral("dua")), qPrintable(preview->lblStatus->text()));
        QVERIFY(!preview->btnSimpanPng->isEnabled());
        QVERIFY(f.dialogs.errors().isEmpty());
        preview->close();
    }

    // "Simpan PNG…" writes the paper as it is drawn, one pixel per dot.
    void savesThePaperAsPng()
    {
        WindowFixture f;
        f.start();
        f.memo(1)->setPlainText(QStringLiteral("Nota 42"));
        TFormPratinjau* preview = openPratinjau(f);
        preview->cbZoom->setCurrentIndex(preview->cbZoom->findData(200));
        QCOMPARE(preview->imgKertas->paperRect().width(), 2 * (PaperDots58mm + 2 * PaperView::EdgeDots));

        f.dialogs.answerFile(f.path(QStringLiteral("struk")));
        QTest::mouseClick(preview->btnSimpanPng, Qt::LeftButton);
        const auto asked = f.dialogs.askedOf(ScriptedDialogs::Kind::SaveFile);
        QCOMPARE(asked.size(), std::size_t(1));
        QCOMPARE(asked[0].defaultSuffix, QStringLiteral(".png"));
        const QImage saved(f.path(QStringLiteral("struk.png")));
        QCOMPARE(saved.convertToFormat(QImage::Format_Grayscale8), preview->paper());

        // A place that cannot take the file is named in the error box.
        const QString blocked = f.path(QStringLiteral("folder.png"));
        QVERIFY(QDir().mkdir(blocked));
        f.dialogs.answerFile(blocked);
        QTest::mouseClick(preview->btnSimpanPng, Qt::LeftButton);
        QCOMPARE(f.dialogs.errors().size(), 1);
        QVERIFY2(f.dialogs.errors()[0].contains(blocked), qPrintable(f.dialogs.errors()[0]));
        preview->close();
    }
};

QTEST_MAIN(FormPratinjauTest)
#include "test_form_pratinjau.moc"

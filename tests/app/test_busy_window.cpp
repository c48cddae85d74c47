// The main window under a real window manager (with_window_manager.sh), where
// windows are activated and focused as on a counter: the window answers (a
// menu opens) while a print waits on a stopped scheduler, and the printer
// dialog opened on the printer in use keeps it when "Pilih" is pressed
// untouched, even though the list, focused first, makes its first queue
// current.
#include "fake_receipt_printer.h"
#include "form_cetak_logo.h"
#include "form_main.h"
#include "form_pilih_printer.h"
#include "printer_dialog_button.h"
#include "print_status_bar.h"
#include "printer_settings_editor.h"
#include "real_dialogs.h"
#include "scheduler_faults.h"
#include "window_test.h"

#include "documents/printer_settings.h"
#include "file_fixtures.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <csignal>

class BusyWindowTest : public WindowTest {
    Q_OBJECT

private slots:
    // While the scheduler is stopped, "Cetak" and "Cetak Logo (BW)" wait off
    // the window's thread: the File menu opens at once, the bar says what is
    // printing, and "Cetak" is off. The print ends once the scheduler goes on.
    void windowAnswersWhileAPrintWaits_data()
    {
        QTest::addColumn<bool>("logo");
        QTest::addColumn<QString>("busy");
        QTest::newRow("Cetak") << false << QStringLiteral("Mencetak ke Kasir…");
        QTest::newRow("Cetak Logo (BW)") << true << QStringLiteral("Mencetak logo…");
    }
    void windowAnswersWhileAPrintWaits()
    {
        QFETCH(bool, logo);
        QFETCH(QString, busy);
        WindowFixture f;
        f.start();
        f.main().panel(1).memo->setPlainText(QStringLiteral("Kopi"));
        const QString picture = f.path(QStringLiteral("logo.png"));
        QImage black(64, 32, QImage::Format_RGB32);
        black.fill(Qt::black);
        QVERIFY(black.save(picture, "PNG"));
        const pid_t scheduler = SchedulerFaults::schedulerPid(cups());
        QVERIFY(scheduler > 0);
        ::kill(scheduler, SIGSTOP);
        struct Resume {
            pid_t pid;
            ~Resume() { ::kill(pid, SIGCONT); }
        } resume{scheduler};

        if (logo) {
            f.dialogs.answerFile(picture);
            f.main().MenuCetakLogoBW->trigger();
        } else {
            QTest::mouseClick(f.main().BitBtn1, Qt::LeftButton);
        }
        QVERIFY(f.main().printRunner()->running());
        QMenuBar* bar = f.main().menuBar();
        f.main().activateWindow();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(f.main().MenuItem1->menuAction()).center());
        QTRY_VERIFY_WITH_TIMEOUT(f.main().MenuItem1->isVisible(), 2000);
        QVERIFY(f.main().printRunner()->running());
        QCOMPARE(f.main().StatusBar1->text(), busy);
        QVERIFY(!f.main().BitBtn1->isEnabled());
        f.main().MenuItem1->close();

        ::kill(scheduler, SIGCONT);
        f.waitForPrint();
        QVERIFY(f.main().BitBtn1->isEnabled());
        QVERIFY(printer().waitForJobs(1));
        if (logo) f.main().formCetakLogo().close();
    }

    // A network printer in use and a CUPS queue listed: the dialog opens on
    // the network printer with its own settings, and "Pilih" keeps both.
    void printerDialogKeepsTheNetworkPrinterInUse()
    {
        FakeReceiptPrinter network;
        WindowFixture f(crlfText(paramLines(network.name())));
        PrinterSettings wide;
        wide.profile.paperDots = PaperDots80mm;
        savePrinterSettings(network.name(), wide);
        f.start();
        const QByteArray param = readBytes(f.paramPath());

        QString address, paper;
        bool rowSelected = true;
        Dialogs::setProvider(nullptr);  // the real dialog
        DialogScript script({[&](QWidget* modal) {
            auto* dialog = qobject_cast<TFormPilihPrinter*>(modal);
            QVERIFY(dialog);
            // The window manager has a moment to focus the dialog and its list.
            QTimer::singleShot(500, dialog, [&, dialog] {
                address = dialog->edAlamat->text();
                rowSelected = !dialog->ListPrinter->selectedItems().isEmpty();
                paper = dialog->Seting->row(QStringLiteral("cbLebarKertas"))->currentText();
                QTest::mouseClick(button(*dialog, QStringLiteral("Pilih")), Qt::LeftButton);
            });
        }});
        f.click(QStringLiteral("MenuPrinter"));
        Dialogs::setProvider(&f.dialogs);
        QVERIFY(script.done());

        QCOMPARE(address, network.name());
        QVERIFY(!rowSelected);
        QCOMPARE(paper, QStringLiteral("80 mm (576 titik)"));
        QCOMPARE(f.main().menuPrinter(), network.name());
        QCOMPARE(readBytes(f.paramPath()), param);
        QCOMPARE(loadPrinterSettings(network.name()).profile.paperDots, PaperDots80mm);
        QCOMPARE(loadPrinterSettings(QStringLiteral("Kasir")), PrinterSettings{});
    }
};

QTEST_MAIN(BusyWindowTest)
#include "test_busy_window.moc"

// A key held down on the counter's keyboard, through the X server's own
// auto-repeat (xdotool holds the key on a server of this test alone, under a
// real window manager: with_window_manager.sh): a held print key, or a hand
// resting on Ctrl+P, sends once; only a fresh press after the release sends
// again.
#include "fake_receipt_printer.h"
#include "form_main.h"
#include "print_status_bar.h"
#include "window_test.h"

#include "documents/printer_settings.h"

#include <QKeyEvent>
#include <QProcess>
#include <QPushButton>

namespace {

// Runs xdotool with ARGUMENTS on the test's X server; false when it failed.
bool xdotool(const QStringList& arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    return tool.waitForFinished(5000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

}  // namespace

class HeldKeyTest : public WindowTest {
    Q_OBJECT

public:
    HeldKeyTest() : WindowTest(NoQueues) {}

private slots:
    // The key is held 3.2 s: the server repeats it some seventy times.
    void heldKeySendsOnce_data()
    {
        QTest::addColumn<QString>("key");  // as xdotool names it
        QTest::addColumn<bool>("onCetak");  // "Cetak" has the focus, else panel 1
        QTest::addColumn<bool>("drawer");   // "Buka Laci": the printer has a drawer
        QTest::newRow("F9") << QStringLiteral("F9") << false << false;
        QTest::newRow("Ctrl+P") << QStringLiteral("ctrl+p") << false << false;
        QTest::newRow("Ctrl+L, Buka Laci") << QStringLiteral("ctrl+l") << false << true;
        QTest::newRow("Space on Cetak") << QStringLiteral("space") << true << false;
    }
    void heldKeySendsOnce()
    {
        QFETCH(QString, key);
        QFETCH(bool, onCetak);
        QFETCH(bool, drawer);
        FakeReceiptPrinter network;
        network.setDrawerSwitch(false, true, 50);  // the drawer opens at once
        WindowFixture f(crlfText(paramLines(network.name())));
        if (drawer) {
            PrinterSettings settings;
            settings.profile.drawer.pin = DrawerPin::Pin2;
            savePrinterSettings(network.name(), settings);
        }
        f.start();
        f.memo(1)->setPlainText(QStringLiteral("Kopi susu"));
        f.main().activateWindow();
        QTRY_VERIFY(f.main().isActiveWindow());
        QWidget* focus = onCetak ? static_cast<QWidget*>(f.main().BitBtn1) : f.memo(1);
        focus->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(focus->hasFocus());

        QVERIFY(xdotool({QStringLiteral("keydown"), key}));
        QTest::qWait(3200);
        QVERIFY(xdotool({QStringLiteral("keyup"), key}));
        QTest::qWait(300);
        f.waitForPrint();
        QVERIFY(network.waitForConnections(1));
        QTest::qWait(500);
        QCOMPARE(network.jobs().size(), std::size_t(1));
        QCOMPARE(f.memo(1)->toPlainText(), QStringLiteral("Kopi susu"));  // nothing typed into the panel either
        const QString status = f.main().StatusBar1->text();
        QVERIFY2(status.contains(QStringLiteral("terkirim")) && !status.contains(QStringLiteral("diabaikan")),
                 qPrintable(status));

        // A fresh press sends again ("Cetak", off while it printed, gave its focus away).
        QTest::qWait(f.main().printRunner()->msUntilNoRepeat());
        focus->setFocus(Qt::OtherFocusReason);
        QVERIFY(xdotool({QStringLiteral("key"), key}));
        QTRY_COMPARE_WITH_TIMEOUT(network.jobs().size(), std::size_t(2), 10000);
        f.waitForPrint();
    }

    // A held Space on "Cetak" as the program may read it when Qt misses the
    // repeats: each a release and a press at the same moment, neither marked
    // as a repeat. One receipt prints, at the first press; a fresh press
    // prints again.
    void repeatsTheToolkitMissedSendOnce()
    {
        FakeReceiptPrinter network;
        WindowFixture f(crlfText(paramLines(network.name())));
        f.start();
        f.memo(1)->setPlainText(QStringLiteral("Kopi susu"));
        QPushButton* cetak = f.main().BitBtn1;
        ulong moment = 1000;
        const auto send = [cetak](QEvent::Type type, ulong at) {
            QKeyEvent key(type, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
            key.setTimestamp(at);
            QApplication::sendEvent(cetak, &key);
        };
        send(QEvent::KeyPress, moment);
        for (int repeat = 0; repeat < 60; ++repeat) {  // 2.4 s at 25 a second
            QTest::qWait(40);
            moment += 40;
            send(QEvent::KeyRelease, moment);
            send(QEvent::KeyPress, moment);
        }
        send(QEvent::KeyRelease, moment + 30);
        f.waitForPrint();
        QTest::qWait(500);
        QCOMPARE(network.jobs().size(), std::size_t(1));

        QTest::qWait(f.main().printRunner()->msUntilNoRepeat());
        send(QEvent::KeyPress, moment + 2000);
        send(QEvent::KeyRelease, moment + 2100);
        QTRY_COMPARE_WITH_TIMEOUT(network.jobs().size(), std::size_t(2), 10000);
        f.waitForPrint();
    }
};

QTEST_MAIN(HeldKeyTest)
#include "test_held_key.moc"

// The main window's status bar under the panels: what became of each
// receipt, from a private CUPS scheduler's queues followed on a timer and
// from fake network receipt printers answering status requests.
#include "fake_receipt_printer.h"
#include "form_main.h"
#include "print_status_bar.h"
#include "window_test.h"

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>

namespace {

QString statusText(WindowFixture& f) { return f.main().StatusBar1->text(); }

void printReceipt(WindowFixture& f, const QString& text = QStringLiteral("Terima kasih"))
{
    f.main().panel(1).memo->setPlainText(text);
    QTest::mouseClick(f.main().BitBtn1, Qt::LeftButton);
}

}  // namespace

class StatusBarTest : public WindowTest {
    Q_OBJECT

protected:
    void setUpTestCase() override
    {
        // CUPS' own socket backend does not stay "connecting-to-device"
        // while it retries; this queue's backend does, as a USB printer's.
        cups().addUnreachableQueue(QStringLiteral("Gudang"));
    }
    void tearDown() override { cups().admin(QStringLiteral("cancel"), {QStringLiteral("-a"), QStringLiteral("Gudang")}); }

private slots:
    // The bar lies under the panels and adds to the window, so the panels
    // keep the design's client area; it starts empty.
    void barUnderThePanels()
    {
        WindowFixture f;
        f.start();
        QStatusBar* bar = f.main().statusBar();
        QCOMPARE(bar, static_cast<QStatusBar*>(f.main().StatusBar1));
        QVERIFY(bar->isVisible());
        QCOMPARE(f.main().centralWidget()->size(), QSize(643, 670));
        QCOMPARE(bar->geometry().top(), f.main().centralWidget()->geometry().bottom() + 1);
        QCOMPARE(bar->geometry().bottom(), f.main().height() - 1);
        QCOMPARE(statusText(f), QString());

        // However long the message, the window keeps its width.
        const int width = f.main().width();
        f.main().StatusBar1->showText(QStringLiteral("Printer \"%1\" tidak siap.").arg(QString(300, QLatin1Char('x'))));
        QTest::qWait(50);
        QCOMPARE(f.main().width(), width);
        QCOMPARE(f.main().centralWidget()->size(), QSize(643, 670));
    }

    // A queue's job: sent with its number, then completed.
    void cupsJobIsFollowedToItsEnd()
    {
        WindowFixture f;
        f.start();
        printReceipt(f);
        const QRegularExpression sent(QStringLiteral("^Struk terkirim ke Kasir \\(nomor (\\d+)\\)$"));
        const auto match = sent.match(statusText(f));
        QVERIFY2(match.hasMatch(), qPrintable(statusText(f)));
        const QString number = match.captured(1);
        QVERIFY(printer().waitForJobs(1));
        QTRY_COMPARE_WITH_TIMEOUT(statusText(f),
                                  QStringLiteral("Struk selesai dicetak di Kasir (nomor %1)").arg(number), 20000);
        QVERIFY(!f.main().StatusBar1->following());
    }

    // A queue whose printer cannot be reached: after ten seconds the bar says
    // the receipt waits; a cancelled job is said too, and then no longer
    // followed.
    void waitingThenCancelledJob()
    {
        WindowFixture f(crlfText(paramLines(QStringLiteral("Gudang"))));
        f.start();
        printReceipt(f);
        QVERIFY2(statusText(f).startsWith(QStringLiteral("Struk terkirim ke Gudang (nomor ")), qPrintable(statusText(f)));
        QTRY_COMPARE_WITH_TIMEOUT(statusText(f),
                                  QStringLiteral("Printer Gudang belum tersambung — struk menunggu di antrean"), 25000);
        QVERIFY(f.main().StatusBar1->following());

        cups().admin(QStringLiteral("cancel"), {QStringLiteral("-a"), QStringLiteral("Gudang")});
        QTRY_VERIFY_WITH_TIMEOUT(statusText(f).endsWith(QStringLiteral("di Gudang dibatalkan")), 10000);
        QVERIFY(!f.main().StatusBar1->following());
    }

    // A newer receipt replaces the one followed: a late look at the old job
    // never overwrites it.
    void newerReceiptReplacesTheFollowedOne()
    {
        FakeReceiptPrinter network;
        WindowFixture f(crlfText(paramLines(QStringLiteral("Gudang"))));
        f.start();
        printReceipt(f);
        QVERIFY(f.main().StatusBar1->following());
        f.dialogs.answerPrinter(network.name());
        f.click(QStringLiteral("MenuPrinter"));
        printReceipt(f);
        const QString direct = QStringLiteral("Struk terkirim ke %1").arg(network.name());
        QCOMPARE(statusText(f), direct);
        QVERIFY(!f.main().StatusBar1->following());
        QTest::qWait(3 * PrintStatusBar::LookIntervalMs);
        QCOMPARE(statusText(f), direct);
    }

    // A network receipt printer: what it says before and after the receipt.
    void directPrinterOutcomes_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("printed");
        using S = FakeReceiptPrinter::State;
        QTest::newRow("ready") << int(S::Ready) << QStringLiteral("Struk terkirim ke %1") << true;
        QTest::newRow("near end") << int(S::NearEnd)
                                  << QStringLiteral("Struk terkirim ke %1 — Kertas hampir habis") << true;
        QTest::newRow("paper out") << int(S::PaperOut)
                                   << QStringLiteral("Struk gagal dicetak: Printer \"%1\" tidak siap: Kertas habis.")
                                   << false;
        QTest::newRow("cover open") << int(S::CoverOpen)
                                    << QStringLiteral("Struk gagal dicetak: Printer \"%1\" tidak siap: Tutup printer "
                                                      "terbuka.")
                                    << false;
    }
    void directPrinterOutcomes()
    {
        QFETCH(int, state);
        QFETCH(QString, text);
        QFETCH(bool, printed);
        FakeReceiptPrinter network{FakeReceiptPrinter::State(state)};
        WindowFixture f(crlfText(paramLines(network.name())));
        f.start();
        printReceipt(f, QStringLiteral("Kopi susu"));

        QCOMPARE(statusText(f), text.arg(network.name()));
        QCOMPARE(f.dialogs.errors().size(), printed ? 0 : 1);
        if (!printed) QVERIFY(f.dialogs.errors()[0].contains(network.name()));
        QTest::qWait(200);
        QCOMPARE(network.jobs().size(), std::size_t(printed));
        if (printed) QVERIFY(network.jobs()[0].contains("Kopi susu"));
    }

    // Paper that runs out while the receipt prints is a failure, though the
    // printer took the receipt: the bar says so.
    void paperRunsOutWhilePrinting()
    {
        FakeReceiptPrinter network;
        network.setStateAfterData(FakeReceiptPrinter::State::PaperOut);
        WindowFixture f(crlfText(paramLines(network.name())));
        f.start();
        printReceipt(f);
        QVERIFY2(statusText(f).startsWith(QStringLiteral("Struk gagal dicetak: ")), qPrintable(statusText(f)));
        QVERIFY2(statusText(f).contains(QStringLiteral("Kertas habis saat mencetak")), qPrintable(statusText(f)));
        QCOMPARE(f.dialogs.errors().size(), 1);
    }
};

QTEST_MAIN(StatusBarTest)
#include "test_status_bar.moc"

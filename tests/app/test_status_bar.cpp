// The main window's status bar under the panels: what became of each
// receipt, from a private CUPS scheduler's queues followed on a timer and
// from fake network receipt printers answering status requests.
#include "journal/journal.h"
#include "fake_receipt_printer.h"
#include "form_main.h"
#include "translations/indonesian.h"
#include "print_status_bar.h"
#include "real_dialogs.h"
#include "scheduler_faults.h"
#include "window_test.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTimer>
#include <csignal>

namespace {

// The status line without its leading time, which every outcome has.
QString statusText(WindowFixture& f)
{
    static const QRegularExpression Time(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d "));
    QString text = f.main().StatusBar1->text();
    return text.remove(Time);
}

void printReceipt(WindowFixture& f, const QString& text = QStringLiteral("Terima kasih"))
{
    f.main().panel(1).memo->setPlainText(text);
    f.print();
}

}  // namespace

class StatusBarTest : public WindowTest {
    Q_OBJECT

protected:
    void setUpTestCase() override
    {
        useIndonesian();  // as the program: the boxes' own buttons read "Ya" and "Tidak"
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

    // With no receipt printer chosen (line 19 empty) the system's default
    // prints, and the bar says so at start and after each print; choosing a
    // printer ends it.
    void systemDefaultPrinterIsNamed()
    {
        cups().setDefault(QStringLiteral("Kasir"));
        WindowFixture f(crlfText(paramLines(QString())));
        f.start();
        const QString note =
            QStringLiteral("Printer struk belum dipilih; memakai printer bawaan sistem: Kasir (Seting → Printer)");
        QTRY_COMPARE(statusText(f), note);
        printReceipt(f);
        QVERIFY2(statusText(f).startsWith(QStringLiteral("Struk masuk antrean Kasir (antrean nomor ")), qPrintable(statusText(f)));
        QVERIFY2(statusText(f).endsWith(QStringLiteral(" — ") + note), qPrintable(statusText(f)));
        QVERIFY(printer().waitForJobs(1));

        f.dialogs.answerPrinter(QStringLiteral("Kasir"));
        f.click(QStringLiteral("MenuPrinter"));
        QCOMPARE(statusText(f), QString());
        printReceipt(f);
        QVERIFY2(!statusText(f).contains(note), qPrintable(statusText(f)));
    }

    // A queue's job: sent with its number, then completed.
    void cupsJobIsFollowedToItsEnd()
    {
        WindowFixture f;
        f.start();
        printReceipt(f);
        const QRegularExpression sent(QStringLiteral("^Struk masuk antrean Kasir \\(antrean nomor (\\d+)\\)$"));
        const auto match = sent.match(statusText(f));
        QVERIFY2(match.hasMatch(), qPrintable(statusText(f)));
        const QString number = match.captured(1);
        QVERIFY(printer().waitForJobs(1));
        QTRY_COMPARE_WITH_TIMEOUT(statusText(f),
                                  QStringLiteral("Struk terkirim ke Kasir (antrean nomor %1 selesai)").arg(number), 20000);
        QVERIFY(!f.main().StatusBar1->following());
    }

    // A queue whose printer cannot be reached: within ten seconds the bar
    // says the receipt waits and offers "Batalkan struk", which cancels it;
    // the cancelled job is said, kept in the journal, and then no longer followed.
    void waitingThenCancelledJob()
    {
        WindowFixture f(crlfText(paramLines(QStringLiteral("Gudang"))));
        f.start();
        printReceipt(f);
        QVERIFY2(statusText(f).startsWith(QStringLiteral("Struk masuk antrean Gudang (antrean nomor ")), qPrintable(statusText(f)));
        QTRY_VERIFY_WITH_TIMEOUT(statusText(f).startsWith(QStringLiteral("Printer Gudang tidak dapat dihubungi; struk antrean nomor ")),
                                 10000);
        QVERIFY(statusText(f).endsWith(QStringLiteral(" menunggu di antrean")));
        QVERIFY(f.main().StatusBar1->following());
        QVERIFY(f.main().StatusBar1->BatalkanStruk->isVisible());

        QTest::mouseClick(f.main().StatusBar1->BatalkanStruk, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(statusText(f).startsWith(QStringLiteral("Struk dibatalkan: ")), 10000);
        QVERIFY(!f.main().StatusBar1->following());
        QVERIFY(!f.main().StatusBar1->BatalkanStruk->isVisible());
        // The journal hears it too: the receipt was not printed after all.
        QTRY_COMPARE(Journal().list(1).front().outcome, journalWordOf(OutcomeKind::Cancelled));
    }

    // "Batalkan struk" that the scheduler never takes (it stopped answering)
    // says so: the receipt may still print once the scheduler runs again.
    void aCancelTheSchedulerNeverTookIsSaid()
    {
        WindowFixture f(crlfText(paramLines(QStringLiteral("Gudang"))));
        f.start();
        printReceipt(f);
        QTRY_VERIFY_WITH_TIMEOUT(f.main().StatusBar1->BatalkanStruk->isVisible(), 10000);
        const pid_t scheduler = SchedulerFaults::schedulerPid(cups());
        QVERIFY(scheduler > 0);
        QVERIFY(::kill(scheduler, SIGSTOP) == 0);
        struct WakeUp {
            pid_t pid;
            ~WakeUp() { ::kill(pid, SIGCONT); }  // also when a check fails
        } wakeUp{scheduler};

        QTest::mouseClick(f.main().StatusBar1->BatalkanStruk, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(statusText(f).contains(QStringLiteral("tidak dapat dibatalkan dan mungkin masih tercetak")),
                                 10000);
        QVERIFY(f.main().StatusBar1->following());
        QTest::qWait(2 * PrintStatusBar::LookIntervalMs);  // the looks that follow keep saying it
        QVERIFY2(statusText(f).contains(QStringLiteral("tidak dapat dibatalkan")), qPrintable(statusText(f)));
        ::kill(scheduler, SIGCONT);
        cups().admin(QStringLiteral("cancel"), {QStringLiteral("-a"), QStringLiteral("Gudang")});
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
        const QString direct = QStringLiteral("Struk terkirim ke %1; printer siap").arg(network.name());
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
        QTest::newRow("ready") << int(S::Ready) << QStringLiteral("Struk terkirim ke %1; printer siap") << true;
        QTest::newRow("near end") << int(S::NearEnd)
                                  << QStringLiteral("Struk terkirim ke %1; printer siap — Kertas hampir habis") << true;
        QTest::newRow("silent") << int(S::NeverAnswers)
                                << QStringLiteral("Struk terkirim ke %1; printer tidak menjawab status, periksa struknya")
                                << true;
        QTest::newRow("paper out") << int(S::PaperOut)
                                   << QStringLiteral("Struk tidak dicetak: Printer \"%1\" tidak siap: Kertas habis")
                                   << false;
        QTest::newRow("cover open") << int(S::CoverOpen)
                                    << QStringLiteral("Struk tidak dicetak: Printer \"%1\" tidak siap: Tutup printer "
                                                      "terbuka")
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

    // The window never waits on a printer: while a print to a printer that
    // stalls is on its way, the bar says where it goes, "Cetak" is disabled,
    // the window's timers run, and a second trigger starts nothing.
    void printRunsOffTheWindowsThread()
    {
        FakeReceiptPrinter network;
        network.setReceiveBuffer(4096);
        network.stallAfter(64 * 1024, 2500);
        WindowFixture f(crlfText(paramLines(network.name())));
        f.start();
        f.main().panel(1).memo->setPlainText(QString(256 * 1024, QLatin1Char('x')));
        QTest::mouseClick(f.main().BitBtn1, Qt::LeftButton);
        QVERIFY(f.main().printRunner()->running());
        QVERIFY(!f.main().BitBtn1->isEnabled());
        QCOMPARE(statusText(f), QStringLiteral("Mencetak ke %1…").arg(network.name()));

        int ticks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, [&] { ++ticks; });
        timer.start(20);
        QTest::mouseClick(f.main().BitBtn1, Qt::LeftButton);  // disabled: nothing
        f.action(QStringLiteral("MenuCetakRaw"))->trigger();
        QCOMPARE(statusText(f), QStringLiteral("Mencetak ke %1… (klik kedua diabaikan)").arg(network.name()));
        QTest::qWait(f.main().printRunner()->msUntilNoRepeat() + 100);
        QVERIFY(f.main().printRunner()->running());
        f.action(QStringLiteral("MenuCetakRaw"))->trigger();
        QCOMPARE(statusText(f), QStringLiteral("Struk sebelumnya masih dikirim; tunggu sebentar"));
        f.waitForPrint();
        QVERIFY2(ticks > 20, qPrintable(QString::number(ticks)));
        QVERIFY(f.main().BitBtn1->isEnabled());
        QVERIFY(statusText(f).startsWith(QStringLiteral("Struk terkirim ke ")));
        QVERIFY(network.waitForConnections(1));
        QTest::qWait(300);
        QCOMPARE(network.jobs().size(), std::size_t(1));
    }

    // A double-click prints one receipt, and the outcome of the one that
    // went stays in the bar.
    void doubleClickPrintsOnce()
    {
        FakeReceiptPrinter network;
        WindowFixture f(crlfText(paramLines(network.name())));
        f.start();
        f.main().panel(1).memo->setPlainText(QStringLiteral("Kopi susu"));
        f.print();
        f.action(QStringLiteral("MenuCetakRaw"))->trigger();
        const QString printed = QStringLiteral("Struk terkirim ke %1; printer siap").arg(network.name());
        QCOMPARE(statusText(f), printed + QStringLiteral(" (klik kedua diabaikan)"));
        f.action(QStringLiteral("MenuCetakRaw"))->trigger();  // a third click says it once
        QCOMPARE(statusText(f), printed + QStringLiteral(" (klik kedua diabaikan)"));
        QTest::qWait(300);
        QVERIFY(network.waitForConnections(1));
        QCOMPARE(network.jobs().size(), std::size_t(1));
    }

    // A second "Cetak" while a receipt waits in a queue whose printer cannot
    // be reached asks first, in the real box: replacing the waiting receipt
    // is the default, "Ya" prints both once the printer is back, "Tidak" and
    // Esc print nothing.
    void receiptWaitingInAQueueAsksFirst_data()
    {
        QTest::addColumn<QString>("answer");  // a key, or a button's text
        QTest::addColumn<QStringList>("outcomes");  // the journal's, the newest first
        const QString cancelled = journalWordOf(OutcomeKind::Cancelled);
        const QString queued = journalWordOf(OutcomeKind::SentUnconfirmed);
        QTest::newRow("Enter") << QStringLiteral("Enter") << QStringList{queued, cancelled};
        QTest::newRow("Batalkan yang menunggu lalu cetak")
            << QStringLiteral("Batalkan yang menunggu lalu cetak") << QStringList{queued, cancelled};
        QTest::newRow("Ya") << QStringLiteral("Ya") << QStringList{queued, queued};
        QTest::newRow("Tidak") << QStringLiteral("Tidak") << QStringList{queued};
        QTest::newRow("Esc") << QStringLiteral("Esc") << QStringList{queued};
    }
    void receiptWaitingInAQueueAsksFirst()
    {
        QFETCH(QString, answer);
        QFETCH(QStringList, outcomes);
        WindowFixture f(crlfText(paramLines(QStringLiteral("Gudang"))));
        f.start();
        printReceipt(f, QStringLiteral("Struk pertama"));
        QTRY_VERIFY_WITH_TIMEOUT(f.main().StatusBar1->BatalkanStruk->isVisible(), 15000);

        Dialogs::setProvider(nullptr);  // the real box
        QString asked;
        DialogScript script({[&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            QVERIFY(box);
            QStringList buttons;
            for (QAbstractButton* b : box->buttons()) buttons << b->text().remove(QLatin1Char('&'));
            buttons.sort();
            asked = QStringLiteral("%1|%2|%3|default %4")
                        .arg(box->windowTitle(), box->text(), buttons.join(QLatin1Char(',')),
                             box->defaultButton()->text());
            if (answer == QStringLiteral("Esc")) return QTest::keyClick(box, Qt::Key_Escape);
            if (answer == QStringLiteral("Enter")) return QTest::keyClick(box, Qt::Key_Return);
            for (QAbstractButton* b : box->buttons())
                if (b->text().remove(QLatin1Char('&')) == answer) return b->click();
        }});
        printReceipt(f, QStringLiteral("Struk kedua"));
        QVERIFY(script.done() && !script.timedOut());
        QCOMPARE(asked, QStringLiteral("Konfirmasi|Struk sebelumnya masih menunggu di antrean Gudang. Cetak lagi? (bila "
                                       "printer kembali, keduanya akan tercetak)|Batalkan yang menunggu lalu cetak,"
                                       "Tidak,Ya|default Batalkan yang menunggu lalu cetak"));

        QStringList journal;
        for (const JournalEntry& entry : Journal().list(5)) journal << entry.outcome;
        QCOMPARE(journal, outcomes);
        QVERIFY(f.main().StatusBar1->following());
        if (outcomes.size() == 1) QVERIFY(f.main().StatusBar1->BatalkanStruk->isVisible());  // the first still waits
        else QVERIFY2(statusText(f).startsWith(QStringLiteral("Struk masuk antrean Gudang")), qPrintable(statusText(f)));
    }

    // Text the receipt leaves off the paper is named at its outcome, and a
    // receipt with nothing to print is not printed and takes no number.
    void textLeftOffIsNamed_data()
    {
        QTest::addColumn<QString>("shown");   // panel 1's text
        QTest::addColumn<QStringList>("hidden");  // in panels 6 and 8, hidden
        QTest::addColumn<QString>("status");
        const QString sent = QStringLiteral("Struk terkirim ke %1; printer siap");
        const QString empty = QStringLiteral("Struk tidak dicetak: struk kosong");
        QTest::newRow("panel 6 hidden") << QStringLiteral("Kopi") << QStringList{QStringLiteral("Teh"), QString()}
                                        << sent + QStringLiteral(" — panel 6 tidak dicetak (disembunyikan)");
        QTest::newRow("panels 6 and 8 hidden")
            << QStringLiteral("Kopi") << QStringList{QStringLiteral("Teh"), QStringLiteral("Roti")}
            << sent + QStringLiteral(" — panel 6 dan 8 tidak dicetak (disembunyikan)");
        QTest::newRow("nothing typed") << QString() << QStringList{QString(), QString()} << empty;
        QTest::newRow("spaces only") << QStringLiteral("  \n ") << QStringList{QString(), QString()} << empty;
        QTest::newRow("text only in a hidden panel") << QString() << QStringList{QString(), QStringLiteral("Roti")}
                                                     << empty + QStringLiteral(" — panel 8 tidak dicetak (disembunyikan)");
    }
    void textLeftOffIsNamed()
    {
        QFETCH(QString, shown);
        QFETCH(QStringList, hidden);
        QFETCH(QString, status);
        FakeReceiptPrinter network;
        WindowFixture f(crlfText(paramLines(network.name())));
        f.start();
        f.memo(6)->setPlainText(hidden[0]);
        f.memo(8)->setPlainText(hidden[1]);
        printReceipt(f, shown);
        QCOMPARE(statusText(f), status.arg(network.name()));
        const bool refused = status.contains(QStringLiteral("struk kosong"));
        QCOMPARE(f.dialogs.errors().size(), refused ? 1 : 0);
        if (!refused) {
            QVERIFY(network.waitForConnections(1));
            return;
        }
        QVERIFY(f.dialogs.errors()[0].startsWith(QStringLiteral("Struk tidak dicetak: struk kosong")));
        QTest::qWait(200);
        QCOMPARE(network.connections().size(), std::size_t(0));
        QCOMPARE(Journal().list(1).at(0).number, QString());
        // The number goes to the next receipt that prints.
        printReceipt(f, QStringLiteral("Kopi"));
        QVERIFY(network.waitForConnections(1));
        QCOMPARE(Journal().list(1).at(0).number, QStringLiteral("1"));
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
        QVERIFY2(statusText(f).startsWith(QStringLiteral("Struk mungkin terpotong atau sudah tercetak sebagian: kertas habis "
                                                         "saat mencetak")),
                 qPrintable(statusText(f)));
        QCOMPARE(f.dialogs.errors().size(), 1);
    }
};

QTEST_MAIN(StatusBarTest)
#include "test_status_bar.moc"

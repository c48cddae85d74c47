// What the user meets through the real windows when the spooler or the disk
// fails: a queue that refuses or holds the job, a printer deleted after it
// was chosen, a scheduler that dies before or during a print, a folder that
// cannot be written, a full disk, damaged or oversized files. Each ends in a
// message naming the printer or file (or in a job that waits, whole, in the
// spooler), with nothing lost on screen or on disk and no half receipt.
#include "compare_bytes.h"
#include "deadline.h"
#include "documents/document_files.h"
#include "private_mounts.h"
#include "scheduler_faults.h"
#include "documents/text_file.h"
#include "window_test.h"

#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QThread>
#include <atomic>
#include <csignal>
#include <cups/cups.h>
#include <optional>
#include <thread>

using namespace std::chrono_literals;
using PrivateMounts::Mount;
using namespace SchedulerFaults;

namespace {

void composeReceipt(WindowFixture& f, const QString& word = QStringLiteral("Kopi"))
{
    for (int n = 1; n <= 15; ++n) {
        f.memo(n)->setPlainText(QStringLiteral("%1 %2 ~ Rp %3.000\nbaris ké-2").arg(word).arg(n).arg(n * 3));
        setPanelFlags(f.panel(n), {n % 2 == 0, n % 3 == 0, n % 4 == 1, n % 5 == 0, n > 8});
    }
    f.click(QStringLiteral("MenuPanel6"));
}

QString blackPicture(WindowFixture& f)
{
    QImage image(16, 4, QImage::Format_RGB32);
    image.fill(Qt::black);
    const QString path = f.path(QStringLiteral("logo.png"));
    image.save(path);
    return path;
}

// A scheduler of one test's own, with its queue Kasir, for a test that kills it.
struct OwnScheduler {
    OwnScheduler() { cupsSetServer(nullptr); }
    PrivateQueues queues;
    PrivateCups& cups = queues.cups;
    CapturePrinter& kasir = queues.printer(QStringLiteral("Kasir"));
};

}  // namespace

#define VERIFY_ERROR_NAMES(f, text)                                                                 \
    do {                                                                                            \
        QCOMPARE((f).dialogs.errors().size(), 1);                                                   \
        QVERIFY2((f).dialogs.errors()[0].contains(text), qPrintable((f).dialogs.errors()[0]));       \
    } while (false)

class WindowFaultsTest : public WindowTest {
    Q_OBJECT

public:
    WindowFaultsTest() : WindowTest({QStringLiteral("Kasir"), QStringLiteral("Dapur")}) {}

protected:
    void setUp() override
    {
        // A test with a scheduler of its own moved CUPS_SERVER away.
        qputenv("CUPS_SERVER", QFile::encodeName(cups().socketPath()));
        cupsSetServer(nullptr);
    }

private slots:
    // ---- the spooler ----

    // A rejecting or stopped queue gets nothing (a stopped one would take the
    // job and hold it without a word): the user hears it, naming the printer
    // and why, and the logo request waits for the next print.
    void queueRefuses_data()
    {
        QTest::addColumn<QStringList>("stop");
        QTest::addColumn<QString>("why");
        QTest::newRow("rejecting") << QStringList{"cupsreject"} << "menolak";
        QTest::newRow("stopped") << QStringList{"cupsdisable"} << "dihentikan";
        QTest::newRow("stopped and rejecting") << QStringList{"cupsdisable", "cupsreject"} << "dihentikan";
    }
    void queueRefuses()
    {
        QFETCH(QStringList, stop);
        QFETCH(QString, why);
        WindowFixture f;
        f.start();
        composeReceipt(f);
        const QString logo = blackPicture(f);
        f.dialogs.answerFile(logo);
        f.click(QStringLiteral("MenuLogo"));
        f.click(QStringLiteral("MenuCetakLogoSebelumData"));
        const QByteArray whole = kasir().waitForOneJob();
        QVERIFY(!whole.isEmpty());
        kasir().clear();

        for (const QString& program : stop) cups().admin(program, {QStringLiteral("Kasir")});
        struct Restart {
            PrivateCups& cups;
            ~Restart()
            {
                cups.admin(QStringLiteral("cupsenable"), {QStringLiteral("Kasir")});
                cups.admin(QStringLiteral("cupsaccept"), {QStringLiteral("Kasir")});
            }
        } restart{cups()};
        f.main().MemoStatus->setLines({QStringLiteral("ADDLOGO"), logo});
        const QStringList before = screenState(f);
        f.click(QStringLiteral("MenuCetakRaw"));

        QVERIFY(!kasir().waitForJobs(1, 1500));
        VERIFY_ERROR_NAMES(f, QStringLiteral("\"Kasir\""));
        VERIFY_ERROR_NAMES(f, why);
        QCOMPARE(screenState(f), before);
        QVERIFY(unfinishedJobs().empty());
        cups().admin(QStringLiteral("cupsenable"), {QStringLiteral("Kasir")});
        cups().admin(QStringLiteral("cupsaccept"), {QStringLiteral("Kasir")});
        QVERIFY(!kasir().waitForJobs(1, 1500));
        // The request waited: the next print brings the logo.
        f.click(QStringLiteral("MenuCetakRaw"));
        COMPARE_BYTES(kasir().waitForOneJob(), whole);
    }

    // The printer chosen in the menu is deleted: the choice of a deleted
    // printer is refused, and a print to it names it and sends nothing.
    void printerDeletedAfterItWasChosen()
    {
        CapturePrinter gudang;
        cups().addRawQueue(QStringLiteral("Gudang"), gudang.port());
        cups().addRawQueue(QStringLiteral("Hilang"), gudang.port());
        WindowFixture f;
        f.start();
        const QByteArray param = readBytes(f.paramPath());

        // Deleted while the dialog was open.
        cups().removeQueue(QStringLiteral("Hilang"));
        f.dialogs.answerPrinter(QStringLiteral("Hilang"));
        f.click(QStringLiteral("MenuPrinter"));
        VERIFY_ERROR_NAMES(f, QStringLiteral("\"Hilang\""));
        QCOMPARE(f.main().MenuPrinter->text(), QStringLiteral("Printer=Kasir"));
        QCOMPARE(readBytes(f.paramPath()), param);

        // Deleted after the choice.
        f.dialogs.asked.clear();
        f.dialogs.answerPrinter(QStringLiteral("Gudang"));
        f.click(QStringLiteral("MenuPrinter"));
        QVERIFY(f.dialogs.errors().isEmpty());
        cups().removeQueue(QStringLiteral("Gudang"));
        composeReceipt(f);
        f.dialogs.answerFile(blackPicture(f));
        f.click(QStringLiteral("MenuCetakLogoSebelumData"));
        VERIFY_ERROR_NAMES(f, QStringLiteral("\"Gudang\""));
        QCOMPARE(f.main().MemoStatus->lines().value(0), QStringLiteral("ADDLOGO"));  // the request waits
        QVERIFY(!gudang.waitForJobs(1, 1500));
        QVERIFY(kasir().jobs().empty());
        QVERIFY(unfinishedJobs().empty());
    }

    // The scheduler is gone before the print: the print fails at once naming
    // the printer. When the scheduler is back, the failed print never comes
    // out; the next one comes out whole.
    void schedulerGoneBeforeThePrint()
    {
        OwnScheduler own;
        WindowFixture f;
        f.start();
        composeReceipt(f);
        f.click(QStringLiteral("MenuCetakRaw"));
        const QByteArray whole = own.kasir.waitForOneJob();
        own.kasir.clear();
        QVERIFY(waitUntilAllJobsFinished());

        own.cups.kill();
        const QStringList before = screenState(f);
        {
            const Deadline bound("the print without a scheduler", 60s);
            f.print();
        }
        VERIFY_ERROR_NAMES(f, QStringLiteral("\"Kasir\""));
        QCOMPARE(screenState(f), before);

        const RestartedScheduler again(own.cups);
        QVERIFY(!own.kasir.waitForJobs(1, 2000));
        f.print();
        COMPARE_BYTES(own.kasir.waitForOneJob(), whole);
        QVERIFY(!own.kasir.waitForJobs(2, 1500));
    }

    // The scheduler is killed while a long receipt is being sent (as soon as
    // it holds the job). Either the print reports the failure, naming the
    // printer, and nothing of it ever prints, not even after the scheduler
    // comes back; or the print had ended, and the receipt prints whole.
    void schedulerKilledDuringAPrint()
    {
        OwnScheduler own;
        WindowFixture f;
        f.start();
        QString longText;
        for (int i = 0; i < 20000; ++i) longText += QStringLiteral("Barang nomor %1 .......... Rp 1.000\n").arg(i);
        f.memo(1)->setPlainText(longText);
        f.print();
        const QByteArray whole = own.kasir.waitForOneJob(60000);
        QVERIFY(whole.size() > 20000 * 30);
        own.kasir.clear();
        QVERIFY(waitUntilAllJobsFinished());

        const pid_t cupsd = schedulerPid(own.cups);
        QVERIFY(cupsd > 0);
        std::atomic<bool> printing{true};
        std::thread killer([&] {
            // As soon as the job exists, the scheduler has the whole receipt.
            while (printing && unfinishedJobs().empty()) QThread::msleep(5);
            ::kill(cupsd, SIGKILL);
        });
        {
            const Deadline bound("the print while the scheduler was killed", 120s);
            f.print();
        }
        printing = false;
        killer.join();
        own.cups.kill();  // reaps it

        const RestartedScheduler again(own.cups);
        if (f.dialogs.errors().isEmpty()) {
            qInfo("the print ended before the scheduler died");
            QVERIFY(own.kasir.waitForJobs(1, 60000));
            for (const QByteArray& job : own.kasir.jobs()) QVERIFY(job == whole);
        } else {
            VERIFY_ERROR_NAMES(f, QStringLiteral("\"Kasir\""));
            // The killed scheduler may have kept the job, held without its
            // document; released, it ends without printing.
            releaseHeldJobs(own.cups);
            QVERIFY2(!own.kasir.waitForJobs(1, 3000), "the failed print came out after the restart");
            QVERIFY(unfinishedJobs().empty());
        }
    }

    // ---- the disk ----

    void saveOntoADiskThatRefuses_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("read-only folder") << "read-only";
        QTest::newRow("full disk") << "full";
    }
    void saveOntoADiskThatRefuses()
    {
        if (!PrivateMounts::available()) QSKIP(PrivateMounts::SkipReason);
        QFETCH(QString, fault);
        WindowFixture f;
        const QString folder = f.path(QStringLiteral("arsip"));
        QVERIFY(QDir().mkpath(folder));
        std::optional<Mount> disk;
        if (fault == "full") disk.emplace(Mount::tmpfs(folder, "size=128k"));
        f.start();
        composeReceipt(f, QStringLiteral("Lama"));
        const QString document = folder + QStringLiteral("/resi.zqk");
        f.dialogs.answerFile(document);
        f.click(QStringLiteral("MenuSimpan"));
        QVERIFY(f.dialogs.errors().isEmpty());

        composeReceipt(f, QString(9000, u'B'));  // far more than the disk has left
        f.click(QStringLiteral("MenuAutoCut"));
        std::optional<Mount> readOnly;
        if (fault == "read-only") readOnly.emplace(Mount::readOnly(folder));
        QVERIFY(!disk || disk->ok());
        QVERIFY(!readOnly || readOnly->ok());
        const auto onDisk = snapshot(folder);
        const QStringList onScreen = screenState(f);

        f.dialogs.answerFile(document);
        f.click(QStringLiteral("MenuSimpan"));
        VERIFY_ERROR_NAMES(f, fullName(document));
        QCOMPARE(snapshot(folder), onDisk);
        QCOMPARE(screenState(f), onScreen);
    }

    // Families with stray content. A family the open cannot take changes
    // nothing on screen; one it can take shows exactly what it holds, and
    // saving it again gives the same bytes, so nothing is lost in between.
    void openOfAFamilyWithStrayContent_data()
    {
        QTest::addColumn<int>("member");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("error");  // what the error names; empty when the open succeeds
        QTest::addColumn<QString>("panel2");  // the text panel 2 must show after a successful open
        QTest::addColumn<bool>("resavedSame");
        const QByteArray tenMegabytes(10 << 20, 'x');
        QTest::newRow("empty settings file") << 0 << QByteArray() << "resi.zqk.0\" hanya berisi 0 baris; baris indeks 0"
                                             << QString() << false;
        QTest::newRow("settings file of 10 MB on one line")
            << 0 << tenMegabytes << "resi.zqk.0\" hanya berisi 1 baris; baris indeks 1" << QString() << false;
        QTest::newRow("settings file grown to 10 MB past its 78 lines")
            << 0 << QByteArray("append") + tenMegabytes << QString() << QStringLiteral("Isi 2") << false;
        QTest::newRow("NUL bytes in a panel")
            << 2 << QByteArray("a\0b\r\n\0c", 7) << QString() << QString::fromUtf8("a\0b\n\0c", 6) << true;
        QTest::newRow("panel with LF, CR and a byte-order mark")
            << 2 << QByteArray("\xEF\xBB\xBF" "a\nb\rc\r\nd") << QString() << QStringLiteral("a\nb\nc\nd") << false;
        QTest::newRow("panel in another code page")
            << 2 << QByteArray("caf\xE9 \x96 Rp 5.000") << QString() << QStringLiteral("caf\uFFFD \uFFFD Rp 5.000")
            << false;
    }
    void openOfAFamilyWithStrayContent()
    {
        QFETCH(int, member);
        QFETCH(QByteArray, content);
        QFETCH(QString, error);
        QFETCH(QString, panel2);
        QFETCH(bool, resavedSame);
        WindowFixture f;
        f.start();
        ReceiptDocument doc;
        for (int p = 0; p < PanelCount; ++p) doc.panelTexts[p] = QStringLiteral("Isi %1").arg(p + 1);
        doc.flags[1].gemuk = true;
        doc.autoCut = true;
        const QString document = f.path(QStringLiteral("resi.zqk"));
        saveDocument(document, doc);
        const QString target = familyMember(document, member);
        if (content.startsWith("append"))
            writeBytes(target, readBytes(target) + content.mid(6));
        else
            writeBytes(target, content);

        composeReceipt(f, QStringLiteral("Belum disimpan"));
        const QStringList before = screenState(f);
        f.dialogs.answerFile(document);
        {
            const Deadline bound("the open", 120s);
            f.click(QStringLiteral("MenuBuka"));
        }
        if (!error.isEmpty()) {
            VERIFY_ERROR_NAMES(f, error);
            QCOMPARE(screenState(f), before);
            return;
        }
        QVERIFY2(f.dialogs.errors().isEmpty(), qPrintable(f.dialogs.errors().join('\n')));
        QCOMPARE(f.memo(2)->toPlainText(), panel2);
        QCOMPARE(f.memo(3)->toPlainText(), QStringLiteral("Isi 3"));
        QVERIFY(f.panel(2).gemuk->isChecked());
        QVERIFY(f.main().MenuAutoCut->isChecked());
        if (resavedSame) {
            const QString again = f.path(QStringLiteral("lagi.zqk"));
            f.dialogs.answerFile(again);
            f.click(QStringLiteral("MenuSimpan"));
            QCOMPARE(readBytes(familyMember(again, member)), readBytes(target));
        }
    }

    // param.cfg cannot be written: the choice is refused with its name, the
    // file stays as it was, and the caption still names the printer the
    // next print goes to.
    void printerChoiceOnAReadOnlyParamFile()
    {
        if (!PrivateMounts::available()) QSKIP(PrivateMounts::SkipReason);
        WindowFixture f;
        f.start();
        const QByteArray param = readBytes(f.paramPath());
        const Mount readOnly = Mount::readOnly(f.paramPath());
        QVERIFY(readOnly.ok());
        f.dialogs.answerPrinter(QStringLiteral("Dapur"));
        f.click(QStringLiteral("MenuPrinter"));
        VERIFY_ERROR_NAMES(f, fullName(f.paramPath()));
        QCOMPARE(readBytes(f.paramPath()), param);
        QCOMPARE(f.main().MenuPrinter->text(), QStringLiteral("Printer=Kasir"));

        f.memo(1)->setPlainText(QStringLiteral("ke kasir"));
        f.print();
        QVERIFY(kasir().waitForJobs(1));
        QVERIFY(dapur().jobs().empty());
    }

    void startUpWithAParamFileOf10MB()
    {
        QByteArray bytes = crlfText(paramLines(QStringLiteral("Kasir")));
        bytes += QByteArray(10 << 20, 'x') + "\r\n";
        WindowFixture f(bytes);
        {
            const Deadline bound("the start-up", 120s);
            f.start();
        }
        QVERIFY(f.dialogs.errors().isEmpty());
        QCOMPARE(f.main().MenuPrinter->text(), QStringLiteral("Printer=Kasir"));
        QCOMPARE(readBytes(f.paramPath()), bytes);
    }

private:
    CapturePrinter& kasir() { return printer(QStringLiteral("Kasir")); }
    CapturePrinter& dapur() { return printer(QStringLiteral("Dapur")); }
};

int main(int argc, char** argv)
{
    PrivateMounts::enter();  // before any thread exists
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    WindowFaultsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_window_faults.moc"

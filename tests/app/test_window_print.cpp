// Printing through the real windows and a real (private) CUPS scheduler: the
// bytes that reach the queue's printer for what the windows show, the logo
// request, and failures that must leave nothing half-printed.
#include "escpos/bitmap_encoder.h"
#include "compare_bytes.h"
#include "documents/document_files.h"
#include "hex.h"
#include "window_test.h"

#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QWindow>

namespace {

// Every expected job in these tests has this prefix before its first panel, and after the logo
// bytes when a logo request is served.
const QByteArray StandardFont = hexBytes("1B 21 00");
// Expected only at the very end of a job, and only while MenuAutoCut is checked.
const QByteArray Cut = hexBytes("1D 56 42 00");

// Each panel's text and flags differ, so a missing or misplaced panel shows.
QString textOf(int n) { return QStringLiteral("Panel %1\nbaris dua").arg(n); }
// The third flag is always false, and the others follow n, e.g. n=3 gives {true, true, false,
// false, false} and n=4 gives {false, false, false, true, false}, so neighbouring panels never
// share the same set.
StyleFlags flagsOf(int n) { return {n % 2 == 1, n % 3 == 0, false, n % 4 == 0, n % 5 == 0}; }

// Builds the expected bytes for panel n by running composePanel on textOf(n) and flagsOf(n) into a
// MemoryOutput. The expectations therefore follow composePanel instead of hand-written bytes. The
// default Dots60 is what a print uses when no spacing item is marked.
QByteArray panelBytes(int n, SpacingChoice spacing = SpacingChoice::Dots60)
{
    MemoryOutput out;
    composePanel({panelLines(textOf(n)), flagsOf(n)}, {spacing, {}}, out);
    return out.all;
}

// Concatenates in the order given, because jobs are compared byte for byte; {1, 2, 3} gives panel
// 1, then 2, then 3, and an empty list gives no bytes.
QByteArray panelsBytes(const QList<int>& panels, SpacingChoice spacing = SpacingChoice::Dots60)
{
    QByteArray bytes;
    for (int n : panels) bytes += panelBytes(n, spacing);
    return bytes;
}

}  // namespace

// Each slot starts its own WindowFixture and checks the one job the captured printer receives, or
// that none arrives within a timeout.
class WindowPrintTest : public WindowTest {
    Q_OBJECT

private slots:
    // Panels 1 to 5 are shown after start-up, and each menu click toggles one, so hiding 4 and 5
    // leaves 1, 2 and 3 to print.
    void noOptionSet()
    {
        WindowFixture f;
        f.start();
        fillAllPanels(f);
        f.click(QStringLiteral("MenuPanel4"));
        f.click(QStringLiteral("MenuPanel5"));
        f.print();
        COMPARE_BYTES(printer().waitForOneJob(), StandardFont + panelsBytes({1, 2, 3}));
        // A plain print must not ask anything through any dialog.
        QVERIFY(f.dialogs.asked.empty());
    }

    void printablePanels_data()
    {
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<bool>("closeExtraWindow");
        QTest::addColumn<QList<int>>("printed");
        QTest::newRow("after start-up") << QStringList() << false << QList<int>{1, 2, 3, 4, 5};
        // Clicking MenuPanel4 hides panel 4, while clicks on 6 and 9 show theirs, and the job
        // keeps ascending panel order.
        QTest::newRow("4 hidden, 6 and 9 shown") << QStringList{"MenuPanel4", "MenuPanel6", "MenuPanel9"} << false
                                                 << QList<int>{1, 2, 3, 5, 6, 9};
        // MenuItem3 opens the extra window, whose panels 10 to 15 print after 1 to 5.
        QTest::newRow("extra window open") << QStringList{"MenuItem3"} << false
                                           << QList<int>{1, 2, 3, 4, 5, 10, 11, 12, 13, 14, 15};
        QTest::newRow("extra window closed again") << QStringList{"MenuItem3"} << true << QList<int>{1, 2, 3, 4, 5};
    }
    void printablePanels()
    {
        QFETCH(QStringList, clicks);
        QFETCH(bool, closeExtraWindow);
        QFETCH(QList<int>, printed);
        WindowFixture f;
        f.start();
        fillAllPanels(f);
        for (const QString& item : clicks) f.click(item);
        if (closeExtraWindow) {
            // Closed through its window handle, as a user would close it, then waited on until
            // hidden, so its panels drop out again.
            f.plus().windowHandle()->close();
            QTRY_VERIFY(!f.plus().isVisible());
        }
        f.click(QStringLiteral("MenuCetakRaw"));
        COMPARE_BYTES(printer().waitForOneJob(), StandardFont + panelsBytes(printed));
        for (int n = 1; n <= 15; ++n) QCOMPARE(f.memo(n)->toPlainText(), textOf(n));  // printing keeps every text
        // Hidden so that no window of this row stays visible after it.
        f.plus().hide();
    }

    void optionsSetThroughTheMenu()
    {
        WindowFixture f;
        f.start();
        fillAllPanels(f);
        f.click(QStringLiteral("MenuAutoCut"));
        f.click(QStringLiteral("MenuBarisSpasi30"));
        // The second click unmarks the spacing item again.
        f.click(QStringLiteral("MenuBarisSpasi30"));  // no spacing marked: the print uses 60 dots
        f.print();
        const QByteArray job = printer().waitForOneJob();
        COMPARE_BYTES(job, StandardFont + panelsBytes({1, 2, 3, 4, 5}, SpacingChoice::Dots60) + Cut);

        printer().clear();
        // The answer is queued before the click that asks for it.
        f.dialogs.answerInput(QStringLiteral("24"));
        f.click(QStringLiteral("MenuBarisSpasiSendiri"));
        // The second click turns auto-cut off, so this job ends without Cut.
        f.click(QStringLiteral("MenuAutoCut"));
        f.print();
        QByteArray custom;
        // Expected bytes use custom spacing with the text "24" for each of panels 1 to 5.
        for (int n = 1; n <= 5; ++n) {
            MemoryOutput out;
            composePanel({panelLines(textOf(n)), flagsOf(n)}, {SpacingChoice::Custom, QStringLiteral("24")}, out);
            custom += out.all;
        }
        COMPARE_BYTES(printer().waitForOneJob(), StandardFont + custom);
    }

    void pendingLogoComesFirstAndIsUsedOnce()
    {
        WindowFixture f;
        f.start();
        const QString logo = blackPicture(f);
        f.memo(1)->setPlainText(textOf(1));
        setPanelFlags(f.panel(1), flagsOf(1));
        f.dialogs.answerFile(logo);
        f.click(QStringLiteral("MenuLogo"));
        QCOMPARE(f.main().MenuLogo->text(), "Logo=" + logo);

        f.click(QStringLiteral("MenuCetakLogoSebelumData"));
        // The logo part of the job is the fixed bytes "1B 40" followed by the encoder's rendering
        // of the same file.
        const QByteArray logoBytes = hexBytes("1B 40") + TssESCPosPrintBitmap().RenderBitmap(logo);
        // Panels 2 to 5 are shown but empty, so each adds only its empty-panel bytes.
        COMPARE_BYTES(printer().waitForOneJob(), logoBytes + StandardFont + panelBytes(1) + emptyPanels(4));
        // The served request is removed, which is why the next print below has no logo.
        QVERIFY(f.main().MemoStatus->lines().isEmpty());
        // The only file dialog was the one from MenuLogo; the print command used the remembered
        // path.
        QVERIFY(f.dialogs.askedOf(ScriptedDialogs::Kind::OpenFile).size() == 1);  // the remembered logo needs no dialog

        printer().clear();
        f.print();
        COMPARE_BYTES(printer().waitForOneJob(), StandardFont + panelBytes(1) + emptyPanels(4));
    }

    void logoCommandWithoutAUsableLogo_data()
    {
        QTest::addColumn<QString>("remembered");  // "" for no logo chosen
        QTest::addColumn<bool>("dialogExpected");
        QTest::newRow("remembered file deleted") << "hapus.png" << false;
        QTest::newRow("remembered path is a folder") << "folder" << false;
        QTest::newRow("none chosen, dialog cancelled") << "" << true;
    }
    void logoCommandWithoutAUsableLogo()
    {
        QFETCH(QString, remembered);
        QFETCH(bool, dialogExpected);
        WindowFixture f;
        f.start();
        if (!remembered.isEmpty()) {
            // "hapus.png" is never created, while "folder" exists as a directory, so each
            // remembered path is unusable in its own way.
            QDir(f.dir.path()).mkdir(QStringLiteral("folder"));
            f.dialogs.answerFile(f.path(remembered));
            f.click(QStringLiteral("MenuLogo"));
        }
        // Cleared so that only dialogs raised by the print command are counted.
        f.dialogs.asked.clear();
        f.click(QStringLiteral("MenuCetakLogoSebelumData"));

        // The bool converts to 0 or 1 dialogs expected.
        QCOMPARE(f.dialogs.askedOf(ScriptedDialogs::Kind::OpenFile).size(), std::size_t(dialogExpected));
        const auto messages = f.dialogs.askedOf(ScriptedDialogs::Kind::Message);
        QCOMPARE(messages.size(), std::size_t(1));
        QCOMPARE(messages[0].title, QStringLiteral("Peringatan"));
        QCOMPARE(messages[0].text, QStringLiteral("File logo tidak ada atau belum ditentukan"));
        QCOMPARE(messages[0].messageKind, MessageKind::Information);
        QCOMPARE(messages[0].buttons, MessageButtons::Ok);
        // No job arrives within 1.5 s, and no logo request is left waiting.
        QVERIFY(!printer().waitForJobs(1, 1500));
        QVERIFY(f.main().MemoStatus->lines().isEmpty());
    }

    void unknownPrinterSendsNothing()
    {
        // The param file names the printer "Hilang", and the print must report it by that name.
        WindowFixture f(crlfText(paramLines(QStringLiteral("Hilang"))));
        f.start();
        const QString logo = blackPicture(f);
        f.dialogs.answerFile(logo);
        f.click(QStringLiteral("MenuCetakLogoSebelumData"));

        QCOMPARE(f.dialogs.errors().size(), 1);
        QVERIFY2(f.dialogs.errors()[0].contains(QStringLiteral("\"Hilang\"")), qPrintable(f.dialogs.errors()[0]));
        QVERIFY(!printer().waitForJobs(1, 1500));
        // The request waits: the status memo still holds the ADDLOGO line and the logo path.
        QCOMPARE(f.main().MemoStatus->lines(), QStringList({"ADDLOGO", logo}));  // the request waits
    }

    // An error inside the open document cancels the whole job: nothing of it
    // reaches the printer, the logo request stays and the next print uses it.
    void errorMidJobCancelsItAndKeepsTheLogoRequest()
    {
        WindowFixture f;
        f.start();
        ReceiptDocument doc;
        doc.panelTexts[0] = QStringLiteral("Struk 1");
        // The spacing text "abc" is loaded into edSpasiBaris and is later named by the print's
        // error.
        doc.spacingLine = QStringLiteral("abc");
        saveDocument(f.path(QStringLiteral("spasi.zqk")), doc);
        f.dialogs.answerFile(f.path(QStringLiteral("spasi.zqk")));
        f.click(QStringLiteral("MenuBuka"));
        QCOMPARE(f.main().edSpasiBaris->text(), QStringLiteral("abc"));

        const QString logo = blackPicture(f);
        f.dialogs.answerFile(logo);
        f.click(QStringLiteral("MenuCetakLogoSebelumData"));
        QCOMPARE(f.dialogs.errors().size(), 1);
        QVERIFY2(f.dialogs.errors()[0].contains(QStringLiteral("abc")), qPrintable(f.dialogs.errors()[0]));
        QCOMPARE(f.main().MemoStatus->lines(), QStringList({"ADDLOGO", logo}));
        QVERIFY(!printer().waitForJobs(1, 2000));
        // No active job remains in the spooler, so the job was cancelled rather than held.
        QVERIFY(spoolerJobs(nullptr, CUPS_WHICHJOBS_ACTIVE).empty());

        // Choosing 60-dot spacing replaces "abc", so this print succeeds and must begin with the
        // logo that waited.
        f.click(QStringLiteral("MenuBarisSpasi60"));
        f.print();
        QVERIFY(printer().waitForJobs(1));
        // Waiting for a second job checks that the cancelled one does not come out later.
        QVERIFY(!printer().waitForJobs(2, 1500));  // the cancelled job never comes out
        const QByteArray job = printer().jobs().front();
        QVERIFY2(job.startsWith(hexBytes("1B 40") + TssESCPosPrintBitmap().RenderBitmap(logo)), qPrintable(hexDump(job)));
        QVERIFY(f.main().MemoStatus->lines().isEmpty());
    }

    void unreadablePictureCancelsTheJob()
    {
        WindowFixture f;
        f.start();
        const QString broken = f.path(QStringLiteral("rusak.png"));
        // A .png name whose content is plain text, so the picture cannot be read.
        writeBytes(broken, "bukan gambar");
        // The panel text refers to the file through the FILEIMG marker, and the error must name
        // its path.
        f.memo(1)->setPlainText(QStringLiteral("Toko\n[FILEIMG]%1[ENDIMG]").arg(broken));
        f.print();

        QCOMPARE(f.dialogs.errors().size(), 1);
        QVERIFY2(f.dialogs.errors()[0].contains(broken), qPrintable(f.dialogs.errors()[0]));
        QVERIFY(!printer().waitForJobs(1, 2000));
        QVERIFY(spoolerJobs(nullptr, CUPS_WHICHJOBS_ACTIVE).empty());
    }

private:
    static void fillAllPanels(WindowFixture& f)
    {
        for (int n = 1; n <= 15; ++n) {
            f.memo(n)->setPlainText(textOf(n));
            setPanelFlags(f.panel(n), flagsOf(n));
        }
    }
    static QString blackPicture(WindowFixture& f)
    {
        // A 9 by 3 all-black image saved as logo.png in the fixture's folder.
        QImage image(9, 3, QImage::Format_RGB32);
        image.fill(Qt::black);
        const QString path = f.path(QStringLiteral("logo.png"));
        image.save(path);
        return path;
    }
    // Empty panels print only their prologue and reset.
    static QByteArray emptyPanels(int count)
    {
        QByteArray bytes;
        for (int i = 0; i < count; ++i) {
            MemoryOutput out;
            // Empty lines and default options, repeated count times and concatenated.
            composePanel({}, {}, out);
            bytes += out.all;
        }
        return bytes;
    }

};

// Creates the application object and runs every private slot of WindowPrintTest.
QTEST_MAIN(WindowPrintTest)
#include "test_window_print.moc"

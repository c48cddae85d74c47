// The window and the command line print the same receipt: a saved document
// opened in the program and printed with "Cetak" (or with its logo) reaches
// the queue with exactly the bytes `tolvane-cli job` writes for it. And a very
// large panel prints whole through the window.
#include "compare_bytes.h"
#include "documents/document_files.h"
#include "form_main.h"
#include "form_panel_plus.h"
#include "window_test.h"

#include <QCheckBox>
#include <QImage>
#include <QProcess>
#include <QPushButton>

namespace {

// A document that uses every feature a print reads.
ReceiptDocument richDocument(const QString& folder)
{
    QImage picture(20, 30, QImage::Format_RGB32);
    picture.fill(Qt::black);
    picture.save(folder + QStringLiteral("/gambar.png"));
    QImage logo(50, 26, QImage::Format_RGB32);
    logo.fill(Qt::white);
    logo.save(folder + QStringLiteral("/logo.bmp"));

    ReceiptDocument doc;
    for (int n = 1; n <= PanelCount; ++n) {
        doc.panelTexts[n - 1] = QStringLiteral("Panel %1 ~ ^\r\n\r\n[BOLD]Rp %2.000[ENDBO] é").arg(n).arg(n * 7);
        doc.flags[n - 1] = {n % 2 == 0, n % 3 == 0, n % 5 == 0, n % 7 == 0, n % 4 == 0};
    }
    doc.panelTexts[1] = QStringLiteral("[FILEIMG]gambar.png[ENDIMG]di bawah gambar\r\n[FILEIMG]hilang.png[ENDIMG]");
    doc.panelTexts[2] = QStringLiteral("[BAREAN13]123456789012[ENDBAR]\r\n[BAR39]AB12[ENDBAR]");
    doc.autoCut = true;
    doc.spacingLine = QStringLiteral("24");
    doc.logoCaption = QStringLiteral("Logo=") + folder + QStringLiteral("/logo.bmp");
    return doc;
}

}  // namespace

class WindowCliTest : public WindowTest {
    Q_OBJECT

private slots:
    void windowAndCommandLineSendTheSameBytes_data()
    {
        QTest::addColumn<bool>("withLogo");
        QTest::newRow("Cetak") << false;
        QTest::newRow("Cetak Data (RAW) dengan Logo") << true;
    }
    void windowAndCommandLineSendTheSameBytes()
    {
        QFETCH(bool, withLogo);
        WindowFixture f;
        const QString document = f.path(QStringLiteral("struk.zqk"));
        saveDocument(document, richDocument(f.dir.path()));

        f.start();
        f.dialogs.answerFile(document);
        f.click(QStringLiteral("MenuBuka"));
        f.click(QStringLiteral("MenuPanel4"));  // hide 4, show 6 and 7
        f.click(QStringLiteral("MenuPanel6"));
        f.click(QStringLiteral("MenuPanel7"));
        f.click(QStringLiteral("MenuItem3"));   // the extra panels print too
        if (withLogo)
            f.click(QStringLiteral("MenuCetakLogoSebelumData"));
        else
            f.print();
        QVERIFY2(f.dialogs.errors().isEmpty(), qPrintable(f.dialogs.errors().join('\n')));
        const QByteArray fromWindow = printer().waitForOneJob();
        QVERIFY(!fromWindow.isEmpty());

        QStringList arguments = {QStringLiteral("job"), document, QStringLiteral("--panels"), QStringLiteral("5-7"),
                                 QStringLiteral("--extra")};
        if (withLogo) arguments << QStringLiteral("--with-logo");
        QProcess cli;
        cli.setWorkingDirectory(f.dir.path());
        cli.start(QStringLiteral(TOLVANE_CLI), arguments);
        QVERIFY(cli.waitForFinished(60000));
        QCOMPARE(cli.exitCode(), 0);
        const QByteArray fromCli = cli.readAllStandardOutput();
        COMPARE_BYTES(fromCli, fromWindow);
        f.plus().close();
    }

    // A panel of 100,000 lines goes out whole, as the composer writes it.
    void hugePanelPrintsWhole()
    {
        WindowFixture f;
        f.start();
        QStringList lines;
        for (int i = 0; i < 100000; ++i) lines << QStringLiteral("baris %1 ~").arg(i);
        f.memo(1)->setPlainText(lines.join('\n'));
        f.print();

        MemoryOutput expected;
        expected.write(QByteArray("\x1B\x21\x00", 3));
        composePanel({lines, {}}, {}, expected);
        composePanel({{}, {}}, {}, expected);
        composePanel({{}, {}}, {}, expected);
        composePanel({{}, {}}, {}, expected);
        composePanel({{}, {}}, {}, expected);
        const QByteArray printed = printer().waitForOneJob(120000);
        QCOMPARE(printed.size(), expected.all.size());
        QVERIFY(printed == expected.all);
    }
};

QTEST_MAIN(WindowCliTest)
#include "test_window_cli.moc"

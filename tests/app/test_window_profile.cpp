// The window prints with the settings of its printer (the one MenuPrinter
// names): its character table and paper, and a QR code that cannot print
// stops the whole receipt before the spooler sees any of it.
#include "hex.h"
#include "documents/printer_settings.h"
#include "escpos/receipt.h"
#include "window_test.h"

#include <QPushButton>

class WindowProfileTest : public WindowTest {
    Q_OBJECT

private slots:
    void printsInThePrintersTable()
    {
        WindowFixture f;  // the settings file lives in the fixture's folder
        savePrinterSettings(QStringLiteral("Kasir"), {{PaperDots80mm, CodePage::Cp858, false}, StatusReplies::Unknown});
        f.start();
        f.memo(1)->setPlainText(QString::fromUtf8("Café €\n[QR]ABC[ENDQR]"));
        f.print();

        Receipt expected;
        expected.panels = {{{QString::fromUtf8("Café €"), "[QR]ABC[ENDQR]"}, {}, 1}, {{}, {}, 2}, {{}, {}, 3},
                           {{}, {}, 4}, {{}, {}, 5}};
        expected.profile = {PaperDots80mm, CodePage::Cp858, false};
        const QByteArray printed = printer().waitForOneJob();
        QCOMPARE(hexDump(printed), hexDump(receiptBytes(expected)));
        QVERIFY(printed.contains(hexBytes("1B 74 13 1B 61 00 1B 33 3C 43 61 66 82 20 D5 0D 0A")));
        QVERIFY(f.dialogs.errors().empty());
    }

    void qrisWithAWrongCrcPrintsNothing()
    {
        WindowFixture f;
        f.start();
        f.memo(1)->setPlainText(QStringLiteral("Toko"));
        f.memo(2)->setPlainText(QStringLiteral("Bayar:\n[QR]00020101021263040000[ENDQR]"));
        f.print();
        QCOMPARE(f.dialogs.errors().size(), 1);
        const QString error = f.dialogs.errors()[0];
        QVERIFY2(error.contains(QStringLiteral("panel 2, baris 2")) && error.contains(QStringLiteral("seharusnya")),
                 qPrintable(error));
        QVERIFY(!printer().waitForJobs(1, 3000));
    }
};

// The settings folder is chosen before the application exists: the toolkit
// looks it up once per process.
int main(int argc, char** argv)
{
    PrivateFolders folders;
    QApplication app(argc, argv);
    WindowProfileTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_window_profile.moc"

// The usual counter PC has a 1366x768 screen: under a real window manager
// (with_window_manager.sh with TOLVANE_SCREEN), Pratinjau opens beside the
// main window without covering its style boxes or the Cetak button, and its
// warnings stay on the screen.
#include "form_pratinjau.h"
#include "window_test.h"
#include "documents/printer_settings.h"
#include "escpos/paper.h"

#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScreen>

namespace {

QRect onScreen(const QWidget* widget) { return QRect(widget->mapToGlobal(QPoint()), widget->size()); }

}  // namespace

class CounterScreenTest : public WindowTest {
    Q_OBJECT

public:
    CounterScreenTest() : WindowTest(NoQueues) {}

private slots:
    void pratinjauFitsBesideTheMainWindow()
    {
        WindowFixture f;  // the settings file lives in the fixture's folder
        PrinterSettings wide;
        wide.profile.paperDots = PaperDots80mm;
        savePrinterSettings(QStringLiteral("Kasir"), wide);
        f.start();
        TFormMain& main = f.main();
        QCOMPARE(main.screen()->geometry().size(), QSize(1366, 768));
        const QRect available = main.screen()->availableGeometry();
        // Where a cashier may have left it: too far right for both to fit.
        main.move(available.left() + 300, available.top());
        QTRY_COMPARE(main.frameGeometry().left(), available.left() + 300);
        f.memo(1)->setPlainText(QString(50, u'x') + QStringLiteral("\n[BAREAN8]1[ENDBAR]"));

        f.click(QStringLiteral("MenuPratinjau"));
        TFormPratinjau* preview = main.FormPratinjau;
        QVERIFY(QTest::qWaitForWindowExposed(preview));
        QTRY_COMPARE(main.frameGeometry().left(), available.left());
        QTRY_VERIFY2(available.contains(preview->frameGeometry()),
                     qPrintable(QStringLiteral("%1,%2 %3x%4").arg(preview->frameGeometry().x()).arg(preview->frameGeometry().y())
                                    .arg(preview->frameGeometry().width()).arg(preview->frameGeometry().height())));
        const QRect frame = preview->frameGeometry();
        QVERIFY(!frame.intersects(main.frameGeometry()));
        QVERIFY(frame.right() >= available.right() - 1);  // the rest of the width
        QVERIFY(frame.height() >= available.height() - 2);  // and the whole height

        // 80 mm paper at 100 % fits across without scrolling sideways.
        QCOMPARE(preview->paperDots(), PaperDots80mm);
        QVERIFY(!preview->scrollKertas->horizontalScrollBar()->isVisible());

        // Nothing of the main window's panels is covered, nor the Cetak button.
        QVERIFY(!frame.intersects(onScreen(main.BitBtn1)));
        QVERIFY(!frame.intersects(onScreen(main.panel(1).container)));

        // The warnings list shows its lines on the screen.
        QTRY_COMPARE(preview->lstPeringatan->count(), 3);
        QVERIFY(preview->lstPeringatan->isVisible());
        const QRect list = onScreen(preview->lstPeringatan);
        QVERIFY(available.contains(list));
        QVERIFY(list.height() >= 2 * preview->lstPeringatan->fontMetrics().lineSpacing());
        preview->close();
        main.hide();
    }
};

QTEST_MAIN(CounterScreenTest)
#include "test_counter_screen.moc"

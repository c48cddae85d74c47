// The main window under a real window manager (with_window_manager.sh), where
// windows are activated and focused as on a counter: the printer dialog
// opened on the printer in use keeps it when "Pilih" is pressed untouched,
// even though the list, focused first, makes its first queue current.
#include "fake_receipt_printer.h"
#include "form_main.h"
#include "form_pilih_printer.h"
#include "printer_settings_editor.h"
#include "real_dialogs.h"
#include "window_test.h"

#include "documents/printer_settings.h"
#include "file_fixtures.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {

QPushButton* button(TFormPilihPrinter& dialog, const QString& caption)
{
    for (QAbstractButton* b : dialog.Tombol->buttons())
        if (b->text() == caption) return static_cast<QPushButton*>(b);
    qFatal("no button %s", qPrintable(caption));
}

}  // namespace

class BusyWindowTest : public WindowTest {
    Q_OBJECT

private slots:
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

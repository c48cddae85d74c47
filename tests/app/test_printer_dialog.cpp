// The printer dialog "Silahkan Pilih Printer" with a private CUPS scheduler
// and fake network receipt printers: what it lists, what it says with no
// printer at all, "Tes" in words (with the printer's own name for itself)
// and the test receipt's bytes, and what a choice writes into param.cfg and
// the settings file.
#include "capture_printer.h"
#include "fake_receipt_printer.h"
#include "form_main.h"
#include "form_pilih_printer.h"
#include "printer_dialog_button.h"
#include "printer_settings_editor.h"
#include "escpos/raw_pages.h"
#include "window_test.h"

#include "documents/printer_settings.h"
#include "file_fixtures.h"
#include "hex.h"
#include "tolvane_error.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QTimer>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QSettings>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <functional>
#include <memory>

namespace {

// Runs ACT on the next modal dialog as soon as it shows.
void onNextModal(const std::function<void(QWidget*)>& act)
{
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        act(modal);
    });
    timer->start();
}

QStringList listedNames(const TFormPilihPrinter& dialog)
{
    QStringList names;
    for (int i = 0; i < dialog.ListPrinter->count(); ++i)
        names << dialog.ListPrinter->item(i)->data(Qt::UserRole).toString();
    return names;
}

void selectListed(TFormPilihPrinter& dialog, const QString& name)
{
    for (int i = 0; i < dialog.ListPrinter->count(); ++i)
        if (dialog.ListPrinter->item(i)->data(Qt::UserRole).toString() == name)
            dialog.ListPrinter->setCurrentRow(i);
}

void typeAddress(TFormPilihPrinter& dialog, const QString& address)
{
    dialog.edAlamat->clear();
    QTest::keyClicks(dialog.edAlamat, address);
}


}  // namespace

class PrinterDialogTest : public WindowTest {
    Q_OBJECT

public:
    PrinterDialogTest() : WindowTest(NoQueues) {}

protected:
    void setUpTestCase() override { capture_ = std::make_unique<CapturePrinter>(); }
    void tearDown() override
    {
        for (const char* queue : {"Dapur", "Kasir", "Kantor"}) {
            try {
                cups().removeQueue(QLatin1String(queue));
            } catch (const std::runtime_error&) {
            }
        }
    }

private slots:
    // With no printer at all the dialog explains how to connect one instead
    // of an empty list, and "Pilih" with nothing chosen keeps it open.
    void noPrinterExplainsHowToConnectOne()
    {
        WindowFixture f;
        TFormPilihPrinter dialog(listPrinters(), QString());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(!dialog.ListPrinter->isVisible());
        QVERIFY(dialog.LabelTanpaPrinter->isVisible());
        const QString text = dialog.LabelTanpaPrinter->text();
        QVERIFY(text.startsWith(QStringLiteral("Belum ada printer yang terpasang.")));
        for (const char* way : {"Printer USB", "Printer jaringan", "CUPS"}) QVERIFY2(text.contains(way), way);
        QVERIFY(dialog.edAlamat->isVisible());
        QVERIFY(!dialog.GroupSeting->isEnabled());

        QTest::mouseClick(button(dialog, QStringLiteral("Pilih")), Qt::LeftButton);
        QCOMPARE(f.dialogs.errors().size(), 1);
        QVERIFY(f.dialogs.errors()[0].startsWith(QStringLiteral("Belum ada printer yang dipilih.")));
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        dialog.close();
    }

    // Through the window: the real dialog lists the queues, the default first,
    // with the menu's printer selected. Cancel changes nothing; a typed
    // address is stored with its port, its settings in the settings file.
    void choiceLandsInParamAndSettings()
    {
        cups().addRawQueue(QStringLiteral("Dapur"), capture_->port());
        cups().addRawQueue(QStringLiteral("Kasir"), capture_->port());
        cups().setDefault(QStringLiteral("Kasir"));
        WindowFixture f(crlfText(paramLines(QStringLiteral("Dapur"))));
        f.start();
        const QByteArray param = readBytes(f.paramPath());
        Dialogs::setProvider(nullptr);  // the real dialog

        QStringList listed;
        QString selected;
        onNextModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<TFormPilihPrinter*>(modal);
            QVERIFY(dialog);
            QCOMPARE(dialog->objectName(), QStringLiteral("PrintDialog1"));
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Silahkan Pilih Printer"));
            listed = listedNames(*dialog);
            selected = dialog->chosenName();
            QTest::mouseClick(button(*dialog, QStringLiteral("Batal")), Qt::LeftButton);
        });
        f.click(QStringLiteral("MenuPrinter"));
        QCOMPARE(listed, (QStringList{QStringLiteral("Kasir"), QStringLiteral("Dapur")}));
        QCOMPARE(selected, QStringLiteral("Dapur"));
        QCOMPARE(readBytes(f.paramPath()), param);
        QCOMPARE(f.main().MenuPrinter->text(), QStringLiteral("Printer=Dapur"));

        onNextModal([&](QWidget* modal) {
            auto& dialog = *qobject_cast<TFormPilihPrinter*>(modal);
            typeAddress(dialog, QStringLiteral("127.0.0.1"));
            QVERIFY(dialog.ListPrinter->selectedItems().isEmpty());
            dialog.Seting->row(QStringLiteral("cbLebarKertas"))->setCurrentText(QStringLiteral("80 mm (576 titik)"));
            dialog.Seting->row(QStringLiteral("cbStatusPrinter"))->setCurrentText(QStringLiteral("Tidak, jangan tanya"));
            dialog.Seting->row(QStringLiteral("cbKodeKarakter"))->setCurrentText(QStringLiteral("CP858 (Eropa, dengan €)"));
            dialog.Seting->row(QStringLiteral("cbQrGambar"))->setCurrentText(QStringLiteral("Ya, kirim QR sebagai gambar"));
            QTest::mouseClick(button(dialog, QStringLiteral("Pilih")), Qt::LeftButton);
        });
        f.click(QStringLiteral("MenuPrinter"));
        Dialogs::setProvider(&f.dialogs);

        const QString network = QStringLiteral("socket://127.0.0.1:9100");
        QCOMPARE(readBytes(f.paramPath()), crlfText(paramLines(network)));
        QCOMPARE(f.main().MenuPrinter->text(), QStringLiteral("Printer=") + network);
        const PrinterSettings saved = loadPrinterSettings(network);
        QCOMPARE(saved.profile.paperDots, PaperDots80mm);
        QVERIFY(saved.statusReplies == StatusReplies::Off);
        QVERIFY(saved.profile.codePage == CodePage::Cp858);
        QVERIFY(saved.profile.qrAsImage);
        QCOMPARE(loadPrinterSettings(QStringLiteral("Dapur")), PrinterSettings{});
        QVERIFY(QFile::exists(f.folders.settings() + QStringLiteral("/tolvane/tolvane.ini")));
        QVERIFY(!readBytes(f.paramPath()).contains("576"));
    }

    // The settings rows follow the printer chosen in the dialog, and the
    // choice carries what the cashier set there.
    void settingsFollowTheChosenPrinter()
    {
        cups().addRawQueue(QStringLiteral("Dapur"), capture_->port());
        cups().addRawQueue(QStringLiteral("Kasir"), capture_->port());
        WindowFixture f;
        PrinterSettings wide;
        wide.profile.paperDots = PaperDots80mm;
        wide.statusReplies = StatusReplies::Answers;
        savePrinterSettings(QStringLiteral("Kasir"), wide);

        TFormPilihPrinter dialog(listPrinters(), QStringLiteral("Kasir"));
        QComboBox* paper = dialog.Seting->row(QStringLiteral("cbLebarKertas"));
        QComboBox* status = dialog.Seting->row(QStringLiteral("cbStatusPrinter"));
        QCOMPARE(paper->currentText(), QStringLiteral("80 mm (576 titik)"));
        QCOMPARE(status->currentText(), QStringLiteral("Ya, printer menjawab"));
        QVERIFY(dialog.GroupSeting->title().endsWith(QStringLiteral("Kasir")));

        selectListed(dialog, QStringLiteral("Dapur"));
        QCOMPARE(paper->currentText(), QStringLiteral("58 mm (384 titik)"));
        QCOMPARE(status->currentText(), QStringLiteral("Otomatis (belum pernah menjawab)"));
        status->setCurrentText(QStringLiteral("Tidak, jangan tanya"));
        const PrinterChoice choice = dialog.choice();
        QCOMPARE(choice.name, QStringLiteral("Dapur"));
        QCOMPARE(choice.settings.profile.paperDots, PaperDots58mm);
        QVERIFY(choice.settings.statusReplies == StatusReplies::Off);

        typeAddress(dialog, QStringLiteral("127.0.0.1:9101"));
        QCOMPARE(dialog.chosenName(), QStringLiteral("socket://127.0.0.1:9101"));
        QVERIFY(dialog.ListPrinter->selectedItems().isEmpty());
        typeAddress(dialog, QStringLiteral("socket://"));
        QCOMPARE(f.dialogs.errors().size(), 0);  // typing is not an error yet
        QTest::mouseClick(button(dialog, QStringLiteral("Pilih")), Qt::LeftButton);
        QCOMPARE(f.dialogs.errors().size(), 1);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    // A device path, typed in its own field or where the address goes, is a
    // device: the printer devices whether or not they exist now, any other
    // character device, nothing else.
    void devicePathsAreDevices()
    {
        WindowFixture f;
        FakeReceiptPrinter pty(FakeReceiptPrinter::State::Ready, FakeReceiptPrinter::Link::PseudoTerminal);
        const QString file = f.path(QStringLiteral("bukan-perangkat"));
        writeBytes(file, "x");
        struct Case {
            QString typed;
            QString chosen;  // empty: refused
        };
        const Case cases[] = {
            {pty.name(), pty.name()},
            {QStringLiteral(" /dev/ttyUSB7 "), QStringLiteral("/dev/ttyUSB7")},
            {QStringLiteral("/dev/ttyACM0"), QStringLiteral("/dev/ttyACM0")},
            {QStringLiteral("/dev/rfcomm1"), QStringLiteral("/dev/rfcomm1")},
            {QStringLiteral("/dev/usb/lp3"), QStringLiteral("/dev/usb/lp3")},
            {QStringLiteral("/dev/null"), QStringLiteral("/dev/null")},
            {file, QString()},
            {QStringLiteral("/dev/ttyUSB"), QString()},
        };
        TFormPilihPrinter dialog({}, QString());
        for (const Case& c : cases) {
            for (QLineEdit* field : {dialog.edPerangkat, dialog.edAlamat}) {
                dialog.edPerangkat->clear();
                dialog.edAlamat->clear();
                QTest::keyClicks(field, c.typed);
                if (c.chosen.isEmpty()) {
                    try {
                        dialog.chosenName();
                        QFAIL(qPrintable(c.typed));
                    } catch (const TolvaneError& e) {
                        QVERIFY2(e.message().startsWith(QStringLiteral("Perangkat \"%1\" bukan printer").arg(c.typed)),
                                 qPrintable(e.message()));
                    }
                } else {
                    QCOMPARE(dialog.chosenName(), c.chosen);
                }
            }
        }
    }

    // The dialog opens on a device in use with its settings, a terminal's
    // line speed among them; the speed chosen is kept as baudRate. A device
    // that is no terminal has no speed.
    void deviceInUseKeepsItsSpeed()
    {
        cups().addRawQueue(QStringLiteral("Kasir"), capture_->port());
        WindowFixture f;
        FakeReceiptPrinter pty(FakeReceiptPrinter::State::Ready, FakeReceiptPrinter::Link::PseudoTerminal);
        PrinterSettings slow;
        slow.serialBaud = 19200;
        savePrinterSettings(pty.name(), slow);

        TFormPilihPrinter dialog(listPrinters(), pty.name());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.edPerangkat->text(), pty.name());
        QVERIFY(dialog.edAlamat->text().isEmpty());
        QVERIFY(dialog.ListPrinter->selectedItems().isEmpty());
        QComboBox* speed = dialog.Seting->row(QStringLiteral("cbKecepatan"));
        QVERIFY(speed->isVisible());
        QStringList speeds;
        for (int i = 0; i < speed->count(); ++i) speeds << speed->itemText(i);
        QCOMPARE(speeds.first(), QStringLiteral("1200 bit/detik"));
        QCOMPARE(speeds.last(), QStringLiteral("115200 bit/detik"));
        QCOMPARE(speeds.size(), 8);
        QCOMPARE(speed->currentText(), QStringLiteral("19200 bit/detik"));
        QCOMPARE(dialog.choice().name, pty.name());
        speed->setCurrentText(QStringLiteral("115200 bit/detik"));
        savePrinterSettings(dialog.choice().name, dialog.choice().settings);
        QCOMPARE(loadPrinterSettings(pty.name()).serialBaud, 115200);

        selectListed(dialog, QStringLiteral("Kasir"));
        QVERIFY(dialog.edPerangkat->text().isEmpty());
        QVERIFY(!speed->isVisible());
        dialog.close();
    }

    // "Tes" says the printer's state in words; a ready printer is offered the
    // test receipt, whose bytes arrive as they are built; one that is not
    // ready, or cannot be reached, gets nothing.
    void testButtonShowsStatusAndPrints_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("words");
        QTest::addColumn<bool>("offered");
        using S = FakeReceiptPrinter::State;
        QTest::newRow("ready") << int(S::Ready) << QStringLiteral("Siap") << true;
        QTest::newRow("near end") << int(S::NearEnd) << QStringLiteral("Kertas hampir habis") << true;
        QTest::newRow("never answers") << int(S::NeverAnswers) << QStringLiteral("tidak diketahui") << true;
        QTest::newRow("paper out") << int(S::PaperOut) << QStringLiteral("Kertas habis") << false;
        QTest::newRow("cover open") << int(S::CoverOpen) << QStringLiteral("Tutup printer terbuka") << false;
        QTest::newRow("offline") << int(S::Offline) << QStringLiteral("Printer offline") << false;
    }
    void testButtonShowsStatusAndPrints()
    {
        QFETCH(int, state);
        QFETCH(QString, words);
        QFETCH(bool, offered);
        FakeReceiptPrinter printer{FakeReceiptPrinter::State(state)};
        WindowFixture f;
        TFormPilihPrinter dialog(listPrinters(), printer.name());
        QCOMPARE(dialog.chosenName(), printer.name());
        f.dialogs.answerMessage(MessageAnswer::Yes);
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        QTest::mouseClick(dialog.BtnTes, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(dialog.BtnTes->isEnabled(), 10000);
        const QDateTime after = QDateTime::currentDateTime().addSecs(1);

        QVERIFY(f.dialogs.errors().isEmpty());
        QVERIFY2(dialog.LabelStatus->text().startsWith(QStringLiteral("Status %1: %2").arg(printer.name(), words)),
                 qPrintable(dialog.LabelStatus->text()));
        const auto questions = f.dialogs.askedOf(ScriptedDialogs::Kind::Message);
        QCOMPARE(questions.size(), std::size_t(offered));
        if (!offered) {
            QTest::qWait(300);
            QVERIFY(printer.jobs().empty());
            return;
        }
        QCOMPARE(questions[0].text, QStringLiteral("Cetak struk tes ke %1?").arg(printer.name()));
        // Sent off the dialog's thread.
        QTRY_VERIFY2(dialog.LabelStatus->text().contains(QStringLiteral("Struk tes terkirim")),
                     qPrintable(dialog.LabelStatus->text()));

        QTRY_COMPARE(printer.jobs().size(), std::size_t(1));
        const QByteArray printed = printer.jobs()[0];
        const auto stamp = QRegularExpression(QStringLiteral("\\d\\d-\\d\\d-\\d{4} \\d\\d:\\d\\d:\\d\\d"))
                               .match(QString::fromLatin1(printed));
        QVERIFY(stamp.hasMatch());
        const QDateTime when = QDateTime::fromString(stamp.captured(), QStringLiteral("dd-MM-yyyy HH:mm:ss"));
        QVERIFY(when >= before && when <= after);
        QCOMPARE(printed, printerTestReceipt(printer.name(), when));
    }

    // An ipp:// printer found to speak IPP stays so through the dialog: "Tes"
    // learns it and "Pilih" keeps it, so that receipts are not probed again;
    // another address has its own (none).
    void ippCheckedSurvivesTheDialogAndNotAnotherAddress()
    {
        cups().addRawQueue(QStringLiteral("Kasir"), capture_->port());
        WindowFixture f;
        const QString ipp = cups().ippUri(QStringLiteral("Kasir"));
        TFormPilihPrinter dialog(listPrinters(), ipp);
        QCOMPARE(dialog.chosenName(), ipp);
        QVERIFY(!dialog.choice().settings.ippChecked);

        f.dialogs.answerMessage(MessageAnswer::No);  // no test receipt
        QTest::mouseClick(dialog.BtnTes, Qt::LeftButton);
        // The printer is asked off the window's thread.
        QTRY_VERIFY2(dialog.LabelStatus->text().startsWith(QStringLiteral("Status ") + ipp), qPrintable(dialog.LabelStatus->text()));
        QVERIFY(dialog.choice().settings.ippChecked);

        PrinterSettings checked;
        checked.ippChecked = true;
        savePrinterSettings(ipp, checked);
        const QString other = QStringLiteral("ipp://127.0.0.1:%1/ipp/print").arg(freeLoopbackPort());
        typeAddress(dialog, other);
        QCOMPARE(dialog.chosenName(), other);
        QVERIFY(!dialog.choice().settings.ippChecked);
        typeAddress(dialog, ipp);
        QVERIFY(dialog.choice().settings.ippChecked);
    }

    // "Pilih" on an ipp:// printer probes it once, off the window's thread: a
    // plain receipt printer behind the address is refused in the status line
    // and never sees more than DLE EOT 1; an IPP printer is chosen with
    // ippChecked saved in its settings, so its first receipt is not probed,
    // but only once it answered in IPP.
    void choosingAnIppPrinterProbesIt()
    {
        WindowFixture f;
        FakeReceiptPrinter raw(FakeReceiptPrinter::State::Ready);
        const QString rawIpp = QStringLiteral("ipp://127.0.0.1:%1/ipp/print").arg(raw.port());
        {
            TFormPilihPrinter dialog(listPrinters(), QString());
            typeAddress(dialog, rawIpp);
            QPushButton* choose = button(dialog, QStringLiteral("Pilih"));
            QTest::mouseClick(choose, Qt::LeftButton);
            // The click came back before the printer's answer.
            QCOMPARE(dialog.LabelStatus->text(), QStringLiteral("Memeriksa printer %1…").arg(rawIpp));
            QVERIFY(!choose->isEnabled());
            QTRY_COMPARE(dialog.LabelStatus->text(),
                         QStringLiteral("\"%1\" bukan printer IPP (printer struk jaringan biasa: pakai socket://127.0.0.1:%2)")
                             .arg(rawIpp)
                             .arg(raw.port()));
            QVERIFY(choose->isEnabled());
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
            QVERIFY(f.dialogs.errors().isEmpty());
        }
        QVERIFY(raw.waitForConnections(1));
        for (const QByteArray& connection : raw.connections()) QCOMPARE(connection, QByteArray("\x10\x04\x01", 3));
        QVERIFY(raw.jobs().empty());
        QVERIFY(!loadPrinterSettings(rawIpp).ippChecked);

        // A receipt printer that is busy or never answers status takes the
        // connection and says nothing: it is chosen, but not taken for IPP
        // on that alone, so its first receipt is probed again.
        FakeReceiptPrinter silent(FakeReceiptPrinter::State::NeverAnswers);
        const QString silentIpp = QStringLiteral("ipp://127.0.0.1:%1/").arg(silent.port());
        {
            TFormPilihPrinter dialog(listPrinters(), QString());
            typeAddress(dialog, silentIpp);
            QTest::mouseClick(button(dialog, QStringLiteral("Pilih")), Qt::LeftButton);
            QTRY_COMPARE_WITH_TIMEOUT(dialog.result(), int(QDialog::Accepted), 10000);
            QCOMPARE(dialog.choice().name, silentIpp);
            QVERIFY(!dialog.choice().settings.ippChecked);
            QVERIFY(f.dialogs.errors().isEmpty());
        }

        cups().addRawQueue(QStringLiteral("Kasir"), capture_->port());
        const QString ipp = cups().ippUri(QStringLiteral("Kasir"));
        f.start();
        Dialogs::setProvider(nullptr);  // the real dialog
        onNextModal([&](QWidget* modal) {
            auto& dialog = *qobject_cast<TFormPilihPrinter*>(modal);
            typeAddress(dialog, ipp);
            QVERIFY(!dialog.choice().settings.ippChecked);
            QTest::mouseClick(button(dialog, QStringLiteral("Pilih")), Qt::LeftButton);
        });
        f.click(QStringLiteral("MenuPrinter"));
        Dialogs::setProvider(&f.dialogs);
        QCOMPARE(f.main().MenuPrinter->text(), QStringLiteral("Printer=") + ipp);
        QVERIFY(loadPrinterSettings(ipp).ippChecked);
    }

    // A page queue is listed as one, its paper in words, and "Pilih" refuses
    // it; a receipt printer beside it is chosen as ever. The drawer's pins
    // say what they are.
    void pageQueueIsMarkedAndRefused()
    {
        cups().addPageQueue(QStringLiteral("Kantor"), capture_->port());
        cups().addRawQueue(QStringLiteral("Kasir"), capture_->port());
        WindowFixture f;
        TFormPilihPrinter dialog(listPrinters(), QString());
        QStringList texts;
        for (int i = 0; i < dialog.ListPrinter->count(); ++i) texts << dialog.ListPrinter->item(i)->text();
        QCOMPARE(texts.filter(QStringLiteral("Kantor — ")).size(), 1);
        QVERIFY2(texts.filter(QStringLiteral("Kantor — "))[0].endsWith(QStringLiteral(", kertas A4 — printer halaman — tidak untuk struk")),
                 qPrintable(texts.join('\n')));
        QCOMPARE(texts.filter(QStringLiteral("printer halaman")).size(), 1);

        selectListed(dialog, QStringLiteral("Kantor"));
        QTest::mouseClick(button(dialog, QStringLiteral("Pilih")), Qt::LeftButton);
        QCOMPARE(f.dialogs.errors(), QStringList{QStringLiteral("Printer \"Kantor\" adalah printer halaman (kertas A4), "
                                                                "bukan printer struk; pilih printer struk.")});
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        selectListed(dialog, QStringLiteral("Kasir"));
        QTest::mouseClick(button(dialog, QStringLiteral("Pilih")), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.chosenName(), QStringLiteral("Kasir"));

        const QComboBox* pins = dialog.Seting->row(QStringLiteral("cbLaciUang"));
        QStringList pinTexts;
        for (int i = 0; i < pins->count(); ++i) pinTexts << pins->itemText(i);
        QCOMPARE(pinTexts, (QStringList{QStringLiteral("Tidak ada"), QStringLiteral("Pin 2 — kebanyakan laci"),
                                        QStringLiteral("Pin 5 — laci kedua, atau bila pin 2 tidak membuka")}));
        QVERIFY(pins->toolTip().contains(QStringLiteral("colokan laci")));
    }

    // A printer that cannot be reached is said in the dialog, naming it, and
    // no test receipt is offered.
    void testButtonOnAnUnreachablePrinter()
    {
        WindowFixture f;
        const QString name = QStringLiteral("socket://127.0.0.1:%1").arg(freeLoopbackPort());
        TFormPilihPrinter dialog(listPrinters(), name);
        QTest::mouseClick(dialog.BtnTes, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(dialog.BtnTes->isEnabled(), 10000);
        QVERIFY2(dialog.LabelStatus->text().contains(name), qPrintable(dialog.LabelStatus->text()));
        QVERIFY(f.dialogs.asked.empty());
    }

    // "Tes" also asks a two-way printer who it is, off the window's thread:
    // one that answers is named under its status and kept in its settings,
    // replacing what another printer at its place said; a silent one is named
    // nowhere and leaves its settings as they were.
    void testButtonNamesThePrinter_data()
    {
        QTest::addColumn<int>("link");
        QTest::addColumn<bool>("answers");
        QTest::addColumn<QByteArray>("maker");
        QTest::addColumn<QByteArray>("model");
        QTest::addColumn<QString>("words");
        QTest::addColumn<QStringList>("kept");  // modelId, maker, model afterwards
        using L = FakeReceiptPrinter::Link;
        const QStringList before{"7", "OLD", "OLD-1"};
        QTest::newRow("network printer answers")
            << int(L::Socket) << true << QByteArray("EPSON") << QByteArray("TM-T82X")
            << QStringLiteral("\nPrinter: EPSON TM-T82X") << QStringList{"32", "EPSON", "TM-T82X"};
        QTest::newRow("device printer answers")
            << int(L::PseudoTerminal) << true << QByteArray("EPSON") << QByteArray("TM-T82X")
            << QStringLiteral("\nPrinter: EPSON TM-T82X") << QStringList{"32", "EPSON", "TM-T82X"};
        QTest::newRow("only its model id") << int(L::Socket) << true << QByteArray() << QByteArray() << QString()
                                           << QStringList{"32", "", ""};
        QTest::newRow("silent") << int(L::Socket) << false << QByteArray() << QByteArray() << QString() << before;
    }
    void testButtonNamesThePrinter()
    {
        QFETCH(int, link);
        QFETCH(bool, answers);
        QFETCH(QByteArray, maker);
        QFETCH(QByteArray, model);
        QFETCH(QString, words);
        QFETCH(QStringList, kept);
        FakeReceiptPrinter printer{FakeReceiptPrinter::State::Ready, FakeReceiptPrinter::Link(link)};
        if (answers) printer.setIdentity(0x20, maker, model);
        WindowFixture f;
        auto keys = [&] {
            QSettings file(printerSettingsPath(), QSettings::IniFormat);
            file.beginGroup(printerSettingsGroup(printer.name()));
            return QStringList{file.value(QStringLiteral("modelId")).toString(), file.value(QStringLiteral("maker")).toString(),
                               file.value(QStringLiteral("model")).toString()};
        };
        {
            QSettings file(printerSettingsPath(), QSettings::IniFormat);
            file.beginGroup(printerSettingsGroup(printer.name()));
            file.setValue(QStringLiteral("modelId"), 7);
            file.setValue(QStringLiteral("maker"), QStringLiteral("OLD"));
            file.setValue(QStringLiteral("model"), QStringLiteral("OLD-1"));
        }
        TFormPilihPrinter dialog(listPrinters(), printer.name());
        f.dialogs.answerMessage(MessageAnswer::No);
        QTest::mouseClick(dialog.BtnTes, Qt::LeftButton);
        // The click returned while the printer is still being asked.
        QVERIFY(!dialog.BtnTes->isEnabled());
        QVERIFY2(dialog.LabelStatus->text().startsWith(QStringLiteral("Menanyai printer")),
                 qPrintable(dialog.LabelStatus->text()));
        QTRY_VERIFY_WITH_TIMEOUT(dialog.BtnTes->isEnabled(), 10000);

        QCOMPARE(dialog.LabelStatus->text(), QStringLiteral("Status %1: Siap").arg(printer.name()) + words);
        QCOMPARE(keys(), kept);
        // The test receipt is still offered, and asking printed nothing.
        QCOMPARE(f.dialogs.askedOf(ScriptedDialogs::Kind::Message).size(), std::size_t(1));
        QVERIFY(printer.jobs().empty());
        QVERIFY(f.dialogs.errors().isEmpty());
    }

    // "Simpan logo di printer" sends the logo under "TL" with a test print and
    // keeps it only when the cashier saw it print; "Hapus logo di printer"
    // deletes that one key and forgets it.
    void storeAndDeleteTheLogoInThePrinter()
    {
        FakeReceiptPrinter printer{FakeReceiptPrinter::State::Ready};
        WindowFixture f;
        const QString logo = f.dir.filePath(QStringLiteral("logo.png"));
        QImage picture(10, 3, QImage::Format_RGB32);
        const char* rows[] = {"#........#", ".#......#.", "##########"};
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 10; ++x) picture.setPixel(x, y, rows[y][x] == '#' ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
        QVERIFY(picture.save(logo, "PNG"));
        const QByteArray upload = hexBytes("1B 40 1D 28 4C 11 00 30 43 30 54 4C 01 0A 00 03 00 31 80 40 40 80 FF C0"
                                           " 1D 28 4C 06 00 30 45 54 4C 01 01 0D 0A 1B 64 03");
        auto storedKeys = [&] {
            QSettings file(printerSettingsPath(), QSettings::IniFormat);
            file.beginGroup(printerSettingsGroup(printer.name()));
            QStringList keys;
            for (const char* key : {"storedLogoKey", "storedLogoHash", "storedLogoSize", "storedLogoPath"})
                keys << file.value(QLatin1String(key)).toString();
            return keys;
        };

        TFormPilihPrinter dialog(listPrinters(), printer.name());
        QVERIFY2(!dialog.BtnSimpanLogo->isEnabled(), "no logo chosen");
        dialog.setLogo(logo);
        QVERIFY(dialog.BtnSimpanLogo->isEnabled());
        QVERIFY(!dialog.BtnHapusLogo->isEnabled());
        QVERIFY(dialog.LabelLogo->text().contains(QStringLiteral("aus")));

        f.dialogs.answerMessage(MessageAnswer::No);
        QTest::mouseClick(dialog.BtnSimpanLogo, Qt::LeftButton);
        QTRY_COMPARE(printer.jobs().size(), std::size_t(1));
        QCOMPARE(printer.jobs()[0], upload);
        QTRY_COMPARE(f.dialogs.askedOf(ScriptedDialogs::Kind::Message).size(), std::size_t(1));
        QCOMPARE(storedKeys(), QStringList({"", "", "", ""}));
        const auto questions = f.dialogs.askedOf(ScriptedDialogs::Kind::Message);
        QVERIFY2(questions[0].text.contains(QStringLiteral("tercetak")), qPrintable(questions[0].text));

        f.dialogs.answerMessage(MessageAnswer::Yes);
        QTest::qWait(PrintRunner::RepeatGuardMs);  // no double-click
        QTest::mouseClick(dialog.BtnSimpanLogo, Qt::LeftButton);
        QTRY_COMPARE(printer.jobs().size(), std::size_t(2));
        QCOMPARE(printer.jobs()[1], upload);
        const QByteArray sha = QCryptographicHash::hash(readBytes(logo), QCryptographicHash::Sha256).toHex();
        QTRY_COMPARE(storedKeys(), QStringList({"TL", QString::fromLatin1(sha), "10x3", QFileInfo(logo).absoluteFilePath()}));
        QTRY_VERIFY(dialog.BtnHapusLogo->isEnabled());

        QTest::qWait(PrintRunner::RepeatGuardMs);
        QTest::mouseClick(dialog.BtnHapusLogo, Qt::LeftButton);
        QTRY_COMPARE(printer.jobs().size(), std::size_t(3));
        QCOMPARE(printer.jobs()[2], hexBytes("1D 28 4C 04 00 30 42 54 4C"));
        QTRY_COMPARE(storedKeys(), QStringList({"", "", "", ""}));
        QVERIFY(f.dialogs.errors().isEmpty());
    }

    // A printer that stops taking a large logo upload for seconds never holds
    // the dialog: the upload waits for it off the dialog's thread, and the
    // dialog goes on answering meanwhile.
    void aStallingPrinterNeverHoldsTheDialog()
    {
        FakeReceiptPrinter printer{FakeReceiptPrinter::State::Ready};
        printer.setReceiveBuffer(4096);
        printer.stallAfter(9, 3000);  // takes the status requests, then nothing for 3 s
        WindowFixture f;
        const QString logo = f.dir.filePath(QStringLiteral("logo.png"));
        QImage picture(2000, 2304, QImage::Format_RGB32);  // far more than the buffers on the way hold
        picture.fill(Qt::black);
        QVERIFY(picture.save(logo, "PNG"));
        TFormPilihPrinter dialog(listPrinters(), printer.name());
        dialog.setLogo(logo);
        f.dialogs.answerMessage(MessageAnswer::No);

        QElapsedTimer sinceTurn;
        qint64 longestTurnMs = 0;
        QTimer turns;
        turns.setInterval(10);
        QObject::connect(&turns, &QTimer::timeout, [&] {
            longestTurnMs = std::max(longestTurnMs, sinceTurn.restart());
        });
        sinceTurn.start();
        turns.start();
        QTest::mouseClick(dialog.BtnSimpanLogo, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(f.dialogs.askedOf(ScriptedDialogs::Kind::Message).size(), std::size_t(1), 20000);
        turns.stop();
        longestTurnMs = std::max(longestTurnMs, sinceTurn.elapsed());
        QVERIFY2(longestTurnMs < 1000, qPrintable(QStringLiteral("the dialog waited %1 ms").arg(longestTurnMs)));
        QVERIFY(f.dialogs.errors().isEmpty());
    }

private:
    std::unique_ptr<CapturePrinter> capture_;
};

QTEST_MAIN(PrinterDialogTest)
#include "test_printer_dialog.moc"

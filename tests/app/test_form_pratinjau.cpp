// "Pratinjau" through the real windows: it shows the paper drawn from exactly
// the bytes "Cetak" would send at this moment, and sends nothing anywhere.
#include "bitmap_encoder.h"
#include "escpos_renderer.h"
#include "form_main.h"
#include "form_pratinjau.h"
#include "window_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

QImage paperFor(const ReceiptJob& job, int width = PaperWidth58mm)
{
    MemoryOutput out;
    writeReceipt(job, out);
    return renderReceipt(out.all, width);
}

}  // namespace

class PreviewWindowTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { QTRY_VERIFY(noVisibleTopLevel()); }

    // Panels, flags, spacing, a pending logo and auto-cut all show as the
    // print would put them on paper.
    void showsWhatCetakWouldPrint()
    {
        WindowFixture f;
        f.start();
        f.memo(1)->setPlainText(QStringLiteral("TOKO MAJU\n~~~~~~~~"));
        f.panel(1).tebal->setChecked(true);
        f.panel(1).tengah->setChecked(true);
        f.memo(2)->setPlainText(QStringLiteral("[BAREAN13]123456789012[ENDBAR]"));
        f.memo(3)->setPlainText(QStringLiteral("Terima kasih"));
        f.click(QStringLiteral("MenuBarisSpasi30"));
        f.click(QStringLiteral("MenuAutoCut"));
        const QString logo = f.path(QStringLiteral("logo.png"));
        QImage picture(64, 30, QImage::Format_RGB32);
        picture.fill(Qt::black);
        QVERIFY(picture.save(logo));
        f.main().MemoStatus->setLines({QStringLiteral("ADDLOGO"), logo});

        f.click(QStringLiteral("MenuPratinjau"));
        TFormPratinjau* preview = f.main().FormPratinjau;
        QVERIFY(preview && preview->isVisible());
        QVERIFY(f.dialogs.asked.empty());

        ReceiptJob expected;
        expected.pendingLogo = logo;
        expected.autoCut = true;
        expected.spacing = {SpacingItem::Dots30, QStringLiteral("0")};
        expected.panels = {{{QStringLiteral("TOKO MAJU"), QStringLiteral("~~~~~~~~")}, {true, false, false, false, true}},
                           {{QStringLiteral("[BAREAN13]123456789012[ENDBAR]")}, {}},
                           {{QStringLiteral("Terima kasih")}, {}},
                           {{}, {}},
                           {{}, {}}};
        QCOMPARE(preview->paper(), paperFor(expected));
        // The pending logo stays pending: the preview printed nothing.
        QCOMPARE(f.main().MemoStatus->lines().value(0), QStringLiteral("ADDLOGO"));

        // The 80 mm paper, and a change made after the window opened.
        f.memo(3)->setPlainText(QStringLiteral("Sampai jumpa"));
        preview->cbLebarKertas->setCurrentIndex(1);
        expected.panels[2].lines = {QStringLiteral("Sampai jumpa")};
        QCOMPARE(preview->paper(), paperFor(expected, PaperWidth80mm));

        // A second "Pratinjau" brings the same window back.
        f.click(QStringLiteral("MenuPratinjau"));
        QCOMPARE(f.main().findChildren<TFormPratinjau*>().size(), 1);
        preview->close();
    }

    // A receipt that cannot print says why in the window, without a box.
    void unprintableReceiptShowsTheReason()
    {
        WindowFixture f;
        f.start();
        f.memo(1)->setPlainText(QStringLiteral("ABC"));
        f.dialogs.answerInput(QStringLiteral("5"));
        f.click(QStringLiteral("MenuBarisSpasiSendiri"));
        f.main().edSpasiBaris->setText(QStringLiteral("dua"));  // as an opened document may bring

        f.click(QStringLiteral("MenuPratinjau"));
        TFormPratinjau* preview = f.main().FormPratinjau;
        QVERIFY(preview->paper().isNull());
        QVERIFY2(preview->lblStatus->text().contains(QStringLiteral("dua")), qPrintable(preview->lblStatus->text()));
        QVERIFY(!preview->btnSimpanPng->isEnabled());
        QVERIFY(f.dialogs.errors().isEmpty());
        preview->close();
    }

    // "Simpan PNG…" writes the paper as it is drawn, one pixel per dot.
    void savesThePaperAsPng()
    {
        WindowFixture f;
        f.start();
        f.memo(1)->setPlainText(QStringLiteral("Nota 42"));
        f.click(QStringLiteral("MenuPratinjau"));
        TFormPratinjau* preview = f.main().FormPratinjau;
        preview->cbZoom->setCurrentIndex(preview->cbZoom->findData(200));
        QCOMPARE(preview->imgKertas->pixmap().width(), 2 * PaperWidth58mm);

        f.dialogs.answerFile(f.path(QStringLiteral("struk")));
        QTest::mouseClick(preview->btnSimpanPng, Qt::LeftButton);
        const auto asked = f.dialogs.askedOf(ScriptedDialogs::Kind::SaveFile);
        QCOMPARE(asked.size(), std::size_t(1));
        QCOMPARE(asked[0].defaultSuffix, QStringLiteral(".png"));
        const QImage saved(f.path(QStringLiteral("struk.png")));
        QCOMPARE(saved.convertToFormat(QImage::Format_Grayscale8), preview->paper());

        // A place that cannot take the file is named in the error box.
        const QString blocked = f.path(QStringLiteral("folder.png"));
        QVERIFY(QDir().mkdir(blocked));
        f.dialogs.answerFile(blocked);
        QTest::mouseClick(preview->btnSimpanPng, Qt::LeftButton);
        QCOMPARE(f.dialogs.errors().size(), 1);
        QVERIFY2(f.dialogs.errors()[0].contains(blocked), qPrintable(f.dialogs.errors()[0]));
        preview->close();
    }
};

QTEST_MAIN(PreviewWindowTest)
#include "test_form_pratinjau.moc"

// "Cetak Logo (BW)" through the real windows and a private CUPS scheduler:
// the picture shows in the "Cetak Logo" window and goes to the current
// printer, as a one-page document when its queue has a page driver, and as
// our own ESC/POS dots when it is a receipt printer without one.
#include "escpos/bitmap_encoder.h"
#include "compare_bytes.h"
#include "fake_receipt_printer.h"
#include "hex.h"
#include "journal/journal.h"
#include "print_status_bar.h"
#include "form_cetak_logo.h"
#include "form_main.h"
#include "pdf_images.h"
#include "window_test.h"

#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QPushButton>

namespace {

// The title of the newest job of QUEUE.
QString newestTitle(const char* queue)
{
    const auto jobs = spoolerJobs(queue);
    return jobs.empty() ? QString() : jobs.back().title;
}

// The dots of a page: initialise, the bit image of PICTURE's leftmost
// PAPERDOTS columns, and the cut when asked for.
QByteArray ownDots(const QImage& picture, int paperDots, bool cut)
{
    const QImage onPaper = picture.copy(0, 0, std::min(picture.width(), paperDots), picture.height());
    // Centred; past the tear bar by a cut, or else by a feed of 4 lines.
    return hexBytes("1B 40 1B 61 01") + encodeBitImage(dotMask(onPaper.convertToFormat(QImage::Format_RGBA8888)))
           + hexBytes("1B 61 00") + (cut ? hexBytes("1D 56 42 00") : hexBytes("1B 64 04"));
}

// A picture whose every quadrant differs, so a crop or a scale shows.
QImage quadrants(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.fillRect(0, 0, width / 2, height / 2, Qt::black);
    p.fillRect(width / 2, height / 2, width - width / 2, height - height / 2, Qt::red);
    return image;
}

}  // namespace

class LogoPrintTest : public WindowTest {
    Q_OBJECT

public:
    LogoPrintTest() : WindowTest({QStringLiteral("Kasir")}, {QStringLiteral("Halaman")}) {}

protected:
    void setUpTestCase() override { cups().setDefault(QStringLiteral("Halaman")); }

private slots:
    // Right after start-up the page goes to the system default printer, even
    // though param.cfg names another; the raw print afterwards is raw again
    // and goes to the printer the menu names.
    void picturePrintsOnTheDefaultPrinterThenRawAgain()
    {
        WindowFixture f;  // param.cfg names "Kasir"
        f.start();
        const QString file = f.path(QStringLiteral("logo.png"));
        QVERIFY(quadrants(200, 100).save(file));
        f.dialogs.answerFile(file);
        f.click(QStringLiteral("MenuCetakLogoBW"));

        const auto& openAsked = f.dialogs.askedOf(ScriptedDialogs::Kind::OpenFile);
        QCOMPARE(openAsked.size(), std::size_t(1));
        QCOMPARE(openAsked[0].name, QStringLiteral("OpenPictureDialog1"));
        QVERIFY(openAsked[0].filter.startsWith(QStringLiteral("Graphic (*.png;*.bmp;*.ico;*.jpeg;*.jpg;*.jpe)")));
        QVERIFY(f.dialogs.errors().isEmpty());
        TFormCetakLogo& preview = f.main().formCetakLogo();
        QVERIFY(preview.isVisible());
        QCOMPARE(preview.Image1->pixmap().size(), QSize(200, 100));
        QCOMPARE(f.main().MenuLogo->text(), QStringLiteral("Logo"));

        const QByteArray page = logo().waitForOneJob();
        QVERIFY2(page.startsWith("%PDF"), qPrintable(cups().errorLog()));
        const auto images = pdfImages(page);
        QCOMPARE(images.size(), std::size_t(1));
        QCOMPARE(images[0].width, 200);
        QCOMPARE(images[0].height, 100);
        QCOMPARE(newestTitle("Halaman"), QStringLiteral("ZQoK"));

        f.main().panel(1).memo->setPlainText(QStringLiteral("ABC"));
        f.print();
        const QByteArray raw = kasir().waitForOneJob();
        QVERIFY(raw.startsWith(QByteArray("\x1B\x21\x00", 3)));
        QVERIFY(raw.contains("ABC\r\n"));
        QCOMPARE(logo().jobs().size(), std::size_t(1));
        preview.close();
    }

    // "Pilih file lagi" asks again; a cancelled dialog keeps the preview and
    // prints nothing.
    void chooseAgainCancelledKeepsThePreview()
    {
        WindowFixture f;
        f.start();
        const QString file = f.path(QStringLiteral("logo.bmp"));
        QVERIFY(quadrants(40, 30).save(file));
        f.dialogs.answerFile(file);
        f.click(QStringLiteral("MenuCetakLogoBW"));
        QVERIFY(logo().waitForJobs(1));

        TFormCetakLogo& preview = f.main().formCetakLogo();
        f.dialogs.answerFile(std::nullopt);
        QTest::mouseClick(preview.BitBtn1, Qt::LeftButton);
        QCOMPARE(f.dialogs.askedOf(ScriptedDialogs::Kind::OpenFile).size(), std::size_t(2));
        QVERIFY(preview.isVisible());
        QCOMPARE(preview.Image1->pixmap().size(), QSize(40, 30));
        QVERIFY(!logo().waitForJobs(2, 2000));
        preview.close();
    }

    // "Pilih file lagi" right after a print is no double-click: the dialog
    // stands between the two, and the new picture prints.
    void chooseAgainRightAfterAPrintPrints()
    {
        WindowFixture f;
        f.start();
        const QString first = f.path(QStringLiteral("logo.png"));
        const QString second = f.path(QStringLiteral("lagi.png"));
        QVERIFY(quadrants(40, 30).save(first));
        QVERIFY(quadrants(60, 20).save(second));
        f.dialogs.answerFile(first);
        f.click(QStringLiteral("MenuCetakLogoBW"));

        TFormCetakLogo& preview = f.main().formCetakLogo();
        f.dialogs.answerFile(second);
        QVERIFY2(f.main().printRunner()->msUntilNoRepeat() > 0, "the first print took longer than the guard");
        QTest::mouseClick(preview.BitBtn1, Qt::LeftButton);
        f.waitForPrint();
        QCOMPARE(f.dialogs.askedOf(ScriptedDialogs::Kind::OpenFile).size(), std::size_t(2));
        QCOMPARE(preview.Image1->pixmap().size(), QSize(60, 20));
        QVERIFY(logo().waitForJobs(2));
        QVERIFY2(f.dialogs.errors().isEmpty(), qPrintable(f.dialogs.errors().join('\n')));
        preview.close();
    }

    // A file that is not a picture is reported, naming it; no window, no page.
    void unreadablePictureShowsTheErrorOnly()
    {
        WindowFixture f;
        f.start();
        const QString file = f.path(QStringLiteral("rusak.png"));
        writeBytes(file, "bukan gambar");
        f.dialogs.answerFile(file);
        f.click(QStringLiteral("MenuCetakLogoBW"));

        QCOMPARE(f.dialogs.errors().size(), 1);
        QVERIFY2(f.dialogs.errors()[0].contains(file), qPrintable(f.dialogs.errors()[0]));
        QVERIFY(!f.main().formCetakLogo().isVisible());
        QVERIFY(!logo().waitForJobs(1, 2000));
    }

    // The preview shows a large picture at its own size from the top-left
    // corner, cut off at the image area; the page still carries all of it.
    void largePictureShowsOnlyItsTopLeft()
    {
        WindowFixture f;
        f.start();
        const QImage picture = quadrants(700, 500);
        const QString file = f.path(QStringLiteral("besar.png"));
        QVERIFY(picture.save(file));
        f.dialogs.answerFile(file);
        f.click(QStringLiteral("MenuCetakLogoBW"));

        TFormCetakLogo& preview = f.main().formCetakLogo();
        QCOMPARE(preview.size(), QSize(320, 227));
        QCOMPARE(preview.Image1->geometry(), QRect(5, 5, 310, 217));
        const QImage shown = preview.Image1->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(shown.size(), QSize(310, 217));
        QCOMPARE(shown, picture.copy(0, 0, 310, 217));

        const auto images = pdfImages(logo().waitForOneJob());
        QCOMPARE(images.size(), std::size_t(1));
        QCOMPARE(images[0].width, 700);
        QCOMPARE(images[0].height, 500);
        preview.close();
    }

    // A raw queue chosen with "Printer" takes the picture as our own dots,
    // titled "ZQoK": cut to the paper's width from the printer's settings,
    // and cut off the roll when "Printer AutoCut Aktiv" is checked.
    void rawQueueGetsTheDotsCutToThePaper_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("paperDots");
        QTest::addColumn<bool>("autoCut");
        QTest::newRow("narrow picture, no cut") << 200 << PaperDots58mm << false;
        QTest::newRow("wide picture on 58 mm, cut") << 700 << PaperDots58mm << true;
        QTest::newRow("wide picture on 80 mm") << 700 << PaperDots80mm << false;
    }
    void rawQueueGetsTheDotsCutToThePaper()
    {
        QFETCH(int, width);
        QFETCH(int, paperDots);
        QFETCH(bool, autoCut);
        WindowFixture f;
        f.start();
        PrinterSettings settings;
        settings.profile.paperDots = paperDots;
        f.dialogs.answerPrinter(PrinterChoice{QStringLiteral("Kasir"), settings});
        f.click(QStringLiteral("MenuPrinter"));
        if (autoCut) f.click(QStringLiteral("MenuAutoCut"));
        const QImage picture = quadrants(width, 50);
        const QString file = f.path(QStringLiteral("logo.png"));
        QVERIFY(picture.save(file));
        f.dialogs.answerFile(file);
        f.click(QStringLiteral("MenuCetakLogoBW"));

        QVERIFY2(f.dialogs.errors().isEmpty(), qPrintable(f.dialogs.errors().join('\n')));
        const QByteArray dots = kasir().waitForOneJob();
        const QByteArray expected = ownDots(picture, paperDots, autoCut);
        COMPARE_BYTES(dots, expected);
        QCOMPARE(newestTitle("Kasir"), QStringLiteral("ZQoK"));
        QVERIFY(logo().jobs().empty());
        QVERIFY2(f.main().StatusBar1->text().contains(QStringLiteral("Logo masuk antrean Kasir (antrean nomor ")),
                 qPrintable(f.main().StatusBar1->text()));
        // Kept in the journal like every page that reaches paper.
        const std::vector<JournalEntry> newest = Journal().list(1);
        QCOMPARE(newest.size(), std::size_t(1));
        QVERIFY(newest.front().kind == SendKind::LogoPage);
        QCOMPARE(Journal().bytes(newest.front().id), std::optional<QByteArray>(expected));
        f.main().formCetakLogo().close();
    }

    // With no current printer (no CUPS default, nothing chosen or printed to
    // in this run) the picture goes to the printer the menu names, here a
    // network receipt printer reached directly.
    void withoutACurrentPrinterTheMenusPrinterTakesIt()
    {
        cups().removeQueue(QStringLiteral("Halaman"));  // the default goes with it
        FakeReceiptPrinter network;
        WindowFixture f(crlfText(paramLines(network.name())));
        f.start();
        f.click(QStringLiteral("MenuAutoCut"));
        const QImage picture = quadrants(40, 30);
        const QString file = f.path(QStringLiteral("logo.png"));
        QVERIFY(picture.save(file));
        f.dialogs.answerFile(file);
        f.click(QStringLiteral("MenuCetakLogoBW"));

        QVERIFY2(f.dialogs.errors().isEmpty(), qPrintable(f.dialogs.errors().join('\n')));
        QTRY_COMPARE(network.jobs().size(), std::size_t(1));
        const QByteArray expected = ownDots(picture, PaperDots58mm, true);
        COMPARE_BYTES(network.jobs()[0], expected);
        QVERIFY(kasir().jobs().empty());
        f.main().formCetakLogo().close();

        cups().addPageQueue(QStringLiteral("Halaman"), logo().port());
        cups().setDefault(QStringLiteral("Halaman"));
    }

private:
    CapturePrinter& kasir() { return printer(QStringLiteral("Kasir")); }
    CapturePrinter& logo() { return printer(QStringLiteral("Halaman")); }
};

QTEST_MAIN(LogoPrintTest)
#include "test_logo_print.moc"

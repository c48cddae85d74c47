// "Cetak Logo (BW)" through the real windows and a private CUPS scheduler:
// the picture shows in the "Cetak Logo" window and goes to the current
// printer as a one-page document through the printer driver.
#include "form_cetak_logo.h"
#include "form_main.h"
#include "pdf_images.h"
#include "private_queues.h"
#include "window_fixture.h"

#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <optional>

namespace {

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

class LogoPrintTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        queues_.emplace(QStringList{QStringLiteral("Kasir"), QStringLiteral("Halaman")});
        queues_->cups.setDefault(QStringLiteral("Halaman"));
    }
    void init()
    {
        kasir().clear();
        logo().clear();
    }
    void cleanup() { QTRY_VERIFY(noVisibleTopLevel()); }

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
        TFormCetakLogo& preview = *f.windows.FormCetakLogo;
        QVERIFY(preview.isVisible());
        QCOMPARE(preview.Image1->pixmap().size(), QSize(200, 100));
        QCOMPARE(f.main().MenuLogo->text(), QStringLiteral("Logo"));

        const QByteArray page = logo().waitForOneJob();
        QVERIFY2(page.startsWith("%PDF"), qPrintable(queues_->cups.errorLog()));
        const auto images = pdfImages(page);
        QCOMPARE(images.size(), std::size_t(1));
        QCOMPARE(images[0].width, 200);
        QCOMPARE(images[0].height, 100);
        const auto jobs = spoolerJobs("Halaman");
        QVERIFY(!jobs.empty());
        QCOMPARE(jobs.back().title, QStringLiteral("ZQoK"));

        f.main().panel(1).memo->setPlainText(QStringLiteral("ABC"));
        QTest::mouseClick(f.main().BitBtn1, Qt::LeftButton);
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

        TFormCetakLogo& preview = *f.windows.FormCetakLogo;
        f.dialogs.answerFile(std::nullopt);
        QTest::mouseClick(preview.BitBtn1, Qt::LeftButton);
        QCOMPARE(f.dialogs.askedOf(ScriptedDialogs::Kind::OpenFile).size(), std::size_t(2));
        QVERIFY(preview.isVisible());
        QCOMPARE(preview.Image1->pixmap().size(), QSize(40, 30));
        QVERIFY(!logo().waitForJobs(2, 2000));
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
        QVERIFY(!f.windows.FormCetakLogo->isVisible());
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

        TFormCetakLogo& preview = *f.windows.FormCetakLogo;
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

private:
    CapturePrinter& kasir() { return queues_->printer(QStringLiteral("Kasir")); }
    CapturePrinter& logo() { return queues_->printer(QStringLiteral("Halaman")); }
    std::optional<PrivateQueues> queues_;
};

QTEST_MAIN(LogoPrintTest)
#include "test_logo_print.moc"

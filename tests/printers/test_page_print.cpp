// Page printing through the printer driver, against a private CUPS queue: the
// queue receives the driver's document (PDF for a queue without a driver),
// holding the picture at its own size in device pixels.
#include "printers/page_print.h"
#include "pdf_images.h"
#include "private_queues.h"
#include "tolvane_error.h"

#include <QApplication>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class PagePrint : public ::testing::Test {
protected:
    PrivateQueues queues{{"Halaman"}};
    PrivateCups& cups = queues.cups;
    CapturePrinter& printer = queues.printer("Halaman");
};

TEST_F(PagePrint, PictureArrivesAtItsOwnSizeInDevicePixels)
{
    QImage picture(200, 100, QImage::Format_RGB32);
    picture.fill(Qt::black);
    printPicturePage("Halaman", "ZQoK", picture);

    const QByteArray document = printer.waitForOneJob();
    ASSERT_TRUE(document.startsWith("%PDF")) << cups.errorLog().toStdString();
    const auto images = pdfImages(document);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].width, 200);
    EXPECT_EQ(images[0].height, 100);
    // One picture pixel per printer dot: the image is placed at the printer's
    // own resolution.
    QPrinter reference(QPrinter::HighResolution);
    reference.setPrinterName("Halaman");
    EXPECT_EQ(images[0].xppi, reference.resolution());
    EXPECT_EQ(images[0].yppi, reference.resolution());
    const auto jobs = spoolerJobs("Halaman");
    ASSERT_FALSE(jobs.empty());
    EXPECT_EQ(jobs.back().title, "ZQoK");
}

TEST_F(PagePrint, UnknownPrinterIsNamedAndNothingPrints)
{
    QImage picture(10, 10, QImage::Format_RGB32);
    try {
        printPicturePage("TidakAda", "ZQoK", picture);
        FAIL() << "no error";
    } catch (const TolvaneError& e) {
        EXPECT_TRUE(e.message().contains("TidakAda")) << e.message().toStdString();
    }
    EXPECT_FALSE(printer.waitForJobs(1, 1500));
}

TEST_F(PagePrint, BrokenPictureLeavesNoJob)
{
    EXPECT_THROW(printPicturePage("Halaman", "ZQoK", QImage()), TolvaneError);
    EXPECT_FALSE(printer.waitForJobs(1, 2500));
    EXPECT_TRUE(spoolerJobs("Halaman").empty());
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

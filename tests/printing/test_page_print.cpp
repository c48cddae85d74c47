// Page printing through the printer driver, against a private CUPS queue: the
// queue receives the driver's document (PDF for a queue without a driver),
// holding the picture at its own size in device pixels.
#include "capture_printer.h"
#include "page_print.h"
#include "private_cups.h"
#include "tolvane_error.h"

#include <QApplication>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cups/cups.h>
#include <gtest/gtest.h>

namespace {

// One row of the pdfimages listing: the image's size in pixels and the resolution at which the
// page places it.
struct PdfImage {
    int width = 0, height = 0, xppi = 0, yppi = 0;
};

// The images placed in a PDF, as poppler's pdfimages lists them.
std::vector<PdfImage> pdfImages(const QByteArray& pdf)
{
    QTemporaryDir dir;
    QFile file(dir.filePath("page.pdf"));
    file.open(QIODevice::WriteOnly);
    file.write(pdf);
    file.close();
    QProcess list;
    list.start("pdfimages", {"-list", file.fileName()});
    // If pdfimages is missing or takes longer than 20 s, its output is empty and the list comes
    // back empty, so the size check in the test fails rather than hangs.
    list.waitForFinished(20000);
    std::vector<PdfImage> images;
    const QStringList rows = QString::fromUtf8(list.readAllStandardOutput()).split('\n');
    // The first two rows are the listing's column header and rule. Columns 3 and 4 hold width and
    // height, 12 and 13 the x and y pixels per inch; shorter rows, such as the empty one after the
    // last newline, are skipped.
    for (const QString& row : rows.mid(2)) {
        const QStringList f = row.simplified().split(' ');
        if (f.size() < 14) continue;
        images.push_back({f[3].toInt(), f[4].toInt(), f[12].toInt(), f[13].toInt()});
    }
    return images;
}

// Asks the scheduler for every job on QUEUE, finished ones included, and takes the title of the
// last one returned; the title is empty when there is no job.
QString jobTitleOf(const char* queue)
{
    cups_job_t* jobs = nullptr;
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue, 0, CUPS_WHICHJOBS_ALL);
    const QString title = n > 0 ? QString::fromUtf8(jobs[n - 1].title) : QString();
    cupsFreeJobs(n, jobs);
    return title;
}

class PagePrint : public ::testing::Test {
protected:
    PrivateCups cups;
    CapturePrinter printer;
    // Each test gets its own scheduler whose raw queue Halaman hands the document to the capturing
    // printer's port.
    void SetUp() override { cups.addRawQueue("Halaman", printer.port()); }
};

TEST_F(PagePrint, PictureArrivesAtItsOwnSizeInDevicePixels)
{
    QImage picture(200, 100, QImage::Format_RGB32);
    picture.fill(Qt::black);
    printPicturePage("Halaman", "ZQoK", picture);

    const QByteArray document = printer.waitForOneJob();
    // When the queue did not get a PDF, the scheduler's error log explains why.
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
    EXPECT_EQ(jobTitleOf("Halaman"), "ZQoK");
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
    // An empty image must fail before any job is made: the count of all jobs, cancelled ones
    // included, stays at zero.
    EXPECT_THROW(printPicturePage("Halaman", "ZQoK", QImage()), TolvaneError);
    EXPECT_FALSE(printer.waitForJobs(1, 2500));
    cups_job_t* jobs = nullptr;
    EXPECT_EQ(cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, "Halaman", 0, CUPS_WHICHJOBS_ALL), 0);
    cupsFreeJobs(0, jobs);
}

}  // namespace

int main(int argc, char** argv)
{
    // Without a display the offscreen platform is used. QApplication must exist before QPrinter or
    // painting is used.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

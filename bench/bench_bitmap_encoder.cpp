// Speed of the raster image encoder, in pixels per second: decoding a PNG,
// the encode step alone (dot mask and bands), and the whole RenderBitmap,
// for a receipt-sized picture and a logo.
//
//   bench_bitmap_encoder [benchmark options]
//   bench_bitmap_encoder --write-pictures DIR   (writes receipt.png and logo.png, for timing tolvane-cli)
#include "escpos/bitmap_encoder.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QRadialGradient>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <iostream>
#include <random>

namespace {

// 576 x 2400: lines of word-like black bars, a barcode and a grey ramp on white.
QImage receiptPicture()
{
    // Bar lines start at rows 10 to 1880 and reach at most row 1901, which leaves the barcode
    // (rows 1920 to 2079) and the ramp (2120 to 2399) clear.
    QImage image(576, 2400, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // A fixed seed draws the same bars on every run, so timings compare across runs.
    std::mt19937 random(2400);
    for (int top = 10; top < 1900; top += 30) {
        int x = 8;
        while (true) {
            // Words are 12 to 81 pixels wide; a line ends at the first word that would pass column
            // 568, an 8-pixel margin like the left one.
            const int word = 12 + int(random() % 70);
            if (x + word > 568) break;
            // Each word is a row of 6-pixel bars 8 apart, 16 to 21 pixels tall.
            for (int c = x; c < x + word; c += 8) painter.fillRect(c, top, 6, 16 + int(random() % 6), Qt::black);
            x += word + 10;
        }
    }
    // Barcode bars 1 to 3 pixels wide, starting 2 to 5 pixels apart, from column 40 to before 536.
    for (int x = 40; x < 536; x += 2 + int(random() % 4)) painter.fillRect(x, 1920, 1 + int(random() % 3), 160, Qt::black);
    // Black at the left edge to white at the right across the last 280 rows, so the picture holds
    // a full range of greys.
    QLinearGradient ramp(0, 0, 576, 0);
    ramp.setColorAt(0, Qt::black);
    ramp.setColorAt(1, Qt::white);
    painter.fillRect(0, 2120, 576, 280, ramp);
    return image;
}

// 384 x 384: a shaded disc with a ring on a transparent background.
QImage logoPicture()
{
    QImage image(384, 384, QImage::Format_ARGB32);
    // The corners outside the disc stay fully transparent.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QRadialGradient shade(QPointF(150, 150), 220);
    shade.setColorAt(0, QColor(230, 200, 40));
    shade.setColorAt(1, QColor(20, 40, 120));
    painter.setBrush(shade);
    // One 12-pixel black pen outlines the shaded disc and then, with no brush, draws the inner
    // ring alone.
    painter.setPen(QPen(Qt::black, 12));
    painter.drawEllipse(QRectF(12, 12, 360, 360));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRectF(96, 96, 192, 192));
    return image;
}

void decode(benchmark::State& state, const QString& file)
{
    qint64 pixels = 0;
    // Decoding is inside the loop, and pixels add up each iteration, so items per second counts
    // decoded pixels.
    for (auto _ : state) {
        const QImage image = loadPicture(file);
        benchmark::DoNotOptimize(image.constBits());
        pixels += qint64(image.width()) * image.height();
    }
    state.SetItemsProcessed(pixels);
}

void encode(benchmark::State& state, const QString& file)
{
    // Decoded once outside the loop, so only dotMask and encodeBitImage are timed.
    const QImage image = loadPicture(file);
    for (auto _ : state) {
        const QByteArray bytes = encodeBitImage(dotMask(image));
        benchmark::DoNotOptimize(bytes.constData());
    }
    state.SetItemsProcessed(state.iterations() * image.width() * image.height());
}

void render(benchmark::State& state, const QString& file)
{
    const QImage image = loadPicture(file);
    for (auto _ : state) {
        // RenderBitmap takes the path and so decodes the file again each iteration; the image
        // above only gives the pixel count.
        const QByteArray bytes = ESCPOSPrintBitmap()->RenderBitmap(file);
        benchmark::DoNotOptimize(bytes.constData());
    }
    state.SetItemsProcessed(state.iterations() * image.width() * image.height());
}

bool writePictures(const QString& folder)
{
    const QDir dir(folder);
    // The && stops at the first failed save: if receipt.png fails, logo.png is not written.
    return receiptPicture().save(dir.filePath("receipt.png"), "PNG") && logoPicture().save(dir.filePath("logo.png"), "PNG");
}

}  // namespace

int main(int argc, char** argv)
{
    // A platform already set is kept; otherwise offscreen lets the application start without a
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);  // image plugins need it

    // With exactly these two arguments, only the pictures are written (exit 0, or 1 on failure)
    // and no benchmark runs.
    if (argc == 3 && std::string(argv[1]) == "--write-pictures") return writePictures(QString::fromLocal8Bit(argv[2])) ? 0 : 1;

    QTemporaryDir dir;
    if (!dir.isValid() || !writePictures(dir.path())) {
        std::cerr << "bench_bitmap_encoder: cannot write the pictures\n";
        return 1;
    }
    // Three benchmarks for each picture, six in all, named by step and picture, such as
    // Encode/logo.
    for (const char* name : {"receipt", "logo"}) {
        const QString file = QDir(dir.path()).filePath(QString::fromLatin1(name) + ".png");
        benchmark::RegisterBenchmark((std::string("Decode/") + name).c_str(), decode, file);
        benchmark::RegisterBenchmark((std::string("Encode/") + name).c_str(), encode, file);
        benchmark::RegisterBenchmark((std::string("RenderBitmap/") + name).c_str(), render, file);
    }

    benchmark::Initialize(&argc, argv);
    // Initialize removes the options it knows from argv; anything left is reported and ends the
    // run with 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

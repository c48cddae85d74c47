// Resource bounds: huge pictures, decompression bombs, a panel of 100,000
// lines, a line of 1 MB, huge preview streams, and inputs larger than any
// receipt (QR data, a panel file, a job of many pictures). Each case runs in a child
// process (this program started again with --resource-case) so that its peak
// memory can be read from the child's resource usage; every case must end in
// a correct result or a clear error naming the file, in bounded memory.
#include "documents/document_files.h"
#include "escpos/bitmap_encoder.h"
#include "escpos/receipt.h"
#include "preview/escpos_renderer.h"
#include "escpos/panel_composer.h"
#include "preview/preflight.h"
#include "tolvane_error.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstring>
#include <functional>
#include <iostream>
#include <map>
#include <string>

namespace {

constexpr long PeakLimitKiB = 1024L * 1024L;  // 1 GiB: only unbounded growth reaches it

// ------------------------------------------------------------ picture files

void putBigEndian(QByteArray& out, quint32 value)
{
    for (int shift = 24; shift >= 0; shift -= 8) out.append(char((value >> shift) & 0xFF));
}

void appendChunk(QByteArray& png, const char* type, const QByteArray& data)
{
    putBigEndian(png, quint32(data.size()));
    const QByteArray typed = QByteArray(type) + data;
    png += typed;
    putBigEndian(png, quint32(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size()))));
}

// A one-bit grey PNG of WIDTH x HEIGHT whose image data is DATAROWS rows of
// zeros (all black), compressed as it goes: a file of a few hundred kilobytes
// can announce and hold a picture of 900 million pixels.
QByteArray blackPng(quint32 width, quint32 height, quint32 dataRows)
{
    QByteArray header;
    putBigEndian(header, width);
    putBigEndian(header, height);
    header.append("\x01\x00\x00\x00\x00", 5);  // depth 1, grey, deflate, no filter choice, not interlaced

    const std::size_t rowBytes = 1 + (std::size_t(width) + 7) / 8;  // filter byte + packed pixels
    const std::vector<Bytef> row(rowBytes, 0);
    z_stream z{};
    deflateInit(&z, Z_BEST_COMPRESSION);
    QByteArray compressed;
    std::vector<Bytef> buffer(1 << 16);
    for (quint32 r = 0; r <= dataRows; ++r) {
        const bool last = r == dataRows;
        z.next_in = const_cast<Bytef*>(row.data());
        z.avail_in = last ? 0 : uInt(rowBytes);
        do {
            z.next_out = buffer.data();
            z.avail_out = uInt(buffer.size());
            deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            compressed.append(reinterpret_cast<const char*>(buffer.data()), qsizetype(buffer.size() - z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);

    QByteArray png("\x89PNG\r\n\x1A\n");
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", compressed);
    appendChunk(png, "IEND", {});
    return png;
}

// A GIF whose screen and image announce WIDTH x HEIGHT, with a few bytes of data.
QByteArray gifBomb(quint16 width, quint16 height)
{
    auto le16 = [](quint16 v) {
        QByteArray out;
        out.append(char(v & 0xFF)).append(char(v >> 8));
        return out;
    };
    QByteArray gif("GIF89a");
    gif += le16(width) + le16(height) + QByteArray("\x80\x00\x00", 3) + QByteArray("\x00\x00\x00\xFF\xFF\xFF", 6);
    gif += QByteArray(",\x00\x00\x00\x00", 5) + le16(width) + le16(height) + QByteArray("\x00", 1);
    gif += QByteArray("\x02\x02\x44\x01\x00;", 6);
    return gif;
}

// A BMP header announcing WIDTH x HEIGHT at 24 bits, with no pixel data.
QByteArray bmpBomb(qint32 width, qint32 height)
{
    auto le32 = [](quint32 v) {
        QByteArray out;
        for (int shift = 0; shift < 32; shift += 8) out.append(char((v >> shift) & 0xFF));
        return out;
    };
    QByteArray bmp("BM");
    bmp += le32(54 + 16) + le32(0) + le32(54);
    bmp += le32(40) + le32(quint32(width)) + le32(quint32(height)) + QByteArray("\x01\x00\x18\x00", 4) + le32(0) + le32(0);
    bmp += le32(2835) + le32(2835) + le32(0) + le32(0);
    bmp += QByteArray(16, '\0');
    return bmp;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size()) << path.toStdString();
}

// -------------------------------------------------------- cases in the child

// Each prints one line: "ok ..." for a correct result, "error MESSAGE" for a
// clear refusal, "wrong ..." for a result that is not right.
using Case = std::function<void(const std::vector<std::string>&)>;

void pictureCase(const std::vector<std::string>& args)
{
    try {
        const QByteArray bytes = ESCPOSPrintBitmap()->RenderBitmap(QString::fromStdString(args.at(0)));
        const qsizetype width = qsizetype(std::stol(args.at(1))), height = qsizetype(std::stol(args.at(2)));
        const qsizetype expected = 3 + (height + 23) / 24 * (5 + 3 * width + 2) + 3;
        // An all-black picture HEIGHT a multiple of 8: every column byte of
        // its rows is FF, and no command byte of the string is.
        const bool allDots = bytes.size() == expected && bytes.count(char(0xFF)) == width * (height / 8);
        std::cout << (allDots ? "ok " : "wrong ") << bytes.size() << " bytes" << std::endl;
    } catch (const TolvaneError& e) {
        std::cout << "error " << e.message().toStdString() << std::endl;
    }
}

// The bytes of one plain line at spacing 60, written out by hand.
QByteArray expectedLine(const QByteArray& printable) { return QByteArray("\x1B\x33\x3C", 3) + printable + "\r\n"; }

void reportComposed(const QByteArray& all, const QByteArray& expected)
{
    if (all == expected) {
        std::cout << "ok " << all.size() << " bytes" << std::endl;
        return;
    }
    qsizetype at = 0;
    while (at < all.size() && at < expected.size() && all[at] == expected[at]) ++at;
    std::cout << "wrong: " << all.size() << " bytes instead of " << expected.size() << ", first difference at " << at << std::endl;
}

void manyLinesCase(const std::vector<std::string>& args)
{
    const int count = std::stoi(args.at(0));
    PanelContent panel;
    QByteArray expected("\x1B\x61\x00", 3);  // left justified, no style
    for (int i = 0; i < count; ++i) {
        panel.lines << QStringLiteral("Baris %1 ~ harga").arg(i);
        expected += expectedLine(QByteArray("Baris ") + QByteArray::number(i) + " \xC4 harga");
    }
    expected += QByteArray("\x1B\x21\x00", 3);
    MemoryOutput out;
    composePanel(panel, LineSpacing{}, out);
    reportComposed(out.all, expected);
}

void longLineCase(const std::vector<std::string>& args)
{
    const qsizetype bytes = qsizetype(std::stol(args.at(0)));
    const QString unit = QStringLiteral("Rp 1.000 ~ [BOLD]X[ENDBO] \u00e9 ");
    const QByteArray unitBytes("Rp 1.000 \xC4 \x1B\x21\x08X\x1B\x21\x00 \xC3\xA9 ", 22);
    QString line;
    QByteArray printable;
    while (printable.size() < bytes) {
        line += unit;
        printable += unitBytes;
    }
    PanelContent panel{{line}, {}};
    MemoryOutput out;
    composePanel(panel, LineSpacing{}, out);
    reportComposed(out.all, QByteArray("\x1B\x61\x00", 3) + expectedLine(printable) + QByteArray("\x1B\x21\x00", 3));
}

// A line of barcodes and accents in a character table, composed and checked
// before printing: the tags are found in a few passes over the line, not one
// pass per tag.
void taggedLineCase(const std::vector<std::string>& args)
{
    const qsizetype bytes = qsizetype(std::stol(args.at(0)));
    const QString unit = QStringLiteral("[BAR39]1[ENDBAR]\u00e9 ");
    const QByteArray unitBytes("\x1D\x68\x50\x1D\x48\x02\x1D\x6B\x04" "1\x00\x0A\x82 ", 14);
    QString line;
    QByteArray printable;
    while (printable.size() < bytes) {
        line += unit;
        printable += unitBytes;
    }
    Receipt job;
    job.panels = {{{line}, {}, 1}};
    job.profile.codePage = CodePage::Cp858;
    // The line's own warnings; how the receipt ends is not this case's concern.
    auto warnings = preflightWarnings(job);
    std::erase_if(warnings, [](const PreflightWarning& w) { return w.panel == ReceiptEndPanel; });
    if (!warnings.empty()) {
        std::cout << "wrong: " << warnings.size() << " warnings, the first " << warningLine(warnings[0]).toStdString() << std::endl;
        return;
    }
    MemoryOutput out;
    writeReceipt(job, out);
    reportComposed(out.all, QByteArray("\x1B\x21\x00\x1B\x74\x13\x1B\x61\x00\x1B\x33\x3C", 12) + printable +
                                QByteArray("\x1B\x21\x00", 3));
}

// A stream of COUNT repetitions of a piece, drawn on 80 mm paper.
void rendererCase(const std::vector<std::string>& args)
{
    static const std::map<std::string, QByteArray> pieces = {
        {"text", QByteArray("Teks tanpa akhir baris ")},                  // wraps until the paper ends
        {"feeds", QByteArray("\x1B\x64\xFF", 3)},                          // 255 lines fed each time
        {"unknown", QByteArray("\x1B\x7E", 2)},                            // skipped, no paper
        {"wide-images", QByteArray("\x1B\x2A\x21\xFF\xFF", 5)},           // 65535 columns announced, data missing
        {"raster", QByteArray("\x1D\x76\x30\x00\xFF\xFF\xFF\xFF", 8)},     // a 524280 x 65535 raster, data missing
    };
    const QByteArray stream = pieces.at(args.at(0)).repeated(std::stol(args.at(1)));
    const RenderedReceipt receipt = renderPaper(stream, PaperDots80mm);
    const bool bounded = receipt.image.width() == PaperDots80mm && receipt.image.height() <= MaxPaperLengthDots;
    std::cout << (bounded ? "ok " : "wrong ") << stream.size() << " bytes in, " << receipt.image.width() << "x"
              << receipt.image.height() << (receipt.truncated ? " truncated" : "") << std::endl;
}

void reportError(const std::function<void()>& work)
{
    try {
        work();
        std::cout << "ok" << std::endl;
    } catch (const TolvaneError& e) {
        std::cout << "error " << e.message().toStdString() << std::endl;
    }
}

// One receipt of a line holding a QR code of BYTES bytes of data.
void qrCase(const std::vector<std::string>& args)
{
    const QString data(qsizetype(std::stol(args.at(0))), u'7');
    Receipt job;
    job.panels = {{{QStringLiteral("[QR]%1[ENDQR]").arg(data)}, {}, 1}};
    reportError([&] {
        ReceiptBytesOutput out;
        writeReceipt(job, out);
    });
}

// One receipt of COUNT lines naming the same picture file.
void picturesCase(const std::vector<std::string>& args)
{
    const QString line = QStringLiteral("[FILEIMG]%1[ENDIMG]").arg(QString::fromStdString(args.at(0)));
    Receipt job;
    job.panels = {{QStringList(std::stoi(args.at(1)), line), {}, 1}};
    reportError([&] {
        ReceiptBytesOutput out;
        writeReceipt(job, out);
        std::cout << out.all.size() << " bytes ";
    });
}

void documentCase(const std::vector<std::string>& args)
{
    reportError([&] { readDocument(QString::fromStdString(args.at(0))); });
}

const std::map<std::string, Case>& cases()
{
    static const std::map<std::string, Case> all = {
        {"picture", pictureCase},
        {"many-lines", manyLinesCase},
        {"long-line", longLineCase},
        {"tagged-line", taggedLineCase},
        {"renderer", rendererCase},
        {"qr", qrCase},
        {"pictures", picturesCase},
        {"document", documentCase},
    };
    return all;
}

// --------------------------------------------------------- the parent side

struct ChildResult {
    int status = -1;     // exit code, or -1 when killed
    long peakKiB = 0;    // ru_maxrss of the child
    std::string output;  // its standard output
};

ChildResult runCase(const std::vector<std::string>& args)
{
    std::vector<std::string> argv{"/proc/self/exe", "--resource-case"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> raw;
    for (std::string& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);

    int pipeFds[2];
    if (pipe(pipeFds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        execv(raw[0], raw.data());
        _exit(127);
    }
    close(pipeFds[1]);
    ChildResult result;
    char buffer[4096];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) result.output.append(buffer, std::size_t(n));
    close(pipeFds[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.peakKiB = usage.ru_maxrss;
    return result;
}

// Shows the figure in the test output and in the XML report.
void reportPeak(const std::string& name, const ChildResult& run)
{
    std::cout << "[   PEAK   ] " << name << ": " << run.peakKiB / 1024 << " MiB -- " << run.output;
    ::testing::Test::RecordProperty("peak_rss_kib", std::to_string(run.peakKiB));
}

class ResourceBounds : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
};

struct PictureCase {
    const char* name;
    std::function<QByteArray()> bytes;
    const char* expectedStart;  // "ok" or "error"
    int width = 0, height = 0;
};

TEST_F(ResourceBounds, HugePicturesAndDecompressionBombsAreRefusedOrPrintedInBoundedMemory)
{
    const PictureCase pictures[] = {
        // 30,000 x 30,000 pixels of real image data (112 MB unpacked, 110 KB on disk).
        {"png-30000x30000.png", [] { return blackPng(30000, 30000, 30000); }, "error"},
        // Headers announcing far more than the data holds.
        {"png-bomb-100000.png", [] { return blackPng(100000, 100000, 2); }, "error"},
        {"png-bomb-16000.png", [] { return blackPng(16000, 16000, 2); }, "error"},
        {"gif-bomb-65535.gif", [] { return gifBomb(65535, 65535); }, "error"},
        {"bmp-bomb-30000.bmp", [] { return bmpBomb(30000, 30000); }, "error"},
        {"bmp-bomb-negative.bmp", [] { return bmpBomb(-2147483647, -2147483647); }, "error"},
        // The largest picture the encoder takes (256 MB as 32-bit pixels), printed.
        {"png-8000x8000.png", [] { return blackPng(8000, 8000, 8000); }, "ok", 8000, 8000},
    };
    for (const PictureCase& picture : pictures) {
        SCOPED_TRACE(picture.name);
        const QString file = path(picture.name);
        writeFile(file, picture.bytes());
        const ChildResult run = runCase({"picture", file.toStdString(), std::to_string(picture.width), std::to_string(picture.height)});
        reportPeak(picture.name, run);
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_TRUE(run.output.starts_with(picture.expectedStart)) << run.output;
        if (run.output.starts_with("error")) {
            EXPECT_NE(run.output.find(file.toStdString()), std::string::npos) << run.output;
        }
        EXPECT_LT(run.peakKiB, PeakLimitKiB);
    }
}

TEST_F(ResourceBounds, HugePanelsComposeToExactBytesInBoundedMemory)
{
    const std::vector<std::vector<std::string>> runs = {
        {"many-lines", "100000"}, {"long-line", "1048576"}, {"tagged-line", "1048576"}};
    for (const auto& args : runs) {
        SCOPED_TRACE(args[0]);
        const ChildResult run = runCase(args);
        reportPeak(args[0] + " " + args[1], run);
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_TRUE(run.output.starts_with("ok")) << run.output;
        EXPECT_LT(run.peakKiB, PeakLimitKiB);
    }
}

TEST_F(ResourceBounds, HugeStreamsDrawBoundedPaper)
{
    // 64 MB of each (the largest stream the command line previews), but 2 MB
    // of skipped commands, which are slow to step through under the sanitizers.
    const std::vector<std::vector<std::string>> runs = {{"renderer", "text", "2900000"},
                                                        {"renderer", "feeds", "22000000"},
                                                        {"renderer", "unknown", "1000000"},
                                                        {"renderer", "wide-images", "13000000"},
                                                        {"renderer", "raster", "8000000"}};
    for (const auto& args : runs) {
        SCOPED_TRACE(args[1]);
        const ChildResult run = runCase(args);
        reportPeak("renderer " + args[1], run);
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_TRUE(run.output.starts_with("ok")) << run.output;
        EXPECT_LT(run.peakKiB, PeakLimitKiB);
    }
}

// Inputs no receipt needs are refused before the work that would take the
// memory, naming what was too large; a job of pictures is stopped as it grows.
TEST_F(ResourceBounds, OversizedInputsAreRefusedBeforeTheWork)
{
    constexpr long MiB = 1024;  // in KiB
    const QString picture = path("besar.png");
    writeFile(picture, blackPng(8000, 8000, 8000));
    const QString document = path("struk.zqk");
    saveDocument(document, {});
    {
        QFile panel(document + ".3");
        ASSERT_TRUE(panel.open(QIODevice::WriteOnly) && panel.resize(17 * 1024 * 1024));
    }
    struct Oversized {
        std::vector<std::string> args;
        const char* message;
        long boundKiB;  // over what the program takes before any work
    };
    const long decoded = 8000L * 8000L * 4 / 1024;
    const Oversized cases[] = {
        {{"document", document.toStdString()}, "struk.zqk.3\" terlalu besar (17 MB; paling banyak 16 MB)", 16 * MiB},
        {{"qr", "10000000"}, "panel 1, baris 1 tidak dapat dicetak: isi kode QR 10000000 byte, lebih dari 2331 byte", 128 * MiB},
        {{"pictures", picture.toStdString(), "50"}, "struk terlalu besar untuk dicetak (lebih dari 64 MB)", 64 * MiB + decoded + 64 * MiB},
    };
    const long baseline = runCase({"document", path("tidak-ada.zqk").toStdString()}).peakKiB;
    for (const Oversized& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const ChildResult run = runCase(c.args);
        reportPeak(c.args[0], run);
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_TRUE(run.output.starts_with("error ")) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        EXPECT_LT(run.peakKiB, baseline + c.boundKiB);
    }
    // Just under the limit: the picture is decoded once, however many lines
    // name it, and the job is whole, held once; the picture is never whole
    // as 32-bit pixels.
    const ChildResult fits = runCase({"pictures", picture.toStdString(), "7"});
    reportPeak("pictures 7", fits);
    // Font and justification, then each line: its spacing, the picture's
    // 334 bands and the empty text's CR LF; the closing reset.
    const long pictureBytes = 3 + 334 * (5 + 3 * 8000 + 2) + 3;
    const long jobBytes = 3 + 3 + 7 * (3 + pictureBytes + 2) + 3;
    EXPECT_EQ(fits.output, std::to_string(jobBytes) + " bytes ok\n");
    EXPECT_LT(fits.peakKiB, baseline + 2 * jobBytes / 1024 + 64 * MiB);
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The address sanitizer keeps freed blocks resident (256 MB of them by
    // default); with a small quarantine a child's peak is the program's own.
    qputenv("ASAN_OPTIONS", qgetenv("ASAN_OPTIONS") + ":quarantine_size_mb=8");
    QGuiApplication app(argc, argv);
    if (argc >= 3 && std::strcmp(argv[1], "--resource-case") == 0) {
        cases().at(argv[2])(std::vector<std::string>(argv + 3, argv + argc));
        return 0;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// The byte stream of a whole receipt: logo, font command, panels, cut.
#include "escpos/bitmap_encoder.h"
#include "hex.h"
#include "escpos/receipt.h"
#include "tolvane_error.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

std::vector<QByteArray> operator+(std::vector<QByteArray> a, const std::vector<QByteArray>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const PanelContent panelA{{"A"}, {}};
const PanelContent panelB{{"B"}, {.tengah = true}};
const char* const streamA = "1B 61 00 | 1B 33 3C | 41 0D 0A | 1B 21 00";
const char* const streamB = "1B 61 01 | 1B 33 3C | 42 0D 0A | 1B 21 00";

}  // namespace

TEST(Receipt, StreamFollowsTheOptions)
{
    struct Row {
        const char* name;
        bool smallFont;
        bool autoCut;
        std::vector<PanelContent> panels;
        std::vector<QByteArray> writes;
    };
    const Row rows[] = {
        {"no options", false, false, {panelA, panelB}, writesOf("1B 21 00") + writesOf(streamA) + writesOf(streamB)},
        {"small font", true, false, {panelA}, writesOf("1B 21 01") + writesOf(streamA)},
        {"auto-cut last", false, true, {panelA, panelB},
         writesOf("1B 21 00") + writesOf(streamA) + writesOf(streamB) + writesOf("1D 56 42 00")},
        {"no panels", false, true, {}, writesOf("1B 21 00 | 1D 56 42 00")},
    };
    for (const Row& row : rows) {
        MemoryOutput out;
        writeReceipt({std::nullopt, row.smallFont, row.panels, {}, row.autoCut}, out);
        EXPECT_EQ(out.writes, row.writes) << row.name;
    }
}

TEST(Receipt, PendingLogoComesFirst)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString logo = dir.filePath("logo.png");
    QImage image(3, 3, QImage::Format_RGB32);
    image.fill(Qt::black);
    ASSERT_TRUE(image.save(logo));
    const QByteArray logoBytes = ESCPOSPrintBitmap()->RenderBitmap(logo);

    MemoryOutput out;
    writeReceipt({logo, false, {panelA}, {}, true}, out);
    EXPECT_EQ(out.writes, (std::vector<QByteArray>{hexBytes("1B 40"), logoBytes}) + writesOf("1B 21 00")
                              + writesOf(streamA) + writesOf("1D 56 42 00"));
}

TEST(Receipt, FailureStopsTheStreamAtOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString notAPicture = dir.filePath("logo.png");
    QFile file(notAPicture);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("text");
    file.close();

    MemoryOutput out;
    EXPECT_THROW(writeReceipt({notAPicture, false, {panelA}, {}, true}, out), TolvaneError);
    EXPECT_EQ(out.writes, writesOf("1B 40"));

    // A bad spacing text stops the job inside the first panel with lines.
    MemoryOutput out2;
    const Receipt job{std::nullopt, false, {{{}, {}}, panelA, panelB}, {SpacingChoice::Custom, "x"}, true};
    EXPECT_THROW(writeReceipt(job, out2), TolvaneError);
    EXPECT_EQ(out2.writes, writesOf("1B 21 00 | 1B 61 00 | 1B 21 00 | 1B 61 00"));
}

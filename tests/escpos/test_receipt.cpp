// The byte stream of a whole receipt: logo, font command, panels, cut.
#include "escpos/bitmap_encoder.h"
#include "hex.h"
#include "escpos/receipt.h"
#include "escpos/raw_pages.h"
#include "tolvane_error.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Concatenates write lists so that expected sequences can be built from pieces; the left list is
// taken by value, so the caller's vector stays as it was.
std::vector<QByteArray> operator+(std::vector<QByteArray> a, const std::vector<QByteArray>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A 3 x 3 black picture in DIR.
QString blackLogo(const QTemporaryDir& dir)
{
    // EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions returning
    // void; a failure is recorded and the path is still returned.
    EXPECT_TRUE(dir.isValid());
    const QString logo = dir.filePath("logo.png");
    QImage image(3, 3, QImage::Format_RGB32);
    image.fill(Qt::black);
    EXPECT_TRUE(image.save(logo));
    return logo;
}

// panelA keeps the default style and panelB sets tengah. Their streams differ only in the
// alignment byte (1B 61 00 against 1B 61 01) and the letter, so tengah selects centring. Each
// panel sends alignment, line spacing 1B 33 3C, its text with CR LF, then the print-mode reset.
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
    // The font command always comes first: 1B 21 01 with the small font, 1B 21 00 without. The cut
    // 1D 56 42 00 is added only with autoCut, even when there are no panels.
    const Row rows[] = {
        {"no options", false, false, {panelA, panelB}, writesOf("1B 21 00") + writesOf(streamA) + writesOf(streamB)},
        {"small font", true, false, {panelA}, writesOf("1B 21 01") + writesOf(streamA)},
        {"auto-cut last", false, true, {panelA, panelB},
         writesOf("1B 21 00") + writesOf(streamA) + writesOf(streamB) + writesOf("1D 56 42 00")},
        {"no panels", false, true, {}, writesOf("1B 21 00 | 1D 56 42 00")},
    };
    for (const Row& row : rows) {
        MemoryOutput out;
        // Receipt fields in order: pending logo, small font, panels, spacing, auto-cut, and then
        // the print profile.
        writeReceipt({std::nullopt, row.smallFont, row.panels, {}, row.autoCut}, out);
        EXPECT_EQ(out.writes, row.writes) << row.name;
    }
}

TEST(Receipt, PendingLogoComesFirst)
{
    QTemporaryDir dir;
    const QString logo = blackLogo(dir);
    // The expected logo bytes come from the same encoder, so this test checks where the logo goes,
    // not how it is encoded.
    const QByteArray logoBytes = ESCPOSPrintBitmap()->RenderBitmap(logo);

    MemoryOutput out;
    writeReceipt({logo, false, {panelA}, {}, true}, out);
    // The printer reset 1B 40 is its own write, sent before the logo only when a logo is pending.
    EXPECT_EQ(out.writes, (std::vector<QByteArray>{hexBytes("1B 40"), logoBytes}) + writesOf("1B 21 00")
                              + writesOf(streamA) + writesOf("1D 56 42 00"));
}

TEST(Receipt, CentredLogoReturnsToTheLeft)
{
    QTemporaryDir dir;
    const QString logo = blackLogo(dir);
    const QByteArray logoBytes = ESCPOSPrintBitmap()->RenderBitmap(logo);
    // The encoded logo ends by setting the line spacing to 1B 33 1E. With centring, 1B 61 01 and
    // 1B 61 00 wrap it as separate writes so that the panels start left-aligned.
    ASSERT_TRUE(logoBytes.endsWith(hexBytes("1B 33 1E")));

    MemoryOutput out;
    writeReceipt({logo, false, {panelA}, {}, true, {.logoCentred = true}}, out);
    EXPECT_EQ(out.writes, (std::vector<QByteArray>{hexBytes("1B 40"), hexBytes("1B 61 01"), logoBytes, hexBytes("1B 61 00")})
                              + writesOf("1B 21 00") + writesOf(streamA) + writesOf("1D 56 42 00"));
}

// How a receipt ends: the cut, or the feed that brings the last lines out;
// then the drawer kick the print sends after it when receipts open the drawer.
// The kick is never part of the receipt's own bytes, which a reprint sends.
TEST(Receipt, EndsWithCutOrFeedThenTheKick)
{
    // The pulse times are halved in the kick command. For example, Pin2 with 100 and 100 gives 1B
    // 70 00 32 32 (50 = 0x32), and Pin5 with 40 and 60 gives 1B 70 01 14 1E.
    const CashDrawer pin2{DrawerPin::Pin2, 100, 100};
    struct Row {
        const char* name;
        bool autoCut;
        PrintProfile profile;
        const char* end;  // after panel A's stream; empty: nothing
    };
    const Row rows[] = {
        {"no cut, no feed", false, {}, ""},
        {"no cut, feed 3", false, {.endFeedLines = 3}, "1B 64 03"},
        {"cut wins over the feed", true, {.endFeedLines = 3}, "1D 56 42 00"},
        {"kick after the feed", false, {.endFeedLines = 10, .drawer = pin2, .kickAfterReceipt = true}, "1B 64 0A | 1B 70 00 32 32"},
        {"kick after the cut", true, {.drawer = {DrawerPin::Pin5, 40, 60}, .kickAfterReceipt = true}, "1D 56 42 00 | 1B 70 01 14 1E"},
        {"a drawer without the after-receipt kick", true, {.drawer = pin2}, "1D 56 42 00"},
        {"the after-receipt kick without a drawer", true, {.kickAfterReceipt = true}, "1D 56 42 00"},
    };
    for (const Row& row : rows) {
        MemoryOutput out;
        writeReceipt({std::nullopt, false, {panelA}, {}, row.autoCut, row.profile}, out);
        std::vector<QByteArray> sent = out.writes;
        // receiptKick is separate from writeReceipt and is non-empty only when a drawer is set and
        // kickAfterReceipt is true.
        if (const QByteArray kick = receiptKick(row.profile); !kick.isEmpty()) sent.push_back(kick);
        auto expected = writesOf("1B 21 00") + writesOf(streamA);
        if (*row.end) expected = expected + writesOf(row.end);
        EXPECT_EQ(sent, expected) << row.name;
    }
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
    // The reset was already written before the picture failed to load; nothing follows it.
    EXPECT_EQ(out.writes, writesOf("1B 40"));

    // A bad spacing text stops the job inside the first panel with lines.
    MemoryOutput out2;
    // The first panel has no lines, yet it still sends its alignment and mode reset. The spacing
    // text is only parsed when panelA sets its line spacing, so the stream stops right after
    // panelA's alignment.
    const Receipt job{std::nullopt, false, {{{}, {}}, panelA, panelB}, {SpacingChoice::Custom, "x"}, true};
    EXPECT_THROW(writeReceipt(job, out2), TolvaneError);
    EXPECT_EQ(out2.writes, writesOf("1B 21 00 | 1B 61 00 | 1B 21 00 | 1B 61 00"));
}

// The outcome of a print names the hidden panels whose text stays off the paper.
TEST(Receipt, HiddenPanelsNote)
{
    // Hidden panel numbers join with "dan" before the last one and commas before the others; an
    // empty list gives an empty note.
    const std::pair<std::vector<int>, QString> rows[] = {
        {{}, ""},
        {{6}, "panel 6 tidak dicetak (disembunyikan)"},
        {{6, 8}, "panel 6 dan 8 tidak dicetak (disembunyikan)"},
        {{4, 9, 12}, "panel 4, 9 dan 12 tidak dicetak (disembunyikan)"},
    };
    for (const auto& [hidden, note] : rows) {
        Receipt job;
        job.hiddenWithText = hidden;
        EXPECT_EQ(hiddenPanelsNote(job), note) << note.toStdString();
    }
}

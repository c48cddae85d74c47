// A document turned into the print job a freshly started program would send.
#include "error_of.h"
#include "documents/receipt_of.h"
#include "file_fixtures.h"
#include "documents/text_file.h"
#include "tolvane_error.h"

#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

using ::testing::HasSubstr;

namespace {

// Each panel's text is "P<n>" and then "kedua" after a CR LF, with n counting from 1. tebal is set
// on even indices and tengah from index 9 on, so the flags of different panels can be told apart.
ReceiptDocument numberedDocument()
{
    ReceiptDocument doc;
    for (int p = 0; p < PanelCount; ++p) {
        doc.panelTexts[p] = QStringLiteral("P%1\r\nkedua").arg(p + 1);
        doc.flags[p].tebal = p % 2 == 0;
        doc.flags[p].tengah = p >= 9;
    }
    return doc;
}

// The first line of each printed panel names it.
QStringList printedPanels(const Receipt& job)
{
    // A panel with no lines adds an empty name.
    QStringList names;
    for (const PanelContent& panel : job.panels) names << panel.lines.value(0);
    return names;
}

}  // namespace

TEST(ReceiptOf, PrintablePanels)
{
    struct Case {
        const char* name;
        ShownPanels shown;
        bool extra;
        QStringList panels;
    };
    // The six ShownPanels switches stand for panels 4 to 9. Panels 1 to 3 always print, and the
    // extra-panels choice adds panels 10 to 15.
    const Case cases[] = {
        {"after start-up", PanelsShownAtStart, false, {"P1", "P2", "P3", "P4", "P5"}},
        {"none of 4 to 9", {}, false, {"P1", "P2", "P3"}},
        {"4 and 6 to 9", {true, false, true, true, true, true}, false, {"P1", "P2", "P3", "P4", "P6", "P7", "P8", "P9"}},
        {"with the extra panels",
         {},
         true,
         {"P1", "P2", "P3", "P10", "P11", "P12", "P13", "P14", "P15"}},
    };
    for (const Case& c : cases) {
        PrintChoices choices;
        choices.shownPanels = c.shown;
        choices.extraPanelsShown = c.extra;
        EXPECT_EQ(printedPanels(receiptOf(numberedDocument(), choices)), c.panels) << c.name;
    }
}

TEST(ReceiptOf, PanelsKeepTheirLinesAndFlagsAndTheOptionsCome)
{
    ReceiptDocument doc = numberedDocument();
    doc.autoCut = true;
    doc.spacingLine = QStringLiteral("1");
    PrintChoices choices;
    choices.extraPanelsShown = true;
    choices.smallFont = true;
    const Receipt job = receiptOf(doc, choices);

    // Panels 1 to 5, shown at start, plus the six extra panels make 11. Index 5 is therefore P10,
    // whose text splits on CR LF into two lines and whose flags are those of document index 9.
    ASSERT_EQ(job.panels.size(), 11u);
    EXPECT_EQ(job.panels[5].lines, (QStringList{"P10", "kedua"}));
    EXPECT_EQ(job.panels[5].flags, doc.flags[9]);
    EXPECT_EQ(job.panels[1].flags, doc.flags[1]);
    // The stored spacing line "1" reopens as 0 dot, while "0" below stays a custom value.
    EXPECT_EQ(job.spacing, (LineSpacing{SpacingChoice::Dots0, {}}));
    EXPECT_TRUE(job.autoCut);
    EXPECT_TRUE(job.smallFont);
    // No logo was requested, so none is pending.
    EXPECT_FALSE(job.pendingLogo);

    doc.spacingLine = QStringLiteral("0");
    EXPECT_EQ(receiptOf(doc, {}).spacing, (LineSpacing{SpacingChoice::Custom, QStringLiteral("0")}));
}

TEST(ReceiptOf, LogoRequests)
{
    QTemporaryDir dir;
    // The logo's name holds a space, and "hilang.png" is never written.
    const QString logo = dir.filePath(QStringLiteral("logo toko.png"));
    const QString other = dir.filePath(QStringLiteral("lain.png"));
    writeBytes(logo, "png");
    writeBytes(other, "png");
    const QString missing = dir.filePath(QStringLiteral("hilang.png"));

    ReceiptDocument doc = numberedDocument();
    PrintChoices fromDocument;
    fromDocument.logo = LogoRequest::Document;
    PrintChoices chosen;
    chosen.logo = LogoRequest::File;

    doc.logoCaption = "Logo=" + logo;
    EXPECT_EQ(receiptOf(doc, fromDocument).pendingLogo, logo);
    chosen.logoFile = other;
    // When a file has been chosen, it is used even though the document names another logo.
    EXPECT_EQ(receiptOf(doc, chosen).pendingLogo, other) << "the chosen picture wins";

    // A caption without a "Logo=" part names no file, which is an error when the document's logo
    // is requested.
    doc.logoCaption = QStringLiteral("Logo");
    EXPECT_THAT(errorOf([&] { receiptOf(doc, fromDocument); }), HasSubstr("File logo tidak ada"));
    doc.logoCaption = "Logo=" + missing;
    EXPECT_THAT(errorOf([&] { receiptOf(doc, fromDocument); }), HasSubstr(fullName(missing).toStdString()));
    chosen.logoFile = missing;
    EXPECT_THAT(errorOf([&] { receiptOf(doc, chosen); }), HasSubstr(fullName(missing).toStdString()));
    // A folder would fail the print, a FIFO hang it: only a regular file is a logo.
    const QString fifo = dir.filePath(QStringLiteral("pipa.png"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The temporary folder itself and the FIFO are both refused, each error naming its path.
    for (const QString& notAFile : {dir.path(), fifo}) {
        chosen.logoFile = notAFile;
        EXPECT_THAT(errorOf([&] { receiptOf(doc, chosen); }), HasSubstr(fullName(notAFile).toStdString()));
    }
}

TEST(ReceiptOf, LogoCaption)
{
    // Every "Logo=" is removed wherever it stands in the caption. A bare "Logo" gives no file,
    // while lowercase "logo" is not the marker and comes back unchanged.
    EXPECT_EQ(logoFromCaption(QStringLiteral("Logo")), std::nullopt);
    EXPECT_EQ(logoFromCaption(QStringLiteral("Logo=/a/b.png")), "/a/b.png");
    EXPECT_EQ(logoFromCaption(QStringLiteral("Logo=/a/Logo=b.png")), "/a/b.png");  // every "Logo=" goes
    EXPECT_EQ(logoFromCaption(QStringLiteral("logo")), "logo");
}

TEST(ReceiptOf, FreshlyOpenedLeavesMissingPanelsEmpty)
{
    // Panels 7 and 8 are left unset, as if the file lacked them. They must come out as empty text,
    // the others as read, and the flags must come from the settings.
    OpenedDocument opened;
    for (int p = 0; p < PanelCount; ++p)
        if (p != 7 && p != 8) opened.panelTexts[p] = QStringLiteral("isi");
    opened.settings = documentSettings(numberedDocument());
    const ReceiptDocument doc = freshlyOpened(opened);
    EXPECT_EQ(doc.panelTexts[7], "");
    EXPECT_EQ(doc.panelTexts[8], "");
    EXPECT_EQ(doc.panelTexts[9], "isi");
    EXPECT_EQ(doc.flags, numberedDocument().flags);
}

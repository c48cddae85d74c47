// Per-printer settings: kept apart for each printer name, whatever characters
// it holds, and unknown values fall back to the defaults.
#include "documents/printer_settings.h"
#include "private_folders.h"

#include <QSettings>
#include <gtest/gtest.h>

namespace {

class PrinterSettingsFile : public ::testing::Test {
protected:
    PrivateFolders folders;
};

}  // namespace

TEST_F(PrinterSettingsFile, EachPrinterKeepsItsOwnGroup)
{
    const QString names[] = {"Kasir58", "socket://127.0.0.1:9100", "/dev/usb/lp0",
                             "ipp://127.0.0.1:631/printers/Kasir", "Kasir 80 mm"};
    PrinterSettings wide;
    wide.profile = {PaperDots80mm, CodePage::Cp858, true};
    wide.statusReplies = StatusReplies::Answers;

    savePrinterSettings(names[1], wide);
    EXPECT_EQ(loadPrinterSettings(names[1]), wide);
    for (const QString& other : {names[0], names[2], names[3], names[4]})
        EXPECT_EQ(loadPrinterSettings(other), PrinterSettings{}) << other.toStdString();
    EXPECT_FALSE(printerSettingsGroup(names[2]).contains('/'));
}

TEST_F(PrinterSettingsFile, UnknownValuesReadAsDefaults)
{
    {
        QSettings file(QSettings::IniFormat, QSettings::UserScope, "tolvane", "tolvane");
        file.beginGroup(printerSettingsGroup("Kasir58"));
        file.setValue("paperDots", 500);
        file.setValue("codePage", "866");
        file.setValue("statusReplies", "kadang");
    }
    EXPECT_EQ(loadPrinterSettings("Kasir58"), PrinterSettings{});
}

TEST(CodePageNames, RoundTripAndRejectUnknown)
{
    for (CodePage page : {CodePage::Utf8AsIs, CodePage::Cp437, CodePage::Cp858, CodePage::Wpc1252})
        EXPECT_EQ(codePageFromName(codePageName(page)), page);
    EXPECT_FALSE(codePageFromName("850"));
    EXPECT_FALSE(codePageFromName(""));
}

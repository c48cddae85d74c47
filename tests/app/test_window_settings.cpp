// The "Seting" menu and the document commands through the real windows: the
// printer choice in param.cfg, the marks of the option items, the custom line
// spacing, the logo, and saving and opening receipts.
#include "documents/document_files.h"
#include "printers/printer_list.h"
#include "print_status_bar.h"
#include "private_cups.h"
#include "window_test.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QWindow>
#include <sys/stat.h>
#include <memory>
#include <optional>

// Registered so the data columns below can carry std::optional values through QTest::addColumn and
// QFETCH, where an empty optional stands for a cancelled dialog or an absent file.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<QByteArray>)

namespace {

// Collects the object names of every checked QAction under the main window, sorted so that
// comparisons do not depend on the order findChildren returns them in.
QStringList markedItems(WindowFixture& f)
{
    QStringList marked;
    for (QAction* a : f.main().findChildren<QAction*>())
        if (a->isChecked()) marked << a->objectName();
    marked.sort();
    return marked;
}

// A receipt in every panel, with every flag pattern different.
void composeReceipt(WindowFixture& f)
{
    // Each panel gets its number in the first line, plus a non-ASCII "é" and a "[B1]" tag, so a
    // saved document can be checked byte for byte.
    for (int n = 1; n <= 15; ++n) {
        f.memo(n)->setPlainText(QStringLiteral("Panel %1 ~ Rp 10.000\nbaris ké-2 [B1]\n").arg(n));
        // The five flags come from divisibility tests on n; for example, n = 6 gives {true, true,
        // true, false, false} and n = 8 gives {true, false, false, false, true}.
        setPanelFlags(f.panel(n), {n % 2 == 0, n % 3 == 0, n % 4 != 0, n % 5 == 1, n > 7});
    }
}

}  // namespace

class WindowSettingsTest : public WindowTest {
    Q_OBJECT

public:
    // With NoQueues the scheduler starts without printers, and setUpTestCase adds exactly the two
    // queues that these tests name.
    WindowSettingsTest() : WindowTest(NoQueues) {}

protected:
    void setUpTestCase() override
    {
        // "Kasir" is the printer a default fixture's param.cfg names, and "Printer=Kasir" is what
        // the menu shows after a failed printer command; "Dapur" is the one the dialogs answer
        // with.
        cups().addRawQueue(QStringLiteral("Kasir"), 9);
        cups().addRawQueue(QStringLiteral("Dapur"), 9);
    }

private slots:

    // ---- the program's settings file ----

    // What is wrong with the settings file is said once, in the status line,
    // when the program starts; the program goes on with the defaults.
    void settingsFileProblemShownAtStart_data()
    {
        QTest::addColumn<bool>("fifo");
        QTest::addColumn<QString>("shown");
        // A FIFO stands where the settings file should be, so the program has to detect that the
        // path is not a regular file.
        QTest::newRow("a FIFO in its place") << true << QStringLiteral("bukan file biasa");
        // A known key holds a value that cannot be parsed; the expected text names the value and
        // the group/key it was read from.
        QTest::newRow("a damaged value") << false << QStringLiteral("nilai \"banana\" untuk kunci Kasir/qrAsImage diabaikan");
    }
    void settingsFileProblemShownAtStart()
    {
        QFETCH(bool, fifo);
        QFETCH(QString, shown);
        WindowFixture f;
        // The path a QSettings file in IniFormat gets under UserScope for organisation and
        // application "tolvane", below the fixture's private settings folder.
        const QString ini = f.folders.settings() + QStringLiteral("/tolvane/tolvane.ini");
        QVERIFY(QDir().mkpath(f.folders.settings() + QStringLiteral("/tolvane")));
        // The damaged file has to exist before start(), because the program reports the problem at
        // start.
        if (fifo) QCOMPARE(::mkfifo(QFile::encodeName(ini).constData(), 0600), 0);
        else writeBytes(ini, "[Kasir]\nqrAsImage=banana\n");
        f.start();
        // The text of the status line is passed as the failure message, so a mismatch shows what
        // was actually said.
        QVERIFY2(f.main().StatusBar1->text().contains(shown), qPrintable(f.main().StatusBar1->text()));
        QVERIFY(f.main().StatusBar1->text().contains(ini));
        QVERIFY(f.dialogs.errors().isEmpty());
        // The program must leave the FIFO in place and keep the damaged file, not replace either
        // one.
        QCOMPARE(QFileInfo(ini).isFile(), !fifo);
    }

    // ---- param.cfg and "Printer" ----

    void printerChoiceReplacesOnlyLine18()
    {
        QStringList lines = paramLines(QStringLiteral("Kasir"), 30);
        lines[3] = QStringLiteral("  catatan dengan spasi di akhir  ");
        lines[20] = QStringLiteral("Ünïcode — tetap");
        lines[29] = QString();
        // The fixture writes param.cfg with CRLF endings before the program starts.
        WindowFixture f(crlfText(lines));
        f.start();
        f.dialogs.answerPrinter(QStringLiteral("Dapur"));
        f.click(QStringLiteral("MenuPrinter"));

        const auto dialogs = f.dialogs.askedOf(ScriptedDialogs::Kind::Printer);
        QCOMPARE(dialogs.size(), std::size_t(1));
        QCOMPARE(dialogs[0].title, QStringLiteral("Silahkan Pilih Printer"));
        // Index 18 is the 19th line, which holds the printer name; it is the only line the command
        // may change.
        lines[18] = QStringLiteral("Dapur");
        // Bytes are compared rather than lines, so the CRLF endings and the empty last line must
        // survive the rewrite too.
        QCOMPARE(readBytes(f.paramPath()), crlfText(lines));
        QCOMPARE(f.main().MenuPrinter->text(), QStringLiteral("Printer=Dapur"));
        QCOMPARE(currentPrinter(), QStringLiteral("Dapur"));
        QVERIFY(f.dialogs.errors().isEmpty());

        // The choice outlives the run.
        f.windows = {};
        // A fresh start reads param.cfg again, so the caption proves the choice was written to the
        // file and not only kept in memory.
        f.start();
        QCOMPARE(f.main().MenuPrinter->text(), QStringLiteral("Printer=Dapur"));
    }

    void printerCommandFailures_data()
    {
        QTest::addColumn<std::optional<QByteArray>>("fileAtCommand");
        QTest::addColumn<std::optional<QString>>("answer");
        QTest::addColumn<bool>("dialogShown");
        QTest::addColumn<bool>("errorShown");
        const QByteArray good = crlfText(paramLines(QStringLiteral("Kasir")));
        QTest::newRow("dialog cancelled") << std::optional(good) << std::optional<QString>() << true << false;
        QTest::newRow("file shorter than 19 lines")
            << std::optional(crlfText(paramLines("Kasir").mid(0, 18))) << std::optional<QString>("Dapur") << true << true;
        // With no file at all, the command fails before it asks anything.
        QTest::newRow("file missing") << std::optional<QByteArray>() << std::optional<QString>("Dapur") << false << true;
    }
    void printerCommandFailures()
    {
        QFETCH(std::optional<QByteArray>, fileAtCommand);
        QFETCH(std::optional<QString>, answer);
        QFETCH(bool, dialogShown);
        QFETCH(bool, errorShown);
        WindowFixture f;
        f.start();
        // The file is replaced after start(), when the caption already reads "Printer=Kasir", so
        // the command must read the file again at click time.
        if (fileAtCommand)
            writeBytes(f.paramPath(), *fileAtCommand);
        else
            QFile::remove(f.paramPath());
        f.dialogs.answerPrinter(answer);
        f.click(QStringLiteral("MenuPrinter"));

        // The bool converts to a count of 0 or 1 dialogs.
        QCOMPARE(f.dialogs.askedOf(ScriptedDialogs::Kind::Printer).size(), std::size_t(dialogShown));
        QCOMPARE(f.dialogs.errors().size(), int(errorShown));
        if (errorShown) QVERIFY2(f.dialogs.errors()[0].contains(f.paramPath()), qPrintable(f.dialogs.errors()[0]));
        QCOMPARE(QFile::exists(f.paramPath()), bool(fileAtCommand));
        // In every row the file keeps its exact bytes, even when a printer was chosen.
        if (fileAtCommand) QCOMPARE(readBytes(f.paramPath()), *fileAtCommand);
        QCOMPARE(f.main().MenuPrinter->text(), QStringLiteral("Printer=Kasir"));
        // A missing file is reported only through the error dialog, and nothing is written to the
        // status memo.
        if (!fileAtCommand) QVERIFY(f.main().MemoStatus->lines().isEmpty());
    }

    // ---- marks of the option items ----

    void marksFollowTheCommandsRules_data()
    {
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<QList<std::optional<QString>>>("inputs");
        // The starting marks are MenuBarisSpasi60, MenuPanel4 and MenuPanel5, so clicking a marked
        // spacing item clears it, and then no spacing item is marked.
        QTest::addColumn<QStringList>("marked");  // besides MenuPanel4 and MenuPanel5
        using In = QList<std::optional<QString>>;
        QTest::newRow("30 twice: no spacing") << QStringList{"MenuBarisSpasi30", "MenuBarisSpasi30"} << In{}
                                              << QStringList{};
        QTest::newRow("60 while marked") << QStringList{"MenuBarisSpasi60"} << In{} << QStringList{};
        QTest::newRow("30 then 90") << QStringList{"MenuBarisSpasi30", "MenuBarisSpasi90"} << In{}
                                    << QStringList{"MenuBarisSpasi90"};
        QTest::newRow("custom then 0") << QStringList{"MenuBarisSpasiSendiri", "MenuBarisSpasi0"} << In{"12"}
                                       << QStringList{"MenuBarisSpasi0"};
        // A cancelled custom input changes no mark, so the preset 60 that was marked at start
        // stays marked.
        QTest::newRow("custom cancelled, 60 stays") << QStringList{"MenuBarisSpasiSendiri"} << In{std::nullopt}
                                                    << QStringList{"MenuBarisSpasi60"};
        // Once custom is marked, a later cancel keeps custom marked instead of clearing it.
        QTest::newRow("custom, then cancelled: custom stays")
            << QStringList{"MenuBarisSpasiSendiri", "MenuBarisSpasiSendiri"} << In{"5", std::nullopt}
            << QStringList{"MenuBarisSpasiSendiri"};
        QTest::newRow("custom twice stays on") << QStringList{"MenuBarisSpasiSendiri", "MenuBarisSpasiSendiri"}
                                               << In{"5", "6"} << QStringList{"MenuBarisSpasiSendiri"};
        // Font items do not toggle off: a second click on the same font keeps it marked.
        QTest::newRow("standard font twice stays on") << QStringList{"MenuFontStandar", "MenuFontStandar"} << In{}
                                                      << QStringList{"MenuBarisSpasi60", "MenuFontStandar"};
        QTest::newRow("small font") << QStringList{"MenuFontStandar", "MenuFontKecil"} << In{}
                                    << QStringList{"MenuBarisSpasi60", "MenuFontKecil"};
        // Auto-cut is an on/off toggle, which the next row shows by turning it off again.
        QTest::newRow("auto-cut") << QStringList{"MenuAutoCut"} << In{}
                                  << QStringList{"MenuAutoCut", "MenuBarisSpasi60"};
        QTest::newRow("auto-cut twice") << QStringList{"MenuAutoCut", "MenuAutoCut"} << In{}
                                        << QStringList{"MenuBarisSpasi60"};
    }
    void marksFollowTheCommandsRules()
    {
        QFETCH(QStringList, clicks);
        QFETCH(QList<std::optional<QString>>, inputs);
        QFETCH(QStringList, marked);
        WindowFixture f;
        f.start();
        // Answers are queued before any click and are used in order by each input dialog; a row
        // must list exactly one answer per custom click.
        for (const auto& input : inputs) f.dialogs.answerInput(input);
        for (const QString& item : clicks) f.click(item);
        marked << QStringLiteral("MenuPanel4") << QStringLiteral("MenuPanel5");
        marked.sort();
        QCOMPARE(markedItems(f), marked);
        // Checks that every queued answer was used, which catches a custom click that showed no
        // dialog.
        QVERIFY(f.dialogs.allAnswersUsed());
    }

    // Every form of the typed value is read by parseCustomSpacing (its own
    // table is with the documents' tests); here one valid and one invalid
    // value go through the dialog, the mark, the caption and the field.
    void customSpacing_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("value");
        QTest::newRow("24") << "24" << "24";
        // Text that is not a number falls back to 0 in both the field and the caption, and the
        // custom item is still marked.
        QTest::newRow("not a number") << "abc" << "0";
    }
    void customSpacing()
    {
        QFETCH(QString, typed);
        QFETCH(QString, value);
        WindowFixture f;
        f.start();
        f.dialogs.answerInput(typed);
        f.click(QStringLiteral("MenuBarisSpasiSendiri"));

        const auto input = f.dialogs.askedOf(ScriptedDialogs::Kind::Input);
        QCOMPARE(input.size(), std::size_t(1));
        QCOMPARE(input[0].title, QStringLiteral("Atur Spasi Baris"));
        QCOMPARE(input[0].text, QStringLiteral("Masukkan nilai spasi baris"));
        QCOMPARE(f.main().edSpasiBaris->text(), value);
        // The caption carries the value with a "dot" suffix, for example "Tentukan Sendiri =
        // 24dot".
        QCOMPARE(f.main().MenuBarisSpasiSendiri->text(), "Tentukan Sendiri = " + value + "dot");
        QVERIFY(f.main().MenuBarisSpasiSendiri->isChecked());
        QVERIFY(!f.main().MenuBarisSpasi60->isChecked());
    }

    // Custom 24, then preset 90, then a cancelled custom input: the mark stays on 90, while the
    // caption and the field keep the earlier 24.
    void customCaptionOutlivesAPresetAndACancel()
    {
        WindowFixture f;
        f.start();
        f.dialogs.answerInput(QStringLiteral("24"));
        f.click(QStringLiteral("MenuBarisSpasiSendiri"));
        f.click(QStringLiteral("MenuBarisSpasi90"));
        f.dialogs.answerInput(std::nullopt);
        f.click(QStringLiteral("MenuBarisSpasiSendiri"));
        QCOMPARE(f.main().MenuBarisSpasiSendiri->text(), QStringLiteral("Tentukan Sendiri = 24dot"));
        QCOMPARE(f.main().edSpasiBaris->text(), QStringLiteral("24"));
        QVERIFY(!f.main().MenuBarisSpasiSendiri->isChecked());
        QVERIFY(f.main().MenuBarisSpasi90->isChecked());
    }

    void logoDialog()
    {
        WindowFixture f;
        f.start();
        f.dialogs.answerFile(std::nullopt);
        f.click(QStringLiteral("MenuLogo"));
        QCOMPARE(f.main().MenuLogo->text(), QStringLiteral("Logo"));
        // The filter is a series of description and pattern pairs separated by '|'.
        QCOMPARE(f.dialogs.asked.at(0).filter,
                 QStringLiteral("Graphic (*.png;*.bmp;*.ico;*.jpeg;*.jpg;*.jpe)|*.png;*.bmp;*.ico;*.jpeg;*.jpg;*.jpe|"
                                "Portable Network Graphic (*.png)|*.png|Bitmaps (*.bmp)|*.bmp|Icon (*.ico)|*.ico|"
                                "Joint Picture Expert Group (*.jpeg;*.jpg;*.jpe;*.jfif)|*.jpeg;*.jpg;*.jpe"));

        f.dialogs.answerFile(QStringLiteral("/data/toko/logo.bmp"));  // not opened or tested here
        f.click(QStringLiteral("MenuLogo"));
        QCOMPARE(f.main().MenuLogo->text(), QStringLiteral("Logo=/data/toko/logo.bmp"));
        // A cancel after a successful choice keeps the earlier logo path in the caption.
        f.dialogs.answerFile(std::nullopt);
        f.click(QStringLiteral("MenuLogo"));
        QCOMPARE(f.main().MenuLogo->text(), QStringLiteral("Logo=/data/toko/logo.bmp"));
    }

    // ---- documents ----

    void saveSiapkanBaruOpenRestoresTheReceipt()
    {
        WindowFixture f;
        f.start();
        composeReceipt(f);
        f.click(QStringLiteral("MenuAutoCut"));
        f.dialogs.answerInput(QStringLiteral("24"));
        f.click(QStringLiteral("MenuBarisSpasiSendiri"));
        f.dialogs.answerFile(QStringLiteral("/data/logo toko.png"));
        f.click(QStringLiteral("MenuLogo"));
        // Panel 4 starts marked, so this click hides it; panel 7 is marked instead, and the
        // snapshot must bring back both states.
        f.click(QStringLiteral("MenuPanel4"));  // hidden panels are saved too
        f.click(QStringLiteral("MenuPanel7"));
        // screenState snapshots everything the open has to restore, taken before saving.
        QStringList saved = screenState(f);

        f.dialogs.answerFile(f.path(QStringLiteral("resi")));  // typed without extension
        f.click(QStringLiteral("MenuSimpan"));
        const auto save = f.dialogs.askedOf(ScriptedDialogs::Kind::SaveFile);
        QCOMPARE(save.size(), std::size_t(1));
        QCOMPARE(save[0].name, QStringLiteral("SaveDialog1"));
        QCOMPARE(save[0].filter, QStringLiteral("ZQK Files (*.zqk)|*.zqk"));
        QCOMPARE(save[0].defaultSuffix, QStringLiteral(".zqk"));
        QVERIFY(f.dialogs.errors().isEmpty());
        // Sixteen files: member .0 holds the settings, and .1 to .15 hold the panels.
        for (int i = 0; i <= 15; ++i) QVERIFY(QFile::exists(f.path(QStringLiteral("resi.zqk.%1").arg(i))));
        // The name that was typed, with its extension added, holds the same bytes as member .1.
        QCOMPARE(readBytes(f.path("resi.zqk")), readBytes(f.path("resi.zqk.1")));
        // Panel text is stored in UTF-8 with CRLF line ends; "é" becomes the two bytes C3 A9.
        QCOMPARE(readBytes(f.path("resi.zqk.1")), QByteArray("Panel 1 ~ Rp 10.000\r\nbaris k\xc3\xa9-2 [B1]\r\n"));
        // Member .0 holds exactly the lines of MemoSeting.
        QCOMPARE(f.main().MemoSeting->lines(), splitLines(QString::fromUtf8(readBytes(f.path("resi.zqk.0")))));

        f.click(QStringLiteral("MenuSiapkanBaru"));
        for (int n = 1; n <= 15; ++n) QVERIFY(f.memo(n)->toPlainText().isEmpty());
        // Siapkan Baru clears the logo and resets spacing to the preset 60, while auto-cut stays
        // as it was.
        QCOMPARE(f.main().MenuLogo->text(), QStringLiteral("Logo"));
        QVERIFY(f.main().MenuBarisSpasi60->isChecked());
        QVERIFY(f.main().MenuAutoCut->isChecked());  // "Siapkan Baru" keeps it
        f.click(QStringLiteral("MenuAutoCut"));  // off, so the open has to bring it back

        f.dialogs.answerFile(f.path(QStringLiteral("resi")));
        f.click(QStringLiteral("MenuBuka"));
        QVERIFY(f.dialogs.errors().isEmpty());
        // A document brings the custom value back with the caption without "dot".
        saved.replace(saved.indexOf("Tentukan Sendiri = 24dot"), QStringLiteral("Tentukan Sendiri = 24"));
        // Apart from the caption suffix, the opened document restores the whole snapshot,
        // including the hidden panel 4 and the visible panel 7.
        QCOMPARE(screenState(f), saved);
    }

    void spacingChoiceInADocument_data()
    {
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("line46");
        QTest::addColumn<QString>("reopenedMark");
        // Preset 0 is written as "1", which keeps it apart from custom 0, written as "0" in the
        // last row.
        QTest::newRow("0 dot is stored as 1") << QStringList{"MenuBarisSpasi0"} << "" << "1" << "MenuBarisSpasi0";
        QTest::newRow("90") << QStringList{"MenuBarisSpasi90"} << "" << "90" << "MenuBarisSpasi90";
        // Panel 60 starts marked, so this click leaves no spacing marked, and that state is still
        // written as 60.
        QTest::newRow("none marked is stored as 60") << QStringList{"MenuBarisSpasi60"} << "" << "60"
                                                     << "MenuBarisSpasi60";
        // A custom value equal to a preset is written the same way, so reopening marks the preset
        // instead of custom.
        QTest::newRow("custom 30 reopens as the preset") << QStringList{"MenuBarisSpasiSendiri"} << "30" << "30"
                                                         << "MenuBarisSpasi30";
        QTest::newRow("custom 0 stays custom") << QStringList{"MenuBarisSpasiSendiri"} << "0" << "0"
                                               << "MenuBarisSpasiSendiri";
    }
    void spacingChoiceInADocument()
    {
        QFETCH(QStringList, clicks);
        QFETCH(QString, typed);
        QFETCH(QString, line46);
        QFETCH(QString, reopenedMark);
        WindowFixture f;
        f.start();
        if (!typed.isEmpty()) f.dialogs.answerInput(typed);
        for (const QString& item : clicks) f.click(item);
        f.dialogs.answerFile(f.path(QStringLiteral("spasi.zqk")));
        f.click(QStringLiteral("MenuSimpan"));
        // value(46) is the 47th line of the settings member; it returns an empty string when the
        // file is shorter, so the comparison fails instead of reading out of range.
        QCOMPARE(splitLines(QString::fromUtf8(readBytes(f.path("spasi.zqk.0")))).value(46), line46);

        f.click(QStringLiteral("MenuSiapkanBaru"));
        // Marks 90 before opening, so the mark seen afterwards must come from the file.
        f.click(QStringLiteral("MenuBarisSpasi90"));
        f.dialogs.answerFile(f.path(QStringLiteral("spasi.zqk")));
        f.click(QStringLiteral("MenuBuka"));
        QStringList spacingMarked;
        // Only the spacing items are kept, and exactly one of them must be marked.
        for (const QString& name : markedItems(f))
            if (name.startsWith(QStringLiteral("MenuBarisSpasi"))) spacingMarked << name;
        QCOMPARE(spacingMarked, QStringList{reopenedMark});
    }

    void failedOpenChangesNothing_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("named");  // what the error must name
        // Each damage string is an action word followed by a file name; section(' ', 1) takes the
        // name.
        QTest::newRow("missing .10") << "remove resi.zqk.10" << "resi.zqk.10";
        QTest::newRow("missing .1") << "remove resi.zqk.1" << "resi.zqk.1";
        // Cutting member .0 to 46 lines leaves out the spacing line at index 46; the error must
        // mention the count.
        QTest::newRow("settings file of 46 lines") << "cut resi.zqk.0" << "46";
        // Choosing a member as the document makes the program look for members of that name, such
        // as resi.zqk.1.1.
        QTest::newRow("member chosen instead of the document") << "open resi.zqk.1" << "resi.zqk.1.1";
    }
    void failedOpenChangesNothing()
    {
        QFETCH(QString, damage);
        QFETCH(QString, named);
        WindowFixture f;
        f.start();
        composeReceipt(f);
        // A non-default spacing makes the saved document differ from what is on screen at the
        // open.
        f.click(QStringLiteral("MenuBarisSpasi30"));
        f.dialogs.answerFile(f.path(QStringLiteral("resi.zqk")));
        f.click(QStringLiteral("MenuSimpan"));

        QString opened = f.path(QStringLiteral("resi.zqk"));
        const QString target = f.path(damage.section(' ', 1));
        if (damage.startsWith("remove")) QVERIFY(QFile::remove(target));
        if (damage.startsWith("cut"))
            writeBytes(target, crlfText(splitLines(QString::fromUtf8(readBytes(target))).mid(0, 46)));
        if (damage.startsWith("open")) opened = target;

        // Other text on screen now; the failed open must keep all of it.
        f.click(QStringLiteral("MenuSiapkanBaru"));
        f.memo(2)->setPlainText(QStringLiteral("belum disimpan"));
        f.memo(11)->setPlainText(QStringLiteral("juga belum"));
        f.panel(9).gemuk->setChecked(true);
        f.click(QStringLiteral("MenuAutoCut"));
        // The snapshot is taken after all the unsaved changes, so any partial load during the
        // failed open would break the comparison.
        const QStringList before = screenState(f);

        f.dialogs.answerFile(opened);
        f.click(QStringLiteral("MenuBuka"));
        QCOMPARE(f.dialogs.errors().size(), 1);
        QVERIFY2(f.dialogs.errors()[0].contains(named), qPrintable(f.dialogs.errors()[0]));
        QCOMPARE(screenState(f), before);
    }

    // Members .8 and .9 are removed after saving; the open must still succeed and leave those two
    // memos as they are.
    void panels8And9AreOptional()
    {
        WindowFixture f;
        f.start();
        composeReceipt(f);
        f.dialogs.answerFile(f.path(QStringLiteral("lama.zqk")));
        f.click(QStringLiteral("MenuSimpan"));
        QVERIFY(QFile::remove(f.path("lama.zqk.8")));
        QVERIFY(QFile::remove(f.path("lama.zqk.9")));
        f.click(QStringLiteral("MenuSiapkanBaru"));
        f.memo(8)->setPlainText(QStringLiteral("tetap 8"));
        f.memo(9)->setPlainText(QStringLiteral("tetap 9"));

        f.dialogs.answerFile(f.path(QStringLiteral("lama.zqk")));
        f.click(QStringLiteral("MenuBuka"));
        QVERIFY(f.dialogs.errors().isEmpty());
        // Other panels are restored as usual, with their "\n" line ends back in place of the
        // stored CRLF.
        QCOMPARE(f.memo(7)->toPlainText(), QStringLiteral("Panel 7 ~ Rp 10.000\nbaris ké-2 [B1]\n"));
        QCOMPARE(f.memo(8)->toPlainText(), QStringLiteral("tetap 8"));
        QCOMPARE(f.memo(9)->toPlainText(), QStringLiteral("tetap 9"));
        QVERIFY(f.panel(8).tengah->isChecked());  // flags come from the settings file all the same
    }

    void cancelledOrFailedSave()
    {
        WindowFixture f;
        f.start();
        composeReceipt(f);
        // A cancelled save dialog creates no file, so the folder still holds only param.cfg.
        f.dialogs.answerFile(std::nullopt);
        f.click(QStringLiteral("MenuSimpan"));
        QCOMPARE(QDir(f.dir.path()).entryList(QDir::Files), QStringList{"param.cfg"});

        // The folder "tidak-ada" does not exist, so writing fails, and the error has to name the
        // path that was chosen.
        const QString unreachable = f.path(QStringLiteral("tidak-ada/resi.zqk"));
        f.dialogs.answerFile(unreachable);
        f.click(QStringLiteral("MenuSimpan"));
        QCOMPARE(f.dialogs.errors().size(), 1);
        QVERIFY2(f.dialogs.errors()[0].contains(unreachable), qPrintable(f.dialogs.errors()[0]));
        // A failed save leaves the receipt on screen untouched.
        QCOMPARE(f.memo(1)->toPlainText(), QStringLiteral("Panel 1 ~ Rp 10.000\nbaris ké-2 [B1]\n"));
    }
};

// QTEST_MAIN builds the application and runs the private slots, each _data slot feeding its test's
// rows.
QTEST_MAIN(WindowSettingsTest)
#include "test_window_settings.moc"

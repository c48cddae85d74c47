// Receipt document families: the byte format kept with existing files, reading
// of hand-edited files, and saves and opens that fail without damage.
#include "error_of.h"
#include "documents/document_files.h"
#include "file_fixtures.h"
#include "documents/text_file.h"
#include "tolvane_error.h"

#include <QDir>
#include <QTemporaryDir>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::HasSubstr;

namespace {

// Settings line of each flag, panels 1 to 15, in the order Tebal, Garis
// Bawah, Tinggi, Gemuk, Tengah: the format existing documents use.
constexpr int FlagLineTable[15][5] = {
    {0, 1, 2, 3, 36},      {4, 5, 6, 7, 37},      {8, 9, 10, 11, 38},    {12, 13, 14, 15, 39},
    {16, 17, 18, 19, 40},  {20, 21, 22, 23, 41},  {24, 25, 26, 27, 42},  {28, 29, 30, 31, 43},
    {32, 33, 34, 35, 44},  {48, 49, 50, 51, 52},  {53, 54, 55, 56, 57},  {58, 59, 60, 61, 62},
    {63, 64, 65, 66, 67},  {68, 69, 70, 71, 72},  {73, 74, 75, 76, 77},
};

// Returns the flag selected by a field index, so a loop can set or read it in place. The order is
// Tebal, Garis Bawah, Tinggi, Gemuk, Tengah, the same as the columns of FlagLineTable, so field
// must be 0 to 4.
bool& flagOf(StyleFlags& flags, int field)
{
    bool* fields[] = {&flags.tebal, &flags.garisBawah, &flags.tinggi, &flags.gemuk, &flags.tengah};
    return *fields[field];
}

// Every panel and flag different, so that a swapped pair shows.
ReceiptDocument sampleDocument()
{
    ReceiptDocument doc;
    for (int p = 0; p < PanelCount; ++p) {
        doc.panelTexts[p] = QStringLiteral("Panel %1\r\nbaris dua Rp 5.000 – Ü").arg(p + 1);
        // A flag is on when (p*5+f) is a multiple of 3, or on every flag of panel 15. For example,
        // panel 1 gets Tebal (0) and Gemuk (3), and panel 2 gets Garis Bawah (6) and Tengah (9).
        // Neighbouring flags therefore differ, and a swapped pair of settings lines shows.
        for (int f = 0; f < 5; ++f) flagOf(doc.flags[p], f) = (p * 5 + f) % 3 == 0 || p == 14;
    }
    doc.panelTexts[3] = QString();                             // empty panel
    doc.panelTexts[4] = QStringLiteral("akhir dengan baris\r\n");  // trailing break kept
    doc.autoCut = true;
    doc.spacingLine = QStringLiteral("-5");
    doc.logoCaption = QStringLiteral("Logo=/srv/gambar/logo toko.png");
    return doc;
}

QStringList settingsOf(const ReceiptDocument& doc) { return documentSettings(doc); }

// Encodes each line as UTF-8 and ends every line with CR LF, the last one too, so n lines give n
// breaks. An empty list gives an empty array.
QByteArray crLfFile(const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines) bytes += line.toUtf8() + "\r\n";
    return bytes;
}

// Each test gets its own temporary folder, removed with the fixture. Family members are the
// document name followed by a dot and their index.
class DocumentFiles : public ::testing::Test {
protected:
    QString doc(const QString& name = QStringLiteral("struk.zqk")) const { return dir.filePath(name); }
    QString member(int index) const { return familyMember(doc(), index); }
    // Applies the opened result onto a default document, so any panel the open reports as absent
    // reads back with its default empty text.
    ReceiptDocument reopen() const { return freshFrom(readDocument(doc())); }
    static ReceiptDocument freshFrom(const OpenedDocument& opened)
    {
        ReceiptDocument d;
        applyOpened(opened, d);
        return d;
    }
    QTemporaryDir dir;
};

}  // namespace

TEST_F(DocumentFiles, SaveThenOpenRestoresEverything)
{
    const ReceiptDocument saved = sampleDocument();
    saveDocument(doc(), saved);
    const ReceiptDocument opened = reopen();

    EXPECT_EQ(opened.panelTexts, saved.panelTexts);
    EXPECT_EQ(opened.flags, saved.flags);
    EXPECT_EQ(opened.autoCut, saved.autoCut);
    EXPECT_EQ(opened.spacingLine, saved.spacingLine);
    EXPECT_EQ(opened.logoCaption, saved.logoCaption);
    // Seventeen entries are the document file plus members 0 (settings) to 15 (panels). An
    // eighteenth would be a temporary left by the save.
    EXPECT_EQ(snapshot(dir.path()).size(), 17) << "no temporary left behind";
}

// A settings value with a byte that is not UTF-8 (a logo file named in
// another code page) is saved again with that very byte.
TEST_F(DocumentFiles, SettingsBytesThatAreNotUtf8SurviveOpenAndSave)
{
    ReceiptDocument saved = sampleDocument();
    saved.logoCaption = QStringLiteral("Logo=/data/logo-caf-.png");
    saveDocument(doc(), saved);
    QByteArray settings = readBytes(member(0));
    // The placeholder keeps the saved caption plain ASCII. The non-UTF-8 byte is put in only after
    // the save, straight into the settings file.
    settings.replace("caf-", "caf\xE9");
    QFile file(member(0));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(settings) == settings.size());
    file.close();

    // The save goes under a second name, from what was opened. Equal settings bytes show that the
    // byte went through open, the in-memory text and save unchanged.
    saveDocument(doc(QStringLiteral("lagi.zqk")), reopen());
    EXPECT_EQ(readBytes(familyMember(doc(QStringLiteral("lagi.zqk")), 0)), settings);
}

TEST_F(DocumentFiles, FamilyBytesOfASavedDocument)
{
    ReceiptDocument d;
    d.panelTexts[0] = QStringLiteral("TOKO Ü\nJl. Raya 1");  // an LF from the widget is stored as CR LF
    d.panelTexts[14] = QStringLiteral("terima kasih\r\n");
    saveDocument(doc(), d);

    EXPECT_EQ(readBytes(doc()), "TOKO \xC3\x9C\r\nJl. Raya 1") << "document file is a copy of panel 1";
    EXPECT_EQ(readBytes(member(1)), "TOKO \xC3\x9C\r\nJl. Raya 1");
    EXPECT_EQ(readBytes(member(15)), "terima kasih\r\n");
    // Unset panels still get a member file, written with zero bytes rather than left out.
    for (int panel = 2; panel <= 14; ++panel) EXPECT_EQ(readBytes(member(panel)), QByteArray()) << panel;
}

TEST_F(DocumentFiles, SettingsFileOfAFreshDocumentLineByLine)
{
    saveDocument(doc(), ReceiptDocument{});
    QByteArray expected;
    for (int line = 0; line < 78; ++line) {
        const char* text = line == 46 ? "60" : line == 47 ? "Logo" : "0";
        expected += QByteArray(text) + "\r\n";
    }
    EXPECT_EQ(readBytes(member(0)), expected);
    // The document file copies panel 1, which is empty here.
    EXPECT_EQ(readBytes(doc()), QByteArray());
    for (int panel = 1; panel <= 15; ++panel) EXPECT_EQ(readBytes(member(panel)), QByteArray()) << panel;
}

TEST(DocumentSettings, EachFlagHasItsOwnLine)
{
    for (int panel = 0; panel < 15; ++panel)
        for (int field = 0; field < 5; ++field) {
            ReceiptDocument d;
            flagOf(d.flags[panel], field) = true;
            const QStringList lines = settingsOf(d);
            ASSERT_EQ(lines.size(), 78);
            EXPECT_EQ(lines.count(QStringLiteral("1")), 1);
            EXPECT_EQ(lines[FlagLineTable[panel][field]], "1") << "panel " << panel + 1 << " flag " << field;

            ReceiptDocument back;
            applySettings(lines, back);
            EXPECT_EQ(back.flags, d.flags) << "panel " << panel + 1 << " flag " << field;
        }
}

TEST(DocumentSettings, OnlyTheExactLineOneChecks)
{
    QStringList lines = settingsOf(ReceiptDocument{});
    struct Case {
        const char* line;
        bool on;
    };
    // Only the exact text "1" turns a setting on. Padding, a leading zero, a word or an empty line
    // all read as off.
    const Case cases[] = {{"1", true}, {"1 ", false}, {"01", false}, {"true", false}, {" 1", false}, {"", false}};
    for (const Case& c : cases) {
        lines[FlagLineTable[9][2]] = QString::fromUtf8(c.line);  // Tinggi of panel 10
        lines[45] = QString::fromUtf8(c.line);
        ReceiptDocument d;
        applySettings(lines, d);
        EXPECT_EQ(d.flags[9].tinggi, c.on) << '"' << c.line << '"';
        EXPECT_EQ(d.autoCut, c.on) << '"' << c.line << '"';
    }
}

TEST(DocumentSettings, LinesPast77AreIgnoredAndShortListsRefused)
{
    ReceiptDocument withExtra;
    QStringList lines = settingsOf(sampleDocument());
    applySettings(lines + QStringList{QStringLiteral("1"), QStringLiteral("Logo=x")}, withExtra);
    ReceiptDocument plain;
    applySettings(lines, plain);
    EXPECT_EQ(withExtra.flags, plain.flags);
    EXPECT_EQ(withExtra.logoCaption, plain.logoCaption);

    ReceiptDocument untouched = sampleDocument();
    EXPECT_THAT(errorOf([&] { applySettings(lines.mid(0, 46), untouched); }), HasSubstr("46"));
    EXPECT_EQ(untouched.flags, sampleDocument().flags) << "nothing applied from a short list";
}

TEST_F(DocumentFiles, OpenAcceptsLfCrAndAByteOrderMark)
{
    saveDocument(doc(), sampleDocument());
    const ReceiptDocument expected = reopen();

    struct Case {
        const char* name;
        const char* lineBreak;
        QByteArray prefix;
    };
    const Case cases[] = {{"LF", "\n", {}}, {"CR", "\r", {}}, {"byte-order mark", "\r\n", "\xEF\xBB\xBF"}};
    for (const Case& c : cases) {
        // All sixteen members are rewritten, but the document file is not, since the open does not
        // read it. Each case replaces CR LF in the current bytes, which is why the family is saved
        // back to CR LF at the end of the loop. After the LF case a later replace would otherwise
        // find nothing.
        for (int index = 0; index <= 15; ++index) {
            QByteArray bytes = readBytes(familyMember(doc(), index));
            writeBytes(member(index), c.prefix + bytes.replace("\r\n", c.lineBreak));
        }
        const ReceiptDocument opened = reopen();
        EXPECT_EQ(opened.panelTexts, expected.panelTexts) << c.name;
        EXPECT_EQ(opened.flags, expected.flags) << c.name;
        EXPECT_EQ(opened.logoCaption, expected.logoCaption) << c.name;
        saveDocument(doc(), sampleDocument());  // back to CR LF for the next case
    }
}

TEST_F(DocumentFiles, MissingPanels8And9KeepTheirTexts)
{
    saveDocument(doc(), sampleDocument());
    QFile::remove(member(8));
    QFile::remove(member(9));
    // Array index 7 and 8 are panels 8 and 9: the array index is the member index minus one.
    const OpenedDocument opened = readDocument(doc());
    EXPECT_FALSE(opened.panelTexts[7].has_value());
    EXPECT_FALSE(opened.panelTexts[8].has_value());

    ReceiptDocument screen;
    screen.panelTexts[7] = QStringLiteral("tetap delapan");
    // A panel with no value in the opened result is left as it is on screen. Panel 8 keeps "tetap
    // delapan", panel 9 keeps its default empty text, and panel 10 takes the text from its file.
    applyOpened(opened, screen);
    EXPECT_EQ(screen.panelTexts[7], "tetap delapan");
    EXPECT_EQ(screen.panelTexts[8], "");
    EXPECT_EQ(screen.panelTexts[9], sampleDocument().panelTexts[9]);
}

TEST_F(DocumentFiles, OpenFailsWholeNamingTheFileOrLine)
{
    struct Case {
        const char* name;
        std::function<void(const QString& folder)> damage;
        std::string expected;  // part of the message
    };
    const Case cases[] = {
        {"missing .10", [&](const QString&) { QFile::remove(member(10)); }, fullName(member(10)).toStdString()},
        {"missing .1", [&](const QString&) { QFile::remove(member(1)); }, fullName(member(1)).toStdString()},
        {"missing settings", [&](const QString&) { QFile::remove(member(0)); }, fullName(member(0)).toStdString()},
        {".7 is a folder",
         [&](const QString&) {
             QFile::remove(member(7));
             QDir().mkdir(member(7));
         },
         fullName(member(7)).toStdString()},
        {".8 exists as a folder",
         [&](const QString&) {
             QFile::remove(member(8));
             QDir().mkdir(member(8));
         },
         fullName(member(8)).toStdString()},
        {"settings of 46 lines",
         [&](const QString&) { writeBytes(member(0), crLfFile(settingsOf(sampleDocument()).mid(0, 46))); },
         "46"},
        {"settings of 77 lines",
         [&](const QString&) { writeBytes(member(0), crLfFile(settingsOf(sampleDocument()).mid(0, 77))); },
         "77"},
    };
    for (const Case& c : cases) {
        // Each case starts from a new family, so the damage from an earlier case, such as the
        // folder standing at .7, is gone.
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        saveDocument(doc(), sampleDocument());
        c.damage(dir.path());
        const std::string message = errorOf([&] { readDocument(doc()); });
        EXPECT_THAT(message, HasSubstr(c.expected)) << c.name;
    }
    // The short settings file is named too, not only its missing line.
    EXPECT_THAT(errorOf([&] { readDocument(doc()); }), HasSubstr(fullName(member(0)).toStdString()));
}

TEST_F(DocumentFiles, AFamilyMemberChosenAsDocumentFailsOnItsFirstPanel)
{
    saveDocument(doc(), sampleDocument());
    // Opening member .1 as a document makes its own family start at "struk.zqk.1". None of that
    // family exists, and the message names its panel-1 member, "struk.zqk.1.1".
    EXPECT_THAT(errorOf([&] { readDocument(member(1)); }), HasSubstr(fullName(member(1) + ".1").toStdString()));
}

// The save writes everything aside first: whatever fails, the old family is
// left exactly as it was and no temporary stays behind.
class FailedSave : public DocumentFiles {
protected:
    // Saves the sample family as the old state and records it. Tests that change the folder first
    // take the snapshot again.
    void SetUp() override
    {
        saveDocument(doc(), old);
        before = snapshot(dir.path());
    }
    ReceiptDocument newDocument() const
    {
        ReceiptDocument d;
        // 600 bytes per panel, twice the 300-byte limit used below.
        for (auto& text : d.panelTexts) text = QString(600, u'B');
        d.spacingLine = QStringLiteral("90");
        return d;
    }
    void expectUnchanged(const char* what) { EXPECT_EQ(snapshot(dir.path()), before) << what; }

    ReceiptDocument old = sampleDocument();
    QMap<QString, QByteArray> before;
};

TEST_F(FailedSave, DiskFullHalfWayKeepsTheOldFamily)
{
    const std::string message = [&] {
        // The limit lives only inside the immediately invoked lambda, so it is lifted before the
        // snapshot is compared. The message must contain the document's full name, which begins
        // every member's name.
        FileSizeLimit limit(300);  // the first 600-byte panel file cannot be written whole
        return errorOf([&] { saveDocument(doc(), newDocument()); });
    }();
    EXPECT_THAT(message, HasSubstr(fullName(doc()).toStdString()));
    expectUnchanged("disk full");
}

TEST_F(FailedSave, MemberThatIsAFolderKeepsTheOldFamily)
{
    QFile::remove(member(12));
    QDir().mkdir(member(12));
    writeBytes(member(12) + "/isi", "jangan hilang");
    // The folder and its file are part of the old state, so "isi" must still be there after the
    // failed save.
    before = snapshot(dir.path());

    EXPECT_THAT(errorOf([&] { saveDocument(doc(), newDocument()); }), HasSubstr(fullName(member(12)).toStdString()));
    expectUnchanged("member is a folder");
}

TEST_F(FailedSave, MoveRefusedHalfWayPutsTheOldMembersBack)
{
    // Members 0–9 are already moved into place when member 10 refuses to be
    // replaced; they must be moved back.
    if (!setImmutable(member(10), true)) GTEST_SKIP() << "file system without immutable files";
    const std::string message = errorOf([&] { saveDocument(doc(), newDocument()); });
    // Clears the flag right away so the member can be removed again with the temporary folder.
    setImmutable(member(10), false);

    EXPECT_THAT(message, HasSubstr(fullName(member(10)).toStdString()));
    expectUnchanged("move refused");
}

TEST_F(FailedSave, FolderThatCannotBeCreatedIn)
{
    // A plain file stands where the parent folder of the new document would be.
    writeBytes(dir.filePath(QStringLiteral("bukan-folder")), "x");
    before = snapshot(dir.path());
    const QString inFile = dir.filePath(QStringLiteral("bukan-folder/struk.zqk"));
    EXPECT_THAT(errorOf([&] { saveDocument(inFile, newDocument()); }), HasSubstr(fullName(inFile).toStdString()));
    expectUnchanged("parent is a file");
}

TEST_F(DocumentFiles, SavingOverAnOlderDocumentReplacesAllMembers)
{
    saveDocument(doc(), sampleDocument());
    const auto mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    QFile::setPermissions(member(5), mode);
    saveDocument(doc(), ReceiptDocument{});
    const auto ownerGroupOther = QFileDevice::Permissions(0x7077);  // without the current user's view
    // The stored mode is ReadOwner, WriteOwner and ReadGroup. Only those owner, group and other
    // bits are compared.
    EXPECT_EQ(QFile::permissions(member(5)) & ownerGroupOther, mode) << "a replaced member keeps its mode";
    const ReceiptDocument opened = reopen();
    EXPECT_EQ(opened.panelTexts, ReceiptDocument{}.panelTexts);
    EXPECT_EQ(opened.flags, ReceiptDocument{}.flags);
    EXPECT_EQ(snapshot(dir.path()).size(), 17);
}

TEST(SplitLines, LineEndsAndTheLastLine)
{
    struct Case {
        const char* text;
        QStringList lines;
    };
    // An empty text has no lines, and a final break adds no empty line. CR LF, LF and CR each end
    // one line, so "a\n\r\nb" holds two breaks and one empty line between them.
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"\r\n", {""}},
        {"a\n\r\nb", {"a", "", "b"}},
    };
    // On failure the input is shown as hex, because its control characters would not show as text.
    for (const Case& c : cases) EXPECT_EQ(splitLines(QString::fromUtf8(c.text)), c.lines) << QByteArray(c.text).toHex().toStdString();
}

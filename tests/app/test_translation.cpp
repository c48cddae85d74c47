// Every dialog, message box and menu of the program, shown for real, carries
// no English text of Qt's. Each is opened and every text it shows (labels,
// buttons and their tooltips, window titles, menu items, combo items, the
// headers and cells of views) is compared with Qt's English texts: those our
// translation covers, every text Qt asked a translation for and did not get
// one, and the C library's error texts. A new dialog whose texts we do not
// translate therefore fails here.
#include "form_cetak_logo.h"
#include "translations/indonesian.h"
#include "form_pratinjau.h"
#include "real_dialogs.h"
#include "window_test.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeDatabase>
#include <QPushButton>
#include <QMessageBox>
#include <QScrollBar>
#include <QSet>
#include <QToolButton>
#include <QTranslator>
#include <QXmlStreamReader>
#include <cstring>
#include <memory>

namespace {

// Asked only when our translation has nothing: every text Qt wanted in
// Indonesian and did not get.
class MissingTranslations : public QTranslator {
public:
    // Qt calls this only after every translator installed later returned nothing. It records the
    // source text with its context and disambiguation, then returns an empty string so Qt shows
    // the English source. The key is the source alone, so a text asked for in two contexts keeps
    // only the last place.
    QString translate(const char* context, const char* source, const char* disambiguation, int) const override
    {
        // Null or empty sources are skipped because there is nothing a user could see.
        if (source && *source)
            missing[QString::fromUtf8(source)] =
                QStringLiteral("%1 \"%2\"%3").arg(QString::fromUtf8(context), QString::fromUtf8(source),
                                                  disambiguation ? QStringLiteral(" (%1)").arg(disambiguation)
                                                                 : QString());
        return {};
    }
    // It reports itself as non-empty even though it holds no messages, so it is consulted like any
    // loaded translator.
    bool isEmpty() const override { return false; }
    // This is mutable because translate is const. It lives as long as the test object, so texts
    // collect across all the tests of the run.
    mutable QHash<QString, QString> missing;  // source -> where Qt asked for it
};

// The text as read: without its mnemonic marks and a menu item's shortcut.
QString withoutMnemonic(QString text)
{
    text = text.section(QLatin1Char('\t'), 0, 0);
    // A doubled "&&" is a literal ampersand, so it is parked as \x01 before single marks are
    // removed and restored afterwards: "Save && Quit" becomes "Save & Quit".
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return text.trimmed();
}

// Our translation file: source -> translation.
QHash<QString, QString> ourTranslations()
{
    // The path comes from the environment; without it the test cannot know what counts as
    // translated, so it stops at once.
    QFile file(qEnvironmentVariable("TOLVANE_SOURCE_DIR") + QStringLiteral("/translations/qt_id.ts"));
    if (!file.open(QIODevice::ReadOnly)) qFatal("translations/qt_id.ts cannot be read");
    QHash<QString, QString> texts;
    QXmlStreamReader xml(&file);
    QString source;
    while (!xml.atEnd()) {
        // Each translation pairs with the source read most recently, so the file must put every
        // source before its translation.
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        if (xml.name() == QLatin1String("source")) source = xml.readElementText();
        if (xml.name() == QLatin1String("translation")) texts.insert(source, xml.readElementText());
    }
    // A half-read file would leave English texts undetected, so a parse error is fatal too.
    if (xml.hasError()) qFatal("translations/qt_id.ts: %s", qPrintable(xml.errorString()));
    return texts;
}

// Captions the program itself fixes, although they read like Qt's English.
const QStringList ExemptNames = {QStringLiteral("MenuItem1"), QStringLiteral("MenuAutoCut")};

// where names the owning object as its class name and quoted object name; text is the cleaned text
// that was shown.
struct ShownText {
    QString where;
    QString text;
};

// Blank texts and texts owned by objects named in ExemptNames are skipped; every text is compared
// without its mnemonic marks.
void addText(QList<ShownText>& texts, const QObject* owner, const QString& text)
{
    if (text.trimmed().isEmpty()) return;
    if (ExemptNames.contains(owner->objectName())) return;
    texts.append({QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(owner->metaObject()->className()),
                                                 owner->objectName()),
                  withoutMnemonic(text)});
}

// Every text TOP shows on screen now.
QList<ShownText> shownTexts(QWidget* top)
{
    QList<ShownText> texts;
    addText(texts, top, top->windowTitle());
    QList<QWidget*> widgets = top->findChildren<QWidget*>();
    // findChildren returns descendants only, so the window itself is added first to have its own
    // texts checked.
    widgets.prepend(top);
    for (QWidget* w : widgets) {
        // isVisible is false when the widget or any of its ancestors is hidden, so only what is on
        // screen is collected.
        if (!w->isVisible()) continue;
        if (auto* label = qobject_cast<QLabel*>(w)) addText(texts, w, label->text());
        if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            addText(texts, w, button->text());
            addText(texts, w, button->toolTip());
        }
        if (auto* box = qobject_cast<QGroupBox*>(w)) addText(texts, w, box->title());
        if (auto* edit = qobject_cast<QLineEdit*>(w)) addText(texts, w, edit->placeholderText());
        if (auto* combo = qobject_cast<QComboBox*>(w))
            for (int i = 0; i < combo->count(); ++i) addText(texts, w, combo->itemText(i));
        if (auto* menu = qobject_cast<QMenu*>(w)) {
            addText(texts, w, menu->title());
            for (QAction* a : menu->actions())
                if (a->isVisible()) addText(texts, a, a->text());
        }
        if (auto* bar = qobject_cast<QMenuBar*>(w))
            for (QAction* a : bar->actions()) {
                if (!a->isVisible()) continue;
                // A menu-bar entry's title is credited to its menu object, so an exempt menu name
                // covers the title shown in the bar.
                addText(texts, a->menu() ? static_cast<QObject*>(a->menu()) : a, a->text());
                if (QMenu* menu = a->menu())
                    for (QAction* item : menu->actions())
                        if (item->isVisible()) addText(texts, item, item->text());
            }
        if (auto* header = qobject_cast<QHeaderView*>(w)) {
            // Without a model the continue skips every remaining check for this widget, including
            // the view branch below, which a header also reaches.
            if (!header->model()) continue;
            for (int s = 0; s < header->count(); ++s)
                if (!header->isSectionHidden(s))
                    addText(texts, w, header->model()->headerData(s, header->orientation()).toString());
        }
        if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
            const QAbstractItemModel* model = view->model();
            if (!model) continue;
            const QModelIndex root = view->rootIndex();
            // Only the first 40 top-level rows under the view's root are read, with all their
            // columns; child rows are never visited.
            for (int row = 0; row < std::min(model->rowCount(root), 40); ++row)
                for (int column = 0; column < model->columnCount(root); ++column)
                    addText(texts, w, model->index(row, column, root).data().toString());
        }
    }
    return texts;
}

}  // namespace

class TranslationTest : public WindowTest {
    Q_OBJECT

public:
    // WindowTest is built with NoQueues, so no print queue is set up.
    TranslationTest() : WindowTest(NoQueues) {}  // no printers: a page print fails

protected:
    void setUpTestCase() override
    {
        // Qt searches translators in the reverse order they were installed. Installing this one
        // before the Indonesian ones makes it the last asked, so it only sees texts they lack.
        QCoreApplication::installTranslator(&missing_);  // asked last
        useIndonesian();
        // This probes a text the Indonesian translation must cover, which proves it is actually
        // installed.
        QVERIFY2(QCoreApplication::translate("QPlatformTheme", "Cancel") == QStringLiteral("Batal"),
                 "the program's translation is not loaded");
        // Only sources whose translation reads differently count as English; a source translated
        // as itself may be shown as it is.
        for (auto [source, translation] : ourTranslations().asKeyValueRange())
            if (withoutMnemonic(source) != withoutMnemonic(translation)) english_.insert(withoutMnemonic(source));
        // A word that is also some message's Indonesian translation is removed again, so correct
        // Indonesian is never flagged.
        for (const QString& translation : ourTranslations()) english_.remove(withoutMnemonic(translation));
        // These are the C library's messages for error numbers 1 to 133 in the local encoding. A
        // text containing any of them is flagged.
        for (int e = 1; e < 134; ++e) systemTexts_ << QString::fromLocal8Bit(std::strerror(e));
        // The file types the file dialogs show, as they read in English.
        const QLocale indonesian;
        // The default locale is switched to US English only while the MIME comments are read, so
        // the file-type names the file dialogs would show untranslated are collected, then the
        // saved locale is restored.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        for (const char* name : {"x.png", "x.zqk", "x.cfg", "x.txt", "x.jpg", "x.bmp"})
            english_.insert(QMimeDatabase().mimeTypeForFile(QString::fromLatin1(name), QMimeDatabase::MatchExtension).comment());
        QLocale::setDefault(indonesian);
    }
    void setUp() override
    {
        // Each test gets a fresh fixture and counter, so checked_ counts only that test's checks.
        fixture_ = std::make_unique<WindowFixture>();
        Dialogs::setProvider(nullptr);  // the real dialogs, not the script
        fixture_->start();
        // This file has a .png name but its content cannot be read as a whole picture; it is the
        // "damaged picture" of logoWindowErrorBoxAndPictureReason.
        writeBytes(fixture_->path(QStringLiteral("rusak.png")), QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(40, 'x'));
        // A readable 40×20 picture is chosen first in the logo test.
        QImage logo(40, 20, QImage::Format_RGB32);
        logo.fill(Qt::black);
        QVERIFY(logo.save(fixture_->path(QStringLiteral("logo.png"))));
        checked_ = 0;
    }
    void tearDown() override
    {
        // Every top-level window is hidden so a window left open cannot be picked up by the next
        // test's script.
        for (QWidget* w : QApplication::topLevelWidgets()) w->hide();
        fixture_.reset();
    }

private slots:
    void fileDialogsAndTheirMenus_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("Buka") << QStringLiteral("MenuBuka");
        QTest::newRow("Simpan dengan Nama..") << QStringLiteral("MenuSimpan");
        QTest::newRow("picture dialog of Logo") << QStringLiteral("MenuLogo");
    }
    // The script hands each newly shown window to the next step. It checks the dialog twice
    // (before and after detail view), the tree view's menu and the file-name field's menu, which
    // makes 4 checks.
    void fileDialogsAndTheirMenus()
    {
        QFETCH(QString, command);
        DialogScript script({
            [this](QWidget* dialog) {
                QVERIFY(qobject_cast<QFileDialog*>(dialog));
                expectIndonesian(dialog);
                // The detail view of a folder with a picture shows the columns'
                // headers, the file types and dates.
                qobject_cast<QFileDialog*>(dialog)->setDirectory(fixture_->dir.path());
                if (auto* detail = dialog->findChild<QToolButton*>(QStringLiteral("detailModeButton")))
                    detail->click();
                // This gives the file model time to list the folder before the second check reads
                // its cells.
                QTest::qWait(300);
                expectIndonesian(dialog);
                postContextMenu(dialog->findChild<QAbstractItemView*>(QStringLiteral("treeView"))->viewport());
            },
            [this](QWidget* menu) { closeAfterCheck(menu); },
            [](QWidget* dialog) { postContextMenu(dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))); },
            [this](QWidget* menu) { closeAfterCheck(menu); },
            [](QWidget* dialog) { qobject_cast<QDialog*>(dialog)->reject(); },
        });
        fixture_->click(command);
        QVERIFY(script.done() && !script.timedOut());
        QCOMPARE(checked_, 4);
    }

    // The input box, the message boxes and our printer dialog.
    void messageBoxesInputBoxAndClosingQuestion_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("Tentukan Sendiri") << QStringLiteral("MenuBarisSpasiSendiri");
        QTest::newRow("Tentang Program") << QStringLiteral("MenuItem14");
        QTest::newRow("Keluar") << QStringLiteral("MenuItem5");
        QTest::newRow("Printer") << QStringLiteral("MenuPrinter");
    }
    // Dialogs with a line edit get its context menu checked as a second step. The others are
    // closed by Escape in the first step, so only one check runs and script.done() is not
    // required.
    void messageBoxesInputBoxAndClosingQuestion()
    {
        QFETCH(QString, command);
        DialogScript script({
            [this](QWidget* dialog) {
                expectIndonesian(dialog);
                if (auto* edit = dialog->findChild<QLineEdit*>()) postContextMenu(edit);
                else closeWithEscape(dialog);
            },
            [this](QWidget* menu) { closeAfterCheck(menu); },
            [](QWidget* dialog) { closeWithEscape(dialog); },
        });
        fixture_->click(command);
        QVERIFY(!script.timedOut());
        // Escape on the closing question must leave the program running.
        QVERIFY(fixture_->main().isVisible());
        // The input box and the printer dialog carry a line edit; the "Tentang Program" box and
        // the closing question do not.
        const bool withTextBox = command == QStringLiteral("MenuBarisSpasiSendiri") || command == QStringLiteral("MenuPrinter");
        QCOMPARE(checked_, withTextBox ? 2 : 1);
    }

    // "Cetak Logo (BW)": the picture dialog, the logo window and, as no
    // printer can take the page, the standard error box with its closing
    // question; then a damaged picture, whose reader's reason ends the error.
    void logoWindowErrorBoxAndPictureReason()
    {
        // There are 6 checks: picture dialog 1, logo window and error box 2, closing question 1,
        // second picture dialog 1, reason box 1.
        DialogScript script({
            [this](QWidget* dialog) { chooseFile(dialog, fixture_->path(QStringLiteral("logo.png"))); },
            [this](QWidget* box) {
                QVERIFY(fixture_->main().formCetakLogo().isVisible());
                expectIndonesian(&fixture_->main().formCetakLogo());
                expectIndonesian(box);
                box->findChild<QAbstractButton*>(QStringLiteral("btnTutupProgram"))->click();
            },
            [this](QWidget* question) {
                expectIndonesian(question);
                closeWithEscape(question);  // No: back to the program
            },
            [this](QWidget* dialog) { chooseFile(dialog, fixture_->path(QStringLiteral("rusak.png"))); },
            [this](QWidget* box) {
                expectIndonesian(box);
                const QString text = qobject_cast<QMessageBox*>(box)->text();
                QVERIFY2(text.contains(QStringLiteral("rusak.png")), qPrintable(text));
                closeWithEscape(box);
            },
        });
        fixture_->click(QStringLiteral("MenuCetakLogoBW"));
        // Waiting out the print runner's repeat guard keeps the click on BitBtn1 from being
        // ignored as a double click.
        QTest::qWait(fixture_->main().printRunner()->msUntilNoRepeat());  // no double-click
        fixture_->main().formCetakLogo().BitBtn1->click();
        fixture_->waitForPrint();
        QVERIFY(script.done() && !script.timedOut());
        // The question was left with Escape, so no program end may have been requested.
        QVERIFY(!Dialogs::programEndRequested());
        QCOMPARE(checked_, 6);
    }

    void logoMissingWarning()
    {
        // Rejecting the picture dialog must bring up the warning box, which is the single check.
        DialogScript script({
            [](QWidget* dialog) { qobject_cast<QDialog*>(dialog)->reject(); },
            [this](QWidget* box) { closeAfterCheck(box); },
        });
        fixture_->click(QStringLiteral("MenuCetakLogoSebelumData"));
        QVERIFY(script.done() && !script.timedOut());
        QCOMPARE(checked_, 1);
    }

    // There are 6 checks in all: the three windows, then three menus, each step opening the next.
    void windowsAndTheirMenus()
    {
        TFormMain& m = fixture_->main();
        // After MenuItem3 and MenuPratinjau, the main window, fixture_->plus() and the preview
        // window are checked.
        fixture_->click(QStringLiteral("MenuItem3"));
        fixture_->click(QStringLiteral("MenuPratinjau"));
        QVERIFY(QTest::qWaitForWindowExposed(m.FormPratinjau));
        for (QWidget* w : {static_cast<QWidget*>(&m), static_cast<QWidget*>(&fixture_->plus()),
                           static_cast<QWidget*>(m.FormPratinjau)})
            expectIndonesian(w);

        // The menus of the memos, of their scroll bars and of the menu bar.
        DialogScript script({
            [this](QWidget* menu) {
                closeAfterCheck(menu);
                postContextMenu(fixture_->memo(12)->verticalScrollBar());
            },
            [this, &m](QWidget* menu) {
                closeAfterCheck(menu);
                m.MenuItem1->popup(m.mapToGlobal(QPoint(10, 10)));
            },
            [this](QWidget* menu) { closeAfterCheck(menu); },
        });
        postContextMenu(fixture_->memo(1)->viewport());
        // The three menus open one after another through queued events, so the test waits up to 20
        // seconds for the script to finish.
        QTRY_VERIFY_WITH_TIMEOUT(script.done(), 20000);
        QCOMPARE(checked_, 6);
    }

private:
    // Fails on every English text of Qt's that TOP (and every window of
    // ours) shows.
    void expectIndonesian(QWidget* top)
    {
        // Each call counts once; the tests compare checked_ with the number of windows they expect
        // to be checked.
        ++checked_;
        QStringList english;
        QList<ShownText> texts = shownTexts(top);
        for (const ShownText& t : texts) {
            if (qEnvironmentVariableIsSet("TOLVANE_TRACE_DIALOGS")) qInfo("  %s: %s", qPrintable(t.where), qPrintable(t.text));
            // An exact match with a translated English source, or with a text Qt asked for and did
            // not get, is English.
            const bool isQtText = english_.contains(t.text) || missing_.missing.contains(t.text);
            bool endsWithReason = false;
            for (const QString& reason : systemTexts_) endsWithReason |= t.text.contains(reason);
            // A reason of Qt's at the end of one of our messages.
            for (const QString& source : english_ + QSet<QString>(missing_.missing.keyBegin(), missing_.missing.keyEnd()))
                endsWithReason |= source.contains(QLatin1Char(' ')) && source.size() > 14 && t.text.contains(source);
            if (isQtText || endsWithReason)
                english << QStringLiteral("%1: \"%2\" %3").arg(t.where, t.text, missing_.missing.value(t.text));
        }
        // All English texts found are listed together, so a single run shows every one.
        QVERIFY2(english.isEmpty(), qPrintable(QStringLiteral("English in %1:\n").arg(top->windowTitle())
                                               + english.join('\n')));
    }
    void closeAfterCheck(QWidget* w)
    {
        expectIndonesian(w);
        closeWithEscape(w);
    }
    static void closeWithEscape(QWidget* w)
    {
        // A menu is closed directly; any other window receives an Escape key press.
        if (auto* menu = qobject_cast<QMenu*>(w)) menu->close();
        else QTest::keyClick(w, Qt::Key_Escape);
    }
    void chooseFile(QWidget* dialog, const QString& path)
    {
        auto* files = qobject_cast<QFileDialog*>(dialog);
        QVERIFY(files);
        expectIndonesian(dialog);
        // The path is typed only after the dialog's texts have been checked.
        typeFileName(files, path);
    }

    // This is created anew by setUp and destroyed by tearDown for each test.
    std::unique_ptr<WindowFixture> fixture_;
    MissingTranslations missing_;
    // This holds the English texts collected once in setUpTestCase and shared by every test.
    QSet<QString> english_;
    QStringList systemTexts_;
    // This counts the expectIndonesian calls made in the current test.
    int checked_ = 0;
};

QTEST_MAIN(TranslationTest)
#include "test_translation.moc"

// The windows of one test, started as the program starts them, in a working
// folder of their own that holds the test's param.cfg, with every dialog
// answered from a script.
#pragma once

#include "file_fixtures.h"
#include "form_main.h"
#include "line_memo.h"
#include "printers/printer_list.h"
#include "private_folders.h"
#include "scripted_dialogs.h"
#include "startup.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

// Lines of a param.cfg with PRINTER on line 18.
inline QStringList paramLines(const QString& printer, int count = 19)
{
    QStringList lines;
    for (int i = 0; i < count; ++i) lines << QStringLiteral("baris %1").arg(i);
    lines[18] = printer;
    return lines;
}

inline QByteArray crlfText(const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines) bytes += line.toUtf8() + "\r\n";
    return bytes;
}

class WindowFixture {
public:
    // PARAM is the content of param.cfg; nullopt leaves the file out.
    explicit WindowFixture(std::optional<QByteArray> param = crlfText(paramLines(QStringLiteral("Kasir"))))
        : previous_(QDir::currentPath())
    {
        QDir::setCurrent(dir.path());
        if (param) writeBytes(paramPath(), *param);
    }
    ~WindowFixture()
    {
        windows = {};
        QDir::setCurrent(previous_);
        Dialogs::resetProgramEnd();
    }

    // Start-up as in the program: create, then show the main window. A
    // window not ON SCREEN is shown but never mapped, as one started
    // minimised or on another workspace.
    void start(bool onScreen = true)
    {
        // A fresh program: the printer access layer follows the CUPS default.
        clearPrinterSelection();
        windows = createWindows();
        main().setAttribute(Qt::WA_DontShowOnScreen, !onScreen);
        main().show();
        if (onScreen) QVERIFY(QTest::qWaitForWindowExposed(&main()));
    }

    TFormMain& main() { return *windows.FormMain; }
    TFormPanelPlus& plus() { return main().formPanelPlus(); }
    QString path(const QString& name) const { return dir.filePath(name); }
    QString paramPath() const { return path(QStringLiteral("param.cfg")); }

    QAction* action(const QString& name)
    {
        auto* a = main().findChild<QAction*>(name);
        if (!a) qFatal("no menu item %s", qPrintable(name));
        return a;
    }
    // A click on a menu item, as the menu delivers it. A print command comes
    // a second after the last print (anything sooner is a double-click) and
    // waits for its outcome.
    void click(const QString& name)
    {
        QAction* item = action(name);
        if (name.startsWith(QLatin1String("MenuCetak"))) QTest::qWait(main().printRunner()->msUntilNoRepeat());
        item->trigger();
        waitForPrint();
    }
    // "Cetak" as the cashier clicks it, and its outcome.
    void print()
    {
        QTest::qWait(main().printRunner()->msUntilNoRepeat());
        QTest::mouseClick(main().BitBtn1, Qt::LeftButton);
        waitForPrint();
    }
    void waitForPrint() { QTRY_VERIFY_WITH_TIMEOUT(!main().printRunner()->running(), 60000); }

    QPlainTextEdit* memo(int n) { return n <= 9 ? main().panel(n).memo : plus().panel(n).memo; }
    const ReceiptPanel& panel(int n) { return n <= 9 ? main().panel(n) : plus().panel(n); }

    // The program's settings file and its print journal live in this
    // fixture's own folders, never the user's, and nothing of one test's
    // settings or prints reaches the next. First, so that they are given back
    // last, after the windows closed.
    PrivateFolders folders{PrivateFolders::Settings | PrivateFolders::Data};
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    TolvaneWindows windows;

private:
    QString previous_;
};

// No window of a test may stay on screen after it.
inline bool noVisibleTopLevel()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) return false;
    return true;
}

// Everything of a receipt and its options that the screen shows, and the
// pending logo request, as text: a failed command must leave all of it as it
// was, and a comparison names what differs.
inline QStringList screenState(WindowFixture& f)
{
    QStringList state;
    for (int n = 1; n <= 15; ++n) {
        const StyleFlags s = panelFlags(f.panel(n));
        state << QStringLiteral("panel %1 [%2] %3%4%5%6%7")
                     .arg(n)
                     .arg(f.memo(n)->toPlainText())
                     .arg(s.tebal)
                     .arg(s.garisBawah)
                     .arg(s.tinggi)
                     .arg(s.gemuk)
                     .arg(s.tengah);
        if (n >= 4 && n <= 9) state << QStringLiteral("shown %1").arg(f.panel(n).container->isVisible());
    }
    for (QAction* a : f.main().findChildren<QAction*>())
        if (a->isCheckable()) state << a->objectName() + (a->isChecked() ? " marked" : " unmarked");
    TFormMain& m = f.main();
    state << m.MenuLogo->text() << m.MenuBarisSpasiSendiri->text() << m.MenuPrinter->text() << m.edSpasiBaris->text()
          << QStringLiteral("status [%1]").arg(m.MemoStatus->lines().join('|'))
          << QStringLiteral("extra window shown %1").arg(f.plus().isVisible());
    return state;
}

// No dialog of the program hides behind the logo window, which stays on top:
// under a real window manager (with_window_manager.sh), each dialog and
// message box opened while that window shows must stand above it in the
// window manager's own stacking order, and the logo window's close box works
// again once the dialog is answered.
#include "form_cetak_logo.h"
#include "real_dialogs.h"
#include "window_test.h"

#include <QFileDialog>
#include <QImage>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>

namespace {

QString run(const QString& program, const QStringList& arguments)
{
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(10000) || p.exitCode() != 0)
        qWarning("%s %s: %s", qPrintable(program), qPrintable(arguments.join(' ')),
                 p.readAllStandardError().constData());
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

// The managed windows from bottom to top, as the window manager stacks them.
QList<WId> stacking()
{
    const QString out = run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("-notype"),
                                                      QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    QList<WId> ids;
    const qsizetype hash = out.indexOf(QLatin1Char('#'));
    if (hash < 0) return ids;
    for (const QString& id : out.mid(hash + 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
        ids << id.trimmed().toULongLong(nullptr, 16);
    return ids;
}

QString describe(const QList<WId>& ids)
{
    QStringList names;
    for (WId id : ids) {
        QString name = QString::number(id, 16);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->internalWinId() == id) name = QStringLiteral("%1 \"%2\"").arg(w->objectName(), w->windowTitle());
        names << name;
    }
    return names.join(QStringLiteral(" < "));
}

// True once the window manager stacks ABOVE over BELOW.
bool stackedAbove(const QWidget* above, const QWidget* below, QString& order)
{
    for (int tries = 0; tries < 60; ++tries) {
        const QList<WId> ids = stacking();
        order = describe(ids);
        const qsizetype top = ids.indexOf(above->internalWinId());
        const qsizetype bottom = ids.indexOf(below->internalWinId());
        if (top >= 0 && bottom >= 0 && top > bottom) return true;
        QTest::qWait(50);
    }
    return false;
}

}  // namespace

class StackingTest : public WindowTest {
    Q_OBJECT

public:
    StackingTest() : WindowTest(NoQueues) {}  // no printers: the page print fails

private slots:
    void dialogsStandAboveTheLogoWindow_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("steps");
        QTest::newRow("Keluar: Akan menutup aplikasi?") << QStringLiteral("MenuItem5") << 1;
        QTest::newRow("Pilih file lagi: picture dialog") << QStringLiteral("BitBtn1") << 1;
        // The picture is shown, then the page cannot go to any printer.
        QTest::newRow("Cetak Logo (BW): error box") << QStringLiteral("MenuCetakLogoBW") << 2;
    }
    void dialogsStandAboveTheLogoWindow()
    {
        QFETCH(QString, command);
        QFETCH(int, steps);
        WindowFixture f;
        Dialogs::setProvider(nullptr);  // the real dialogs
        f.start();
        TFormCetakLogo& logo = f.main().formCetakLogo();
        QImage picture(60, 30, QImage::Format_RGB32);
        picture.fill(Qt::black);
        const QString file = f.path(QStringLiteral("logo.png"));
        QVERIFY(picture.save(file));
        logo.loadPicture(file);
        logo.showPreview();
        QVERIFY(QTest::qWaitForWindowExposed(&logo));

        QString order;
        bool above = false;
        std::deque<DialogStep> script;
        if (steps == 2)
            script.push_back([&](QWidget* dialog) {
                typeFileName(dialog, file);
            });
        script.push_back([&](QWidget* dialog) {
            above = stackedAbove(dialog, &logo, order);
            QTest::keyClick(dialog, Qt::Key_Escape);  // No, cancel, "Lanjutkan"
        });
        DialogScript answers(script);
        if (command == QStringLiteral("BitBtn1")) logo.BitBtn1->click();
        else f.click(command);
        QVERIFY(answers.done() && !answers.timedOut());
        QVERIFY2(above, qPrintable(QStringLiteral("bottom to top: ") + order));
        QVERIFY(f.main().isVisible());

        // The logo window's close box, through the window manager.
        QVERIFY(logo.isVisible());
        const QString id = QString::number(logo.internalWinId());
        run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), id});
        run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("alt+F4")});
        QTRY_VERIFY_WITH_TIMEOUT(!logo.isVisible(), 5000);
        QVERIFY(f.main().isVisible());
        f.main().hide();
    }
};

QTEST_MAIN(StackingTest)
#include "test_stacking.moc"

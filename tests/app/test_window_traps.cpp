// Traps a new user fell into, reproduced through the real windows and a
// private CUPS scheduler: a logo whose picture cannot be read must not block
// every later print; the standard error box must not end the program on Esc
// and asks before closing; the extra-panels window shows its numbers whole.
#include "hex.h"
#include "translations/indonesian.h"
#include "real_dialogs.h"
#include "window_test.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>

namespace {

const QByteArray StandardFont = hexBytes("1B 21 00");

QByteArray panelBytes(const QString& text)
{
    MemoryOutput out;
    composePanel({panelLines(text), {}}, {SpacingChoice::Dots60, {}}, out);
    return out.all;
}

}  // namespace

class WindowTrapsTest : public WindowTest {
    Q_OBJECT

protected:
    void setUpTestCase() override
    {
        useIndonesian();  // as the program: the boxes' own buttons read "Ya" and "Tidak"
    }

private slots:
    // "Cetak Data (RAW) dengan Logo" with a logo that is no readable picture
    // fails, drops the request and says so; the next "Cetak" prints the
    // receipt without it.
    void unreadableLogoIsDroppedAfterItsPrint_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not a picture") << QByteArray("bukan gambar");
        QTest::newRow("damaged PNG") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16) + QByteArray(30, '\xff');
        QTest::newRow("empty file") << QByteArray();
    }
    void unreadableLogoIsDroppedAfterItsPrint()
    {
        QFETCH(QByteArray, content);
        WindowFixture f;
        f.start();
        const QString logo = f.path(QStringLiteral("logo.png"));
        writeBytes(logo, content);
        f.memo(1)->setPlainText(QStringLiteral("Toko Maju"));
        f.dialogs.answerFile(logo);
        f.click(QStringLiteral("MenuCetakLogoSebelumData"));

        QCOMPARE(f.dialogs.errors().size(), 1);
        const QString error = f.dialogs.errors()[0];
        QVERIFY2(error.contains(logo) && error.contains(QStringLiteral("Permintaan logo dibatalkan")), qPrintable(error));
        QVERIFY(f.main().MemoStatus->lines().isEmpty());
        QVERIFY(!printer().waitForJobs(1, 1500));

        f.print();
        QCOMPARE(f.dialogs.errors().size(), 1);
        const QByteArray job = printer().waitForOneJob();
        QVERIFY2(job.startsWith(StandardFont + panelBytes(QStringLiteral("Toko Maju"))), qPrintable(hexDump(job)));
    }

    // The standard error box of a failed "Cetak" (a printer that is not
    // installed), answered every way it can be.
    void errorBoxChoices_data()
    {
        QTest::addColumn<QStringList>("answers");  // per box: a key, or a button's text
        QTest::addColumn<bool>("ends");
        QTest::newRow("Esc") << QStringList{QStringLiteral("Esc")} << false;
        QTest::newRow("Enter") << QStringList{QStringLiteral("Enter")} << false;
        QTest::newRow("Lanjutkan") << QStringList{QStringLiteral("Lanjutkan")} << false;
        QTest::newRow("close box") << QStringList{QStringLiteral("close")} << false;
        QTest::newRow("Tutup program, Tidak") << QStringList{QStringLiteral("Tutup program"), QStringLiteral("Tidak")}
                                              << false;
        QTest::newRow("Tutup program, Esc") << QStringList{QStringLiteral("Tutup program"), QStringLiteral("Esc")}
                                            << false;
        QTest::newRow("Tutup program, Ya") << QStringList{QStringLiteral("Tutup program"), QStringLiteral("Ya")}
                                           << true;
    }
    void errorBoxChoices()
    {
        QFETCH(QStringList, answers);
        QFETCH(bool, ends);
        WindowFixture f(crlfText(paramLines(QStringLiteral("Hilang"))));
        f.start();
        Dialogs::setProvider(nullptr);  // the real boxes
        f.memo(1)->setPlainText(QStringLiteral("Struk yang tidak boleh hilang"));

        QStringList seen;
        std::deque<DialogStep> steps;
        for (const QString& answer : answers)
            steps.push_back([&seen, answer](QWidget* w) {
                auto* box = qobject_cast<QMessageBox*>(w);
                QVERIFY(box);
                QStringList buttons;
                for (QAbstractButton* b : box->buttons()) buttons << b->text().remove(QLatin1Char('&'));
                buttons.sort();
                seen << QStringLiteral("%1|%2|%3|default %4")
                            .arg(box->windowTitle(), box->text(), buttons.join(QLatin1Char(',')),
                                 box->defaultButton() ? box->defaultButton()->text().remove(QLatin1Char('&'))
                                                      : QString());
                if (answer == QStringLiteral("Esc")) QTest::keyClick(box, Qt::Key_Escape);
                else if (answer == QStringLiteral("Enter")) QTest::keyClick(box, Qt::Key_Return);
                else if (answer == QStringLiteral("close")) box->close();
                else {
                    // The box's own buttons: a freshly shown box may not have
                    // made its children visible yet.
                    const auto all = box->buttons();
                    const auto found = std::find_if(all.begin(), all.end(), [&](QAbstractButton* b) {
                        return b->text().remove(QLatin1Char('&')) == answer;
                    });
                    if (found == all.end()) seen << QStringLiteral("no button ") + answer;
                    else (*found)->click();
                }
            });
        DialogScript script(steps);
        f.print();
        QVERIFY(script.done() && !script.timedOut());

        QCOMPARE(seen.size(), answers.size());
        QVERIFY2(seen[0].startsWith(QStringLiteral("Kesalahan|")) && seen[0].contains(QStringLiteral("\"Hilang\"")),
                 qPrintable(seen[0]));
        QVERIFY2(seen[0].endsWith(QStringLiteral("|Lanjutkan,Tutup program|default Lanjutkan")), qPrintable(seen[0]));
        QVERIFY2(!seen[0].contains(QStringLiteral("OK")) && !seen[0].contains(QStringLiteral("Cancel")),
                 qPrintable(seen[0]));
        if (seen.size() > 1)
            QVERIFY2(seen[1].startsWith(QStringLiteral("Konfirmasi|Akan menutup aplikasi?|Tidak,Ya|")), qPrintable(seen[1]));

        QCOMPARE(Dialogs::programEndRequested(), ends);
        QCOMPARE(f.memo(1)->toPlainText(), QStringLiteral("Struk yang tidak boleh hilang"));
        if (!ends) {
            QVERIFY(f.main().isVisible());
            f.main().hide();
            return;
        }
        // Closing now asks nothing more: a question would time the script out.
        DialogScript noQuestion({[](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); }}, 3000);
        f.main().close();
        QVERIFY(!f.main().isVisible());
        QTest::qWait(100);
        QVERIFY(!noQuestion.done());
    }

    // "10" ... "15" show whole at the design size, and the panels keep their
    // places and sizes.
    void panelNumbersShowWhole()
    {
        WindowFixture f;
        f.start();
        f.click(QStringLiteral("MenuItem3"));
        QVERIFY(QTest::qWaitForWindowExposed(&f.plus()));
        QCOMPARE(f.plus().size(), QSize(479, 506));
        for (int n = 1; n <= 15; ++n) {
            const ReceiptPanel& p = f.panel(n);
            if (!p.container->isVisible()) continue;
            const QRect label = p.number->geometry();
            QCOMPARE(p.number->text(), QString::number(n));
            QVERIFY2(label.width() >= p.number->sizeHint().width() && label.right() < p.strip->width()
                         && label.left() >= (n < 10 ? 127 : 114) - 8,
                     qPrintable(QStringLiteral("label %1 at %2,%3 %4x%5 needs %6")
                                    .arg(n)
                                    .arg(label.x())
                                    .arg(label.y())
                                    .arg(label.width())
                                    .arg(label.height())
                                    .arg(p.number->sizeHint().width())));
            if (n >= 10) {
                QCOMPARE(p.memo->width(), 330);
                QCOMPARE(p.container->geometry().width(), 479);
                if (n != 14) QCOMPARE(p.container->height(), 74);
            }
        }
        if (qEnvironmentVariableIsSet("TOLVANE_SCREENSHOT_PLUS"))
            f.plus().grab().save(qEnvironmentVariable("TOLVANE_SCREENSHOT_PLUS"));
        f.plus().hide();
        f.main().hide();
    }
};

QTEST_MAIN(WindowTrapsTest)
#include "test_window_traps.moc"

// The "Riwayat Cetak" window through the real windows and a fake network
// receipt printer: the list and its search, the paper drawn from the stored
// bytes, and "Cetak Ulang", whose bytes at the printer are the stored ones.
// Also: a printed receipt keeps the document it came from.
#include "compare_bytes.h"
#include "documents/document_files.h"
#include "escpos/receipt.h"
#include "fake_receipt_printer.h"
#include "form_main.h"
#include "form_pratinjau.h"
#include "form_riwayat.h"
#include "print_status_bar.h"
#include "documents/printer_settings.h"
#include "journal/journal.h"
#include "preview/escpos_renderer.h"
#include "window_fixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>

namespace {

void printReceipt(WindowFixture& f, const QString& text)
{
    f.main().panel(1).memo->setPlainText(text);
    f.print();
}

TFormRiwayat& openRiwayat(WindowFixture& f)
{
    f.click(QStringLiteral("MenuRiwayatCetak"));
    auto* window = f.main().FormRiwayat;
    if (!window) qFatal("no Riwayat Cetak window");
    return *window;
}

// The list's columns, left to right.
enum Column { Entri, Waktu, Nomor, Jenis, Printer, Hasil, Byte, Keterangan };

QStringList rowTexts(const TFormRiwayat& window, int column)
{
    QStringList texts;
    for (int row = 0; row < window.lstRiwayat->topLevelItemCount(); ++row)
        texts << window.lstRiwayat->topLevelItem(row)->text(column);
    return texts;
}

void select(TFormRiwayat& window, int row) { window.lstRiwayat->setCurrentItem(window.lstRiwayat->topLevelItem(row)); }

// Records an entry of KIND with BYTES and OUTCOME (for REASON) in the
// fixture's journal, as another print would have; a copy of entry REPRINTOF.
qint64 recordEntry(SendKind kind, const QByteArray& bytes, OutcomeKind outcome, const QString& number = {},
                   const QString& reason = {}, std::optional<qint64> reprintOf = {})
{
    Journal journal;
    JournalAttempt attempt;
    attempt.kind = kind;
    attempt.printer = QStringLiteral("Kasir");
    attempt.number = number;
    attempt.reprintOf = reprintOf;
    if (kind == SendKind::DrawerKick) attempt.drawerKick = QByteArray("\x1b\x70\x00\x19\xfa", 5);
    const StartedEntry started =
        journal.start(attempt, [bytes](const QString&) { return ComposedReceipt{bytes, QString::fromLatin1(bytes)}; });
    PrintOutcome ended;
    ended.kind = outcome;
    ended.what = kind;
    ended.printer = attempt.printer;
    ended.reason = reason;
    journal.finish(started.id, ended);
    return *started.id;
}

}  // namespace

class FormRiwayatTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { QTRY_VERIFY(noVisibleTopLevel()); }

    void menuItemSitsBeforeKeluar()
    {
        WindowFixture f;
        f.start();
        const QList<QAction*> items = f.main().MenuItem1->actions();
        const qsizetype at = items.indexOf(f.main().MenuRiwayatCetak);
        QCOMPARE(items.value(at - 1), f.main().MenuPratinjau);
        QVERIFY(items.value(at + 1)->isSeparator());
        QCOMPARE(items.value(at + 2), f.main().MenuItem5);
        QCOMPARE(f.main().MenuRiwayatCetak->text(), QStringLiteral("Riwayat Cetak"));
        QCOMPARE(f.main().MenuRiwayatCetak->shortcut(), QKeySequence(QStringLiteral("Ctrl+H")));
    }

    // Two receipts printed through the window: listed newest first, found by
    // number or by text, each one's paper drawn from its stored bytes.
    void listsSearchesAndDraws()
    {
        FakeReceiptPrinter network;
        WindowFixture f(crlfText(paramLines(network.name())));
        f.start();
        printReceipt(f, QStringLiteral("Kopi susu"));
        printReceipt(f, QStringLiteral("Teh manis"));
        QVERIFY(network.waitForConnections(2));
        QTRY_COMPARE(network.jobs().size(), std::size_t(2));

        TFormRiwayat& window = openRiwayat(f);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(rowTexts(window, Nomor), (QStringList{"2", "1"}));
        QCOMPARE(rowTexts(window, Printer), (QStringList{network.name(), network.name()}));
        QCOMPARE(rowTexts(window, Hasil), (QStringList{"terkirim", "terkirim"}));
        QCOMPARE(rowTexts(window, Byte), (QStringList{QString::number(network.jobs()[1].size()),
                                                      QString::number(network.jobs()[0].size())}));
        QCOMPARE(window.entries()[0].time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                 window.lstRiwayat->topLevelItem(0)->text(Waktu));

        struct Search {
            QString words;
            QStringList numbers;
        };
        for (const Search& search : {Search{"2", {"2"}}, Search{"manis", {"2"}}, Search{"kopi", {"1"}},
                                     Search{"tidak ada", {}}, Search{"", {"2", "1"}}}) {
            window.edCari->setText(search.words);
            QTRY_COMPARE(rowTexts(window, Nomor), search.numbers);
        }

        for (int row : {0, 1}) {
            select(window, row);
            QCOMPARE(window.paper(), renderPaper(network.jobs().at(std::size_t(1 - row))).image);
            QVERIFY(window.btnCetakUlang->isEnabled());
        }
        window.close();
        QVERIFY(f.dialogs.errors().isEmpty());
    }

    // "Cetak Ulang" sends the stored bytes again, with or without the copy
    // mark, as a new entry that carries the original's number.
    void reprintSendsTheStoredBytes_data()
    {
        QTest::addColumn<bool>("copyMark");
        QTest::newRow("Tandai SALINAN") << true;
        QTest::newRow("without the mark") << false;
    }
    void reprintSendsTheStoredBytes()
    {
        QFETCH(bool, copyMark);
        FakeReceiptPrinter network;
        WindowFixture f(crlfText(paramLines(network.name())));
        f.start();
        printReceipt(f, QStringLiteral("Nasi goreng"));
        QVERIFY(network.waitForConnections(1));
        const qint64 original = Journal().list(1).at(0).id;
        const QByteArray stored = *Journal().bytes(original);
        COMPARE_BYTES(network.jobs().at(0), stored);

        TFormRiwayat& window = openRiwayat(f);
        QVERIFY(window.cbxSalinan->isChecked());
        window.cbxSalinan->setChecked(copyMark);
        QTest::qWait(f.main().printRunner()->msUntilNoRepeat());
        QTest::mouseClick(window.btnCetakUlang, Qt::LeftButton);
        // A reprint runs off the window's thread, with "Cetak" off meanwhile.
        QVERIFY(window.sending());
        QVERIFY(!f.main().BitBtn1->isEnabled());
        QVERIFY(network.waitForConnections(2));
        QTRY_VERIFY(!window.sending());
        QVERIFY(f.main().BitBtn1->isEnabled());

        COMPARE_BYTES(network.jobs().at(1), copyMark ? withCopyMark(stored) : stored);
        if (copyMark) QVERIFY(network.jobs().at(1).startsWith(QByteArray("\x1b\x61\x01\x1b\x45\x01SALINAN\r\n")));
        const JournalEntry reprint = Journal().list(1).at(0);
        QCOMPARE(reprint.kind, SendKind::Reprint);
        QCOMPARE(reprint.reprintOf, std::optional(original));
        QCOMPARE(reprint.number, QStringLiteral("1"));
        QCOMPARE(reprint.outcome, journalWordOf(OutcomeKind::SentReady));
        // The list shows the new entry on top, and the main window's bar the outcome.
        QCOMPARE(window.entries().at(0).id, reprint.id);
        QVERIFY2(f.main().StatusBar1->text().contains(QStringLiteral("Struk terkirim ke %1").arg(network.name())),
                 qPrintable(f.main().StatusBar1->text()));
        QVERIFY(f.dialogs.asked.empty());
        window.close();
    }

    // A reprint and a print command right after it send once: the second is
    // a double-click, whichever window it came from.
    void printRightAfterReprintIsIgnored()
    {
        FakeReceiptPrinter network;
        WindowFixture f(crlfText(paramLines(network.name())));
        f.start();
        recordEntry(SendKind::Receipt, QByteArray("Soto\r\n"), OutcomeKind::SentReady, QStringLiteral("4"));
        TFormRiwayat& window = openRiwayat(f);
        QTest::mouseClick(window.btnCetakUlang, Qt::LeftButton);
        f.action(QStringLiteral("MenuCetakRaw"))->trigger();
        QCOMPARE(f.main().StatusBar1->text(), QStringLiteral("Klik kedua diabaikan"));  // nothing shown before it
        QTRY_VERIFY(!window.sending());
        QTest::qWait(300);
        QCOMPARE(network.connections().size(), std::size_t(1));
        QCOMPARE(Journal().list(5).size(), std::size_t(2));
        window.close();
    }

    // An entry whose receipt may have printed asks first; No sends nothing.
    void uncertainEntryAsksFirst_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("sent");
        QTest::newRow("Yes") << int(MessageAnswer::Yes) << 1;
        QTest::newRow("No") << int(MessageAnswer::No) << 0;
    }
    void uncertainEntryAsksFirst()
    {
        QFETCH(int, answer);
        QFETCH(int, sent);
        FakeReceiptPrinter network;
        WindowFixture f(crlfText(paramLines(network.name())));
        f.start();
        const QByteArray bytes("\x1b\x21\x00Es teh\r\n", 11);
        recordEntry(SendKind::Receipt, bytes, OutcomeKind::Uncertain, QStringLiteral("7"));

        TFormRiwayat& window = openRiwayat(f);
        window.cbxSalinan->setChecked(false);
        f.dialogs.answerMessage(MessageAnswer(answer));
        QTest::mouseClick(window.btnCetakUlang, Qt::LeftButton);
        QCOMPARE(f.dialogs.asked.size(), std::size_t(1));
        QCOMPARE(f.dialogs.asked[0].text, QStringLiteral("Struk ini mungkin sudah tercetak. Cetak ulang?"));
        QCOMPARE(f.dialogs.asked[0].buttons, MessageButtons::YesNo);
        QTRY_VERIFY(!window.sending());
        QCOMPARE(network.waitForConnections(1, sent ? 10000 : 300), bool(sent));
        if (sent) COMPARE_BYTES(network.jobs().at(0), bytes);
        window.close();
    }

    // Each row says what its entry was, for an audit: the entry and the
    // receipt number apart, a copy as a copy of its receipt, a drawer kick as
    // one (no paper drawn), and why a receipt did not print, may have, or was
    // cancelled. Escape closes the window.
    void rowsSayWhatEachEntryWas()
    {
        FakeReceiptPrinter network;
        WindowFixture f(crlfText(paramLines(network.name())));
        f.start();
        const qint64 soto = recordEntry(SendKind::Receipt, QByteArray("Soto\r\n"), OutcomeKind::SentReady, "52");
        recordEntry(SendKind::Reprint, QByteArray("SALINAN\r\nSoto\r\n"), OutcomeKind::SentReady, "52", {}, soto);
        recordEntry(SendKind::DrawerKick, {}, OutcomeKind::SentReady);
        JournalAttempt refused;
        refused.printer = QStringLiteral("Kasir");
        Journal().refused(refused, QStringLiteral("Printer \"Kasir\" tidak siap: Kertas habis."));
        recordEntry(SendKind::Receipt, QByteArray("Rawon\r\n"), OutcomeKind::Uncertain, "53",
                    QStringLiteral("koneksi diputus oleh printer"));
        recordEntry(SendKind::Receipt, QByteArray("Bakso\r\n"), OutcomeKind::Cancelled, "54",
                    QStringLiteral("struk antrean nomor 7 dibatalkan di antrean Kasir"));

        TFormRiwayat& window = openRiwayat(f);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(rowTexts(window, Entri), (QStringList{"6", "5", "4", "3", "2", "1"}));
        QCOMPARE(rowTexts(window, Nomor), (QStringList{"54", "53", "", "", "52", "52"}));
        QCOMPARE(rowTexts(window, Jenis),
                 (QStringList{"struk", "struk", "struk", "buka laci", "SALINAN dari No. 52", "struk"}));
        QCOMPARE(rowTexts(window, Hasil),
                 (QStringList{"dibatalkan", "tidak pasti", "tidak dicetak", "terkirim", "terkirim", "terkirim"}));
        const QStringList reasons = rowTexts(window, Keterangan);
        QVERIFY2(reasons[0].contains(QStringLiteral("struk antrean nomor 7 dibatalkan di antrean Kasir")), qPrintable(reasons[0]));
        QVERIFY2(reasons[1].contains(QStringLiteral("koneksi diputus oleh printer")), qPrintable(reasons[1]));
        QCOMPARE(reasons[2], QStringLiteral("Printer \"Kasir\" tidak siap: Kertas habis."));
        const QString header = window.lstRiwayat->headerItem()->text(Entri) + u' ' + window.lstRiwayat->headerItem()->text(Nomor);
        QCOMPARE(header, QStringLiteral("Entri Nomor"));

        select(window, 3);
        QVERIFY(!window.imgKertas->isVisible());
        select(window, 5);
        QVERIFY(window.imgKertas->isVisible());

        QTest::keyClick(window.lstRiwayat, Qt::Key_Escape);
        QVERIFY(!window.isVisible());
    }

    // A receipt made for another paper than the printer's now asks first:
    // No sends nothing, Yes sends it.
    void reprintOnAnotherPaperAsksFirst()
    {
        FakeReceiptPrinter network;
        WindowFixture f(crlfText(paramLines(network.name())));
        f.start();
        PrinterSettings wide;
        wide.profile.paperDots = PaperDots80mm;
        savePrinterSettings(network.name(), wide);
        printReceipt(f, QStringLiteral("Nasi goreng"));
        QVERIFY(network.waitForConnections(1));
        savePrinterSettings(network.name(), PrinterSettings{});

        TFormRiwayat& window = openRiwayat(f);
        const QString question = QStringLiteral("Struk No. 1 dibuat untuk kertas 80 mm, printer %1 memakai kertas "
                                                "58 mm; baris dan gambarnya tidak akan pas. Cetak ulang?")
                                     .arg(network.name());
        f.dialogs.answerMessage(MessageAnswer::No);
        QTest::qWait(f.main().printRunner()->msUntilNoRepeat());
        QTest::mouseClick(window.btnCetakUlang, Qt::LeftButton);
        QCOMPARE(f.dialogs.asked.size(), std::size_t(1));
        QCOMPARE(f.dialogs.asked[0].text, question);
        QVERIFY(!window.sending());
        QVERIFY(!network.waitForConnections(2, 300));

        f.dialogs.answerMessage(MessageAnswer::Yes);
        QTest::mouseClick(window.btnCetakUlang, Qt::LeftButton);
        QCOMPARE(f.dialogs.asked.size(), std::size_t(2));
        QVERIFY(network.waitForConnections(2));
        QTRY_VERIFY(!window.sending());
        window.close();
    }

    // Nothing to send again: a drawer kick, and an attempt refused before sending.
    void entriesWithoutReceiptCannotBeReprinted()
    {
        FakeReceiptPrinter network;
        WindowFixture f(crlfText(paramLines(network.name())));
        f.start();
        recordEntry(SendKind::DrawerKick, {}, OutcomeKind::SentReady);
        Journal().refused(JournalAttempt{}, QStringLiteral("Kertas habis."));
        TFormRiwayat& window = openRiwayat(f);
        QCOMPARE(rowTexts(window, Hasil), (QStringList{"tidak dicetak", "terkirim"}));
        for (int row : {0, 1}) {
            select(window, row);
            QVERIFY(!window.btnCetakUlang->isEnabled());
            window.btnCetakUlangClick();
        }
        QTest::qWait(200);
        QVERIFY(network.connections().empty());
        QVERIFY(f.dialogs.asked.empty());
        window.close();
    }

    // An unreachable printer: the error box names it, and the refusal is an entry.
    void reprintToAnUnreadyPrinterFails()
    {
        FakeReceiptPrinter network{FakeReceiptPrinter::State::PaperOut};
        WindowFixture f(crlfText(paramLines(network.name())));
        f.start();
        recordEntry(SendKind::Receipt, QByteArray("Roti\r\n"), OutcomeKind::SentReady, QStringLiteral("3"));
        TFormRiwayat& window = openRiwayat(f);
        QTest::mouseClick(window.btnCetakUlang, Qt::LeftButton);
        QTRY_COMPARE(f.dialogs.errors().size(), 1);
        QVERIFY(f.dialogs.errors()[0].contains(network.name()));
        QVERIFY2(window.lblStatus->text().contains(QStringLiteral("Struk tidak dicetak: ")),
                 qPrintable(window.lblStatus->text()));
        QVERIFY(network.jobs().empty());
        QCOMPARE(rowTexts(window, Hasil), (QStringList{"tidak dicetak", "terkirim"}));
        // The receipt stays selected, ready for another try.
        QCOMPARE(window.lstRiwayat->currentItem()->text(Nomor), QStringLiteral("3"));
        QVERIFY(window.btnCetakUlang->isEnabled());
        window.close();
    }

    // The journal keeps the .zqk a printed receipt was opened from or saved
    // to; a new receipt has none.
    void receiptKeepsItsDocument()
    {
        FakeReceiptPrinter network;
        WindowFixture f(crlfText(paramLines(network.name())));
        f.start();
        const QString saved = f.path(QStringLiteral("simpan.zqk"));
        f.main().panel(1).memo->setPlainText(QStringLiteral("Bakso"));
        f.dialogs.answerFile(saved);
        f.click(QStringLiteral("MenuSimpan"));
        f.print();

        const QString opened = f.path(QStringLiteral("buka.zqk"));
        ReceiptDocument soto;
        soto.panelTexts[0] = QStringLiteral("Soto");
        saveDocument(opened, soto);
        f.click(QStringLiteral("MenuSiapkanBaru"));
        f.dialogs.answerFile(opened);
        f.click(QStringLiteral("MenuBuka"));
        f.print();

        f.click(QStringLiteral("MenuSiapkanBaru"));
        printReceipt(f, QStringLiteral("Mie ayam"));
        QVERIFY(network.waitForConnections(3));

        QStringList documents;
        for (const JournalEntry& entry : Journal().list(3)) documents.prepend(entry.document);
        QCOMPARE(documents, (QStringList{saved, opened, QString()}));
        QVERIFY(f.dialogs.errors().isEmpty());
    }
};

QTEST_MAIN(FormRiwayatTest)
#include "test_form_riwayat.moc"

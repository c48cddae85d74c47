// The main window's print commands: each reads the controls into values and
// hands one send (prints/sends.h) to the print runner; the window shows the
// result it gets back.
#include "form_main.h"

#include "current_printer.h"
#include "dialogs.h"
#include "documents/receipt_of.h"
#include "documents/printer_settings.h"
#include "form_cetak_logo.h"
#include "form_riwayat.h"
#include "line_memo.h"
#include "print_status_bar.h"
#include "printers/printer_list.h"
#include "prints/logo_page.h"
#include "tolvane_error.h"

#include <QAction>
#include <QPushButton>
#include <QStringList>

namespace {

const QString LogoDroppedNote =
    QStringLiteral("\r\nPermintaan logo dibatalkan: \"Cetak\" berikutnya mencetak tanpa logo.");

// A receipt that waits in a queue for its printer prints once the printer is
// back: a second "Cetak" would print it twice, so the cashier is asked.
MessageAnswer askAboutWaiting(QWidget* parent, const PrintOutcome& waiting)
{
    return Dialogs::provider().message(
        parent, MessageKind::Confirmation, QStringLiteral("Konfirmasi"),
        QStringLiteral("Struk sebelumnya masih menunggu di antrean %1. Cetak lagi? (bila printer kembali, keduanya "
                       "akan tercetak)")
            .arg(waiting.printer),
        MessageButtons::CancelWaitingYesNo);
}

}  // namespace

bool TFormMain::printMayStart(PrintRunner::Trigger trigger)
{
    const auto refused = printRunner_->refusal(trigger);
    if (refused != PrintRunner::Refusal::None) StatusBar1->showRefusal(refused);
    return refused == PrintRunner::Refusal::None;
}

void TFormMain::startPrint(const QString& busyWords, PrintRunner::Work work, PrintRunner::Done done,
                           PrintRunner::Trigger trigger)
{
    if (printRunner_->start(std::move(work), std::move(done), trigger) == PrintRunner::Refusal::None)
        StatusBar1->showText(busyWords);
}

void TFormMain::printStarted()
{
    BitBtn1->setEnabled(false);
    centralWidget()->setCursor(Qt::BusyCursor);
}

void TFormMain::printFinished()
{
    BitBtn1->setEnabled(true);
    centralWidget()->unsetCursor();
}

void TFormMain::BitBtn1Click()
{
    // Until the printer is known, the print waits for it.
    if (!printer_->knownOrLater([this] { BitBtn1Click(); }) || !printMayStart()) return;
    Dialogs::runCommand(this, [this] {
        // Everything the print needs is read here, on the window's thread;
        // composing and sending run on the printing thread from these values.
        const QString printer = menuPrinter();
        const ReceiptToPrint print{printer, receiptOf(screenDocument(), printChoices(loadPrinterSettings(printer).profile)),
                                   documentPath_};
        PrintRunner::Work work = [print](const SendProgress& progress) { return printReceipt(print, progress); };
        auto trigger = PrintRunner::Trigger::Direct;
        if (const auto waiting = StatusBar1->waitingJob(); waiting && !isEmptyReceipt(print.receipt)) {
            switch (askAboutWaiting(this, *waiting)) {
            case MessageAnswer::CancelWaiting:
                work = [queued = *waiting, print](const SendProgress& progress) {
                    return printReceiptInstead(queued, print, progress);
                };
                break;
            case MessageAnswer::Yes: break;
            default: return;
            }
            trigger = PrintRunner::Trigger::ThroughDialog;
        }
        startPrint(QStringLiteral("Mencetak ke %1…").arg(printer), std::move(work),
                   [this, unprinted = hiddenPanelsNote(print.receipt)](const SendResult& result) {
                       receiptPrinted(result, unprinted);
                   },
                   trigger);
    });
}

void TFormMain::receiptPrinted(const SendResult& result, const QString& unprinted)
{
    const PrintOutcome& outcome = result.outcome;
    // An unreadable logo would fail every later "Cetak" as well: it is dropped.
    if (result.logoUnreadable) MemoStatus->clearLines();
    StatusBar1->setJournalNotes(result.journalNotes);
    QString note = result.learned;
    if (outcome.sentWhole()) {
        // The printer printed to is current, as after a selection.
        setCurrentPrinter(outcome.printer);
        MemoStatus->clearLines();
    }
    if (printer_->usingSystemDefault()) note = CurrentPrinter::systemDefaultNote(outcome.printer);
    // Text the cashier typed but hid is named last: the line ends with it.
    QStringList notes{note, unprinted};
    notes.removeAll(QString());
    StatusBar1->showOutcome(outcome, notes.join(QStringLiteral(" — ")));
    emit printDone(outcome);
    if (!outcome.sentWhole())
        Dialogs::runCommand(this, [&outcome, &result, &unprinted] {
            const QString hidden = unprinted.isEmpty() ? QString() : QStringLiteral("\r\n") + unprinted;
            throw TolvaneError(outcome.words() + hidden + (result.logoUnreadable ? LogoDroppedNote : QString()));
        });
}

void TFormMain::MenuCetakLogoSebelumDataClick()
{
    if (!printMayStart()) return;  // a logo request must not wait for a later print
    const auto named = logoFromCaption(MenuLogo->text());
    QString fileLogo = named && isLogoFile(*named) ? *named : QString();
    if (!named) {
        if (auto chosen = Dialogs::provider().openFile(this, OpenPictureDialog1)) fileLogo = *chosen;
    }
    if (fileLogo.isEmpty()) {
        Dialogs::provider().message(this, MessageKind::Information, QStringLiteral("Peringatan"), MissingLogoMessage,
                                    MessageButtons::Ok);
        return;
    }
    MemoStatus->setLines(pendingLogoLines(fileLogo));
    MenuCetakRaw->trigger();
}

void TFormMain::MenuBukaLaciClick()
{
    if (!printer_->knownOrLater([this] { MenuBukaLaciClick(); }) || !printMayStart()) return;
    // On the printing thread: the drawer's switch is watched for up to 3 s.
    startPrint(
        QStringLiteral("Membuka laci…"),
        [printer = menuPrinter()](const SendProgress& progress) { return kickDrawer(printer, progress); },
        [this](const SendResult& result) { showSent(result); });
}

void TFormMain::showSent(const SendResult& result)
{
    StatusBar1->setJournalNotes(result.journalNotes);
    StatusBar1->showOutcome(result.outcome, result.learned);
    if (!result.outcome.sentWhole())
        Dialogs::runCommand(this, [&result] { throw TolvaneError(result.outcome.words()); });
}

void TFormMain::MenuCetakLogoBWClick()
{
    // The picture dialog stands between this and any earlier click, also
    // for "Pilih file lagi" right after a print: only a print on its way stops it.
    if (!printMayStart(PrintRunner::Trigger::ThroughDialog)) return;
    Dialogs::runCommand(this, [this] {
        const auto chosen = Dialogs::provider().openFile(this, OpenPictureDialog1);
        if (!chosen) return;
        TFormCetakLogo& preview = formCetakLogo();
        preview.loadPicture(*chosen);
        preview.showPreview();
        // Asking which printer is current, and whether it has a page driver,
        // may wait on the scheduler: that runs on the printing thread too.
        startPrint(
            QStringLiteral("Mencetak logo…"),
            [page = LogoPage{menuPrinter(), preview.picture(), MenuAutoCut->isChecked()}](const SendProgress& progress) {
                return printLogoPage(page, progress);
            },
            [this](const SendResult& result) { showSent(result); }, PrintRunner::Trigger::ThroughDialog);
    });
}

void TFormMain::MenuRiwayatCetakClick()
{
    if (!FormRiwayat) {
        FormRiwayat = new TFormRiwayat([this] { return menuPrinter(); }, printRunner_, this);
        connect(FormRiwayat, &TFormRiwayat::reprinted, this, [this](const SendResult& result) {
            StatusBar1->setJournalNotes(result.journalNotes);
            StatusBar1->showOutcome(result.outcome, result.learned);
        });
    }
    FormRiwayat->open();
}

/*
 * Lets the cashier choose the receipt printer in one of three ways: from the list of printers
 * found, by a typed network address, or by a typed device path. It also lets them edit, test and
 * store a logo for the chosen printer. The three sources exclude each other, and every change runs
 * followChoice, which reloads the saved settings only when the chosen name differs from
 * settingsOf_. The test receipt and the logo sends go through the dialog's own PrintRunner. The
 * IPP probe and the Tes query run on the global thread pool, and their answers are dropped if the
 * dialog is gone or another printer has been chosen since.
 */
#include "form_pilih_printer.h"

#include "dialogs.h"
#include "printers/printer_name.h"
#include "printer_settings_editor.h"
#include "prints/sends.h"
#include "printers/printer_status.h"
#include "escpos/stored_logo.h"
#include "documents/receipt_of.h"
#include "documents/text_file.h"
#include "tolvane_error.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QThreadPool>
#include <QVBoxLayout>
#include <optional>

namespace {

// The kind of a printer name; a CUPS queue for a name that is none of the forms.
PrinterKind kindOf(const QString& name)
{
    // Any name that parsePrinterName rejects with a TolvaneError is treated as a CUPS queue, so
    // callers always get a kind back and never see the exception.
    try {
        return parsePrinterName(name).kind;
    } catch (const TolvaneError&) {
        return PrinterKind::CupsQueue;
    }
}

// A list entry's page paper, beside its name: a page printer's.
constexpr int PagePaperRole = Qt::UserRole + 1;

}  // namespace

// What the probe of an ipp:// printer found as it was chosen.
struct IppCheck {
    bool checked = false;  // it speaks no receipt printer's language: ippChecked
    QString refusal;       // a receipt printer: "NAME bukan printer IPP (...)"
};

TFormPilihPrinter::TFormPilihPrinter(const std::vector<PrinterListing>& printers, const QString& current,
                                     QWidget* parent)
    : QDialog(parent), current_(current), runner_(new PrintRunner(this))
{
    auto* column = new QVBoxLayout(this);

    auto* listCaption = new QLabel(QStringLiteral("Printer yang ditemukan:"), this);
    column->addWidget(listCaption);
    ListPrinter = new QListWidget(this);
    ListPrinter->setObjectName(QStringLiteral("ListPrinter"));
    // addListed compares each name with current_, which is already set by the initializer list.
    // This makes the printer in use the current row.
    for (const PrinterListing& p : printers) addListed(p);
    column->addWidget(ListPrinter);

    LabelTanpaPrinter = new QLabel(noPrinterText(), this);
    LabelTanpaPrinter->setObjectName(QStringLiteral("LabelTanpaPrinter"));
    LabelTanpaPrinter->setWordWrap(true);
    LabelTanpaPrinter->setFrameShape(QFrame::StyledPanel);
    LabelTanpaPrinter->setMargin(8);
    column->addWidget(LabelTanpaPrinter);
    // When no printer is found, the caption and the list are hidden and the how-to text shows in
    // their place.
    const bool none = ListPrinter->count() == 0;
    listCaption->setVisible(!none);
    ListPrinter->setVisible(!none);
    LabelTanpaPrinter->setVisible(none);

    column->addWidget(new QLabel(QStringLiteral("Atau alamat printer jaringan:"), this));
    edAlamat = new QLineEdit(this);
    edAlamat->setObjectName(QStringLiteral("edAlamat"));
    edAlamat->setPlaceholderText(QStringLiteral("mis. 192.168.1.50 atau 192.168.1.50:9100"));
    edAlamat->setToolTip(QStringLiteral("Alamat printer struk di jaringan (port 9100 bila tidak ditulis), "
                                        "atau printer IPP, mis. ipp://server:631/printers/Kasir"));
    column->addWidget(edAlamat);

    column->addWidget(new QLabel(QStringLiteral("Atau perangkat printer (USB, serial, Bluetooth):"), this));
    edPerangkat = new QLineEdit(this);
    edPerangkat->setObjectName(QStringLiteral("edPerangkat"));
    edPerangkat->setPlaceholderText(QStringLiteral("mis. /dev/usb/lp0, /dev/ttyUSB0 atau /dev/rfcomm0"));
    column->addWidget(edPerangkat);

    // The printer in use, whatever its form, is what the dialog opens on.
    if (!listedChoice() && !current.isEmpty()) {
        // This is reached only when the printer in use is not a selected row. The name goes into
        // the field that its kind belongs to, and a kind whose field is neither leaves both fields
        // empty.
        const PrinterField field = printerKindRow(kindOf(current)).field;
        if (field == PrinterField::Address) edAlamat->setText(current);
        if (field == PrinterField::Device) edPerangkat->setText(current);
    }

    GroupSeting = new QGroupBox(this);
    GroupSeting->setObjectName(QStringLiteral("GroupSeting"));
    auto* group = new QVBoxLayout(GroupSeting);
    Seting = new PrinterSettingsEditor(GroupSeting);
    group->addWidget(Seting);
    auto* testRow = new QHBoxLayout;
    BtnTes = new QPushButton(QStringLiteral("Tes"), GroupSeting);
    BtnTes->setObjectName(QStringLiteral("BtnTes"));
    // Kept from being auto-default, so pressing Enter while this button has focus does not press
    // it in place of the dialog's buttons.
    BtnTes->setAutoDefault(false);
    LabelStatus = new QLabel(GroupSeting);
    LabelStatus->setObjectName(QStringLiteral("LabelStatus"));
    LabelStatus->setWordWrap(true);
    LabelStatus->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Room for a status and an error of a few lines, so the dialog never clips.
    LabelStatus->setMinimumHeight(3 * LabelStatus->fontMetrics().lineSpacing());
    testRow->addWidget(BtnTes);
    testRow->addWidget(LabelStatus, 1);
    group->addLayout(testRow);
    auto* logoRow = new QHBoxLayout;
    BtnSimpanLogo = new QPushButton(QStringLiteral("Simpan logo di printer"), GroupSeting);
    BtnSimpanLogo->setObjectName(QStringLiteral("BtnSimpanLogo"));
    BtnSimpanLogo->setAutoDefault(false);
    BtnHapusLogo = new QPushButton(QStringLiteral("Hapus logo di printer"), GroupSeting);
    BtnHapusLogo->setObjectName(QStringLiteral("BtnHapusLogo"));
    BtnHapusLogo->setAutoDefault(false);
    logoRow->addWidget(BtnSimpanLogo);
    logoRow->addWidget(BtnHapusLogo);
    logoRow->addStretch(1);
    group->addLayout(logoRow);
    LabelLogo = new QLabel(GroupSeting);
    LabelLogo->setObjectName(QStringLiteral("LabelLogo"));
    LabelLogo->setWordWrap(true);
    group->addWidget(LabelLogo);
    column->addWidget(GroupSeting);

    Tombol = new QDialogButtonBox(this);
    Tombol->setObjectName(QStringLiteral("Tombol"));
    // Kept so it can be disabled while an IPP probe runs.
    choose_ = Tombol->addButton(QStringLiteral("Pilih"), QDialogButtonBox::AcceptRole);
    Tombol->addButton(QStringLiteral("Batal"), QDialogButtonBox::RejectRole);
    column->addWidget(Tombol);

    connect(Tombol, &QDialogButtonBox::accepted, this, [this] {
        // The checks throw TolvaneError, and the handling is left to Dialogs::runCommand. accept()
        // or the IPP probe is reached only when none of the checks throws.
        Dialogs::runCommand(this, [this] {
            const QString name = chosenName();
            if (name.isEmpty()) throw TolvaneError(QStringLiteral("Belum ada printer yang dipilih."));
            // A receipt on a page printer comes out as pages of garbage.
            if (const QListWidgetItem* item = listedChoice(); item && item->data(Qt::UserRole).toString() == name)
                if (const QString paper = item->data(PagePaperRole).toString(); !paper.isEmpty())
                    throw TolvaneError(pagePrinterWords(name, paper) + QStringLiteral("; pilih printer struk."));
            // An IPP printer whose settings do not yet carry ippChecked is probed first. The
            // dialog closes only after the answer arrives, in acceptAfterIppCheck.
            if (kindOf(name) == PrinterKind::Ipp && !Seting->settings().ippChecked)
                checkIppThenAccept(name);
            else
                accept();
        });
    });
    connect(Tombol, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(BtnTes, &QPushButton::clicked, this, &TFormPilihPrinter::BtnTesClick);
    connect(BtnSimpanLogo, &QPushButton::clicked, this, &TFormPilihPrinter::BtnSimpanLogoClick);
    connect(BtnHapusLogo, &QPushButton::clicked, this, &TFormPilihPrinter::BtnHapusLogoClick);
    // A row counts once selected: the list's focus alone makes its first row
    // current without selecting it, and must not replace the printer in use.
    connect(ListPrinter, &QListWidget::itemSelectionChanged, this, [this] {
        // Selecting a row empties both fields, because chosenName prefers a typed field over the
        // list.
        if (listedChoice()) {
            edAlamat->clear();
            edPerangkat->clear();
        }
        followChoice();
    });
    connect(edAlamat, &QLineEdit::textEdited, this, [this](const QString& text) {
        // Clearing a field to empty leaves the list selection and the other field as they are;
        // only non-empty text takes over the choice.
        if (!text.isEmpty()) {
            ListPrinter->clearSelection();
            edPerangkat->clear();
        }
        followChoice();
    });
    connect(edPerangkat, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (!text.isEmpty()) {
            ListPrinter->clearSelection();
            edAlamat->clear();
        }
        followChoice();
    });
    // Run once here so the settings group matches the printer the dialog opens on.
    followChoice();
    setMinimumWidth(460);
    adjustSize();
}

void TFormPilihPrinter::addListed(const PrinterListing& printer)
{
    const QString& name = printer.name;
    // The row shows "name — description", but Qt::UserRole holds the bare name, which is what
    // chosenName returns.
    auto* item = new QListWidgetItem(
        printer.description.isEmpty() ? name : name + QStringLiteral(" — ") + printer.description, ListPrinter);
    item->setData(Qt::UserRole, name);
    item->setData(PagePaperRole, printer.pagePaper);
    if (name == current_) ListPrinter->setCurrentItem(item);
}

QListWidgetItem* TFormPilihPrinter::listedChoice() const
{
    const QList<QListWidgetItem*> selected = ListPrinter->selectedItems();
    // Returns only the first selected item, or nullptr when nothing is selected. Focus alone makes
    // a row current without selecting it, so it gives no choice.
    return selected.isEmpty() ? nullptr : selected.first();
}

QString TFormPilihPrinter::noPrinterText()
{
    return QStringLiteral(
        "Belum ada printer yang terpasang.\n\n"
        "Cara menyambungkan printer struk:\n"
        "• Printer USB: sambungkan kabelnya ke komputer, nyalakan printer, lalu buka jendela ini lagi.\n"
        "• Printer jaringan: ketik alamatnya di kolom di bawah, misalnya 192.168.1.50.\n"
        "• Printer lain: pasang dulu lewat pengaturan printer sistem (CUPS), lalu buka jendela ini lagi.");
}

QString TFormPilihPrinter::chosenName() const
{
    const QString address = edAlamat->text().trimmed();
    // A device path typed where the address goes is still a device.
    if (address.startsWith(QLatin1Char('/'))) return devicePrinterName(address);
    if (!address.isEmpty()) return networkPrinterName(address);
    if (const QString device = edPerangkat->text().trimmed(); !device.isEmpty()) return devicePrinterName(device);
    if (const QListWidgetItem* item = listedChoice()) return item->data(Qt::UserRole).toString();
    return {};
}

QString TFormPilihPrinter::chosenOrEmpty() const
{
    // Used where a half-typed entry must not raise an error: by followChoice and showStoredLogo.
    try {
        return chosenName();
    } catch (const TolvaneError&) {
        return {};  // an address still being typed
    }
}

// Throws like chosenName when the typed entry is malformed.
PrinterChoice TFormPilihPrinter::choice() const { return {chosenName(), Seting->settings()}; }

void TFormPilihPrinter::followChoice()
{
    const QString name = chosenOrEmpty();
    // The title, the enabled state and the speed row follow every keystroke. The speed row
    // (cbKecepatan) shows only for a terminal device path.
    GroupSeting->setTitle(name.isEmpty() ? QStringLiteral("Seting printer") : QStringLiteral("Seting printer ") + name);
    GroupSeting->setEnabled(!name.isEmpty());
    Seting->setRowShown(QStringLiteral("cbKecepatan"), isTerminalDevicePath(name));
    // Settings are reloaded only when the name changes, so an event that keeps the same name does
    // not wipe edits already made in Seting.
    if (name == settingsOf_) return;
    settingsOf_ = name;
    // An empty name gets default settings without reading any saved ones. LabelStatus is cleared
    // so the previous printer's status does not stay on screen.
    Seting->setSettings(name.isEmpty() ? PrinterSettings{} : loadPrinterSettings(name));
    LabelStatus->clear();
    showStoredLogo();
}

void TFormPilihPrinter::setLogo(const QString& path)
{
    // The save button depends on this file, so the logo state is redrawn at once.
    logo_ = path;
    showStoredLogo();
}

void TFormPilihPrinter::showStoredLogo()
{
    const QString name = chosenOrEmpty();
    // The stored logo is read from the chosen printer's saved settings, not from the editor. The
    // delete button is enabled only when a key is saved.
    const StoredLogo stored = name.isEmpty() ? StoredLogo{} : loadPrinterSettings(name).profile.storedLogo;
    BtnSimpanLogo->setEnabled(!logo_.isEmpty());
    BtnHapusLogo->setEnabled(!stored.key.isEmpty());
    const QString kept = stored.key.isEmpty()
                             ? QStringLiteral("Printer ini belum menyimpan logo.")
                             : QStringLiteral("Printer menyimpan logo %1 (%2×%3 titik).")
                                   .arg(QFileInfo(stored.path).fileName())
                                   .arg(stored.size.width())
                                   .arg(stored.size.height());
    LabelLogo->setText(kept + QStringLiteral(" Memori printer aus bila terlalu sering ditulis: simpan logo hanya "
                                             "bila logonya berganti."));
}

void TFormPilihPrinter::BtnSimpanLogoClick()
{
    Dialogs::runCommand(this, [this] {
        const QString name = chosenName();
        if (name.isEmpty()) throw TolvaneError(QStringLiteral("Belum ada printer yang dipilih."));
        // The work fills this on the printing thread, and done reads it on the window's thread.
        // Both lambdas hold a copy, so it outlives this call.
        auto logo = std::make_shared<StoredLogo>();
        startSend(QStringLiteral("Menyimpan logo di printer %1…").arg(name),
                  [name, settings = Seting->settings(), file = logo_, logo](const SendProgress& progress) {
                      // storeLogo returns both the outcome of the send and the description of the
                      // logo it wrote.
                      LogoStored stored = storeLogo(name, settings, file, progress);
                      *logo = stored.logo;
                      return stored.sent;
                  },
                  [this, name, logo](const SendResult& result) {
                      showStoredLogo();  // a failed upload forgot the logo kept before
                      if (!result.outcome.sentWhole()) return Dialogs::showError(this, result.outcome.words());
                      const auto answer = Dialogs::provider().message(
                          this, MessageKind::Confirmation, QStringLiteral("Konfirmasi"),
                          QStringLiteral("Logo dikirim ke %1 dan dicetak sekali sebagai tes. Apakah logonya tercetak "
                                         "dengan benar?")
                              .arg(name),
                          MessageButtons::YesNo);
                      // Declining leaves the saved settings as they were, even though the upload
                      // itself succeeded.
                      if (answer != MessageAnswer::Yes) return;
                      Dialogs::runCommand(this, [&] {
                          // The logo is recorded in the printer's saved settings only after the
                          // cashier confirms that the test print came out right.
                          saveStoredLogo(name, *logo);
                          showStoredLogo();
                      });
                  });
    });
}

void TFormPilihPrinter::BtnHapusLogoClick()
{
    Dialogs::runCommand(this, [this] {
        const QString name = chosenName();
        if (name.isEmpty()) throw TolvaneError(QStringLiteral("Belum ada printer yang dipilih."));
        // Deletion asks for no confirmation. The logo state is redrawn whether or not the send
        // succeeds.
        startSend(QStringLiteral("Menghapus logo di printer %1…").arg(name),
                  [name, settings = Seting->settings()](const SendProgress& progress) {
                      return deleteStoredLogo(name, settings, progress);
                  },
                  [this](const SendResult& result) {
                      showStoredLogo();
                      if (!result.outcome.sentWhole()) Dialogs::showError(this, result.outcome.words());
                  });
    });
}

void TFormPilihPrinter::startSend(const QString& busyWords, PrintRunner::Work work, PrintRunner::Done done,
                                  PrintRunner::Trigger trigger)
{
    // done is wrapped so that LabelStatus shows the outcome's words before done runs; a done such
    // as the Tes one may then replace that text.
    const auto refused = runner_->start(
        std::move(work),
        [this, done = std::move(done)](const SendResult& result) {
            LabelStatus->setText(result.outcome.words());
            done(result);
        },
        trigger);
    // On refusal, the busy words are not shown; afterRefusal builds the label from the text it
    // already holds.
    LabelStatus->setText(refused == PrintRunner::Refusal::None ? busyWords : afterRefusal(LabelStatus->text(), refused));
}

void TFormPilihPrinter::checkIppThenAccept(const QString& name)
{
    // Disabled so a second Pilih cannot start another probe while this one runs.
    // acceptAfterIppCheck enables it again.
    choose_->setEnabled(false);
    LabelStatus->setText(QStringLiteral("Memeriksa printer %1…").arg(name));
    // Off the window's thread: the probe waits for an answer, and an absent
    // printer takes seconds to give up on.
    QPointer<TFormPilihPrinter> self(this);
    // The QPointer becomes null if the dialog is destroyed before the probe ends, and the answer
    // is then dropped.
    QThreadPool::globalInstance()->start([self, name] {
        // The default is neither checked nor refused, so a probe that returns false without
        // throwing still accepts, only without marking ippChecked.
        IppCheck check;
        try {
            check.checked = checkIppPrinter(name);
        } catch (const TolvaneError& e) {
            check.refusal = e.message();
        }
        // Invoking with the application object as context runs the lambda on the main thread,
        // where the dialog's widgets may be touched.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [self, name, check] {
            if (self) self->acceptAfterIppCheck(name, check);
        });
    });
}

void TFormPilihPrinter::acceptAfterIppCheck(const QString& name, const IppCheck& check)
{
    choose_->setEnabled(true);
    if (name != settingsOf_) return;  // another printer was chosen meanwhile
    if (!check.refusal.isEmpty()) {
        LabelStatus->setText(check.refusal);
        return;
    }
    LabelStatus->clear();
    // Only a positive probe sets ippChecked. It goes into the editor's settings, so choice()
    // carries it and the next Pilih for this printer is not probed.
    if (check.checked) {
        PrinterSettings settings = Seting->settings();
        settings.ippChecked = true;
        Seting->setSettings(settings);
    }
    accept();
}

void TFormPilihPrinter::BtnTesClick()
{
    Dialogs::runCommand(this, [this] {
        const QString name = chosenName();
        if (name.isEmpty()) throw TolvaneError(QStringLiteral("Belum ada printer yang dipilih."));
        // The settings are copied before the thread starts, so the worker never reads the editor.
        const PrinterSettings settings = Seting->settings();
        BtnTes->setEnabled(false);
        LabelStatus->setText(QStringLiteral("Menanyai printer %1…").arg(name));
        // Off the window's thread: an absent printer takes seconds to give up
        // on, and one that ignores the identity requests half a second more.
        QPointer<TFormPilihPrinter> self(this);
        QThreadPool::globalInstance()->start([self, name, settings] {
            const PrinterAnswer answer = askPrinter(name, settings, true, false);
            QMetaObject::invokeMethod(QCoreApplication::instance(), [self, name, answer] {
                if (self) self->showTesAnswer(name, answer);
            });
        });
    });
}

void TFormPilihPrinter::showTesAnswer(const QString& name, const PrinterAnswer& answer)
{
    BtnTes->setEnabled(true);
    if (name != settingsOf_) return;  // another printer was chosen meanwhile
    // With no status, the failure text replaces the label and the button is already enabled again.
    if (!answer.status) {
        LabelStatus->setText(answer.failure);  // unknown or unreachable: said here, not in a box
        return;
    }
    const PrinterStatus& status = *answer.status;
    // What the answer taught is kept with the choice ("Pilih" saves it):
    // an ipp:// printer is not probed again.
    Seting->setSettings(withLearned(Seting->settings(), name, status));
    QString statusLine = QStringLiteral("Status %1: %2").arg(name, statusWords(status));
    if (const QString who = identityWords(answer.identity); !who.isEmpty()) statusLine += QLatin1Char('\n') + who;
    LabelStatus->setText(statusLine);
    // A test receipt is offered only when the status reports the printer ready.
    if (!status.ready()) return;
    const auto confirmed = Dialogs::provider().message(this, MessageKind::Confirmation, QStringLiteral("Konfirmasi"),
                                                       QStringLiteral("Cetak struk tes ke %1?").arg(name),
                                                       MessageButtons::YesNo);
    if (confirmed != MessageAnswer::Yes) return;
    // The busy text keeps the status line above it. Once the send ends, the label shows the status
    // line and the outcome's words.
    startSend(statusLine + QStringLiteral("\nMencetak struk tes…"),
              [name, settings = Seting->settings()](const SendProgress& progress) {
                  return printTestReceipt(name, settings, progress);
              },
              [this, statusLine](const SendResult& result) {
                  LabelStatus->setText(statusLine + QLatin1Char('\n') + result.outcome.words());
              },
              PrintRunner::Trigger::ThroughDialog);
}

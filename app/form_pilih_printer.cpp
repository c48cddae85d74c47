#include "form_pilih_printer.h"

#include "dialogs.h"
#include "printers/print_job.h"
#include "printers/printer_name.h"
#include "printer_settings_editor.h"
#include "printers/printer_status.h"
#include "escpos/raw_pages.h"
#include "escpos/stored_logo.h"
#include "escpos.h"
#include "documents/document_job.h"
#include "documents/text_file.h"
#include "tolvane_error.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The kind of a printer name; a CUPS queue for a name that is none of the forms.
PrinterKind kindOf(const QString& name)
{
    try {
        return parsePrinterName(name).kind;
    } catch (const TolvaneError&) {
        return PrinterKind::CupsQueue;
    }
}

// Sends BYTES to the chosen printer as one job.
void sendToPrinter(const QString& name, const PrinterSettings& settings, const QByteArray& bytes)
{
    PrintRequest request = printRequestFor(name);
    request.statusReplies = settings.statusReplies;
    const auto job = PrintJob::begin(request);
    job->write(bytes);
    job->end();
}

}  // namespace

TFormPilihPrinter::TFormPilihPrinter(const std::vector<PrinterListing>& printers, const QString& current,
                                     QWidget* parent)
    : QDialog(parent), current_(current)
{
    auto* column = new QVBoxLayout(this);

    auto* listCaption = new QLabel(QStringLiteral("Printer yang ditemukan:"), this);
    column->addWidget(listCaption);
    ListPrinter = new QListWidget(this);
    ListPrinter->setObjectName(QStringLiteral("ListPrinter"));
    for (const PrinterListing& p : printers) addListed(p.name, p.description);
    // The printer chosen before stays choosable when the search missed it.
    const PrinterKind currentKind = kindOf(current);
    if (!current.isEmpty() && !ListPrinter->currentItem() && currentKind == PrinterKind::Device)
        addListed(current, QStringLiteral("perangkat"));
    column->addWidget(ListPrinter);

    LabelTanpaPrinter = new QLabel(noPrinterText(), this);
    LabelTanpaPrinter->setObjectName(QStringLiteral("LabelTanpaPrinter"));
    LabelTanpaPrinter->setWordWrap(true);
    LabelTanpaPrinter->setFrameShape(QFrame::StyledPanel);
    LabelTanpaPrinter->setMargin(8);
    column->addWidget(LabelTanpaPrinter);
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
    if (!ListPrinter->currentItem() && (currentKind == PrinterKind::Socket || currentKind == PrinterKind::Ipp))
        edAlamat->setText(current);
    column->addWidget(edAlamat);

    GroupSeting = new QGroupBox(this);
    GroupSeting->setObjectName(QStringLiteral("GroupSeting"));
    auto* group = new QVBoxLayout(GroupSeting);
    Seting = new PrinterSettingsEditor(GroupSeting);
    group->addWidget(Seting);
    auto* testRow = new QHBoxLayout;
    BtnTes = new QPushButton(QStringLiteral("Tes"), GroupSeting);
    BtnTes->setObjectName(QStringLiteral("BtnTes"));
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
    Tombol->addButton(QStringLiteral("Pilih"), QDialogButtonBox::AcceptRole);
    Tombol->addButton(QStringLiteral("Batal"), QDialogButtonBox::RejectRole);
    column->addWidget(Tombol);

    connect(Tombol, &QDialogButtonBox::accepted, this, [this] {
        Dialogs::runCommand(this, [this] {
            if (chosenName().isEmpty()) throw TolvaneError(QStringLiteral("Belum ada printer yang dipilih."));
            accept();
        });
    });
    connect(Tombol, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(BtnTes, &QPushButton::clicked, this, &TFormPilihPrinter::BtnTesClick);
    connect(BtnSimpanLogo, &QPushButton::clicked, this, &TFormPilihPrinter::BtnSimpanLogoClick);
    connect(BtnHapusLogo, &QPushButton::clicked, this, &TFormPilihPrinter::BtnHapusLogoClick);
    connect(ListPrinter, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (item) edAlamat->clear();
        followChoice();
    });
    connect(edAlamat, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (!text.isEmpty()) ListPrinter->setCurrentItem(nullptr);
        followChoice();
    });
    followChoice();
    setMinimumWidth(460);
    adjustSize();
}

void TFormPilihPrinter::addListed(const QString& name, const QString& description)
{
    auto* item = new QListWidgetItem(description.isEmpty() ? name : name + QStringLiteral(" — ") + description, ListPrinter);
    item->setData(Qt::UserRole, name);
    if (name == current_) ListPrinter->setCurrentItem(item);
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
    if (!address.isEmpty()) return networkPrinterName(address);
    if (const QListWidgetItem* item = ListPrinter->currentItem()) return item->data(Qt::UserRole).toString();
    return {};
}

QString TFormPilihPrinter::chosenOrEmpty() const
{
    try {
        return chosenName();
    } catch (const TolvaneError&) {
        return {};  // an address still being typed
    }
}

PrinterChoice TFormPilihPrinter::choice() const { return {chosenName(), Seting->settings()}; }

void TFormPilihPrinter::followChoice()
{
    const QString name = chosenOrEmpty();
    GroupSeting->setTitle(name.isEmpty() ? QStringLiteral("Seting printer") : QStringLiteral("Seting printer ") + name);
    GroupSeting->setEnabled(!name.isEmpty());
    if (name == settingsOf_) return;
    settingsOf_ = name;
    Seting->setSettings(name.isEmpty() ? PrinterSettings{} : loadPrinterSettings(name));
    LabelStatus->clear();
    showStoredLogo();
}

void TFormPilihPrinter::setLogo(const QString& path)
{
    logo_ = path;
    showStoredLogo();
}

void TFormPilihPrinter::showStoredLogo()
{
    const QString name = chosenOrEmpty();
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
        if (!isLogoFile(logo_)) throw TolvaneError(MissingLogoMessage + QStringLiteral(": \"%1\"").arg(fullName(logo_)));
        const TBitmapData dots = dotMask(loadPicture(logo_));
        const QByteArray upload = storedLogoUpload(dots, logo_);
        const QString hash = fileSha256(logo_);
        sendToPrinter(name, Seting->settings(), upload);
        const auto answer = Dialogs::provider().message(
            this, MessageKind::Confirmation, QStringLiteral("Konfirmasi"),
            QStringLiteral("Logo dikirim ke %1 dan dicetak sekali sebagai tes. Apakah logonya tercetak dengan benar?").arg(name),
            MessageButtons::YesNo);
        if (answer != MessageAnswer::Yes) return;
        saveStoredLogo(name, {StoredLogoKey, hash, QSize(dots.Width, dots.Height), QFileInfo(logo_).absoluteFilePath()});
        showStoredLogo();
    });
}

void TFormPilihPrinter::BtnHapusLogoClick()
{
    Dialogs::runCommand(this, [this] {
        const QString name = chosenName();
        if (name.isEmpty()) throw TolvaneError(QStringLiteral("Belum ada printer yang dipilih."));
        sendToPrinter(name, Seting->settings(), QByteArray(escpos::StoredLogoDelete.data(), qsizetype(escpos::StoredLogoDelete.size())));
        clearStoredLogo(name);
        showStoredLogo();
    });
}

void TFormPilihPrinter::BtnTesClick()
{
    Dialogs::runCommand(this, [this] {
        const QString name = chosenName();
        if (name.isEmpty()) throw TolvaneError(QStringLiteral("Belum ada printer yang dipilih."));
        const PrinterSettings settings = Seting->settings();
        PrinterStatus status;
        try {
            status = queryPrinterStatus(name, settings.statusReplies);
        } catch (const TolvaneError& e) {
            LabelStatus->setText(e.message());  // unknown or unreachable: said here, not in a box
            return;
        }
        const QString statusLine = QStringLiteral("Status %1: %2").arg(name, statusWords(status));
        LabelStatus->setText(statusLine);
        if (!status.ready()) return;
        const auto answer = Dialogs::provider().message(this, MessageKind::Confirmation, QStringLiteral("Konfirmasi"),
                                                        QStringLiteral("Cetak struk tes ke %1?").arg(name),
                                                        MessageButtons::YesNo);
        if (answer != MessageAnswer::Yes) return;
        PrintRequest request = printRequestFor(name);
        request.statusReplies = settings.statusReplies;
        const auto job = PrintJob::begin(request);
        job->write(printerTestReceipt(name, QDateTime::currentDateTime()));
        const PrintResult sent = job->end();
        LabelStatus->setText(statusLine + QStringLiteral("\nStruk tes terkirim")
                             + (sent.warning.isEmpty() ? QStringLiteral(".") : QStringLiteral(" — ") + sent.warning));
    });
}

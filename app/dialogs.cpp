/*
 * Supplies the Qt implementation of DialogProvider and the Dialogs helpers built on it. Every
 * dialog goes through provider(), which setProvider can replace; a null pointer restores the Qt
 * one, so the helpers work unchanged with another provider. Each Qt dialog is parented to the
 * window dialogOwner picks and copies its stay-on-top flag. Errors caught by runCommand reach
 * showError, where "Tutup program", once confirmed, sets the flag read by programEndRequested and
 * exits the event loop with code 1.
 */
#include "dialogs.h"

#include "form_pilih_printer.h"
#include "printers/printer_list.h"
#include "tolvane_error.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>

namespace {

QMessageBox::Icon iconOf(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Warning: return QMessageBox::Warning;
    case MessageKind::Information: return QMessageBox::Information;
    case MessageKind::Confirmation: return QMessageBox::Question;
    case MessageKind::Error: return QMessageBox::Critical;
    }
    // Reached only for a value outside the listed kinds.
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons buttonsOf(MessageButtons buttons)
{
    switch (buttons) {
    case MessageButtons::Ok: return QMessageBox::Ok;
    case MessageButtons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case MessageButtons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    // No standard buttons: runErrorBox adds the two labelled ones itself.
    case MessageButtons::ContinueOrClose: return QMessageBox::NoButton;
    // Yes and No stay as standard buttons; runCancelWaitingBox adds the third, default button.
    case MessageButtons::CancelWaitingYesNo: return QMessageBox::Yes | QMessageBox::No;
    }
    return QMessageBox::Ok;
}

// A dialog belongs to its owner's window and stays on top with it: the window
// manager keeps a dialog above the window it belongs to.
void belongTo(QWidget& dialog, const QWidget* owner)
{
    // Only the stay-on-top flag is copied from the owner. The owner is made the parent where each
    // dialog is constructed.
    if (owner && owner->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
}

// The standard error box's answer: "Lanjutkan" is the default, and Esc or the
// close box answer it too; only the button itself closes the program.
MessageAnswer runErrorBox(QMessageBox& box)
{
    QPushButton* goOn = box.addButton(QStringLiteral("Lanjutkan"), QMessageBox::AcceptRole);
    QPushButton* close = box.addButton(QStringLiteral("Tutup program"), QMessageBox::DestructiveRole);
    goOn->setObjectName(QStringLiteral("btnLanjutkan"));
    close->setObjectName(QStringLiteral("btnTutupProgram"));
    box.setDefaultButton(goOn);
    box.setEscapeButton(goOn);
    box.exec();
    // Esc or the close box count as "Lanjutkan", so anything but the close button itself gives
    // Continue.
    return box.clickedButton() == close ? MessageAnswer::CloseProgram : MessageAnswer::Continue;
}

// The question before a print while a receipt waits in a queue: the
// cashier most likely wants one receipt, so replacing the waiting one is the
// default; Esc prints nothing.
MessageAnswer runCancelWaitingBox(QMessageBox& box)
{
    QPushButton* replace = box.addButton(QStringLiteral("Batalkan yang menunggu lalu cetak"), QMessageBox::AcceptRole);
    replace->setObjectName(QStringLiteral("btnBatalkanLaluCetak"));
    box.setDefaultButton(replace);
    box.setEscapeButton(QMessageBox::No);
    box.exec();
    if (box.clickedButton() == replace) return MessageAnswer::CancelWaiting;
    // Yes gives Yes; No, Esc or the close box give No.
    return box.clickedButton() == box.button(QMessageBox::Yes) ? MessageAnswer::Yes : MessageAnswer::No;
}

std::optional<QString> runFileDialog(QWidget* parent, QFileDialog::AcceptMode mode, const FileDialogDesign& design)
{
    const QString& defaultSuffix = design.defaultSuffix;
    QWidget* owner = Dialogs::dialogOwner(parent);
    QFileDialog dialog(owner);
    belongTo(dialog, owner);
    dialog.setObjectName(design.name);
    // Qt's own dialog, in our language on every desktop.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(mode);
    // The open accepts a name whose file does not exist (the open then
    // reports it), and the save overwrites without a question.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setNameFilter(Dialogs::qtFileFilter(design.filter));
    // Qt wants the suffix without its dot, so ".zqk" becomes "zqk".
    if (!defaultSuffix.isEmpty()) dialog.setDefaultSuffix(defaultSuffix.mid(defaultSuffix.startsWith('.') ? 1 : 0));
    // A cancelled dialog, or one with nothing selected, gives no name.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    // withDefaultSuffix leaves a name that already has a suffix unchanged, so a suffix the dialog
    // has already added is not doubled.
    return Dialogs::withDefaultSuffix(dialog.selectedFiles().constFirst(), defaultSuffix);
}

class QtDialogs : public DialogProvider {
public:
    MessageAnswer message(QWidget* parent, MessageKind kind, const QString& title, const QString& text,
                          MessageButtons buttons) override
    {
        QWidget* owner = Dialogs::dialogOwner(parent);
        QMessageBox box(iconOf(kind), title, text, buttonsOf(buttons), owner);
        belongTo(box, owner);
        if (buttons == MessageButtons::ContinueOrClose) return runErrorBox(box);
        if (buttons == MessageButtons::CancelWaitingYesNo) return runCancelWaitingBox(box);
        switch (box.exec()) {
        case QMessageBox::Ok: return MessageAnswer::Ok;
        case QMessageBox::Yes: return MessageAnswer::Yes;
        case QMessageBox::No: return MessageAnswer::No;
        // Any other result, such as a closed box, means No for a yes/no question and Cancel
        // otherwise.
        default: return buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Cancel;
        }
    }
    std::optional<QString> openFile(QWidget* parent, const FileDialogDesign& dialog) override
    {
        return runFileDialog(parent, QFileDialog::AcceptOpen, dialog);
    }
    std::optional<QString> saveFile(QWidget* parent, const FileDialogDesign& dialog) override
    {
        return runFileDialog(parent, QFileDialog::AcceptSave, dialog);
    }
    std::optional<QString> inputText(QWidget* parent, const QString& title, const QString& prompt) override
    {
        QWidget* owner = Dialogs::dialogOwner(parent);
        QInputDialog dialog(owner);
        belongTo(dialog, owner);
        dialog.setWindowTitle(title);
        dialog.setLabelText(prompt);
        dialog.setInputMode(QInputDialog::TextInput);
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        return dialog.textValue();
    }
    std::optional<PrinterChoice> choosePrinter(QWidget* parent, const PrinterDialogDesign& design) override
    {
        QWidget* owner = Dialogs::dialogOwner(parent);
        TFormPilihPrinter dialog(listPrinters(), design.current, owner);
        dialog.setLogo(design.logo);
        belongTo(dialog, owner);
        dialog.setObjectName(design.name);
        dialog.setWindowTitle(design.title);
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        return dialog.choice();
    }
};

QtDialogs realDialogs;
// Starts as the Qt dialogs. setProvider swaps it, and passing null returns to them.
DialogProvider* current = &realDialogs;
// Set only by showError and cleared only by resetProgramEnd.
bool endRequested = false;

}  // namespace

namespace Dialogs {

DialogProvider& provider() { return *current; }

void setProvider(DialogProvider* p) { current = p ? p : &realDialogs; }

void showError(QWidget* parent, const QString& text)
{
    if (provider().message(parent, MessageKind::Error, QStringLiteral("Kesalahan"), text,
                           MessageButtons::ContinueOrClose)
        != MessageAnswer::CloseProgram)
        return;
    // The receipt is lost on closing: the user confirms it as on "Keluar".
    if (!confirmClosing(parent)) return;
    // QCoreApplication::exit leaves the event loop only once control returns to it; until then,
    // programEndRequested lets the code that is still running see that the end was asked for.
    endRequested = true;
    QCoreApplication::exit(1);
}

bool confirmClosing(QWidget* parent)
{
    return provider().message(parent, MessageKind::Confirmation, QStringLiteral("Konfirmasi"),
                              QStringLiteral("Akan menutup aplikasi?"), MessageButtons::YesNo)
           == MessageAnswer::Yes;
}

void runCommand(QWidget* parent, const std::function<void()>& command)
{
    try {
        command();
    } catch (const TolvaneError& e) {
        showError(parent, e.message());
    } catch (const std::bad_alloc& e) {
        showError(parent, outOfMemoryMessage(e));
    } catch (const std::exception& e) {
        // what() is read as local 8-bit text.
        showError(parent, QString::fromLocal8Bit(e.what()));
    }
}

bool programEndRequested() { return endRequested; }

QWidget* dialogOwner(QWidget* asking)
{
    // An active modal dialog owns the new dialog. Failing that, the first visible stay-on-top
    // window does, and otherwise the asking widget.
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        const bool window = w->windowType() == Qt::Window || w->windowType() == Qt::Dialog;  // no tooltip or menu
        if (window && w->isVisible() && w->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) return w;
    }
    return asking;
}

void resetProgramEnd() { endRequested = false; }

QString qtFileFilter(const QString& filter)
{
    static const QRegularExpression trailingPatterns(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    // Pairs run description, patterns. Example: "Dokumen (*.zqk)|*.zqk;*.txt|Semua|*" gives
    // "Dokumen (*.zqk *.txt);;Semua (*)". An odd last part, with no patterns after it, is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i];
        description.remove(trailingPatterns);
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        entries << QStringLiteral("%1 (%2)").arg(description, patterns.trimmed());
    }
    return entries.join(QStringLiteral(";;"));
}

QString withDefaultSuffix(const QString& name, const QString& defaultSuffix)
{
    if (defaultSuffix.isEmpty() || !QFileInfo(name).suffix().isEmpty()) return name;
    // Example: "struk" with ".zqk" or with "zqk" gives "struk.zqk", while "struk.txt" stays as it
    // is.
    return name + (defaultSuffix.startsWith(QLatin1Char('.')) ? defaultSuffix : QLatin1Char('.') + defaultSuffix);
}

}  // namespace Dialogs

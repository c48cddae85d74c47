#include "dialogs.h"

#include "form_pilih_printer.h"
#include "tolvane_error.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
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
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons buttonsOf(MessageButtons buttons)
{
    switch (buttons) {
    case MessageButtons::Ok: return QMessageBox::Ok;
    case MessageButtons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case MessageButtons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

std::optional<QString> runFileDialog(QWidget* parent, QFileDialog::AcceptMode mode, const FileDialogDesign& design)
{
    const QString& defaultSuffix = design.defaultSuffix;
    QFileDialog dialog(parent);
    dialog.setObjectName(design.name);
    dialog.setAcceptMode(mode);
    // The open accepts a name whose file does not exist (the open then
    // reports it), and the save overwrites without a question.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setNameFilter(Dialogs::qtFileFilter(design.filter));
    if (!defaultSuffix.isEmpty()) dialog.setDefaultSuffix(defaultSuffix.mid(defaultSuffix.startsWith('.') ? 1 : 0));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return Dialogs::withDefaultSuffix(dialog.selectedFiles().constFirst(), defaultSuffix);
}

class QtDialogs : public DialogProvider {
public:
    MessageAnswer message(QWidget* parent, MessageKind kind, const QString& title, const QString& text,
                          MessageButtons buttons) override
    {
        QMessageBox box(iconOf(kind), title, text, buttonsOf(buttons), parent);
        switch (box.exec()) {
        case QMessageBox::Ok: return MessageAnswer::Ok;
        case QMessageBox::Yes: return MessageAnswer::Yes;
        case QMessageBox::No: return MessageAnswer::No;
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
        bool ok = false;
        const QString text = QInputDialog::getText(parent, title, prompt, QLineEdit::Normal, QString(), &ok);
        if (!ok) return std::nullopt;
        return text;
    }
    std::optional<PrinterChoice> choosePrinter(QWidget* parent, const PrinterDialogDesign& design) override
    {
        TFormPilihPrinter dialog(listPrinters(), design.current, parent);
        dialog.setObjectName(design.name);
        dialog.setWindowTitle(design.title);
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        return dialog.choice();
    }
};

QtDialogs realDialogs;
DialogProvider* current = &realDialogs;
bool endRequested = false;

}  // namespace

namespace Dialogs {

DialogProvider& provider() { return *current; }

void setProvider(DialogProvider* p) { current = p ? p : &realDialogs; }

void showError(QWidget* parent, const QString& text)
{
    const QString hint = QStringLiteral("\r\n\r\nOK: lanjutkan. Cancel: tutup program.");
    if (provider().message(parent, MessageKind::Error, QStringLiteral("Kesalahan"), text + hint, MessageButtons::OkCancel)
        != MessageAnswer::Cancel)
        return;
    endRequested = true;
    QCoreApplication::exit(1);
}

void runCommand(QWidget* parent, const std::function<void()>& command)
{
    try {
        command();
    } catch (const TolvaneError& e) {
        showError(parent, e.message());
    } catch (const std::exception& e) {
        showError(parent, QString::fromLocal8Bit(e.what()));
    }
}

bool programEndRequested() { return endRequested; }

void resetProgramEnd() { endRequested = false; }

QString qtFileFilter(const QString& filter)
{
    static const QRegularExpression trailingPatterns(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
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
    return name + (defaultSuffix.startsWith(QLatin1Char('.')) ? defaultSuffix : QLatin1Char('.') + defaultSuffix);
}

}  // namespace Dialogs

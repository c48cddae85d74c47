// The one seam through which every modal dialog and message box of the
// windows passes. The program uses the real Qt dialogs; tests install a
// scripted provider that answers them (and records what was asked).
#pragma once

#include "documents/printer_settings.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

enum class MessageKind { Warning, Information, Confirmation, Error };
// ContinueOrClose: the standard error box's "Lanjutkan" and "Tutup program".
// CancelWaitingYesNo: "Batalkan yang menunggu lalu cetak" (the default), Yes
// and No (also Esc), for a print while a receipt waits in a queue.
enum class MessageButtons { Ok, YesNo, OkCancel, ContinueOrClose, CancelWaitingYesNo };
enum class MessageAnswer { Ok, Cancel, Yes, No, Continue, CloseProgram, CancelWaiting };

// A file dialog of a window as designed: its name (the real dialog's
// objectName), its filter in the "Description|patterns|..." form, and the
// extension a name typed without one gets.
struct FileDialogDesign {
    QString name;
    QString filter;
    QString defaultSuffix;
};

// The printer dialog as designed: its name, its title and the printer now
// chosen, which it shows selected.
struct PrinterDialogDesign {
    QString name;
    QString title;
    QString current;
    QString logo;  // the logo picture the receipt names, for "Simpan logo di printer"; empty when none
};

// What the printer dialog hands back: the printer's name, as line 18 of
// param.cfg holds it, and that printer's settings.
struct PrinterChoice {
    QString name;
    PrinterSettings settings;
};

class DialogProvider {
public:
    virtual ~DialogProvider() = default;
    virtual MessageAnswer message(QWidget* parent, MessageKind kind, const QString& title, const QString& text,
                                  MessageButtons buttons) = 0;
    // File dialogs return the chosen full path, or nullopt on cancel.
    virtual std::optional<QString> openFile(QWidget* parent, const FileDialogDesign& dialog) = 0;
    virtual std::optional<QString> saveFile(QWidget* parent, const FileDialogDesign& dialog) = 0;
    virtual std::optional<QString> inputText(QWidget* parent, const QString& title, const QString& prompt) = 0;
    // The printer selection dialog: the chosen printer and its settings, or
    // nullopt on cancel.
    virtual std::optional<PrinterChoice> choosePrinter(QWidget* parent, const PrinterDialogDesign& dialog) = 0;
};

namespace Dialogs {

// The provider in use: the real Qt dialogs unless a test installed another.
DialogProvider& provider();
// Installs P (not owned) or, with nullptr, the real dialogs again.
void setProvider(DialogProvider* p);

// The standard error box: the error's text with "Lanjutkan" (the default and
// the Esc answer) and "Tutup program", which ends the program once the user
// confirms the closing question.
void showError(QWidget* parent, const QString& text);

// The closing question "Akan menutup aplikasi?": true when answered Yes.
bool confirmClosing(QWidget* parent);

// Runs one command and shows any error it throws in the standard error box:
// a command ends at the failing step and the program goes on.
void runCommand(QWidget* parent, const std::function<void()>& command);

// True once the user chose to close the program from the standard error box:
// the program is ending, and the main window closes without asking again.
bool programEndRequested();
// Forgets that request (tests that answer Cancel use it).
void resetProgramEnd();

// The window a dialog asked for by ASKING belongs to, so that no window of
// ours can cover it: the open modal dialog (a dialog asked from a dialog),
// else a window of ours that stays on top while it shows, else ASKING.
QWidget* dialogOwner(QWidget* asking);

// "Desc (*.a;*.b)|*.a;*.b|Desc 2|*.c" in Qt's form "Desc (*.a *.b);;Desc 2 (*.c)".
QString qtFileFilter(const QString& filter);
// The name a file dialog returns for a typed NAME: DEFAULTSUFFIX (".zqk")
// appended when the file name has no extension.
QString withDefaultSuffix(const QString& name, const QString& defaultSuffix);

}  // namespace Dialogs

// A DialogProvider for window tests: every dialog is answered from a script
// given in advance, and every dialog asked is recorded (what kind, its title,
// text, filter and default suffix). A dialog without a scripted answer is
// cancelled (No for a question, OK for a message, "Lanjutkan" for an error box).
#pragma once

#include "dialogs.h"

#include <deque>
#include <optional>
#include <vector>

class ScriptedDialogs : public DialogProvider {
public:
    enum class Kind { Message, OpenFile, SaveFile, Input, Printer };
    struct Asked {
        Kind kind;
        QString title;   // message box or input box title, printer dialog title
        QString text;    // message text or input prompt
        MessageKind messageKind = MessageKind::Information;
        MessageButtons buttons = MessageButtons::Ok;
        QString filter;
        QString defaultSuffix;
        QString name;  // the designed dialog's name (file and printer dialogs)
    };

    // Answers queued per kind of dialog, used in order.
    void answerMessage(MessageAnswer answer) { messages_.push_back(answer); }
    // A file dialog in which NAME was typed: the dialog's default suffix applies.
    void answerFile(std::optional<QString> name) { files_.push_back(std::move(name)); }
    void answerInput(std::optional<QString> text) { inputs_.push_back(std::move(text)); }
    // A printer chosen with the settings it has, or nullopt for a cancel.
    void answerPrinter(const std::optional<QString>& name);
    // A printer chosen with the settings set in the dialog.
    void answerPrinter(PrinterChoice choice) { printers_.push_back(std::move(choice)); }

    // Installs this provider for the lifetime of the object.
    ScriptedDialogs() { Dialogs::setProvider(this); }
    ~ScriptedDialogs() override { Dialogs::setProvider(nullptr); }

    std::vector<Asked> asked;
    // The asked dialogs of one kind.
    std::vector<Asked> askedOf(Kind kind) const;
    // The error boxes' texts.
    QStringList errors() const;
    bool allAnswersUsed() const;

    MessageAnswer message(QWidget* parent, MessageKind kind, const QString& title, const QString& text,
                          MessageButtons buttons) override;
    std::optional<QString> openFile(QWidget* parent, const FileDialogDesign& dialog) override;
    std::optional<QString> saveFile(QWidget* parent, const FileDialogDesign& dialog) override;
    std::optional<QString> inputText(QWidget* parent, const QString& title, const QString& prompt) override;
    std::optional<PrinterChoice> choosePrinter(QWidget* parent, const PrinterDialogDesign& dialog) override;

private:
    std::optional<QString> file(Kind kind, const FileDialogDesign& dialog);
    std::deque<MessageAnswer> messages_;
    std::deque<std::optional<QString>> files_;
    std::deque<std::optional<QString>> inputs_;
    std::deque<std::optional<PrinterChoice>> printers_;
};

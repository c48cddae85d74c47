/*
 * Replaces the program's dialogs in tests: each call records what was asked in asked, then takes
 * the next scripted answer from the queue for that kind of dialog. When a queue is empty,
 * message() falls back to a default button and the other dialogs return nullopt, as a cancel
 * would. allAnswersUsed lets a test check afterwards that every scripted answer was used.
 */
#include "scripted_dialogs.h"

namespace {

// Pops the oldest answer, first in first out; an empty queue yields nullopt.
template <typename T>
std::optional<T> take(std::deque<T>& queue)
{
    if (queue.empty()) return std::nullopt;
    T answer = std::move(queue.front());
    queue.pop_front();
    return answer;
}

}  // namespace

std::vector<ScriptedDialogs::Asked> ScriptedDialogs::askedOf(Kind kind) const
{
    std::vector<Asked> result;
    for (const Asked& a : asked)
        if (a.kind == kind) result.push_back(a);
    return result;
}

QStringList ScriptedDialogs::errors() const
{
    QStringList texts;
    for (const Asked& a : asked)
        if (a.kind == Kind::Message && a.messageKind == MessageKind::Error) texts << a.text;
    return texts;
}

bool ScriptedDialogs::allAnswersUsed() const
{
    return messages_.empty() && files_.empty() && inputs_.empty() && printers_.empty();
}

MessageAnswer ScriptedDialogs::message(QWidget*, MessageKind kind, const QString& title, const QString& text,
                                       MessageButtons buttons)
{
    // Recorded before answering, so even an unscripted dialog shows up in asked.
    asked.push_back({Kind::Message, title, text, kind, buttons, {}, {}, {}});
    if (auto answer = take(messages_)) return *answer;
    // Without a scripted answer, questions get No, ContinueOrClose gets Continue and plain
    // messages get Ok.
    switch (buttons) {
    case MessageButtons::YesNo:
    case MessageButtons::CancelWaitingYesNo: return MessageAnswer::No;
    case MessageButtons::ContinueOrClose: return MessageAnswer::Continue;
    default: return MessageAnswer::Ok;
    }
}

std::optional<QString> ScriptedDialogs::file(Kind kind, const FileDialogDesign& dialog)
{
    asked.push_back(
        {kind, {}, {}, MessageKind::Information, MessageButtons::Ok, dialog.filter, dialog.defaultSuffix, dialog.name});
    // files_ holds optional answers, so take gives an optional of an optional; value_or flattens
    // it, and both an empty queue and a scripted cancel become nullopt.
    const auto answer = take(files_).value_or(std::nullopt);
    if (!answer) return std::nullopt;
    // The scripted name gets the dialog's default suffix through the same helper the program uses.
    return Dialogs::withDefaultSuffix(*answer, dialog.defaultSuffix);
}

std::optional<QString> ScriptedDialogs::openFile(QWidget*, const FileDialogDesign& dialog)
{
    return file(Kind::OpenFile, dialog);
}

std::optional<QString> ScriptedDialogs::saveFile(QWidget*, const FileDialogDesign& dialog)
{
    return file(Kind::SaveFile, dialog);
}

std::optional<QString> ScriptedDialogs::inputText(QWidget*, const QString& title, const QString& prompt)
{
    asked.push_back({Kind::Input, title, prompt, MessageKind::Information, MessageButtons::OkCancel, {}, {}, {}});
    return take(inputs_).value_or(std::nullopt);
}

void ScriptedDialogs::answerPrinter(const std::optional<QString>& name)
{
    // The printer's settings are loaded when the answer is scripted, not when choosePrinter is
    // later called.
    if (name)
        printers_.push_back(PrinterChoice{*name, loadPrinterSettings(*name)});
    else
        printers_.push_back(std::nullopt);
}

std::optional<PrinterChoice> ScriptedDialogs::choosePrinter(QWidget*, const PrinterDialogDesign& dialog)
{
    asked.push_back({Kind::Printer, dialog.title, {}, MessageKind::Information, MessageButtons::OkCancel, {}, {},
                     dialog.name});
    return take(printers_).value_or(std::nullopt);
}

// Every failure the user must hear about is a TolvaneError whose text, in
// Indonesian, names the file, printer or option concerned. Commands catch it
// at their boundary and show it in the standard error box.
#pragma once

#include <QString>
#include <new>
#include <stdexcept>
#include <utility>

class TolvaneError : public std::runtime_error {
public:
    explicit TolvaneError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

// No status or answer came from the printer or its scheduler: it could not
// be reached, its name was not found, or it stayed silent.
class UnreachableError : public TolvaneError {
public:
    using TolvaneError::TolvaneError;
};

// What a command says instead of std::bad_alloc's English class name, for
// WHAT: a file, a picture or "struk ini".
inline QString outOfMemoryFor(const QString& what) { return QStringLiteral("memori tidak cukup untuk %1").arg(what); }
inline const QString OutOfMemoryMessage = outOfMemoryFor(QStringLiteral("struk ini"));

// Memory ran out for SUBJECT (a picture; empty: the receipt) at a panel and
// line of a receipt. It carries only what it was given, allocating nothing:
// the message is made at the command's boundary, once the receipt's memory
// is given back.
class OutOfMemoryAt : public std::bad_alloc {
public:
    explicit OutOfMemoryAt(QString subject = {}, int panel = 0, qsizetype line = 0)
        : subject(std::move(subject)), panel(panel), line(line) {}
    QString subject;
    int panel;
    qsizetype line;
};

// The message for an std::bad_alloc: "memori tidak cukup untuk ..." naming
// the picture or the receipt, and the panel and line when known.
inline QString outOfMemoryMessage(const std::bad_alloc& e)
{
    const auto* at = dynamic_cast<const OutOfMemoryAt*>(&e);
    if (!at) return OutOfMemoryMessage;
    QString message = at->subject.isEmpty() ? OutOfMemoryMessage : outOfMemoryFor(at->subject);
    if (at->panel > 0) message += QStringLiteral(" (panel %1, baris %2)").arg(at->panel).arg(at->line);
    return message;
}

// A receipt grew past what a printer takes while it was being composed. The
// composer adds the panel and line where it stopped.
class ReceiptTooLargeError : public TolvaneError {
public:
    using TolvaneError::TolvaneError;
};

// TEXT with its control characters (00-1F, 7F) and the bytes a name carries
// that are not UTF-8 as \xNN, uppercase: a name in a message never breaks
// the line or moves the cursor, and shows the bytes it really has.
QString visibleText(const QString& text);

// A file as messages name it: its absolute path, with the system's
// separators and its control characters made visible.
QString fullName(const QString& path);

// Every failure the user must hear about is a TolvaneError whose text, in
// Indonesian, names the file, printer or option concerned. Commands catch it
// at their boundary and show it in the standard error box.
#pragma once

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <stdexcept>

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

// What a command says instead of std::bad_alloc's English class name.
inline const QString OutOfMemoryMessage = QStringLiteral("memori tidak cukup untuk struk ini");

// TEXT with its control characters (00-1F, 7F) as \xNN, uppercase: a name
// in a message never breaks the line or moves the cursor.
inline QString visibleText(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            result += QStringLiteral("\\x") + QString::number(c.unicode(), 16).toUpper().rightJustified(2, u'0');
        else
            result += c;
    }
    return result;
}

// A file as messages name it: its absolute path, with the system's
// separators and its control characters made visible.
inline QString fullName(const QString& path)
{
    return visibleText(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
}

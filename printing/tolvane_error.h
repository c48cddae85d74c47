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

// A file as messages name it: its absolute path, with the system's separators.
inline QString fullName(const QString& path) { return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()); }

// Every failure the user must hear about is a TolvaneError whose text, in
// Indonesian, names the file, printer or option concerned. Commands catch it
// at their boundary and show it in the standard error box.
#pragma once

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

// Who made a two-way receipt printer and which model it is, as it says
// itself when asked GS I 1, GS I 66 and GS I 67. Shown and kept for the
// cashier; nothing is chosen from it.
#pragma once

#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <optional>
#include <string_view>

struct PrinterIdentity {
    std::optional<std::uint8_t> modelId;  // GS I 1
    QString maker;                        // GS I 66; empty when not answered
    QString model;                        // GS I 67; empty when not answered
    bool operator==(const PrinterIdentity&) const = default;
};

// The reply to GS I 1: exactly one byte.
std::optional<std::uint8_t> decodeModelIdReply(QByteArrayView reply);
// The reply to GS I 66 or 67: 5F, 1 to 80 printable ASCII bytes, 00, and
// nothing after. Anything else is no answer.
std::optional<QString> decodeIdentityText(QByteArrayView reply);
// Whether REPLY, read so far after REQUEST, is whole (or already too long to
// be one): no more bytes are waited for.
bool identityReplyEnded(std::string_view request, QByteArrayView reply);

// "Printer: MAKER MODEL"; empty when neither the maker nor the model answered.
QString identityWords(const PrinterIdentity& identity);

// Asks PRINTER (a socket or device printer; a queue is not asked) GS I 1, 66
// and 67, one at a time, each waiting up to 500 ms. Replies carry no request
// id, so the asking ends at the first request without a valid answer: a late
// reply is never read as the next one. A terminal device is set to
// SERIALBAUD. Throws TolvaneError when the printer cannot be reached.
PrinterIdentity askPrinterIdentity(const QString& printer, int serialBaud, double timeoutSeconds);

#include "printers/printer_identity.h"

#include "escpos.h"
#include "printers/direct_link.h"
#include "printers/printer_name.h"

#include <QByteArray>
#include <QStringList>
#include <algorithm>

namespace {

// 5F, the longest text, 00.
constexpr qsizetype LongestTextReply = 1 + escpos::PrinterIdTextMaxBytes + 1;

}  // namespace

std::optional<std::uint8_t> decodeModelIdReply(QByteArrayView reply)
{
    if (reply.size() != 1) return std::nullopt;
    return std::uint8_t(reply[0]);
}

std::optional<QString> decodeIdentityText(QByteArrayView reply)
{
    // 3 bytes is the least that holds the lead byte, one text byte and the terminating 00.
    if (reply.size() < 3 || reply.size() > LongestTextReply) return std::nullopt;
    if (std::uint8_t(reply.front()) != escpos::PrinterIdTextLead || reply.back() != '\0') return std::nullopt;
    const QByteArrayView text = reply.sliced(1, reply.size() - 2);
    // One byte outside printable ASCII, 0x20 to 0x7E, rejects the whole reply.
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c <= 0x7E; })) return std::nullopt;
    return QString::fromLatin1(text).trimmed();
}

bool identityReplyEnded(std::string_view request, QByteArrayView reply)
{
    // The model ID is a single byte, so any byte ends it; a text reply ends at its 00 or once it
    // is longer than any valid one.
    if (request == escpos::PrinterIdModelId) return !reply.isEmpty();
    return reply.contains('\0') || reply.size() >= LongestTextReply;
}

QString identityWords(const PrinterIdentity& identity)
{
    // Joined, then trimmed, so a maker alone gives "Printer: EPSON" with no trailing space.
    const QString name = QStringList{identity.maker, identity.model}.join(QLatin1Char(' ')).trimmed();
    return name.isEmpty() ? QString() : QStringLiteral("Printer: ") + name;
}

PrinterIdentity askPrinterIdentity(const QString& printer, int serialBaud, double timeoutSeconds)
{
    const PrinterAddress address = parsePrinterName(printer);
    int fd = -1;
    bool canRead = true;
    if (address.kind == PrinterKind::Socket)
        fd = connectSocket(address.name, address.host, address.port, timeoutSeconds);
    else if (address.kind == PrinterKind::Device)
        fd = openCharacterDevice(address.path, serialBaud, canRead);
    else
        return {};  // a queue passes nothing back
    DirectLink link(fd, address.name, timeoutSeconds, canRead);
    PrinterIdentity identity;
    // A write-only device cannot answer, so its identity has no model ID.
    if (!canRead) return identity;

    auto ask = [&](std::string_view request) {
        return link.askReply(request, [request](QByteArrayView reply) { return identityReplyEnded(request, reply); });
    };
    identity.modelId = decodeModelIdReply(ask(escpos::PrinterIdModelId));
    // No model ID means the maker and model are not asked; no maker means the model is not asked.
    if (!identity.modelId) return identity;
    const std::optional<QString> maker = decodeIdentityText(ask(escpos::PrinterIdMaker));
    if (!maker) return identity;
    identity.maker = *maker;
    if (const std::optional<QString> model = decodeIdentityText(ask(escpos::PrinterIdModelName))) identity.model = *model;
    return identity;
}

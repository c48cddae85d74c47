// A two-way byte link to a printer the program talks to itself: a TCP socket
// or a character device. Writes wait at most the timeout; a status request
// waits 500 ms for its one reply byte. Failures throw TolvaneError naming the
// printer. Inside the printing layer only.
#pragma once

#include "printers/printer_name.h"
#include "printers/printer_status.h"

#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <optional>
#include <string_view>

class DirectLink {
public:
    // Takes FD (non-blocking). CANREAD: whether replies can come back at all.
    DirectLink(int fd, const QString& printer, double timeoutSeconds, bool canRead);
    ~DirectLink();
    DirectLink(const DirectLink&) = delete;
    DirectLink& operator=(const DirectLink&) = delete;

    // Writes all of BYTES or throws.
    void writeAll(QByteArrayView bytes);
    // Sends DLE EOT 1, 2 and 4 in turn, each waiting for its reply byte.
    // A link that cannot read gives no replies.
    StatusReplyBytes askStatus();
    // Sends one status REQUEST and waits for its reply byte.
    std::optional<std::uint8_t> ask(std::string_view request);
    // For a socket: says that nothing more comes and waits briefly for the
    // printer to close, so that no byte is lost on the way; then closes.
    void finishSocket();
    void close() noexcept;

private:
    void discardInput();
    int fd_;
    QString printer_;
    int timeoutMs_;
    bool canRead_;
    bool socket_ = false;
};

// A non-blocking TCP connection to HOST:PORT within the timeout.
int connectSocket(const QString& printer, const QString& host, int port, double timeoutSeconds);

// Whether ADDRESS (an ipp:// or ipps:// printer) is a plain network receipt
// printer instead: DLE EOT 1, which such a printer answers and never prints,
// gets a status reply within 500 ms. False when it cannot be reached: the
// IPP connection reports that.
bool answersLikeReceiptPrinter(const PrinterAddress& address, double timeoutSeconds);

// Opens PATH, which must be a character device, for writing and, where the
// device allows, reading. A terminal is set raw at BAUD (8N1), so that no
// byte is changed on the way. Sets CANREAD.
int openCharacterDevice(const QString& path, int baud, bool& canRead);

// Whether a terminal device can be set to BAUD; openCharacterDevice sets any
// other to DefaultSerialBaud.
bool isSerialBaud(int baud);

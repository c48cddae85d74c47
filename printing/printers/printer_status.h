// What a printer says about itself, decoded from values. A two-way receipt
// printer (socket, device) is asked with DLE EOT 1, 2 and 4 in turn; a CUPS
// queue (local or over IPP) by its queue state. Nothing here does I/O.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <string_view>

// Whether a printer answers status requests, as learned or set per printer.
enum class StatusReplies {
    Unknown,  // never heard from it: a silent printer gets the receipt, status "tidak diketahui"
    Answers,  // it answered once; long silence from now on means busy (a device: offline)
    Off,      // the cashier turned status requests off
};

// The three real-time status requests, in the order they are sent.
namespace status_request {
inline constexpr std::string_view Printer{"\x10\x04\x01", 3};      // DLE EOT 1
inline constexpr std::string_view OfflineCause{"\x10\x04\x02", 3}; // DLE EOT 2
inline constexpr std::string_view PaperSensor{"\x10\x04\x04", 3};  // DLE EOT 4
inline constexpr int ReplyTimeoutMs = 500;                         // per request
// The drawer's switch, read from DLE EOT 1 after a kick: a printer answers
// at once, even while the paper ahead of the kick still prints, so it is
// asked again and again for a while.
inline constexpr int DrawerPollMs = 200;
inline constexpr int DrawerWatchMs = 3000;
}  // namespace status_request

// The reply bytes to DLE EOT 1, 2 and 4; nullopt where none came in time.
struct StatusReplyBytes {
    std::optional<std::uint8_t> printer;
    std::optional<std::uint8_t> offlineCause;
    std::optional<std::uint8_t> paperSensor;
};

// Why a printer cannot take a receipt now, the first that shows.
enum class PrinterProblem {
    None,
    CoverOpen,       // "Tutup printer terbuka"
    PaperEnd,        // "Kertas habis"
    Offline,         // "Printer offline"
    QueueStopped,    // a CUPS queue that is stopped
    QueueRejecting,  // a CUPS queue that rejects jobs
};

struct PrinterStatus {
    bool known = false;  // the printer or its queue told us; false: "tidak diketahui"
    PrinterProblem problem = PrinterProblem::None;
    bool nearEnd = false;  // paper near its end: a warning only
    // Not known because the printer took the request and said nothing
    // valid, not because it was busy, out of reach or not asked: only such
    // silence counts towards asking no more (silentPrints).
    bool silent = false;
    bool operator==(const PrinterStatus&) const = default;
    bool ready() const { return problem == PrinterProblem::None; }
};

// True for a byte that is a status reply: (b & 0x93) == 0x12. Any other byte
// counts as no answer.
bool isStatusReply(std::uint8_t byte);

// Decodes the replies. Bytes that are no status reply count as missing. With
// no reply at all the status is unknown, unless the printer is known to
// answer (REPLIES == Answers): then its silence means offline (a device;
// a network printer's silence is told apart before, printers/direct_link.h). Several causes:
// cover open (reply 2 bit 2), then paper end (reply 2 bit 5, reply 4 bits
// 5-6), then offline (reply 1 bit 3). Near end: reply 4 bit 2 or 3.
PrinterStatus decodeStatus(const StatusReplyBytes& bytes, StatusReplies replies);

// The status in the cashier's words: "Siap", "Kertas hampir habis",
// "Kertas habis", "Tutup printer terbuka", "Printer offline",
// "Antrean printer dihentikan", "Antrean printer menolak pekerjaan",
// "tidak diketahui".
QString statusWords(const PrinterStatus& status);

// The warning for a near paper end, "Kertas hampir habis"; empty otherwise.
QString nearEndWarning(const PrinterStatus& status);

// Whether the drawer is open by reply byte 1: bit 2 set means closed, unless
// the drawer's switch is the other way round (INVERTED).
bool drawerOpen(std::uint8_t printerReply, bool inverted);

// "Laci terbuka" or "Laci tertutup".
QString drawerWords(bool open);

/*
 * Decodes the bytes a receipt printer returns to the three real-time status requests into a
 * PrinterStatus, and turns a status or the drawer switch into the cashier's words. decodeStatus
 * first drops any byte that isStatusReply rejects, then picks the first problem in a fixed order,
 * and statusWords reads the result. No function here keeps state.
 */
#include "printers/printer_status.h"

namespace {

// A missing reply has no bits set, so every check on it is false.
bool bit(std::optional<std::uint8_t> reply, int n) { return reply && (*reply >> n) & 1; }

}  // namespace

bool isStatusReply(std::uint8_t byte) { return (byte & 0x93) == 0x12; }

PrinterStatus decodeStatus(const StatusReplyBytes& bytes, StatusReplies replies)
{
    auto valid = [](std::optional<std::uint8_t> b) { return b && isStatusReply(*b) ? b : std::nullopt; };
    const auto printer = valid(bytes.printer);
    const auto cause = valid(bytes.offlineCause);
    const auto paper = valid(bytes.paperSensor);

    PrinterStatus status;
    status.known = printer || cause || paper;
    if (!status.known) {
        if (replies == StatusReplies::Answers) {
            // It answered before: silence now means it is switched off.
            status.known = true;
            status.problem = PrinterProblem::Offline;
        }
        return status;
    }
    // The first match wins: a reply 2 with bit 2 set reports CoverOpen even when the paper has
    // also run out. Near end is read apart from any problem.
    if (bit(cause, 2))
        status.problem = PrinterProblem::CoverOpen;
    else if (bit(cause, 5) || bit(paper, 5) || bit(paper, 6))
        status.problem = PrinterProblem::PaperEnd;
    else if (bit(printer, 3))
        status.problem = PrinterProblem::Offline;
    status.nearEnd = bit(paper, 2) || bit(paper, 3);
    return status;
}

QString statusWords(const PrinterStatus& status)
{
    switch (status.problem) {
    case PrinterProblem::CoverOpen: return QStringLiteral("Tutup printer terbuka");
    case PrinterProblem::PaperEnd: return QStringLiteral("Kertas habis");
    case PrinterProblem::Offline: return QStringLiteral("Printer offline");
    case PrinterProblem::QueueStopped: return QStringLiteral("Antrean printer dihentikan");
    case PrinterProblem::QueueRejecting: return QStringLiteral("Antrean printer menolak pekerjaan");
    case PrinterProblem::None: break;
    }
    // Reached only with no problem, so a printer judged offline by its silence still says "Printer
    // offline", not unknown.
    if (!status.known) return QStringLiteral("tidak diketahui");
    return status.nearEnd ? QStringLiteral("Kertas hampir habis") : QStringLiteral("Siap");
}

QString nearEndWarning(const PrinterStatus& status)
{
    return status.nearEnd ? QStringLiteral("Kertas hampir habis") : QString();
}

bool drawerOpen(std::uint8_t printerReply, bool inverted)
{
    constexpr std::uint8_t DrawerSwitchBit = 0x04;
    const bool switchSet = (printerReply & DrawerSwitchBit) != 0;
    return inverted ? switchSet : !switchSet;
}

QString drawerWords(bool open) { return open ? QStringLiteral("Laci terbuka") : QStringLiteral("Laci tertutup"); }

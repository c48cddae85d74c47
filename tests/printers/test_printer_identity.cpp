// What a receipt printer says of itself: the GS I replies decoded from
// values, and the asking of fake printers on loopback and on a pseudo-terminal.
#include "fake_receipt_printer.h"
#include "escpos.h"
#include "printers/print_job.h"
#include "printers/printer_identity.h"

#include <gtest/gtest.h>

namespace {

// Takes an explicit length so that zero bytes inside or after the text stay in the reply. A plain
// C string would be cut at its first zero.
QByteArray bytes(const char* text, qsizetype size) { return QByteArray(text, size); }

// Every case is a raw reply paired with the text decodeIdentityText should give, or nullopt when
// the reply is refused. The accepted cases share one frame: a lead byte 0x5F, then 1 to 80
// printable ASCII characters, then one zero byte as the last byte. Trailing spaces are trimmed, so
// "TM-T82X  " gives "TM-T82X". Any other shape gives nullopt, including empty input.
TEST(PrinterIdentityReplies, TextRepliesAreFramedOrIgnored)
{
    struct Case {
        const char* name;
        QByteArray reply;
        std::optional<QString> text;
    };
    // The longest accepted reply is 1 + 80 + 1 = 82 bytes, and tooLong is 83, so the two cases sit
    // on either side of the 80-character limit.
    const QByteArray longest = '\x5F' + QByteArray(80, 'A') + '\0';
    const QByteArray tooLong = '\x5F' + QByteArray(81, 'A') + '\0';
    const Case cases[] = {
        {"maker", bytes("\x5F" "EPSON\0", 7), QStringLiteral("EPSON")},
        {"model with spaces", bytes("\x5F" "TM-T82X  \0", 11), QStringLiteral("TM-T82X")},
        {"longest text", longest, QString(80, QLatin1Char('A'))},
        {"text too long", tooLong, std::nullopt},
        {"no 00 at the end", bytes("\x5F" "EPSON", 6), std::nullopt},
        {"bytes after the 00", bytes("\x5F" "EPSON\0\x12", 8), std::nullopt},
        {"wrong lead byte", bytes("\x5E" "EPSON\0", 7), std::nullopt},
        {"empty text", bytes("\x5F\0", 2), std::nullopt},
        {"a status byte", bytes("\x12", 1), std::nullopt},
        {"not ASCII", bytes("\x5F" "EPS\xC3\x96N\0", 8), std::nullopt},
        {"control bytes", bytes("\x5F" "EP\x1B" "SON\0", 8), std::nullopt},
        {"nothing", QByteArray(), std::nullopt},
    };
    for (const Case& c : cases) {
        // All cases share one EXPECT, so the trace names the failing case.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decodeIdentityText(c.reply), c.text);
    }
}

// A model id reply is exactly one byte of any value, zero included; an empty or two-byte reply
// gives nullopt. identityReplyEnded tells the reader when to stop: a model id ends at its single
// byte and a text reply at its closing zero. An 82-byte text reply with no zero yet can never
// become a valid reply, so the wait ends there too.
TEST(PrinterIdentityReplies, ModelIdIsOneByteAndTheWaitEndsWithTheReply)
{
    EXPECT_EQ(decodeModelIdReply(bytes("\x20", 1)), std::uint8_t(0x20));
    EXPECT_EQ(decodeModelIdReply(bytes("\x00", 1)), std::uint8_t(0));
    EXPECT_EQ(decodeModelIdReply(QByteArray()), std::nullopt);
    EXPECT_EQ(decodeModelIdReply(bytes("\x20\x20", 2)), std::nullopt);

    EXPECT_TRUE(identityReplyEnded(escpos::PrinterIdModelId, bytes("\x20", 1)));
    EXPECT_FALSE(identityReplyEnded(escpos::PrinterIdMaker, bytes("\x5F" "EPS", 4)));
    EXPECT_TRUE(identityReplyEnded(escpos::PrinterIdMaker, bytes("\x5F" "EPSON\0", 7)));
    // Past the longest reply nothing more is waited for.
    EXPECT_TRUE(identityReplyEnded(escpos::PrinterIdModelName, '\x5F' + QByteArray(81, 'A')));
}

// The maker and model name follow "Printer: ", and a missing model name is dropped. Without a
// maker text the words are empty, even when a model id is known.
TEST(PrinterIdentityReplies, WordsNameWhatAnswered)
{
    EXPECT_EQ(identityWords({0x20, QStringLiteral("EPSON"), QStringLiteral("TM-T82X")}),
              QStringLiteral("Printer: EPSON TM-T82X"));
    EXPECT_EQ(identityWords({0x20, QStringLiteral("EPSON"), {}}), QStringLiteral("Printer: EPSON"));
    EXPECT_EQ(identityWords({0x20, {}, {}}), QString());
    EXPECT_EQ(identityWords({}), QString());
}

// Socket and device printers are asked; what they answer comes back, and the
// asking ends at the first request left unanswered, so that no late reply can
// pass for the next one.
TEST(AskingPrinterIdentity, TwoWayPrintersAnswerAndSilentOnesAreAskedOnce)
{
    using Link = FakeReceiptPrinter::Link;
    // Both links must give the same full identity. That takes three identity requests, one per
    // field, and none of them produces a printed job.
    for (Link link : {Link::Socket, Link::PseudoTerminal}) {
        SCOPED_TRACE(link == Link::Socket ? "socket" : "device");
        FakeReceiptPrinter printer(FakeReceiptPrinter::State::Ready, link);
        printer.setIdentity(0x20, "EPSON", "TM-T82X");
        const PrinterIdentity identity = askPrinterIdentity(printer.name(), DefaultSerialBaud, 5.0);
        EXPECT_EQ(identity, (PrinterIdentity{0x20, QStringLiteral("EPSON"), QStringLiteral("TM-T82X")}));
        EXPECT_EQ(printer.identityRequests(), 3);
        EXPECT_TRUE(printer.jobs().empty()) << "the requests print nothing";
    }

    // A silent printer yields an empty identity after one request, because the first unanswered
    // request ends the asking.
    FakeReceiptPrinter silent(FakeReceiptPrinter::State::NeverAnswers);
    EXPECT_EQ(askPrinterIdentity(silent.name(), DefaultSerialBaud, 5.0), PrinterIdentity{});
    EXPECT_EQ(silent.identityRequests(), 1);

    // The 81-character maker text is refused, so only the model id survives. Only two requests
    // reach the printer, which shows that a refused reply ends the asking just as silence does.
    FakeReceiptPrinter overlong(FakeReceiptPrinter::State::Ready);
    overlong.setIdentity(0x20, QByteArray(81, 'E'), "TM-T82X");
    EXPECT_EQ(askPrinterIdentity(overlong.name(), DefaultSerialBaud, 5.0), (PrinterIdentity{0x20, {}, {}}));
    EXPECT_EQ(overlong.identityRequests(), 2);
}

// Queue names and IPP addresses give an empty identity rather than an error. A device path that
// does not exist throws, and its message names the path.
TEST(AskingPrinterIdentity, QueuesAreNotAskedAndAnAbsentPrinterIsNamed)
{
    EXPECT_EQ(askPrinterIdentity(QStringLiteral("Kasir58"), DefaultSerialBaud, 5.0), PrinterIdentity{});
    EXPECT_EQ(askPrinterIdentity(QStringLiteral("ipp://127.0.0.1:1/printers/Kasir"), DefaultSerialBaud, 5.0),
              PrinterIdentity{});
    try {
        askPrinterIdentity(QStringLiteral("/dev/tolvane-no-such-printer"), DefaultSerialBaud, 5.0);
        FAIL() << "an absent device must be told";
    } catch (const TolvaneError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("/dev/tolvane-no-such-printer"))) << e.message().toStdString();
    }
}

}  // namespace

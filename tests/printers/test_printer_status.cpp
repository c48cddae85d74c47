// Printer names in their four forms, the decoding of DLE EOT replies and the
// model from an IEEE 1284 device ID: plain values in, plain values out.
#include "error_of.h"
#include "printers/printer_list.h"
#include "printers/printer_name.h"
#include "printers/printer_status.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::HasSubstr;

namespace {

using Kind = PrinterKind;

// The cases show the rules for a typed name. A scheme is lower-cased and a trailing slash dropped.
// A socket address without a port gets 9100 in the stored name. IPv6 brackets stay in the stored
// name but not in host. An IPP address without a port keeps its stored name as typed while port
// reads 631. A device keeps its path as both name and path. Queue names keep dashes, underscores
// and dots.
TEST(PrinterNames, EachFormIsReadAndWrittenOneWay)
{
    struct Case {
        const char* typed;
        Kind kind;
        const char* stored;
        const char* host;
        int port;
        const char* path;
    };
    const Case cases[] = {
        {"Kasir58", Kind::CupsQueue, "Kasir58", "", 0, ""},
        {"Kasir-58_lantai.2", Kind::CupsQueue, "Kasir-58_lantai.2", "", 0, ""},
        {"socket://192.168.1.50", Kind::Socket, "socket://192.168.1.50:9100", "192.168.1.50", 9100, ""},
        {"socket://kasir.local:9101", Kind::Socket, "socket://kasir.local:9101", "kasir.local", 9101, ""},
        {"SOCKET://kasir.local:9100/", Kind::Socket, "socket://kasir.local:9100", "kasir.local", 9100, ""},
        {"socket://[fe80::1]", Kind::Socket, "socket://[fe80::1]:9100", "fe80::1", 9100, ""},
        {"/dev/usb/lp0", Kind::Device, "/dev/usb/lp0", "", 0, "/dev/usb/lp0"},
        {"/dev/rfcomm0", Kind::Device, "/dev/rfcomm0", "", 0, "/dev/rfcomm0"},
        {"ipp://server:631/printers/Kasir", Kind::Ipp, "ipp://server:631/printers/Kasir", "server", 631,
         "/printers/Kasir"},
        {"IPP://server/printers/Kasir", Kind::Ipp, "ipp://server/printers/Kasir", "server", 631, "/printers/Kasir"},
        {"ipps://printer.local:8631/ipp/print", Kind::Ipp, "ipps://printer.local:8631/ipp/print", "printer.local",
         8631, "/ipp/print"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // parsePrinterName is compared field by field here, and as a whole PrinterAddress below,
        // so the stored form must parse back to an equal value.
        const PrinterAddress a = parsePrinterName(QString::fromUtf8(c.typed));
        EXPECT_EQ(a.kind, c.kind);
        EXPECT_EQ(a.name, QString::fromUtf8(c.stored));
        EXPECT_EQ(a.host, QString::fromUtf8(c.host));
        EXPECT_EQ(a.port, c.port);
        EXPECT_EQ(a.path, QString::fromUtf8(c.path));
        // Reading the stored form again changes nothing.
        EXPECT_EQ(parsePrinterName(a.name), a);
    }
    // The tls flag is set by the ipps scheme only.
    EXPECT_TRUE(parsePrinterName("ipps://h/x").tls);
    EXPECT_FALSE(parsePrinterName("ipp://h/x").tls);
}

// Every name here must be refused, and the error text must contain the name as typed. The list
// covers an empty host, an empty, zero, out-of-range (70000 > 65535) or non-numeric port, and a
// path after a socket address. It also covers IPv6 without brackets or with an unclosed bracket,
// an empty ipp address, and the lpd and usb schemes.
TEST(PrinterNames, MalformedNamesAreRefusedNamingThem)
{
    const char* const bad[] = {
        "socket://",          "socket://:9100",      "socket://kasir:",       "socket://kasir:0",
        "socket://kasir:70000", "socket://kasir:91a0", "socket://kasir/queue", "socket://fe80::1",
        "socket://[fe80::1",  "ipp://",              "lpd://kasir/queue",     "usb://EPSON/TM-T20",
    };
    for (const char* name : bad) {
        SCOPED_TRACE(name);
        // errorOf runs the lambda and returns the error text as a std::string, so find locates the
        // refused name inside it.
        EXPECT_NE(errorOf([&] { parsePrinterName(QString::fromUtf8(name)); }).find(name), std::string::npos);
    }
    // An empty name says where a receipt printer is chosen.
    EXPECT_THAT(errorOf([] { parsePrinterName(QString()); }), HasSubstr("Pilih printer struk lewat Seting → Printer."));
}

TEST(PrinterNames, NetworkFieldTakesAnAddressWithOrWithoutPort)
{
    EXPECT_EQ(networkPrinterName("192.168.1.50"), "socket://192.168.1.50:9100");
    EXPECT_EQ(networkPrinterName(" kasir.local:9101 "), "socket://kasir.local:9101");
    EXPECT_EQ(networkPrinterName("socket://kasir.local"), "socket://kasir.local:9100");
    EXPECT_EQ(networkPrinterName("ipp://server/printers/Kasir"), "ipp://server/printers/Kasir");
    // errorOf returns "(no error)" when the call does not throw, so a different text means it
    // threw.
    EXPECT_NE(errorOf([] { networkPrinterName(""); }), "(no error)");
    EXPECT_NE(errorOf([] { networkPrinterName("kasir:abc"); }).find("kasir:abc"), std::string::npos);
}

// These helpers keep the reply triples short: b wraps an int as a received reply byte, and none
// marks a request left unanswered.
std::optional<std::uint8_t> b(int v) { return std::uint8_t(v); }
constexpr std::nullopt_t none = std::nullopt;

// decodeStatus takes three optional reply bytes and a policy. It reports one problem, with cover
// open ahead of paper end and paper end ahead of offline, and near end is reported alongside it.
// Silence is unknown under StatusReplies::Unknown but offline under StatusReplies::Answers. A byte
// outside the reply pattern counts as no answer while the other bytes still count. For example,
// 0x9A & 0x93 = 0x92, which is not 0x12, so 0x9A is ignored, yet the 0x36 beside it still reports
// cover open.
TEST(PrinterStatusDecoding, RepliesGiveTheFirstCauseAndNearEnd)
{
    struct Case {
        const char* name;
        StatusReplyBytes replies;
        StatusReplies policy;
        bool known;
        PrinterProblem problem;
        bool nearEnd;
        const char* words;
    };
    using P = PrinterProblem;
    const auto U = StatusReplies::Unknown;
    const Case cases[] = {
        {"ready", {b(0x12), b(0x12), b(0x12)}, U, true, P::None, false, "Siap"},
        {"offline bit only", {b(0x1A), b(0x12), b(0x12)}, U, true, P::Offline, false, "Printer offline"},
        {"cover open", {b(0x1A), b(0x16), b(0x12)}, U, true, P::CoverOpen, false, "Tutup printer terbuka"},
        {"paper end by reply 2", {b(0x1A), b(0x32), b(0x12)}, U, true, P::PaperEnd, false, "Kertas habis"},
        {"paper end by reply 4 bit 5", {b(0x12), b(0x12), b(0x32)}, U, true, P::PaperEnd, false, "Kertas habis"},
        {"paper end by reply 4 bit 6", {b(0x12), b(0x12), b(0x52)}, U, true, P::PaperEnd, false, "Kertas habis"},
        {"cover open wins over paper end", {b(0x1A), b(0x36), b(0x72)}, U, true, P::CoverOpen, false,
         "Tutup printer terbuka"},
        {"paper end wins over offline", {b(0x1A), b(0x12), b(0x72)}, U, true, P::PaperEnd, false, "Kertas habis"},
        {"near end bit 2", {b(0x12), b(0x12), b(0x16)}, U, true, P::None, true, "Kertas hampir habis"},
        {"near end bit 3", {b(0x12), b(0x12), b(0x1A)}, U, true, P::None, true, "Kertas hampir habis"},
        {"near end with paper end", {b(0x12), b(0x12), b(0x7E)}, U, true, P::PaperEnd, true, "Kertas habis"},
        {"silent", {none, none, none}, U, false, P::None, false, "tidak diketahui"},
        {"silent, known to answer", {none, none, none}, StatusReplies::Answers, true, P::Offline, false,
         "Printer offline"},
        // (b & 0x93) == 0x12 fails: bit 0, bit 7, bit 1 or bit 4 wrong.
        {"bytes that are no replies", {b(0x00), b(0x13), b(0x92)}, U, false, P::None, false, "tidak diketahui"},
        {"no reply with bit 4 clear", {b(0x02), b(0x10), b(0xFF)}, U, false, P::None, false, "tidak diketahui"},
        {"a wrong byte is no answer, the others count", {b(0x9A), b(0x36), b(0x12)}, U, true, P::CoverOpen, false,
         "Tutup printer terbuka"},
        {"offline cause alone", {none, b(0x32), none}, U, true, P::PaperEnd, false, "Kertas habis"},
        {"an answer, so the policy does not matter", {b(0x12), none, none}, StatusReplies::Answers, true, P::None,
         false, "Siap"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PrinterStatus s = decodeStatus(c.replies, c.policy);
        EXPECT_EQ(s.known, c.known);
        EXPECT_EQ(s.problem, c.problem);
        EXPECT_EQ(s.nearEnd, c.nearEnd);
        EXPECT_EQ(statusWords(s), QString::fromUtf8(c.words));
        // Checked on every case: the near-end warning is empty exactly when nearEnd is false.
        EXPECT_EQ(nearEndWarning(s).isEmpty(), !c.nearEnd);
    }
}

// The test covers all 256 values. The mask 0x93 keeps bits 0, 1, 4 and 7, and 0x12 requires bits 1
// and 4 set and bits 0 and 7 clear. Bits 2, 3, 5 and 6 are free, so exactly 16 values count as
// replies.
TEST(PrinterStatusDecoding, OnlyBytesOfTheReplyPatternCount)
{
    for (int v = 0; v < 256; ++v)
        EXPECT_EQ(isStatusReply(std::uint8_t(v)), (v & 0x93) == 0x12) << v;
}

// The cases show how the model is built. Maker and model are read from either the short keys (MFG,
// MDL) or the long ones (MANUFACTURER, MODEL). A model that already begins with the maker is not
// given the maker twice. A model alone is kept, and no model at all gives an empty string. In the
// last case the two-byte length prefix and the trailing zeros are skipped.
TEST(DeviceId, ModelOfTheUsbPrinter)
{
    struct Case {
        QByteArray id;
        const char* model;
    };
    const Case cases[] = {
        {"MFG:EPSON;CMD:ESCPOS;MDL:TM-T20II;CLS:PRINTER;", "EPSON TM-T20II"},
        {"MANUFACTURER:Xprinter;COMMAND SET:ESC/POS;MODEL:XP-58IIH;", "Xprinter XP-58IIH"},
        {"MFG:EPSON;MDL:EPSON TM-T82;", "EPSON TM-T82"},
        {"MDL:POS58;", "POS58"},
        {"CMD:ESCPOS;", ""},
        {"", ""},
        // As the ioctl returns it: a big-endian length in front, zeros after.
        {QByteArray("\x00\x1fMFG:EPSON;MDL:TM-T20;\0\0\0", 26), "EPSON TM-T20"},
    };
    for (const Case& c : cases) EXPECT_EQ(modelFromDeviceId(c.id), QString::fromUtf8(c.model)) << c.id.constData();
}

}  // namespace
